// Behaviour of the chorus engines and global stages, measured through the processor and the
// signal path it owns.
#include "core/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/LanePaths.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
using dravmok::LagrangeDelay;
using testsupport::allFinite;
using testsupport::FakePlayHead;
using dravmok::LinearDelay;

// A prepared processor with a fixed random seed and helpers to set parameters and run audio.
struct EngineRig
{
    EngineRig (double rateToUse, int blockToUse, int channels = 2, juce::int64 seed = 7)
        : rate (rateToUse), block (blockToUse)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
        EXPECT_TRUE (processor.setBusesLayout (layout));
        processor.getSignalPath().random.setSeed (seed);
    }

    void set (const char* id, float plain)
    {
        auto* param = processor.getParameterState().getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    void set (std::initializer_list<std::pair<const char*, float>> settings)
    {
        for (auto [id, v] : settings)
            set (id, v);
    }

    // Both engines as plain delays: no modulation, no feedback, no Weave, neutral global stages.
    void modulationOff()
    {
        for (const char* e : { "One", "Two" })
        {
            const juce::String s (e);
            for (auto [stem, value] : { std::pair<const char*, float> { "depth", 0.0f }, { "detune", 0.0f },
                                        { "swirl", 0.0f }, { "quad", 0.0f }, { "react", 0.0f }, { "rate", 0.0f },
                                        { "time", 0.0f }, { "pan", 0.0f }, { "level", 0.0f }, { "power", 1.0f },
                                        { "phase", 0.0f }, { "waveform", 0.0f } })
                set ((juce::String (stem) + s).toRawUTF8(), value);
        }
        for (auto [id, value] : { std::pair<const char*, float> { "mix", 1.0f }, { "depth", 0.0f }, { "tilt", 0.0f },
                                  { "sat", 0.0f }, { "width", 1.0f }, { "hpf", 0.0f }, { "lpf", 20001.0f },
                                  { "vintage", 0.0f }, { "level", 0.0f }, { "safeLimiterMode", 0.0f } })
            set (id, value);
    }

    void prepare()
    {
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    DravMOKSignalPath& path() { return processor.getSignalPath(); }

    // Whole driver, in host blocks of `block` samples.
    void runProcessor (juce::AudioBuffer<float>& audio, int hostBlock = 0)
    {
        const int step = hostBlock > 0 ? hostBlock : block;
        juce::MidiBuffer midi;
        for (int pos = 0; pos < audio.getNumSamples(); pos += step)
        {
            const int n = juce::jmin (step, audio.getNumSamples() - pos);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), pos, n);
            processor.processBlock (view, midi);
        }
    }

    // Whole driver in blocks of `block` samples; from sample `from` on, every parameter but bypass
    // takes a new seeded random value every `every`-th block.
    void runWithParametersMoving (juce::AudioBuffer<float>& audio, juce::int64 seed, int from, int every)
    {
        juce::Random moves (seed);
        juce::MidiBuffer midi;
        for (int pos = 0, index = 0; pos < audio.getNumSamples(); pos += block, ++index)
        {
            if (pos >= from && index % every == 0)
                for (auto* param : processor.getParameters())
                    if (param != processor.getBypassParameter())
                        param->setValueNotifyingHost (moves.nextFloat());
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), pos,
                                           juce::jmin (block, audio.getNumSamples() - pos));
            processor.processBlock (view, midi);
        }
    }

    // Engines, global stages and mix only (no output filters or limiter).
    void runEngines (juce::AudioBuffer<float>& audio)
    {
        for (int pos = 0; pos < audio.getNumSamples(); pos += block)
        {
            const int n = juce::jmin (block, audio.getNumSamples() - pos);
            float* ptrs[2] = { audio.getWritePointer (0, pos),
                               audio.getNumChannels() > 1 ? audio.getWritePointer (1, pos) : nullptr };
            path().processEngines (ptrs, juce::jmin (2, audio.getNumChannels()), n);
        }
    }

    double rate;
    int block;
    DravMOKAudioProcessor processor;
};

juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, juce::int64 seed = 99)
{
    juce::AudioBuffer<float> b (channels, samples);
    juce::Random r (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, (r.nextFloat() * 2.0f - 1.0f) * amplitude);
    return b;
}

juce::AudioBuffer<float> sine (int channels, int samples, double rate, double hz, float amplitude)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
    return b;
}


float rms (const juce::AudioBuffer<float>& b, int ch, int start, int n) { return b.getRMSLevel (ch, start, n); }

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// What `render` gives on each lane path this machine can run, the four-lane baseline first.
template <typename Render>
std::vector<juce::AudioBuffer<float>> onEveryLanePath (Render&& render)
{
    std::vector<juce::AudioBuffer<float>> outputs;
    for (const auto& lanes : testsupport::lanePaths())
        outputs.push_back (render (lanes));
    return outputs;
}

