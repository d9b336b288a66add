/*
 * Test helpers for GUI code: they paint components into images and compare pixels, drive
 * animations and timers from a clock the test moves, run the message loop for a short real time,
 * and feed synthetic mouse and key input through a headless window peer. DesktopWindow wraps the
 * content in a private Host component whose peer is a HeadlessPeer. Mouse then sends every event
 * through that peer with its own advancing event time, so the framework's own hit-testing,
 * enter/exit and click counting run. Mouse, key and window helpers all write
 * ModifierKeys::currentModifiers and reset it afterwards, so no buttons or modifiers stay set into
 * the next test.
 */
#include "support/GuiTestKit.h"

#include "toolkit/UiClock.h"
#include "toolkit/UiTicker.h"

#include <algorithm>
#include <cstdlib>

namespace juce
{
// The framework's own step of its message loop (declared in its message manager).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testkit
{
juce::Image render (juce::Component& component, float scale)
{
    // Takes the whole local bounds, with children, at `scale` device pixels per component pixel.
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::Image renderWith (int width, int height, const std::function<void (juce::Graphics&)>& draw, juce::Colour background)
{
    // Each side is clamped to at least one pixel, so a width of 0 still yields a 1-pixel-wide
    // image. The image starts cleared to transparent, which is why a transparent background needs
    // no fill.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    if (! background.isTransparent())
        g.fillAll (background);
    draw (g);
    return image;
}

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

bool near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // Channels are widened to int before subtracting, so 10 against 250 gives a difference of 240
    // rather than an unsigned wrap.
    auto close = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
    return close (actual.getAlpha(), expected.getAlpha()) && close (actual.getRed(), expected.getRed())
           && close (actual.getGreen(), expected.getGreen()) && close (actual.getBlue(), expected.getBlue());
}

juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour background, int tolerance)
{
    // The minimums start past the far edge and the maximums at -1, so the first differing pixel
    // sets all four.
    int minX = image.getWidth(), minY = image.getHeight(), maxX = -1, maxY = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! near (image.getPixelAt (x, y), background, tolerance))
            {
                minX = std::min (minX, x);
                minY = std::min (minY, y);
                maxX = std::max (maxX, x);
                maxY = std::max (maxY, y);
            }

    // maxX still at -1 means no pixel differed, and the result is an empty rectangle. Ink only at
    // (3,5) gives {3,5,1,1}.
    if (maxX < 0)
        return {};
    return { minX, minY, maxX - minX + 1, maxY - minY + 1 };
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    // Only the debug assertion checks the sizes; the loops still walk only the overlapping area.
    jassert (a.getBounds() == b.getBounds());
    int count = 0;
    for (int y = 0; y < std::min (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < std::min (a.getWidth(), b.getWidth()); ++x)
            if (! near (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                ++count;
    return count;
}

//==============================================================================
TestClock::TestClock (juce::uint32 startMs) : nowMs (startMs)
{
    // The source lambda captures this, so the UiClock reads nowMs directly and sees every set()
    // and advance() at once.
    qorNIX::ui::UiClock::setSource ([this] { return nowMs; });
}

TestClock::~TestClock()
{
    // Hands nullptr to setSource so the lambda that captures this is no longer installed once the
    // clock is gone.
    qorNIX::ui::UiClock::setSource (nullptr);
}

void TestClock::tick()
{
    // The shared ticker runs before the registered timers on every tick.
    QorUiTicker::getInstance().timerCallback();

    // Iterates a copy, so a callback that adds or removes timers does not invalidate the loop.
    // Each entry is checked against the live list and for still running, so a timer removed or
    // stopped earlier in the same tick is skipped.
    const auto copy = timers;
    for (auto* timer : copy)
        if (std::find (timers.begin(), timers.end(), timer) != timers.end() && timer->isTimerRunning())
            timer->timerCallback();
}

void TestClock::advance (int ms, int stepMs)
{
    // A step of zero or less would never make progress.
    jassert (stepMs > 0);
    while (ms > 0)
    {
        // advance (40) with the default step moves the clock by 16, 16 and 8 and ticks three
        // times. Zero or negative `ms` neither moves the clock nor ticks.
        const auto step = std::min (ms, stepMs);
        nowMs += (juce::uint32) step;
        ms -= step;
        tick();
    }
}

void TestClock::addTimer (juce::Timer& timer)
{
    // Duplicates are ignored, so a timer fires at most once per tick.
    if (std::find (timers.begin(), timers.end(), &timer) == timers.end())
        timers.push_back (&timer);
}

void TestClock::removeTimer (juce::Timer& timer)
{
    // Removing a timer that was never added changes nothing.
    timers.erase (std::remove (timers.begin(), timers.end(), &timer), timers.end());
}

void pumpMessages (int ms)
{
    // The product library is built without modal loops, so the loop is driven here directly.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, ms);
    // With ms of 0 the end time has already passed, so the inner loop returns after the first
    // dispatched message, or the outer loop ends after one yield when nothing is pending.
    do
    {
        // Drains what is queued but checks the deadline after every message, so a message that
        // keeps reposting itself cannot hold the loop past `ms`.
        while (juce::dispatchNextMessageOnSystemQueue (true))
            if (juce::Time::getMillisecondCounter() >= end)
                return;
        // Lets other threads post work before the queue is polled again.
        juce::Thread::yield();
    } while (juce::Time::getMillisecondCounter() < end);
}

//==============================================================================
namespace
{
// A window peer that draws nowhere: enough of a desktop window for the framework's input
// dispatch, focus handling and "is showing" checks.
class HeadlessPeer : public juce::ComponentPeer
{
public:
    // Starts from the component's bounds so that getBounds() is right before any setBounds() call.
    HeadlessPeer (juce::Component& c, int flags) : juce::ComponentPeer (c, flags), bounds (c.getBounds()) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override
    {
        bounds = newBounds;
        // Tells the framework the window moved or resized, which is how the component learns of
        // the new bounds.
        handleMovedOrResized();
    }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    // Screen coordinates are the window's local ones offset by its position. A window at (100,100)
    // maps local (5,5) to (105,105).
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    // The point is in the window's own coordinates, hence the zero-origin bounds.
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return true; }
    void toFront (bool takeFocus) override
    {
        if (takeFocus)
            grabFocus();
        // Focus is taken before the brought-to-front notice when asked for.
        handleBroughtToFront();
    }
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return focused; }
    void grabFocus() override
    {
        // Notifies focus gain only on the change, so repeated grabs do not send repeated focus
        // events.
        if (! focused)
        {
            focused = true;
            handleFocusGain();
        }
    }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }

    bool focused = false;

private:
    juce::Rectangle<int> bounds;
};
} // namespace

