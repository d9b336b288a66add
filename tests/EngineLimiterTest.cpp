// The safe limiter at the end of the output chain.
#include "core/PluginProcessor.h"
#include "support/LanePaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
// Bound a settled output must stay under, with a relative slack of 1e-6; the release test also
// derives its starting gain from it.
constexpr float ceiling = 0.998848677f;
// Looser bound that every output sample must meet in both limiting modes, including while fading
// in and when the input holds NaN or infinities.
constexpr float clip = 0.999654591f;
constexpr double rate = 48000.0;

struct LimiterRig
{
    // The mode is stored before prepareToPlay, so the parameter already holds it when the
    // processor is prepared.
    explicit LimiterRig (int mode)
    {
        setMode (mode);
        processor.setRateAndBufferSizeDetails (rate, 256);
        processor.prepareToPlay (rate, 256);
    }

    // Writes the raw parameter value directly, with no host notification; the tests expect a
    // change to take effect on later applySafeLimiter calls.
    void setMode (int mode) { processor.getParameterState().getRawParameterValue ("safeLimiterMode")->store ((float) mode); }

    // Runs `seconds` of the signal through the limiter in 256-sample chunks; returns the largest
    // output magnitude and the smallest gain reported.
    std::pair<float, float> run (double seconds, const std::function<float (int channel, int index)>& signal,
                                 std::vector<float>* left = nullptr)
    {
        // The gain starts at 1, so a run in which the limiter never reduces gain returns exactly
        // 1.
        float peak = 0.0f, smallestGain = 1.0f;
        juce::AudioBuffer<float> b (2, 256);
        // Truncates; 0.05 s gives 2400 samples, which is nine full chunks and a last chunk of 96.
        const int total = (int) (seconds * rate);
        for (int pos = 0; pos < total; pos += 256)
        {
            // Only the first n samples of the last chunk are filled, limited and measured, so
            // stale values past n never reach the limiter.
            const int n = juce::jmin (256, total - pos);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    b.setSample (ch, i, signal (ch, sampleIndex + i));
            float* ptrs[2] = { b.getWritePointer (0), b.getWritePointer (1) };
            // Limits the two channel pointers in place and reports a gain, folded into the run's
            // minimum.
            smallestGain = juce::jmin (smallestGain, processor.getSignalPath().applySafeLimiter (ptrs, 2, n));
            peak = juce::jmax (peak, b.getMagnitude (0, 0, n), b.getMagnitude (1, 0, n));
            if (left != nullptr)
                left->insert (left->end(), b.getReadPointer (0), b.getReadPointer (0) + n);
            // Kept across calls, so a second run continues the signal's phase rather than
            // restarting at sample 0.
            sampleIndex += n;
        }
        return { peak, smallestGain };
    }

    DravMOKAudioProcessor processor;
    int sampleIndex = 0;
};

float sineAt (double hz, float amplitude, int i) { return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate); }
} // namespace

TEST (EngineLimiter, NoSampleExceedsTheCeilingWhateverTheInput)
{
    juce::Random random (11);
    // The noise lambda shares one generator by reference, so the mode-2 pass receives different
    // noise from the mode-1 pass.
    const std::pair<const char*, std::function<float (int, int)>> signals[] = {
        { "full-scale sine", [] (int, int i) { return sineAt (997.0, 1.0f, i); } },
        { "square at +6 dBFS", [] (int, int i) { return (i / 37) % 2 ? 2.0f : -2.0f; } },
        { "noise at +12 dBFS", [&] (int, int) { return (random.nextFloat() * 2.0f - 1.0f) * 4.0f; } },
        { "sine at +20 dBFS", [] (int ch, int i) { return sineAt (ch ? 55.0 : 3001.0, 10.0f, i); } },
    };
    for (int mode : { 1, 2 })
        for (const auto& [what, signal] : signals)
        {
            // Each mode and signal gets a fresh processor, so no gain state carries over.
            LimiterRig rig (mode);
            const auto [peak, gain] = rig.run (1.0, signal);
            EXPECT_LE (peak, clip) << what << " mode " << mode;
            EXPECT_LT (gain, 1.0f) << what;
        }

    // A full-scale sine is held at the ceiling from its first peak.
    LimiterRig safe (1);
    std::vector<float> out;
    safe.run (0.1, [] (int, int i) { return sineAt (1000.0, 1.0f, i); }, &out);
    for (float y : out)
        ASSERT_LE (std::abs (y), ceiling * 1.000001f);
}

TEST (EngineLimiter, ReleaseFollowsTheTimeConstantOfEachMode)
{
    for (auto [mode, tau] : { std::pair<int, double> { 1, 0.5 }, { 2, 0.01 } })
    {
        LimiterRig rig (mode);
        // A step from 2.0 down to 0.5: the gain then recovers from ~0.4994 towards 1 exponentially.
        rig.run (0.05, [] (int, int) { return 2.0f; });
        std::vector<float> out;
        rig.run (2.0 * tau, [] (int, int) { return 0.5f; }, &out);
        // A 2.0 step held at the ceiling needs gain ceiling / 2.
        const float g0 = ceiling / 2.0f;
        // One time constant after the drop, the gain is 1 - (1 - g0)·e^-1, about 0.816 here.
        const float expected = 1.0f - (1.0f - g0) * std::exp (-1.0f);
        // The sample at tau·rate is 24000 for Safe and 480 for mode 2; dividing by the 0.5 input
        // turns the output back into a gain.
        EXPECT_NEAR (out[(size_t) (tau * rate)] / 0.5f, expected, 0.01f) << "mode " << mode;
    }
}

