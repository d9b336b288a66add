/*
 * Tests InteractiveSlider in three layers: formatting values and parsing typed text, drag extent
 * and mouse hooks, and the timed display of the value in a caption label or on the slider itself.
 * The timed tests build a Stage whose testkit::TestClock drives the slider's timer, so phases step
 * in exact 16 ms ticks. A double-click opens an inline editor: an InlineInputCapsule over the
 * caption when one is linked, otherwise an edit label inside the slider. The tests check commit,
 * cancel and focus-loss paths, and that deleting a slider with queued or fading work leaves
 * nothing behind.
 */
#include "PresetTestSupport.h"
#include "support/GuiTestKit.h"
#include "toolkit/InteractiveSlider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{
using Setup = std::function<void (InteractiveSlider&)>;

// Each Setup configures a fresh slider, so a case row carries its own range and display mode;
// interval 0 keeps values continuous.
Setup range (double lo, double hi) { return [=] (InteractiveSlider& s) { s.setRange (lo, hi, 0.0); }; }

// Marks a filter control through the filterParam property, whose value picks high- or low-pass
// ends, and switches to whole-number display as the filter rows expect.
Setup filter (const char* kind, double lo, double hi)
{
    return [=] (InteractiveSlider& s)
    {
        s.setRange (lo, hi, 0.0);
        s.getProperties().set ("filterParam", kind);
        s.setWholeNumberDisplay();
    };
}

// Turns on percentDisplay; whether values are scaled by 100 depends on the range, as the percent
// rows show.
Setup percent (double lo, double hi)
{
    return [=] (InteractiveSlider& s)
    {
        s.setRange (lo, hi, 0.0);
        s.percentDisplay = true;
    };
}

Setup whole (double lo, double hi)
{
    return [=] (InteractiveSlider& s)
    {
        s.setRange (lo, hi, 0.0);
        s.setWholeNumberDisplay();
    };
}

// One row for getTextFromValue: a name for failure messages, the setup, the value and the exact
// expected text.
struct TextCase
{
    const char* name;
    Setup setup;
    double value;
    const char* text;
};

// One row for getValueFromText; start is set first because unusable text must leave the value
// where it was.
struct EntryCase
{
    const char* name;
    Setup setup;
    double start;
    const char* typed;
    double expected;
};

// A slider and its caption label side by side in one window.
struct Panel : juce::Component
{
    InteractiveSlider slider;
    juce::Label caption { {}, "rate" };
    juce::TextButton other { "other" };

    // The caption sits right below the slider and a focusable button far to the right gives focus
    // somewhere to go; the caption is linked only on request, so one panel covers both display
    // paths.
    explicit Panel (bool withCaption)
    {
        setSize (400, 300);
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setRange (0.0, 1.0, 0.0);
        // Set without notification so caption tests start from a known value, shown as 0.20.
        slider.setValue (0.2, juce::dontSendNotification);
        slider.setBounds (100, 100, 100, 100);
        addAndMakeVisible (slider);
        caption.setBounds (100, 210, 100, 24);
        addAndMakeVisible (caption);
        other.setBounds (300, 10, 60, 30);
        other.setWantsKeyboardFocus (true);
        addAndMakeVisible (other);
        if (withCaption)
            slider.setValueLabel (&caption);
    }

    juce::Point<float> sliderCentre() const { return slider.getBounds().getCentre().toFloat(); }
};

// A panel in a focused window, with the test's clock driving the slider's timer.
struct Stage
{
    // The clock is declared first so it exists before the slider is registered; window and mouse
    // follow panel because they are built from it.
    testkit::TestClock clock;
    Panel panel;
    testkit::DesktopWindow window;
    testkit::Mouse mouse;

    explicit Stage (bool withCaption) : panel (withCaption), window (panel), mouse (window)
    {
        // The slider's timer now runs only when clock.advance is called, so phase changes land on
        // exact ticks.
        clock.addTimer (panel.slider);
        window.focus();
    }
};

// Steps the clock and the capsule's own fade timer, which deletes the capsule at its end.
void advanceWithCapsule (testkit::TestClock& clock, InteractiveSlider& slider, int ms)
{
    // The capsule is read again each tick because it may have deleted itself during the previous
    // one.
    for (int t = 0; t < ms; t += 16)
    {
        clock.advance (16);
        if (auto* capsule = slider.getInputCapsule())
            if (capsule->isTimerRunning())
                capsule->timerCallback();
    }
}

// A second slider in the panel, owned by the test so it can be deleted at any moment.
std::unique_ptr<InteractiveSlider> addExtraSlider (Panel& panel, bool linkCaption)
{
    // Owned by the returned pointer rather than the panel, so a test can reset it and delete the
    // slider while the panel lives on.
    auto slider = std::make_unique<InteractiveSlider>();
    slider->setBounds (220, 100, 60, 60);
    panel.addAndMakeVisible (*slider);
    if (linkCaption)
        slider->setValueLabel (&panel.caption);
    return slider;
}