class DesktopWindow::Host : public juce::Component
{
public:
    // Called when the Host is added to the desktop; this is what replaces the native window with
    // the headless peer.
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new HeadlessPeer (*this, styleFlags); }
    void resized() override
    {
        // Keeps the content filling the host when the host is resized.
        if (auto* child = getChildComponent (0))
            child->setBounds (getLocalBounds());
    }
    // Resizing the content resizes the host to match, so the content keeps the size the test gave
    // it.
    void childBoundsChanged (juce::Component* child) override { setSize (child->getWidth(), child->getHeight()); }
};

DesktopWindow::DesktopWindow (juce::Component& contentToShow, juce::Point<int> screenPosition)
    : content (contentToShow), host (std::make_unique<Host>())
{
    // Sized from the content before the content is added, so the window starts exactly as large as
    // the content.
    host->setBounds (juce::Rectangle<int> (screenPosition.x, screenPosition.y, content.getWidth(), content.getHeight()));
    host->addAndMakeVisible (content);
    host->setOpaque (true);
    // This step creates the peer (see Host::createNewPeer); getPeer() asserts it exists from here
    // until removeFromDesktop.
    host->addToDesktop (0);
    host->setVisible (true);
}

DesktopWindow::~DesktopWindow()
{
    // Clears modifiers a test may have left held, so they do not reach the next test.
    juce::ModifierKeys::currentModifiers = {};
    // The content belongs to the test, so it is detached before the host, which this object owns,
    // is destroyed.
    host->removeChildComponent (&content);
    host->removeFromDesktop();
}

juce::ComponentPeer& DesktopWindow::getPeer() const
{
    auto* peer = host->getPeer();
    jassert (peer != nullptr);
    return *peer;
}

void DesktopWindow::focus (juce::Component* component)
{
    // Focuses the peer first, so the component's grabKeyboardFocus sees a focused window.
    getPeer().toFront (true);
    (component != nullptr ? component : &content)->grabKeyboardFocus();
}

bool DesktopWindow::pressKey (const juce::KeyPress& key)
{
    // Handlers that read the current modifiers see the key's own modifiers during delivery; they
    // are cleared afterwards.
    juce::ModifierKeys::currentModifiers = key.getModifiers();
    const auto used = getPeer().handleKeyPress (key);
    juce::ModifierKeys::currentModifiers = {};
    return used;
}

bool DesktopWindow::pressKey (juce::juce_wchar character, juce::ModifierKeys mods)
{
    // Builds the key the way X11 reports it (see makeKey).
    return pressKey (makeKey (character, mods));
}

//==============================================================================
Mouse::Mouse (DesktopWindow& windowToUse)
    : window (windowToUse), position (-100.0f, -100.0f), timeMs (juce::Time::currentTimeMillis())
{
}

// A test that ends mid-drag would otherwise leave mouse buttons marked as held.
Mouse::~Mouse()
{
    juce::ModifierKeys::currentModifiers = {};
}

