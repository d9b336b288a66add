/*
 * Tests AnimatedDravMOKTextButton: its starting colours, its place on the shared ticker for its
 * whole lifetime, and colour glides driven by a test clock. A state change is noticed on the next
 * tick and then glides over 250 ms from whatever colours are on screen, landing exactly on the
 * target. setColours jumps without a glide, and a press glides to the hover colours. A right press
 * runs only onRightMouseDown, which is also checked with a real pointer when a display is
 * available.
 */
#include "ButtonWindow.h"
#include "support/GuiTestKit.h"
#include "support/RealWindow.h"
#include "toolkit/LookAndFeels.h"
#include "toolkit/AnimatedTextButton.h"

#include <gtest/gtest.h>

namespace
{
// The default colours the button shows when on and off, and while hovered or pressed.
const juce::Colour onText (0xffffffff), onBackground (0xff64c6b1), offText (0xff717376), offBackground (0xff414042);
const juce::Colour hoverOnText (0xff64c6b1), hoverOffText (0xff1c1c1c), hoverBackground (0xffffffff);

bool same (juce::Colour a, juce::Colour b)
{
    // Allows a difference of 1 as judged by testkit::near, which absorbs rounding in interpolated
    // colours.
    return testkit::near (a, b, 1);
}

using Window = testkit::ButtonWindow<AnimatedDravMOKTextButton>;
} // namespace

TEST (AnimatedTextButton, StartsInItsStateColoursAndStaysSubscribed)
{
    auto button = std::make_unique<AnimatedDravMOKTextButton> ("x");
    // The raw address is kept so the ticker can still be asked about it after the button is
    // destroyed.
    auto* address = button.get();
    EXPECT_TRUE (same (button->getCurrentBackground(), offBackground));
    EXPECT_TRUE (same (button->getCurrentText(), offText));
    EXPECT_FLOAT_EQ (button->getTextHeight(), 18.0f);
    EXPECT_TRUE (QorUiTicker::getInstance().hasClient (address));

    {
        testkit::TestClock clock;
        clock.advance (500);
        // The button stays subscribed after 500 ms with nothing changing, so subscription here
        // lasts from construction to destruction.
        EXPECT_TRUE (QorUiTicker::getInstance().hasClient (address)); // also when idle
    }

    button.reset();
    EXPECT_FALSE (QorUiTicker::getInstance().hasClient (address));
}

TEST (AnimatedTextButton, GlideRestartsFromTheColoursOnScreen)
{
    testkit::TestClock clock;
    AnimatedDravMOKTextButton button ("quadOne");

    button.setToggleState (true, juce::dontSendNotification);
    clock.advance (16); // the tick notices the change and starts the glide here
    EXPECT_TRUE (button.isGliding());
    // At the first tick the glide has started but the colour has not moved yet.
    EXPECT_TRUE (same (button.getCurrentBackground(), offBackground));
    clock.advance (125);
    // 125 ms into a 250 ms glide is the halfway point, 0.5 between the off and on colours.
    const auto midBackground = offBackground.interpolatedWith (onBackground, 0.5f);
    EXPECT_TRUE (same (button.getCurrentBackground(), midBackground));
    EXPECT_TRUE (same (button.getCurrentText(), offText.interpolatedWith (onText, 0.5f)));

    // Back off half-way: no jump, the new glide leaves from the middle colour.
    button.setToggleState (false, juce::dontSendNotification);
    clock.advance (16);
    EXPECT_TRUE (same (button.getCurrentBackground(), midBackground));
    clock.advance (125);
    // The reverse glide also takes 125 ms to reach halfway, now between the middle colour and the
    // off colour.
    EXPECT_TRUE (same (button.getCurrentBackground(), midBackground.interpolatedWith (offBackground, 0.5f)));
    clock.advance (125);
    // 16 + 125 + 125 ms covers the whole reverse glide, and the final colour is compared exactly,
    // not within tolerance.
    EXPECT_EQ (button.getCurrentBackground(), offBackground); // lands exactly
    EXPECT_EQ (button.getCurrentText(), offText);
    EXPECT_FALSE (button.isGliding());
}

TEST (AnimatedTextButton, SetColoursNeverAnimates)
{
    testkit::TestClock clock;
    AnimatedDravMOKTextButton button ("phaseOne");
    button.setToggleState (true, juce::dontSendNotification);
    clock.advance (64);
    ASSERT_TRUE (button.isGliding());

    const juce::Colour newOnBackground (0xffea7993);
    // With the button on, the first two arguments take effect at once as the on text and
    // background colours, and the running glide stops.
    button.setColours (juce::Colours::black, newOnBackground, offText, offBackground);
    EXPECT_FALSE (button.isGliding());
    EXPECT_EQ (button.getCurrentBackground(), newOnBackground);
    EXPECT_EQ (button.getCurrentText(), juce::Colours::black);
    clock.advance (64);
    EXPECT_FALSE (button.isGliding());
    EXPECT_EQ (button.getCurrentBackground(), newOnBackground);

    button.setTextHeight (14.0f);
    EXPECT_FLOAT_EQ (button.getTextHeight(), 14.0f);
}