juce::Point<float> centreOf (const juce::Component& c) { return c.getBounds().getCentre().toFloat(); }

// Builds a left-button event aimed at target, so tests can call handlers directly instead of
// pressing through the window, which would move focus or close an editor.
juce::MouseEvent makeEvent (juce::Component& target, juce::Point<float> position, int clicks = 1)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, juce::Time(), position, juce::Time(), clicks, false);
}

void typeText (testkit::DesktopWindow& window, const juce::String& text)
{
    // One key press per character, so the text reaches whichever editor has keyboard focus.
    for (auto c : text)
        window.pressKey (c);
}
} // namespace

//==============================================================================
TEST (InteractiveSliderText, BuiltInValueTexts)
{
    // High-pass values rounding below 10 read OFF (9.49 gives OFF, 9.5 gives 10) and low-pass
    // values rounding above 20000 read OFF; HPF shows the property is matched case-sensitively.
    // Other rows: two decimals, halves away from zero, no negative zero, and percent scaled by 100
    // only for 0..1 and -1..1, clamped first.
    const TextCase cases[] = {
        { "high-pass rounds below 10 to OFF", filter ("hpf", 0, 20000), 9.49, "OFF" },
        { "high-pass 9.5 rounds up to 10", filter ("hpf", 0, 20000), 9.5, "10" },
        { "high-pass zero", filter ("hpf", 0, 20000), 0.0, "OFF" },
        { "input high-pass", filter ("inputHpf", 0, 20000), 5.0, "OFF" },
        { "high-pass whole number", filter ("hpf", 0, 20000), 1234.4, "1234" },
        { "low-pass top", filter ("lpf", 10, 20001), 20000.4, "20000" },
        { "low-pass beyond 20000", filter ("lpf", 10, 20001), 20000.5, "OFF" },
        { "input low-pass", filter ("inputLpf", 10, 20001), 20001.0, "OFF" },
        { "property compared case-sensitively", filter ("HPF", 0, 20000), 5.0, "5" },
        { "two decimals", range (-1, 1), 0.256, "0.26" },
        { "negative two decimals", range (-1, 1), -0.5, "-0.50" },
        { "no negative zero with decimals", range (-1, 1), -0.001, "0.00" },
        { "whole numbers halves away from zero", whole (-10, 10), 2.5, "3" },
        { "whole numbers negative halves", whole (-10, 10), -2.5, "-3" },
        { "no negative zero without decimals", whole (-10, 10), -0.4, "0" },
        { "percent of 0..1", percent (0, 1), 0.5, "50%" },
        { "percent rounds", percent (0, 1), 0.344, "34%" },
        { "percent of -1..1", percent (-1, 1), -0.25, "-25%" },
        { "percent clamps into the range", percent (0, 1), 1.5, "100%" },
        { "percent of 0..2 is unscaled", percent (0, 2), 1.0, "1%" },
        { "percent of 0..100 is unscaled", percent (0, 100), 42.4, "42%" },
    };

    for (const auto& c : cases)
    {
        // A new slider per row so no setup leaks into the next.
        InteractiveSlider slider;
        c.setup (slider);
        EXPECT_EQ (slider.getTextFromValue (c.value), juce::String (c.text)) << c.name;
    }
}

