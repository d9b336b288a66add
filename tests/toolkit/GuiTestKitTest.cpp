/*
 * Exercises the test kit itself: a Panel with one button sits in a testkit::DesktopWindow driven
 * by testkit::Mouse and the window's key presses. The checks cover hover, click, a drag released
 * outside, global mouse listeners and keyboard focus, and that testkit::render scales its image.
 */
#include "support/GuiTestKit.h"

#include <gtest/gtest.h>

namespace
{
struct Panel : juce::Component
{
    juce::TextButton button { "Press" };
    int keys = 0;
    juce::KeyPress lastKey;
    Panel()
    {
        setSize (200, 100);
        button.setBounds (10, 10, 80, 30);
        addAndMakeVisible (button);
        setWantsKeyboardFocus (true);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkblue); }
    // Counts keys and keeps the last one, returning true so the press is reported as handled.
    bool keyPressed (const juce::KeyPress& key) override
    {
        ++keys;
        lastKey = key;
        return true;
    }
};

struct GlobalListener : juce::MouseListener
{
    int downs = 0;
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
};
} // namespace

TEST (GuiTestKit, ClicksHoverKeysAndGlobalListenersGoThroughTheWindow)
{
    Panel panel;
    testkit::DesktopWindow window (panel);
    testkit::Mouse mouse (window);

    int clicks = 0;
    panel.button.onClick = [&] { ++clicks; };

    mouse.moveTo ({ 20, 20 });
    EXPECT_EQ (panel.button.getState(), juce::Button::buttonOver);
    mouse.click ({ 20, 20 });
    EXPECT_EQ (clicks, 1);
    mouse.moveTo ({ 150, 80 });
    EXPECT_EQ (panel.button.getState(), juce::Button::buttonNormal);
    mouse.press ({ 20, 20 });
    mouse.dragTo ({ 150, 80 });
    mouse.release();
    EXPECT_EQ (clicks, 1); // released outside: no click

    GlobalListener listener;
    // The listener is removed before it goes out of scope, so the desktop keeps no pointer to it.
    juce::Desktop::getInstance().addGlobalMouseListener (&listener);
    mouse.click ({ 150, 80 });
    juce::Desktop::getInstance().removeGlobalMouseListener (&listener);
    EXPECT_EQ (listener.downs, 1);

    window.focus();
    EXPECT_TRUE (panel.hasKeyboardFocus (false));
    // pressKey returns true here because Panel::keyPressed handles the key.
    EXPECT_TRUE (window.pressKey ('a', juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (panel.keys, 1);
    EXPECT_EQ (panel.lastKey.getKeyCode(), 'a');
    // With ctrl held the text character is control code 1, not 'a'.
    EXPECT_EQ (panel.lastKey.getTextCharacter(), 1);
}

TEST (GuiTestKit, RendersAtAScale)
{
    Panel panel;
    // At scale 1.5 the 200 by 100 panel renders as 300 by 150; pixel (290, 140) lies beyond the
    // unscaled size, so the fill must cover the scaled image.
    const auto image = testkit::render (panel, 1.5f);
    EXPECT_EQ (image.getWidth(), 300);
    EXPECT_EQ (image.getHeight(), 150);
    EXPECT_TRUE (testkit::near (testkit::pixel (image, 290, 140), juce::Colours::darkblue));
}
