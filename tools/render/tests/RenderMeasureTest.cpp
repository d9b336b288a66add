/*
 * Checks the render tool's measurements against signals whose answers follow from arithmetic.
 * Stereo sines from the local sine helper at 48 kHz go through integratedLoudness, monoSumLoss,
 * channelCorrelation, lowBandEnergy and decayTime, and each result is compared with a known level.
 * Later tests check that the generated test signals repeat and sit at their level, and that
 * checkRequirements flags hand-built preset results. A final test renders three factory presets
 * end to end through renderPresets.
 */
#include "RenderTool.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dravmok::render;

namespace
{
constexpr double fs = 48000.0;
constexpr double pi = 3.14159265358979323846;

// Returns a two-channel buffer of seconds * fs samples, truncated, with the same sine scaled by a
// separate gain on each side. A gain of 0 silences that channel and -1 inverts it. For example, 5
// s gives 240000 samples.
juce::AudioBuffer<float> sine (double hz, double amplitude, double seconds, double leftGain = 1.0, double rightGain = 1.0)
{
    juce::AudioBuffer<float> b (2, (int) (seconds * fs));
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        // Phase comes straight from the sample index, so no rounding error builds up over long
        // buffers.
        const double x = amplitude * std::sin (2.0 * pi * hz * i / fs);
        b.setSample (0, i, (float) (x * leftGain));
        b.setSample (1, i, (float) (x * rightGain));
    }
    return b;
}
} // namespace

TEST (RenderLoudness, SineReferenceLevels)
{
    // A full-scale 997 Hz sine reads -3.01 LUFS per channel it plays on.
    struct Case
    {
        // Amplitude 1 on one channel reads -3.01 and on both reads 0. Amplitude 0.1 is 20 dB
        // lower, giving -20. Amplitude 0.01 gives -40 even with the right channel inverted, so the
        // expected value does not depend on the relative phase of the channels.
        double amplitude, leftGain, rightGain, expected;
    } cases[] = { { 1.0, 1.0, 0.0, -3.01 }, { 1.0, 1.0, 1.0, 0.0 }, { 0.1, 1.0, 1.0, -20.0 }, { 0.01, 1.0, -1.0, -40.0 } };
    for (const auto& c : cases)
    {
        const auto b = sine (997.0, c.amplitude, 5.0, c.leftGain, c.rightGain);
        // The streamed values name the failing case, since every case uses the same call.
        EXPECT_NEAR (integratedLoudness (b, b.getNumSamples(), fs), c.expected, 0.05) << c.amplitude << " " << c.rightGain;
    }
}

TEST (RenderLoudness, GatesLeaveOutSilenceAndQuietPassages)
{
    // Ten seconds at amplitude 0.1 on both channels, which alone reads -20 LUFS.
    auto loud = sine (997.0, 0.1, 10.0);
    // Second half silent: the absolute gate drops it.
    auto halfSilent = loud;
    // Clears 240000 samples starting at sample 240000, which is exactly the second 5 s.
    halfSilent.clear (5 * (int) fs, 5 * (int) fs);
    EXPECT_NEAR (integratedLoudness (halfSilent, halfSilent.getNumSamples(), fs), -20.0, 0.2);
    // Second half 20 dB down: below the relative gate, so it barely counts.
    auto halfQuiet = loud;
    // A gain of 0.1 puts the second half near -40 LUFS, 20 dB under the first. The 0.3 tolerance
    // allows for its small remaining contribution.
    halfQuiet.applyGain (5 * (int) fs, 5 * (int) fs, 0.1f);
    EXPECT_NEAR (integratedLoudness (halfQuiet, halfQuiet.getNumSamples(), fs), -20.0, 0.3);
    // Only silence: no loudness at all.
    juce::AudioBuffer<float> silence (2, (int) fs * 2);
    silence.clear();
    // Pure silence must return exactly the silentLoudness value, not a very large negative number.
    EXPECT_EQ (integratedLoudness (silence, silence.getNumSamples(), fs), silentLoudness);
    // Low frequencies weigh less (RLB high-pass).
    const auto low = sine (30.0, 0.1, 5.0);
    // Same amplitude as the -20 LUFS tone, but at 30 Hz it must read more than 1 dB lower.
    EXPECT_LT (integratedLoudness (low, low.getNumSamples(), fs), -21.0);
}

