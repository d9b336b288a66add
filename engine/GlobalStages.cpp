#include "engine/SignalPath.h"

#include "core/Parameters.h"
#include "engine/BlockMath.h"

using namespace dravmok;

namespace
{
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

constexpr float shelfQ = 0.7071f;

// A shelf or peak designed at or above Nyquist has poles outside the unit circle, and the host
// may pick any rate; the fixed design frequencies stay below it (unchanged at 44.1 kHz and up).
float belowNyquist (float hz, float fs) noexcept
{
    return juce::jmin (hz, 0.45f * fs);
}

float wowDelay (float ms, float fs, int maxWow) noexcept
{
    return juce::jlimit (1.0f, (float) juce::jmax (1, maxWow - 1), fs * ms / 1000.0f);
}

// Walks n samples of a stage whose settings are looked at every `period` samples: a control point
// falls on the sample where countdown runs out. step(k) advances the stage's smoothers over k
// samples between control points; at a control point check() takes that sample's values and tells
// whether the settings change, and apply() changes them. run(from, to) processes runs of samples
// that share one setting, so the audio goes through block loops.
template <typename Step, typename Check, typename Apply, typename Run>
forcedinline void walkControlPoints (int& countdown, int period, int n, Step&& step, Check&& check, Apply&& apply, Run&& run)
{
    int runStart = 0, i = 0;
    for (;;)
    {
        const int plain = juce::jmin (juce::jmax (countdown - 1, 0), n - i);
        step (plain);
        countdown -= plain;
        i += plain;
        if (i >= n)
            break;
        countdown = period;
        if (check())
        {
            run (runStart, i);
            apply();
            runStart = i;
        }
        ++i;
    }
    run (runStart, n);
}

// sin2Pi of each of m values in place (vector code where there is, the same values either way).
void sin2PiBlock (float* x, int m) noexcept
{
    int k = 0;
#if DRAVMOK_HAS_FLOAT4
    for (; k + 4 <= m; k += 4)
        store4 (x + k, sin2Pi4 (load4 (x + k)));
#endif
    for (; k < m; ++k)
        x[k] = sin2Pi (x[k]);
}

constexpr int wobbleRun = 32;

// Advances the wobble's phase over m samples (m <= wobbleRun) and gives each sample's moving delay
// on the left and right lines.
void wobbleDelays (float& phase, float fs, int maxWow, int m, float (&moving)[2][wobbleRun]) noexcept
{
    float s[wobbleRun];
    for (int k = 0; k < m; ++k)
        s[k] = phase = advancePhase (phase, 0.11f / fs);
    sin2PiBlock (s, m);
    for (int k = 0; k < m; ++k)
    {
        moving[0][k] = wowDelay (1.25f + 0.35f * s[k], fs, maxWow);
        moving[1][k] = wowDelay (1.35f - 0.35f * s[k], fs, maxWow);
    }
}

#if DRAVMOK_HAS_FLOAT4
// p[0], p[-1], p[-2], p[-3]: four neighbouring samples, last first.
forcedinline Float4 loadBackwards4 (const float* p) noexcept
{
    const Float4 v = load4 (p - 3);
 #if DRAVMOK_SSE
    return (Float4) _mm_shuffle_ps ((__m128) v, (__m128) v, _MM_SHUFFLE (0, 1, 2, 3));
 #else
    return Float4 { v[3], v[2], v[1], v[0] };
 #endif
}

// Stores v's lanes at p[0], p[-1], p[-2], p[-3].
forcedinline void storeBackwards4 (float* p, Float4 v) noexcept
{
 #if DRAVMOK_SSE
    store4 (p - 3, (Float4) _mm_shuffle_ps ((__m128) v, (__m128) v, _MM_SHUFFLE (0, 1, 2, 3)));
 #else
    store4 (p - 3, Float4 { v[3], v[2], v[1], v[0] });
 #endif
}

// A read at a fixed delay over m samples of a line whose writes this run does not see: sample k
// reads the ring at from - k and the sample after it (as wowLineRun's reads do).
forcedinline void fixedTapRun (const float* ring, int from, float f, int m, int size, int mask, float* r) noexcept
{
    int k = 0;
    if (from - (m - 1) >= 0 && from < size) // no wrap: neighbouring samples, four at a time
        for (; k + 4 <= m; k += 4)
        {
            const Float4 v1 = loadBackwards4 (ring + from - k), v2 = loadBackwards4 (ring + from - k + 1);
            store4 (r + k, v1 + f * (v2 - v1));
        }
    for (; k < m; ++k)
    {
        const float* p = ring + ((from - k) & mask);
        const float v1 = p[0], v2 = p[1];
        r[k] = v1 + f * (v2 - v1);
    }
}
#endif

using blockmath::tanhBlock;

// A wow line over m samples: each sample the reads at the two taps that stay put (when Taps),
// the advancing read at moving[k], then the write of x[k], as read (t1, false), read (t2, false),
// read (moving[k], true) and write (x[k]) give; the reads' clamps and splits are worked before
// the ring walk. The line's reads and writes always move together, so one position serves both.
template <bool Taps>
void wowLineRun (LinearDelay& line, float t1, float t2, const float* moving, const float* x, int m, float* r1,
                 float* r2, float* r3) noexcept
{
    jassert (line.sharesLayoutWith (line));
    const float maxDelay = (float) line.getMaximumDelay();
    const auto split = [maxDelay] (float delay, int& offset, float& f) noexcept {
        const float d = juce::jlimit (0.0f, maxDelay, delay);
        offset = (int) d; // d >= 0, so truncation is floor
        f = d - (float) offset;
    };
    int o1 = 0, o2 = 0;
    float f1 = 0.0f, f2 = 0.0f;
    if (Taps)
    {
        split (t1, o1, f1);
        split (t2, o2, f2);
    }
    int o3[wobbleRun];
    float f3[wobbleRun];
    int nearest = Taps ? juce::jmin (o1, o2) : wobbleRun;
    int k = 0;
#if DRAVMOK_HAS_FLOAT4
    if (m >= 4)
    {
        Int4 near4 = Int4 {} + nearest;
        for (; k + 4 <= m; k += 4)
        {
            const Float4 d = clampLanes (Float4 {}, Float4 {} + maxDelay, load4 (moving + k));
            const Int4 o = __builtin_convertvector (d, Int4); // d >= 0, so truncation is floor
            std::memcpy (o3 + k, &o, sizeof (o));
            store4 (f3 + k, d - __builtin_convertvector (o, Float4));
            const Int4 closer = o < near4;
            near4 = (o & closer) | (near4 & ~closer);
        }
        for (int j = 0; j < 4; ++j)
            nearest = juce::jmin (nearest, near4[j]);
    }
#endif
    for (; k < m; ++k)
    {
        split (moving[k], o3[k], f3[k]);
        nearest = juce::jmin (nearest, o3[k]);
    }

    float* const ring = line.getRing();
    const int mask = line.getRingMask(), size = line.getRingSize();
    int pos = line.getWritePosition();
    const auto read = [ring, mask] (int at, float f) noexcept {
        const float* p = ring + (at & mask);
        const float v1 = p[0], v2 = p[1];
        return v1 + f * (v2 - v1);
    };
#if DRAVMOK_HAS_FLOAT4
    // Where every read reaches further back than the run's writes go (and no read reaches round the
    // ring to them: delays stay under the ring's size less four), no read sees this run's writes,
    // so the reads can all come first and the writes after.
    if (nearest >= m)
    {
        if (Taps)
        {
            fixedTapRun (ring, pos + o1, f1, m, size, mask, r1);
            fixedTapRun (ring, pos + o2, f2, m, size, mask, r2);
        }
        readRingRun (ring, pos, mask, o3, f3, m, r3);
        k = 0;
        if (pos >= m - 1) // the writes do not wrap: pos, pos - 1, ...
            for (; k + 4 <= m; k += 4)
                storeBackwards4 (ring + pos - k, load4 (x + k));
        for (; k < m; ++k)
            ring[(pos - k) & mask] = x[k];
        for (int j = 0; j < 3; ++j)
            ring[size + j] = ring[j];
        line.setPositions (pos - m);
        return;
    }
#endif
    for (k = 0; k < m; ++k)
    {
        if (Taps)
        {
            r1[k] = read (pos + o1, f1);
            r2[k] = read (pos + o2, f2);
        }
        r3[k] = read (pos + o3[k], f3[k]);
        ring[pos] = x[k];
        if (pos < 3)
            ring[size + pos] = x[k];
        pos = (pos - 1) & mask;
    }
    line.setPositions (pos);
}

// Two sections in series over a block; each section's steps do not depend on the other's, so a
// pass per section gives the same samples as the sample-by-sample chain.
void processShelfPair (Biquad& first, Biquad& second, float* data, int n) noexcept
{
    first.process (data, n);
    second.process (data, n);
}

// One section per channel of a stereo pair, both in one loop so their recursions overlap.
forcedinline void processStereo (Biquad& left, Biquad& right, float* L, float* R, int n) noexcept
{
    const float c0 = left.b0, c1 = left.b1, c2 = left.b2, c3 = left.a1, c4 = left.a2;
    const float d0 = right.b0, d1 = right.b1, d2 = right.b2, d3 = right.a1, d4 = right.a2;
    float z0 = left.s0, z1 = left.s1, w0 = right.s0, w1 = right.s1;
    for (int i = 0; i < n; ++i)
    {
        const float x = L[i], y = R[i];
        const float outL = c0 * x + z0;
        const float outR = d0 * y + w0;
        z0 = (c1 * x) - (c3 * outL) + z1;
        w0 = (d1 * y) - (d3 * outR) + w1;
        z1 = (c2 * x) - (c4 * outL);
        w1 = (d2 * y) - (d4 * outR);
        L[i] = outL;
        R[i] = outR;
    }
    left.s0 = z0;
    left.s1 = z1;
    right.s0 = w0;
    right.s1 = w1;
}

// The high-pass then low-pass, each faded in by its weight, on one channel with settled settings.
void runFilterPair (TptFilter& hpf, TptFilter& lpf, int c, float* x, int n, float on, float lon) noexcept
{
    const float hg = hpf.g, hh = hpf.h, hk = hpf.g + hpf.R2;
    const float lg = lpf.g, lh = lpf.h, lk = lpf.g + lpf.R2;
    float h1 = hpf.s1[c], h2 = hpf.s2[c], l1 = lpf.s1[c], l2 = lpf.s2[c];
    const bool passThrough = on == 0.0f && lon == 0.0f; // weighted by zero, both only keep their state
    for (int i = 0; i < n; ++i)
    {
        const float in = x[i];
        const float yHP = hh * (in - h1 * hk - h2);
        const float hBP = yHP * hg + h1;
        h1 = yHP * hg + hBP;
        const float hLP = hBP * hg + h2;
        h2 = hBP * hg + hLP;
        const float y = passThrough ? in : in + (yHP - in) * on;

        const float lHP = lh * (y - l1 * lk - l2);
        const float lBP = lHP * lg + l1;
        l1 = lHP * lg + lBP;
        const float yLP = lBP * lg + l2;
        l2 = lBP * lg + yLP;
        if (! passThrough)
            x[i] = y + (yLP - y) * lon;
    }
    hpf.s1[c] = h1;
    hpf.s2[c] = h2;
    lpf.s1[c] = l1;
    lpf.s2[c] = l2;
}

#if DRAVMOK_HAS_FLOAT4
// The four states of a high-pass and low-pass pair on a stereo pair, side by side: lanes 0-1 the
// high-pass filter's channels, lanes 2-3 the low-pass filter's.
struct FilterPairLanes
{
    Float4 s1, s2;

