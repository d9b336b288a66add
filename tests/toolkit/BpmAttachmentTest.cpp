/*
 * Tests DravBpmAttachment, which links a tempo-division parameter storing indices 0 to 18 to a
 * slider whose 19 positions are ordered by note length. divisionDisplayOrder maps between the two
 * orders and is its own inverse, and divisionPositionOfStoredIndex sends anything outside the
 * table to position 12, "1/4". Changes to the parameter move the knob silently. A drag, a change
 * from code or an alt-click writes the parameter inside one begin/set/end gesture. Changes from
 * another thread reach the knob only when the attachment's poller runs.
 */
#include "PresetTestSupport.h"
#include "support/GuiTestKit.h"
#include "toolkit/BpmAttachment.h"
#include "toolkit/SliderTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Counts slider listener calls, which shows whether a parameter change reaching the knob notifies
// listeners.
struct CountingListener : juce::Slider::Listener
{
    int changes = 0;
    void sliderValueChanged (juce::Slider*) override { ++changes; }
};

// A rate knob as the window sets it up, attached to engine One's tempo division.
struct Knob : juce::Component
{
    dravmok::testing::ParameterHost host;
    InteractiveSlider slider;
    // Declared after host and slider, so the attachment is destroyed first while both still exist.
    std::unique_ptr<DravBpmAttachment> attachment;

    Knob()
    {
        setSize (300, 100);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setSliderSnapsToMousePosition (false);
        slider.dragScale = 0.5f;
        slider.setBounds (25, 30, 250, 40);
        addAndMakeVisible (slider);
        attachment = std::make_unique<DravBpmAttachment> (parameter(), slider);
    }

    juce::RangedAudioParameter& parameter() { return *host.state.getParameter ("rateBpmOne"); }
    // Slider values step in 1/18, so for example 13/18 rounds back to position 13.
    int position() const { return juce::roundToInt (slider.getValue() * 18.0); }
    // The plain value times 18 gives the stored index the parameter holds, e.g. 2/18 gives 2.
    float stored() const { return host.plain ("rateBpmOne") * 18.0f; }
};
} // namespace

TEST (BpmAttachment, KnobShowsDivisionsByNoteLengthAndTheTableIsItsOwnInverse)
{
    const char* byLength[] = { "1/64", "1/32T", "1/64D", "1/32", "1/16T", "1/32D", "1/16", "1/8T", "1/16D", "1/8",
                               "1/4T", "1/8D", "1/4", "1/2T", "1/4D", "1/2", "1/2D", "1 Bar", "2 Bars" };

    for (int i = 0; i < 19; ++i)
    {
        const auto stored = divisionDisplayOrder[(size_t) i];
        EXPECT_STREQ (dravmok::tempoDivisionName (stored), byLength[i]) << i;
        // Applying the table to its own output returns i, so the same table converts positions to
        // stored indices and back.
        EXPECT_EQ (divisionDisplayOrder[(size_t) stored], i);
        EXPECT_EQ (divisionPositionOfStoredIndex (stored), i);
    }
    // -1 and 19 are outside the 19 entries, so both show at position 12, "1/4".
    EXPECT_EQ (divisionPositionOfStoredIndex (-1), 12);
    EXPECT_EQ (divisionPositionOfStoredIndex (19), 12);
}

TEST (BpmAttachment, ParameterMovesTheKnobAndNothingIsWrittenBack)
{
    Knob knob;
    // An interval of 1/18 gives the slider 19 positions, one per division.
    EXPECT_DOUBLE_EQ (knob.slider.getInterval(), 1.0 / 18.0);
    EXPECT_EQ (knob.position(), 12); // the default "1/4"

    CountingListener listener;
    knob.slider.addListener (&listener);
    slidertest::GestureLog log (knob.host);

    knob.host.setPlain ("rateBpmOne", 1.0f / 18.0f); // "1/64D"
    // Stored index 1 sits at position 2, and stored 14 at position 13, as the self-inverse table
    // requires.
    EXPECT_EQ (knob.position(), 2);
    knob.host.setPlain ("rateBpmOne", 14.0f / 18.0f); // "1/2T"
    EXPECT_EQ (knob.position(), 13);

    // The knob moved twice without a single listener call.
    EXPECT_EQ (listener.changes, 0);
    EXPECT_EQ (log.joined(), "set rateBpmOne, set rateBpmOne"); // only the two changes made here
    knob.slider.removeListener (&listener);
}

