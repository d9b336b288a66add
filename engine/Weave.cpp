#include "engine/SignalPath.h"

#include "engine/BlockMath.h"

#include <algorithm>
#include <utility>

#if DRAVMOK_SSE2
 #include <emmintrin.h>
 #define DRAVMOK_WEAVE_SSE 1
#else
 #define DRAVMOK_WEAVE_SSE 0
#endif

#if DRAVMOK_WEAVE_SSE && DRAVMOK_EIGHT_LANES
 #include <immintrin.h>
 #define DRAVMOK_WEAVE_AVX2 1
#else
 #define DRAVMOK_WEAVE_AVX2 0
#endif

using namespace dravmok;

namespace
{
constexpr float shortGain[2][10] = { { -0.86f, 0.74f, -0.57f, 0.48f, -0.31f, 0.24f, -0.12f, 0.08f, 0.62f, -0.71f },
                                     { 0.82f, -0.69f, 0.54f, -0.46f, 0.28f, -0.22f, 0.12f, -0.08f, -0.6f, 0.73f } };
constexpr float shortDepthMs[2][10] = { { 1.7f, 2.4f, 3.2f, 4.1f, 5.3f, 6.7f, 8.2f, 10.5f, 12.8f, 15.4f },
                                        { 1.9f, 2.8f, 3.6f, 4.8f, 6.1f, 7.4f, 9.5f, 11.8f, 14.2f, 17.0f } };
constexpr float shortBaseMs[2][10] = { { 7.0f, 10.5f, 14.0f, 19.0f, 25.0f, 32.0f, 39.0f, 46.0f, 52.0f, 56.0f },
                                       { 8.5f, 12.0f, 16.0f, 21.0f, 27.0f, 34.0f, 41.0f, 48.0f, 53.0f, 55.0f } };
constexpr float shortThreshold[10] = { 0.02f, 0.05f, 0.1f, 0.16f, 0.23f, 0.31f, 0.42f, 0.55f, 0.7f, 0.84f };

constexpr float longGain[2][6] = { { -0.72f, 0.66f, -0.38f, 0.32f, -0.15f, 0.12f },
                                   { 0.7f, -0.64f, 0.36f, -0.3f, 0.14f, -0.1f } };
constexpr float longDepthMs[2][6] = { { 8.0f, 11.5f, 15.5f, 20.0f, 25.5f, 31.0f },
                                      { 9.0f, 13.0f, 17.5f, 22.5f, 28.0f, 34.0f } };
constexpr float longBaseMs[2][6] = { { 32.0f, 46.0f, 62.0f, 82.0f, 104.0f, 126.0f },
                                     { 36.0f, 51.0f, 69.0f, 90.0f, 111.0f, 130.0f } };
constexpr float longWeight[6] = { 0.24f, 0.19f, 0.15f, 0.12f, 0.095f, 0.075f };

// Per-stage scale of the short bank: 1 at the centre position, up to 1.45 at the ends of the spread.
constexpr float shortScale[10] = { 1.45f, 1.0556f, 0.7407f, 0.4444f, 0.3f, 0.3f, 0.4444f, 0.7407f, 1.0556f, 1.45f };

struct WeaveAmounts
{
    float a, b, c, p;
};

forcedinline WeaveAmounts weaveAmounts (float r) noexcept
{
    const float x = clamp01 (r);
    // Away from the curves' overlaps only one of them moves (the others sit exactly on 0 or 1
    // there): that one alone, with the arithmetic of the general form below.
    if (x > 0.46f && x < 0.72f)
        return { smoothstep ((x - 0.4f) / 0.35f), 0.0f, 1.0f, 1.0f };
    if (x > 0.16f && x < 0.4f)
        return { 0.0f, 0.0f, smoothstep ((x - 0.1f) / 0.35f), 1.0f };
    if (x > 0.76f)
        return { 1.0f, smoothstep ((x - 0.72f) / 0.28f), 1.0f, 1.0f };
    if (x < 0.1f)
        return { 0.0f, 0.0f, 0.0f, smoothstep (x / 0.15f) };
#if DRAVMOK_HAS_FLOAT4
    // The four curves side by side: one division for all of them, the same arithmetic per lane.
    const Float4 u = (Float4 { x, x, x, x } - Float4 { 0.4f, 0.72f, 0.1f, 0.0f }) / Float4 { 0.35f, 0.28f, 0.35f, 0.15f };
    const Float4 t = select4 (u < 0.0f, Float4 {}, select4 (u > 1.0f, Float4 {} + 1.0f, u));
    const Float4 s = (3.0f - 2.0f * t) * t * t;
    return { s[0], s[1], s[2], s[3] };
#else
    return { smoothstep ((x - 0.4f) / 0.35f), smoothstep ((x - 0.72f) / 0.28f), smoothstep ((x - 0.1f) / 0.35f),
             smoothstep (x / 0.15f) };
#endif
}

float msToSamples (float ms, float fs) noexcept { return ms * fs / 1000.0f; }

// Crossfade lengths of the two banks (samples).
float shortFadeSamples (float fs) noexcept { return (float) juce::jmax (1, (int) std::lround (fs * 0.045f)); }
float longFadeSamples (float fs) noexcept { return (float) juce::jmax (1, (int) std::lround (fs * 0.06f)); }

// Equal-power crossfade weights of a fade of `length` samples with `remaining` samples to go.
void fillFadeTable (WeaveFadeTable& table, float length)
{
    const auto n = (size_t) length + 1;
    table.weights.assign (2 * n, 0.0f);
    table.weights[0] = 1.0f;
    for (size_t r = 1; r < n; ++r)
    {
        const float progress = clamp01 (1.0f - (float) r / length);
        const float theta = smoothstep (progress) * juce::MathConstants<float>::halfPi;
        table.weights[2 * r] = std::cos (theta);
        table.weights[2 * r + 1] = std::sin (theta);
    }
}

} // namespace

void dravmok::initialiseStageTables (ChorusEngine& engine, int e) noexcept
{
    auto& sb = engine.shortBank;
    for (int k = 0; k < ChorusEngine::numShortStages; ++k)
    {
        sb.gain[k] = shortGain[e][k];
        sb.depthMs[k] = shortDepthMs[e][k];
        sb.baseMs[k] = shortBaseMs[e][k];
        sb.rateGroup[k] = k % 3;
        const float kf = (float) k;
        switch (sb.rateGroup[k])
        {
            case 0: sb.rateA[k] = 0.02f + 0.006f * kf; sb.rateB[k] = 0.03f + 0.004f * (10.0f - kf); break;
            case 1: sb.rateA[k] = 0.09f + 0.031f * kf; sb.rateB[k] = 0.07f; break;
            default: sb.rateA[k] = 0.43f + 0.08f * kf; sb.rateB[k] = 0.32f + 0.046f * kf; break;
        }
    }
    auto& lb = engine.longBank;
    for (int k = 0; k < ChorusEngine::numLongStages; ++k)
    {
        lb.gain[k] = longGain[e][k];
        lb.depthMs[k] = longDepthMs[e][k];
        lb.baseMs[k] = longBaseMs[e][k];
        lb.rateGroup[k] = 0;
        lb.rateA[k] = 0.02f + 0.006f * (float) k;
        lb.rateB[k] = 0.038f + 0.008f * (float) k;
    }
}

void dravmok::prepareWeaveFades (ChorusEngine& engine, WeaveFadeTable (&tables)[2], float sampleRate)
{
    engine.weaveShortFade = shortFadeSamples (sampleRate);
    engine.weaveLongFade = longFadeSamples (sampleRate);
    fillFadeTable (tables[0], engine.weaveShortFade);
    fillFadeTable (tables[1], engine.weaveLongFade);
}

void dravmok::designHighPass80 (ChorusEngine::Biquad& record, double sampleRate, double cutoff, double q) noexcept
{
    const double fc = juce::jlimit (10.0, juce::jmax (10.0, 0.45 * sampleRate), cutoff);
    const double Q = juce::jmax (0.1, q);
    const double w = juce::MathConstants<double>::twoPi * fc / sampleRate;
    const double alpha = std::sin (w) / (2.0 * Q);
    const double a0 = 1.0 + alpha;
    const double cw = std::cos (w);
    record.b0 = record.b2 = (float) ((1.0 + cw) / 2.0 / a0);
    record.b1 = (float) (-(1.0 + cw) / a0);
    record.a1 = (float) (-2.0 * cw / a0);
    record.a2 = (float) ((1.0 - alpha) / a0);
}


//==============================================================================
void DravMOKSignalPath::weaveChunkUpdate (ChorusEngine& engine) noexcept
{
    const auto w = weaveAmounts (engine.reactSlow.getCurrentValue());
    aimSmoother (engine.weaveDiffusion, w.a * (0.46f + 0.28f * w.b));
    aimSmoother (engine.weaveDriveMix, 0.12f * w.c + 0.26f * w.b);
    aimSmoother (engine.weaveDrive, 1.0f + 0.26f * w.c + 0.72f * w.b);
    aimSmoother (engine.weaveFeedback, 0.115f * w.b);
}

namespace
{
// Clears up to maxFloats more of the diffuser rings (SIZE_MAX: all that is left).
void clearDiffuserSlice (ChorusEngine& engine, size_t maxFloats) noexcept
{
    size_t start = 0;
    for (auto& d : engine.diffusers)
    {
        const size_t end = start + d.getMemoryBytes() / sizeof (float); // the ring and its copy of the first three
        if (engine.diffusersCleared < end && maxFloats > 0)
        {
            const size_t from = juce::jmax (engine.diffusersCleared, start);
            const size_t n = juce::jmin (end - from, maxFloats);
            std::fill (d.getRing() + (from - start), d.getRing() + (from - start + n), 0.0f);
            maxFloats -= n;
            engine.diffusersCleared = from + n;
        }
        start = end;
    }
}

// Lands every glide of a pair section that has not run since its last reset back on the value
// that reset gave it, as the reset would.
void restartPairGlides (ChorusPairSection& s) noexcept
{
    for (auto* sm : { &s.rate, &s.depth, &s.centreMs, &s.feedback, &s.stereoAmount, &s.tone, &s.drive, &s.blend })
        setSmoother (*sm, sm->getCurrentValue());
    s.resting = false;
}

// Bit k set where lane k tests its targets.
template <typename Bank>
int checkLanes (const Bank& bank) noexcept
{
    int m = 0;
#if DRAVMOK_WEAVE_SSE
    for (int k = 0; k < Bank::lanes; k += 4)
        m |= _mm_movemask_ps (_mm_cmpgt_ps (_mm_load_ps (bank.targetCheck + k), _mm_setzero_ps())) << k;
#else
    for (int k = 0; k < Bank::lanes; ++k)
        m |= (bank.targetCheck[k] > 0.0f ? 1 : 0) << k;
#endif
    return m;
}
} // namespace

void DravMOKSignalPath::weaveActivate (int e) noexcept
{
    auto& engine = engines[(size_t) e];
    const float fs = sampleRate;
    const int holdLength = juce::jmax (1, (int) std::lround (fs * 0.15f));
    const float r = clamp01 (engine.reactSlow.getCurrentValue());
    const bool idle = r <= 0.0005f;

    bool active;
    if (! idle)
    {
        engine.weaveHold = holdLength;
        active = true;
    }
    else
    {
        active = engine.weaveHold > 0;
    }

    const auto w = weaveAmounts (r);
    const float N = (float) (maxDelaySamples - 1);

    const bool waking = active && ! engine.weaveReady;
    if (waking)
    {
        // Waking: start from silent lines so nothing from an earlier run reappears.
        const float sN = clamp01 (engine.spaceMs.getCurrentValue() / 150.0f);
        auto& sb = engine.shortBank;
        sb.makeSilent();
        for (int k = 0; k < ChorusEngine::numShortStages; ++k)
        {
            sb.level.set (k, 0.0f);
            const float kf = (float) k;
            const float centre = sb.depthMs[k] + (sb.baseMs[k] - sb.depthMs[k]) * (0.35f * w.c + 0.65f * w.a);
            sb.delayA[k] = sb.pendingA[k] = juce::jlimit (1.0f, N, msToSamples (0.08f * kf * sN + 0.12f * sb.gain[k] + centre, fs));
            sb.delayB[k] = sb.pendingB[k] = juce::jlimit (1.0f, N, msToSamples (centre - 0.1f * sb.gain[k] + 0.07f * (10.0f - kf) * sN, fs));
            sb.fadeRemaining[k] = 0.0f;
            sb.fadeLength[k] = 1.0f;
        }
        auto& lb = engine.longBank;
        lb.makeSilent();
        for (int k = 0; k < ChorusEngine::numLongStages; ++k)
        {
            lb.level.set (k, 0.0f);
            const float kf = (float) k;
            const float centre = lb.depthMs[k] + (lb.baseMs[k] - lb.depthMs[k]) * w.a;
            lb.delayA[k] = lb.pendingA[k] = juce::jlimit (1.0f, N, msToSamples (0.55f * kf * sN + centre, fs));
            lb.delayB[k] = lb.pendingB[k] = juce::jlimit (1.0f, N, msToSamples (0.48f * (6.0f - kf) * sN + centre, fs));
            lb.fadeRemaining[k] = 0.0f;
            lb.fadeLength[k] = 1.0f;
        }
        clearDiffuserSlice (engine, SIZE_MAX);
        for (int i = 0; i < 4; ++i)
        {
            engine.diffusers[i].setPositions (0);
            engine.diffuserReads[i] = engine.diffusers[i].resolveRead (engine.diffuserDelays[i]);
        }
        for (auto& hp : engine.weaveHighPass)
            hp.reset();
        // A pair section that has not run since its last reset only needs its glides restarted
        // from where that reset put them (their values have not moved since); clearing its lines
        // again would cost a megabyte of writes at high rates.
        if (engine.pairSectionRan)
            resetChorusPairSection (engine.pairSection);
        else
            restartPairGlides (engine.pairSection);
        // The reset put the pair back on its construction settings; aim it again at this chunk's
        // settings so the wake does not depend on where the host's blocks fall.
        updateChorusPairSection (engine.pairSection, r, computeBaseLfoRate (e), engine.pairSection.stereo);
        engine.longSumL = engine.longSumR = 0.0f;
        engine.weaveFeedbackL = engine.weaveFeedbackR = 0.0f;
        for (auto& row : engine.weaveTailState)
            std::fill (row, row + 4, 0.0f);
        for (int c = 0; c < 2; ++c)
        {
            const auto& hp = engine.weaveHighPass[c];
            const float coeffs[5] = { hp.b0, hp.b1, hp.b2, hp.a1, hp.a2 };
            for (int j = 0; j < 5; ++j)
                engine.weaveTailCoeffs[j][c] = coeffs[j];
        }
        engine.weaveDiffuserPos = 0;
        for (int i = 1; i < 4; ++i)
            jassert (engine.diffusers[i].sharesLayoutWith (engine.diffusers[0]));
        engine.weaveControlCountdown = 0;
        engine.lastWeaveR = -1.0f; // the remembered steps belong to the rate of an earlier run
        setSmoother (engine.weaveFade, 0.0f);
        aimSmoother (engine.weaveFade, 1.0f);
        engine.weaveReady = true;
    }

    if (! active)
    {
        engine.weaveReady = false;
        setSmoother (engine.weaveFade, 0.0f);
        // Asleep, the lines are not touched: clear them a slice at a time for the next wake.
        constexpr size_t sliceFloats = 16384;
        engine.shortBank.clearSlice (sliceFloats);
        engine.longBank.clearSlice (sliceFloats);
        clearDiffuserSlice (engine, sliceFloats);
    }
    else
    {
        engine.shortBank.markWritten();
        engine.longBank.markWritten();
        engine.diffusersCleared = 0;
        engine.pairSectionRan = true;
    }

    engine.weaveActive = active;
    engine.weaveIdleChunk = idle;
    // A new chunk may have moved the Weave amount or Space: unless both are where the last control
    // point found the quiet stages (the Weave amount at rest), targets are checked every sample again.
    const bool checksHold = active && ! waking && engine.checksValid && ! engine.reactSlow.isSmoothing()
                            && engine.reactSlow.getCurrentValue() == engine.checkedReact
                            && engine.spaceMs.getCurrentValue() == engine.checkedSpace;
    engine.checksValid = checksHold;
    if (! checksHold)
    {
        for (int k = 0; k < ChorusEngine::numShortStages; ++k)
            engine.shortBank.targetCheck[k] = 1.0f;
        for (int k = 0; k < ChorusEngine::numLongStages; ++k)
            engine.longBank.targetCheck[k] = 1.0f;
        engine.weaveShortCheckLanes = checkLanes (engine.shortBank);
        engine.weaveLongCheckLanes = checkLanes (engine.longBank);
    }
    aimSmoother (engine.weaveFade, r > 0.0005f ? 1.0f : 0.0f);
    // Space has taken its steps for the chunk already; the rate and the line length hold.
    engine.weaveSpaceNorm = clamp01 (engine.spaceMs.getCurrentValue() / 150.0f);
    engine.weaveThreshold = juce::jmax (fs * 0.00025f, 1.0f);
    engine.weaveMaxDelay = N;

    float sumSquares = 0.0f;
    for (int k = 0; k < ChorusEngine::numShortStages; ++k)
    {
        const float ek = smoothstep ((r - shortThreshold[k]) / 0.1f);
        engine.shortBank.level.aim (k, r > 0.0005f ? ek : 0.0f);
        const float scale = shortScale[k];
        sumSquares += scale * scale * ek * ek;
    }
    aimSmoother (engine.shortBankNorm, 1.0f / std::sqrt (juce::jmax (sumSquares, 1.0f)));

    for (int k = 0; k < ChorusEngine::numLongStages; ++k)
        engine.longBank.level.aim (k, r > 0.0005f ? smoothstep ((r - (0.26f + 0.095f * (float) k)) / 0.16f) : 0.0f);
}

