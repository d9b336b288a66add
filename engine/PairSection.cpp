/*
 * Sets up, resets, steers and runs the two-voice chorus pair section. prepareChorusPairSection
 * sizes the voices' and blend line's buffers, sets ramp times, marks the section prepared and
 * resets it. Until that happens, reset returns early and processing outputs silence.
 * updateChorusPairSection turns one control value and a base rate into smoother targets.
 * processChorusPairBlock cuts each block into runs that end on 32-sample update ticks and hands
 * them to runPair; on a tick, runPair pushes the glided values through applyPairChorusSettings
 * and, when the shelf gain has moved, through updatePairToneShelf.
 */
#include "engine/ChorusEngine.h"

#include <tuple>

#if DRAVMOK_SSE2
 #include <emmintrin.h>
 // Only when SSE2 is available do the run steps take their intrinsic branches.
 #define DRAVMOK_PAIR_SSE 1
#else
 #define DRAVMOK_PAIR_SSE 0
#endif

// The Weave's chorus pair: two mono chorus voices, a tone shelf on each, a short blend line and a
// gentle drive. It hears only the Weave's input, so it runs as a block pass ahead of the network.

using namespace dravmok;

void PairChorusVoice::prepare (double rate, float longestCentreMs)
{
    sampleRate = rate;
    oscSampleRate = (float) rate;
    maxCentreDelay = juce::jlimit (1.0f, 100.0f, longestCentreMs);
    const double perMs = std::floor (rate / 1000.0);
    // This is non-zero only when the rate is an exact multiple of 1000 Hz between 1 kHz and 16.384
    // MHz. For example, 48 kHz gives 48 and 44.1 kHz gives 0, so at 44.1 kHz sweepVoice uses its
    // double-precision conversion.
    wholeSamplesPerMs = perMs >= 1.0 && perMs <= 16384.0 && perMs * 1000.0 == rate ? (float) perMs : 0.0f;
    // Holds ceil ((10 ms + maxCentreDelay) × rate / 1000) samples, e.g. 3360 at 48 kHz with a 60
    // ms centre.
    line.prepare ((int) std::ceil ((20.0 * 1.0 * 0.5 + (double) maxCentreDelay) * rate / 1000.0));
    reset();
}

void PairChorusVoice::reset() noexcept
{
    line.reset();
    resetGlides();
}

// Zeroes the phase and the fed-back output, and resets the three glides at the oscillator and
// audio rates.
void PairChorusVoice::resetGlides() noexcept
{
    phase = 0.0f;
    frequency.reset ((double) oscSampleRate, 0.05);
    oscVolume.reset (sampleRate, 0.05);
    lastOutput = 0.0f;
    feedbackVolume.reset (sampleRate, 0.05);
}

//==============================================================================
void dravmok::prepareChorusPairSection (ChorusPairSection& s, double sampleRate)
{
    // Rates below 1 kHz are raised to 1 kHz before anything is sized from them.
    s.sampleRate = juce::jmax (sampleRate, 1000.0);
    // The settings keep both voices' centres at or below 60 ms.
    s.chorusA.prepare (s.sampleRate, 60.0f);
    s.chorusB.prepare (s.sampleRate, 60.0f);
    s.blendLine.prepare ((int) std::ceil (s.sampleRate * 0.006) + 8);
    // The blend delay is 0.45 ms and at least one sample: at 48 kHz, lround (21.6) = 22.
    s.blendDelaySamples = (float) juce::jmax (1, (int) std::lround (s.sampleRate * 0.00045));

    const float fs = (float) s.sampleRate;
    // Rate, depth, stereo amount and blend share the shortest ramp; centre and feedback, then tone
    // and drive, glide more slowly.
    for (auto* sm : { &s.rate, &s.depth, &s.stereoAmount, &s.blend })
        setRamp (*sm, fs, 0.02);
    setRamp (s.centreMs, fs, 0.025);
    setRamp (s.feedback, fs, 0.025);
    setRamp (s.tone, fs, 0.035);
    setRamp (s.drive, fs, 0.035);
    // Set before the reset call, because reset returns early on an unprepared section.
    s.prepared = true;
    resetChorusPairSection (s);
}