// Every lane path's output is the baseline's to the bit.
void expectTheBaselineOnEveryLanePath (const std::vector<juce::AudioBuffer<float>>& outputs, const juce::String& what = {})
{
    const auto paths = testsupport::lanePaths();
    for (size_t k = 1; k < outputs.size(); ++k)
        EXPECT_TRUE (identical (outputs[0], outputs[k])) << paths[k].name << " " << what;
}
} // namespace

//==============================================================================
TEST (EngineDelayLine, ReadsLikeTheFrameworkDelayLine)
{
    // Read-before-write use as in the engine, with non-advancing reads followed by advancing ones.
    constexpr int capacity = 300;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> refLagrange (capacity);
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> refLinear (capacity);
    const juce::dsp::ProcessSpec spec { 48000.0, 64, 1 };
    refLagrange.prepare (spec);
    refLinear.prepare (spec);
    LagrangeDelay lagrange;
    LinearDelay linear;
    lagrange.prepare (capacity);
    linear.prepare (capacity);

    juce::Random r (3);
    for (int i = 0; i < 5000; ++i)
    {
        const float d1 = 2.0f + r.nextFloat() * (capacity - 3);
        const float d2 = 2.0f + r.nextFloat() * (capacity - 3);
        EXPECT_EQ (lagrange.read (d1, false), refLagrange.popSample (0, d1, false)) << i;
        EXPECT_EQ (lagrange.read (d2, true), refLagrange.popSample (0, d2, true)) << i;
        EXPECT_EQ (linear.read (d1, true), refLinear.popSample (0, d1, true)) << i;
        const float x = r.nextFloat() * 2.0f - 1.0f;
        lagrange.write (x);
        refLagrange.pushSample (0, x);
        linear.write (x);
        refLinear.pushSample (0, x);
    }
}

TEST (EngineChorusUnits, OutputOnlyTheWetSignalFromTheFirstSample)
{
    // An impulse at sample 0 must not appear at once: a leaking dry path would pass it through.
    dravmok::StereoChorusUnit chorus;
    chorus.prepare (48000.0);
    dravmok::applyChorusSettingsImmediately (chorus, 0.14f, 0.84f, 14.5f, 0.22f);
    float peakUnit = 0.0f;
    for (int i = 0; i < 64; ++i)
    {
        float frame[2] = { i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f };
        chorus.processFrame (frame);
        peakUnit = juce::jmax (peakUnit, std::abs (frame[0]), std::abs (frame[1]));
    }
    EXPECT_EQ (peakUnit, 0.0f);

    dravmok::ChorusPairSection pair;
    dravmok::prepareChorusPairSection (pair, 48000.0);
    float pL = 0, pR = 0, peak = 0;
    for (int i = 0; i < 40; ++i) // 40 samples < 1 ms, the shortest centre delay
    {
        dravmok::processChorusPairSection (pair, i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f, pL, pR);
        peak = juce::jmax (peak, std::abs (pL), std::abs (pR));
    }
    EXPECT_EQ (peak, 0.0f);
}

// The pair runs a block at a time ahead of the network: any split of the same samples, with its
// settings aimed at the same points, must give the same output bit for bit (settings updates every
// 32 samples, glides coming to rest and stereo/mono switches fall anywhere in a block).
TEST (EngineChorusUnits, ChorusPairGivesTheSameSamplesAtEveryBlockSize)
{
    const auto input = noise (2, 6000, 0.5f);
    auto run = [&input] (int blockSize, double rate = 44100.0, bool wide = false) {
        dravmok::ChorusPairSection pair;
        dravmok::prepareChorusPairSection (pair, rate);
        std::vector<float> out;
        float pL[600], pR[600];
        for (int chunk = 0; chunk < input.getNumSamples(); chunk += 600)
        {
            const int c = chunk / 600;
            dravmok::updateChorusPairSection (pair, 0.15f * (float) (c % 7), 0.2f + 0.9f * (float) (c % 3), c % 4 != 3);
            for (int start = chunk; start < chunk + 600; start += blockSize)
            {
                const int n = juce::jmin (blockSize, chunk + 600 - start);
                dravmok::processChorusPairBlock (pair, input.getReadPointer (0, start), input.getReadPointer (1, start),
                                                 pL, pR, n, wide);
                for (int i = 0; i < n; ++i)
                {
                    out.push_back (pL[i]);
                    out.push_back (pR[i]);
                }
            }
        }
        return out;
    };

    const auto expected = run (1);
    ASSERT_TRUE (std::any_of (expected.begin(), expected.end(), [] (float v) { return std::abs (v) > 0.01f; }));
    for (int blockSize : { 3, 31, 32, 33, 600 })
        EXPECT_EQ (run (blockSize), expected) << blockSize;

    // The eight-lane build of the pair (processors with AVX2) gives the same samples, at a rate with
    // a whole number of samples per millisecond and at one without.
    if (dravmok::cpuHasEightLanes())
        for (double rate : { 44100.0, 48000.0 })
        {
            const auto four = run (1, rate);
            for (int blockSize : { 1, 33, 600 })
                EXPECT_EQ (run (blockSize, rate, true), four) << rate << " " << blockSize;
        }
}