TEST (RenderStereo, MonoLossAndCorrelation)
{
    const auto mono = sine (440.0, 0.3, 3.0);
    const auto leftOnly = sine (440.0, 0.3, 3.0, 1.0, 0.0);
    const auto inverted = sine (440.0, 0.3, 3.0, 1.0, -1.0);
    // In-phase channels lose nothing when summed, one silent channel loses 3.01 dB, and opposite
    // channels cancel by more than 40 dB.
    EXPECT_NEAR (monoSumLoss (mono, mono.getNumSamples(), fs), 0.0, 0.01);
    EXPECT_NEAR (monoSumLoss (leftOnly, leftOnly.getNumSamples(), fs), 3.01, 0.05);
    EXPECT_GT (monoSumLoss (inverted, inverted.getNumSamples(), fs), 40.0);

    EXPECT_NEAR (channelCorrelation (mono, mono.getNumSamples()), 1.0, 1e-6);
    EXPECT_NEAR (channelCorrelation (inverted, inverted.getNumSamples()), -1.0, 1e-6);
    // Fixed seed 3 makes the noise repeatable. Each channel draws its own uniform values in [-0.5,
    // 0.5), so the two are unrelated. Their mono sum therefore loses about the same 3.01 dB as a
    // single channel.
    juce::AudioBuffer<float> noise (2, (int) fs * 2);
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, random.nextFloat() - 0.5f);
    EXPECT_NEAR (channelCorrelation (noise, noise.getNumSamples()), 0.0, 0.02);
    EXPECT_NEAR (monoSumLoss (noise, noise.getNumSamples(), fs), 3.01, 0.2);
}

TEST (RenderLowEnd, ButterworthSplitsAt120Hz)
{
    const auto sub = sine (50.0, 0.5, 2.0);
    const auto mid = sine (1000.0, 0.5, 2.0);
    // A sine of amplitude 0.5 carries 0.5²/2 = 0.125 energy per sample per channel. Over two
    // channels and 96000 samples that is 24000. The 50 Hz tone must keep all of it within 0.2 dB,
    // and the 1000 Hz tone must fall at least 45 dB below it.
    const double subEnergy = 2.0 * 0.125 * sub.getNumSamples();
    EXPECT_NEAR (10.0 * std::log10 (lowBandEnergy (sub, sub.getNumSamples(), fs) / subEnergy), 0.0, 0.2);
    EXPECT_LT (10.0 * std::log10 (lowBandEnergy (mid, mid.getNumSamples(), fs) / subEnergy), -45.0);
}

TEST (RenderDecay, TimesTheFallTo60dBBelowThePlayingLevel)
{
    // 1 s of tone, then an exponential fall of 30 dB per second: -60 dB after 2 s.
    auto b = sine (440.0, 0.5, 6.0);
    // Gain falls as 10^(-30·t/20), where t is the number of seconds since sample fs. Three seconds
    // into the buffer, t = 2, the level is 60 dB down.
    for (int i = (int) fs; i < b.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            b.setSample (c, i, b.getSample (c, i) * (float) std::pow (10.0, -30.0 * (i - fs) / fs / 20.0));
    bool ringing = true;
    // The reference is the RMS level of the steady first second, and the decay is timed from
    // sample fs.
    const double reference = rmsDb (b, 0, (int) fs);
    EXPECT_NEAR (decayTime (b, (int) fs, b.getNumSamples(), reference, fs, ringing), 2.0, 0.06);
    EXPECT_FALSE (ringing);
    // Cut off while still loud: reported as still ringing.
    decayTime (b, (int) fs, (int) (2.0 * fs), reference, fs, ringing);
    EXPECT_TRUE (ringing);
}

TEST (RenderSignals, DeterministicNormalisedAndEndingInSilence)
{
    // Every SignalKind is reached by casting indices 0 to numSignals - 1.
    for (int s = 0; s < numSignals; ++s)
    {
        const auto kind = (SignalKind) s;
        // The same seed must give bit-identical buffers, and a different seed must change at least
        // one sample.
        const auto a = makeSignal (kind, 4.0, fs, 99);
        const auto b = makeSignal (kind, 4.0, fs, 99);
        const auto c = makeSignal (kind, 4.0, fs, 100);
        ASSERT_EQ (a.getNumSamples(), (int) (4.0 * fs));
        bool same = true, differs = false;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                same = same && a.getSample (ch, i) == b.getSample (ch, i);
                differs = differs || a.getSample (ch, i) != c.getSample (ch, i);
            }
        EXPECT_TRUE (same) << signalName (kind);
        if (kind != SignalKind::bass) // the bass line draws no random numbers
            EXPECT_TRUE (differs) << signalName (kind);
        EXPECT_TRUE (allFinite (a, a.getNumSamples()));
        // Every signal is expected to be normalised to -18 LUFS, to peak below full scale, and to
        // end on a sample of exactly zero.
        EXPECT_NEAR (integratedLoudness (a, a.getNumSamples(), fs), -18.0, 0.05) << signalName (kind);
        EXPECT_LT (peakAbsolute (a, 0, a.getNumSamples()), 1.0) << signalName (kind);
        EXPECT_EQ (peakAbsolute (a, a.getNumSamples() - 1, 1), 0.0) << signalName (kind);
    }
}