void dravmok::resetChorusPairSection (ChorusPairSection& s) noexcept
{
    if (! s.prepared)
        return;
    s.chorusA.reset();
    s.chorusB.reset();
    s.blendLine.reset();
    for (auto& shelf : s.toneShelf)
        shelf.reset();
    setSmoother (s.rate, 0.25f);
    setSmoother (s.depth, 1.0f);
    setSmoother (s.centreMs, 12.0f);
    setSmoother (s.feedback, 0.12f);
    setSmoother (s.stereoAmount, 1.0f);
    setSmoother (s.tone, 0.55f);
    setSmoother (s.drive, 0.0f);
    setSmoother (s.blend, 0.2f);
    s.resting = false;
    // These sentinels lie outside every reachable value. A 999 here makes updatePairToneShelf use
    // its −2.5 dB default. The −1 and 999 markers make every changed test in
    // applyPairChorusSettings pass, so all eight setters run.
    s.lastShelfDb = 999.0f;
    s.lastRateA = s.lastRateB = s.lastDepthA = s.lastDepthB = s.lastCentreA = s.lastCentreB = -1.0f;
    s.lastFeedbackA = s.lastFeedbackB = 999.0f;
    // A countdown of zero makes the next processed sample start with a settings update.
    s.updateCountdown = 0;
    s.mixSet = false;
    updatePairToneShelf (s);
    applyPairChorusSettings (s, 0.25f, 1.0f, 12.0f, 0.12f);
    // Land the units on these settings at once (their own smoothers would otherwise ramp from
    // earlier values and leak dry signal through the mix); their lines were cleared above.
    s.chorusA.resetGlides();
    s.chorusB.resetGlides();
}

void dravmok::applyPairChorusSettings (ChorusPairSection& s, float rate, float depth, float centre, float fb) noexcept
{
    // Voice B is derived from voice A. With rate 0.25, depth 1, centre 12 and feedback 0.12, A
    // gets 0.275 Hz, depth 1, 12 ms and 0.12, while B gets about 0.317 Hz, depth 1, 13.125 ms and
    // 0.1416.
    const float rA = juce::jlimit (0.01f, 5.0f, 1.1f * rate);
    const float rB = juce::jlimit (0.01f, 5.0f, 1.04375f * rA + 0.03f);
    const float dA = clamp01 (1.35f * depth);
    const float dB = clamp01 (1.225f * dA);
    const float cA = juce::jlimit (1.0f, 60.0f, centre);
    const float cB = juce::jlimit (1.0f, 60.0f, centre + 1.125f);
    const float fA = juce::jlimit (-0.95f, 0.95f, fb);
    const float fB = juce::jlimit (-0.95f, 0.95f, 1.18f * fb);

    // Records and reports a value only when it moves past the tolerance, so a voice's setter is
    // skipped for smaller changes.
    auto changed = [] (float& last, float v, float tol) {
        if (std::abs (v - last) > tol)
        {
            last = v;
            return true;
        }
        return false;
    };
    if (changed (s.lastRateA, rA, 0.001f)) s.chorusA.setRate (rA);
    if (changed (s.lastRateB, rB, 0.001f)) s.chorusB.setRate (rB);
    if (changed (s.lastDepthA, dA, 0.0005f)) s.chorusA.setDepth (dA);
    if (changed (s.lastDepthB, dB, 0.0005f)) s.chorusB.setDepth (dB);
    if (changed (s.lastCentreA, cA, 0.001f)) s.chorusA.setCentreDelay (juce::jlimit (1.0f, 100.0f, cA));
    if (changed (s.lastCentreB, cB, 0.001f)) s.chorusB.setCentreDelay (juce::jlimit (1.0f, 100.0f, cB));
    if (changed (s.lastFeedbackA, fA, 0.0005f)) s.chorusA.setFeedback (fA);
    if (changed (s.lastFeedbackB, fB, 0.0005f)) s.chorusB.setFeedback (fB);
    // The units are always fully wet.
    s.mixSet = true;
}

