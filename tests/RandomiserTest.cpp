/*
 * Checks the parameter randomiser against one seeded random source. The same seed must give the
 * same values and use the same number of draws. Protected parameters keep their values, and the
 * high-pass never sits above the low-pass at any moment of the run. A mono output keeps its width,
 * and randomising marks slot 0 as modified.
 */
#include "StateFixtures.h"

#include "core/Randomiser.h"

using namespace statetest;

namespace
{
// Normalised values in getParameters order, so two processors compare element by element.
std::vector<float> allValues (DravMOKAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// Watches every value the high-pass and low-pass pass through while the randomiser runs.
struct CrossingWatcher : juce::AudioProcessorValueTreeState::Listener
{
    // The watcher listens from construction until destruction. The processor must outlive it,
    // which each test ensures by declaring the watcher after the processor.
    explicit CrossingWatcher (DravMOKAudioProcessor& p) : processor (p)
    {
        processor.getParameterState().addParameterListener ("hpf", this);
        processor.getParameterState().addParameterListener ("lpf", this);
    }
    ~CrossingWatcher() override
    {
        processor.getParameterState().removeParameterListener ("hpf", this);
        processor.getParameterState().removeParameterListener ("lpf", this);
    }
    void parameterChanged (const juce::String&, float) override
    {
        // This runs on every change of either filter, so a moment where hpf passes lpf is counted
        // even if the final values are in order. It only counts while hpf is above 0 and lpf is at
        // most 20000.
        const float hpf = plain (processor, "hpf"), lpf = plain (processor, "lpf");
        if (hpf > 0.0f && lpf <= 20000.0f && hpf > lpf)
            ++crossings;
    }
    DravMOKAudioProcessor& processor;
    int crossings = 0;
};
} // namespace

TEST (Randomiser, SameSeedGivesTheSameParameters)
{
    DravMOKAudioProcessor a, b;
    juce::Random ra (1234), rb (1234);
    dravmok::randomiseParameters (a, ra);
    dravmok::randomiseParameters (b, rb);
    EXPECT_EQ (allValues (a), allValues (b));
    // Equal next draws show that both runs used the same number of random values.
    EXPECT_EQ (ra.nextInt(), rb.nextInt());

    juce::Random rc (4321);
    dravmok::randomiseParameters (b, rc);
    EXPECT_NE (allValues (a), allValues (b));
}

TEST (Randomiser, LeavesProtectedParametersAlone)
{
    // For 40 seeds, locked and unlocked: level, bypass, power and react values must hold either
    // way. Mix, depth and tilt must hold only when controls are locked.
    for (bool locked : { true, false })
    {
        for (juce::int64 seed = 1; seed <= 40; ++seed)
        {
            DravMOKAudioProcessor p;
            p.getPresetManager()->setControlsLocked (locked);
            setPlain (p, "mix", 0.42f);
            setPlain (p, "depth", 1.5f);
            setPlain (p, "tilt", -1.5f);
            setPlain (p, "level", -3.0f);
            setPlain (p, "reactOne", 0.3f);
            param (p, "powerTwo").setValueNotifyingHost (0.0f);
            param (p, "bypassOn").setValueNotifyingHost (1.0f);

            CrossingWatcher watcher (p);
            juce::Random random (seed);
            dravmok::randomiseParameters (p, random);

            EXPECT_EQ (watcher.crossings, 0) << "seed " << seed;
            EXPECT_FLOAT_EQ (plain (p, "level"), -3.0f);
            EXPECT_FLOAT_EQ (plain (p, "bypassOn"), 1.0f);
            // powerOne and reactTwo are never set here, so they must keep the values a fresh
            // instance starts with.
            EXPECT_FLOAT_EQ (plain (p, "powerOne"), 1.0f);
            EXPECT_FLOAT_EQ (plain (p, "powerTwo"), 0.0f);
            EXPECT_FLOAT_EQ (plain (p, "reactOne"), 0.3f);
            EXPECT_FLOAT_EQ (plain (p, "reactTwo"), 0.0f);
            if (locked)
            {
                EXPECT_FLOAT_EQ (plain (p, "mix"), 0.42f);
                EXPECT_FLOAT_EQ (plain (p, "depth"), 1.5f);
                EXPECT_FLOAT_EQ (plain (p, "tilt"), -1.5f);
            }
            const float hpf = plain (p, "hpf"), lpf = plain (p, "lpf");
            if (hpf > 0.0f && lpf <= 20000.0f)
                EXPECT_LT (hpf, lpf);
        }
    }
}

TEST (Randomiser, MonoOutputLeavesWidthAndMirroredPanFollows)
{
    int mirrored = 0;
    for (juce::int64 seed = 1; seed <= 30; ++seed)
    {
        DravMOKAudioProcessor p;
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        ASSERT_TRUE (p.setBusesLayout (mono));
        setPlain (p, "width", 0.7f);
        juce::Random random (seed);
        dravmok::randomiseParameters (p, random);
        EXPECT_FLOAT_EQ (plain (p, "width"), 0.7f);
        // Counts the draws where panTwo came out as the negation of panOne.
        if (std::abs (plain (p, "panTwo") + plain (p, "panOne")) < 1.0e-6f)
            ++mirrored;
    }
    EXPECT_GT (mirrored, 5); // about half the draws mirror the pans
}

TEST (Randomiser, RecomputesTheDirtyMask)
{
    DravMOKAudioProcessor p;
    settle (p);
    juce::Random random (5);
    dravmok::randomiseParameters (p, random);
    EXPECT_TRUE (p.isSlotModified (0));
}