    FilterPairLanes (const TptFilter& hpf, const TptFilter& lpf) noexcept
        : s1 { hpf.s1[0], hpf.s1[1], lpf.s1[0], lpf.s1[1] }, s2 { hpf.s2[0], hpf.s2[1], lpf.s2[0], lpf.s2[1] }
    {
    }

    void storeTo (TptFilter& hpf, TptFilter& lpf) const noexcept
    {
        hpf.s1[0] = s1[0];
        hpf.s1[1] = s1[1];
        lpf.s1[0] = s1[2];
        lpf.s1[1] = s1[3];
        hpf.s2[0] = s2[0];
        hpf.s2[1] = s2[1];
        lpf.s2[0] = s2[2];
        lpf.s2[1] = s2[3];
    }

    // One step with gains G, gain terms H and K = G + R2; lanes outside active keep their state.
    // Gives the high-pass lanes' high-pass output and the low-pass lanes' low-pass output.
    forcedinline Float4 step (Float4 in, Int4 active, Float4 G, Float4 H, Float4 K) noexcept
    {
        const Int4 highPassLanes { -1, -1, 0, 0 };
        const Float4 yHP = H * (in - s1 * K - s2);
        const Float4 yBP = yHP * G + s1;
        const Float4 yLP = yBP * G + s2;
        s1 = select4 (active, yHP * G + yBP, s1);
        s2 = select4 (active, yBP * G + yLP, s2);
        return select4 (highPassLanes, yHP, yLP);
    }
};
#endif

// The same on a stereo pair: with vector code the four filter states sit side by side, each taking
// the same steps as on its own.
void runFilterPairStereo (TptFilter& hpf, TptFilter& lpf, float* L, float* R, int n, float on, float lon) noexcept
{
#if DRAVMOK_HAS_FLOAT4
    if (n < 1)
        return;
    const Float4 G { hpf.g, hpf.g, lpf.g, lpf.g };
    const Float4 H { hpf.h, hpf.h, lpf.h, lpf.h };
    const float hk = hpf.g + hpf.R2, lk = lpf.g + lpf.R2;
    const Float4 K { hk, hk, lk, lk };
    FilterPairLanes lanes (hpf, lpf);
    const auto step = [&] (Float4 in, Int4 active) noexcept { return lanes.step (in, active, G, H, K); };

    if (on == 0.0f && lon == 0.0f)
    {
        // Both weighted by zero: the low-pass pair takes the input itself and nothing is written.
        const Int4 all { -1, -1, -1, -1 };
        for (int i = 0; i < n; ++i)
            step (Float4 { L[i], R[i], L[i], R[i] }, all);
    }
    else
    {
        // The low-pass pair runs one sample behind, on the faded high-pass output.
        float yL = 0.0f, yR = 0.0f;
        runLanePipeline (
            n, step,
            [&] (int i, Float4 previous) noexcept {
                if (i > 0)
                {
                    const float xL = L[i - 1], xR = R[i - 1];
                    yL = xL + (previous[0] - xL) * on;
                    yR = xR + (previous[1] - xR) * on;
                }
                return i < n ? Float4 { L[i], R[i], yL, yR } : Float4 { 0.0f, 0.0f, yL, yR };
            },
            [&] (int i, Float4 out) noexcept {
                L[i] = yL + (out[2] - yL) * lon;
                R[i] = yR + (out[3] - yR) * lon;
            });
    }
    lanes.storeTo (hpf, lpf);
#else
    runFilterPair (hpf, lpf, 0, L, n, on, lon);
    runFilterPair (hpf, lpf, 1, R, n, on, lon);
#endif
}

#if DRAVMOK_HAS_FLOAT4
// The high-pass then low-pass on a stereo pair while their settings move: g[f][k], h[f][k] and
// on[f][k] are filter f's gain, gain term and weight at sample k. The four filter states sit side
// by side as in runFilterPairStereo, each lane taking its own sample's coefficients, so every
// filter takes the steps it would take sample by sample.
forcedinline void runGlidingFilterPairStereo (TptFilter& hpf, TptFilter& lpf, const float (*g)[32], const float (*h)[32],
                                 const float (*on)[32], float* L, float* R, int n) noexcept
{
    if (n < 1)
        return;
    FilterPairLanes lanes (hpf, lpf);
    const Float4 R2 { hpf.R2, hpf.R2, lpf.R2, lpf.R2 };
    Float4 G {}, H {};
    float yL = 0.0f, yR = 0.0f;
    runLanePipeline (
        n, [&] (Float4 in, Int4 active) noexcept { return lanes.step (in, active, G, H, G + R2); },
        [&] (int i, Float4 previous) noexcept {
            // The high-pass lanes take sample i, the low-pass lanes sample i - 1.
            if (i > 0)
            {
                const float xL = L[i - 1], xR = R[i - 1], w = on[0][i - 1];
                yL = xL + (previous[0] - xL) * w;
                yR = xR + (previous[1] - xR) * w;
            }
            const int a = i < n ? i : n - 1, b = i > 0 ? i - 1 : 0;
            G = Float4 { g[0][a], g[0][a], g[1][b], g[1][b] };
            H = Float4 { h[0][a], h[0][a], h[1][b], h[1][b] };
            return i < n ? Float4 { L[i], R[i], yL, yR } : Float4 { 0.0f, 0.0f, yL, yR };
        },
        [&] (int i, Float4 out) noexcept {
            const float w = on[1][i];
            L[i] = yL + (out[2] - yL) * w;
            R[i] = yR + (out[3] - yR) * w;
        });
    lanes.storeTo (hpf, lpf);
}
#endif
} // namespace

