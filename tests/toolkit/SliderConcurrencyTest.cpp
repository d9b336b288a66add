/*
 * Drags a slider bound to a BPM parameter and the width range slider while a second thread keeps
 * writing "rateBpmOne", "hpf" and "lpf". After a final poll, it checks that both controls show
 * what the parameters hold. Controls owns the parameter host, both sliders and the attachment. Its
 * poll runs both pollers' timer callbacks by hand, so the message-thread side reads the other
 * thread's writes at fixed points between drag steps.
 */
#include "PresetTestSupport.h"
#include "support/GuiTestKit.h"
#include "toolkit/BpmAttachment.h"
#include "toolkit/WidthRangeSlider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
struct Controls : juce::Component
{
    dravmok::testing::ParameterHost host;
    InteractiveSlider knob;
    DravMOKWidthRangeSlider range { host.state };
    // Declared after host and knob, so the attachment is destroyed before the parameter and slider
    // it refers to.
    std::unique_ptr<DravBpmAttachment> bpm;

    Controls()
    {
        setSize (448, 160);
        knob.setSliderStyle (juce::Slider::LinearHorizontal);
        knob.setSliderSnapsToMousePosition (false);
        knob.setBounds (24, 10, 400, 40);
        range.setBounds (0, 80, 448, 60);
        addAndMakeVisible (knob);
        addAndMakeVisible (range);
        bpm = std::make_unique<DravBpmAttachment> (*host.state.getParameter ("rateBpmOne"), knob);
    }

    void poll()
    {
        // Called directly instead of waiting for the timers, so each drag step sees the newest
        // values at once.
        bpm->getParameterAttachment().getPoller().timerCallback();
        range.getPoller().timerCallback();
    }
};
} // namespace

// A host automates from its audio thread while the user drags: the controls hear of it only
// through their message-thread pollers (run under ThreadSanitizer by the test script).
TEST (Concurrency, SlidersFollowParametersMovedFromAnotherThreadWhileDragged)
{
    Controls controls;
    testkit::DesktopWindow window (controls);
    testkit::Mouse mouse (window);
    std::atomic<bool> running { true };

    std::thread audio ([&]
    {
        // Writes at least 200 times even if the drags finish first, and the break caps the loop at
        // i = 20001.
        for (int i = 0; running.load() || i < 200; ++i)
        {
            // Cycles through 19 values in steps of 1/18: i = 37 gives 18 / 18 = 1, and i = 38
            // starts again at 0.
            controls.host.setPlain ("rateBpmOne", (float) (i % 19) / 18.0f);
            controls.host.setPlain ("hpf", (float) (20 + i % 300));
            controls.host.setPlain ("lpf", (float) (5000 + i % 3000));
            if (i > 20000)
                break;
        }
    });

    const juce::Point<float> knobStart { 200, 30 };
    const juce::Point<float> rangeMiddle { 300, 110 };
    for (int round = 0; round < 5; ++round)
    {
        mouse.press (knobStart);
        for (int step = 0; step < 20; ++step)
        {
            // Offsets run from -60 px at step 0 to +73 px at step 19, so each press crosses its
            // start point.
            mouse.dragTo (knobStart + juce::Point<float> ((float) (step * 7 - 60), 0));
            controls.poll();
        }
        mouse.release();

        mouse.press (rangeMiddle);
        for (int step = 0; step < 20; ++step)
        {
            mouse.dragTo (rangeMiddle + juce::Point<float> ((float) (step * 3 - 30), 0));
            controls.poll();
        }
        mouse.release();
    }
    running = false;
    audio.join();

    controls.poll();
    // The stored value scaled back to one of 19 indices; the knob's position in eighteenths must
    // match what divisionPositionOfStoredIndex gives for it.
    const auto stored = (int) std::lround (controls.host.plain ("rateBpmOne") * 18.0f);
    EXPECT_EQ (juce::roundToInt (controls.knob.getValue() * 18.0), divisionPositionOfStoredIndex (stored));
    // The low edge shows hpf clamped to the 10 Hz to 20 kHz axis.
    EXPECT_DOUBLE_EQ (controls.range.getLow(), juce::jlimit (10.0, 20000.0, (double) controls.host.plain ("hpf")));
}