namespace
{
// The stage modulators run at a few Hz at most; their values are computed exactly every
// weaveControlInterval samples and interpolated linearly in between (the delay-time error this
// leaves is far below a hundredth of a sample). The interval counts the network's own samples
// since it woke, so where the host's blocks fall does not matter.
constexpr int weaveControlInterval = 16;

template <int lanes>
void aimRamp (LaneRamp<lanes>& r, int k, float now, float ahead) noexcept
{
    r.value[k] = now;
    r.step[k] = (ahead - now) * (1.0f / (float) weaveControlInterval);
}

void aimRamp (ControlRamp& r, float now, float ahead) noexcept
{
    r.value = now;
    r.step = (ahead - now) * (1.0f / (float) weaveControlInterval);
}

// Inputs of the stage values that belong to the whole network at one instant.
struct NetworkState
{
    WeaveAmounts w;
    float lfoA, lfoB, sN, sx, fs, N;
};

// lfoA, lfoB: the network LFOs' values (sin2Pi of their phases).
NetworkState networkState (const WeaveAmounts& w, float lfoA, float lfoB, float sN, float detune, float fs, float N) noexcept
{
    const float x = clamp01 ((1.0f + 0.25f * w.c + 0.65f * w.b) * detune);
    return { w, lfoA, lfoB, sN, smoothstep (x), fs, N };
}

//==============================================================================
// Per-lane constants of the per-sample bank step (padding lanes stay zero).
template <int lanes, int count>
struct LaneTables
{
    LaneTables (bool shortBank)
    {
        for (int k = 0; k < count; ++k)
        {
            const float kf = (float) k;
            live[k] = 1.0f;
            // g follows lfoA on even stages and -lfoB on odd ones (short bank).
            selA[k] = (k & 1) ? 0.0f : 1.0f;
            selB[k] = (k & 1) ? -1.0f : 0.0f;
            spaceA[k] = shortBank ? 0.08f * kf : 0.55f * kf;
            spaceB[k] = shortBank ? 0.07f * (10.0f - kf) : 0.48f * (6.0f - kf);
            const int group = shortBank ? k % 3 : 0;
            addAb[k] = shortBank ? (group == 0 ? 0.012f : (group == 2 ? 0.105f : 0.0f)) : 0.01f;
            addAc[k] = shortBank && group == 1 ? 0.065f : 0.0f;
            addBg[k] = shortBank && group == 1 ? 0.13f : 0.0f;
            odd[k] = (k & 1) ? 1.0f : 0.0f;
            group0[k] = group == 0 ? 1.0f : 0.0f;
            group1[k] = group == 1 ? 1.0f : 0.0f;
            index[k] = kf;
            spreadPos[k] = std::abs (2.0f * kf / 9.0f - 1.0f);
            scale[k] = shortBank ? shortScale[k] : longWeight[k];
        }
    }
    alignas (16) float live[lanes] {}, selA[lanes] {}, selB[lanes] {}, spaceA[lanes] {}, spaceB[lanes] {},
        addAb[lanes] {}, addAc[lanes] {}, addBg[lanes] {};
    // For the control points: odd stages, rate groups 0 and 1 (1 = yes), the stage number, its
    // distance from the centre of the short bank's spread and its fixed output scale.
    alignas (16) float odd[lanes] {}, group0[lanes] {}, group1[lanes] {}, index[lanes] {}, spreadPos[lanes] {},
        scale[lanes] {};
};

using ShortBank = StageBank<ChorusEngine::numShortStages>;
using LongBank = StageBank<ChorusEngine::numLongStages>;
const LaneTables<ShortBank::lanes, ShortBank::count> shortLanes (true);
const LaneTables<LongBank::lanes, LongBank::count> longLanes (false);

// The short stages' first modulator steps, the only per-sample steps that follow from c.
void weaveShortSteps (ChorusEngine& engine, float b, float c, float invFs) noexcept
{
    const auto& sb = engine.shortBank;
#if DRAVMOK_HAS_FLOAT4
    // Four lanes at a time, each with the arithmetic of the loop below.
    static_assert (ShortBank::lanes % 4 == 0, "whole vectors");
    for (int k = 0; k < ShortBank::lanes; k += 4)
        store4 (engine.weaveShortIncA + k,
                (load4 (sb.rateA + k) + (load4 (shortLanes.addAb + k) * b + load4 (shortLanes.addAc + k) * c)) * invFs);
#else
    for (int k = 0; k < ShortBank::lanes; ++k)
        engine.weaveShortIncA[k] = (sb.rateA[k] + (shortLanes.addAb[k] * b + shortLanes.addAc[k] * c)) * invFs;
#endif
}

// The per-sample steps and gains that follow from the Weave amounts b and c (and the rate).
void weaveSteps (ChorusEngine& engine, float b, float c, float invFs) noexcept
{
    const auto& lb = engine.longBank;
    engine.weaveNetIncA = (0.019f + 0.01f * b) * invFs;
    engine.weaveNetIncB = (0.03f + 0.012f * b) * invFs;
    engine.weavePlacementDepth = 0.045f + 0.105f * b;
    weaveShortSteps (engine, b, c, invFs);
#if DRAVMOK_HAS_FLOAT4
    static_assert (LongBank::lanes % 4 == 0, "whole vectors");
    for (int k = 0; k < LongBank::lanes; k += 4)
    {
        store4 (engine.weaveLongIncA + k, (load4 (lb.rateA + k) + load4 (longLanes.addAb + k) * b) * invFs);
        store4 (engine.weaveLongIncB + k, load4 (lb.rateB + k) * invFs);
    }
#else
    for (int k = 0; k < LongBank::lanes; ++k)
    {
        engine.weaveLongIncA[k] = (lb.rateA[k] + longLanes.addAb[k] * b) * invFs;
        engine.weaveLongIncB[k] = lb.rateB[k] * invFs;
    }
#endif
    engine.weaveDiffuserGain[0] = juce::jlimit (0.0f, 0.7f, 0.31f + 0.06f * b);
    engine.weaveDiffuserGain[1] = juce::jlimit (0.0f, 0.7f, 0.29f + 0.07f * b);
    engine.weaveDiffuserGain[2] = juce::jlimit (0.0f, 0.7f, 0.24f + 0.07f * b);
    engine.weaveDiffuserGain[3] = juce::jlimit (0.0f, 0.7f, 0.22f + 0.08f * b);
    for (int i = 0; i < 2; ++i)
    {
        engine.weaveDiffuserGainPairs[i][0] = engine.weaveDiffuserGain[2 * i];
        engine.weaveDiffuserGainPairs[i][1] = engine.weaveDiffuserGain[2 * i + 1];
    }
}

// jlimit (lo, hi, x) of every lane (lo <= hi), as one min and one max per four lanes.
template <int lanes>
inline void limitLanes (float lo, float hi, float* x) noexcept
{
#if DRAVMOK_WEAVE_SSE
    static_assert (lanes % 4 == 0, "whole vectors");
    const __m128 l = _mm_set1_ps (lo), h = _mm_set1_ps (hi);
    for (int k = 0; k < lanes; k += 4)
        _mm_store_ps (x + k, _mm_max_ps (l, _mm_min_ps (h, _mm_load_ps (x + k))));
#else
    for (int k = 0; k < lanes; ++k)
        x[k] = juce::jlimit (lo, hi, x[k]);
#endif
}

// The slow values of every lane of a bank at one instant: modulation offsets (samples), input
// cross-mix, A/B blend and the left/right output weights.
template <int lanes>
struct LaneValues
{
    alignas (16) float modA[lanes], modB[lanes], crossMix[lanes], blend[lanes], weightL[lanes], weightR[lanes];
};

template <typename Bank, int lanes>
void setRamps (Bank& bank, const LaneValues<lanes>& now, const LaneValues<lanes>& ahead) noexcept
{
#if DRAVMOK_HAS_FLOAT4
    // Whole vectors; the padding lanes' values are finite and their lines silent.
    auto aim = [] (LaneRamp<lanes>& r, const float* a, const float* b) {
        for (int k = 0; k < lanes; k += 4)
        {
            const Float4 v = load4 (a + k);
            store4 (r.value + k, v);
            store4 (r.step + k, (load4 (b + k) - v) * (1.0f / (float) weaveControlInterval));
        }
    };
    aim (bank.modA, now.modA, ahead.modA);
    aim (bank.modB, now.modB, ahead.modB);
    aim (bank.crossMix, now.crossMix, ahead.crossMix);
    aim (bank.blend, now.blend, ahead.blend);
    aim (bank.weightL, now.weightL, ahead.weightL);
    aim (bank.weightR, now.weightR, ahead.weightR);
#else
    for (int k = 0; k < Bank::count; ++k)
    {
        aimRamp (bank.modA, k, now.modA[k], ahead.modA[k]);
        aimRamp (bank.modB, k, now.modB[k], ahead.modB[k]);
        aimRamp (bank.crossMix, k, now.crossMix[k], ahead.crossMix[k]);
        aimRamp (bank.blend, k, now.blend[k], ahead.blend[k]);
        aimRamp (bank.weightL, k, now.weightL[k], ahead.weightL[k]);
        aimRamp (bank.weightR, k, now.weightR[k], ahead.weightR[k]);
    }
#endif
}

// sin2Pi of every lane.
template <int lanes>
inline void sin2PiLanes (const float* x, float* out) noexcept
{
#if DRAVMOK_HAS_FLOAT4
    static_assert (lanes % 4 == 0, "whole vectors");
    for (int k = 0; k < lanes; k += 4)
        store4 (out + k, sin2Pi4 (load4 (x + k)));
#else
    for (int k = 0; k < lanes; ++k)
        out[k] = sin2Pi (x[k]);
#endif
}

// advancePhase of every lane by its step.
template <int lanes>
inline void advancePhases (const float* phase, const float* step, float* out) noexcept
{
#if DRAVMOK_HAS_FLOAT4
    static_assert (lanes % 4 == 0, "whole vectors");
    for (int k = 0; k < lanes; k += 4)
    {
        const Float4 p = load4 (phase + k) + load4 (step + k);
        Float4 f = p - floor4 (p);
        f = select4 (f < 0.0f, f + 1.0f, f);
        f = select4 (f >= 1.0f, Float4 {}, f);
        store4 (out + k, select4 (p >= 1.0f, f, p));
    }
#else
    for (int k = 0; k < lanes; ++k)
    {
        const float p = phase[k] + step[k];
        const float t = (float) (int) p;
        float f = p - (t > p ? t - 1.0f : t);
        f = f < 0.0f ? f + 1.0f : f;
        f = f >= 1.0f ? 0.0f : f;
        out[k] = p >= 1.0f ? f : p;
    }
#endif
}

// The placement g of every short stage: lfoA on even stages, -lfoB on odd ones, around its gain.
void shortLaneG (const ShortBank& sb, const NetworkState& n, float* g) noexcept
{
    const float depth = 0.045f + 0.105f * n.w.b;
#if DRAVMOK_HAS_FLOAT4
    // Four lanes at a time, each with the arithmetic of the loop below.
    static_assert (ShortBank::lanes % 4 == 0, "whole vectors");
    const float b = -n.lfoB, a = n.lfoA;
    const Float4 odd { b, b, b, b }, even { a, a, a, a };
    for (int k = 0; k < ShortBank::lanes; k += 4)
        store4 (g + k, select4 (load4 (shortLanes.odd + k) > 0.0f, odd, even) * depth + load4 (sb.gain + k));
#else
    for (int k = 0; k < ShortBank::lanes; ++k)
        g[k] = (shortLanes.odd[k] > 0.0f ? -n.lfoB : n.lfoA) * depth + sb.gain[k];
#endif
    limitLanes<ShortBank::lanes> (-0.94f, 0.94f, g);
}

// Target times (ms) kept inside loMs..hiMs, then in samples kept inside 1..N.
template <int lanes>
void targetsToSamples (float loMs, float hiMs, float fs, float N, float* dA, float* dB) noexcept
{
    limitLanes<lanes> (loMs, hiMs, dA);
    limitLanes<lanes> (loMs, hiMs, dB);
#if DRAVMOK_HAS_FLOAT4
    // Four lanes at a time, each with msToSamples' arithmetic.
    static_assert (lanes % 4 == 0, "whole vectors");
    for (int k = 0; k < lanes; k += 4)
    {
        store4 (dA + k, load4 (dA + k) * fs / 1000.0f);
        store4 (dB + k, load4 (dB + k) * fs / 1000.0f);
    }
#else
    for (int k = 0; k < lanes; ++k)
    {
        dA[k] = msToSamples (dA[k], fs);
        dB[k] = msToSamples (dB[k], fs);
    }
#endif
    limitLanes<lanes> (1.0f, N, dA);
    limitLanes<lanes> (1.0f, N, dB);
}

// The delay times (samples) a stage is faded to when they move.
void shortLaneTargets (const ShortBank& sb, const float* g, float centreMix, float sN, float fs, float N, float* dA,
                       float* dB) noexcept
{
    constexpr int SL = ShortBank::lanes;
#if DRAVMOK_HAS_FLOAT4
    // Four lanes at a time, each with the arithmetic of the loop below.
    for (int k = 0; k < SL; k += 4)
    {
        const Float4 depth = load4 (sb.depthMs + k), gk = load4 (g + k);
        const Float4 centre = depth + (load4 (sb.baseMs + k) - depth) * centreMix;
        store4 (dA + k, load4 (shortLanes.spaceA + k) * sN + 0.12f * gk + centre);
        store4 (dB + k, centre - 0.1f * gk + load4 (shortLanes.spaceB + k) * sN);
    }
#else
    for (int k = 0; k < SL; ++k)
    {
        const float centre = sb.depthMs[k] + (sb.baseMs[k] - sb.depthMs[k]) * centreMix;
        dA[k] = shortLanes.spaceA[k] * sN + 0.12f * g[k] + centre;
        dB[k] = centre - 0.1f * g[k] + shortLanes.spaceB[k] * sN;
    }
#endif
    targetsToSamples<SL> (1.5f, 56.0f, fs, N, dA, dB);
}

void longLaneTargets (const LongBank& lb, float a, float sN, float fs, float N, float* dA, float* dB) noexcept
{
    constexpr int LL = LongBank::lanes;
#if DRAVMOK_HAS_FLOAT4
    // Four lanes at a time, each with the arithmetic of the loop below.
    for (int k = 0; k < LL; k += 4)
    {
        const Float4 depth = load4 (lb.depthMs + k);
        const Float4 centre = depth + (load4 (lb.baseMs + k) - depth) * a;
        store4 (dA + k, load4 (longLanes.spaceA + k) * sN + centre);
        store4 (dB + k, load4 (longLanes.spaceB + k) * sN + centre);
    }
#else
    for (int k = 0; k < LL; ++k)
    {
        const float centre = lb.depthMs[k] + (lb.baseMs[k] - lb.depthMs[k]) * a;
        dA[k] = longLanes.spaceA[k] * sN + centre;
        dB[k] = longLanes.spaceB[k] * sN + centre;
    }
#endif
    targetsToSamples<LL> (8.0f, 130.0f, fs, N, dA, dB);
}

// A stage is quiet when no fade runs and both pairs of targets stay inside the limit: with the
// Weave amount at rest it need not test its targets until the next control point. Sets which
// stages test them (live ones that are not quiet).
template <typename Bank>
void laneQuiet (Bank& bank, const float* live, const float* a0, const float* b0, const float* a1, const float* b1,
                float limit) noexcept
{
#if DRAVMOK_HAS_FLOAT4
    for (int k = 0; k < Bank::lanes; k += 4)
    {
        const Float4 dA = load4 (bank.delayA + k), dB = load4 (bank.delayB + k);
        const Int4 quiet = (load4 (bank.fadeRemaining + k) < 1.0f) & (abs4 (load4 (a0 + k) - dA) < limit)
                           & (abs4 (load4 (b0 + k) - dB) < limit) & (abs4 (load4 (a1 + k) - dA) < limit)
                           & (abs4 (load4 (b1 + k) - dB) < limit);
        store4 (bank.targetCheck + k, select4 (quiet, Float4 {}, load4 (live + k)));
    }
#else
    for (int k = 0; k < Bank::lanes; ++k)
    {
        const bool quiet = bank.fadeRemaining[k] < 1.0f && std::abs (a0[k] - bank.delayA[k]) < limit
                           && std::abs (b0[k] - bank.delayB[k]) < limit && std::abs (a1[k] - bank.delayA[k]) < limit
                           && std::abs (b1[k] - bank.delayB[k]) < limit;
        bank.targetCheck[k] = quiet ? 0.0f : live[k];
    }
#endif
}

// The slow values of the short stages with placements g and modulator phases (already stepped).
void shortLaneValues (const float* g, const float* phaseA, const float* phaseB, const NetworkState& n,
                      LaneValues<ShortBank::lanes>& v) noexcept
{
    constexpr int SL = ShortBank::lanes;
    const auto& w = n.w;
    alignas (16) float sA[SL], sB[SL], o[SL] {};
    sin2PiLanes<SL> (phaseA, sA);
    sin2PiLanes<SL> (phaseB, sB);
    const float drive = 1.0f + 0.4f * w.b;
#if DRAVMOK_HAS_FLOAT4
    // fastTanh of every stage: the exponentials one by one (the library's, to the bit), the rest
    // four lanes at a time.
    alignas (16) float ex[SL];
    for (int k = 0; k < SL; k += 4)
    {
        const Float4 x = (0.72f * load4 (sA + k) + 0.28f * load4 (sB + k)) * drive;
        store4 (ex + k, 2.0f * select4 (x < -9.0f, Float4 {} - 9.0f, select4 (9.0f < x, Float4 {} + 9.0f, x)));
    }
    for (int k = 0; k < ShortBank::count; ++k)
        ex[k] = std::exp (ex[k]);
    for (int k = 0; k < SL; k += 4)
    {
        const Float4 e = load4 (ex + k);
        store4 (o + k, (e - 1.0f) / (e + 1.0f));
    }
    for (int k = ShortBank::count; k < SL; ++k)
        o[k] = 0.0f;
#else
    for (int k = 0; k < ShortBank::count; ++k)
        o[k] = fastTanh ((0.72f * sA[k] + 0.28f * sB[k]) * drive);
#endif

    const float L0 = 0.1f + 0.7f * w.a;
    const float L1 = 0.3f + 1.35f * w.c + 0.95f * w.b;
    const float L2 = 0.05f + 0.35f * w.c + 0.7f * w.b;
    const float msScale = n.fs / 1000.0f;
    const float gpScale = 0.58f + 0.28f * w.p;
    const float scaleB = 1.0f + 0.2f * w.b;
    for (int k = 0; k < SL; ++k)
    {
        const float spreadAmt = clamp01 (n.sx * shortLanes.spreadPos[k]);
        const float L = shortLanes.group0[k] > 0.0f ? L0 : (shortLanes.group1[k] > 0.0f ? L1 : L2);
        const float depthMsNow = (0.95f * spreadAmt + 0.45f) * L;
        const float gp = gpScale * g[k];
        const float ag = std::abs (g[k]);
        const float e = 0.035f + 0.025f * (1.0f - ag) + 0.03f * w.a;
        const float scale = shortLanes.scale[k] * scaleB / (1.0f + e);
        v.modA[k] = o[k] * depthMsNow * msScale;
        v.modB[k] = -o[k] * depthMsNow * 0.82f * msScale;
        v.crossMix[k] = 0.08f + 0.08f * ag + 0.07f * w.a;
        v.blend[k] = e;
        v.weightL[k] = std::sqrt ((1.0f - gp) * 0.5f) * scale;
        v.weightR[k] = std::sqrt ((1.0f + gp) * 0.5f) * scale;
    }
}

// The slow values of the long stages with modulator phases (before their step).
void longLaneValues (const LongBank& lb, const float* phaseA, const float* phaseB, const NetworkState& n,
                     LaneValues<LongBank::lanes>& v) noexcept
{
    constexpr int LL = LongBank::lanes;
    const auto& w = n.w;
    alignas (16) float sA[LL], sB[LL], twiceB[LL], gl[LL];
    for (int k = 0; k < LL; ++k)
        twiceB[k] = 2.0f * phaseB[k];
    sin2PiLanes<LL> (phaseA, sA);
    sin2PiLanes<LL> (twiceB, sB);
    const float depth = 0.035f + 0.095f * w.b;
    for (int k = 0; k < LL; ++k)
        gl[k] = (longLanes.odd[k] > 0.0f ? n.lfoA : -n.lfoB) * depth + lb.gain[k];
    limitLanes<LL> (-0.94f, 0.94f, gl);
    const float msScale = n.fs / 1000.0f;
    const float spanA = 0.4f + 2.2f * w.a + 1.4f * w.b;
    const float spanB = 0.35f + 2.0f * w.a + 1.25f * w.b;
    for (int k = 0; k < LL; ++k)
    {
        const float kf = longLanes.index[k];
        const float g = gl[k];
        const float u = 0.75f * sA[k] - 0.25f * sB[k];
        const float e = 0.1f + 0.02f * kf + 0.08f * w.a;
        const float scale = longLanes.scale[k] / (1.0f + e);
        v.modA[k] = u * spanA * msScale;
        v.modB[k] = -u * spanB * msScale;
        v.crossMix[k] = 0.1f + 0.02f * kf + 0.045f * w.a;
        v.blend[k] = e;
        v.weightL[k] = std::sqrt ((1.0f - g) * 0.5f) * scale;
        v.weightR[k] = std::sqrt ((1.0f + g) * 0.5f) * scale;
    }
}

#if ! DRAVMOK_WEAVE_SSE
// Adds the bank's stage outputs (reads A, B) into sumL, sumR: placement weights, A/B blend and the
// stage level times gain; then moves the level glides and the control ramps on by one sample.
template <typename Bank>
inline void sumBank (Bank& bank, const float* A, const float* B, float gain, float& sumL, float& sumR) noexcept
{
    constexpr int lanes = Bank::lanes;
    bank.level.advance();
    alignas (16) float cL[lanes], cR[lanes];
    for (int k = 0; k < lanes; ++k)
    {
        const float g = gain * bank.level.current[k];
        const float e = bank.blend.value[k];
        cL[k] = bank.weightL.value[k] * (A[k] + e * B[k]) * g;
        cR[k] = bank.weightR.value[k] * (B[k] + e * A[k]) * g;
    }
    for (int k = 0; k < Bank::count; ++k)
    {
        sumL += cL[k];
        sumR += cR[k];
    }
    bank.modA.advance();
    bank.modB.advance();
    bank.crossMix.advance();
    bank.blend.advance();
    bank.weightL.advance();
    bank.weightR.advance();
}
#endif


// Steps the modulator phases of every lane: p + inc, wrapped into 0..1 (increments are tiny).
template <int lanes>
inline void stepPhases (float* phase, const float* inc) noexcept
{
#if DRAVMOK_WEAVE_SSE
    // p - 1 where it wrapped, p - 0 (the same p) elsewhere.
    static_assert (lanes % 4 == 0, "whole vectors");
    const __m128 one = _mm_set1_ps (1.0f);
    for (int k = 0; k < lanes; k += 4)
    {
        const __m128 p = _mm_add_ps (_mm_load_ps (phase + k), _mm_load_ps (inc + k));
        _mm_store_ps (phase + k, _mm_sub_ps (p, _mm_and_ps (_mm_cmpge_ps (p, one), one)));
    }
#else
    for (int k = 0; k < lanes; ++k)
    {
        const float p = phase[k] + inc[k];
        phase[k] = p >= 1.0f ? p - 1.0f : p;
    }
#endif
}

#if ! DRAVMOK_WEAVE_SSE
// Third-order Lagrange reads of one line per lane (line index = firstLine + lane) at the delays d.
template <typename Bank>
inline void readLanes (const Bank& bank, int firstLine, const float* d, float* out) noexcept
{
    constexpr int lanes = Bank::lanes;
    const float* base = bank.memory.data() + (size_t) firstLine * (size_t) bank.stride;
    const int pos = bank.pos, mask = bank.mask, stride = bank.stride;
    alignas (16) float frac[lanes], v0[lanes] {}, v1[lanes] {}, v2[lanes] {}, v3[lanes] {};
    alignas (16) int shiftedIndex[lanes];
    for (int k = 0; k < lanes; ++k)
    {
        const int di = (int) d[k];
        const float f = d[k] - (float) di;
        const bool shift = di >= 1;
        frac[k] = shift ? f + 1.0f : f;
        shiftedIndex[k] = shift ? di - 1 : di;
    }
    for (int k = 0; k < Bank::count; ++k)
    {
        const float* s = base + k * stride + ((pos + shiftedIndex[k]) & mask);
        v0[k] = s[0];
        v1[k] = s[1];
        v2[k] = s[2];
        v3[k] = s[3];
    }
    for (int k = 0; k < lanes; ++k)
    {
        const float f = frac[k];
        const float d1 = f - 1.0f, d2 = f - 2.0f, d3 = f - 3.0f;
        const float c1 = -d1 * d2 * d3 / 6.0f;
        const float c2 = d2 * d3 * 0.5f;
        const float c3 = -d1 * d3 * 0.5f;
        const float c4 = d1 * d2 / 6.0f;
        out[k] = v0[k] * c1 + f * (v1[k] * c2 + v2[k] * c3 + v3[k] * c4);
    }
}
#endif

// Bit k set where lane k has no fade running.
template <typename Bank>
inline int fadeFreeLanes (const Bank& bank) noexcept
{
    int m = 0;
#if DRAVMOK_WEAVE_SSE
    for (int k = 0; k < Bank::lanes; k += 4)
        m |= _mm_movemask_ps (_mm_cmplt_ps (_mm_load_ps (bank.fadeRemaining + k), _mm_set1_ps (1.0f))) << k;
#else
    for (int k = 0; k < Bank::lanes; ++k)
        m |= (bank.fadeRemaining[k] < 1.0f ? 1 : 0) << k;
#endif
    return m;
}

// Whether some stage tests its targets this sample (its bit set in `checking`) and has no fade
// running (only such a stage can start one).
template <typename Bank>
inline bool mayRetarget (const Bank& bank, int checking) noexcept
{
    return checking != 0 && (checking & fadeFreeLanes (bank)) != 0;
}

#if DRAVMOK_HAS_FLOAT4
// Whether some lane of a comparison result is set.
inline bool anyLane (Int4 m) noexcept
{
#if DRAVMOK_WEAVE_SSE
    return _mm_movemask_ps ((__m128) m) != 0;
#else
    return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
}
#endif

// A line delay kept inside 1..N and then inside what the line holds (0..lineMax). Both limits
// are monotonic, so together they keep d inside the second limit's images of 1 and N.
struct LineDelayLimits
{
    LineDelayLimits (float N, float lineMax) noexcept
        : lo (juce::jlimit (0.0f, lineMax, 1.0f)), hi (juce::jlimit (0.0f, lineMax, N))
    {
    }
    float lo, hi;
};

template <int lanes>
inline void limitLineDelays (const LineDelayLimits& limits, float* d) noexcept
{
    limitLanes<lanes> (limits.lo, limits.hi, d);
}

// Retargets: a stage that tests its targets (checkTargets > 0) and has no fade running starts a
// fade to them once either moved past the threshold.
template <typename Bank>
inline void startFades (Bank& bank, const float* targetA, const float* targetB, const float* checkTargets, float thr,
                        float fadeSamples) noexcept
{
    constexpr int lanes = Bank::lanes;
#if DRAVMOK_HAS_FLOAT4
    for (int k = 0; k < lanes; k += 4)
    {
        const Float4 tA = load4 (targetA + k), tB = load4 (targetB + k), left = load4 (bank.fadeRemaining + k);
        const Int4 start = (load4 (checkTargets + k) > 0.0f) & (left < 1.0f)
                           & ((abs4 (tA - load4 (bank.delayA + k)) > thr) | (abs4 (tB - load4 (bank.delayB + k)) > thr));
        if (! anyLane (start))
            continue;
        const Float4 fade = Float4 {} + fadeSamples;
        store4 (bank.pendingA + k, select4 (start, tA, load4 (bank.pendingA + k)));
        store4 (bank.pendingB + k, select4 (start, tB, load4 (bank.pendingB + k)));
        store4 (bank.fadeLength + k, select4 (start, fade, load4 (bank.fadeLength + k)));
        store4 (bank.fadeRemaining + k, select4 (start, fade, left));
    }
#else
    for (int k = 0; k < lanes; ++k)
    {
        const bool start = (checkTargets[k] > 0.0f) & (bank.fadeRemaining[k] < 1.0f)
                           & ((std::abs (targetA[k] - bank.delayA[k]) > thr) | (std::abs (targetB[k] - bank.delayB[k]) > thr));
        bank.pendingA[k] = start ? targetA[k] : bank.pendingA[k];
        bank.pendingB[k] = start ? targetB[k] : bank.pendingB[k];
        bank.fadeLength[k] = start ? fadeSamples : bank.fadeLength[k];
        bank.fadeRemaining[k] = start ? fadeSamples : bank.fadeRemaining[k];
    }
#endif
}

#if ! DRAVMOK_WEAVE_SSE
// One sample of a bank's lines: reads with any running crossfade, and writes inA/inB. A and B
// receive the reads.
template <typename Bank>
inline void stepBankLines (Bank& bank, const WeaveFadeTable& table, float N, const float* inA, const float* inB, float* A,
                           float* B) noexcept
{
    constexpr int lanes = Bank::lanes;
    const LineDelayLimits limits (N, (float) bank.maxDelay);

    alignas (16) float dA[lanes], dB[lanes];
    for (int k = 0; k < lanes; ++k)
    {
        dA[k] = bank.delayA[k] + bank.modA.value[k];
        dB[k] = bank.delayB[k] + bank.modB.value[k];
    }
    limitLineDelays<lanes> (limits, dA);
    limitLineDelays<lanes> (limits, dB);
    bool anyFade = false;
    for (int k = 0; k < lanes; ++k)
        anyFade = anyFade || bank.fadeRemaining[k] > 0.0f;
    readLanes (bank, 0, dA, A);
    readLanes (bank, Bank::count, dB, B);

    if (anyFade)
    {
        // Stages with a running fade blend in the reads at their pending delays; the weights come
        // from the table by the samples the fade has left.
        alignas (16) float pA[lanes], pB[lanes], RA[lanes], RB[lanes], cs[lanes], sn[lanes];
        for (int k = 0; k < lanes; ++k)
        {
            pA[k] = bank.pendingA[k] + bank.modA.value[k];
            pB[k] = bank.pendingB[k] + bank.modB.value[k];
        }
        limitLineDelays<lanes> (limits, pA);
        limitLineDelays<lanes> (limits, pB);
        readLanes (bank, 0, pA, RA);
        readLanes (bank, Bank::count, pB, RB);
        // The weights must match the library's cosine and sine to the bit: a stage that crosses
        // its retarget threshold a sample apart sounds different.
        alignas (16) int fadeIndex[lanes];
        for (int k = 0; k < lanes; ++k)
            fadeIndex[k] = bank.fadeRemaining[k] >= 1.0f ? (int) bank.fadeRemaining[k] : 0;
        const float* weights = table.weights.data();
        for (int k = 0; k < lanes; ++k)
        {
            cs[k] = weights[2 * fadeIndex[k]];
            sn[k] = weights[2 * fadeIndex[k] + 1];
        }
#if DRAVMOK_HAS_FLOAT4
        for (int k = 0; k < lanes; k += 4)
        {
            const Float4 remaining = load4 (bank.fadeRemaining + k), c = load4 (cs + k), n = load4 (sn + k);
            const Float4 a = load4 (A + k), b = load4 (B + k);
            const Int4 fading = remaining >= 1.0f;
            store4 (A + k, select4 (fading, a * c + load4 (RA + k) * n, a));
            store4 (B + k, select4 (fading, b * c + load4 (RB + k) * n, b));
            const Float4 left = remaining - 1.0f;
            const Int4 done = fading & (left <= 0.0f);
            store4 (bank.fadeRemaining + k, select4 (done, Float4 {}, select4 (fading, left, remaining)));
            if (anyLane (done))
            {
                store4 (bank.delayA + k, select4 (done, load4 (bank.pendingA + k), load4 (bank.delayA + k)));
                store4 (bank.delayB + k, select4 (done, load4 (bank.pendingB + k), load4 (bank.delayB + k)));
            }
        }
#else
        for (int k = 0; k < lanes; ++k)
        {
            const bool fading = bank.fadeRemaining[k] >= 1.0f;
            A[k] = fading ? A[k] * cs[k] + RA[k] * sn[k] : A[k];
            B[k] = fading ? B[k] * cs[k] + RB[k] * sn[k] : B[k];
            const float left = bank.fadeRemaining[k] - 1.0f;
            const bool done = fading & (left <= 0.0f);
            bank.fadeRemaining[k] = done ? 0.0f : (fading ? left : bank.fadeRemaining[k]);
            bank.delayA[k] = done ? bank.pendingA[k] : bank.delayA[k];
            bank.delayB[k] = done ? bank.pendingB[k] : bank.delayB[k];
        }
#endif
    }

    if (bank.pos >= 3)
    {
        // Away from the start of the ring no copy is kept: plain stores a line apart.
        const size_t stride = (size_t) bank.stride;
        float* a = bank.memory.data() + bank.pos;
        float* b = a + Bank::count * stride;
        for (int k = 0; k < Bank::count; ++k)
        {
            a[k * stride] = inA[k];
            b[k * stride] = inB[k];
        }
    }
    else
    {
        for (int k = 0; k < Bank::count; ++k)
        {
            bank.write (k, inA[k]);
            bank.write (Bank::count + k, inB[k]);
        }
    }
    bank.advance();
}
#endif
#if ! DRAVMOK_WEAVE_SSE
// One sample of a bank: the line inputs (the input cross-mix, plus the feedback on the long bank),
// the lines, and the stage outputs added into sumL, sumR.
template <bool feedback, typename Bank>
inline void stepBank (Bank& bank, const WeaveFadeTable& table, float N, float xL, float xR, float fbL, float fbR, float gain,
                      float& sumL, float& sumR) noexcept
{
    constexpr int lanes = Bank::lanes;
    alignas (16) float inA[lanes], inB[lanes], A[lanes], B[lanes];
    for (int k = 0; k < lanes; ++k)
    {
        const float kw = bank.crossMix.value[k];
        inA[k] = (1.0f - kw) * xL + kw * xR;
        inB[k] = (1.0f - kw) * xR + kw * xL;
        if constexpr (feedback)
        {
            inA[k] += fbL;
            inB[k] += fbR;
        }
    }
    stepBankLines (bank, table, N, inA, inB, A, B);
    sumBank (bank, A, B, gain, sumL, sumR);
}
#endif

// The network's sums: short bank (s) and long bank (l), left and right.
struct NetworkSums
{
    float sL, sR, lL, lR;
};

#if DRAVMOK_WEAVE_SSE
// Both banks step together, four lanes at a time. The short bank's last two stages and the long
// bank's last two share one group, so no lane of a group is padding.
static_assert (ChorusEngine::numShortStages == 10 && ChorusEngine::numLongStages == 6,
               "two full groups of short stages, one of long stages and one shared group");

// The limits of the bank's read delays for the line length N.
template <typename Bank>
forcedinline void keepLineLimits (Bank& bank, float N) noexcept
{
    if (bank.limitsFor != N)
    {
        // The lines hold at least a sample (maxDelay >= 1), so every read delay is one sample or more.
        const LineDelayLimits limits (N, (float) bank.maxDelay);
        jassert (limits.lo == 1.0f);
        for (int j = 0; j < 4; ++j)
        {
            bank.delayLo[j] = limits.lo;
            bank.delayHi[j] = limits.hi;
        }
        bank.limitsFor = N;
    }
}

// One bank at this sample.
struct BankContext
{
    const float* lines;  // the first line; lane offsets lead to each lane's A and B line
    float* slot;         // this sample's slot of the first line
    size_t bLines, stride;
    const float* weights; // crossfade weights, cosine and sine side by side
    const float* lo;     // line delay limits, four lanes each
    const float* hi;
    const int* mask;     // four lanes
    __m128 gain;         // output gain
    __m128 fbA, fbB;     // feedback into the lines (-0 where there is none: an exact no-op)
    __m128i before;      // the ring position one sample on from this sample's write
    bool readsAhead;     // the reads ask for the cache lines they reach next (see StageBank::prefetchWrites)