float DravMOKSignalPath::clampFilterCutoff (float hz) const noexcept
{
    // The state-variable filters go unstable at and above Nyquist; below ~42 kHz the 20 kHz top of
    // the control range would be past it, so the cutoff stays under 0.48 of the rate.
    const float limit = juce::jmin (20000.0f, 0.48f * sampleRate);
    return juce::jmin (juce::jmax (10.0f, hz), limit);
}

void DravMOKSignalPath::prepareGlobalStages (double rate)
{
    const float fs = sampleRate;

    for (int ch = 0; ch < 2; ++ch)
    {
        depthShelf[ch].setCoefficients (ArrayCoefficients::makeLowShelf (rate, belowNyquist (95.0f, fs), shelfQ, 1.0f));
        tiltLowShelf[ch].setCoefficients (ArrayCoefficients::makeLowShelf (rate, belowNyquist (800.0f, fs), shelfQ, 1.0f));
        tiltHighShelf[ch].setCoefficients (ArrayCoefficients::makeHighShelf (rate, belowNyquist (800.0f, fs), shelfQ, 1.0f));
        vintageLowShelf[ch].setCoefficients (ArrayCoefficients::makeLowShelf (rate, belowNyquist (90.0f, fs), shelfQ, 1.0f));
        vintageHighShelf[ch].setCoefficients (ArrayCoefficients::makeHighShelf (rate, belowNyquist (5000.0f, fs), shelfQ, 1.0f));
        saturationPeak[ch].setCoefficients (ArrayCoefficients::makePeakFilter (rate, belowNyquist (1500.0f, fs), shelfQ, 1.0f));
        for (auto* f : { &depthShelf[ch], &tiltLowShelf[ch], &tiltHighShelf[ch], &vintageLowShelf[ch],
                         &vintageHighShelf[ch], &saturationPeak[ch] })
            f->reset();
    }
    depthShelfIdentity = tiltShelvesIdentity = true;

    highPassSvf.prepare (rate, 0.707f);
    lowPassSvf.prepare (rate, 0.707f);

    lastDepthDb = 999.0f;
    lastVintageLowGain = -1.0f;
    lastVintageHighGain = -1.0f;
    lastSatPeakDb = 999.0f;
    lastTiltDb = 999.0f;
    lastTiltSampleRate = 0.0f;

    setRamp (vintageLowGain, fs, 0.023);
    setRamp (vintageHighGain, fs, 0.023);
    setRamp (width, fs, 0.02);
    setRamp (mix, fs, 0.02);
    setRamp (tilt, fs, 0.02);
    setRamp (depthDb, fs, 0.1);
    setRamp (saturation, fs, 0.02);
    setRamp (hpfHz, fs, 0.02);
    setRamp (lpfHz, fs, 0.02);
    setRamp (hpfOn, fs, 0.04);
    setRamp (lpfOn, fs, 0.04);
    setRamp (vintage, fs, 0.023);
    setRamp (enhanceSign, fs, 0.006);

    setSmoother (vintageLowGain, 1.0f);
    setSmoother (vintageHighGain, 1.0f);
    setSmoother (width, readParam (widthParam, 1.0f));
    setSmoother (mix, readParam (mixParam, 1.0f));
    setSmoother (tilt, readParam (tiltParam, 0.0f));
    setSmoother (depthDb, readParam (depthParam, 0.0f));
    setSmoother (saturation, clamp01 (readParam (satParam, 0.0f)));
    setSmoother (enhanceSign, 1.0f);
    enhanceEnvelope = enhanceState = 0.0f;
    setSmoother (vintage, readParam (vintageParam, 0.0f) > 0.5f ? 1.0f : 0.0f);

    const float h = snapHpfFrequency (readParam (hpfParam, 0.0f));
    const float l = snapLpfFrequency (readParam (lpfParam, 20001.0f));
    setSmoother (hpfHz, h > 0.0f ? h : 10.0f);
    setSmoother (lpfHz, l < 20001.0f ? l : 20000.0f);
    setSmoother (hpfOn, h > 0.0f ? 1.0f : 0.0f);
    setSmoother (lpfOn, l < 20001.0f ? 1.0f : 0.0f);

    highPassSvf.setCutoffFrequency (clampFilterCutoff (hpfHz.getCurrentValue()));
    lowPassSvf.setCutoffFrequency (clampFilterCutoff (lpfHz.getCurrentValue()));
}

