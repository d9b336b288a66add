/*
 * Gives the real-window host tests their X11 side. realDisplayAvailable installs a do-nothing X
 * error handler once and caches whether the framework finds a primary display. pumpMessages and
 * pumpUntil drive the framework's Linux dispatcher in loops bounded by time. The window queries
 * and the input helpers each open a private Connection for the length of one call, so no X state
 * is shared between calls apart from the cached display check and the process-wide error handler.
 * Clicks and typed keys go through the XTest extension, so the server routes them; sendKeyToWindow
 * instead addresses a given window with XSendEvent.
 */
#include "HostDisplay.h"

// X11 last: its headers define macros (KeyPress, None, Bool) that clash with framework names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace juce
{
// The framework's own dispatcher on Linux; the host program is built without modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace dravmok::hosting
{
namespace
{
// realDisplayAvailable installs this in place of Xlib's default handler, which would end the
// program on a refused request; this one does nothing with the error.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

// A connection of our own for queries and input: the server delivers events to the framework's
// connections (the host's and the plug-in's) as it would for a user.
struct Connection
{
    // With a null name XOpenDisplay uses the DISPLAY environment variable; display stays null when
    // no server answers, and every user checks for that before any other X call.
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    // Copying is deleted so that exactly one destructor closes each connection.
    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    Display* const display;
};

// clickAt and fakeKeyPresses check this before sending any fake event, and report false without
// the extension.
bool hasXTest (Display* display)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;
}
} // namespace

bool realDisplayAvailable()
{
    // The static initialiser runs once per process: the handler is installed and the display
    // checked only on the first call, and later calls return that first answer.
    static const bool available = []
    {
        XSetErrorHandler (ignoreXError);
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }();
    return available;
}

void pumpMessages (int milliseconds)
{
    // A negative duration clamps to zero, and the do-while still dispatches once before the
    // deadline is checked.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1); // nothing pending: let the other threads post
    } while (juce::Time::getMillisecondCounter() < end);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);

    // The condition is tested before any pumping, so one that already holds returns at once. On
    // timeout it is evaluated once more, so a change made by the last pump still counts. Each
    // round pumps about 5 ms, so a timeout may overrun by that much.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();

        pumpMessages (5);
    }

    return true;
}

// Without a display the default NativeWindow comes back: id 0, depth 0, empty bounds.
NativeWindow innermostWindow (const juce::ComponentPeer& peer)
{
    Connection x;
    NativeWindow result;

    if (x.display == nullptr)
        return result;

    auto window = (Window) (juce::pointer_sized_uint) peer.getNativeHandle();

    // The framework keeps a 1 x 1 helper window for keyboard focus beside the content: at each
    // level follow the largest child.
    for (;;)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (x.display, window, &root, &parent, &children, &count) == 0)
            break;

        Window largest = 0;
        // Starting at -1 lets even a zero-area child win when it is the only readable one. With a
        // 1 x 1 focus helper and a 400 x 300 content window, the areas 1 and 120000 pick the
        // content.
        long largestArea = -1;

        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (x.display, children[i], &attributes) != 0
                && (long) attributes.width * attributes.height > largestArea)
            {
                largest = children[i];
                largestArea = (long) attributes.width * attributes.height;
            }
        }

        // XQueryTree allocates the child list; it is freed at each level before descending.
        if (children != nullptr)
            XFree (children);

        // No readable child means the window is a leaf. depth counts the levels descended: peer,
        // then content, then plug-in window gives 2.
        if (largest == 0)
            break;

        window = largest;
        ++result.depth;
    }

    XWindowAttributes attributes {};
    // If the attributes cannot be read, bounds stay empty, but id is still set.
    if (XGetWindowAttributes (x.display, window, &attributes) != 0)
        result.bounds = { attributes.x, attributes.y, attributes.width, attributes.height };

    result.id = (unsigned long) window;
    return result;
}

namespace
{
// Runs a function on every pixel (0xRRGGBB) of an area of a viewable window; false when the area
// cannot be read.
template <typename Function>
bool forEachPixel (unsigned long window, juce::Rectangle<int> area, Function&& function)
{
    Connection x;
    XWindowAttributes attributes {};

    // Only a viewable window is read; an unmapped one is refused before XGetImage.
    if (x.display == nullptr || window == 0 || XGetWindowAttributes (x.display, (Window) window, &attributes) == 0
        || attributes.map_state != IsViewable)
        return false;

    // The area is clipped to the window's own size at origin 0,0. A 32768-square request on a 400
    // x 300 window reads 400 x 300.
    area = area.getIntersection ({ attributes.width, attributes.height });

    if (area.isEmpty())
        return false;

    auto* image = XGetImage (x.display, (Window) window, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                             (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x0 = 0; x0 < area.getWidth(); ++x0)
            function ((juce::uint32) (XGetPixel (image, x0, y) & 0xffffffu));

    XDestroyImage (image);
    return true;
}
} // namespace

bool isDrawn (unsigned long window)
{
    bool drawn = false;
    // The huge area clips to the whole window. The result is true only when the read succeeds and
    // at least one pixel is not black.
    return forEachPixel (window, { 1 << 15, 1 << 15 }, [&] (juce::uint32 pixel) { drawn = drawn || pixel != 0; }) && drawn;
}

juce::int64 pixelChecksum (unsigned long window, juce::Rectangle<int> area)
{
    juce::int64 sum = 0;
    juce::int64 position = 0;
    // Weights cycle 2, 3, 4, 5, 6, 7, 1 with position, so moving identical pixels changes the sum
    // and not only changing the colour totals.
    return forEachPixel (window, area, [&] (juce::uint32 pixel) { sum += (juce::int64) pixel * (++position % 7 + 1); }) ? sum : -1;
}

unsigned long focusedWindow()
{
    Connection x;

    if (x.display == nullptr)
        return 0;

    Window window = 0;
    int revertTo = 0;
    XGetInputFocus (x.display, &window, &revertTo);
    return (unsigned long) window;
}

int countTopLevelWindows()
{
    Connection x;

    // -1 separates a missing display or a failed query from a count of zero.
    if (x.display == nullptr)
        return -1;

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (x.display, DefaultRootWindow (x.display), &root, &parent, &children, &count) == 0)
        return -1;