    template <typename Bank>
    BankContext (Bank& bank, const WeaveFadeTable& table, float N, float g, float feedbackA, float feedbackB) noexcept
        : lines (bank.memory.data()), slot (bank.memory.data() + bank.pos), bLines ((size_t) Bank::count * (size_t) bank.stride),
          stride ((size_t) bank.stride), weights (table.weights.data()), lo (bank.delayLo), hi (bank.delayHi),
          mask (bank.maskLanes), gain (_mm_set1_ps (g)), fbA (_mm_set1_ps (feedbackA)), fbB (_mm_set1_ps (feedbackB)),
          before (_mm_set1_epi32 (bank.pos - 1)), readsAhead (bank.readsAhead())
    {
        keepLineLimits (bank, N);
    }
};

// Lanes k..k+3 of one bank.
template <typename Bank, int k>
struct OneBankLanes
{
    static constexpr int real = Bank::count - k < 4 ? Bank::count - k : 4;
    static constexpr bool feedback = Bank::count == ChorusEngine::numLongStages;
    Bank& bank;
    const BankContext& c;

    template <typename F>
    forcedinline __m128 get (F field) const noexcept { return _mm_load_ps (field (bank) + k); }
    template <typename F>
    forcedinline void put (F field, __m128 v) const noexcept { _mm_store_ps (field (bank) + k, v); }
    forcedinline __m128i offsets (bool bLines) const noexcept
    {
        return _mm_load_si128 ((const __m128i*) ((bLines ? bank.laneOffsetB : bank.laneOffset) + k));
    }
    forcedinline __m128i before() const noexcept { return c.before; }
    forcedinline __m128i mask() const noexcept { return _mm_load_si128 ((const __m128i*) c.mask); }
    forcedinline __m128 lo() const noexcept { return _mm_load_ps (c.lo); }
    forcedinline __m128 hi() const noexcept { return _mm_load_ps (c.hi); }
    forcedinline const BankContext& of (int) const noexcept { return c; }
    forcedinline bool readsAhead() const noexcept { return c.readsAhead; }
    forcedinline __m128 pick (__m128 BankContext::*v) const noexcept { return c.*v; }
    forcedinline float* slot (int j) const noexcept { return c.slot + (size_t) (k + j) * c.stride; }
};

// The last two short stages (lanes 0, 1) and the last two long stages (lanes 2, 3).
template <typename Short, typename Long>
struct SharedLanes
{
    static constexpr int real = 4;
    static constexpr bool feedback = true;
    static constexpr int ks = Short::count - 2, kl = Long::count - 2;
    Short& s;
    Long& l;
    const BankContext& cs;
    const BankContext& cl;