void dravmok::updatePairToneShelf (ChorusPairSection& s) noexcept
{
    float gain;
    // The 999 sentinel gives −2.5 dB, the same value runPair derives from a tone of 0.55, which is
    // the reset target.
    if (s.lastShelfDb == 999.0f)
        gain = std::pow (10.0f, -2.5f / 20.0f);
    else
        gain = s.lastShelfDb <= -100.0f ? 0.0f : std::pow (10.0f, s.lastShelfDb / 20.0f);
    // The corner is 0.45 × rate capped at 14 kHz, e.g. 9922.5 Hz at 22.05 kHz. A gain at or below
    // −100 dB becomes zero and is then floored at 1e−6 for the coefficient maker. Both shelves get
    // the same coefficients.
    const double freq = juce::jmin (0.45 * s.sampleRate, 14000.0);
    const auto c = juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (s.sampleRate, (float) freq, 0.707f,
                                                                            juce::jmax (gain, 1.0e-6f));
    for (auto& shelf : s.toneShelf)
        shelf.setCoefficients (c);
}

void dravmok::updateChorusPairSection (ChorusPairSection& s, float r, float baseRate, bool stereo) noexcept
{
    const float d = clamp01 (r);
    // The argument for m runs from 0 at r = 0.32 to 1 at r = 0.8, and the argument for l runs from
    // 0 at r = 0.7 to 1 at r = 0.95; both steer the targets below.
    const float m = smoothstep ((d - 0.32f) / 0.48f);
    const float l = smoothstep ((d - 0.7f) * 4.0f);
    s.stereo = stereo;
    s.resting = false;
    aimSmoother (s.rate, juce::jlimit (0.01f, 5.0f, juce::jlimit (0.01f, 5.0f, baseRate) * 0.42f + 0.12f + 0.22f * m + 0.1f * l));
    aimSmoother (s.depth, clamp01 (0.78f + 0.32f * d));
    aimSmoother (s.centreMs, 14.0f - 7.0f * m + 3.0f * l);
    aimSmoother (s.feedback, juce::jlimit (0.08f, 0.35f, 0.08f + 0.19f * m + 0.08f * l));
    // In mono, the stereo amount and blend both head to zero.
    aimSmoother (s.stereoAmount, stereo ? 1.0f : 0.0f);
    aimSmoother (s.tone, 0.58f - 0.13f * l);
    aimSmoother (s.drive, clamp01 (0.04f + 0.1f * m + 0.16f * l));
    aimSmoother (s.blend, stereo ? 0.12f + 0.08f * m : 0.0f);
}

namespace
{
// Settings are updated every updateInterval samples; a run never crosses an update.
constexpr int updateInterval = 32;

#include "engine/PairSectionRun.h"
} // namespace

#if DRAVMOK_EIGHT_LANES
// Compiles the run steps a second time, inside namespace wide, for the eight-lane path.
DRAVMOK_BEGIN_EIGHT_LANES
namespace
{
namespace wide
{
 #include "engine/PairSectionRun.h"
} // namespace wide
} // namespace
DRAVMOK_END_EIGHT_LANES
#endif

void dravmok::processChorusPairBlock (ChorusPairSection& s, const float* xL, const float* xR, float* pL, float* pR,
                                      int n, bool wideLanes) noexcept
{
    juce::ignoreUnused (wideLanes); // taken only where there is an eight-lane path
    // Before prepare, both outputs are zero-filled.
    if (! s.prepared)
    {
        std::fill (pL, pL + n, 0.0f);
        std::fill (pR, pR + n, 0.0f);
        return;
    }

    // Runs end where updates fall, so ticks stay 32 samples apart across block boundaries.
    // Starting from a countdown of 0, a 10-sample block runs once with an update and leaves 23.
    // The next block's first run is then 22 samples and leaves 1, so its following sample, 32
    // after the last update, updates again.
    for (int i = 0; i < n;)
    {
        // A sample that counts the update countdown down to zero updates the settings first.
        const bool update = s.updateCountdown <= 1;
        const int m = juce::jmin (n - i, update ? updateInterval : s.updateCountdown - 1);
        s.updateCountdown = update ? updateInterval - (m - 1) : s.updateCountdown - m;
#if DRAVMOK_EIGHT_LANES
        if (wideLanes)
            wide::runPair (s, update, xL + i, xR + i, pL + i, pR + i, m);
        else
#endif
            runPair (s, update, xL + i, xR + i, pL + i, pR + i, m);
        i += m;
    }
}

void dravmok::processChorusPairSection (ChorusPairSection& s, float xL, float xR, float& pL, float& pR) noexcept
{
    // Sends one sample through the same block path, always on the narrow lanes.
    processChorusPairBlock (s, &xL, &xR, &pL, &pR, 1, false);
}