TEST (EngineLimiter, OffLeavesSamplesUntouched)
{
    LimiterRig rig (0);
    juce::AudioBuffer<float> b (2, 512);
    for (int i = 0; i < 512; ++i)
    {
        b.setSample (0, i, 3.0f * (float) std::sin (i * 0.1));
        b.setSample (1, i, 3.0f);
    }
    juce::AudioBuffer<float> copy (b);
    float* ptrs[2] = { b.getWritePointer (0), b.getWritePointer (1) };
    // Off must report exactly 1 and leave the bits unchanged, even for samples at 3.0.
    EXPECT_EQ (rig.processor.getSignalPath().applySafeLimiter (ptrs, 2, 512), 1.0f);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (b.getReadPointer (ch), copy.getReadPointer (ch), 512 * sizeof (float)), 0);
}

TEST (EngineLimiter, SwitchingToAggroShortensRecoveryWithoutAJump)
{
    LimiterRig rig (1);
    rig.run (0.05, [] (int, int) { return 2.0f; });
    std::vector<float> out;
    rig.run (0.01, [] (int, int) { return 0.5f; }, &out);
    // Switched 10 ms into Safe's recovery, while the gain is still well below 1.
    rig.setMode (2);
    rig.run (0.1, [] (int, int) { return 0.5f; }, &out);
    // The input is constant, so any jump in gain at the switch appears as a step of 0.01 or more
    // between neighbouring outputs.
    for (size_t i = 1; i < out.size(); ++i)
        ASSERT_LT (std::abs (out[i] - out[i - 1]), 0.01f) << i;
    EXPECT_GT (out.back(), 0.5f * 0.999f); // recovered within 100 ms, which Safe would take seconds for
}

TEST (EngineLimiter, NonFiniteSamplesNeverPass)
{
    const auto signal = [] (int, int i)
    {
        if (i % 7 == 0) return std::numeric_limits<float>::quiet_NaN();
        if (i % 11 == 0) return std::numeric_limits<float>::infinity();
        if (i % 13 == 0) return -std::numeric_limits<float>::infinity();
        return sineAt (440.0, 0.5f, i);
    };
    // Fully enabled, and while fading in from "Off" (the enable amount between 0 and 1).
    for (int startMode : { 1, 0 })
    {
        LimiterRig rig (startMode);
        // Starting from mode 0 and then enabling covers the fade-in, as well as a rig already in
        // mode 1.
        rig.setMode (1);
        std::vector<float> out;
        rig.run (0.05, signal, &out);
        for (float y : out)
            ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= clip) << y << " from mode " << startMode;
    }
}

// Block loops take four samples at a time where they can; a call of one sample takes the same
// steps one at a time, so any chunking gives the same output (hot noise with non-finite samples,
// fading in from "Off" and then settled), and so does every other lane path the machine can run.
TEST (EngineLimiter, ChunkingDoesNotChangeTheOutput)
{
    const auto signal = [] (int ch, int i)
    {
        if (i % 97 == 5) return std::numeric_limits<float>::quiet_NaN();
        if (i % 89 == 7) return ch == 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        // Seeded from the sample index and channel, so each value depends only on (i, ch), never
        // on the chunk size or call order.
        juce::Random r ((juce::int64) (i * 2 + ch));
        // Alternates 300 loud samples with 300 quiet ones, so the limiter repeatedly clamps and
        // then recovers.
        return (r.nextFloat() * 2.0f - 1.0f) * (i % 600 < 300 ? 3.0f : 0.4f);
    };
    const int total = 4800;
    auto render = [&] (int chunk, const testsupport::LanePath& lanes) {
        LimiterRig rig (0);
        // The lane path is chosen before the mode leaves Off, so that path runs the whole fade-in.
        lanes.useIn (rig.processor.getSignalPath());
        rig.setMode (1);
        std::vector<float> out;
        juce::AudioBuffer<float> b (2, 256);
        float smallest = 1.0f;
        for (int pos = 0; pos < total; pos += chunk)
        {
            const int n = juce::jmin (chunk, total - pos);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    b.setSample (ch, i, signal (ch, pos + i));
            float* ptrs[2] = { b.getWritePointer (0), b.getWritePointer (1) };
            smallest = juce::jmin (smallest, rig.processor.getSignalPath().applySafeLimiter (ptrs, 2, n));
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    out.push_back (b.getSample (ch, i));
        }
        // Appending the smallest gain compares the reported gain across chunkings as well as the
        // samples.
        out.push_back (smallest);
        return out;
    };
    const auto paths = testsupport::lanePaths();
    // Reference: one sample per call on the first listed path, which every path and chunk size
    // must reproduce.
    const auto one = render (1, paths.front());
    for (const auto& lanes : paths)
        for (int chunk : { 1, 7, 64, 203, 256 })
        {
            const auto other = render (chunk, lanes);
            ASSERT_EQ (one.size(), other.size());
            for (size_t i = 0; i < one.size(); ++i)
                ASSERT_EQ (0, std::memcmp (&one[i], &other[i], sizeof (float))) << "chunk " << chunk << ", " << lanes.name << " at " << i;
        }
}