//==============================================================================
// The engine's own chorus unit stands in for the framework's (fully wet): same output, sample
// for sample, through setting glides, at the sub-block sizes the engine uses and at one sample.
TEST (EngineChorusUnits, MatchTheFrameworkUnitSampleForSample)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int subBlock : { 1, 32 })
        {
            juce::dsp::Chorus<float> reference;
            reference.prepare ({ rate, 32, 2 });
            reference.setMix (1.0f);
            reference.setRate (0.14f);
            reference.setDepth (0.84f);
            reference.setCentreDelay (14.5f);
            reference.setFeedback (0.22f);
            reference.reset();
            dravmok::StereoChorusUnit unit;
            unit.prepare (rate);
            dravmok::applyChorusSettingsImmediately (unit, 0.14f, 0.84f, 14.5f, 0.22f);

            const auto input = noise (2, 48000, 0.5f);
            juce::AudioBuffer<float> expected (input);
            juce::dsp::AudioBlock<float> block (expected);
            for (int start = 0, n = 0; start < input.getNumSamples(); start += subBlock, ++n)
            {
                // Settings move every few blocks, so the rate, depth and feedback glides run.
                const float rateHz = 0.1f + 0.05f * (float) ((n / 300) % 5);
                const float depth = 0.5f + 0.1f * (float) ((n / 500) % 4);
                const float centre = 5.0f + 3.0f * (float) ((n / 700) % 6);
                const float fb = -0.3f + 0.2f * (float) ((n / 400) % 4);
                reference.setRate (rateHz);
                reference.setDepth (depth);
                reference.setCentreDelay (centre);
                reference.setFeedback (fb);
                unit.setRate (rateHz);
                unit.setDepth (depth);
                unit.setCentreDelay (centre);
                unit.setFeedback (fb);

                const int m = juce::jmin (subBlock, input.getNumSamples() - start);
                auto sub = block.getSubBlock ((size_t) start, (size_t) m);
                reference.process (juce::dsp::ProcessContextReplacing<float> (sub));
                for (int i = start; i < start + m; ++i)
                {
                    float frame[2] = { input.getSample (0, i), input.getSample (1, i) };
                    unit.processFrame (frame);
                    ASSERT_EQ (frame[0], expected.getSample (0, i)) << rate << " " << subBlock << " " << i;
                    ASSERT_EQ (frame[1], expected.getSample (1, i)) << rate << " " << subBlock << " " << i;
                }
            }
        }
}

// On every lane path the machine can run, and alike on all of them.
TEST (EngineDeterminism, SameSeedGivesIdenticalOutputAtEveryBlockSize)
{
    const auto input = noise (2, 48000, 0.3f);
    juce::AudioBuffer<float> first;

    for (const auto& lanes : testsupport::lanePaths())
        for (int hostBlock : { 4096, 1, 17, 512 })
        {
            EngineRig rig (48000.0, 4096, 2, 1234);
            lanes.useIn (rig.path());
            rig.set ({ { "reactOne", 0.6f }, { "swirlOne", 0.8f }, { "waveformTwo", 4.0f }, { "quadTwo", 1.0f },
                       { "vintage", 1.0f }, { "sat", 0.3f }, { "hpf", 100.0f }, { "lpf", 8000.0f } });
            rig.prepare();
            juce::AudioBuffer<float> out (input);
            rig.runProcessor (out, hostBlock);
            ASSERT_TRUE (allFinite (out));
            if (first.getNumSamples() == 0)
                first.makeCopyOf (out);
            else
                EXPECT_TRUE (identical (first, out)) << lanes.name << ", host block " << hostBlock;
        }

    EngineRig other (48000.0, 4096, 2, 4321);
    other.set ({ { "reactOne", 0.6f }, { "swirlOne", 0.8f }, { "waveformTwo", 4.0f } });
    other.prepare();
    juce::AudioBuffer<float> out (input);
    other.runProcessor (out);
    EXPECT_FALSE (identical (first, out)) << "the seed should matter";
}

// Preparing again must forget everything the audio before it left behind: prepare itself runs
// silence through the engines to warm them and relies on this to leave no trace.
TEST (EngineDeterminism, PreparingAgainForgetsEarlierAudio)
{
    const auto input = noise (2, 24000, 0.3f);
    const auto earlier = noise (2, 30000, 0.8f, 5);
    for (int block : { 32, 512 })
    {
        juce::AudioBuffer<float> outputs[2];
        for (int used = 0; used < 2; ++used)
        {
            EngineRig rig (48000.0, block, 2, 1234);
            rig.set ({ { "reactOne", 0.9f }, { "swirlOne", 0.8f }, { "waveformTwo", 4.0f }, { "quadTwo", 1.0f },
                       { "reactTwo", 0.4f }, { "vintage", 1.0f }, { "sat", 0.3f }, { "hpf", 100.0f },
                       { "safeLimiterMode", 2.0f } });
            rig.prepare();
            if (used == 1)
            {
                juce::AudioBuffer<float> before (earlier);
                rig.runProcessor (before);
                rig.processor.getSignalPath().random.setSeed (1234);
                rig.prepare();
            }
            outputs[used].makeCopyOf (input);
            rig.runProcessor (outputs[used]);
        }
        EXPECT_TRUE (identical (outputs[0], outputs[1])) << "block " << block;
    }
}

