/*
 * Shows a component in a real window on the display and drives it with synthesized key and pointer
 * events; every test skips when no real display is available. KeyTarget takes keyboard focus,
 * records each key press and counts key-state changes, so a test can pump the message loop until
 * an expected event has arrived before checking anything. The tests cover focus and key delivery,
 * pointer enter and exit, reading the system key through the platform layer, and a CallOutBox
 * staying open while its window holds focus.
 */
#include "support/GuiTestKit.h"
#include "support/RealWindow.h"
#include "toolkit/Platform.h"

#include <gtest/gtest.h>

namespace
{
using testkit::pumpMessages;
using testkit::pumpUntil;
using testkit::RealWindow;

constexpr unsigned long keySymA = 0x61, keySymSuperLeft = 0xffeb;

struct KeyTarget : juce::Component
{
    KeyTarget() { setWantsKeyboardFocus (true); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        received.add (key);
        // Returning true consumes the key so it does not travel on to parent components.
        return true;
    }

    bool keyStateChanged (bool) override
    {
        ++keyStateChanges;
        // Returning false lets the change go on to other listeners; only the count matters here.
        return false;
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

    juce::Array<juce::KeyPress> received;
    int keyStateChanges = 0;
};

TEST (RealWindow, WindowGetsAPeerFocusAndKeys)
{
    SKIP_WITHOUT_REAL_DISPLAY();

    KeyTarget target;
    RealWindow window (target);
    ASSERT_NE (window.getPeer(), nullptr);
    // Focus must be in the window before sendKey, or the key would not reach target.
    ASSERT_TRUE (window.bringToFrontWithFocus());

    ASSERT_TRUE (window.sendKey (keySymA));
    // Key delivery is asynchronous, so the message loop runs until the press is recorded.
    ASSERT_TRUE (pumpUntil ([&] { return ! target.received.isEmpty(); }));
    // The key sent as keySymA must arrive as the text character 'a'.
    EXPECT_EQ (target.received.getFirst().getTextCharacter(), 'a');
}

TEST (RealWindow, PointerMovesOverTheWindow)
{
    SKIP_WITHOUT_REAL_DISPLAY();

    KeyTarget target;
    RealWindow window (target);
    ASSERT_TRUE (window.movePointerTo ({ 300, 200 }));
    ASSERT_TRUE (pumpUntil ([&] { return target.isMouseOver(); }));
    ASSERT_TRUE (window.movePointerTo ({ 400, 300 }));
    EXPECT_TRUE (pumpUntil ([&] { return ! target.isMouseOver(); }));
}

TEST (RealWindow, SystemKeyIsReadFromTheKeysTheWindowReceived)
{
    SKIP_WITHOUT_REAL_DISPLAY();

    KeyTarget target;
    RealWindow window (target);
    ASSERT_TRUE (window.bringToFrontWithFocus());
    // No system key is reported before any key is sent.
    EXPECT_FALSE (qorNIX::ui::platform::readKeyState().systemKey);

    // Wait for the window to see each key before reading: reading the live state talks to the
    // X server, and Xlib would queue the key event where the message loop does not look.
    ASSERT_TRUE (window.sendKey (keySymSuperLeft, true, false));
    // The state-change count confirms the window has handled this key event before the live state
    // is read.
    ASSERT_TRUE (pumpUntil ([&] { return target.keyStateChanges == 1; }));
    EXPECT_TRUE (qorNIX::ui::platform::readKeyState().systemKey);

    ASSERT_TRUE (window.sendKey (keySymSuperLeft, false, true));
    ASSERT_TRUE (pumpUntil ([&] { return target.keyStateChanges == 2; }));
    EXPECT_FALSE (qorNIX::ui::platform::readKeyState().systemKey);
}

TEST (RealWindow, CallOutBoxStaysOpenOverAFocusedWindow)
{
    SKIP_WITHOUT_REAL_DISPLAY();

    KeyTarget target;
    RealWindow window (target);
    ASSERT_TRUE (window.bringToFrontWithFocus());

    auto content = std::make_unique<juce::Component>();
    content->setSize (80, 40);
    juce::Component::SafePointer<juce::CallOutBox> box (
        &juce::CallOutBox::launchAsynchronously (std::move (content), { 100, 100, 20, 20 }, &target));

    // Headless (no window of the process can hold focus) the box closes itself well within this.
    pumpMessages (600);
    ASSERT_NE (box.getComponent(), nullptr);
    EXPECT_TRUE (box->isShowing());

    box->dismiss();
    // dismiss closes the box later; the SafePointer becomes null once the box has been deleted.
    EXPECT_TRUE (pumpUntil ([&] { return box == nullptr; }));
}
} // namespace