void DravMOKSignalPath::resetGlobalStages()
{
    for (int ch = 0; ch < 2; ++ch)
        for (auto* f : { &depthShelf[ch], &tiltLowShelf[ch], &tiltHighShelf[ch], &vintageLowShelf[ch],
                         &vintageHighShelf[ch], &saturationPeak[ch] })
            f->reset();
    highPassSvf.reset();
    lowPassSvf.reset();
    depthShelfIdentity = tiltShelvesIdentity = true;
}

void DravMOKSignalPath::updateGlobalTargets() noexcept
{
    aimSmoother (width, monoLayout ? 0.0f : readParam (widthParam, 1.0f));
    aimSmoother (mix, readParam (mixParam, 1.0f));
    aimSmoother (tilt, readParam (tiltParam, 0.0f));
    aimSmoother (depthDb, readParam (depthParam, 0.0f));
    aimSmoother (saturation, clamp01 (readParam (satParam, 0.0f)));

    const float h = snapHpfFrequency (readParam (hpfParam, 0.0f));
    const float l = snapLpfFrequency (readParam (lpfParam, 20001.0f));
    if (h > 0.0f)
        aimSmoother (hpfHz, h); // when off, the filter fades out at its last frequency
    if (l < 20001.0f)
        aimSmoother (lpfHz, l);
    aimSmoother (hpfOn, h > 0.0f ? 1.0f : 0.0f);
    aimSmoother (lpfOn, l < 20001.0f ? 1.0f : 0.0f);
}

void DravMOKSignalPath::processGlobalStages (int used, int n) noexcept
{
#if DRAVMOK_EIGHT_LANES
    if (wideLanes)
    {
        processGlobalStagesWide (used, n);
        return;
    }
#endif
    globalStagesBody (used, n);
}

#if DRAVMOK_EIGHT_LANES
DRAVMOK_BEGIN_EIGHT_LANES
// The same source built for AVX2 (the same arithmetic, no fused multiply-adds): three-operand
// instructions save the register copies. Everything it calls from here is built into it.
__attribute__ ((flatten)) void DravMOKSignalPath::processGlobalStagesWide (int used, int n) noexcept
{
    globalStagesBody (used, n);
}
DRAVMOK_END_EIGHT_LANES
#endif