//==============================================================================
class EngineVoiceAtRate : public ::testing::TestWithParam<double>
{
};

TEST_P (EngineVoiceAtRate, ImpulseArrivesAfterTheSpaceDelay)
{
    const double rate = GetParam();
    for (float spaceMs : { 40.0f, 200.0f })
    {
        EngineRig rig (rate, 512, 1);
        rig.modulationOff();
        rig.set ("spaceOne", spaceMs);
        rig.set ("spaceTwo", spaceMs);
        rig.prepare();

        juce::AudioBuffer<float> b (1, (int) (rate * 0.3));
        b.clear();
        b.setSample (0, 100, 1.0f);
        rig.runEngines (b);

        int peakAt = 0;
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (0, i)) > std::abs (b.getSample (0, peakAt)))
                peakAt = i;
        // The two lines sit a few hundredths of a millisecond either side of the Space time.
        const double delayMs = (peakAt - 100) * 1000.0 / rate;
        EXPECT_NEAR (delayMs, spaceMs, 0.1 + 1000.0 / rate) << rate;
        EXPECT_GT (std::abs (b.getSample (0, peakAt)), 0.3f);
    }
}

TEST_P (EngineVoiceAtRate, MixZeroReturnsTheInputExactly)
{
    const double rate = GetParam();
    for (float hpf : { 0.0f, 20000.0f })
    {
        EngineRig rig (rate, 256);
        rig.set ({ { "mix", 0.0f }, { "hpf", hpf }, { "lpf", hpf > 0 ? 20000.0f : 20001.0f }, { "reactOne", 1.0f },
                   { "swirlTwo", 1.0f }, { "sat", 1.0f }, { "vintage", 1.0f } });
        rig.prepare();
        const auto input = noise (2, (int) rate / 2, 0.5f);
        juce::AudioBuffer<float> out (input);
        rig.runEngines (out);
        EXPECT_TRUE (identical (input, out)) << rate << " hpf " << hpf;

        // The wet path itself stays finite with every filter at the top of its range.
        rig.set ("mix", 1.0f);
        juce::AudioBuffer<float> wet (input);
        rig.runEngines (wet);
        EXPECT_TRUE (allFinite (wet)) << rate;
        EXPECT_GT (wet.getMagnitude (0, wet.getNumSamples()), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, EngineVoiceAtRate, ::testing::Values (22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0));

//==============================================================================
TEST (EngineVoice, LevelPanPhaseAndPowerActOnTheEngineOutput)
{
    auto render = [&] (std::initializer_list<std::pair<const char*, float>> settings, int channels = 2) {
        EngineRig rig (48000.0, 512, channels);
        rig.set ("powerTwo", 0.0f);
        rig.set (settings);
        rig.prepare();
        auto out = noise (channels, 48000, 0.3f);
        rig.runEngines (out);
        return out;
    };

    const auto plain = render ({});
    const int from = 24000, n = 24000;
    ASSERT_GT (rms (plain, 0, from, n), 0.01f);

    const auto quieter = render ({ { "levelOne", -6.0f } });
    EXPECT_NEAR (rms (quieter, 0, from, n) / rms (plain, 0, from, n), std::pow (10.0f, -6.0f / 20.0f), 0.02f);

    const auto left = render ({ { "panOne", -1.0f } });
    EXPECT_LT (rms (left, 1, from, n), 1.0e-6f);
    EXPECT_GT (rms (left, 0, from, n), rms (plain, 0, from, n) * 1.2f); // constant-power: louder on its side

    // In mono every stage is odd-symmetric, so phase inverts the output exactly.
    const auto monoPlain = render ({}, 1);
    const auto inverted = render ({ { "phaseOne", 1.0f } }, 1);
    for (int i = from; i < from + n; ++i)
        ASSERT_NEAR (inverted.getSample (0, i), -monoPlain.getSample (0, i), 1.0e-6f) << i;

    const auto off = render ({ { "powerOne", 0.0f } });
    EXPECT_EQ (off.getMagnitude (0, 0, 48000), 0.0f);
}

//==============================================================================
TEST (EngineLfo, TempoDivisionsGiveTheirRates)
{
    struct Case
    {
        double bpm;
        int index;
        float hz;
    };
    for (auto c : { Case { 120.0, 0, 32.0f }, Case { 120.0, 18, 0.25f }, Case { 120.0, 12, 2.0f },
                    Case { 120.0, 11, 3.0f }, Case { 120.0, 13, 2.0f / 1.5f }, Case { 0.0, 12, 2.0f },
                    Case { -5.0, 17, 0.5f }, Case { 1.0e6, 0, 50.0f }, Case { 90.0, 15, 0.75f } })
        EXPECT_NEAR (dravmok::tempoSyncedRateHz (c.bpm, c.index), c.hz, c.hz * 1.0e-5f) << c.bpm << " " << c.index;

    EXPECT_EQ (dravmok::divisionIndexFromValue (12.0f / 18.0f), 12);
    EXPECT_EQ (dravmok::divisionIndexFromValue (0.0f), 0);
    EXPECT_EQ (dravmok::divisionIndexFromValue (-1.0f), 0);
    EXPECT_EQ (dravmok::divisionIndexFromValue (2.0f), 18);
}

TEST (EngineLfo, TempoLockedRateFollowsTheHostTempo)
{
    EngineRig rig (48000.0, 512);
    rig.set ("timeOne", 1.0f);
    rig.set ("rateBpmOne", 12.0f / 18.0f); // "1/4"
    rig.set ("detuneOne", 0.0f);
    FakePlayHead head;
    head.playing = true;
    head.bpm = 120.0;
    rig.processor.setPlayHead (&head);
    rig.prepare();

    juce::AudioBuffer<float> b (2, 512);
    for (double bpm : { 120.0, 90.0, 150.0 })
    {
        head.bpm = bpm;
        b.clear();
        rig.runProcessor (b);
        EXPECT_NEAR (rig.path().engines[0].lfoRateHz.getTargetValue(), (float) (bpm / 60.0), 1.0e-4f) << bpm;
    }
    rig.processor.setPlayHead (nullptr);
}

TEST (EngineLfo, DetunePullsTheEnginesApartByUpTo24Cents)
{
    EngineRig rig (48000.0, 512);
    for (const char* e : { "One", "Two" })
    {
        rig.set ((juce::String ("rate") + e).toRawUTF8(), 0.5f); // 0.3 Hz
        rig.set ((juce::String ("time") + e).toRawUTF8(), 0.0f);
        rig.set ((juce::String ("detune") + e).toRawUTF8(), 1.0f);
    }
    rig.prepare();
    const float one = rig.path().engines[0].lfoRateHz.getTargetValue();
    const float two = rig.path().engines[1].lfoRateHz.getTargetValue();
    EXPECT_NEAR (one, 0.3f * std::pow (2.0f, -24.0f / 1200.0f), 1.0e-5f);
    EXPECT_NEAR (two, 0.3f * std::pow (2.0f, 24.0f / 1200.0f), 1.0e-5f);
}

//==============================================================================
TEST (EngineWeave, AtOrBelowThresholdTheNetworkStaysAsleep)
{
    const auto input = noise (2, 24000, 0.3f);
    juce::AudioBuffer<float> reference;
    for (float weave : { 0.0f, 0.0005f })
    {
        EngineRig rig (48000.0, 512);
        rig.prepare();
        // Below the parameter's step, so written straight into the raw values the engine reads.
        for (const char* id : { "reactOne", "reactTwo" })
            rig.processor.getParameterState().getRawParameterValue (id)->store (weave);
        juce::AudioBuffer<float> out (input);
        rig.runEngines (out);
        EXPECT_FALSE (rig.path().engines[0].weaveReady);
        if (reference.getNumSamples() == 0)
            reference.makeCopyOf (out);
        else
            EXPECT_TRUE (identical (reference, out));
    }
}

TEST (EngineWeave, SleepAndWakeLeaveNoStaleSignal)
{
    EngineRig rig (48000.0, 512);
    for (const char* e : { "One", "Two" })
    {
        rig.set ((juce::String ("react") + e).toRawUTF8(), 1.0f);
        rig.set ((juce::String ("swirl") + e).toRawUTF8(), 0.0f); // no voice feedback, so the voice flushes
    }
    rig.prepare();

    auto loud = noise (2, 24000, 0.5f);
    rig.runEngines (loud);
    EXPECT_TRUE (rig.path().engines[0].weaveReady);

    // Weave off while the noise goes on: the network sleeps once its hold has passed, with the
    // noise still in its lines.
    rig.set ("reactOne", 0.0f);
    rig.set ("reactTwo", 0.0f);
    auto more = noise (2, 24000, 0.5f, 5);
    rig.runEngines (more);
    EXPECT_FALSE (rig.path().engines[0].weaveReady);
    EXPECT_FALSE (rig.path().engines[1].weaveReady);

    // Silence until the voice has flushed.
    juce::AudioBuffer<float> quiet (2, 24000);
    quiet.clear();
    rig.runEngines (quiet);
    EXPECT_LT (quiet.getMagnitude (0, 22000, 2000), 1.0e-6f);

    // Waking on silence must not bring back anything heard before.
    rig.set ("reactOne", 1.0f);
    rig.set ("reactTwo", 1.0f);
    juce::AudioBuffer<float> woken (2, 48000);
    woken.clear();
    rig.runEngines (woken);
    EXPECT_TRUE (rig.path().engines[0].weaveReady);
    EXPECT_LT (woken.getMagnitude (0, 0, 48000), 1.0e-6f);
    EXPECT_LT (woken.getMagnitude (1, 0, 48000), 1.0e-6f);
}

// The eight-lane paths of the Weave banks, phase steps, target delays and control points (taken on
// processors with AVX2), and the sixteen-lane bank step (AVX-512), must give the four-lane paths'
// samples to the bit, through wakes, retargets, crossfades and every parameter moving.
TEST (EngineWeave, EightLaneBanksGiveTheFourLaneSamples)
{
    if (! dravmok::cpuHasEightLanes())
        GTEST_SKIP() << "no eight-lane path in this build or on this processor";

    for (double rate : { 48000.0, 44100.0 })
    {
        const auto outputs = onEveryLanePath ([rate] (const testsupport::LanePath& lanes) {
            EngineRig rig (rate, 256, 2, 99);
            lanes.useIn (rig.path());
            rig.set ({ { "reactOne", 1.0f }, { "reactTwo", 0.7f }, { "swirlOne", 0.6f }, { "spaceTwo", 120.0f } });
            rig.prepare();
            auto out = noise (2, (int) rate * 2, 0.4f);
            // From half a second on, every parameter takes a new value every fourth block.
            rig.runWithParametersMoving (out, 3, (int) rate / 2, 4);
            return out;
        });
        for (const auto& out : outputs)
        {
            ASSERT_TRUE (allFinite (out));
            EXPECT_GT (out.getRMSLevel (0, 0, out.getNumSamples()), 0.01f);
        }
        expectTheBaselineOnEveryLanePath (outputs, juce::String (rate));
    }
}

// The eight-lane paths of the chorus units (both engines' four units side by side, two samples at
// a time where their delays allow) and of the voice's moving glides (detune and swirl stages, taps
// two samples at a time, tap mix and delays) and lines (four samples at a time, or two, in and out
// of crossfades), taken on processors with AVX2, must give the four-lane paths' samples to the
// bit: at rest, with their glides moving (swirl crossfades and waveform morphs included), and in
// blocks that do not split into whole groups of four, eight or 32.
TEST (EngineChorusUnits, EightLaneUnitsGiveTheFourLaneSamples)
{
    if (! dravmok::cpuHasEightLanes())
        GTEST_SKIP() << "no eight-lane path in this build or on this processor";

    struct Case
    {
        double rate;
        int block, samples, every; // parameters move every `every`-th block
    };
    for (auto c : { Case { 48000.0, 256, 48000, 8 }, Case { 44100.0, 37, 44100, 8 }, Case { 44100.0, 45, 22050, 2 } })
    {
        const auto outputs = onEveryLanePath ([c] (const testsupport::LanePath& lanes) {
            EngineRig rig (c.rate, c.block, 2, 5);
            lanes.useIn (rig.path());
            rig.prepare();
            auto out = noise (2, c.samples, 0.4f);
            // From a quarter second on (or at once where they move often), every parameter takes
            // a new value every `every`-th block.
            rig.runWithParametersMoving (out, 11, c.every > 2 ? (int) c.rate / 4 : 0, c.every);
            return out;
        });
        for (const auto& out : outputs)
        {
            ASSERT_TRUE (allFinite (out));
            EXPECT_GT (out.getRMSLevel (0, 0, out.getNumSamples()), 0.01f);
        }
        expectTheBaselineOnEveryLanePath (outputs, juce::String (c.rate) + " " + juce::String (c.block));
    }
}

// The eight-lane build of the global stages (depth shelf, tilt, enhancer and width, vintage colour,
// saturation, filters) must give the four-lane build's samples to the bit, settled and with every
// setting moving.
TEST (EngineGlobalStages, EightLaneBuildGivesTheFourLaneSamples)
{
    if (! dravmok::cpuHasEightLanes())
        GTEST_SKIP() << "no eight-lane path in this build or on this processor";

    const auto outputs = onEveryLanePath ([] (const testsupport::LanePath& lanes) {
        EngineRig rig (48000.0, 192, 2, 17);
        lanes.useIn (rig.path());
        rig.set ({ { "depth", 6.0f }, { "tilt", -4.0f }, { "sat", 0.6f }, { "vintage", 1.0f }, { "hpf", 120.0f },
                   { "lpf", 9000.0f }, { "width", 0.6f } });
        rig.prepare();
        auto out = noise (2, 24000, 0.5f);
        // From a quarter second on, every parameter takes a new value every third block.
        rig.runWithParametersMoving (out, 23, 12000, 3);
        return out;
    });
    for (const auto& out : outputs)
        ASSERT_TRUE (allFinite (out));
    expectTheBaselineOnEveryLanePath (outputs);
}

// The eight-lane paths of the resting voices (both engines' four taps side by side, their lines two
// samples at a time) must give the four-lane path's samples to the bit for every pair of waveforms,
// alike or not, and for runs of odd lengths.
TEST (EngineVoice, EightLaneRestingVoicesGiveTheFourLaneSamples)
{
    if (! dravmok::cpuHasEightLanes())
        GTEST_SKIP() << "no eight-lane path in this build or on this processor";

    struct Case
    {
        float one, two;
        double rate;
        int block;
        float swirl;
    };
    for (const Case c :
         { Case { 0.0f, 1.0f, 48000.0, 128, 0.0f }, Case { 1.0f, 1.0f, 48000.0, 128, 0.0f },
           Case { 2.0f, 3.0f, 48000.0, 128, 0.0f }, Case { 3.0f, 0.0f, 48000.0, 128, 0.0f },
           Case { 0.0f, 0.0f, 48000.0, 128, 0.0f }, Case { 2.0f, 2.0f, 22050.0, 67, 0.9f } })
    {
        const auto outputs = onEveryLanePath ([c] (const testsupport::LanePath& lanes) {
            EngineRig rig (c.rate, c.block);
            lanes.useIn (rig.path());
            rig.set ({ { "waveformOne", c.one }, { "waveformTwo", c.two }, { "quadOne", 1.0f }, { "detuneTwo", 0.6f },
                       { "swirlOne", c.swirl }, { "swirlTwo", c.swirl } });
            rig.prepare();
            auto out = noise (2, 24000, 0.4f);
            rig.runProcessor (out);
            return out;
        });
        for (const auto& out : outputs)
            ASSERT_TRUE (allFinite (out));
        expectTheBaselineOnEveryLanePath (outputs, juce::String (c.one) + " " + juce::String (c.two));
    }
}

// The diffusers are cleared a slice per block while the network sleeps; a wake after any number
// of sleeping blocks must find them silent. At 192 kHz the four rings just exceed one block's
// slice, so a wake after one sleeping block has to finish the clearing itself.
TEST (EngineWeave, WakeFindsTheDiffusersSilentAfterAnySleep)
{
    for (int sleepingBlocks : { 1, 2, 4 })
    {
        SCOPED_TRACE (sleepingBlocks);
        EngineRig rig (192000.0, 32);
        rig.modulationOff(); // the voice is then a plain delay, silent soon after its input is
        rig.set ({ { "reactOne", 1.0f }, { "reactTwo", 1.0f } });
        rig.prepare();
        auto& engine = rig.path().engines[0];

        auto loud = noise (2, 38400, 0.5f);
        rig.runEngines (loud);
        rig.set ({ { "reactOne", 0.0f }, { "reactTwo", 0.0f } });

        // Silence until the hold has run out: the network sleeps from the next block on, its
        // diffusers still holding the tail of the noise.
        juce::AudioBuffer<float> block (2, 32);
        int guard = 0;
        do
        {
            block.clear();
            rig.runEngines (block);
        } while ((engine.weaveHold > 0 || ! engine.weaveReady) && ++guard < 10000);
        ASSERT_LT (guard, 10000);
        // A wake needs the Weave amount above its threshold at a block's start, one block after
        // it is raised.
        for (int b = 0; b < sleepingBlocks; ++b)
        {
            if (b == sleepingBlocks - 1)
                rig.set ({ { "reactOne", 1.0f }, { "reactTwo", 1.0f } });
            block.clear();
            rig.runEngines (block);
            EXPECT_FALSE (engine.weaveReady);
        }

        // The wake block: silent input through silent lines writes nothing but zeros.
        block.clear();
        rig.runEngines (block);
        ASSERT_TRUE (engine.weaveReady);
        for (auto& d : engine.diffusers)
        {
            const float* ring = d.getRing();
            const auto n = (int) (d.getMemoryBytes() / sizeof (float));
            EXPECT_EQ (juce::FloatVectorOperations::findMaximum (ring, n), 0.0f);
            EXPECT_EQ (juce::FloatVectorOperations::findMinimum (ring, n), 0.0f);
        }
    }
}

// A wake restarts a pair section that has not run since its last reset without resetting it
// again; it must sound exactly as the full reset does.
TEST (EngineWeave, WakeWithAnUntouchedPairSectionMatchesAFullReset)
{
    struct Case
    {
        double rate;
        int block, silentBlocks; // blocks before the Weave is raised (0: raised before prepare)
    };
    for (const auto& c : { Case { 48000.0, 512, 0 }, Case { 48000.0, 512, 20 }, Case { 192000.0, 32, 300 } })
    {
        SCOPED_TRACE (c.silentBlocks);
        juce::AudioBuffer<float> outputs[2];
        for (int forceReset = 0; forceReset < 2; ++forceReset)
        {
            EngineRig rig (c.rate, c.block);
            if (c.silentBlocks == 0)
                rig.set ({ { "reactOne", 0.8f }, { "reactTwo", 0.6f } });
            rig.prepare();
            juce::AudioBuffer<float> quiet (2, c.block * juce::jmax (1, c.silentBlocks));
            quiet.clear();
            if (c.silentBlocks > 0)
            {
                rig.runEngines (quiet);
                rig.set ({ { "reactOne", 0.8f }, { "reactTwo", 0.6f } });
            }
            for (auto& engine : rig.path().engines)
            {
                EXPECT_FALSE (engine.weaveReady);
                engine.pairSectionRan = forceReset == 1; // the wake then resets the pair section in full
            }
            outputs[forceReset] = noise (2, (int) (c.rate * 0.3), 0.4f);
            rig.runEngines (outputs[forceReset]);
            EXPECT_TRUE (rig.path().engines[0].weaveReady);
        }
        EXPECT_TRUE (identical (outputs[0], outputs[1]));
    }
}

//==============================================================================
TEST (EngineGlobalStages, ToneStagesShapeTheWetSignalAtTheirCutoffs)
{
    // Mono, both engines as plain delays: every stage is then the only thing that changes the level
    // of a steady sine between a neutral run and a run with the stage engaged.
    constexpr double rate = 48000.0;
    auto level = [&] (double hz, std::initializer_list<std::pair<const char*, float>> settings) {
        EngineRig rig (rate, 512, 1);
        rig.modulationOff();
        rig.set (settings);
        rig.prepare();
        auto b = sine (1, 48000, rate, hz, 0.25f);
        rig.runEngines (b);
        return rms (b, 0, 24000, 24000);
    };
    auto gainDb = [&] (double hz, std::initializer_list<std::pair<const char*, float>> settings) {
        return 20.0f * std::log10 (level (hz, settings) / level (hz, {}));
    };

    struct Case
    {
        const char* what;
        double hz;
        std::pair<const char*, float> setting;
        float expectedDb, toleranceDb;
    };
    const Case cases[] = {
        { "depth +12 dB at its 95 Hz corner", 95.0, { "depth", 12.0f }, 6.0f, 0.5f },
        { "depth +12 dB far below", 25.0, { "depth", 12.0f }, 11.5f, 0.6f },
        { "depth -12 dB far above", 3000.0, { "depth", -12.0f }, 0.0f, 0.2f },
        { "tilt +6 dB at its 800 Hz pivot", 800.0, { "tilt", 6.0f }, 0.0f, 0.3f },
        { "tilt +6 dB at 10 kHz", 10000.0, { "tilt", 6.0f }, 5.8f, 0.5f },
        { "tilt +6 dB at 40 Hz", 40.0, { "tilt", 6.0f }, -5.8f, 0.5f },
        { "high-pass at its cutoff", 1000.0, { "hpf", 1000.0f }, -3.0f, 0.4f },
        { "high-pass an octave below", 500.0, { "hpf", 1000.0f }, -12.3f, 0.6f },
        { "low-pass at its cutoff", 1000.0, { "lpf", 1000.0f }, -3.0f, 0.4f },
        { "low-pass an octave above", 2000.0, { "lpf", 1000.0f }, -12.3f, 0.6f },
        { "saturation off is unity", 1000.0, { "sat", 0.0f }, 0.0f, 0.01f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (gainDb (c.hz, { c.setting }), c.expectedDb, c.toleranceDb) << c.what;
}

TEST (EngineGlobalStages, FullSaturationBoundsTheWetSignal)
{
    EngineRig rig (48000.0, 512);
    rig.set ("sat", 1.0f);
    rig.prepare();
    auto b = noise (2, 48000, 10.0f); // +20 dBFS
    rig.runEngines (b);
    ASSERT_TRUE (allFinite (b));
    // tanh is bounded by 1 and the stage lowers the result by 11 dB.
    EXPECT_LE (b.getMagnitude (0, 48000), std::pow (10.0f, -11.0f / 20.0f) + 1.0e-4f);
    EXPECT_GT (b.getMagnitude (0, 48000), 0.1f);
}

TEST (EngineRobustness, RecoversFromNonFiniteAndHugeInput)
{
    EngineRig rig (44100.0, 256);
    rig.set ({ { "reactOne", 1.0f }, { "swirlOne", 1.0f }, { "sat", 0.5f }, { "vintage", 1.0f }, { "hpf", 200.0f },
               { "lpf", 5000.0f } });
    rig.prepare();

    auto bad = noise (2, 4096, 0.5f);
    for (int i = 0; i < 4096; i += 7)
    {
        bad.setSample (0, i, std::numeric_limits<float>::quiet_NaN());
        bad.setSample (1, i, i % 2 ? std::numeric_limits<float>::infinity() : -3.0e38f);
    }
    bad.setSample (0, 1, 3.0e38f);
    rig.runEngines (bad);

    auto good = noise (2, 44100, 0.5f);
    rig.runEngines (good);
    EXPECT_TRUE (allFinite (good));
    EXPECT_GT (good.getMagnitude (0, 40000, 4100), 0.0f);
}