    template <typename F>
    forcedinline __m128 get (F field) const noexcept
    {
        return _mm_movelh_ps (_mm_load_ps (field (s) + ks), _mm_load_ps (field (l) + kl));
    }
    template <typename F>
    forcedinline void put (F field, __m128 v) const noexcept
    {
        _mm_storel_pi ((__m64*) (field (s) + ks), v);
        _mm_storeh_pi ((__m64*) (field (l) + kl), v);
    }
    forcedinline __m128i offsets (bool bLines) const noexcept
    {
        return _mm_unpacklo_epi64 (_mm_load_si128 ((const __m128i*) ((bLines ? s.laneOffsetB : s.laneOffset) + ks)),
                                   _mm_load_si128 ((const __m128i*) ((bLines ? l.laneOffsetB : l.laneOffset) + kl)));
    }
    forcedinline __m128i before() const noexcept { return _mm_unpacklo_epi64 (cs.before, cl.before); }
    forcedinline __m128i mask() const noexcept
    {
        return _mm_unpacklo_epi64 (_mm_load_si128 ((const __m128i*) cs.mask), _mm_load_si128 ((const __m128i*) cl.mask));
    }
    forcedinline __m128 lo() const noexcept { return _mm_movelh_ps (_mm_load_ps (cs.lo), _mm_load_ps (cl.lo)); }
    forcedinline __m128 hi() const noexcept { return _mm_movelh_ps (_mm_load_ps (cs.hi), _mm_load_ps (cl.hi)); }
    forcedinline const BankContext& of (int j) const noexcept { return j < 2 ? cs : cl; }
    forcedinline bool readsAhead() const noexcept { return cs.readsAhead || cl.readsAhead; }
    forcedinline __m128 pick (__m128 BankContext::*v) const noexcept { return _mm_movelh_ps (cs.*v, cl.*v); }
    forcedinline float* slot (int j) const noexcept
    {
        return j < 2 ? cs.slot + (size_t) (ks + j) * cs.stride : cl.slot + (size_t) (kl + j - 2) * cl.stride;
    }
};

// Third-order Lagrange reads of the group's A lines (or B lines) at the delays dv (one sample or
// more): the same neighbours and weights as StageBank::read. From one sample on, that read starts
// a sample earlier and its fraction grows by one. Each lane's four neighbours sit side by side, so
// they load as one row and four rows turn into the four neighbour vectors. The weights share
// their products: -d1 * d2 * d3 / 6 is (d1 * d2) * d3 / -6 and -d1 * d3 * 0.5 is d1 * d3 * -0.5,
// to the bit (negation commutes with rounding).
template <typename Lanes>
forcedinline __m128 readLanes4 (const Lanes& v, bool bLines, __m128 dv) noexcept
{
    const __m128i whole = _mm_cvttps_epi32 (dv);
    const __m128 f = _mm_add_ps (_mm_sub_ps (dv, _mm_cvtepi32_ps (whole)), _mm_set1_ps (1.0f));
    alignas (16) int index[4];
    const __m128i ringIndex = _mm_and_si128 (_mm_add_epi32 (whole, v.before()), v.mask());
    _mm_store_si128 ((__m128i*) index, _mm_add_epi32 (ringIndex, v.offsets (bLines)));

    __m128 row[4];
    for (int j = 0; j < 4; ++j)
        row[j] = j < Lanes::real ? _mm_loadu_ps (v.of (j).lines + (uint32_t) index[j]) : _mm_setzero_ps();
    _MM_TRANSPOSE4_PS (row[0], row[1], row[2], row[3]);

    if (v.readsAhead())
    {
        // The cache lines these reads reach two and three lines on.
        alignas (16) int ahead[8];
        const __m128i o = v.offsets (bLines), m = v.mask();
        _mm_store_si128 ((__m128i*) ahead, _mm_add_epi32 (_mm_and_si128 (_mm_sub_epi32 (ringIndex, _mm_set1_epi32 (32)), m), o));
        _mm_store_si128 ((__m128i*) (ahead + 4), _mm_add_epi32 (_mm_and_si128 (_mm_sub_epi32 (ringIndex, _mm_set1_epi32 (48)), m), o));
        for (int j = 0; j < Lanes::real; ++j)
        {
            prefetchLine (v.of (j).lines + (uint32_t) ahead[j]);
            prefetchLine (v.of (j).lines + (uint32_t) ahead[j + 4]);
        }
    }

    const __m128 d1 = _mm_sub_ps (f, _mm_set1_ps (1.0f)), d2 = _mm_sub_ps (f, _mm_set1_ps (2.0f));
    const __m128 d3 = _mm_sub_ps (f, _mm_set1_ps (3.0f));
    const __m128 d12 = _mm_mul_ps (d1, d2);
    const __m128 c1 = _mm_div_ps (_mm_mul_ps (d12, d3), _mm_set1_ps (-6.0f));
    const __m128 c2 = _mm_mul_ps (_mm_mul_ps (d2, d3), _mm_set1_ps (0.5f));
    const __m128 c3 = _mm_mul_ps (_mm_mul_ps (d1, d3), _mm_set1_ps (-0.5f));
    const __m128 c4 = _mm_div_ps (d12, _mm_set1_ps (6.0f));
    const __m128 inner = _mm_add_ps (_mm_add_ps (_mm_mul_ps (row[1], c2), _mm_mul_ps (row[2], c3)), _mm_mul_ps (row[3], c4));
    return _mm_add_ps (_mm_mul_ps (row[0], c1), _mm_mul_ps (f, inner));
}

inline __m128 selectLanes (__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

// A group's stage outputs at this sample, left and right.
struct GroupOutputs
{
    __m128 L, R;
};

// One sample of a group of four lanes: reads with any running crossfade, the stage outputs, fade
// bookkeeping, line inputs and writes, and the control ramps. A group whose stage levels are all
// zero outputs zeros (its terms would all be zeros), so its reads and output arithmetic are left
// out. The ramps move on after the line writes, which may alias them as far as the compiler
// knows: so their values are loaded again rather than kept (registers are scarce here).
template <typename Lanes>
forcedinline GroupOutputs stepLanes (const Lanes& v, __m128 xL, __m128 xR) noexcept
{
    const __m128 one = _mm_set1_ps (1.0f), zero = _mm_setzero_ps();
    const __m128 remaining = v.get ([] (auto& bank) { return bank.fadeRemaining; });
    const __m128 fading = _mm_cmpge_ps (remaining, one);
    const int fadingLanes = _mm_movemask_ps (fading);
    const __m128 level = v.get ([] (auto& bank) { return bank.level.current; });

    GroupOutputs out { zero, zero };
    if (_mm_movemask_ps (_mm_cmpneq_ps (level, zero)) != 0)
    {
        auto limit = [&v] (__m128 d) { return _mm_max_ps (v.lo(), _mm_min_ps (v.hi(), d)); };
        const __m128 modA = v.get ([] (auto& bank) { return bank.modA.value; });
        const __m128 modB = v.get ([] (auto& bank) { return bank.modB.value; });
        __m128 A = readLanes4 (v, false, limit (_mm_add_ps (v.get ([] (auto& bank) { return bank.delayA; }), modA)));
        __m128 B = readLanes4 (v, true, limit (_mm_add_ps (v.get ([] (auto& bank) { return bank.delayB; }), modB)));
        if (fadingLanes != 0)
        {
            // Fading stages blend in the reads at their pending delays; the weights come from the
            // table by the samples the fade has left.
            const __m128 RA = readLanes4 (v, false, limit (_mm_add_ps (v.get ([] (auto& bank) { return bank.pendingA; }), modA)));
            const __m128 RB = readLanes4 (v, true, limit (_mm_add_ps (v.get ([] (auto& bank) { return bank.pendingB; }), modB)));
            alignas (16) int fadeIndex[4];
            _mm_store_si128 ((__m128i*) fadeIndex, _mm_and_si128 (_mm_cvttps_epi32 (remaining), _mm_castps_si128 (fading)));
            const uint32_t i0 = (uint32_t) fadeIndex[0], i1 = (uint32_t) fadeIndex[1], i2 = (uint32_t) fadeIndex[2],
                           i3 = (uint32_t) fadeIndex[3];
            auto pair = [] (const float* w, uint32_t i) { return (const __m64*) (w + 2 * (size_t) i); };
            const __m128 w01 = _mm_loadh_pi (_mm_loadl_pi (zero, pair (v.of (0).weights, i0)), pair (v.of (1).weights, i1));
            const __m128 w23 = _mm_loadh_pi (_mm_loadl_pi (zero, pair (v.of (2).weights, i2)), pair (v.of (3).weights, i3));
            const __m128 c = _mm_shuffle_ps (w01, w23, _MM_SHUFFLE (2, 0, 2, 0));
            const __m128 n = _mm_shuffle_ps (w01, w23, _MM_SHUFFLE (3, 1, 3, 1));
            A = selectLanes (fading, _mm_add_ps (_mm_mul_ps (A, c), _mm_mul_ps (RA, n)), A);
            B = selectLanes (fading, _mm_add_ps (_mm_mul_ps (B, c), _mm_mul_ps (RB, n)), B);
        }
        const __m128 g = _mm_mul_ps (v.pick (&BankContext::gain), level);
        const __m128 e = v.get ([] (auto& bank) { return bank.blend.value; });
        out.L = _mm_mul_ps (_mm_mul_ps (v.get ([] (auto& bank) { return bank.weightL.value; }), _mm_add_ps (A, _mm_mul_ps (e, B))), g);
        out.R = _mm_mul_ps (_mm_mul_ps (v.get ([] (auto& bank) { return bank.weightR.value; }), _mm_add_ps (B, _mm_mul_ps (e, A))), g);
    }

    if (fadingLanes != 0)
    {
        const __m128 left = _mm_sub_ps (remaining, one);
        const __m128 done = _mm_and_ps (fading, _mm_cmple_ps (left, zero));
        v.put ([] (auto& bank) { return bank.fadeRemaining; }, _mm_andnot_ps (done, selectLanes (fading, left, remaining)));
        if (_mm_movemask_ps (done) != 0)
        {
            v.put ([] (auto& bank) { return bank.delayA; },
                   selectLanes (done, v.get ([] (auto& bank) { return bank.pendingA; }), v.get ([] (auto& bank) { return bank.delayA; })));
            v.put ([] (auto& bank) { return bank.delayB; },
                   selectLanes (done, v.get ([] (auto& bank) { return bank.pendingB; }), v.get ([] (auto& bank) { return bank.delayB; })));
        }
    }

    // The line inputs (the input cross-mix, plus the feedback on the long bank), each lane's
    // straight from the vectors to its lines.
    const __m128 kw = v.get ([] (auto& bank) { return bank.crossMix.value; });
    const __m128 rest = _mm_sub_ps (one, kw);
    __m128 a = _mm_add_ps (_mm_mul_ps (rest, xL), _mm_mul_ps (kw, xR));
    __m128 b = _mm_add_ps (_mm_mul_ps (rest, xR), _mm_mul_ps (kw, xL));
    if constexpr (Lanes::feedback)
    {
        a = _mm_add_ps (a, v.pick (&BankContext::fbA));
        b = _mm_add_ps (b, v.pick (&BankContext::fbB));
    }
    for (int j = 0; j < Lanes::real; ++j)
    {
        float* to = v.slot (j);
        _mm_store_ss (to, a);
        _mm_store_ss (to + v.of (j).bLines, b);
        a = _mm_shuffle_ps (a, a, _MM_SHUFFLE (0, 3, 2, 1));
        b = _mm_shuffle_ps (b, b, _MM_SHUFFLE (0, 3, 2, 1));
    }

    auto advance = [&v] (auto ramp) {
        v.put ([ramp] (auto& bank) { return ramp (bank).value; },
               _mm_add_ps (v.get ([ramp] (auto& bank) { return ramp (bank).value; }), v.get ([ramp] (auto& bank) { return ramp (bank).step; })));
    };
    advance ([] (auto& bank) -> auto& { return bank.crossMix; });
    advance ([] (auto& bank) -> auto& { return bank.modA; });
    advance ([] (auto& bank) -> auto& { return bank.modB; });
    advance ([] (auto& bank) -> auto& { return bank.blend; });
    advance ([] (auto& bank) -> auto& { return bank.weightL; });
    advance ([] (auto& bank) -> auto& { return bank.weightR; });
    return out;
}

// The network's sums kept as one vector (short left, short right, long left, long right); the
// groups' stage outputs are added stage by stage in the order of the stages. Lanes that have no
// stage of their bank in a step add +0, which changes no sum (they start at +0 and so never hold -0).
struct StageSums
{
    __m128 v = _mm_setzero_ps();

    // Four stages of each bank: (short k, long k) pairs; zeros where a bank has none.
    forcedinline void addPairs (const GroupOutputs& s, const GroupOutputs& l) noexcept
    {
        const __m128 s01 = _mm_unpacklo_ps (s.L, s.R), s23 = _mm_unpackhi_ps (s.L, s.R);
        const __m128 l01 = _mm_unpacklo_ps (l.L, l.R), l23 = _mm_unpackhi_ps (l.L, l.R);
        v = _mm_add_ps (v, _mm_movelh_ps (s01, l01));
        v = _mm_add_ps (v, _mm_movehl_ps (l01, s01));
        v = _mm_add_ps (v, _mm_movelh_ps (s23, l23));
        v = _mm_add_ps (v, _mm_movehl_ps (l23, s23));
    }
    // The shared group: short stages 8, 9 with long stages 4, 5.
    forcedinline void addShared (const GroupOutputs& g) noexcept
    {
        const __m128 s89 = _mm_unpacklo_ps (g.L, g.R), l45 = _mm_unpackhi_ps (g.L, g.R);
        v = _mm_add_ps (v, _mm_movelh_ps (s89, l45));
        v = _mm_add_ps (v, _mm_movehl_ps (l45, s89));
    }
    NetworkSums get() const noexcept
    {
        alignas (16) float s[4];
        _mm_store_ps (s, v);
        return { s[0], s[1], s[2], s[3] };
    }
};
#endif

#if DRAVMOK_WEAVE_AVX2
// The eight-lane path: both banks' sixteen stages in two groups, short stages 0..7, then long
// stages 0..5 with short stages 8 and 9. Every lane does exactly the arithmetic of the four-lane
// path (no fused multiply-adds), so the two paths give the same samples to the bit.
DRAVMOK_BEGIN_EIGHT_LANES

inline __m256 join (__m128 lo, __m128 hi) noexcept { return _mm256_insertf128_ps (_mm256_castps128_ps256 (lo), hi, 1); }
inline __m256i join (__m128i lo, __m128i hi) noexcept
{
    return _mm256_insertf128_si256 (_mm256_castsi128_si256 (lo), hi, 1);
}

// One bank's lines at this sample, for the eight-lane groups.
struct WideBank
{
    template <typename Bank>
    WideBank (Bank& bank, const WeaveFadeTable& table) noexcept
        : lines (bank.memory.data()), slot (bank.memory.data() + bank.pos), stride ((size_t) bank.stride),
          bLines ((size_t) Bank::count * (size_t) bank.stride), weights (table.weights.data()), before (bank.pos - 1),
          mask (bank.mask), hi (bank.delayHi[0])
    {
    }
    const float* lines; // the first line; lane offsets lead to each lane's A and B line
    float* slot;        // this sample's slot of the first line
    size_t stride, bLines;
    const float* weights; // crossfade weights, cosine and sine side by side
    int before, mask;     // the ring position one sample on from this sample's write; the ring mask
    float hi;             // the upper line delay limit (the lower one is always one sample: maxDelay >= 1)
};

// Four lanes of a vector into four lines a stride apart from p.
forcedinline void writeLanes (__m128 v, float* p, size_t stride) noexcept
{
    _mm_store_ss (p, v);
    _mm_store_ss (p + stride, _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 2, 1, 1)));
    _mm_store_ss (p + 2 * stride, _mm_movehl_ps (v, v));
    _mm_store_ss (p + 3 * stride, _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 2, 1, 3)));
}

// Short stages 0..7.
struct WideShortLanes
{
    ShortBank& bank;
    const WideBank& c;
    __m256 gainV;
    static constexpr bool feedback = false;

    template <typename F>
    forcedinline __m256 get (F field) const noexcept { return _mm256_loadu_ps (field (bank)); }
    template <typename F>
    forcedinline void put (F field, __m256 v) const noexcept { _mm256_storeu_ps (field (bank), v); }
    forcedinline __m256i offsets (bool bLines) const noexcept
    {
        return _mm256_loadu_si256 ((const __m256i*) (bLines ? bank.laneOffsetB : bank.laneOffset));
    }
    forcedinline __m256i before() const noexcept { return _mm256_set1_epi32 (c.before); }
    forcedinline __m256i mask() const noexcept { return _mm256_set1_epi32 (c.mask); }
    forcedinline __m256 lo() const noexcept { return _mm256_set1_ps (1.0f); }
    forcedinline __m256 hi() const noexcept { return _mm256_set1_ps (c.hi); }
    forcedinline const float* lines (int) const noexcept { return c.lines; }
    forcedinline const float* weights (int) const noexcept { return c.weights; }
    forcedinline __m256 gain() const noexcept { return gainV; }
    forcedinline __m256 fbA() const noexcept { return _mm256_setzero_ps(); }
    forcedinline __m256 fbB() const noexcept { return _mm256_setzero_ps(); }
    // The line inputs, each lane's straight into its A and B lines.
    forcedinline void write (__m256 a, __m256 b) const noexcept
    {
        float* p = c.slot;
        const size_t s = c.stride;
        writeLanes (_mm256_castps256_ps128 (a), p, s);
        writeLanes (_mm256_castps256_ps128 (b), p + c.bLines, s);
        writeLanes (_mm256_extractf128_ps (a, 1), p + 4 * s, s);
        writeLanes (_mm256_extractf128_ps (b, 1), p + 4 * s + c.bLines, s);
    }
};

// Long stages 0..5 (lanes 0..5) and short stages 8, 9 (lanes 6, 7). In this order each field
// loads as the long bank's whole row (its two padding lanes replaced) blended with the short
// bank's row from stage 2 on. Stores fill the long bank's padding lanes too: no step reads them,
// and the control point's loops mask them out.
struct WideMixedLanes
{
    ShortBank& s;
    LongBank& l;
    const WideBank& cs;
    const WideBank& cl;
    __m256 gainV, fbAV, fbBV;
    static constexpr bool feedback = true;
    static_assert (LongBank::lanes == 8 && ShortBank::lanes >= 10, "one row of the long bank, short stages 8, 9 at 2 + 6");

    // The short bank's two lanes load on their own: the short group has just stored lanes 0..7 of
    // the same fields, and a load overlapping part of a pending store waits for it to retire.
    template <typename F>
    forcedinline __m256 get (F field) const noexcept
    {
        double shortLanes89;
        std::memcpy (&shortLanes89, field (s) + 8, sizeof (shortLanes89));
        return _mm256_blend_ps (_mm256_loadu_ps (field (l)), _mm256_castpd_ps (_mm256_set1_pd (shortLanes89)), 0xc0);
    }
    template <typename F>
    forcedinline void put (F field, __m256 v) const noexcept
    {
        _mm256_storeu_ps (field (l), v);
        _mm_storeh_pi ((__m64*) (field (s) + 8), _mm256_extractf128_ps (v, 1));
    }
    forcedinline __m256i offsets (bool bLines) const noexcept
    {
        const int* so = bLines ? s.laneOffsetB : s.laneOffset;
        const int* lo = bLines ? l.laneOffsetB : l.laneOffset;
        return _mm256_blend_epi32 (_mm256_loadu_si256 ((const __m256i*) lo), _mm256_loadu_si256 ((const __m256i*) (so + 2)), 0xc0);
    }
    forcedinline __m256i before() const noexcept
    {
        return _mm256_setr_epi32 (cl.before, cl.before, cl.before, cl.before, cl.before, cl.before, cs.before, cs.before);
    }
    forcedinline __m256i mask() const noexcept
    {
        return _mm256_setr_epi32 (cl.mask, cl.mask, cl.mask, cl.mask, cl.mask, cl.mask, cs.mask, cs.mask);
    }
    forcedinline __m256 lo() const noexcept { return _mm256_set1_ps (1.0f); }
    forcedinline __m256 hi() const noexcept { return _mm256_setr_ps (cl.hi, cl.hi, cl.hi, cl.hi, cl.hi, cl.hi, cs.hi, cs.hi); }
    forcedinline const float* lines (int j) const noexcept { return j < 6 ? cl.lines : cs.lines; }
    forcedinline const float* weights (int j) const noexcept { return j < 6 ? cl.weights : cs.weights; }
    forcedinline __m256 gain() const noexcept { return gainV; }
    forcedinline __m256 fbA() const noexcept { return fbAV; }
    forcedinline __m256 fbB() const noexcept { return fbBV; }
    forcedinline void write (__m256 a, __m256 b) const noexcept
    {
        float* l0 = cl.slot;
        const size_t ls = cl.stride;
        writeLanes (_mm256_castps256_ps128 (a), l0, ls);
        writeLanes (_mm256_castps256_ps128 (b), l0 + cl.bLines, ls);
        const __m128 aHigh = _mm256_extractf128_ps (a, 1), bHigh = _mm256_extractf128_ps (b, 1);
        _mm_store_ss (l0 + 4 * ls, aHigh);
        _mm_store_ss (l0 + 4 * ls + cl.bLines, bHigh);
        _mm_store_ss (l0 + 5 * ls, _mm_shuffle_ps (aHigh, aHigh, _MM_SHUFFLE (3, 2, 1, 1)));
        _mm_store_ss (l0 + 5 * ls + cl.bLines, _mm_shuffle_ps (bHigh, bHigh, _MM_SHUFFLE (3, 2, 1, 1)));
        float* s8 = cs.slot + 8 * cs.stride;
        _mm_store_ss (s8, _mm_movehl_ps (aHigh, aHigh));
        _mm_store_ss (s8 + cs.bLines, _mm_movehl_ps (bHigh, bHigh));
        _mm_store_ss (s8 + cs.stride, _mm_shuffle_ps (aHigh, aHigh, _MM_SHUFFLE (3, 2, 1, 3)));
        _mm_store_ss (s8 + cs.stride + cs.bLines, _mm_shuffle_ps (bHigh, bHigh, _MM_SHUFFLE (3, 2, 1, 3)));
    }
};

// readLanes4 on eight lanes: each lane's row of four neighbours, two lanes to a row register,
// turned into neighbour vectors four lanes at a time. With ahead, the reads also ask for the cache
// lines they reach next.
template <bool ahead, typename Lanes>
forcedinline __m256 readLanes8 (const Lanes& v, bool bLines, __m256 dv) noexcept
{
    const __m256 one = _mm256_set1_ps (1.0f);
    const __m256i whole = _mm256_cvttps_epi32 (dv);
    const __m256 f = _mm256_add_ps (_mm256_sub_ps (dv, _mm256_cvtepi32_ps (whole)), one);
    alignas (32) int index[8];
    const __m256i ringIndex = _mm256_and_si256 (_mm256_add_epi32 (whole, v.before()), v.mask());
    _mm256_store_si256 ((__m256i*) index, _mm256_add_epi32 (ringIndex, v.offsets (bLines)));

    __m256 row[4];
    for (int j = 0; j < 4; ++j)
        row[j] = join (_mm_loadu_ps (v.lines (j) + (uint32_t) index[j]), _mm_loadu_ps (v.lines (j + 4) + (uint32_t) index[j + 4]));

    if constexpr (ahead)
    {
        // The cache lines these reads reach two and three lines on.
        alignas (32) int next[16];
        const __m256i o = v.offsets (bLines), m = v.mask();
        _mm256_store_si256 ((__m256i*) next, _mm256_add_epi32 (_mm256_and_si256 (_mm256_sub_epi32 (ringIndex, _mm256_set1_epi32 (32)), m), o));
        _mm256_store_si256 ((__m256i*) (next + 8), _mm256_add_epi32 (_mm256_and_si256 (_mm256_sub_epi32 (ringIndex, _mm256_set1_epi32 (48)), m), o));
        for (int j = 0; j < 8; ++j)
        {
            prefetchLine (v.lines (j) + (uint32_t) next[j]);
            prefetchLine (v.lines (j) + (uint32_t) next[j + 8]);
        }
    }
    const __m256 t0 = _mm256_unpacklo_ps (row[0], row[1]), t1 = _mm256_unpacklo_ps (row[2], row[3]);
    const __m256 t2 = _mm256_unpackhi_ps (row[0], row[1]), t3 = _mm256_unpackhi_ps (row[2], row[3]);
    const __m256 n0 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (1, 0, 1, 0)), n1 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 n2 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (1, 0, 1, 0)), n3 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (3, 2, 3, 2));

    const __m256 d1 = _mm256_sub_ps (f, one), d2 = _mm256_sub_ps (f, _mm256_set1_ps (2.0f));
    const __m256 d3 = _mm256_sub_ps (f, _mm256_set1_ps (3.0f));
    const __m256 d12 = _mm256_mul_ps (d1, d2);
    const __m256 c1 = _mm256_div_ps (_mm256_mul_ps (d12, d3), _mm256_set1_ps (-6.0f));
    const __m256 c2 = _mm256_mul_ps (_mm256_mul_ps (d2, d3), _mm256_set1_ps (0.5f));
    const __m256 c3 = _mm256_mul_ps (_mm256_mul_ps (d1, d3), _mm256_set1_ps (-0.5f));
    const __m256 c4 = _mm256_div_ps (d12, _mm256_set1_ps (6.0f));
    const __m256 inner = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (n1, c2), _mm256_mul_ps (n2, c3)), _mm256_mul_ps (n3, c4));
    return _mm256_add_ps (_mm256_mul_ps (n0, c1), _mm256_mul_ps (f, inner));
}

// All-ones or all-zeros lanes of mask take a, the others b.
inline __m256 selectLanes8 (__m256 mask, __m256 a, __m256 b) noexcept { return _mm256_blendv_ps (b, a, mask); }

struct WideOutputs
{
    __m256 L, R;
};