TEST (InteractiveSliderText, TypedEntries)
{

    // Accepted forms include off in any case or padding on filters, a sign, an exponent and
    // percent with or without its sign; rejected ones leave the start value 3. Accepted values are
    // clamped and rounded to display precision, e.g. 1.234 gives 1.23 and 33.6% rounds to 34%,
    // giving 0.34.
    const EntryCase cases[] = {
        { "off on high-pass", filter ("hpf", 0, 20000), 500, "off", 0 },
        { "Off on high-pass", filter ("hpf", 0, 20000), 500, " Off ", 0 },
        { "OFF on high-pass", filter ("hpf", 0, 20000), 500, "OFF", 0 },
        { "below 10 switches high-pass off", filter ("hpf", 0, 20000), 500, "5", 0 },
        { "9.6 rounds to 10", filter ("hpf", 0, 20000), 500, "9.6", 10 },
        { "high-pass rounds", filter ("hpf", 0, 20000), 500, " 440.4 ", 440 },
        { "high-pass limit", filter ("hpf", 0, 20000), 500, "25000", 20000 },
        { "off on low-pass", filter ("lpf", 10, 20001), 500, "off", 20001 },
        { "above 20000 switches low-pass off", filter ("lpf", 10, 20001), 500, "25000", 20001 },
        { "low-pass rounds", filter ("lpf", 10, 20001), 500, "20000.4", 20000 },
        { "low-pass floor", filter ("lpf", 10, 20001), 500, "5", 10 },
        { "two decimals", range (0, 10), 3, "1.234", 1.23 },
        { "explicit plus sign", range (0, 10), 3, "+2.5", 2.5 },
        { "exponent", range (0, 10), 3, "5e-1", 0.5 },
        { "clamped to the top", range (0, 10), 3, "12", 10 },
        { "clamped to the bottom", range (0, 10), 3, "-5", 0 },
        { "negative zero becomes zero", range (-1, 1), 0.5, "-0", 0 },
        { "empty", range (0, 10), 3, "", 3 },
        { "blank", range (0, 10), 3, "   ", 3 },
        { "trailing garbage", range (0, 10), 3, "1.5abc", 3 },
        { "two numbers", range (0, 10), 3, "1 2", 3 },
        { "percent sign with percent off", range (0, 10), 3, "1.5%", 3 },
        { "infinity", range (0, 10), 3, "inf", 3 },
        { "not a number", range (0, 10), 3, "nan", 3 },
        { "out of the double range", range (0, 10), 3, "1e999", 3 },
        { "hexadecimal", range (0, 10), 3, "0x2", 3 },
        { "a lone point", range (0, 10), 3, ".", 3 },
        { "off on an ordinary control", range (0, 10), 3, "off", 3 },
        { "percent typed with sign", percent (0, 1), 0.1, "33.6%", 0.34 },
        { "percent typed without sign", percent (0, 1), 0.1, "50", 0.5 },
        { "percent sign after a blank", percent (0, 1), 0.1, "50 %", 0.5 },
        { "percent clamped", percent (0, 1), 0.1, "150%", 1.0 },
        { "percent of 0..2 is unscaled", percent (0, 2), 0.1, "1%", 1.0 },
        { "whole numbers round halves away", whole (-10, 10), 0, "-2.5", -3 },
    };

    for (const auto& c : cases)
    {
        InteractiveSlider slider;
        c.setup (slider);
        // The value unusable text must leave in place.
        slider.setValue (c.start, juce::dontSendNotification);
        const auto result = slider.getValueFromText (c.typed);
        EXPECT_NEAR (result, c.expected, 1e-12) << c.name;
        // Negative zero passes the tolerance check, so its sign bit is tested separately.
        EXPECT_FALSE (std::signbit (result) && result == 0.0) << c.name;
    }
}

TEST (InteractiveSliderText, OwnersFormatterAndParserComeFirstButFilterEndsStillRule)
{
    // The owner's formatter and parser take over ordinary text, yet the slider still strips the
    // percent sign, clamps the parser's result, ignores NaN and infinity, and handles filter OFF
    // itself.
    InteractiveSlider slider;
    slider.setRange (0.0, 20000.0, 0.0);
    slider.percentDisplay = true;

    juce::String parserSaw;
    double parserResult = 0.0;
    slider.setTextFromValueFunction ([] (double v) { return "v" + juce::String (v, 1); });
    slider.setValueFromTextFunction ([&] (const juce::String& text)
    {
        parserSaw = text;
        return parserResult;
    });
    slider.setValue (100.0, juce::dontSendNotification);

    EXPECT_EQ (slider.getTextFromValue (3.0), "v3.0");

    parserResult = 250.0;
    // Blanks and the percent sign are gone before the owner's parser sees the text.
    EXPECT_DOUBLE_EQ (slider.getValueFromText (" 250 % "), 250.0);
    EXPECT_EQ (parserSaw, "250"); // percent mode strips the sign before the owner's parser

    parserResult = 1.0e9;
    // 1e9 from the parser is clamped to the range top, 20000.
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("x"), 20000.0);
    parserResult = std::numeric_limits<double>::quiet_NaN();
    // NaN or infinity from the parser leave the current value 100.
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("x"), 100.0);
    parserResult = std::numeric_limits<double>::infinity();
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("x"), 100.0);

    slider.getProperties().set ("filterParam", "hpf");
    // Once marked high-pass, 3.0 reads OFF without the owner's formatter, while 300 still goes
    // through it.
    EXPECT_EQ (slider.getTextFromValue (3.0), "OFF");
    EXPECT_EQ (slider.getTextFromValue (300.0), "v300.0");
    parserSaw = {};
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("OFF"), 0.0);
    // OFF maps to 0 before the owner's parser is ever called.
    EXPECT_TRUE (parserSaw.isEmpty());
}

TEST (InteractiveSliderText, OwnTextFunctionsSurviveAFrameworkAttachment)
{
    dravmok::testing::ParameterHost host;
    InteractiveSlider slider;
    slider.setTextFromValueFunction ([] (double v) { return juce::String (v, 3) + " mine"; });
    slider.setValueFromTextFunction ([] (const juce::String&) { return 0.25; });

    // The framework attachment installs its own text functions on the slider; the checks after it
    // show the slider's own ones still apply.
    juce::SliderParameterAttachment attachment (*host.state.getParameter ("mix"), slider, nullptr);

    EXPECT_EQ (slider.getTextFromValue (0.5), "0.500 mine");
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("whatever"), 0.25);
}

