/*
 * Helpers for tests that run under a real X display: a check that a display answers, a wait loop
 * that pumps messages until a condition holds, and RealWindow. RealWindow puts a component on the
 * desktop as a real window and waits for it to show. It sends key events and moves the pointer
 * through separate X connections of its own. Those reach the framework only through the server, so
 * tests follow them with pumpUntil.
 */
#include "support/RealWindow.h"

#include "support/GuiTestKit.h"

// X11 last: its headers define macros (KeyPress, None, Bool) that clash with framework names.
#include <X11/Xlib.h>

#include <tuple>

namespace testkit
{
namespace
{
// Returning 0 swallows every X error instead of ending the program.
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

bool realDisplayAvailable()
{
    // Evaluated once per process, so the handler is installed on the first call only.
    static const bool available = []
    {
        XSetErrorHandler (ignoreXError);
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }();
    return available;
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! condition())
    {
        // At the deadline the condition is tested once more, so a change that lands during the
        // last pump still counts.
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();

        testkit::pumpMessages (10);
    }

    return true;
}

RealWindow::RealWindow (juce::Component& c, juce::Rectangle<int> bounds) : content (c)
{
    content.setBounds (bounds);
    content.setOpaque (true);
    content.addToDesktop (0);
    content.setVisible (true);
    // The result is not checked; a window that never shows only costs the wait.
    pumpUntil ([this] { return content.isShowing(); });
}

RealWindow::~RealWindow()
{
    content.removeFromDesktop();
    // Gives the framework time to handle the window's removal before the content is reused or
    // destroyed.
    testkit::pumpMessages (10);
}

bool RealWindow::bringToFrontWithFocus (int timeoutMilliseconds)
{
    content.toFront (true);
    return pumpUntil ([this] { return content.hasKeyboardFocus (true); }, timeoutMilliseconds);
}

bool RealWindow::sendKey (unsigned long keySym, bool press, bool release)
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return false;

    // A connection of our own: the server delivers the events to the framework's connection.
    auto* display = XOpenDisplay (nullptr);
    // Without a connection no event can be sent.
    if (display == nullptr)
        return false;

    const auto keyCode = XKeysymToKeycode (display, (KeySym) keySym);
    const auto window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    // A keysym with no key code on this server sends nothing and returns false.
    if (keyCode != 0)
    {
        XKeyEvent event {};
        event.display = display;
        event.window = window;
        event.root = DefaultRootWindow (display);
        event.time = CurrentTime;
        event.x = event.y = event.x_root = event.y_root = 1;
        event.keycode = keyCode;
        event.same_screen = True;

        // The press is sent before the release, and each only when asked for.
        for (const auto [type, mask, wanted] : { std::tuple { KeyPress, KeyPressMask, press },
                                                 std::tuple { KeyRelease, KeyReleaseMask, release } })
        {
            if (! wanted)
                continue;

            event.type = type;
            XSendEvent (display, window, True, mask, reinterpret_cast<XEvent*> (&event));
        }

        // Flushes before the connection closes, so the queued events actually reach the server.
        XFlush (display);
    }

    XCloseDisplay (display);
    return keyCode != 0;
}

bool RealWindow::movePointerTo (juce::Point<int> positionInContent)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const auto target = content.localPointToGlobal (positionInContent);
    // With no source window (0), the pointer moves to the absolute position on the root window, in
    // the screen coordinates computed above.
    XWarpPointer (display, 0, DefaultRootWindow (display), 0, 0, 0, 0, target.x, target.y);
    XFlush (display);
    XCloseDisplay (display);
    return true;
}
} // namespace testkit