// stepLanes on eight lanes.
template <bool ahead, typename Lanes>
forcedinline WideOutputs stepLanes8 (const Lanes& v, __m256 xL, __m256 xR) noexcept
{
    const __m256 one = _mm256_set1_ps (1.0f), zero = _mm256_setzero_ps();
    const __m256 remaining = v.get ([] (auto& bank) { return bank.fadeRemaining; });
    const __m256 fading = _mm256_cmp_ps (remaining, one, _CMP_GE_OQ);
    const int fadingLanes = _mm256_movemask_ps (fading);
    const __m256 level = v.get ([] (auto& bank) { return bank.level.current; });

    WideOutputs out { zero, zero };
    if (_mm256_movemask_ps (_mm256_cmp_ps (level, zero, _CMP_NEQ_UQ)) != 0)
    {
        const __m256 lo = v.lo(), hi = v.hi();
        auto limit = [lo, hi] (__m256 d) { return _mm256_max_ps (lo, _mm256_min_ps (hi, d)); };
        const __m256 modA = v.get ([] (auto& bank) { return bank.modA.value; });
        const __m256 modB = v.get ([] (auto& bank) { return bank.modB.value; });
        __m256 A = readLanes8<ahead> (v, false, limit (_mm256_add_ps (v.get ([] (auto& bank) { return bank.delayA; }), modA)));
        __m256 B = readLanes8<ahead> (v, true, limit (_mm256_add_ps (v.get ([] (auto& bank) { return bank.delayB; }), modB)));
        if (fadingLanes != 0)
        {
            const __m256 RA = readLanes8<ahead> (v, false, limit (_mm256_add_ps (v.get ([] (auto& bank) { return bank.pendingA; }), modA)));
            const __m256 RB = readLanes8<ahead> (v, true, limit (_mm256_add_ps (v.get ([] (auto& bank) { return bank.pendingB; }), modB)));
            alignas (32) int fadeIndex[8];
            _mm256_store_si256 ((__m256i*) fadeIndex, _mm256_and_si256 (_mm256_cvttps_epi32 (remaining), _mm256_castps_si256 (fading)));
            auto pair = [] (const float* w, int i) { return (const __m64*) (w + 2 * (size_t) (uint32_t) i); };
            // Lanes j and j + 1 (cosine, sine, cosine, sine).
            auto weights = [&] (int j) {
                return _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), pair (v.weights (j), fadeIndex[j])),
                                     pair (v.weights (j + 1), fadeIndex[j + 1]));
            };
            const __m256 w01 = join (weights (0), weights (4)), w23 = join (weights (2), weights (6));
            const __m256 c = _mm256_shuffle_ps (w01, w23, _MM_SHUFFLE (2, 0, 2, 0));
            const __m256 n = _mm256_shuffle_ps (w01, w23, _MM_SHUFFLE (3, 1, 3, 1));
            A = selectLanes8 (fading, _mm256_add_ps (_mm256_mul_ps (A, c), _mm256_mul_ps (RA, n)), A);
            B = selectLanes8 (fading, _mm256_add_ps (_mm256_mul_ps (B, c), _mm256_mul_ps (RB, n)), B);
        }
        const __m256 g = _mm256_mul_ps (v.gain(), level);
        const __m256 e = v.get ([] (auto& bank) { return bank.blend.value; });
        out.L = _mm256_mul_ps (_mm256_mul_ps (v.get ([] (auto& bank) { return bank.weightL.value; }), _mm256_add_ps (A, _mm256_mul_ps (e, B))), g);
        out.R = _mm256_mul_ps (_mm256_mul_ps (v.get ([] (auto& bank) { return bank.weightR.value; }), _mm256_add_ps (B, _mm256_mul_ps (e, A))), g);
    }

    if (fadingLanes != 0)
    {
        const __m256 left = _mm256_sub_ps (remaining, one);
        const __m256 done = _mm256_and_ps (fading, _mm256_cmp_ps (left, zero, _CMP_LE_OQ));
        v.put ([] (auto& bank) { return bank.fadeRemaining; }, _mm256_andnot_ps (done, selectLanes8 (fading, left, remaining)));
        if (_mm256_movemask_ps (done) != 0)
        {
            v.put ([] (auto& bank) { return bank.delayA; },
                   selectLanes8 (done, v.get ([] (auto& bank) { return bank.pendingA; }), v.get ([] (auto& bank) { return bank.delayA; })));
            v.put ([] (auto& bank) { return bank.delayB; },
                   selectLanes8 (done, v.get ([] (auto& bank) { return bank.pendingB; }), v.get ([] (auto& bank) { return bank.delayB; })));
        }
    }

    const __m256 kw = v.get ([] (auto& bank) { return bank.crossMix.value; });
    const __m256 rest = _mm256_sub_ps (one, kw);
    __m256 a = _mm256_add_ps (_mm256_mul_ps (rest, xL), _mm256_mul_ps (kw, xR));
    __m256 b = _mm256_add_ps (_mm256_mul_ps (rest, xR), _mm256_mul_ps (kw, xL));
    if constexpr (Lanes::feedback)
    {
        a = _mm256_add_ps (a, v.fbA());
        b = _mm256_add_ps (b, v.fbB());
    }
    v.write (a, b);

    auto advance = [&v] (auto ramp) {
        v.put ([ramp] (auto& bank) { return ramp (bank).value; },
               _mm256_add_ps (v.get ([ramp] (auto& bank) { return ramp (bank).value; }), v.get ([ramp] (auto& bank) { return ramp (bank).step; })));
    };
    advance ([] (auto& bank) -> auto& { return bank.crossMix; });
    advance ([] (auto& bank) -> auto& { return bank.modA; });
    advance ([] (auto& bank) -> auto& { return bank.modB; });
    advance ([] (auto& bank) -> auto& { return bank.blend; });
    advance ([] (auto& bank) -> auto& { return bank.weightL; });
    advance ([] (auto& bank) -> auto& { return bank.weightR; });
    return out;
}

// LaneSmoother::advance, eight lanes at a time where the bank has them.
template <int lanes>
forcedinline void advanceLevels8 (LaneSmoother<lanes>& s) noexcept
{
    if (! s.ramping)
        return;
    int left = 0;
    int k = 0;
    for (; k + 8 <= lanes; k += 8)
    {
        const __m256 zero = _mm256_setzero_ps();
        const __m256 c = _mm256_sub_ps (_mm256_loadu_ps (s.countdown + k), _mm256_set1_ps (1.0f));
        const __m256 live = _mm256_cmp_ps (c, zero, _CMP_GT_OQ);
        _mm256_storeu_ps (s.current + k, selectLanes8 (live, _mm256_add_ps (_mm256_loadu_ps (s.current + k), _mm256_loadu_ps (s.step + k)),
                                                       _mm256_loadu_ps (s.target + k)));
        _mm256_storeu_ps (s.countdown + k, _mm256_and_ps (c, _mm256_cmp_ps (c, zero, _CMP_GE_OQ)));
        left |= _mm256_movemask_ps (live);
    }
    for (; k < lanes; k += 4)
    {
        const __m128 zero = _mm_setzero_ps();
        const __m128 c = _mm_sub_ps (_mm_load_ps (s.countdown + k), _mm_set1_ps (1.0f));
        const __m128 live = _mm_cmpgt_ps (c, zero);
        _mm_store_ps (s.current + k, selectLanes (live, _mm_add_ps (_mm_load_ps (s.current + k), _mm_load_ps (s.step + k)),
                                                   _mm_load_ps (s.target + k)));
        _mm_store_ps (s.countdown + k, _mm_and_ps (c, _mm_cmpge_ps (c, zero)));
        left |= _mm_movemask_ps (live);
    }
    s.ramping = left != 0;
}

// The stage outputs as (left, right) pairs of stages k, k + 1 (short stages 0..9, long stages
// 0..5), added in the order of the stages as StageSums adds them: short k with long k.
forcedinline NetworkSums sumStagePairs (__m128 s01, __m128 s23, __m128 s45, __m128 s67, __m128 s89, __m128 l01,
                                        __m128 l23, __m128 l45) noexcept
{
    const __m128 zero = _mm_setzero_ps();
    __m128 v = _mm_add_ps (zero, _mm_movelh_ps (s01, l01));
    v = _mm_add_ps (v, _mm_movehl_ps (l01, s01));
    v = _mm_add_ps (v, _mm_movelh_ps (s23, l23));
    v = _mm_add_ps (v, _mm_movehl_ps (l23, s23));
    v = _mm_add_ps (v, _mm_movelh_ps (s45, l45));
    v = _mm_add_ps (v, _mm_movehl_ps (l45, s45));
    v = _mm_add_ps (v, _mm_movelh_ps (s67, zero));
    v = _mm_add_ps (v, _mm_movehl_ps (zero, s67));
    v = _mm_add_ps (v, _mm_movelh_ps (s89, zero));
    v = _mm_add_ps (v, _mm_movehl_ps (zero, s89));
    alignas (16) float s[4];
    _mm_store_ps (s, v);
    return { s[0], s[1], s[2], s[3] };
}

// Both groups, and the sums in the order of the stages (as StageSums adds them); first the
// level glides move on by one sample.
template <bool ahead>
forcedinline void stepBanksWideWith (ShortBank& sb, LongBank& lb, const WeaveFadeTable (&tables)[2], float xL, float xR,
                                     float fbL, float fbR, float shortGain, float longGain, NetworkSums& sums) noexcept
{
    advanceLevels8 (sb.level);
    advanceLevels8 (lb.level);
    const WideBank cs (sb, tables[0]), cl (lb, tables[1]);
    const __m256 vxL = _mm256_set1_ps (xL), vxR = _mm256_set1_ps (xR);
    const WideOutputs x = stepLanes8<ahead> (WideShortLanes { sb, cs, _mm256_set1_ps (shortGain) }, vxL, vxR);
    // No feedback into the short stages: -0 there, an exact no-op.
    const __m256 noFeedback = _mm256_set1_ps (-0.0f);
    const WideOutputs y = stepLanes8<ahead> (WideMixedLanes { sb, lb, cs, cl, _mm256_setr_ps (longGain, longGain, longGain, longGain, longGain, longGain, shortGain, shortGain),
                                                       _mm256_blend_ps (_mm256_set1_ps (fbL), noFeedback, 0xc0),
                                                       _mm256_blend_ps (_mm256_set1_ps (fbR), noFeedback, 0xc0) },
                                      vxL, vxR);

    // Pairs of (left, right): short stages from x (0..7) and y's last two lanes (8, 9), long
    // stages from y's lanes 0..5.
    const __m128 xL0 = _mm256_castps256_ps128 (x.L), xR0 = _mm256_castps256_ps128 (x.R);
    const __m128 xL1 = _mm256_extractf128_ps (x.L, 1), xR1 = _mm256_extractf128_ps (x.R, 1);
    const __m128 yL0 = _mm256_castps256_ps128 (y.L), yR0 = _mm256_castps256_ps128 (y.R);
    const __m128 yL1 = _mm256_extractf128_ps (y.L, 1), yR1 = _mm256_extractf128_ps (y.R, 1);
    const __m128 s01 = _mm_unpacklo_ps (xL0, xR0), s23 = _mm_unpackhi_ps (xL0, xR0);
    const __m128 s45 = _mm_unpacklo_ps (xL1, xR1), s67 = _mm_unpackhi_ps (xL1, xR1);
    const __m128 l01 = _mm_unpacklo_ps (yL0, yR0), l23 = _mm_unpackhi_ps (yL0, yR0);
    const __m128 l45 = _mm_unpacklo_ps (yL1, yR1), s89 = _mm_unpackhi_ps (yL1, yR1);
    sums = sumStagePairs (s01, s23, s45, s67, s89, l01, l23, l45);
}

// The reads ask for the cache lines they reach next on one sample in sixteen (see
// StageBank::prefetchWrites); the other samples run a build without the asking.
__attribute__ ((noinline)) void stepBanksWide (ShortBank& sb, LongBank& lb, const WeaveFadeTable (&tables)[2], float xL,
                                               float xR, float fbL, float fbR, float shortGain, float longGain,
                                               NetworkSums& sums) noexcept
{
    if (sb.readsAhead() || lb.readsAhead())
        stepBanksWideWith<true> (sb, lb, tables, xL, xR, fbL, fbR, shortGain, longGain, sums);
    else
        stepBanksWideWith<false> (sb, lb, tables, xL, xR, fbL, fbR, shortGain, longGain, sums);
}

// sin2Pi4 on eight lanes (the same steps).
forcedinline __m256 sin2Pi8 (__m256 x) noexcept
{
    const __m256 t = _mm256_add_ps (x, _mm256_set1_ps (0.5f));
    const __m256 whole = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (t));
    const __m256 below = _mm256_sub_ps (whole, _mm256_and_ps (_mm256_cmp_ps (whole, t, _CMP_GT_OQ), _mm256_set1_ps (1.0f)));
    __m256 y = _mm256_sub_ps (x, below);
    y = selectLanes8 (_mm256_cmp_ps (y, _mm256_set1_ps (0.25f), _CMP_GT_OQ), _mm256_sub_ps (_mm256_set1_ps (0.5f), y),
                      selectLanes8 (_mm256_cmp_ps (y, _mm256_set1_ps (-0.25f), _CMP_LT_OQ), _mm256_sub_ps (_mm256_set1_ps (-0.5f), y), y));
    const __m256 a = _mm256_mul_ps (y, _mm256_set1_ps (twoPi));
    const __m256 a2 = _mm256_mul_ps (a, a);
    auto term = [a2] (float c, __m256 v) { return _mm256_add_ps (_mm256_set1_ps (c), _mm256_mul_ps (a2, v)); };
    __m256 p = term (-2.5052108e-8f, _mm256_set1_ps (1.6059044e-10f));
    p = term (2.7557319e-6f, p);
    p = term (-1.9841270e-4f, p);
    p = term (8.3333333e-3f, p);
    p = term (-1.6666667e-1f, p);
    p = term (1.0f, p);
    return _mm256_mul_ps (a, p);
}

// x kept inside lo..hi as the four-lane limits do it.
forcedinline __m256 limit8 (float lo, float hi, __m256 x) noexcept
{
    return _mm256_max_ps (_mm256_set1_ps (lo), _mm256_min_ps (_mm256_set1_ps (hi), x));
}

// Row j (0..2) of 24 lanes made of two 12-lane arrays: lanes 0..7 of a, then 8..11 of a with
// 0..3 of b, then 4..11 of b.
forcedinline __m256 row24 (const float* a, const float* b, int j) noexcept
{
    return j == 0 ? _mm256_loadu_ps (a) : (j == 1 ? join (_mm_load_ps (a + 8), _mm_load_ps (b)) : _mm256_loadu_ps (b + 4));
}

// Eight lanes loaded as two four-lane halves, for arrays written four lanes at a time just before
// (the steps, whenever the Weave amount moves): a load spanning two pending stores waits for both
// to retire.
forcedinline __m256 halves8 (const float* a) noexcept { return join (_mm_load_ps (a), _mm_load_ps (a + 4)); }

forcedinline void putRow24 (float* a, float* b, int j, __m256 v) noexcept
{
    if (j == 0)
    {
        _mm256_storeu_ps (a, v);
    }
    else if (j == 1)
    {
        _mm_store_ps (a + 8, _mm256_castps256_ps128 (v));
        _mm_store_ps (b, _mm256_extractf128_ps (v, 1));
    }
    else
    {
        _mm256_storeu_ps (b + 4, v);
    }
}

// One value for the lanes of a and one for those of b, over row j.
forcedinline __m256 each24 (float a, float b, int j) noexcept
{
    return j == 0 ? _mm256_set1_ps (a) : (j == 1 ? join (_mm_set1_ps (a), _mm_set1_ps (b)) : _mm256_set1_ps (b));
}

// shortLaneValues at this control point and one interval on, as 24 lanes (12 of each): lanes
// 0..7, then 8..11 of now with 0..3 of ahead, then 4..11 of ahead. Every lane does the
// arithmetic of the four-lane version.
__attribute__ ((noinline)) void shortLaneValuesWide (const float* gNow, const float* gNext, const float* phaseA, const float* phaseB,
                                                     const float* aheadA, const float* aheadB, const NetworkState& now,
                                                     const NetworkState& next, LaneValues<ShortBank::lanes>& vNow,
                                                     LaneValues<ShortBank::lanes>& vAhead) noexcept
{
    static_assert (ShortBank::lanes == 12 && ShortBank::count == 10, "three rows of eight lanes");
    const WeaveAmounts& w0 = now.w;
    const WeaveAmounts& w1 = next.w;
    alignas (32) float ex[24];
    for (int j = 0; j < 3; ++j)
    {
        const __m256 sA = sin2Pi8 (row24 (phaseA, aheadA, j)), sB = sin2Pi8 (row24 (phaseB, aheadB, j));
        const __m256 drive = each24 (1.0f + 0.4f * w0.b, 1.0f + 0.4f * w1.b, j);
        const __m256 x = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (0.72f), sA), _mm256_mul_ps (_mm256_set1_ps (0.28f), sB)), drive);
        const __m256 held = selectLanes8 (_mm256_cmp_ps (x, _mm256_set1_ps (-9.0f), _CMP_LT_OQ), _mm256_set1_ps (-9.0f),
                                          selectLanes8 (_mm256_cmp_ps (_mm256_set1_ps (9.0f), x, _CMP_LT_OQ), _mm256_set1_ps (9.0f), x));
        _mm256_store_ps (ex + 8 * j, _mm256_mul_ps (_mm256_set1_ps (2.0f), held));
    }
    // The exponentials one by one (the library's, to the bit).
    for (int k = 0; k < ShortBank::count; ++k)
    {
        ex[k] = std::exp (ex[k]);
        ex[12 + k] = std::exp (ex[12 + k]);
    }

    for (int j = 0; j < 3; ++j)
    {
        const __m256 one = _mm256_set1_ps (1.0f), zero = _mm256_setzero_ps();
        const __m256 e8 = _mm256_load_ps (ex + 8 * j);
        __m256 o = _mm256_div_ps (_mm256_sub_ps (e8, one), _mm256_add_ps (e8, one));
        // No stage in lanes 10, 11 of each instant.
        if (j == 1)
            o = _mm256_blend_ps (o, zero, 0x0c);
        else if (j == 2)
            o = _mm256_blend_ps (o, zero, 0xc0);

        const __m256 g = row24 (gNow, gNext, j);
        const __m256 wa = each24 (w0.a, w1.a, j);
        const __m256 sx = _mm256_mul_ps (each24 (now.sx, next.sx, j), row24 (shortLanes.spreadPos, shortLanes.spreadPos, j));
        const __m256 spreadAmt = selectLanes8 (_mm256_cmp_ps (sx, zero, _CMP_LT_OQ), zero,
                                               selectLanes8 (_mm256_cmp_ps (sx, one, _CMP_GT_OQ), one, sx));
        const __m256 L0 = each24 (0.1f + 0.7f * w0.a, 0.1f + 0.7f * w1.a, j);
        const __m256 L1 = each24 (0.3f + 1.35f * w0.c + 0.95f * w0.b, 0.3f + 1.35f * w1.c + 0.95f * w1.b, j);
        const __m256 L2 = each24 (0.05f + 0.35f * w0.c + 0.7f * w0.b, 0.05f + 0.35f * w1.c + 0.7f * w1.b, j);
        const __m256 L = selectLanes8 (_mm256_cmp_ps (row24 (shortLanes.group0, shortLanes.group0, j), zero, _CMP_GT_OQ), L0,
                                       selectLanes8 (_mm256_cmp_ps (row24 (shortLanes.group1, shortLanes.group1, j), zero, _CMP_GT_OQ), L1, L2));
        const __m256 depthMsNow = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (0.95f), spreadAmt), _mm256_set1_ps (0.45f)), L);
        const __m256 msScale = each24 (now.fs / 1000.0f, next.fs / 1000.0f, j);
        const __m256 gp = _mm256_mul_ps (each24 (0.58f + 0.28f * w0.p, 0.58f + 0.28f * w1.p, j), g);
        const __m256 ag = _mm256_andnot_ps (_mm256_set1_ps (-0.0f), g);
        const __m256 e = _mm256_add_ps (_mm256_add_ps (_mm256_set1_ps (0.035f), _mm256_mul_ps (_mm256_set1_ps (0.025f), _mm256_sub_ps (one, ag))),
                                        _mm256_mul_ps (_mm256_set1_ps (0.03f), wa));
        const __m256 scale = _mm256_div_ps (_mm256_mul_ps (row24 (shortLanes.scale, shortLanes.scale, j), each24 (1.0f + 0.2f * w0.b, 1.0f + 0.2f * w1.b, j)),
                                            _mm256_add_ps (one, e));
        const __m256 od = _mm256_mul_ps (o, depthMsNow);
        putRow24 (vNow.modA, vAhead.modA, j, _mm256_mul_ps (od, msScale));
        const __m256 negOd = _mm256_mul_ps (_mm256_xor_ps (o, _mm256_set1_ps (-0.0f)), depthMsNow);
        putRow24 (vNow.modB, vAhead.modB, j, _mm256_mul_ps (_mm256_mul_ps (negOd, _mm256_set1_ps (0.82f)), msScale));
        putRow24 (vNow.crossMix, vAhead.crossMix, j,
             _mm256_add_ps (_mm256_add_ps (_mm256_set1_ps (0.08f), _mm256_mul_ps (_mm256_set1_ps (0.08f), ag)), _mm256_mul_ps (_mm256_set1_ps (0.07f), wa)));
        putRow24 (vNow.blend, vAhead.blend, j, e);
        const __m256 half = _mm256_set1_ps (0.5f);
        putRow24 (vNow.weightL, vAhead.weightL, j, _mm256_mul_ps (_mm256_sqrt_ps (_mm256_mul_ps (_mm256_sub_ps (one, gp), half)), scale));
        putRow24 (vNow.weightR, vAhead.weightR, j, _mm256_mul_ps (_mm256_sqrt_ps (_mm256_mul_ps (_mm256_add_ps (one, gp), half)), scale));
    }
}