//==============================================================================
TEST (InteractiveSliderMouse, DragExtentFollowsShiftAndScale)
{
    Panel panel (false);
    // With dragScale 0.5 the plain extent is 500 × 0.5 = 250 px and the shift extent 4000 × 0.5 =
    // 2000 px; at scale 1 they are 500 and 4000.
    panel.slider.dragScale = 0.5f;
    testkit::DesktopWindow window (panel);
    testkit::Mouse mouse (window);
    const auto start = panel.sliderCentre();

    panel.slider.setValue (0.0, juce::dontSendNotification);
    mouse.press (start);
    EXPECT_EQ (panel.slider.getMouseDragSensitivity(), 250);
    // 125 px up against 250 px moves half the 0..1 range from 0, giving 0.5.
    mouse.dragTo (start - juce::Point<float> (0, 125));
    EXPECT_NEAR (panel.slider.getValue(), 0.5, 1e-9);

    // Shift pressed in mid-drag: the same distance now counts against 2000 px.
    const auto shiftDrag = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    mouse.dragTo (start - juce::Point<float> (0, 200), shiftDrag);
    EXPECT_EQ (panel.slider.getMouseDragSensitivity(), 2000);
    // The value comes from the whole distance since the press under the current extent, 200 / 2000
    // = 0.1, not added to the earlier 0.5.
    EXPECT_NEAR (panel.slider.getValue(), 0.1, 1e-9);

    mouse.dragTo (start - juce::Point<float> (0, 100));
    EXPECT_EQ (panel.slider.getMouseDragSensitivity(), 250);
    // Shift released: 100 / 250 = 0.4.
    EXPECT_NEAR (panel.slider.getValue(), 0.4, 1e-9);
    mouse.release();

    panel.slider.dragScale = 1.0f;
    panel.slider.setValue (0.0, juce::dontSendNotification);
    mouse.press (start, shiftDrag);
    EXPECT_EQ (panel.slider.getMouseDragSensitivity(), 4000);
    mouse.dragTo (start - juce::Point<float> (0, 100), shiftDrag);
    // 100 / 4000 = 0.025.
    EXPECT_NEAR (panel.slider.getValue(), 0.025, 1e-9);
    mouse.dragTo (start - juce::Point<float> (0, 110));
    EXPECT_EQ (panel.slider.getMouseDragSensitivity(), 500);
    // Without shift the extent is 500: 110 / 500 = 0.22.
    EXPECT_NEAR (panel.slider.getValue(), 0.22, 1e-9);
    mouse.release();

    // A disabled slider takes no drag.
    panel.slider.setEnabled (false);
    // Called directly so the slider's own handler is what must refuse the drag.
    panel.slider.mouseDrag (makeEvent (panel.slider, { 50.0f, -150.0f }));
    EXPECT_NEAR (panel.slider.getValue(), 0.22, 1e-9);
}

TEST (InteractiveSliderMouse, MouseFunctionsRunAroundTheFrameworkHandling)
{
    Panel panel (false);
    testkit::DesktopWindow window (panel);
    testkit::Mouse mouse (window);
    juce::StringArray calls;
    // The hooks log their order: down before up for one click.
    panel.slider.setOnMouseDown ([&] (const juce::MouseEvent&) { calls.add ("down"); });
    panel.slider.setOnMouseUp ([&] { calls.add ("up"); });

    mouse.click (panel.sliderCentre());
    EXPECT_EQ (calls.joinIntoString (","), "down,up");
}

