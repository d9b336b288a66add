#pragma once

// Support for the few tests that need a real desktop window (a peer, keyboard focus, modal state,
// call-out boxes). They live in suites named RealWindow*, which the build runs once more under a
// virtual X server; everywhere else they skip.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace testkit
{
// True when a display answers. Also installs an X error handler that ignores errors: without a
// window manager, X refuses some of the framework's window-manager requests, and the default
// handler would end the test program.
bool realDisplayAvailable();

// Runs the message loop (testkit::pumpMessages) until the condition holds or the time is up; returns the condition.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 3000);

// Puts a component on the desktop as a window of its own for the life of the object.
class RealWindow
{
public:
    explicit RealWindow (juce::Component& content, juce::Rectangle<int> bounds = { 100, 100, 320, 240 });
    ~RealWindow();

    RealWindow (const RealWindow&) = delete;
    RealWindow& operator= (const RealWindow&) = delete;

    juce::ComponentPeer* getPeer() const { return content.getPeer(); }

    // Brings the window to the front and waits until the content (or one of its children) holds
    // the keyboard focus.
    bool bringToFrontWithFocus (int timeoutMilliseconds = 3000);

    // Sends a key press and release, as the X server would, to the window; keySym is an X keysym
    // (for example 0x61 for "a"). Returns false when the key has no key code on this server.
    bool sendKey (unsigned long keySym, bool press = true, bool release = true);

    // Moves the system pointer over a point of the content, as the user's mouse would.
    bool movePointerTo (juce::Point<int> positionInContent);

private:
    juce::Component& content;
};
} // namespace testkit

// First line of every real-window test.
#define SKIP_WITHOUT_REAL_DISPLAY()                                                  \
    do                                                                               \
    {                                                                                \
        if (! testkit::realDisplayAvailable())                                   \
            GTEST_SKIP() << "needs a display (the build runs these under Xvfb)";      \
    } while (false)