// longLaneValues at this control point and one interval on, a row of eight lanes each.
__attribute__ ((noinline)) void longLaneValuesWide (const LongBank& lb, const float* phaseA, const float* phaseB, const float* aheadA,
                                                    const float* aheadB, const NetworkState& now, const NetworkState& next,
                                                    LaneValues<LongBank::lanes>& vNow, LaneValues<LongBank::lanes>& vAhead) noexcept
{
    static_assert (LongBank::lanes == 8, "one row of eight lanes");
    for (int j = 0; j < 2; ++j)
    {
        const NetworkState& n = j == 0 ? now : next;
        LaneValues<LongBank::lanes>& v = j == 0 ? vNow : vAhead;
        const WeaveAmounts& w = n.w;
        const __m256 one = _mm256_set1_ps (1.0f), zero = _mm256_setzero_ps();
        const __m256 sA = sin2Pi8 (_mm256_loadu_ps (j == 0 ? phaseA : aheadA));
        const __m256 sB = sin2Pi8 (_mm256_mul_ps (_mm256_set1_ps (2.0f), _mm256_loadu_ps (j == 0 ? phaseB : aheadB)));
        const float depth = 0.035f + 0.095f * w.b;
        const __m256 side = selectLanes8 (_mm256_cmp_ps (_mm256_loadu_ps (longLanes.odd), zero, _CMP_GT_OQ), _mm256_set1_ps (n.lfoA),
                                          _mm256_set1_ps (-n.lfoB));
        const __m256 g = limit8 (-0.94f, 0.94f, _mm256_add_ps (_mm256_mul_ps (side, _mm256_set1_ps (depth)), _mm256_loadu_ps (lb.gain)));
        const __m256 msScale = _mm256_set1_ps (n.fs / 1000.0f);
        const __m256 spanA = _mm256_set1_ps (0.4f + 2.2f * w.a + 1.4f * w.b);
        const __m256 spanB = _mm256_set1_ps (0.35f + 2.0f * w.a + 1.25f * w.b);
        const __m256 kf = _mm256_loadu_ps (longLanes.index);
        const __m256 wa = _mm256_set1_ps (w.a);
        const __m256 u = _mm256_sub_ps (_mm256_mul_ps (_mm256_set1_ps (0.75f), sA), _mm256_mul_ps (_mm256_set1_ps (0.25f), sB));
        const __m256 kStep = _mm256_mul_ps (_mm256_set1_ps (0.02f), kf);
        const __m256 e = _mm256_add_ps (_mm256_add_ps (_mm256_set1_ps (0.1f), kStep), _mm256_mul_ps (_mm256_set1_ps (0.08f), wa));
        const __m256 scale = _mm256_div_ps (_mm256_loadu_ps (longLanes.scale), _mm256_add_ps (one, e));
        _mm256_storeu_ps (v.modA, _mm256_mul_ps (_mm256_mul_ps (u, spanA), msScale));
        _mm256_storeu_ps (v.modB, _mm256_mul_ps (_mm256_mul_ps (_mm256_xor_ps (u, _mm256_set1_ps (-0.0f)), spanB), msScale));
        _mm256_storeu_ps (v.crossMix, _mm256_add_ps (_mm256_add_ps (_mm256_set1_ps (0.1f), kStep), _mm256_mul_ps (_mm256_set1_ps (0.045f), wa)));
        _mm256_storeu_ps (v.blend, e);
        const __m256 half = _mm256_set1_ps (0.5f);
        _mm256_storeu_ps (v.weightL, _mm256_mul_ps (_mm256_sqrt_ps (_mm256_mul_ps (_mm256_sub_ps (one, g), half)), scale));
        _mm256_storeu_ps (v.weightR, _mm256_mul_ps (_mm256_sqrt_ps (_mm256_mul_ps (_mm256_add_ps (one, g), half)), scale));
    }
}

// advancePhases on eight lanes (the same steps).
forcedinline __m256 advancePhases8 (__m256 phase, __m256 step) noexcept
{
    const __m256 one = _mm256_set1_ps (1.0f), zero = _mm256_setzero_ps();
    const __m256 p = _mm256_add_ps (phase, step);
    const __m256 whole = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (p));
    __m256 f = _mm256_sub_ps (p, _mm256_sub_ps (whole, _mm256_and_ps (_mm256_cmp_ps (whole, p, _CMP_GT_OQ), one)));
    f = selectLanes8 (_mm256_cmp_ps (f, zero, _CMP_LT_OQ), _mm256_add_ps (f, one), f);
    f = selectLanes8 (_mm256_cmp_ps (f, one, _CMP_GE_OQ), zero, f);
    return selectLanes8 (_mm256_cmp_ps (p, one, _CMP_GE_OQ), f, p);
}

// A ramp's value and step from its values now and one interval on.
forcedinline void aimRamps8 (float* value, float* step, __m256 now, __m256 ahead) noexcept
{
    _mm256_storeu_ps (value, now);
    _mm256_storeu_ps (step, _mm256_mul_ps (_mm256_sub_ps (ahead, now), _mm256_set1_ps (1.0f / (float) weaveControlInterval)));
}

// The phases one interval on (advancePhases of both modulators) and setRamps for the short bank,
// in rows of eight lanes: each pair of 12-lane arrays makes three rows.
__attribute__ ((noinline)) void shortPhasesAheadWide (const ShortBank& sb, const float* incA, const float* incB, float* pA, float* pB) noexcept
{
    for (int j = 0; j < 3; ++j)
        putRow24 (pA, pB, j, advancePhases8 (row24 (sb.phaseA, sb.phaseB, j), row24 (incA, incB, j)));
}

__attribute__ ((noinline)) void setShortRampsWide (ShortBank& sb, const LaneValues<ShortBank::lanes>& now,
                                                   const LaneValues<ShortBank::lanes>& ahead) noexcept
{
    auto pair = [] (LaneRamp<ShortBank::lanes>& a, LaneRamp<ShortBank::lanes>& b, const float* nowA, const float* nowB,
                       const float* aheadA, const float* aheadB) {
        for (int j = 0; j < 3; ++j)
        {
            const __m256 n = row24 (nowA, nowB, j);
            const __m256 s = _mm256_mul_ps (_mm256_sub_ps (row24 (aheadA, aheadB, j), n), _mm256_set1_ps (1.0f / (float) weaveControlInterval));
            putRow24 (a.value, b.value, j, n);
            putRow24 (a.step, b.step, j, s);
        }
    };
    pair (sb.modA, sb.modB, now.modA, now.modB, ahead.modA, ahead.modB);
    pair (sb.crossMix, sb.blend, now.crossMix, now.blend, ahead.crossMix, ahead.blend);
    pair (sb.weightL, sb.weightR, now.weightL, now.weightR, ahead.weightL, ahead.weightR);
}

__attribute__ ((noinline)) void longPhasesAheadWide (const LongBank& lb, const float* incA, const float* incB, float* pA, float* pB) noexcept
{
    _mm256_storeu_ps (pA, advancePhases8 (_mm256_loadu_ps (lb.phaseA), _mm256_loadu_ps (incA)));
    _mm256_storeu_ps (pB, advancePhases8 (_mm256_loadu_ps (lb.phaseB), _mm256_loadu_ps (incB)));
}

__attribute__ ((noinline)) void setLongRampsWide (LongBank& lb, const LaneValues<LongBank::lanes>& now,
                                                  const LaneValues<LongBank::lanes>& ahead) noexcept
{
    aimRamps8 (lb.modA.value, lb.modA.step, _mm256_loadu_ps (now.modA), _mm256_loadu_ps (ahead.modA));
    aimRamps8 (lb.modB.value, lb.modB.step, _mm256_loadu_ps (now.modB), _mm256_loadu_ps (ahead.modB));
    aimRamps8 (lb.crossMix.value, lb.crossMix.step, _mm256_loadu_ps (now.crossMix), _mm256_loadu_ps (ahead.crossMix));
    aimRamps8 (lb.blend.value, lb.blend.step, _mm256_loadu_ps (now.blend), _mm256_loadu_ps (ahead.blend));
    aimRamps8 (lb.weightL.value, lb.weightL.step, _mm256_loadu_ps (now.weightL), _mm256_loadu_ps (ahead.weightL));
    aimRamps8 (lb.weightR.value, lb.weightR.step, _mm256_loadu_ps (now.weightR), _mm256_loadu_ps (ahead.weightR));
}

// stepPhases on eight lanes (the same steps).
forcedinline __m256 stepPhases8 (__m256 phase, __m256 inc) noexcept
{
    const __m256 one = _mm256_set1_ps (1.0f);
    const __m256 p = _mm256_add_ps (phase, inc);
    return _mm256_sub_ps (p, _mm256_and_ps (_mm256_cmp_ps (p, one, _CMP_GE_OQ), one));
}

// One sample's phase steps in rows of eight lanes: the short stages' placement g (left in g; gA on
// even stages, gB on odd ones, around their gains) and its second modulator steps, both short
// modulators' phases, and with stepLong the long stages' phases too. Each lane does the four-lane
// path's arithmetic.
__attribute__ ((noinline)) void stepPhasesWide (ShortBank& sb, LongBank& lb, const float* shortIncA, const float* longIncA,
                                                const float* longIncB, float gA, float gB, float invFs, bool stepLong,
                                                float* g) noexcept
{
    static_assert (ShortBank::lanes == 12 && LongBank::lanes == 8, "rows of eight lanes");
    const __m256 ab = _mm256_setr_ps (gA, gB, gA, gB, gA, gB, gA, gB);
    const __m256 g0 = limit8 (-0.94f, 0.94f, _mm256_add_ps (ab, _mm256_loadu_ps (sb.gain)));
    const __m128 g1 = _mm_max_ps (_mm_set1_ps (-0.94f), _mm_min_ps (_mm_set1_ps (0.94f), _mm_add_ps (_mm256_castps256_ps128 (ab), _mm_load_ps (sb.gain + 8))));
    _mm256_storeu_ps (g, g0);
    _mm_store_ps (g + 8, g1);

    // The second modulator's steps stay in registers (lanes 0..7, then 8..11).
    const __m256 sign = _mm256_set1_ps (-0.0f);
    const __m256 incB0 = _mm256_mul_ps (_mm256_add_ps (_mm256_loadu_ps (sb.rateB), _mm256_mul_ps (_mm256_loadu_ps (shortLanes.addBg), _mm256_andnot_ps (sign, g0))),
                                        _mm256_set1_ps (invFs));
    const __m128 incB1 = _mm_mul_ps (_mm_add_ps (_mm_load_ps (sb.rateB + 8), _mm_mul_ps (_mm_load_ps (shortLanes.addBg + 8), _mm_andnot_ps (_mm256_castps256_ps128 (sign), g1))),
                                     _mm_set1_ps (invFs));
    const __m256 inc[3] = { halves8 (shortIncA), join (_mm_load_ps (shortIncA + 8), _mm256_castps256_ps128 (incB0)),
                            join (_mm256_extractf128_ps (incB0, 1), incB1) };
    for (int j = 0; j < 3; ++j)
        putRow24 (sb.phaseA, sb.phaseB, j, stepPhases8 (row24 (sb.phaseA, sb.phaseB, j), inc[j]));

    if (stepLong)
    {
        _mm256_storeu_ps (lb.phaseA, stepPhases8 (halves8 (lb.phaseA), halves8 (longIncA)));
        _mm256_storeu_ps (lb.phaseB, stepPhases8 (halves8 (lb.phaseB), halves8 (longIncB)));
    }
}

// shortLaneTargets and longLaneTargets (targetsToSamples included) as rows of eight lanes, the
// short bank's lanes 8..11 as four; every lane does the four-lane version's arithmetic.
__attribute__ ((noinline)) void laneTargetsWide (const ShortBank& sb, const LongBank& lb, const float* g, float centreMix,
                                                 float a, float sN, float fs, float N, float* sA, float* sB, float* lA,
                                                 float* lB) noexcept
{
    static_assert (ShortBank::lanes == 12 && LongBank::lanes == 8, "rows of eight and four lanes");
    const __m256 s8 = _mm256_set1_ps (sN), fs8 = _mm256_set1_ps (fs), thousand8 = _mm256_set1_ps (1000.0f);
    auto toSamples8 = [&] (float lo, float hi, __m256 x) {
        return limit8 (1.0f, N, _mm256_div_ps (_mm256_mul_ps (limit8 (lo, hi, x), fs8), thousand8));
    };
    if (sA != nullptr)
    {
        const __m256 depth = _mm256_loadu_ps (sb.depthMs), gk = _mm256_loadu_ps (g);
        const __m256 centre = _mm256_add_ps (depth, _mm256_mul_ps (_mm256_sub_ps (_mm256_loadu_ps (sb.baseMs), depth),
                                                                   _mm256_set1_ps (centreMix)));
        const __m256 tA = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (shortLanes.spaceA), s8),
                                                        _mm256_mul_ps (_mm256_set1_ps (0.12f), gk)),
                                         centre);
        const __m256 tB = _mm256_add_ps (_mm256_sub_ps (centre, _mm256_mul_ps (_mm256_set1_ps (0.1f), gk)),
                                         _mm256_mul_ps (_mm256_loadu_ps (shortLanes.spaceB), s8));
        _mm256_storeu_ps (sA, toSamples8 (1.5f, 56.0f, tA));
        _mm256_storeu_ps (sB, toSamples8 (1.5f, 56.0f, tB));

        const __m128 s4 = _mm_set1_ps (sN);
        auto limit4 = [] (float lo, float hi, __m128 x) { return _mm_max_ps (_mm_set1_ps (lo), _mm_min_ps (_mm_set1_ps (hi), x)); };
        auto toSamples4 = [&] (__m128 x) {
            return limit4 (1.0f, N, _mm_div_ps (_mm_mul_ps (limit4 (1.5f, 56.0f, x), _mm_set1_ps (fs)), _mm_set1_ps (1000.0f)));
        };
        const __m128 depth4 = _mm_load_ps (sb.depthMs + 8), g4 = _mm_load_ps (g + 8);
        const __m128 centre4 = _mm_add_ps (depth4, _mm_mul_ps (_mm_sub_ps (_mm_load_ps (sb.baseMs + 8), depth4), _mm_set1_ps (centreMix)));
        const __m128 tA4 = _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_load_ps (shortLanes.spaceA + 8), s4), _mm_mul_ps (_mm_set1_ps (0.12f), g4)),
                                       centre4);
        const __m128 tB4 = _mm_add_ps (_mm_sub_ps (centre4, _mm_mul_ps (_mm_set1_ps (0.1f), g4)),
                                       _mm_mul_ps (_mm_load_ps (shortLanes.spaceB + 8), s4));
        _mm_store_ps (sA + 8, toSamples4 (tA4));
        _mm_store_ps (sB + 8, toSamples4 (tB4));
    }
    if (lA != nullptr)
    {
        const __m256 depth = _mm256_loadu_ps (lb.depthMs);
        const __m256 centre = _mm256_add_ps (depth, _mm256_mul_ps (_mm256_sub_ps (_mm256_loadu_ps (lb.baseMs), depth), _mm256_set1_ps (a)));
        _mm256_storeu_ps (lA, toSamples8 (8.0f, 130.0f, _mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (longLanes.spaceA), s8), centre)));
        _mm256_storeu_ps (lB, toSamples8 (8.0f, 130.0f, _mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (longLanes.spaceB), s8), centre)));
    }
}

DRAVMOK_END_EIGHT_LANES

#if DRAVMOK_WEAVE_AVX2 && DRAVMOK_SIXTEEN_LANES
// The sixteen-lane path: one engine's sixteen stages in one group, short stages 0..9 in lanes 0..9
// and long stages 0..5 in lanes 10..15. Lanes 0..7 are the eight-lane path's first group and lanes
// 8..15 its second, and every lane does the four-lane path's arithmetic, so all paths give the same
// samples to the bit.
DRAVMOK_BEGIN_SIXTEEN_LANES

constexpr __mmask16 shortLanes16 = 0x03ff, longLanes16 = 0xfc00;

// The long bank's row, moved to lanes 10..15 (its first value read as lane 10); masked lanes are
// never touched.
template <typename T>
forcedinline T* longAt10 (T* p) noexcept
{
    return reinterpret_cast<T*> (reinterpret_cast<uintptr_t> (p) - 10 * sizeof (T));
}

struct SixteenLanes
{
    ShortBank& s;
    LongBank& l;
    const WideBank& cs;
    const WideBank& cl;
    __m512 gainV, fbAV, fbBV;

    template <typename F>
    forcedinline __m512 get (F field) const noexcept
    {
        return _mm512_mask_loadu_ps (_mm512_maskz_loadu_ps (shortLanes16, field (s)), longLanes16, longAt10 (field (l)));
    }
    template <typename F>
    forcedinline void put (F field, __m512 v) const noexcept
    {
        _mm512_mask_storeu_ps (field (s), shortLanes16, v);
        _mm512_mask_storeu_ps (longAt10 (field (l)), longLanes16, v);
    }
    forcedinline __m512i offsets (bool bLines) const noexcept
    {
        const int* so = bLines ? s.laneOffsetB : s.laneOffset;
        const int* lo = bLines ? l.laneOffsetB : l.laneOffset;
        return _mm512_mask_loadu_epi32 (_mm512_maskz_loadu_epi32 (shortLanes16, so), longLanes16, longAt10 (lo));
    }
    forcedinline __m512i before() const noexcept
    {
        return _mm512_mask_blend_epi32 (longLanes16, _mm512_set1_epi32 (cs.before), _mm512_set1_epi32 (cl.before));
    }
    forcedinline __m512i mask() const noexcept
    {
        return _mm512_mask_blend_epi32 (longLanes16, _mm512_set1_epi32 (cs.mask), _mm512_set1_epi32 (cl.mask));
    }
    forcedinline __m512 hi() const noexcept { return _mm512_mask_blend_ps (longLanes16, _mm512_set1_ps (cs.hi), _mm512_set1_ps (cl.hi)); }
    forcedinline const float* lines (int j) const noexcept { return j < 10 ? cs.lines : cl.lines; }
    forcedinline const float* weights (int j) const noexcept { return j < 10 ? cs.weights : cl.weights; }

    // The line inputs, each lane's straight into its A and B lines.
    forcedinline void write (__m512 a, __m512 b) const noexcept
    {
        float* p = cs.slot;
        float* q = cl.slot;
        const size_t ss = cs.stride, ls = cl.stride;
        const __m128 a0 = _mm512_castps512_ps128 (a), a1 = _mm512_extractf32x4_ps (a, 1);
        const __m128 a2 = _mm512_extractf32x4_ps (a, 2), a3 = _mm512_extractf32x4_ps (a, 3);
        const __m128 b0 = _mm512_castps512_ps128 (b), b1 = _mm512_extractf32x4_ps (b, 1);
        const __m128 b2 = _mm512_extractf32x4_ps (b, 2), b3 = _mm512_extractf32x4_ps (b, 3);
        writeLanes (a0, p, ss);
        writeLanes (b0, p + cs.bLines, ss);
        writeLanes (a1, p + 4 * ss, ss);
        writeLanes (b1, p + 4 * ss + cs.bLines, ss);
        // Lanes 8, 9: short stages 8, 9; lanes 10, 11: long stages 0, 1.
        _mm_store_ss (p + 8 * ss, a2);
        _mm_store_ss (p + 8 * ss + cs.bLines, b2);
        _mm_store_ss (p + 9 * ss, _mm_shuffle_ps (a2, a2, _MM_SHUFFLE (3, 2, 1, 1)));
        _mm_store_ss (p + 9 * ss + cs.bLines, _mm_shuffle_ps (b2, b2, _MM_SHUFFLE (3, 2, 1, 1)));
        _mm_store_ss (q, _mm_movehl_ps (a2, a2));
        _mm_store_ss (q + cl.bLines, _mm_movehl_ps (b2, b2));
        _mm_store_ss (q + ls, _mm_shuffle_ps (a2, a2, _MM_SHUFFLE (3, 2, 1, 3)));
        _mm_store_ss (q + ls + cl.bLines, _mm_shuffle_ps (b2, b2, _MM_SHUFFLE (3, 2, 1, 3)));
        writeLanes (a3, q + 2 * ls, ls);
        writeLanes (b3, q + 2 * ls + cl.bLines, ls);
    }
};

// readLanes8 on sixteen lanes: each row register holds the rows of lanes j, j + 4, j + 8, j + 12.
template <bool ahead>
forcedinline __m512 readLanes16 (const SixteenLanes& v, bool bLines, __m512 dv) noexcept
{
    const __m512 one = _mm512_set1_ps (1.0f);
    const __m512i whole = _mm512_cvttps_epi32 (dv);
    const __m512 f = _mm512_add_ps (_mm512_sub_ps (dv, _mm512_cvtepi32_ps (whole)), one);
    alignas (64) int index[16];
    const __m512i ringIndex = _mm512_and_si512 (_mm512_add_epi32 (whole, v.before()), v.mask());
    _mm512_store_si512 (index, _mm512_add_epi32 (ringIndex, v.offsets (bLines)));

    auto row16 = [&v, &index] (int j) {
        const __m512 r = _mm512_castps128_ps512 (_mm_loadu_ps (v.lines (j) + (uint32_t) index[j]));
        const __m512 r1 = _mm512_insertf32x4 (r, _mm_loadu_ps (v.lines (j + 4) + (uint32_t) index[j + 4]), 1);
        const __m512 r2 = _mm512_insertf32x4 (r1, _mm_loadu_ps (v.lines (j + 8) + (uint32_t) index[j + 8]), 2);
        return _mm512_insertf32x4 (r2, _mm_loadu_ps (v.lines (j + 12) + (uint32_t) index[j + 12]), 3);
    };
    const __m512 row0 = row16 (0), row1 = row16 (1), row2 = row16 (2), row3 = row16 (3);

    if constexpr (ahead)
    {
        // The cache lines these reads reach two and three lines on.
        alignas (64) int next[32];
        const __m512i o = v.offsets (bLines), m = v.mask();
        _mm512_store_si512 (next, _mm512_add_epi32 (_mm512_and_si512 (_mm512_sub_epi32 (ringIndex, _mm512_set1_epi32 (32)), m), o));
        _mm512_store_si512 (next + 16, _mm512_add_epi32 (_mm512_and_si512 (_mm512_sub_epi32 (ringIndex, _mm512_set1_epi32 (48)), m), o));
        for (int j = 0; j < 16; ++j)
        {
            prefetchLine (v.lines (j) + (uint32_t) next[j]);
            prefetchLine (v.lines (j) + (uint32_t) next[j + 16]);
        }
    }
    const __m512 t0 = _mm512_unpacklo_ps (row0, row1), t1 = _mm512_unpacklo_ps (row2, row3);
    const __m512 t2 = _mm512_unpackhi_ps (row0, row1), t3 = _mm512_unpackhi_ps (row2, row3);
    const __m512 n0 = _mm512_shuffle_ps (t0, t1, _MM_SHUFFLE (1, 0, 1, 0)), n1 = _mm512_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 2, 3, 2));
    const __m512 n2 = _mm512_shuffle_ps (t2, t3, _MM_SHUFFLE (1, 0, 1, 0)), n3 = _mm512_shuffle_ps (t2, t3, _MM_SHUFFLE (3, 2, 3, 2));

    const __m512 d1 = _mm512_sub_ps (f, one), d2 = _mm512_sub_ps (f, _mm512_set1_ps (2.0f));
    const __m512 d3 = _mm512_sub_ps (f, _mm512_set1_ps (3.0f));
    const __m512 d12 = _mm512_mul_ps (d1, d2);
    const __m512 c1 = _mm512_div_ps (_mm512_mul_ps (d12, d3), _mm512_set1_ps (-6.0f));
    const __m512 c2 = _mm512_mul_ps (_mm512_mul_ps (d2, d3), _mm512_set1_ps (0.5f));
    const __m512 c3 = _mm512_mul_ps (_mm512_mul_ps (d1, d3), _mm512_set1_ps (-0.5f));
    const __m512 c4 = _mm512_div_ps (d12, _mm512_set1_ps (6.0f));
    const __m512 inner = _mm512_add_ps (_mm512_add_ps (_mm512_mul_ps (n1, c2), _mm512_mul_ps (n2, c3)), _mm512_mul_ps (n3, c4));
    return _mm512_add_ps (_mm512_mul_ps (n0, c1), _mm512_mul_ps (f, inner));
}