TEST (AnimatedTextButton, PressGlidesToTheHoverColoursFromWhereAGlideHadGot)
{
    Window w ("powerOne");
    w.button.setClickingTogglesState (true);
    w.button.setToggleState (true, juce::dontSendNotification);
    w.clock.advance (16);
    w.clock.advance (125);
    // Half way through the glide to the on colours, so the press starts from a colour that is
    // neither off nor on.
    const auto shown = w.button.getCurrentBackground();

    w.mouse->press ({ 50, 30 });
    w.clock.advance (16);
    EXPECT_TRUE (same (w.button.getTargetBackground(), hoverBackground));
    // The button is toggled on, so pressing targets the on-state hover text colour.
    EXPECT_TRUE (same (w.button.getTargetText(), hoverOnText));
    EXPECT_TRUE (same (w.button.getCurrentBackground(), shown));
    w.clock.advance (250);
    EXPECT_EQ (w.button.getCurrentBackground(), hoverBackground);

    // New hover colours while pressed glide too.
    w.button.setHoverColours (juce::Colours::black, juce::Colours::red, hoverOffText, hoverBackground);
    // Changing hover colours while pressed starts a new glide instead of jumping.
    EXPECT_TRUE (w.button.isGliding());
    w.clock.advance (250);
    EXPECT_EQ (w.button.getCurrentBackground(), juce::Colours::red);

    w.mouse->release();
    // The press began with the button on, so completing the click toggles it off.
    EXPECT_FALSE (w.button.getToggleState()); // the click toggled it off
}

TEST (AnimatedTextButton, RightPressRunsItsCallbackOnly)
{
    Window w ("waveformOne");
    int clicks = 0, rightPresses = 0;
    w.button.setClickingTogglesState (true);
    w.button.onClick = [&] { ++clicks; };
    w.button.onRightMouseDown = [&] (const juce::MouseEvent&) { ++rightPresses; };

    w.mouse->rightClick (w.inside);
    EXPECT_EQ (rightPresses, 1);
    EXPECT_EQ (clicks, 0);
    // The right click neither runs onClick nor toggles the state, even with clicking set to
    // toggle.
    EXPECT_FALSE (w.button.getToggleState());

    w.mouse->click (w.inside);
    EXPECT_EQ (clicks, 1);
}

// Hover is read from the real pointer, and a right press that moves is where the framework's
// drag handling could turn it into a click.
TEST (RealWindowButtons, AnimatedButtonHoverGlideAndWanderingRightPress)
{
    SKIP_WITHOUT_REAL_DISPLAY();

    Window w ("waveformOne");
    DravMOKButtonLAF laf;
    w.button.setLookAndFeel (&laf);
    // Empty text leaves the pixel at (40, 20) showing only the fill.
    w.button.setButtonText ({});
    int clicks = 0, rightPresses = 0;
    w.button.onClick = [&] { ++clicks; };
    w.button.onRightMouseDown = [&] (const juce::MouseEvent&) { ++rightPresses; };

    w.mouse->moveTo (w.inside);
    // Hover comes from the real pointer, so the test waits for the window system to report it.
    ASSERT_TRUE (testkit::pumpUntil ([&] { return w.button.isMouseOver (true); }));
    w.clock.advance (16);
    EXPECT_TRUE (same (w.button.getTargetBackground(), hoverBackground));
    // The button is off, so hovering targets the off-state hover text colour.
    EXPECT_TRUE (same (w.button.getTargetText(), hoverOffText));
    w.clock.advance (250);
    EXPECT_TRUE (same (testkit::pixel (testkit::render (w.button), 40, 20), hoverBackground));

    w.wanderingRightPress();
    EXPECT_EQ (rightPresses, 1);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (w.button.getToggleState());

    w.mouse->moveTo (w.outside);
    ASSERT_TRUE (testkit::pumpUntil ([&] { return ! w.button.isMouseOver (true); }));
    w.clock.advance (300);
    EXPECT_EQ (w.button.getCurrentBackground(), offBackground);
    // laf is declared after w and is destroyed first, so the button has to drop its pointer to it
    // before the test ends.
    w.button.setLookAndFeel (nullptr);
}