//==============================================================================
TEST (InteractiveSliderCaption, PhasesFollowTheTimeline)
{
    Stage stage (true);
    auto& [clock, panel, window, mouse] = stage;
    auto& slider = panel.slider;
    auto& label = panel.caption;

    // Before any interaction the caption keeps its own text.
    EXPECT_EQ (slider.getCaptionText(), "rate");
    slider.setTextFromValueFunction ([] (double v) { return juce::String (v, 2) + " Hz"; });

    // The press starts the caption fade-out; the alphas fit a linear fade, 1 − 48/100 = 0.52 after
    // three 16 ms ticks.
    mouse.press (panel.sliderCentre());
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::captionFadingOut);
    clock.advance (48);
    EXPECT_NEAR (label.getAlpha(), 0.52f, 0.01f);
    EXPECT_EQ (label.getText(), "rate");
    clock.advance (64);
    // By 112 ms the caption shows the formatted value, 0.20 Hz, and it fades in.
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::valueFadingIn);
    EXPECT_EQ (label.getText(), "0.20 Hz");
    clock.advance (32);
    EXPECT_NEAR (label.getAlpha(), 0.64f, 0.01f);
    EXPECT_NEAR (slider.getValueAlpha(), 0.64f, 0.01f);
    clock.advance (32);
    // 64 ms into the fade-in the value is held fully shown.
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::valueHeld);

    // A value moved while shown (a drag, or the host) is followed in the label.
    mouse.dragTo (panel.sliderCentre() - juce::Point<float> (0, 50));
    // 50 px up over the plain 500 px extent adds 0.1 to 0.2, shown as 0.30 Hz.
    EXPECT_EQ (label.getText(), "0.30 Hz");
    clock.advance (5000);
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::valueHeld); // held while pressed
    mouse.release();
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::valueHoldAfterRelease);
    // After release a host change still updates the label while it shows the value.
    slider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "0.50 Hz");

    // 2496 ms after release the hold still runs; the next tick, at 2512, is the first past 2.5 s
    // and starts the fade-out.
    clock.advance (2496);
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::valueHoldAfterRelease);
    EXPECT_FLOAT_EQ (label.getAlpha(), 1.0f);
    clock.advance (16);
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::valueFadingOut);
    clock.advance (64);
    // 64 ms into the fade-out: 1 − 64/100 = 0.36.
    EXPECT_NEAR (label.getAlpha(), 0.36f, 0.01f);
    clock.advance (48);
    // At 112 ms the caption text returns and fades in, with the value alpha back at 0.
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::captionFadingIn);
    EXPECT_EQ (label.getText(), "rate");
    EXPECT_FLOAT_EQ (slider.getValueAlpha(), 0.0f);
    clock.advance (64);
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::idle);
    EXPECT_FLOAT_EQ (label.getAlpha(), 1.0f);
    // Idle stops the timer, so nothing runs until the next press.
    EXPECT_FALSE (slider.isTimerRunning());

    // Shown no more: a host change leaves the caption alone.
    slider.setValue (0.7, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "rate");
}

TEST (InteractiveSliderCaption, SecondPressDuringTheHoldRestartsItFromTheLastRelease)
{
    Stage stage (true);
    auto& [clock, panel, window, mouse] = stage;
    // Shorter fades let a 200 ms advance land in the hold after release.
    panel.slider.setFastLabelFades();
    auto& slider = panel.slider;

    mouse.click (panel.sliderCentre());
    clock.advance (200);
    ASSERT_EQ (slider.getLabelPhase(), InteractiveSlider::valueHoldAfterRelease);
    clock.advance (1000);

    mouse.press (panel.sliderCentre() + juce::Point<float> (30, 0)); // away from the click: no double-click
    // The second press keeps the hold and full alphas instead of replaying the fades, and the hold
    // is measured from the later release: 2496 ms after it, still holding.
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::valueHoldAfterRelease);
    EXPECT_FLOAT_EQ (panel.caption.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (slider.getValueAlpha(), 1.0f);
    clock.advance (3000);
    mouse.release();

    clock.advance (2496);
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::valueHoldAfterRelease);
    EXPECT_FLOAT_EQ (panel.caption.getAlpha(), 1.0f);
    clock.advance (16);
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::valueFadingOut);
}

TEST (InteractiveSliderCaption, WithoutALabelTheValueHoldsThenFades)
{
    Stage stage (false);
    auto& [clock, panel, window, mouse] = stage;
    auto& slider = panel.slider;
    // A white value colour gives the drawn value ink that differs from the hidden rendering.
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);

    const auto hidden = testkit::render (slider);
    mouse.press (panel.sliderCentre());
    EXPECT_FLOAT_EQ (slider.getValueAlpha(), 1.0f);
    mouse.release();

    // Held until 2.5 s after release, as with a caption.
    clock.advance (2496);
    EXPECT_FLOAT_EQ (slider.getValueAlpha(), 1.0f);
    EXPECT_FALSE (slider.isValueFadeStarted());
    const auto shown = testkit::render (slider);
    EXPECT_GT (testkit::countDifferentPixels (shown, hidden), 20);

    clock.advance (16);
    EXPECT_TRUE (slider.isValueFadeStarted());
    clock.advance (256);
    // The fade on the slider takes longer: 256 ms in the alpha is about 1 − 256/500 ≈ 0.49, and 0
    // after 512 ms.
    EXPECT_NEAR (slider.getValueAlpha(), 0.49f, 0.01f);
    clock.advance (256);
    EXPECT_FLOAT_EQ (slider.getValueAlpha(), 0.0f);
    EXPECT_FALSE (slider.isTimerRunning());
    // Fully faded, the slider draws exactly as before the press.
    EXPECT_EQ (testkit::countDifferentPixels (testkit::render (slider), hidden), 0);

    // With showValue off nothing is drawn even while the value is "shown".
    slider.showValue = false;
    mouse.press (panel.sliderCentre());
    EXPECT_EQ (testkit::countDifferentPixels (testkit::render (slider), hidden), 0);
    mouse.release();
}