struct SixteenOutputs
{
    __m512 L, R;
};

// stepLanes8 on sixteen lanes. Where the eight-lane path skips a group whose levels are all zero,
// this one gives that group's lanes zeros too.
template <bool ahead>
forcedinline SixteenOutputs stepLanes16 (const SixteenLanes& v, __m512 xL, __m512 xR) noexcept
{
    const __m512 one = _mm512_set1_ps (1.0f), zero = _mm512_setzero_ps();
    const __m512 remaining = v.get ([] (auto& bank) { return bank.fadeRemaining; });
    const __mmask16 fading = _mm512_cmp_ps_mask (remaining, one, _CMP_GE_OQ);
    const __m512 level = v.get ([] (auto& bank) { return bank.level.current; });
    const __mmask16 sounding = _mm512_cmp_ps_mask (level, zero, _CMP_NEQ_UQ);
    const __mmask16 groups = (__mmask16) (((sounding & 0x00ff) != 0 ? 0x00ff : 0) | ((sounding & 0xff00) != 0 ? 0xff00 : 0));

    SixteenOutputs out { zero, zero };
    if (groups != 0)
    {
        const __m512 lo = one, hi = v.hi();
        auto limit = [lo, hi] (__m512 d) { return _mm512_max_ps (lo, _mm512_min_ps (hi, d)); };
        const __m512 modA = v.get ([] (auto& bank) { return bank.modA.value; });
        const __m512 modB = v.get ([] (auto& bank) { return bank.modB.value; });
        __m512 A = readLanes16<ahead> (v, false, limit (_mm512_add_ps (v.get ([] (auto& bank) { return bank.delayA; }), modA)));
        __m512 B = readLanes16<ahead> (v, true, limit (_mm512_add_ps (v.get ([] (auto& bank) { return bank.delayB; }), modB)));
        if (fading != 0)
        {
            const __m512 RA = readLanes16<ahead> (v, false, limit (_mm512_add_ps (v.get ([] (auto& bank) { return bank.pendingA; }), modA)));
            const __m512 RB = readLanes16<ahead> (v, true, limit (_mm512_add_ps (v.get ([] (auto& bank) { return bank.pendingB; }), modB)));
            alignas (64) int fadeIndex[16];
            _mm512_store_si512 (fadeIndex, _mm512_maskz_cvttps_epi32 (fading, remaining));
            auto pair = [] (const float* w, int i) { return (const __m64*) (w + 2 * (size_t) (uint32_t) i); };
            // Lanes j and j + 1 (cosine, sine, cosine, sine).
            auto weights = [&] (int j) {
                return _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), pair (v.weights (j), fadeIndex[j])),
                                     pair (v.weights (j + 1), fadeIndex[j + 1]));
            };
            auto four = [&] (int j) {
                const __m512 r = _mm512_castps128_ps512 (weights (j));
                return _mm512_insertf32x4 (_mm512_insertf32x4 (_mm512_insertf32x4 (r, weights (j + 4), 1), weights (j + 8), 2),
                                           weights (j + 12), 3);
            };
            const __m512 w01 = four (0), w23 = four (2);
            const __m512 c = _mm512_shuffle_ps (w01, w23, _MM_SHUFFLE (2, 0, 2, 0));
            const __m512 n = _mm512_shuffle_ps (w01, w23, _MM_SHUFFLE (3, 1, 3, 1));
            A = _mm512_mask_blend_ps (fading, A, _mm512_add_ps (_mm512_mul_ps (A, c), _mm512_mul_ps (RA, n)));
            B = _mm512_mask_blend_ps (fading, B, _mm512_add_ps (_mm512_mul_ps (B, c), _mm512_mul_ps (RB, n)));
        }
        const __m512 g = _mm512_mul_ps (v.gainV, level);
        const __m512 e = v.get ([] (auto& bank) { return bank.blend.value; });
        out.L = _mm512_maskz_mov_ps (groups, _mm512_mul_ps (_mm512_mul_ps (v.get ([] (auto& bank) { return bank.weightL.value; }), _mm512_add_ps (A, _mm512_mul_ps (e, B))), g));
        out.R = _mm512_maskz_mov_ps (groups, _mm512_mul_ps (_mm512_mul_ps (v.get ([] (auto& bank) { return bank.weightR.value; }), _mm512_add_ps (B, _mm512_mul_ps (e, A))), g));
    }

    if (fading != 0)
    {
        const __m512 left = _mm512_sub_ps (remaining, one);
        const __mmask16 done = fading & _mm512_cmp_ps_mask (left, zero, _CMP_LE_OQ);
        v.put ([] (auto& bank) { return bank.fadeRemaining; }, _mm512_maskz_mov_ps ((__mmask16) ~done, _mm512_mask_blend_ps (fading, remaining, left)));
        if (done != 0)
        {
            v.put ([] (auto& bank) { return bank.delayA; },
                   _mm512_mask_blend_ps (done, v.get ([] (auto& bank) { return bank.delayA; }), v.get ([] (auto& bank) { return bank.pendingA; })));
            v.put ([] (auto& bank) { return bank.delayB; },
                   _mm512_mask_blend_ps (done, v.get ([] (auto& bank) { return bank.delayB; }), v.get ([] (auto& bank) { return bank.pendingB; })));
        }
    }

    const __m512 kw = v.get ([] (auto& bank) { return bank.crossMix.value; });
    const __m512 rest = _mm512_sub_ps (one, kw);
    const __m512 a = _mm512_add_ps (_mm512_add_ps (_mm512_mul_ps (rest, xL), _mm512_mul_ps (kw, xR)), v.fbAV);
    const __m512 b = _mm512_add_ps (_mm512_add_ps (_mm512_mul_ps (rest, xR), _mm512_mul_ps (kw, xL)), v.fbBV);
    v.write (a, b);

    auto advance = [&v] (auto ramp) {
        v.put ([ramp] (auto& bank) { return ramp (bank).value; },
               _mm512_add_ps (v.get ([ramp] (auto& bank) { return ramp (bank).value; }), v.get ([ramp] (auto& bank) { return ramp (bank).step; })));
    };
    advance ([] (auto& bank) -> auto& { return bank.crossMix; });
    advance ([] (auto& bank) -> auto& { return bank.modA; });
    advance ([] (auto& bank) -> auto& { return bank.modB; });
    advance ([] (auto& bank) -> auto& { return bank.blend; });
    advance ([] (auto& bank) -> auto& { return bank.weightL; });
    advance ([] (auto& bank) -> auto& { return bank.weightR; });
    return out;
}

template <bool ahead>
forcedinline void stepBanksSixteenWith (ShortBank& sb, LongBank& lb, const WeaveFadeTable (&tables)[2], float xL, float xR,
                                        float fbL, float fbR, float shortGain, float longGain, NetworkSums& sums) noexcept
{
    advanceLevels8 (sb.level);
    advanceLevels8 (lb.level);
    const WideBank cs (sb, tables[0]), cl (lb, tables[1]);
    // No feedback into the short stages: -0 there, an exact no-op.
    const __m512 noFeedback = _mm512_set1_ps (-0.0f);
    const SixteenLanes v { sb, lb, cs, cl, _mm512_mask_blend_ps (longLanes16, _mm512_set1_ps (shortGain), _mm512_set1_ps (longGain)),
                           _mm512_mask_blend_ps (longLanes16, noFeedback, _mm512_set1_ps (fbL)),
                           _mm512_mask_blend_ps (longLanes16, noFeedback, _mm512_set1_ps (fbR)) };
    const SixteenOutputs y = stepLanes16<ahead> (v, _mm512_set1_ps (xL), _mm512_set1_ps (xR));

    // (left, right) pairs of lanes k, k + 1 in each 128-bit block: lo holds lanes 0, 1 | 4, 5 |
    // 8, 9 | 12, 13 and hi lanes 2, 3 | 6, 7 | 10, 11 | 14, 15 (long stage k is lane 10 + k).
    const __m512 lo = _mm512_unpacklo_ps (y.L, y.R), hi = _mm512_unpackhi_ps (y.L, y.R);
    sums = sumStagePairs (_mm512_castps512_ps128 (lo), _mm512_castps512_ps128 (hi), _mm512_extractf32x4_ps (lo, 1),
                          _mm512_extractf32x4_ps (hi, 1), _mm512_extractf32x4_ps (lo, 2), _mm512_extractf32x4_ps (hi, 2),
                          _mm512_extractf32x4_ps (lo, 3), _mm512_extractf32x4_ps (hi, 3));
}

__attribute__ ((noinline)) void stepBanksSixteen (ShortBank& sb, LongBank& lb, const WeaveFadeTable (&tables)[2], float xL,
                                                  float xR, float fbL, float fbR, float shortGain, float longGain,
                                                  NetworkSums& sums) noexcept
{
    if (sb.readsAhead() || lb.readsAhead())
        stepBanksSixteenWith<true> (sb, lb, tables, xL, xR, fbL, fbR, shortGain, longGain, sums);
    else
        stepBanksSixteenWith<false> (sb, lb, tables, xL, xR, fbL, fbR, shortGain, longGain, sums);
}

DRAVMOK_END_SIXTEEN_LANES
#endif

// The eight-lane forms of the phases ahead and setRamps, for aimBankRamps.
inline void phasesAheadWide (const ShortBank& sb, const float* incA, const float* incB, float* pA, float* pB) noexcept
{
    shortPhasesAheadWide (sb, incA, incB, pA, pB);
}
inline void phasesAheadWide (const LongBank& lb, const float* incA, const float* incB, float* pA, float* pB) noexcept
{
    longPhasesAheadWide (lb, incA, incB, pA, pB);
}
inline void setRampsWide (ShortBank& sb, const LaneValues<ShortBank::lanes>& now, const LaneValues<ShortBank::lanes>& ahead) noexcept
{
    setShortRampsWide (sb, now, ahead);
}
inline void setRampsWide (LongBank& lb, const LaneValues<LongBank::lanes>& now, const LaneValues<LongBank::lanes>& ahead) noexcept
{
    setLongRampsWide (lb, now, ahead);
}
#endif

// One sample of both banks: retargets (where targets are given), the line inputs (the input
// cross-mix, plus the feedback on the long bank), the lines, and the stage outputs added into the
// sums (placement weights, A/B blend, stage level times gain); the level glides and the control
// ramps move on by one sample.
struct BankTargets
{
    const float* a;
    const float* b;
    const float* check; // nullptr: no stage can start a fade this sample
    float fadeSamples;
};

inline void stepBanks (ShortBank& sb, LongBank& lb, const WeaveFadeTable (&tables)[2], const BankTargets& ts,
                       const BankTargets& tl, float thr, float N, float xL, float xR, float fbL, float fbR, float shortGain,
                       float longGain, bool wide, bool sixteen, NetworkSums& sums) noexcept
{
    juce::ignoreUnused (sixteen); // without AVX2 builds
    if (ts.check != nullptr)
        startFades (sb, ts.a, ts.b, ts.check, thr, ts.fadeSamples);
    if (tl.check != nullptr)
        startFades (lb, tl.a, tl.b, tl.check, thr, tl.fadeSamples);
    sb.prefetchWrites();
    lb.prefetchWrites();
#if DRAVMOK_WEAVE_SSE
 #if DRAVMOK_WEAVE_AVX2
    if (wide)
    {
        keepLineLimits (sb, N);
        keepLineLimits (lb, N);
  #if DRAVMOK_SIXTEEN_LANES
        if (sixteen)
            stepBanksSixteen (sb, lb, tables, xL, xR, fbL, fbR, shortGain, longGain, sums);
        else
  #endif
            stepBanksWide (sb, lb, tables, xL, xR, fbL, fbR, shortGain, longGain, sums);
    }
    else
 #endif
    {
        sb.level.advance();
        lb.level.advance();
        const BankContext cs (sb, tables[0], N, shortGain, -0.0f, -0.0f), cl (lb, tables[1], N, longGain, fbL, fbR);
        const __m128 vxL = _mm_set1_ps (xL), vxR = _mm_set1_ps (xR);
        StageSums stageSums;
        const auto shortLow = stepLanes (OneBankLanes<ShortBank, 0> { sb, cs }, vxL, vxR);
        stageSums.addPairs (shortLow, stepLanes (OneBankLanes<LongBank, 0> { lb, cl }, vxL, vxR));
        stageSums.addPairs (stepLanes (OneBankLanes<ShortBank, 4> { sb, cs }, vxL, vxR), { _mm_setzero_ps(), _mm_setzero_ps() });
        stageSums.addShared (stepLanes (SharedLanes<ShortBank, LongBank> { sb, lb, cs, cl }, vxL, vxR));
        sums = stageSums.get();
    }
    sb.copyRingStart();
    lb.copyRingStart();
    sb.advance();
    lb.advance();
#else
    juce::ignoreUnused (wide);
    stepBank<false> (sb, tables[0], N, xL, xR, 0.0f, 0.0f, shortGain, sums.sL, sums.sR);
    stepBank<true> (lb, tables[1], N, xL, xR, fbL, fbR, longGain, sums.lL, sums.lR);
#endif
}
// Aims the bank's ramps from its values at this sample's phases to those at the phases one
// interval on (steps inc per interval); values (phaseA, phaseB, aheadA, aheadB, now, ahead) works
// them out.
template <typename Bank, typename Values>
void aimBankRamps (Bank& bank, const float* incA, const float* incB, bool wide, Values&& values) noexcept
{
    constexpr int lanes = Bank::lanes;
    alignas (16) float pA[lanes], pB[lanes];
    LaneValues<lanes> now, ahead;
#if DRAVMOK_WEAVE_AVX2
    if (wide)
    {
        phasesAheadWide (bank, incA, incB, pA, pB);
        values (bank.phaseA, bank.phaseB, pA, pB, now, ahead);
        setRampsWide (bank, now, ahead);
        return;
    }
#else
    juce::ignoreUnused (wide);
#endif
    advancePhases<lanes> (bank.phaseA, incA, pA);
    advancePhases<lanes> (bank.phaseB, incB, pB);
    values (bank.phaseA, bank.phaseB, pA, pB, now, ahead);
    setRamps (bank, now, ahead);
}
} // namespace

void DravMOKSignalPath::weaveControlPoint (ChorusEngine& engine, float rsNow) noexcept
{
    constexpr float K = (float) weaveControlInterval;
    constexpr int SL = ShortBank::lanes, LL = LongBank::lanes;
    const float fs = sampleRate;
    const float invFs = 1.0f / fs;
    const float N = (float) (maxDelaySamples - 1);
    const float sN = clamp01 (engine.spaceMs.getCurrentValue() / 150.0f);
    const float detune = engine.detune.getCurrentValue();

    // The Weave amount one interval ahead, where its smoother will be.
    auto ahead = engine.reactSlow;
    ahead.skip (weaveControlInterval);
    const float rsAhead = clamp01 (ahead.getCurrentValue());

    // Network LFOs: this sample's phases (already stepped) and those one interval on.
    const auto wNow = rsNow == engine.lastWeaveR ? WeaveAmounts { engine.weaveA, engine.weaveB, engine.weaveC, engine.weaveP }
                                                 : weaveAmounts (rsNow);
    const auto wNext = rsAhead == rsNow ? wNow : weaveAmounts (rsAhead);
    const float netIncA = (0.019f + 0.01f * wNow.b) * invFs;
    const float netIncB = (0.03f + 0.012f * wNow.b) * invFs;
    // The LFOs' values at this sample's phases are already in their ramps.
    const auto now = networkState (wNow, engine.weaveLfoA.value, engine.weaveLfoB.value, sN, detune, fs, N);
    const auto next = networkState (wNext, sin2Pi (advancePhase (engine.weaveLfoPhaseA, netIncA * K)),
                                    sin2Pi (advancePhase (engine.weaveLfoPhaseB, netIncB * K)), sN, detune, fs, N);
    aimRamp (engine.weaveLfoA, now.lfoA, next.lfoA);
    aimRamp (engine.weaveLfoB, now.lfoB, next.lfoB);

    // With the Weave amount at rest, a stage whose target delays stay at least a hundredth of a
    // sample inside the retarget threshold at both ends of the interval cannot start a crossfade
    // within it (the targets move monotonically with the interpolated LFO).
    const bool settled = ! engine.reactSlow.isSmoothing();
    const float quietLimit = juce::jmax (fs * 0.00025f, 1.0f) - 0.01f;

    // Short stages: their phases are already stepped for this sample.
    auto& sb = engine.shortBank;
    {
        alignas (16) float gNow[SL], gNext[SL], incA[SL], incB[SL];
        shortLaneG (sb, now, gNow);
        shortLaneG (sb, next, gNext);
        if (settled)
        {
            const float centreMix = 0.65f * now.w.a + 0.35f * now.w.c;
            alignas (16) float a0[SL], b0[SL], a1[SL], b1[SL];
#if DRAVMOK_WEAVE_AVX2
            if (wideLanes)
            {
                laneTargetsWide (sb, engine.longBank, gNow, centreMix, 0.0f, sN, fs, N, a0, b0, nullptr, nullptr);
                laneTargetsWide (sb, engine.longBank, gNext, centreMix, 0.0f, sN, fs, N, a1, b1, nullptr, nullptr);
            }
            else
#endif
            {
                shortLaneTargets (sb, gNow, centreMix, sN, fs, N, a0, b0);
                shortLaneTargets (sb, gNext, centreMix, sN, fs, N, a1, b1);
            }
            laneQuiet (sb, shortLanes.live, a0, b0, a1, b1, quietLimit);
        }
        else
        {
            std::copy (shortLanes.live, shortLanes.live + SL, sb.targetCheck);
        }
#if DRAVMOK_HAS_FLOAT4
        // Four lanes at a time, each with the arithmetic of the loop below.
        static_assert (SL % 4 == 0, "whole vectors");
        for (int k = 0; k < SL; k += 4)
        {
            const Int4 group1 = load4 (shortLanes.group1 + k) > 0.0f;
            const float c = 0.065f * now.w.c;
            const Float4 addA = select4 (group1, Float4 { c, c, c, c }, load4 (shortLanes.addAb + k) * now.w.b);
            const Float4 addB = select4 (group1, 0.13f * abs4 (load4 (gNow + k)), Float4 {});
            store4 (incA + k, (load4 (sb.rateA + k) + addA) * invFs * K);
            store4 (incB + k, (load4 (sb.rateB + k) + addB) * invFs * K);
        }
#else
        for (int k = 0; k < SL; ++k)
        {
            const float addA = shortLanes.group1[k] > 0.0f ? 0.065f * now.w.c : shortLanes.addAb[k] * now.w.b;
            const float addB = shortLanes.group1[k] > 0.0f ? 0.13f * std::abs (gNow[k]) : 0.0f;
            incA[k] = (sb.rateA[k] + addA) * invFs * K;
            incB[k] = (sb.rateB[k] + addB) * invFs * K;
        }
#endif
        aimBankRamps (sb, incA, incB, wideLanes, [&] (const float* pA, const float* pB, const float* aA, const float* aB, LaneValues<SL>& v0, LaneValues<SL>& v1) {
#if DRAVMOK_WEAVE_AVX2
            if (wideLanes)
                return shortLaneValuesWide (gNow, gNext, pA, pB, aA, aB, now, next, v0, v1);
#endif
            shortLaneValues (gNow, pA, pB, now, v0);
            shortLaneValues (gNext, aA, aB, next, v1);
        });
    }
    engine.weaveShortCheckLanes = checkLanes (sb);

    // Long stages: their phases are stepped after use.
    auto& lb = engine.longBank;
    {
        if (settled)
        {
            alignas (16) float a0[LL], b0[LL];
#if DRAVMOK_WEAVE_AVX2
            if (wideLanes)
                laneTargetsWide (sb, lb, nullptr, 0.0f, now.w.a, sN, fs, N, nullptr, nullptr, a0, b0);
            else
#endif
                longLaneTargets (lb, now.w.a, sN, fs, N, a0, b0);
            laneQuiet (lb, longLanes.live, a0, b0, a0, b0, quietLimit);
        }
        else
        {
            std::copy (longLanes.live, longLanes.live + LL, lb.targetCheck);
        }
        alignas (16) float incA[LL], incB[LL];
        for (int k = 0; k < LL; ++k)
        {
            incA[k] = (lb.rateA[k] + 0.01f * wNow.b) * invFs * K;
            incB[k] = lb.rateB[k] * invFs * K;
        }
        aimBankRamps (lb, incA, incB, wideLanes, [&] (const float* pA, const float* pB, const float* aA, const float* aB, LaneValues<LL>& v0, LaneValues<LL>& v1) {
#if DRAVMOK_WEAVE_AVX2
            if (wideLanes)
                return longLaneValuesWide (lb, pA, pB, aA, aB, now, next, v0, v1);
#endif
            longLaneValues (lb, pA, pB, now, v0);
            longLaneValues (lb, aA, aB, next, v1);
        });
    }
    engine.weaveLongCheckLanes = checkLanes (lb);
    engine.checksValid = settled;
    engine.checkedReact = engine.reactSlow.getCurrentValue();
    engine.checkedSpace = engine.spaceMs.getCurrentValue();
}