void Mouse::send (juce::Point<float> where, juce::ModifierKeys mods, int advanceMs)
{
    // Every event carries its own advancing time; click counting depends on these gaps.
    timeMs += advanceMs;
    position = where;
    juce::ModifierKeys::currentModifiers = mods;
    auto& content = window.getContent();
    // Positions are given in the content's coordinates but the peer expects the host's. With no
    // parent the point is used unchanged.
    const auto inPeer = content.getParentComponent() != nullptr
                            ? content.getParentComponent()->getLocalPoint (&content, where)
                            : where;
    // With a display (Xvfb) the system pointer follows, so isMouseOver() sees it too; headless
    // the framework cannot read a pointer position and isMouseOver() stays false.
    if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        juce::Desktop::setMousePosition (window.getPeer().localToGlobal (inPeer).roundToInt());
    window.getPeer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                                       juce::MouseInputSource::defaultPressure,
                                       juce::MouseInputSource::defaultOrientation, timeMs);
}

void Mouse::moveTo (juce::Point<float> where, juce::ModifierKeys mods)
{
    // Buttons are stripped so that a move is never read as a drag.
    send (where, mods.withoutMouseButtons(), 1);
}

void Mouse::press (juce::Point<float> where, juce::ModifierKeys mods)
{
    // The pointer arrives first, as a real one would.
    if (where != position)
        moveTo (where, mods);
    // A press comes 1 ms after the move that brought the pointer there.
    send (where, mods, 1);
}

void Mouse::dragTo (juce::Point<float> where, juce::ModifierKeys mods)
{
    // The 20 ms gap per drag step keeps drag events apart in time.
    send (where, mods, 20);
}

void Mouse::release (juce::Point<float> where, juce::ModifierKeys mods)
{
    send (where, mods.withoutMouseButtons(), 1);
}

void Mouse::click (juce::Point<float> where, juce::ModifierKeys mods)
{
    // Far enough in time from any earlier click not to count as its second click.
    timeMs += 1000;
    // With the 1000 ms jump, a press and release pair at t gives times t+1000 (move), t+1001
    // (press) and t+1002 (release).
    press (where, mods);
    release (where, mods);
}

void Mouse::doubleClick (juce::Point<float> where, juce::ModifierKeys mods)
{
    click (where, mods);
    // The second press is sent only 50 ms after the first release, unlike the 1000 ms gap that
    // click adds.
    send (where, mods, 50);
    release (where, mods);
}

void Mouse::wheel (juce::Point<float> where, float deltaY, juce::ModifierKeys mods, float deltaX)
{
    // A wheel goes to what is under the pointer, so the pointer is moved there first.
    if (where != position)
        moveTo (where, mods);

    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    timeMs += 1;
    juce::ModifierKeys::currentModifiers = mods;
    auto& content = window.getContent();
    // Unlike send(), no null check here: the content's parent is the Host for as long as the
    // window exists.
    const auto inPeer = content.getParentComponent()->getLocalPoint (&content, where);
    window.getPeer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inPeer, timeMs, details);
}

void Mouse::leave()
{
    // A point far outside the peer's bounds, so contains() fails and whatever was under the
    // pointer gets mouseExit.
    send ({ -10000.0f, -10000.0f }, {}, 1);
}

//==============================================================================
bool pressKey (juce::Component& target, const juce::KeyPress& key)
{
    juce::ModifierKeys::currentModifiers = key.getModifiers();
    bool used = false;

    // Walks from `target` up through its parents, stopping at the first keyPressed that returns
    // true.
    for (juce::Component::SafePointer<juce::Component> c (&target); c != nullptr; c = c->getParentComponent())
        if (c->keyPressed (key))
        {
            used = true;
            break;
        }

    juce::ModifierKeys::currentModifiers = {};
    return used;
}

juce::KeyPress makeKey (juce::juce_wchar character, juce::ModifierKeys mods)
{
    auto text = character;
    // Ctrl turns a letter into its control character: Ctrl+'C' gives text 'c' - 'a' + 1 = 3, with
    // key code 'c'.
    if (mods.isCtrlDown() && juce::CharacterFunctions::isLetter (character))
        text = (juce::juce_wchar) (juce::CharacterFunctions::toLowerCase (character) - 'a' + 1);
    // The key code is always lower-case; without Ctrl, 'A' gives code 'a' and text 'A'.
    return juce::KeyPress ((int) juce::CharacterFunctions::toLowerCase (character), mods, text);
}

juce::Point<float> centreIn (const juce::Component& component, const juce::Component& root)
{
    // A direct child at (10,20) sized 30×40 has bounds {10,20,30,40} and centre (25,40) in its
    // parent.
    return boundsIn (component, root).toFloat().getCentre();
}

// getLocalArea maps the component's local bounds into root's coordinates through their shared
// hierarchy.
juce::Rectangle<int> boundsIn (const juce::Component& component, const juce::Component& root)
{
    return root.getLocalArea (&component, component.getLocalBounds());
}
} // namespace testkit