// The framework's timers may deliver a tick early (their thread counts from its own last
// wake-up). Ticks delivered as the framework delivers them, the first one early: the value still
// holds for 2.5 s after release and is gone half a second later.
TEST (InteractiveSliderCaption, WithoutALabelAnEarlyTickDoesNotLengthenTheHold)
{
    Stage stage (false);
    auto& [clock, panel, window, mouse] = stage;
    auto& slider = panel.slider;
    // Taken off the clock so each tick is delivered by hand.
    clock.removeTimer (slider); // ticked by hand below, at the timer's own intervals

    mouse.press (panel.sliderCentre());
    mouse.release();
    const auto released = clock.now();

    juce::uint32 fadeStarted = 0, hidden = 0;
    // Ticks start 1000 ms after release and then follow the timer's own interval, so they land off
    // the clock's 16 ms grid; the loop ends when the timer stops or after 10 s.
    for (auto at = released + 1000; slider.isTimerRunning() && at < released + 10000; at += (juce::uint32) slider.getTimerInterval())
    {
        clock.set (at);
        slider.timerCallback();
        if (fadeStarted == 0 && slider.isValueFadeStarted())
            fadeStarted = at;
        if (hidden == 0 && slider.getValueAlpha() <= 0.0f)
            hidden = at;
    }

    // The fade must begin within 1 ms of 2500 ms after release and end at 3000 ± 40 ms, so an
    // off-grid tick neither stretches nor cuts the hold.
    EXPECT_NEAR ((double) (fadeStarted - released), 2500.0, 1.0);
    EXPECT_NEAR ((double) (hidden - released), 3000.0, 40.0);
}

//==============================================================================
TEST (InteractiveSliderCapsule, ReturnCommitsTypedTextAndTheValueFadesIn)
{
    Stage stage (true);
    auto& [clock, panel, window, mouse] = stage;
    auto& slider = panel.slider;

    // With a caption, a double-click opens the capsule as a child of the panel, so it can cover
    // the caption.
    mouse.doubleClick (panel.sliderCentre());
    auto* capsule = slider.getInputCapsule();
    ASSERT_NE (capsule, nullptr);
    EXPECT_TRUE (slider.isEditing());
    EXPECT_EQ (capsule->getParentComponent(), &panel);
    // Over the caption, 32 high and wide enough for six of the font's widest characters.
    EXPECT_LE (std::abs (capsule->getBounds().getCentreX() - panel.caption.getBounds().getCentreX()), 1);
    EXPECT_EQ (capsule->getBounds().getCentreY(), panel.caption.getBounds().getCentreY());
    EXPECT_EQ (capsule->getHeight(), 32);
    EXPECT_GE (capsule->getWidth(), 64);
    // The caption is hidden by alpha 0 but stays visible, keeping its place and text.
    EXPECT_FLOAT_EQ (panel.caption.getAlpha(), 0.0f);
    EXPECT_TRUE (panel.caption.isVisible());
    EXPECT_TRUE (capsule->getEditor().hasKeyboardFocus (false));
    EXPECT_TRUE (capsule->getEditor().getText().isEmpty());

    // A double-click while the entry is open opens nothing more (the handler itself, not the
    // press, which would close the capsule).
    slider.mouseDoubleClick (makeEvent (slider, { 50.0f, 50.0f }, 2));
    EXPECT_EQ (slider.getInputCapsule(), capsule);
    // Four children: slider, caption, other button and the one capsule.
    EXPECT_EQ (panel.getNumChildComponents(), 4);

    // Driven through advanceWithCapsule because the capsule's own timer is not on the test clock.
    advanceWithCapsule (clock, slider, 48);
    EXPECT_EQ (capsule->getState(), InlineInputCapsule::fadingIn);
    EXPECT_NEAR (capsule->getAlpha(), 0.96f, 0.01f);
    advanceWithCapsule (clock, slider, 16);
    EXPECT_EQ (capsule->getState(), InlineInputCapsule::open);
    EXPECT_FLOAT_EQ (capsule->getAlpha(), 1.0f);

    capsule->getEditor().grabKeyboardFocus();
    // The leading blank is trimmed when parsing, so 0.75 is taken.
    typeText (window, " 0.75");
    window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    // The Return commit takes effect once queued messages run.
    testkit::pumpMessages();

    EXPECT_DOUBLE_EQ (slider.getValue(), 0.75);
    EXPECT_FALSE (slider.isEditing());
    // Commit starts the value fading in with the new text while the capsule closes.
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::valueFadingIn);
    EXPECT_EQ (panel.caption.getText(), "0.75");
    EXPECT_EQ (capsule->getState(), InlineInputCapsule::closing);

    advanceWithCapsule (clock, slider, 64);
    // After 64 ms the capsule has deleted itself, the panel is back to three children and the
    // value is held as after a release.
    EXPECT_EQ (slider.getInputCapsule(), nullptr);
    EXPECT_EQ (panel.getNumChildComponents(), 3);
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::valueHoldAfterRelease);
    clock.advance (2600);
    // 2600 ms later the hold has ended and the value fades out.
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::valueFadingOut);
}

