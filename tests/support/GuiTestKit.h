#pragma once

// The window test kit: render components into images and read pixels, deliver synthetic mouse
// and key input through a stand-in desktop window, and run animations on a clock the test
// controls. Works headless (no display); tests that need a real X window (focus between real
// windows, call-out boxes, host resizing) use the RealWindow fixture under Xvfb instead.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace testkit
{
//==============================================================================
// Rendering

// The component painted (with its children) into an ARGB image; `scale` renders at that many
// device pixels per component pixel (1.5 = a window at 150 %).
juce::Image render (juce::Component& component, float scale = 1.0f);

// Paints `draw` into a fresh transparent (or `background`) image of the given size.
juce::Image renderWith (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                        juce::Colour background = juce::Colours::transparentBlack);

juce::Colour pixel (const juce::Image& image, int x, int y);

// True when every channel (alpha included) of `actual` is within `tolerance` of `expected`.
bool near (juce::Colour actual, juce::Colour expected, int tolerance = 2);

// The bounds of the pixels that differ from `background` by more than `tolerance` in any
// channel; empty when none do.
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour background, int tolerance = 8);

// Number of pixels in `area` that differ by more than `tolerance` between two equal-size images.
int countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance = 8);

//==============================================================================
// Time

// Installs itself as the window clock for its lifetime (starting at `startMs`) and runs ticks
// without waiting: advance() steps the clock in 16 ms ticks, calling the shared animation ticker
// and every timer added with addTimer (while that timer is running) once per tick.
class TestClock
{
public:
    explicit TestClock (juce::uint32 startMs = 100000);
    ~TestClock();

    juce::uint32 now() const noexcept { return nowMs; }
    void set (juce::uint32 ms) noexcept { nowMs = ms; }

    // Moves the clock on by `ms`, ticking every `stepMs` (the last step may be shorter).
    void advance (int ms, int stepMs = 16);

    // Runs one tick at the current time without moving the clock.
    void tick();

    void addTimer (juce::Timer& timer);
    void removeTimer (juce::Timer& timer);

private:
    juce::uint32 nowMs;
    std::vector<juce::Timer*> timers;

    JUCE_DECLARE_NON_COPYABLE (TestClock)
};

// Runs the message loop for `ms` real milliseconds (posted messages, async updates,
// triggerClick, X events in a real window). Keep it short: it is for delivering what is queued.
void pumpMessages (int ms = 5);

//==============================================================================
// A window on the desktop without a display

// Puts `content` on the desktop through a stand-in window peer, so the framework's own input
// dispatch runs headless: enter and exit, clicks and double-click counting, drags, global mouse
// listeners, keyboard focus and key presses all behave as in a real window. One exception:
// Component::isMouseOver() reads the system pointer, which exists only with a display, so code
// that polls it is tested in a RealWindow test (under Xvfb the kit moves the real pointer).
// The content keeps its size; the window sits at `screenPosition`. Nothing is drawn on screen.
class DesktopWindow
{
public:
    explicit DesktopWindow (juce::Component& content, juce::Point<int> screenPosition = { 100, 100 });
    ~DesktopWindow();

    juce::Component& getContent() const { return content; }
    juce::ComponentPeer& getPeer() const;

    // Gives the window and `component` (the content when null) keyboard focus.
    void focus (juce::Component* component = nullptr);

    // Delivers a key press through the window: to the focused component, then its parents.
    bool pressKey (const juce::KeyPress& key);
    bool pressKey (juce::juce_wchar character, juce::ModifierKeys mods = {});

private:
    class Host;
    juce::Component& content;
    std::unique_ptr<Host> host;

    JUCE_DECLARE_NON_COPYABLE (DesktopWindow)
};

// The mouse over a DesktopWindow. Positions are in the content's coordinates; every event goes
// through the window peer, with event times that advance so that clicks do not merge into
// double-clicks unless asked to.
class Mouse
{
public:
    explicit Mouse (DesktopWindow& window);
    ~Mouse();

    void moveTo (juce::Point<float> position, juce::ModifierKeys mods = {});
    void press (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void dragTo (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void release (juce::Point<float> position, juce::ModifierKeys mods = {});
    void release() { release (position); }

    void click (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void rightClick (juce::Point<float> position) { click (position, juce::ModifierKeys::rightButtonModifier); }
    void doubleClick (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void wheel (juce::Point<float> position, float deltaY, juce::ModifierKeys mods = {}, float deltaX = 0.0f);

    // Moves the pointer off the window (mouseExit for whatever it was over).
    void leave();

    juce::Point<float> getPosition() const { return position; }

private:
    void send (juce::Point<float> where, juce::ModifierKeys mods, int advanceMs);

    DesktopWindow& window;
    juce::Point<float> position;
    juce::int64 timeMs;
};

// Delivers a key press to a component that is not on the desktop: `target` first, then its
// parents, until one consumes it. Returns whether one did.
bool pressKey (juce::Component& target, const juce::KeyPress& key);

// A key as X11 reports it: Ctrl+letter carries a control character, the key code is lower-case.
juce::KeyPress makeKey (juce::juce_wchar character, juce::ModifierKeys mods = {});

// A component's centre and bounds in the coordinates of `root`.
juce::Point<float> centreIn (const juce::Component& component, const juce::Component& root);
juce::Rectangle<int> boundsIn (const juce::Component& component, const juce::Component& root);
} // namespace testkit
