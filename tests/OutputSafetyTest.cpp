// Faults upstream of the output (a host at an odd sample rate, an upstream plug-in that blew up, a
// state that went non-finite) must never reach the host as non-finite samples, and never stick.
#include "core/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr int block = 512;

struct Rig
{
    explicit Rig (double rateIn) : rate (rateIn)
    {
        processor.getSignalPath().random.setSeed (5);
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    void set (const char* id, float plain) { processor.getParameterState().getRawParameterValue (id)->store (plain); }

    // Every parameter at one end of its range, every switch on, the plug-in's bypass off.
    void setExtremes (bool top)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            {
                const bool isSwitch = dynamic_cast<juce::AudioParameterBool*> (p) != nullptr;
                const float norm = isSwitch ? (ranged->paramID == "bypassOn" ? 0.0f : 1.0f) : (top ? 1.0f : 0.0f);
                set (ranged->paramID.toRawUTF8(), ranged->convertFrom0to1 (norm));
            }
    }

    // A sine plus a little noise, or `value` on every sample when given.
    void fill (float value = std::numeric_limits<float>::quiet_NaN())
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, std::isnan (value) ? 0.5f * (float) std::sin ((sample + i) * 0.05 + ch) + 0.05f * (noise.nextFloat() - 0.5f)
                                                            : value);
        sample += block;
    }

    // Runs `seconds` of the test signal; false as soon as an output sample is not finite.
    bool runFinite (double seconds)
    {
        for (int b = 0; b < (int) (seconds * rate / block); ++b)
        {
            fill();
            input.makeCopyOf (buffer, true);
            processor.processBlock (buffer, midi);
            if (! testsupport::allFinite (buffer))
                return false;
        }
        return true;
    }

    // Writes not-a-number all through engine One's main delay line: the wet path turns non-finite.
    void poisonWetPath()
    {
        auto& line = processor.getSignalPath().engines[0].mainLineL;
        for (int i = 0; i <= line.getMaximumDelay() + 8; ++i)
            line.write (std::numeric_limits<float>::quiet_NaN());
    }

    float peak() const { return buffer.getMagnitude (0, block); }

    double rate;
    DravMOKAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, block }, input { 2, block };
    juce::MidiBuffer midi;
    juce::Random noise { 3 };
    int sample = 0;
};
} // namespace

TEST (OutputSafety, EveryRateWithEverySwitchOnAndEveryParameterAtItsEndsStaysFinite)
{
    for (double rate : { 8000.0, 9600.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 96000.0, 384000.0 })
        for (bool top : { true, false })
        {
            Rig rig (rate);
            rig.setExtremes (top);
            EXPECT_TRUE (rig.runFinite (rate < 44100.0 ? 1.5 : 0.3)) << rate << (top ? " top" : " bottom");
            EXPECT_EQ (rig.processor.getNonFiniteResetCount(), 0) << rate << (top ? " top" : " bottom");
        }
}

TEST (OutputSafety, NonFiniteWetPathIsResetAndNeverReachesTheHost)
{
    for (int limiterMode : { 0, 1 })
    {
        Rig rig (48000.0);
        rig.set ("powerOne", 1.0f);
        rig.set ("mix", 1.0f);
        rig.set ("safeLimiterMode", (float) limiterMode);
        ASSERT_TRUE (rig.runFinite (0.2));

        rig.poisonWetPath();
        {
            testsupport::ScopedAllocationCounter allocations;
            EXPECT_TRUE (rig.runFinite (0.5)) << limiterMode;
            if (testsupport::allocationCountingAvailable())
                EXPECT_EQ (allocations.count(), 0);
        }
        EXPECT_GE (rig.processor.getNonFiniteResetCount(), 1);
        EXPECT_GT (rig.peak(), 0.05f); // sound again, not stuck at silence
    }
}

TEST (OutputSafety, BypassedOutputIsTheDryInputExactlyWhateverTheWetPathDoes)
{
    Rig rig (48000.0);
    rig.set ("powerOne", 1.0f);
    rig.set ("bypassOn", 1.0f);
    ASSERT_TRUE (rig.runFinite (0.1)); // the 20 ms crossfade is over

    rig.poisonWetPath();
    for (int b = 0; b < 20; ++b)
    {
        rig.fill();
        rig.input.makeCopyOf (rig.buffer, true);
        rig.processor.processBlock (rig.buffer, rig.midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                ASSERT_EQ (rig.buffer.getSample (ch, i), rig.input.getSample (ch, i)) << b << " " << ch << " " << i;
    }

    // Turning the effect back on fades in a wet path that has been reset, not a stuck one.
    rig.set ("bypassOn", 0.0f);
    EXPECT_TRUE (rig.runFinite (0.3));
    EXPECT_GE (rig.processor.getNonFiniteResetCount(), 1);
}

TEST (OutputSafety, HugeFiniteInputGivesFiniteOutputAndRecovers)
{
    Rig rig (48000.0), reference (48000.0);
    for (auto* r : { &rig, &reference })
    {
        r->set ("mix", 0.0f);
        r->set ("level", 24.0f);
        r->set ("safeLimiterMode", 0.0f);
    }

    for (float huge : { std::numeric_limits<float>::max(), -3.0e38f, 1.0e30f })
    {
        rig.fill (huge);
        rig.processor.processBlock (rig.buffer, rig.midi);
        EXPECT_TRUE (testsupport::allFinite (rig.buffer)) << huge;
        EXPECT_GT (rig.peak(), 1000.0f) << huge; // blown up, as the input was, but finite

        reference.fill (0.25f);
        reference.processor.processBlock (reference.buffer, reference.midi);
    }

    // Once the input is sane the output is what it would have been without the blow-up (up to
    // the float rounding of the 25 Hz high-pass, which differs with any history: about -70 dB).
    ASSERT_TRUE (rig.runFinite (0.5));
    ASSERT_TRUE (reference.runFinite (0.5));
    ASSERT_GT (reference.peak(), 5.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            ASSERT_NEAR (rig.buffer.getSample (ch, i), reference.buffer.getSample (ch, i), 0.01f);
    EXPECT_EQ (rig.processor.getNonFiniteResetCount(), 0);
}