TEST (InteractiveSliderCapsule, EscapeCancelsAndTheCaptionFadesBack)
{
    Stage stage (true);
    auto& [clock, panel, window, mouse] = stage;
    auto& slider = panel.slider;

    mouse.doubleClick (panel.sliderCentre());
    ASSERT_NE (slider.getInputCapsule(), nullptr);
    typeText (window, "0.9");
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    testkit::pumpMessages();

    // Escape discards 0.9; the value stays at the starting 0.2.
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.2);
    // The caption returns at once in captionFadingIn: 0.64 after 32 ms, full and idle after 64.
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::captionFadingIn);
    EXPECT_EQ (panel.caption.getText(), "rate");
    advanceWithCapsule (clock, slider, 32);
    EXPECT_NEAR (panel.caption.getAlpha(), 0.64f, 0.01f);
    advanceWithCapsule (clock, slider, 32);
    EXPECT_EQ (slider.getLabelPhase(), InteractiveSlider::idle);
    EXPECT_FLOAT_EQ (panel.caption.getAlpha(), 1.0f);
    EXPECT_EQ (slider.getInputCapsule(), nullptr);
}

TEST (InteractiveSliderCapsule, AClickOutsideOrAFocusLossCommits)
{
    Stage stage (true);
    auto& [clock, panel, window, mouse] = stage;
    auto& slider = panel.slider;

    mouse.doubleClick (panel.sliderCentre());
    auto* capsule = slider.getInputCapsule();
    ASSERT_NE (capsule, nullptr);
    capsule->getEditor().setText ("0.4");
    // A click inside the capsule must not count as outside.
    mouse.click (capsule->getBounds().getCentre().toFloat()); // inside: stays open
    EXPECT_NE (capsule->getState(), InlineInputCapsule::closing);
    // A click elsewhere in the window commits the typed 0.4 and starts closing.
    mouse.click ({ 20, 20 });
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.4);
    EXPECT_EQ (capsule->getState(), InlineInputCapsule::closing);
    advanceWithCapsule (clock, slider, 64);
    ASSERT_EQ (slider.getInputCapsule(), nullptr);

    mouse.doubleClick (panel.sliderCentre());
    capsule = slider.getInputCapsule();
    ASSERT_NE (capsule, nullptr);
    capsule->getEditor().setText ("60%"); // not a number here: the value stays
    panel.other.grabKeyboardFocus();
    testkit::pumpMessages();
    // Focus moving to another component also commits, once queued messages run.
    EXPECT_EQ (capsule->getState(), InlineInputCapsule::closing);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.4);
    advanceWithCapsule (clock, slider, 64);
    EXPECT_EQ (slider.getInputCapsule(), nullptr);
}

TEST (InteractiveSliderCapsule, DismissedOrOrphanedCapsuleLeavesNoListenerBehind)
{
    // Runs once dismissing the editor and once deleting the slider while the capsule is open; both
    // must delete the capsule.
    for (const bool destroySlider : { false, true })
    {
        Panel panel (false);
        testkit::DesktopWindow window (panel);
        testkit::Mouse mouse (window);
        window.focus();
        auto slider = addExtraSlider (panel, true);

        mouse.doubleClick (centreOf (*slider));
        // The SafePointer turns null when the capsule is deleted, which the check after the branch
        // relies on.
        juce::Component::SafePointer<InlineInputCapsule> capsule (slider->getInputCapsule());
        ASSERT_NE (capsule, nullptr);
        capsule->getEditor().setText ("0.9");
        const auto before = slider->getValue();

        if (destroySlider)
        {
            slider.reset();
        }
        else
        {
            slider->dismissInlineEditors();
            EXPECT_FALSE (slider->isEditing());
            // Dismissing restores the caption at full alpha with its own text and discards the
            // typed 0.9.
            EXPECT_FLOAT_EQ (panel.caption.getAlpha(), 1.0f);
            EXPECT_EQ (panel.caption.getText(), "rate");
        }
        EXPECT_EQ (capsule, nullptr);

        // Presses anywhere reach the desktop's global listeners: the capsule must not be one.
        mouse.click ({ 20, 20 });
        // These clicks would reach any capsule still listening; the value must stay where it was
        // before typing.
        mouse.click (panel.sliderCentre());
        testkit::pumpMessages();
        // Only checked while the slider still exists.
        if (slider != nullptr)
            EXPECT_DOUBLE_EQ (slider->getValue(), before);
    }
}