forcedinline void DravMOKSignalPath::globalStagesBody (int used, int n) noexcept
{
    const float fs = sampleRate;
    float* ch[2] = { engineSumBuffer.getWritePointer (0), used > 1 ? engineSumBuffer.getWritePointer (1) : nullptr };

    // Depth low shelf.
    {
        float dB = 0.0f;
        walkControlPoints (
            depthCountdown, 16, n, [&] (int k) { stepGlide (depthDb, k); },
            [&] {
                dB = juce::jlimit (-12.0f, 12.0f, depthDb.getNextValue());
                return std::abs (dB - lastDepthDb) > 0.05f;
            },
            [&] {
                depthShelf[0].setCoefficients (ArrayCoefficients::makeLowShelf (fs, belowNyquist (95.0f, fs), shelfQ, std::pow (10.0f, dB / 20.0f)));
                depthShelf[1].copyCoefficientsFrom (depthShelf[0]);
                lastDepthDb = dB;
                depthShelfIdentity = depthShelfIdentity && dB == 0.0f;
            },
            [&] (int from, int to) {
                if (depthShelfIdentity)
                    return;
                if (used > 1)
                    processStereo (depthShelf[0], depthShelf[1], ch[0] + from, ch[1] + from, to - from);
                else
                    depthShelf[0].process (ch[0] + from, to - from);
            });
    }

    // Tilt.
    {
        float t = 0.0f;
        if (std::abs (fs - lastTiltSampleRate) > 0.5f)
            tiltCountdown = 1; // a new rate redesigns the shelves on this pass's first sample
        walkControlPoints (
            tiltCountdown, 8, n, [&] (int k) { stepGlide (tilt, k); },
            [&] {
                t = juce::jlimit (-12.0f, 12.0f, tilt.getNextValue());
                return std::abs (t - lastTiltDb) > 0.01f || std::abs (fs - lastTiltSampleRate) > 0.5f;
            },
            [&] {
                tiltLowShelf[0].setCoefficients (ArrayCoefficients::makeLowShelf (fs, belowNyquist (800.0f, fs), shelfQ, std::pow (10.0f, -t / 20.0f)));
                tiltHighShelf[0].setCoefficients (ArrayCoefficients::makeHighShelf (fs, belowNyquist (800.0f, fs), shelfQ, std::pow (10.0f, t / 20.0f)));
                tiltLowShelf[1].copyCoefficientsFrom (tiltLowShelf[0]);
                tiltHighShelf[1].copyCoefficientsFrom (tiltHighShelf[0]);
                lastTiltDb = t;
                lastTiltSampleRate = fs;
                tiltShelvesIdentity = tiltShelvesIdentity && t == 0.0f;
            },
            [&] (int from, int to) {
                if (tiltShelvesIdentity)
                    return;
                if (used > 1)
                    processSeriesStereo (tiltLowShelf, tiltHighShelf, ch[0] + from, ch[1] + from, to - from);
                else
                    processShelfPair (tiltLowShelf[0], tiltHighShelf[0], ch[0] + from, to - from);
            });
    }

    // Stereo enhancer and width.
    if (used > 1)
    {
        float* const L = ch[0];
        float* const R = ch[1];
        const float drive = 0.012f + 0.018f * chunkWidthAmount;
        const float attack = enhanceAttack, release = enhanceRelease;
        float env = enhanceEnvelope, state = enhanceState;
        // In runs: mid, side and the envelope's aim side by side, then the recursions, then the
        // shaped side term.
        constexpr int run = 32;
        float mid[run], side[run], aim[run], shaperIn[run], weight[run];
        Smoother sign = enhanceSign; // a copy the loops can keep in registers
        for (int start = 0; start < n; start += run)
        {
            const int m = juce::jmin (run, n - start);
            float* const l = L + start;
            float* const r = R + start;
            for (int k = 0; k < m; ++k)
            {
                mid[k] = (l[k] + r[k]) * 0.5f;
                side[k] = (l[k] - r[k]) * 0.5f;
                aim[k] = juce::jmax (std::abs (mid[k]) * drive - std::abs (side[k]), 0.0f);
            }
            for (int k = 0; k < m; ++k)
            {
                if (std::abs (side[k]) > 0.0000001f)
                {
                    const float sideSign = side[k] >= 0.0f ? 1.0f : -1.0f;
                    if (sideSign != sign.getTargetValue())
                        sign.setTargetValue (sideSign);
                }
                const float T = aim[k];
                env = (env - T) * (env < T ? attack : release) + T;
                const float v = state - 0.5f * mid[k];
                state = 0.5f * v + mid[k];
                shaperIn[k] = 2.0f * v;
                weight[k] = env;
                aim[k] = sign.getNextValue();
            }
            tanhBlock (shaperIn, m, wideLanes, sixteenLanes);
            for (int k = 0; k < m; ++k)
            {
                // With the envelope at rest the added side term is zero whatever the shaper gives.
                const float side2 = weight[k] != 0.0f ? shaperIn[k] * aim[k] * weight[k] + side[k] : side[k];
                l[k] = mid[k] + side2;
                r[k] = mid[k] - side2;
            }
        }
        enhanceSign = sign;
        enhanceEnvelope = env;
        enhanceState = state;

        if (width.isSmoothing())
        {
            // In runs: the widths, then the samples.
            constexpr int run = 64;
            float wA[run];
            for (int start = 0; start < n; start += run)
            {
                const int m = juce::jmin (run, n - start);
                stepGlide (width, m, wA);
                float* const l = L + start;
                float* const r = R + start;
                for (int k = 0; k < m; ++k)
                {
                    const float mid = (l[k] + r[k]) * 0.5f, s = (l[k] - r[k]) * 0.5f * wA[k];
                    l[k] = mid + s;
                    r[k] = mid - s;
                }
            }
        }
        else
        {
            const float w = width.getTargetValue();
            for (int i = 0; i < n; ++i)
            {
                const float m = (L[i] + R[i]) * 0.5f, s = (L[i] - R[i]) * 0.5f * w;
                L[i] = m + s;
                R[i] = m - s;
            }
        }
    }
    else
    {
        width.skip (n);
    }

    // Vintage colour.
    {
        const bool on = readParam (vintageParam, 0.0f) > 0.5f;
        aimSmoother (vintage, on ? 1.0f : 0.0f);
        aimSmoother (vintageLowGain, on ? std::pow (10.0f, 0.075f) : 1.0f);
        aimSmoother (vintageHighGain, on ? std::pow (10.0f, -0.075f) : 1.0f);

        const float avgDepth = (engines[0].depth.getCurrentValue() + engines[1].depth.getCurrentValue()) * 0.5f;
        const float maxQuad = juce::jmax (0.0f, engines[0].quad.getCurrentValue(), engines[1].quad.getCurrentValue());
        const float vy = (avgDepth - 0.4f) / 0.49999997f;
        const float vz = 0.25f * maxQuad + 0.45f * avgDepth;
        const float wowBlend = smoothstep (clamp01 (vy));
        const bool rampAtStart = vintage.isSmoothing();
        const int maxWow = maxWowSamples;
        const float tapL1 = wowDelay (3.7f, fs, maxWow), tapL2 = wowDelay (7.9f, fs, maxWow);
        const float tapR1 = wowDelay (4.4f, fs, maxWow), tapR2 = wowDelay (8.6f, fs, maxWow);
        const float widthNow = clamp01 (width.getCurrentValue());

        // Fully off, the colour path is multiplied by zero: skip its shaper and shelves, and start
        // them from rest when it fades in again.
        const bool colourIdle = ! rampAtStart && vintage.getCurrentValue() == 0.0f;
        if (! colourIdle && vintageShelvesIdle)
        {
            for (auto* f : { &vintageLowShelf[0], &vintageLowShelf[1], &vintageHighShelf[0], &vintageHighShelf[1] })
                f->reset();
        }
        vintageShelvesIdle = colourIdle;

        float lg = 1.0f, hg = 1.0f;
        const auto stepGains = [&] (int k) {
            stepGlide (vintageLowGain, k);
            stepGlide (vintageHighGain, k);
        };
        const auto controlPoint = [&] {
            lg = vintageLowGain.getNextValue();
            hg = vintageHighGain.getNextValue();
            return std::abs (lg - lastVintageLowGain) > 0.0005f || std::abs (hg - lastVintageHighGain) > 0.0005f;
        };
        const auto redesign = [&] {
            if (std::abs (lg - lastVintageLowGain) > 0.0005f)
            {
                vintageLowShelf[0].setCoefficients (ArrayCoefficients::makeLowShelf (fs, belowNyquist (90.0f, fs), shelfQ, lg));
                vintageLowShelf[1].copyCoefficientsFrom (vintageLowShelf[0]);
                lastVintageLowGain = lg;
            }
            if (std::abs (hg - lastVintageHighGain) > 0.0005f)
            {
                vintageHighShelf[0].setCoefficients (ArrayCoefficients::makeHighShelf (fs, belowNyquist (5000.0f, fs), shelfQ, hg));
                vintageHighShelf[1].copyCoefficientsFrom (vintageHighShelf[0]);
                lastVintageHighGain = hg;
            }
        };

        if (colourIdle)
        {
            // Only the wow blend reaches the output; the shelves' settings still follow their gains.
            walkControlPoints (vintageCountdown, 16, n, stepGains, controlPoint, redesign, [] (int, int) {});

            const float amt = clamp01 (0.2f * 0.0f + vz + 0.1f * widthNow);
            const float blend = wowBlend * (0.035f + 0.045f * amt);
            if (blend == 0.0f)
            {
                wowLineL.writeSkippingReads (ch[0], n);
                if (used > 1)
                    wowLineR.writeSkippingReads (ch[1], n);
                for (int i = 0; i < n; ++i)
                    wowPhase = advancePhase (wowPhase, 0.11f / fs);
            }
            else
            {
                // The wobble's delay times for a run of samples first, then each line in turn.
                float moving[2][wobbleRun];
                for (int start = 0; start < n; start += wobbleRun)
                {
                    const int m = juce::jmin (wobbleRun, n - start);
                    wobbleDelays (wowPhase, fs, maxWow, m, moving);
                    for (int c = 0; c < used; ++c)
                    {
                        float* const x = ch[c] + start;
                        float r3[wobbleRun];
                        wowLineRun<false> (c == 0 ? wowLineL : wowLineR, 0.0f, 0.0f, moving[c], x, m, nullptr, nullptr, r3);
                        for (int k = 0; k < m; ++k)
                        {
                            const float y = x[k];
                            x[k] = y + (r3[k] - y) * blend;
                        }
                    }
                }
            }
        }
        else
        {
            // The colour in passes over runs of samples (delay taps, shaper, shelf pair, blend),
            // with the shelves side by side across the channels; the same steps as sample by sample.
            constexpr int run = wobbleRun;
            float moving[2][run], dry[2][run], shaped[2][run];
            float uA[run], mixA[run], fA[run], blendA[run], gainA[run];
            const float blockGain = std::pow (10.0f, -2.0f * vintage.getCurrentValue() / 20.0f);
            const auto settingsAt = [&] (int k, float u) {
                const float amt = clamp01 (0.2f * u + vz + 0.1f * widthNow);
                uA[k] = u;
                mixA[k] = juce::jlimit (0.0f, 0.75f, 0.3f + 0.45f * amt);
                fA[k] = 1.0f - 0.25f * amt;
                blendA[k] = wowBlend * (0.035f + 0.045f * amt);
                gainA[k] = blockGain; // gliding, the run's gains are made from uA afterwards
            };
            if (! rampAtStart)
            {
                settingsAt (0, vintage.getTargetValue());
                for (int k = 1; k < run; ++k)
                {
                    uA[k] = uA[0];
                    mixA[k] = mixA[0];
                    fA[k] = fA[0];
                    blendA[k] = blendA[0];
                    gainA[k] = gainA[0];
                }
            }
            for (int start = 0; start < n; start += run)
            {
                const int m = juce::jmin (run, n - start);
                if (rampAtStart)
                {
                    stepGlide (vintage, m, uA);
                    for (int k = 0; k < m; ++k)
                        settingsAt (k, uA[k]);
                    for (int k = 0; k < m; ++k)
                        gainA[k] = -2.0f * uA[k] / 20.0f;
                    blockmath::exp10Block (gainA, m, wideLanes, sixteenLanes);
                }
                wobbleDelays (wowPhase, fs, maxWow, m, moving);
                for (int c = 0; c < used; ++c)
                {
                    const float t1 = c == 0 ? tapL1 : tapR1, t2 = c == 0 ? tapL2 : tapR2;
                    const float* const x = ch[c] + start;
                    float r1[run], r2[run], r3[run];
                    wowLineRun<true> (c == 0 ? wowLineL : wowLineR, t1, t2, moving[c], x, m, r1, r2, r3);
                    for (int k = 0; k < m; ++k)
                    {
                        float y = x[k] + uA[k] * mixA[k] * (0.1f * fA[k] * r1[k] + 0.06f * fA[k] * r2[k]);
                        y = y + (r3[k] - y) * blendA[k];
                        dry[c][k] = y;
                        shaped[c][k] = 1.5f * y;
                    }
                    tanhBlock (shaped[c], m, wideLanes, sixteenLanes);
                }
                walkControlPoints (vintageCountdown, 16, m, stepGains, controlPoint, redesign, [&] (int from, int to) {
                    if (used > 1)
                        processSeriesStereo (vintageLowShelf, vintageHighShelf, shaped[0] + from, shaped[1] + from, to - from);
                    else
                        processShelfPair (vintageLowShelf[0], vintageHighShelf[0], shaped[0] + from, to - from);
                });
                for (int c = 0; c < used; ++c)
                {
                    float* const x = ch[c] + start;
                    for (int k = 0; k < m; ++k)
                        x[k] = (shaped[c][k] * gainA[k] - dry[c][k]) * uA[k] + dry[c][k];
                }
            }
        }
    }

    // Saturation.
    {
        const float t0 = clamp01 (saturation.getCurrentValue());
        const bool rampAtStart = saturation.isSmoothing();
        const float m0 = t0 == 0.0f ? 1.0f : std::pow (10.0f, -11.0f * t0 / 20.0f); // 10^0 is exactly 1
        const auto redesign = [&] (float t) {
            saturationPeak[0].setCoefficients (ArrayCoefficients::makePeakFilter (fs, belowNyquist (1500.0f, fs), shelfQ, std::pow (10.0f, 5.0f * t / 20.0f)));
            saturationPeak[1].copyCoefficientsFrom (saturationPeak[0]);
            lastSatPeakDb = 5.0f * t;
        };

        if (! rampAtStart)
        {
            if (t0 > 0.0001f)
            {
                const float t = t0, driveGain = 1.0f + 10.0f * t0;
                walkControlPoints (
                    satCountdown, 16, n, [] (int) {}, [&] { return std::abs (5.0f * t - lastSatPeakDb) > 0.05f; },
                    [&] { redesign (t); },
                    [&] (int from, int to) {
                        // In runs: the peak filter, then the shaper, then the blend.
                        constexpr int run = 32;
                        float shaped[2][run];
                        for (int start = from; start < to; start += run)
                        {
                            const int m = juce::jmin (run, to - start);
                            for (int c = 0; c < used; ++c)
                                std::copy (ch[c] + start, ch[c] + start + m, shaped[c]);
                            if (used > 1)
                                processStereo (saturationPeak[0], saturationPeak[1], shaped[0], shaped[1], m);
                            else
                                saturationPeak[0].process (shaped[0], m);
                            for (int c = 0; c < used; ++c)
                            {
                                float* const x = ch[c] + start;
                                for (int k = 0; k < m; ++k)
                                    shaped[c][k] *= driveGain;
                                tanhBlock (shaped[c], m, wideLanes, sixteenLanes);
                                for (int k = 0; k < m; ++k)
                                {
                                    const float y = (shaped[c][k] - x[k]) * t + x[k];
                                    x[k] = y * m0;
                                }
                            }
                        }
                    });
            }
            else if (m0 != 1.0f)
            {
                for (int c = 0; c < used; ++c)
                    juce::FloatVectorOperations::multiply (ch[c], m0, n);
            }
            saturation.skip (n);
        }
        else
        {
            // Gliding, in runs: each sample's setting and make-up gain, the peak filter sample by
            // sample (re-designed at its control points), the shaper over the run, then the blend.
            constexpr int run = 32;
            float tA[run], gainA[run], shaped[2][run];
            for (int start = 0; start < n; start += run)
            {
                const int m = juce::jmin (run, n - start);
                stepGlide (saturation, m, tA);
                for (int k = 0; k < m; ++k)
                    tA[k] = clamp01 (tA[k]);
                for (int k = 0; k < m; ++k)
                    gainA[k] = -11.0f * tA[k] / 20.0f;
                blockmath::exp10Block (gainA, m, wideLanes, sixteenLanes);
                // The peak filter steps only on samples where the stage is on; those samples count
                // down to its control points. Between control points it runs over spans of samples.
                for (int k = 0; k < m;)
                {
                    if (! (tA[k] > 0.0001f))
                    {
                        for (int c = 0; c < used; ++c)
                            shaped[c][k] = 0.0f;
                        ++k;
                        continue;
                    }
                    if (satCountdown > 1)
                    {
                        --satCountdown;
                    }
                    else
                    {
                        satCountdown = 16;
                        if (std::abs (5.0f * tA[k] - lastSatPeakDb) > 0.05f)
                            redesign (tA[k]);
                    }
                    // The span ends at the next silent sample or the next control point.
                    int end = k + 1;
                    const int limit = juce::jmin (m, k + satCountdown);
                    while (end < limit && tA[end] > 0.0001f)
                        ++end;
                    satCountdown -= end - (k + 1);
                    for (int c = 0; c < used; ++c)
                        std::copy (ch[c] + start + k, ch[c] + start + end, shaped[c] + k);
                    if (used > 1)
                        processStereo (saturationPeak[0], saturationPeak[1], shaped[0] + k, shaped[1] + k, end - k);
                    else
                        saturationPeak[0].process (shaped[0] + k, end - k);
                    for (int c = 0; c < used; ++c)
                        for (int j = k; j < end; ++j)
                            shaped[c][j] *= 1.0f + 10.0f * tA[j];
                    k = end;
                }
                for (int c = 0; c < used; ++c)
                {
                    tanhBlock (shaped[c], m, wideLanes, sixteenLanes);
                    float* const x = ch[c] + start;
                    for (int k = 0; k < m; ++k)
                    {
                        // Both sides worked and one picked, so the loop runs in vector lanes.
                        const float t = tA[k];
                        const float blended = (shaped[c][k] - x[k]) * t + x[k];
                        const float y = t > 0.0001f ? blended : x[k];
                        x[k] = y * gainA[k];
                    }
                }
            }
        }
    }

    // High-pass and low-pass. Switched off, a filter keeps running on the signal (its fade-in
    // starts from a settled state) but its output is weighted by zero.
    {
        const bool hpRamp = hpfHz.isSmoothing();
        const bool lpRamp = lpfHz.isSmoothing();
        if (! hpRamp)
            highPassSvf.setCutoffFrequency (clampFilterCutoff (hpfHz.getCurrentValue()));
        if (! lpRamp)
            lowPassSvf.setCutoffFrequency (clampFilterCutoff (lpfHz.getCurrentValue()));

        if (! hpRamp && ! lpRamp && ! hpfOn.isSmoothing() && ! lpfOn.isSmoothing())
        {
            const float on = hpfOn.getTargetValue(), lon = lpfOn.getTargetValue();
            if (used > 1)
                runFilterPairStereo (highPassSvf, lowPassSvf, ch[0], ch[1], n, on, lon);
            else
                runFilterPair (highPassSvf, lowPassSvf, 0, ch[0], n, on, lon);
        }
        else
        {
            // In runs: every sample's cutoffs and weights, the filters' coefficients for them,
            // then the filters; each takes the steps it would take sample by sample.
            constexpr int run = 32;
            float hzA[2][run], gA[2][run], hA[2][run], onA[2][run];
            TptFilter* const svf[2] = { &highPassSvf, &lowPassSvf };
            const bool ramp[2] = { hpRamp, lpRamp };
            Smoother* const hz[2] = { &hpfHz, &lpfHz };
            for (int start = 0; start < n; start += run)
            {
                const int m = juce::jmin (run, n - start);
                for (int f = 0; f < 2; ++f)
                    if (ramp[f])
                    {
                        stepGlide (*hz[f], m, hzA[f]);
                        for (int k = 0; k < m; ++k)
                            hzA[f][k] = clampFilterCutoff (hzA[f][k]);
                    }
                stepGlide (hpfOn, m, onA[0]);
                stepGlide (lpfOn, m, onA[1]);
                for (int f = 0; f < 2; ++f)
                {
                    TptFilter& filter = *svf[f];
                    if (ramp[f])
                    {
                        blockmath::svfGainBlock (hzA[f], gA[f], m, filter.sampleRate, wideLanes, sixteenLanes);
                        const float R2 = filter.R2;
                        for (int k = 0; k < m; ++k)
                        {
                            const float g = gA[f][k];
                            hA[f][k] = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
                        }
                        filter.cutoff = hzA[f][m - 1];
                        filter.g = gA[f][m - 1];
                        filter.h = hA[f][m - 1];
                    }
                    else
                    {
                        std::fill (gA[f], gA[f] + m, filter.g);
                        std::fill (hA[f], hA[f] + m, filter.h);
                    }
                }
                const float hR2 = highPassSvf.R2, lR2 = lowPassSvf.R2;
#if DRAVMOK_HAS_FLOAT4
                if (used > 1)
                {
                    runGlidingFilterPairStereo (highPassSvf, lowPassSvf, gA, hA, onA, ch[0] + start, ch[1] + start, m);
                    continue;
                }
#endif
                for (int c = 0; c < used; ++c)
                {
                    float* const x = ch[c] + start;
                    float h1 = highPassSvf.s1[c], h2 = highPassSvf.s2[c], l1 = lowPassSvf.s1[c], l2 = lowPassSvf.s2[c];
                    for (int k = 0; k < m; ++k)
                    {
                        const float in = x[k];
                        const float hg = gA[0][k], lg = gA[1][k];
                        const float yHP = hA[0][k] * (in - h1 * (hg + hR2) - h2);
                        const float hBP = yHP * hg + h1;
                        h1 = yHP * hg + hBP;
                        const float hLP = hBP * hg + h2;
                        h2 = hBP * hg + hLP;
                        const float y = in + (yHP - in) * onA[0][k];

                        const float lHP = hA[1][k] * (y - l1 * (lg + lR2) - l2);
                        const float lBP = lHP * lg + l1;
                        l1 = lHP * lg + lBP;
                        const float yLP = lBP * lg + l2;
                        l2 = lBP * lg + yLP;
                        x[k] = y + (yLP - y) * onA[1][k];
                    }
                    highPassSvf.s1[c] = h1;
                    highPassSvf.s2[c] = h2;
                    lowPassSvf.s1[c] = l1;
                    lowPassSvf.s2[c] = l2;
                }
            }
        }
        if (! hpRamp)
            hpfHz.skip (n);
        if (! lpRamp)
            lpfHz.skip (n);
    }
}

void DravMOKSignalPath::mixDryWet (float* const* channels, int numChannels, int used, int n) noexcept
{
    if (mix.isSmoothing())
    {
        // In runs: the weights, then each channel's blend.
        constexpr int run = 64;
        float weight[run];
        for (int start = 0; start < n; start += run)
        {
            const int m = juce::jmin (run, n - start);
            stepGlide (mix, m, weight);
            for (int k = 0; k < m; ++k)
                weight[k] = clamp01 (weight[k]);
            for (int c = 0; c < numChannels; ++c)
            {
                const float* const wet = engineSumBuffer.getReadPointer (juce::jmin (c, used - 1)) + start;
                float* const out = channels[c] + start;
                for (int k = 0; k < m; ++k)
                    out[k] = weight[k] * wet[k] + (1.0f - weight[k]) * out[k];
            }
        }
        return;
    }

    const float wm = clamp01 (mix.getTargetValue()), dm = 1.0f - wm;
    for (int c = 0; c < numChannels; ++c)
    {
        const float* __restrict wet = engineSumBuffer.getReadPointer (juce::jmin (c, used - 1));
        float* __restrict out = channels[c];
        for (int i = 0; i < n; ++i)
            out[i] = wm * wet[i] + dm * out[i];
    }
}