TEST (BpmAttachment, DraggingOneStepStoresTheNextLongerDivisionInOneGesture)
{
    Knob knob;
    knob.host.setPlain ("rateBpmOne", 0.0f);
    ASSERT_EQ (knob.position(), 0);
    testkit::DesktopWindow window (knob);
    testkit::Mouse mouse (window);
    slidertest::GestureLog log (knob.host);

    const auto centre = knob.slider.getBounds().getCentre().toFloat();
    mouse.press (centre);
    // 15 pixels is 15 / 250 × 18 ≈ 1.08 positions, which rounds to one step.
    mouse.dragTo (centre + juce::Point<float> (15, 0)); // 250 px per full range: one step
    mouse.release();

    EXPECT_EQ (knob.position(), 1);
    // Position 1 holds stored index 2, so the stored value times 18 is about 2.
    EXPECT_NEAR (knob.stored(), 2.0f, 0.01f); // "1/32T"
    EXPECT_EQ (log.joined(), "begin rateBpmOne, set rateBpmOne, end rateBpmOne");

    // A change from the code (not a drag) is a complete gesture of its own.
    log.clear();
    // Value 1.0 is position 18, which stores index 18, "2 Bars".
    knob.slider.setValue (18.0 / 18.0, juce::sendNotificationSync);
    EXPECT_NEAR (knob.stored(), 18.0f, 0.01f);
    EXPECT_EQ (log.joined(), "begin rateBpmOne, set rateBpmOne, end rateBpmOne");
}

TEST (BpmAttachment, AltClickReturnsToTheDefaultAsOneCompleteGesture)
{
    Knob knob;
    knob.host.setPlain ("rateBpmOne", 3.0f / 18.0f);
    testkit::DesktopWindow window (knob);
    testkit::Mouse mouse (window);
    slidertest::GestureLog log (knob.host);

    // Alt with the left button returns the knob to the default, position 12, which stores index
    // 12.
    mouse.click (knob.slider.getBounds().getCentre().toFloat(),
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));

    EXPECT_EQ (knob.position(), 12);
    EXPECT_NEAR (knob.stored(), 12.0f, 0.01f);
    EXPECT_EQ (log.joined(), "begin rateBpmOne, set rateBpmOne, end rateBpmOne");
}

TEST (BpmAttachment, StoredValuesOutsideTheTableShowAtTheQuarter)
{
    // A parameter whose range reaches past 0..1, so its index can fall outside 0..18.
    juce::AudioParameterFloat wide ("wide", "Wide", juce::NormalisableRange<float> (-1.0f, 2.0f), 0.5f);
    InteractiveSlider slider;
    DravBpmAttachment attachment (wide, slider);
    // The default plain value 0.5 times 18 is index 9, which sits at position 9.
    EXPECT_EQ (juce::roundToInt (slider.getValue() * 18.0), 9); // 0.5 is index 9, "1/8"

    // 1.5 gives 27, −0.5 gives −9 and 1.04 gives 18.72, past the last index 18; all three show at
    // position 12.
    for (const float value : { 1.5f, -0.5f, 1.04f })
    {
        wide.setValueNotifyingHost (wide.convertTo0to1 (value));
        EXPECT_EQ (juce::roundToInt (slider.getValue() * 18.0), 12) << value;
    }
}

TEST (BpmAttachment, ChangesFromAnotherThreadWaitForThePoller)
{
    Knob knob;
    knob.host.setPlain ("rateBpmOne", 0.0f);

    // The change is made and finished on another thread before the test looks at the knob.
    std::thread audio ([&] { knob.host.setPlain ("rateBpmOne", 1.0f); });
    audio.join();

    EXPECT_EQ (knob.position(), 0); // nothing touched the knob from that thread
    // Running the poller's timer callback by hand delivers the pending value: stored 18 shows at
    // position 18.
    knob.attachment->getParameterAttachment().getPoller().timerCallback();
    EXPECT_EQ (knob.position(), 18);

    knob.attachment.reset();
    // After the attachment is destroyed, parameter changes no longer reach the slider.
    knob.host.setPlain ("rateBpmOne", 0.0f); // detached: the knob stays
    EXPECT_EQ (knob.position(), 18);
}