// The rules pick the presets they hold for by category and name.
TEST (RenderRules, FlagWhatBreaksARuleForThatPreset)
{
    // Builds one PresetResult whose signals all share the given measurements. Wet low energy is
    // 10^(lowDb/10) against a dry energy of 1, so lowDb is the low-end change in dB; for example,
    // -5 gives 0.316. The lambda returns how many failures checkRequirements recorded.
    auto make = [] (const char* path, double deltaLu, double monoLoss, double lowDb, double decay, bool ringing) {
        PresetResult r;
        r.path = path;
        // Splits "Category/Name" at the first slash, for example into "Bass" and "Mono Moon".
        r.category = r.path.upToFirstOccurrenceOf ("/", false, false);
        r.name = r.path.fromFirstOccurrenceOf ("/", false, false);
        r.loaded = true;
        for (auto& s : r.signals)
        {
            s.deltaLu = deltaLu;
            s.monoLossDb = monoLoss;
            s.dryLowEnergy = 1.0;
            s.wetLowEnergy = std::pow (10.0, lowDb / 10.0);
            s.decaySeconds = decay;
            s.stillRinging = ringing;
            s.peakDb = -6.0;
        }
        checkRequirements (r);
        return r.failures.size();
    };
    struct Case
    {
        const char* path;
        double deltaLu, monoLoss, lowDb, decay;
        bool ringing;
        int failures;
    } cases[] = {
        { "Guitar/Clean Strat Swim", 1.9, 4.0, -5.0, 11.0, false, 0 }, // wide, thin, long: no rule holds
        { "Guitar/Clean Strat Swim", -2.1, 0.0, 0.0, 0.0, false, 1 },  // too quiet
        { "Bass/Mono Moon", 0.0, 1.2, 0.0, 0.0, false, 1 },            // bass must fold to mono
        { "Bass/Mono Moon", 0.0, 0.5, -1.2, 0.0, false, 1 },           // and keep its low end
        { "Factory/Mono Friendly", 0.0, 1.1, -3.0, 0.0, false, 1 },
        { "Feedbackers/Almost Runaway", 0.0, 3.0, 3.0, 9.9, false, 0 },
        { "Feedbackers/Almost Runaway", 0.0, 3.0, 3.0, 10.5, false, 1 },
        { "Feedbackers/Almost Runaway", 0.0, 3.0, 3.0, 3.0, true, 1 }, // still ringing when the render ended
        { "Feedbackers/Dark Infinite-ish", 0.0, 3.0, 3.0, 12.0, true, 0 },
        { "Mix Tools/Master Tiny Lift", 2.5, 0.0, 0.0, 0.0, false, 0 },
    };
    // The pairs of cases sit around each threshold. For Clean Strat Swim, a deltaLu of 1.9 passes
    // and -2.1 fails. For Almost Runaway, a decay of 9.9 s passes, 10.5 s fails, and still ringing
    // fails. For Dark Infinite-ish, both 12 s and ringing pass.
    for (const auto& c : cases)
        EXPECT_EQ (make (c.path, c.deltaLu, c.monoLoss, c.lowDb, c.decay, c.ringing), c.failures) << c.path << " " << c.deltaLu;
}

// A short render of a few presets through the processor: each loads, stays finite and under
// the limiter ceiling, keeps the library's rules, and the tempo-locked one runs at its division.
TEST (RenderFactoryPresets, FewPresetsMeetTheLibraryRules)
{
    // Four-second test signals, with tails allowed to run up to 10 s.
    RenderSettings settings;
    settings.signalSeconds = 4.0;
    settings.maxTailSeconds = 10.0;
    const SignalSet set (settings);
    const juce::StringArray presets { "Factory/Mono Friendly", "Rhythmic BPM/Quarter Pulse", "Feedbackers/Safe Feedback Bloom" };
    const auto results = renderPresets (presets, set, settings, 8);
    // Results come back one per preset name, in the order given.
    ASSERT_EQ (results.size(), (size_t) presets.size());
    for (const auto& r : results)
    {
        EXPECT_TRUE (r.loaded) << r.path;
        EXPECT_TRUE (r.allOutputFinite()) << r.path;
        EXPECT_FALSE (r.anyAboveCeiling()) << r.path;
        EXPECT_TRUE (r.failures.isEmpty()) << r.path << ": " << r.failures.joinIntoString ("; ");
    }
    // Index 1 is "Rhythmic BPM/Quarter Pulse", the tempo-locked preset, which is expected to lock
    // two engines.
    EXPECT_EQ (results[1].lockedEngines, 2);
    EXPECT_NEAR (results[1].measuredRateHz[0], 2.0, 0.002); // a quarter note at 120 BPM
}