    if (children != nullptr)
        XFree (children);

    return (int) count;
}

namespace
{
void pressAndRelease (Display* display, unsigned long focusFirst)
{
    // The focus moves before the press, so the press reaches the server after the focus change, as
    // under a click-to-focus window manager.
    if (focusFirst != 0)
        XSetInputFocus (display, (Window) focusFirst, RevertToParent, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    // XSync waits until the server has processed the fake events, before the connection closes on
    // return.
    XSync (display, False);
}
} // namespace

bool clickAt (juce::Point<int> screenPosition, unsigned long focusFirst)
{
    Connection x;

    if (x.display == nullptr || ! hasXTest (x.display))
        return false;

    XTestFakeMotionEvent (x.display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    pressAndRelease (x.display, focusFirst);
    return true;
}

namespace
{
// Presses and releases a key through the server; each event waits its delay there first.
bool fakeKeyPresses (unsigned long keySym, int presses, unsigned long heldMs, unsigned long gapMs, unsigned long focusFirst)
{
    Connection x;

    if (x.display == nullptr || ! hasXTest (x.display))
        return false;

    // Keycode 0 means the keysym is not on the keyboard map; nothing is sent.
    const auto keyCode = XKeysymToKeycode (x.display, (KeySym) keySym);

    if (keyCode == 0)
        return false;

    if (focusFirst != 0)
        XSetInputFocus (x.display, (Window) focusFirst, RevertToParent, CurrentTime);

    for (int i = 0; i < presses; ++i)
    {
        // The last argument is the delay in ms before the server processes the event. With the
        // defaults of typeKeyAsAPerson (held 30, gap 10), presses start at 0, 40, 80 ms and each
        // is released 30 ms later.
        XTestFakeKeyEvent (x.display, keyCode, True, i == 0 ? CurrentTime : gapMs);
        XTestFakeKeyEvent (x.display, keyCode, False, heldMs);
    }
    XSync (x.display, False);
    return true;
}
} // namespace

bool typeKey (unsigned long keySym)
{
    return fakeKeyPresses (keySym, 1, CurrentTime, CurrentTime, 0);
}

bool typeKeyAsAPerson (unsigned long keySym, int presses, int msBetweenPresses, unsigned long focusFirst)
{
    constexpr int heldMs = 30;
    // The gap is the spacing minus the hold, clamped at 0: with a spacing of 20 the gap is 0, so
    // presses actually start every 30 ms, not every 20.
    return fakeKeyPresses (keySym, presses, heldMs, (unsigned long) juce::jmax (0, msBetweenPresses - heldMs), focusFirst);
}

bool sendKeyToWindow (unsigned long window, unsigned long keySym)
{
    Connection x;

    if (x.display == nullptr)
        return false;

    const auto keyCode = XKeysymToKeycode (x.display, (KeySym) keySym);

    if (keyCode == 0)
        return false;

    XKeyEvent event {};
    event.display = x.display;
    event.window = (Window) window;
    event.root = DefaultRootWindow (x.display);
    event.time = CurrentTime;
    event.same_screen = True;
    event.keycode = keyCode;

    event.type = KeyPress;
    // Only the press decides the result; the release's outcome is ignored. The same event is
    // reused for the release with just its type changed.
    const bool sent = XSendEvent (x.display, (Window) window, False, KeyPressMask, reinterpret_cast<XEvent*> (&event)) != 0;
    event.type = KeyRelease;
    XSendEvent (x.display, (Window) window, False, KeyReleaseMask, reinterpret_cast<XEvent*> (&event));
    XSync (x.display, False);
    return sent;
}

bool typeText (const char* text)
{
    // The cast through unsigned char keeps bytes above 127 from sign-extending into a wrong
    // keysym. The loop stops at the first key with no keycode, and earlier keys have already been
    // typed.
    for (auto* c = text; *c != 0; ++c)
        if (! typeKey ((unsigned long) (unsigned char) *c)) // Latin-1 keysyms are the characters
            return false;
    return true;
}
} // namespace dravmok::hosting