forcedinline void DravMOKSignalPath::weaveSample (ChorusEngine& engine, const WeaveGlides& glides, int k, float xL,
                                                  float xR, float pL, float pR, float rfBlockGain, bool rfRamping,
                                                  float& oL, float& oR) noexcept
{
    const float rf = glides.rf[k];
    const float rs = clamp01 (engine.reactSlow.getNextValue());
    const float fade = glides.fade[k];
    const float norm = glides.norm[k];

    auto& sb = engine.shortBank;
    auto& lb = engine.longBank;
    constexpr int SL = ShortBank::lanes, LL = LongBank::lanes;
    if (rs != engine.lastWeaveR)
    {
        const auto amounts = weaveAmounts (rs);
        // The steps and gains follow from b and c alone, which rest over wide stretches of the
        // Weave amount, so most of a glide keeps them; with b resting only the steps that take c
        // move.
        const bool known = engine.lastWeaveR >= 0.0f;
        const bool bHolds = known && amounts.b == engine.weaveB;
        const bool cHolds = known && amounts.c == engine.weaveC;
        engine.lastWeaveR = rs;
        engine.weaveA = amounts.a;
        engine.weaveB = amounts.b;
        engine.weaveC = amounts.c;
        engine.weaveP = amounts.p;
        if (! bHolds)
            weaveSteps (engine, amounts.b, amounts.c, 1.0f / sampleRate);
        else if (! cHolds)
            weaveShortSteps (engine, amounts.b, amounts.c, 1.0f / sampleRate);
#if DRAVMOK_WEAVE_SSE
        // The first sample after a wake (the only time the diffuser reads are resolved) always
        // lands here: the reads' weights, one vector per weight across the four lines.
        if (! known)
            for (int i = 0; i < 4; ++i)
            {
                const auto& r = engine.diffuserReads[i];
                engine.weaveDiffuserWeights[0][i] = r.c1;
                engine.weaveDiffuserWeights[1][i] = r.c2;
                engine.weaveDiffuserWeights[2][i] = r.c3;
                engine.weaveDiffuserWeights[3][i] = r.c4;
                engine.weaveDiffuserWeights[4][i] = r.f;
            }
#endif
        // The tail's mixing weights.
        engine.weaveLongSmoothing = 0.025f + 0.02f * amounts.a;
        engine.weaveLongGain = 0.35f + 0.4f * amounts.a;
        engine.weavePairGain = 0.24f + 0.34f * amounts.c + 0.42f * amounts.b;
    }
    const WeaveAmounts w { engine.weaveA, engine.weaveB, engine.weaveC, engine.weaveP };
    const float invFs = 1.0f / sampleRate;

    // The modulator phases step every sample exactly as they always have (their rounding decides
    // where a slow LFO is after minutes); only the shapes drawn from them are interpolated.
    engine.weaveLfoPhaseA = advancePhase (engine.weaveLfoPhaseA, engine.weaveNetIncA);
    engine.weaveLfoPhaseB = advancePhase (engine.weaveLfoPhaseB, engine.weaveNetIncB);
    const bool controlPoint = --engine.weaveControlCountdown < 0;
    if (controlPoint)
    {
        engine.weaveLfoA.value = sin2Pi (engine.weaveLfoPhaseA);
        engine.weaveLfoB.value = sin2Pi (engine.weaveLfoPhaseB);
    }
    const float lfoA = engine.weaveLfoA.value, lfoB = engine.weaveLfoB.value;

    // Short-stage placement g (also drives group 1's second modulator rate), then the phases; the
    // eight-lane path steps the long stages' phases here too, unless a control point needs them
    // before their step.
    const float gDepth = engine.weavePlacementDepth;
    alignas (16) float g[SL];
    bool longStepped = false;
#if DRAVMOK_WEAVE_AVX2
    if (wideLanes)
    {
        longStepped = ! controlPoint;
        stepPhasesWide (sb, lb, engine.weaveShortIncA, engine.weaveLongIncA, engine.weaveLongIncB, lfoA * gDepth,
                        -lfoB * gDepth, invFs, longStepped, g);
    }
    else
#endif
    {
        alignas (16) float incB[SL];
#if DRAVMOK_HAS_FLOAT4
        {
            // lfoA on even stages and -lfoB on odd ones, the same pattern in every four lanes (the
            // gain added makes the sign of a zero product irrelevant).
            static_assert (SL % 4 == 0, "whole vectors");
            const float gA = lfoA * gDepth, gB = -lfoB * gDepth;
            const Float4 ab { gA, gB, gA, gB };
            for (int k = 0; k < SL; k += 4)
                store4 (g + k, ab + load4 (sb.gain + k));
        }
#else
        for (int k = 0; k < SL; ++k)
            g[k] = (shortLanes.selA[k] * lfoA + shortLanes.selB[k] * lfoB) * gDepth + sb.gain[k];
#endif
        limitLanes<SL> (-0.94f, 0.94f, g);
        for (int k = 0; k < SL; ++k)
            incB[k] = (sb.rateB[k] + shortLanes.addBg[k] * std::abs (g[k])) * invFs;
        stepPhases<SL> (sb.phaseA, engine.weaveShortIncA);
        stepPhases<SL> (sb.phaseB, incB);
    }

    if (controlPoint)
    {
        engine.weaveControlCountdown = weaveControlInterval - 1;
        weaveControlPoint (engine, rs);
    }
    engine.weaveLfoA.advance();
    engine.weaveLfoB.advance();

    if (! longStepped)
    {
        stepPhases<LL> (lb.phaseA, engine.weaveLongIncA);
        stepPhases<LL> (lb.phaseB, engine.weaveLongIncB);
    }

    const float fs = sampleRate;
    const float thr = engine.weaveThreshold;
    const float N = engine.weaveMaxDelay;
    const float shortFade = engine.weaveShortFade;
    const float longFade = engine.weaveLongFade;
    const float sN = engine.weaveSpaceNorm;

    // Both banks. Targets only matter where no crossfade runs and they may cross the threshold.
    alignas (16) float tsA[SL], tsB[SL], tlA[LL], tlB[LL];
    const bool shortCheck = mayRetarget (sb, engine.weaveShortCheckLanes);
    const bool longCheck = mayRetarget (lb, engine.weaveLongCheckLanes);
#if DRAVMOK_WEAVE_AVX2
    if (wideLanes)
    {
        if (shortCheck || longCheck)
            laneTargetsWide (sb, lb, g, 0.65f * w.a + 0.35f * w.c, w.a, sN, fs, N, shortCheck ? tsA : nullptr,
                             shortCheck ? tsB : nullptr, longCheck ? tlA : nullptr, longCheck ? tlB : nullptr);
    }
    else
#endif
    {
        if (shortCheck)
            shortLaneTargets (sb, g, 0.65f * w.a + 0.35f * w.c, sN, fs, N, tsA, tsB);
        if (longCheck)
            longLaneTargets (lb, w.a, sN, fs, N, tlA, tlB);
    }
    const float fbNow = glides.feedback[k];
#if DRAVMOK_WEAVE_SSE
    float* const tail = engine.weaveTailState[0];
    const float* const feedback = engine.weaveTailState[1];
#else
    const float feedback[2] = { engine.weaveFeedbackL, engine.weaveFeedbackR };
#endif
    NetworkSums sums { 0.0f, 0.0f, 0.0f, 0.0f };
    stepBanks (sb, lb, weaveFades, { tsA, tsB, shortCheck ? sb.targetCheck : nullptr, shortFade },
               { tlA, tlB, longCheck ? lb.targetCheck : nullptr, longFade }, thr, N, xL, xR, fbNow * feedback[0],
               fbNow * feedback[1], norm * rf, rf, wideLanes, wideLanes && sixteenLanes, sums);

    if (engine.weaveIdleChunk && engine.weaveHold > 0)
        --engine.weaveHold;

    const float ks = engine.weaveLongSmoothing;
    const float pg = engine.weavePairGain * rf;
    const float lg = engine.weaveLongGain;
#if DRAVMOK_WEAVE_SSE
    // Both channels side by side (lanes 0 and 1), each lane with its channel's own arithmetic;
    // lanes 2 and 3 stay at zero.
    const __m128 zero = _mm_setzero_ps();
    auto pair = [] (float l, float r) { return _mm_unpacklo_ps (_mm_set_ss (l), _mm_set_ss (r)); };
    const __m128 bankSums = _mm_loadu_ps (&sums.sL); // short L, R, long L, R
    const __m128 shortSums = _mm_movelh_ps (bankSums, zero);
    const __m128 longSums = _mm_movehl_ps (zero, bankSums);

    __m128 longSum = _mm_load_ps (tail);
    longSum = _mm_add_ps (longSum, _mm_mul_ps (_mm_sub_ps (longSums, longSum), _mm_set1_ps (ks)));
    _mm_store_ps (tail, longSum);
    const __m128 wet = _mm_add_ps (_mm_add_ps (_mm_mul_ps (longSum, _mm_set1_ps (lg)), shortSums),
                                   _mm_mul_ps (_mm_set1_ps (pg), pair (pL, pR)));

    // The high-pass (transposed direct form II).
    const auto& hc = engine.weaveTailCoeffs;
    const __m128 h = _mm_add_ps (_mm_mul_ps (_mm_load_ps (hc[0]), wet), _mm_load_ps (tail + 8));
    _mm_store_ps (tail + 8, _mm_add_ps (_mm_sub_ps (_mm_mul_ps (_mm_load_ps (hc[1]), wet), _mm_mul_ps (_mm_load_ps (hc[3]), h)),
                                        _mm_load_ps (tail + 12)));
    _mm_store_ps (tail + 12, _mm_sub_ps (_mm_mul_ps (_mm_load_ps (hc[2]), wet), _mm_mul_ps (_mm_load_ps (hc[4]), h)));

    // The four diffuser reads side by side, each lane with a line's own arithmetic. The lines
    // share one layout and each is read, then written, once per sample from its wake on, so one
    // position serves them all.
    auto& dl = engine.diffusers;
    const int pos = engine.weaveDiffuserPos;
    const int mask = dl[0].getRingMask();
    float* const ring[4] = { dl[0].getRing(), dl[1].getRing(), dl[2].getRing(), dl[3].getRing() };
    __m128 v0 = _mm_loadu_ps (ring[0] + ((pos + engine.diffuserReads[0].offset) & mask));
    __m128 v1 = _mm_loadu_ps (ring[1] + ((pos + engine.diffuserReads[1].offset) & mask));
    __m128 v2 = _mm_loadu_ps (ring[2] + ((pos + engine.diffuserReads[2].offset) & mask));
    __m128 v3 = _mm_loadu_ps (ring[3] + ((pos + engine.diffuserReads[3].offset) & mask));
    _MM_TRANSPOSE4_PS (v0, v1, v2, v3);
    const auto& dw = engine.weaveDiffuserWeights;
    const __m128 inner = _mm_add_ps (_mm_add_ps (_mm_mul_ps (v1, _mm_load_ps (dw[1])), _mm_mul_ps (v2, _mm_load_ps (dw[2]))),
                                     _mm_mul_ps (v3, _mm_load_ps (dw[3])));
    const __m128 reads = _mm_add_ps (_mm_mul_ps (v0, _mm_load_ps (dw[0])), _mm_mul_ps (_mm_load_ps (dw[4]), inner));
    // Lines 0 and 1 take the high-passed channels, lines 2 and 3 what lines 0 and 1 gave.
    const __m128 gLo = _mm_load_ps (engine.weaveDiffuserGainPairs[0]), gHi = _mm_load_ps (engine.weaveDiffuserGainPairs[1]);
    const __m128 y12 = _mm_sub_ps (_mm_movelh_ps (reads, zero), _mm_mul_ps (gLo, h));
    const __m128 y34 = _mm_sub_ps (_mm_movehl_ps (zero, reads), _mm_mul_ps (gHi, y12));
    const __m128 lineIn = _mm_movelh_ps (_mm_add_ps (h, _mm_mul_ps (gLo, y12)), _mm_add_ps (y12, _mm_mul_ps (gHi, y34)));
    auto writeLines = [&] (int at) {
        _mm_store_ss (ring[0] + at, lineIn);
        _mm_store_ss (ring[1] + at, _mm_shuffle_ps (lineIn, lineIn, _MM_SHUFFLE (1, 1, 1, 1)));
        _mm_store_ss (ring[2] + at, _mm_movehl_ps (lineIn, lineIn));
        _mm_store_ss (ring[3] + at, _mm_shuffle_ps (lineIn, lineIn, _MM_SHUFFLE (3, 3, 3, 3)));
    };
    writeLines (pos);
    if (pos < 3)
        writeLines (dl[0].getRingSize() + pos); // the copy of the ring's start after its end
    engine.weaveDiffuserPos = (pos - 1) & mask;

    const float diff = glides.diffusion[k];
    const __m128 d = _mm_add_ps (h, _mm_mul_ps (_mm_sub_ps (y34, h), _mm_set1_ps (diff)));

    const float mixD = glides.driveMix[k];
    const float v = glides.drive[k];
    const float comp = glides.comp[k];
    // softClipCubic of each lane (min and max keep jlimit's answer, a NaN included). The constants
    // are whole vectors in memory, read where they are used.
    auto softClip = [] (__m128 x) {
        alignas (16) static const float k[5][4] = { { -3.0f, -3.0f, -3.0f, -3.0f }, { 3.0f, 3.0f, 3.0f, 3.0f },
                                                    { 9.0f, 9.0f, 9.0f, 9.0f }, { 27.0f, 27.0f, 27.0f, 27.0f },
                                                    { 0.000001f, 0.000001f, 0.000001f, 0.000001f } };
        const __m128 c = _mm_max_ps (_mm_load_ps (k[0]), _mm_min_ps (_mm_load_ps (k[1]), x));
        const __m128 cc = _mm_mul_ps (c, c);
        const __m128 den = _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_mul_ps (_mm_load_ps (k[2]), c), c), _mm_load_ps (k[3])),
                                       _mm_load_ps (k[4]));
        return _mm_div_ps (_mm_mul_ps (c, _mm_add_ps (cc, _mm_load_ps (k[3]))), den);
    };
    const __m128 driven = _mm_sub_ps (_mm_mul_ps (softClip (_mm_mul_ps (_mm_set1_ps (v), d)), _mm_set1_ps (comp)), d);
    const __m128 q = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (driven, _mm_set1_ps (mixD)), d), _mm_set1_ps (fade));

    const float fbAmt = glides.feedback[k + 1];
    _mm_store_ps (tail + 4, softClip (_mm_add_ps (_mm_mul_ps (q, _mm_set1_ps (fbAmt)),
                                                  _mm_mul_ps (_mm_set1_ps (0.74f), _mm_load_ps (tail + 4)))));
    const float qL = _mm_cvtss_f32 (q);
    const float qR = _mm_cvtss_f32 (_mm_shuffle_ps (q, q, _MM_SHUFFLE (1, 1, 1, 1)));
#else
    engine.longSumL += (sums.lL - engine.longSumL) * ks;
    engine.longSumR += (sums.lR - engine.longSumR) * ks;

    const float wetL = engine.longSumL * lg + sums.sL + pg * pL;
    const float wetR = engine.longSumR * lg + sums.sR + pg * pR;

    const float hL = engine.weaveHighPass[0].processSample (wetL);
    const float hR = engine.weaveHighPass[1].processSample (wetR);

    const float g1 = engine.weaveDiffuserGain[0], g2 = engine.weaveDiffuserGain[1];
    const float g3 = engine.weaveDiffuserGain[2], g4 = engine.weaveDiffuserGain[3];
    auto& dl = engine.diffusers;
    const float y1 = dl[0].read (engine.diffuserReads[0]) - g1 * hL;
    dl[0].write (hL + g1 * y1);
    const float y2 = dl[1].read (engine.diffuserReads[1]) - g2 * hR;
    dl[1].write (hR + g2 * y2);
    const float y3 = dl[2].read (engine.diffuserReads[2]) - g3 * y1;
    dl[2].write (y1 + g3 * y3);
    const float y4 = dl[3].read (engine.diffuserReads[3]) - g4 * y2;
    dl[3].write (y2 + g4 * y4);
    const float diff = glides.diffusion[k];
    const float dL = hL + (y3 - hL) * diff;
    const float dR = hR + (y4 - hR) * diff;

    const float mixD = glides.driveMix[k];
    const float v = glides.drive[k];
    const float comp = glides.comp[k];
    const float qL = ((softClipCubic (v * dL) * comp - dL) * mixD + dL) * fade;
    const float qR = ((softClipCubic (v * dR) * comp - dR) * mixD + dR) * fade;

    const float fbAmt = glides.feedback[k + 1];
    engine.weaveFeedbackL = softClipCubic (qL * fbAmt + 0.74f * engine.weaveFeedbackL);
    engine.weaveFeedbackR = softClipCubic (qR * fbAmt + 0.74f * engine.weaveFeedbackR);
#endif

    const float og = rfRamping ? glides.gain[k] : rfBlockGain * 3.107361f;
    oL = xL + og * qL;
    oR = xR + og * qR;
}

namespace
{
// clamp01 of each of n values in place.
void clampRun (float* x, int n) noexcept
{
    int k = 0;
#if DRAVMOK_HAS_FLOAT4
    // Four at a time, each with clamp01's choices (a NaN passes through).
    for (; k + 4 <= n; k += 4)
    {
        const Float4 v = load4 (x + k);
        store4 (x + k, select4 (v < 0.0f, Float4 {}, select4 (v > 1.0f, Float4 {} + 1.0f, v)));
    }
#endif
    for (; k < n; ++k)
        x[k] = clamp01 (x[k]);
}

// 1 / max (0.96 v, 1) of each drive v.
void driveMakeUp (const float* drive, float* comp, int n) noexcept
{
    int k = 0;
#if DRAVMOK_HAS_FLOAT4
    // Four at a time, each with jmax's choice (a NaN passes through) and the same division.
    for (; k + 4 <= n; k += 4)
    {
        const Float4 d = 0.96f * load4 (drive + k);
        store4 (comp + k, 1.0f / select4 (d < 1.0f, Float4 {} + 1.0f, d));
    }
#endif
    for (; k < n; ++k)
        comp[k] = 1.0f / juce::jmax (0.96f * drive[k], 1.0f);
}
} // namespace

void DravMOKSignalPath::weaveBlock (ChorusEngine& engine, float* xL, float* xR, const float* pL, const float* pR,
                                    int numSamples, float rfBlockGain, bool rfRamping) noexcept
{
    if (! engine.weaveActive)
    {
        // Asleep, the network passes its input on; its glides still move.
        for (auto* s : { &engine.reactFast, &engine.reactSlow, &engine.weaveFade, &engine.shortBankNorm,
                         &engine.weaveDiffusion, &engine.weaveDriveMix, &engine.weaveDrive, &engine.weaveFeedback })
            stepGlide (*s, numSamples);
        return;
    }

    // In runs: the glides' values first (none of them is read anywhere else in the step), then the
    // samples. The Weave amount's slow glide steps with each sample: the control points read it.
    WeaveGlides glides;
    for (int start = 0; start < numSamples; start += weaveRun)
    {
        const int m = juce::jmin (weaveRun, numSamples - start);
        stepGlide (engine.reactFast, m, glides.rf);
        clampRun (glides.rf, m);
        if (rfRamping)
        {
            // The output gain of each sample of the run at once (10^x in doubles, rounded).
            for (int k = 0; k < m; ++k)
                glides.gain[k] = -3.6f * glides.rf[k] / 20.0f;
            blockmath::exp10Block (glides.gain, m, wideLanes);
            for (int k = 0; k < m; ++k)
                glides.gain[k] *= 3.107361f;
        }
        stepGlide (engine.weaveFade, m, glides.fade);
        stepGlide (engine.shortBankNorm, m, glides.norm);
        stepGlide (engine.weaveDiffusion, m, glides.diffusion);
        stepGlide (engine.weaveDriveMix, m, glides.driveMix);
        stepGlide (engine.weaveDrive, m, glides.drive);
        driveMakeUp (glides.drive, glides.comp, m);
        glides.feedback[0] = engine.weaveFeedback.getCurrentValue();
        stepGlide (engine.weaveFeedback, m, glides.feedback + 1);
        for (int k = 0; k < m; ++k)
        {
            const int i = start + k;
            weaveSample (engine, glides, k, xL[i], xR[i], pL[i], pR[i], rfBlockGain, rfRamping, xL[i], xR[i]);
        }
    }
}
