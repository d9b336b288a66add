#pragma once

#include "support/GuiTestKit.h"

#include <memory>

namespace testkit
{
// A button of type B at (10, 10, 80, 40) in a 300 x 100 window that the test's mouse reaches,
// on a test clock. Under a display the mouse moves the real pointer, so isMouseOver() works.
template <class B>
struct ButtonWindow
{
    TestClock clock;
    juce::Component root;
    B button;
    std::unique_ptr<DesktopWindow> window;
    std::unique_ptr<Mouse> mouse;

    template <class... Args>
    explicit ButtonWindow (Args&&... args) : button (std::forward<Args> (args)...)
    {
        root.setSize (300, 100);
        button.setBounds (10, 10, 80, 40);
        root.addAndMakeVisible (button);
        window = std::make_unique<DesktopWindow> (root);
        mouse = std::make_unique<Mouse> (*window);
    }

    static constexpr juce::Point<float> inside { 50.0f, 30.0f };
    static constexpr juce::Point<float> outside { 250.0f, 80.0f };

    // A right press that moves a little before release, as a hand does.
    void wanderingRightPress()
    {
        mouse->press (inside, juce::ModifierKeys::rightButtonModifier);
        mouse->dragTo (inside + juce::Point<float> (6.0f, 2.0f), juce::ModifierKeys::rightButtonModifier);
        mouse->release (inside + juce::Point<float> (6.0f, 2.0f));
    }
};
} // namespace testkit