TEST (InteractiveSliderCapsule, PendingFadeOrFocusChangeNeverReachesADeletedSlider)
{
    Stage stage (false);
    auto& [clock, panel, window, mouse] = stage;

    {
        auto slider = addExtraSlider (panel, true);
        mouse.doubleClick (centreOf (*slider));
        juce::Component::SafePointer<InlineInputCapsule> capsule (slider->getInputCapsule());
        ASSERT_NE (capsule, nullptr);
        capsule->getEditor().setText ("0.5");
        // The slider goes before the queued commit runs; the queued work must then find it gone
        // and the capsule must be deleted with it.
        panel.other.grabKeyboardFocus(); // the focus-loss commit is now queued
        slider.reset();
        testkit::pumpMessages();
        EXPECT_EQ (capsule, nullptr);
    }
    {
        auto slider = addExtraSlider (panel, true);
        mouse.doubleClick (centreOf (*slider));
        auto* capsule = slider->getInputCapsule();
        ASSERT_NE (capsule, nullptr);
        // Commit starts the capsule fading out; the slider is deleted during the fade, and later
        // ticks and messages must not reach it.
        capsule->commit(); // fading out
        slider.reset();
        clock.advance (100);
        testkit::pumpMessages();
    }
    EXPECT_EQ (panel.getNumChildComponents(), 3); // slider, caption, other and nothing else
}

//==============================================================================
TEST (InteractiveSliderEditLabel, ReturnAppliesEscapeAndFocusLossRestore)
{
    Stage stage (false);
    auto& [clock, panel, window, mouse] = stage;
    auto& slider = panel.slider;

    // Without a caption a double-click opens an edit label over the value area, with the drawn
    // value hidden and an empty editor focused.
    mouse.doubleClick (panel.sliderCentre());
    auto* label = slider.getInlineEditLabel();
    ASSERT_NE (label, nullptr);
    EXPECT_TRUE (slider.isEditing());
    EXPECT_FLOAT_EQ (slider.getValueAlpha(), 0.0f);
    EXPECT_EQ (label->getBounds(), slider.getValueArea());
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->getText().isEmpty());
    EXPECT_TRUE (editor->hasKeyboardFocus (false));

    slider.mouseDoubleClick (makeEvent (slider, { 50.0f, 50.0f }, 2)); // ignored while editing
    EXPECT_EQ (slider.getInlineEditLabel(), label);
    // Still one child: the ignored double-click made no second label.
    EXPECT_EQ (slider.getNumChildComponents(), 1);

    typeText (window, "0.66");
    window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.2); // the confirm is queued, not run inside the key handler
    EXPECT_TRUE (slider.isEditing());
    testkit::pumpMessages();
    // Once the queue runs the value is 0.66, the label is gone and the value is shown at full
    // alpha.
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.66);
    EXPECT_FALSE (slider.isEditing());
    EXPECT_EQ (slider.getInlineEditLabel(), nullptr);
    EXPECT_FLOAT_EQ (slider.getValueAlpha(), 1.0f);
    EXPECT_EQ (slider.getNumChildComponents(), 0);
    // 2512 ms of hold plus 512 ms of fade leave the value hidden.
    clock.advance (2512 + 512);
    EXPECT_FLOAT_EQ (slider.getValueAlpha(), 0.0f);

    // Escape restores the value the entry started from, even after a change meanwhile.
    mouse.doubleClick (panel.sliderCentre());
    ASSERT_NE (slider.getInlineEditLabel(), nullptr);
    // Changed during the entry; Escape must still go back to 0.66, the value when the entry
    // opened.
    slider.setValue (0.1, juce::sendNotificationSync);
    typeText (window, "0.9");
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    testkit::pumpMessages();
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.66);
    EXPECT_EQ (slider.getNumChildComponents(), 0);

    // Loss of focus discards as well.
    mouse.doubleClick (panel.sliderCentre());
    ASSERT_NE (slider.getInlineEditLabel(), nullptr);
    typeText (window, "0.3");
    // Focus loss discards the typed 0.3 here, unlike the capsule, which commits.
    panel.other.grabKeyboardFocus();
    testkit::pumpMessages();
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.66);
    EXPECT_FALSE (slider.isEditing());
    EXPECT_EQ (slider.getNumChildComponents(), 0);
}

TEST (InteractiveSliderEditLabel, QueuedCallbacksOfADeletedSliderDoNothing)
{
    Panel panel (false);
    testkit::DesktopWindow window (panel);
    testkit::Mouse mouse (window);
    window.focus();

    // Each key only queues its work; the slider is deleted before the queue runs, and the queued
    // work must then do nothing.
    for (const auto key : { juce::KeyPress::escapeKey, juce::KeyPress::returnKey })
    {
        auto slider = addExtraSlider (panel, false);
        mouse.doubleClick (centreOf (*slider));
        ASSERT_NE (slider->getInlineEditLabel(), nullptr);
        window.pressKey (juce::KeyPress (key)); // both keys only queue their work
        slider.reset();
        testkit::pumpMessages();
    }
    // Back to slider, caption and other: no label left behind.
    EXPECT_EQ (panel.getNumChildComponents(), 3);

    auto slider = addExtraSlider (panel, false);
    mouse.doubleClick (centreOf (*slider));
    ASSERT_NE (slider->getInlineEditLabel(), nullptr);
    // Dismissing removes the label directly, without going through the queue.
    slider->dismissInlineEditors();
    EXPECT_EQ (slider->getNumChildComponents(), 0);
    EXPECT_FALSE (slider->isEditing());
}
