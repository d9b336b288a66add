#include "engine/SignalPath.h"

#include "core/Parameters.h"
#include "engine/BlockMath.h"
#include <limits>
#if DRAVMOK_EIGHT_LANES
 #include <immintrin.h>
#endif

using namespace dravmok;

#if DRAVMOK_HAS_FLOAT4 && DRAVMOK_EIGHT_LANES
static void runChorusUnitsWide (ChorusEngine& one, ChorusEngine& two, int numSamples) noexcept;
#endif

namespace
{
// Largest magnitude the wet path accepts (+80 dBFS): far above any real signal, low enough that
// no stage can overflow to infinity.
constexpr float wetInputLimit = 10000.0f;

// value < lo ? lo : (hi < value ? hi : value), as juce::jlimit for lo <= hi, without a branch.
forcedinline float clampOrdered (float lo, float hi, float value) noexcept
{
#if DRAVMOK_HAS_FLOAT4 && DRAVMOK_SSE
    // The compiler would otherwise branch on constant limits.
    return _mm_cvtss_f32 (_mm_max_ss (_mm_set_ss (lo), _mm_min_ss (_mm_set_ss (hi), _mm_set_ss (value))));
#else
    const float upper = hi < value ? hi : value;
    return lo > upper ? lo : upper;
#endif
}

#if DRAVMOK_HAS_FLOAT4 && DRAVMOK_EIGHT_LANES
bool chorusUnitsFitEightLanes (ChorusEngine& one, ChorusEngine& two) noexcept;
#endif

struct TapDelays
{
    float left, right;
};

// Per-sample quantities the delay-time computation closes over.
struct DelayInputs
{
    float modDepth, spaceS, det, det26, det16, det7, aux, mL, mR, offL, offR, t0, t1, t2, t3, fs, minDelay, maxDelay;
};

// The parts of the delay computation that follow the settings only, not the taps.
struct DelayLayout
{
    float A, W, T, U, base;
};

forcedinline DelayLayout computeDelayLayout (const DelayInputs& in, const MacroStages& m) noexcept
{
    const float msScale = in.fs / 1000.0f;
    const float A = (1.0f + 0.35f * m.m2 + 0.35f * m.m1 + 0.55f * m.m3) * in.modDepth;
    const float W = (5.0f * m.m2 + 6.0f * m.m1 + 9.0f * m.m3) * msScale;
    const float T = (0.25f * m.m2 + 0.35f * m.m1 + 0.3f * m.m3) * msScale;
    const float U = (0.08f + 0.04f * m.m0 + 0.08f * m.m1 + 0.16f * in.det) * (in.offL - in.offR) * msScale;
    const float base = juce::jmax (in.spaceS, 0.5f * std::abs (U) + in.fs * 0.00025f + in.minDelay + 1.35f * A + W + T
                                                  + in.det26 + in.det16 + in.det7);
    return { A, W, T, U, base };
}

forcedinline TapDelays computeTapDelays (const DelayInputs& in, const DelayLayout& l) noexcept
{
    const float left = l.A * in.mL + l.base + (0.2f * in.t0 + 0.65f * in.t2 + 0.15f * in.t3) * l.W - l.T
                       + (in.t2 - in.t3) * in.det26 - in.det16 + in.aux + 0.5f * l.U;
    const float right = l.A * in.mR + l.base + (0.2f * in.t1 + 0.65f * in.t3 + 0.15f * in.t2) * l.W + l.T
                        + (in.t3 - in.t2) * in.det26 + in.det16 - in.aux - 0.5f * l.U;
    return { clampOrdered (in.minDelay, in.maxDelay, left), clampOrdered (in.minDelay, in.maxDelay, right) };
}

forcedinline TapDelays computeTapDelays (const DelayInputs& in, const MacroStages& m) noexcept
{
    return computeTapDelays (in, computeDelayLayout (in, m));
}

// Samples [start, n): each left delay moved up by o and its right one down, both kept within [lo, hi].
void offsetDelays (float* left, float* right, const float* o, int start, int n, float lo, float hi) noexcept
{
    int j = start;
#if DRAVMOK_HAS_FLOAT4
    for (; j + 4 <= n; j += 4)
    {
        const Float4 oj = load4 (o + j);
        store4 (left + j, clampLanes (Float4 {} + lo, Float4 {} + hi, load4 (left + j) + oj));
        store4 (right + j, clampLanes (Float4 {} + lo, Float4 {} + hi, load4 (right + j) - oj));
    }
#endif
    for (; j < n; ++j)
    {
        left[j] = clampOrdered (lo, hi, left[j] + o[j]);
        right[j] = clampOrdered (lo, hi, right[j] - o[j]);
    }
}

// sanitise of n samples, four at a time where the compiler offers lanes (the same clamp lane by lane).
void sanitiseRun (const float* in, int n, float limit, float* out) noexcept
{
    int j = 0;
#if DRAVMOK_HAS_FLOAT4
    for (; j + 4 <= n; j += 4)
    {
        const Float4 x = load4 (in + j);
        // Finite exactly where the size is at most the largest float (not-a-number compares false).
        store4 (out + j, select4 (abs4 (x) <= FLT_MAX, clampLanes (Float4 {} - limit, Float4 {} + limit, x), Float4 {}));
    }
#endif
    for (; j < n; ++j)
        out[j] = sanitise (in[j], limit);
}

// The macro stages of a run of samples, one array per stage.
struct StageLanes
{
    float m0[64], m1[64], m2[64], m3[64];

    void set (int j, const MacroStages& m) noexcept
    {
        m0[j] = m.m0;
        m1[j] = m.m1;
        m2[j] = m.m2;
        m3[j] = m.m3;
    }
    MacroStages get (int j) const noexcept { return { m0[j], m1[j], m2[j], m3[j] }; }
};

// The per-sample inputs of n samples' tap delays (computeTapDelays of each), by array.
struct DelayRun
{
    const float *modDepth, *spaceMs, *det, *det26, *det16, *det7, *aux, *mL, *mR, *offL, *offR;
    const float (*taps)[4];
    float fs, minDelay, maxDelay;
};

// computeTapDelays of each of the samples [start, n) with its own stages, four samples side by side
// where the compiler offers lanes (the same arithmetic lane by lane).
void tapDelayRun (const DelayRun& in, const StageLanes& stages, int start, int n, float* left, float* right) noexcept
{
    int j = start;
#if DRAVMOK_HAS_FLOAT4
    const float msScale = in.fs / 1000.0f, guard = in.fs * 0.00025f;
    const Float4 lo = Float4 {} + in.minDelay, hi = Float4 {} + in.maxDelay;
    for (; j + 4 <= n; j += 4)
    {
        const Float4 m0 = load4 (stages.m0 + j), m1 = load4 (stages.m1 + j), m2 = load4 (stages.m2 + j),
                     m3 = load4 (stages.m3 + j);
        Float4 t0 = load4 (in.taps[j]), t1 = load4 (in.taps[j + 1]), t2 = load4 (in.taps[j + 2]),
               t3 = load4 (in.taps[j + 3]);
        transpose4 (t0, t1, t2, t3);
        const Float4 det26 = load4 (in.det26 + j), det16 = load4 (in.det16 + j), aux = load4 (in.aux + j);
        const Float4 spaceS = load4 (in.spaceMs + j) * 0.001f * in.fs;
        const Float4 A = (1.0f + 0.35f * m2 + 0.35f * m1 + 0.55f * m3) * load4 (in.modDepth + j);
        const Float4 W = (5.0f * m2 + 6.0f * m1 + 9.0f * m3) * msScale;
        const Float4 T = (0.25f * m2 + 0.35f * m1 + 0.3f * m3) * msScale;
        const Float4 U = (0.08f + 0.04f * m0 + 0.08f * m1 + 0.16f * load4 (in.det + j))
                         * (load4 (in.offL + j) - load4 (in.offR + j)) * msScale;
        const Float4 reach = 0.5f * abs4 (U) + guard + in.minDelay + 1.35f * A + W + T + det26 + det16
                             + load4 (in.det7 + j);
        const Float4 base = select4 (spaceS < reach, reach, spaceS);
        const Float4 l = A * load4 (in.mL + j) + base + (0.2f * t0 + 0.65f * t2 + 0.15f * t3) * W - T
                         + (t2 - t3) * det26 - det16 + aux + 0.5f * U;
        const Float4 r = A * load4 (in.mR + j) + base + (0.2f * t1 + 0.65f * t3 + 0.15f * t2) * W + T
                         + (t3 - t2) * det26 + det16 - aux - 0.5f * U;
        store4 (left + j, clampLanes (lo, hi, l));
        store4 (right + j, clampLanes (lo, hi, r));
    }
#endif
    for (; j < n; ++j)
    {
        const float* t = in.taps[j];
        const DelayInputs di { in.modDepth[j], in.spaceMs[j] * 0.001f * in.fs, in.det[j], in.det26[j], in.det16[j],
                               in.det7[j], in.aux[j], in.mL[j], in.mR[j], in.offL[j], in.offR[j], t[0], t[1], t[2], t[3],
                               in.fs, in.minDelay, in.maxDelay };
        const TapDelays d = computeTapDelays (di, stages.get (j));
        left[j] = d.left;
        right[j] = d.right;
    }
}

// One sample of the Space-drag duck: held down while dragging and for dragHold samples after.
forcedinline float stepDragDuck (bool spaceDrag, int& dragHold, float duckGain,
                                                           Smoother& duckS) noexcept
{
    float duckTarget;
    if (spaceDrag)
    {
        duckTarget = duckGain;
    }
    else
    {
        if (dragHold > 0)
            --dragHold;
        duckTarget = dragHold > 0 ? duckGain : 1.0f;
    }
    aimSmoother (duckS, duckTarget);
    return duckS.getNextValue();
}

// Pushes two Random tap values apart when they sit closer than minimum.
void separatePair (float& x, float& y, float minimum, float fallbackSign) noexcept
{
    const float d = std::abs (x - y);
    if (d >= minimum)
        return;
    const float direction = d > 0.0001f ? (x >= y ? 1.0f : -1.0f) : fallbackSign;
    const float push = (minimum - d) * 0.5f * direction;
    x = clampOrdered (-1.0f, 1.0f, x + push);
    y = clampOrdered (-1.0f, 1.0f, y - push);
}

// The clamped swirl values of n glide values and their macro stages (computeMacroStages of each),
// four at a time where the compiler offers lanes.
#if DRAVMOK_HAS_FLOAT4
// clamp01 and smoothstep of each lane.
inline Float4 clamp01x4 (Float4 x) noexcept
{
    return clampLanes (Float4 {}, Float4 {} + 1.0f, x);
}

inline Float4 smoothstep4 (Float4 x) noexcept
{
    const Float4 t = clamp01x4 (x);
    return (3.0f - 2.0f * t) * t * t;
}
#endif

// What the voice derives from the detune glide, one sample per index.
struct DetuneRun
{
    float det[64], spread[64], det26[64], det16[64], det7[64], quadBias[64];
};

// The detune quantities of n detune glide values (the voice's followDetune of each).
void deriveDetuneRun (const float* glide, int n, float msScale, DetuneRun& r, int start = 0) noexcept
{
    int j = start;
#if DRAVMOK_HAS_FLOAT4
    for (; j + 4 <= n; j += 4)
    {
        const Float4 d = clamp01x4 (load4 (glide + j));
        const Float4 det = clamp01x4 (smoothstep4 (d) * (22.0f * d + 2.0f) / 24.0f);
        store4 (r.det + j, det);
        store4 (r.spread + j, 0.15f + 0.85f * det);
        store4 (r.det26 + j, det * 2.6f * msScale);
        store4 (r.det16 + j, det * 1.6f * msScale);
        store4 (r.det7 + j, det * 7.0f * msScale);
        const Float4 q = det * 0.28f;
        store4 (r.quadBias + j, select4 (q < 0.0f, Float4 {}, select4 (0.35f < q, Float4 {} + 0.35f, q)));
    }
#endif
    for (; j < n; ++j)
    {
        const float d = clamp01 (glide[j]);
        const float det = clamp01 (smoothstep (d) * (22.0f * d + 2.0f) / 24.0f);
        r.det[j] = det;
        r.spread[j] = 0.15f + 0.85f * det;
        r.det26[j] = det * 2.6f * msScale;
        r.det16[j] = det * 1.6f * msScale;
        r.det7[j] = det * 7.0f * msScale;
        r.quadBias[j] = clampOrdered (0.0f, 0.35f, det * 0.28f);
    }
}

void swirlStageRun (const float* glide, int n, float* sw, StageLanes& lanes, int start = 0) noexcept
{
    int j = start;
#if DRAVMOK_HAS_FLOAT4
    for (; j + 4 <= n; j += 4)
    {
        const Float4 c = clamp01x4 (load4 (glide + j));
        store4 (sw + j, c);
        const Float4 m0 = smoothstep4 (c / 0.55f), m1 = smoothstep4 ((c - 0.46f) / 0.24f),
                     m2 = smoothstep4 ((c - 0.68f) / 0.2f), m3 = smoothstep4 ((c - 0.86f) / 0.14f);
        store4 (lanes.m0 + j, m0);
        store4 (lanes.m1 + j, m1);
        store4 (lanes.m2 + j, m2);
        store4 (lanes.m3 + j, m3);
    }
#endif
    for (; j < n; ++j)
    {
        sw[j] = clamp01 (glide[j]);
        lanes.set (j, computeMacroStages (sw[j]));
    }
}

float dbToGain (float db) noexcept { return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); }
// quadTapPhaseOffset for every waveform, engine and tap, for the per-sample tap step.
struct TapOffsetTable
{
    TapOffsetTable()
    {
        for (int w = 0; w < 5; ++w)
            for (int e = 0; e < 2; ++e)
                for (int t = 0; t < 4; ++t)
                    offsets[w][e][t] = quadTapPhaseOffset (w, e, t);
    }
    float offsets[5][2][4];
};

const TapOffsetTable tapOffsets;

// value (waveform) of the current shape, or the blend of a morph's two shapes (one tap or four).
template <typename Value>
forcedinline auto morphedValue (const ChorusEngine& engine, float morphValue, Value&& value) noexcept
{
    if (engine.morphing)
    {
        const auto from = value (engine.morphFrom);
        return from + (value (engine.morphTo) - from) * morphValue;
    }
    return value (engine.waveform);
}

// Two smoothers, each aimed (as aimSmoother does) and stepped once per sample; side by side
// where the compiler offers lanes. Their ramps must be at least one step long.
struct SmootherPair
{
#if DRAVMOK_HAS_FLOAT4
    // Lanes 2 and 3 repeat lanes 0 and 1, so every lane is a live glide (see chaseMoving).
    SmootherPair (const Smoother& a, const Smoother& b) noexcept
    {
        lanes.load (0, a);
        lanes.load (1, b);
        lanes.load (2, a);
        lanes.load (3, b);
    }
    void chase (float targetA, float targetB, float& a, float& b) noexcept
    {
        const Float4 v = lanes.chaseMoving (Float4 { targetA, targetB, targetA, targetB });
        a = v[0];
        b = v[1];
    }
    void store (Smoother& a, Smoother& b) const noexcept
    {
        lanes.store (0, a);
        lanes.store (1, b);
    }
    // As setSmoother on smoother 0 or 1.
    void set (int which, float v) noexcept
    {
        for (int lane : { which, which + 2 })
        {
            lanes.cur[lane] = lanes.target[lane] = v;
            lanes.count[lane] = 0.0f;
        }
    }
    SmootherLanes lanes;
#else
    SmootherPair (const Smoother& a, const Smoother& b) noexcept : first (a), second (b) {}
    void chase (float targetA, float targetB, float& a, float& b) noexcept
    {
        aimSmoother (first, targetA);
        aimSmoother (second, targetB);
        a = first.getNextValue();
        b = second.getNextValue();
    }
    void store (Smoother& a, Smoother& b) const noexcept
    {
        a = first;
        b = second;
    }
    void set (int which, float v) noexcept { setSmoother (which == 0 ? first : second, v); }
    Smoother first, second;
#endif
};

#if DRAVMOK_HAS_FLOAT4
// Lane moves within the pairs (0, 1) and (2, 3).
inline Float4 swapPairs (Float4 v) noexcept { return Float4 { v[1], v[0], v[3], v[2] }; }
inline Float4 firstOfPairs (Float4 v) noexcept { return Float4 { v[0], v[0], v[2], v[2] }; }
inline Float4 secondOfPairs (Float4 v) noexcept { return Float4 { v[1], v[1], v[3], v[3] }; }

// Phases stepped past one wrap back (as advancePhase does each lane). The wrap is rare: a
// branch keeps its arithmetic off the phases' sample-to-sample chain.
forcedinline Float4 wrapPhase4 (Float4 p) noexcept
{
    if (! anyLaneSet (p >= 1.0f))
        return p;
    const Float4 wrapped = p - floor4 (p);
    return select4 (p >= 1.0f, select4 (wrapped >= 1.0f, Float4 {}, wrapped), p);
}

// std::sqrt of each lane (correctly rounded either way).
inline Float4 sqrt4 (Float4 x) noexcept
{
 #if DRAVMOK_SSE
    return (Float4) _mm_sqrt_ps ((__m128) x);
 #else
    return Float4 { std::sqrt (x[0]), std::sqrt (x[1]), std::sqrt (x[2]), std::sqrt (x[3]) };
 #endif
}

inline Float4 softClipCubic4 (Float4 x) noexcept
{
    const Float4 c = clampLanes (Float4 {} - 3.0f, Float4 {} + 3.0f, x);
    return c * (c * c + 27.0f) / (9.0f * c * c + 27.0f + 0.000001f);
}

// Lagrange reads of four delays d (lanes) from rings r, each lane at its own position.
forcedinline Float4 lagrangeReadAt4 (float* const* r, Int4 pos, int mask, Float4 maxDelay, Float4 d) noexcept
{
    d = clampLanes (Float4 {}, maxDelay, d);
    Int4 di = __builtin_convertvector (d, Int4);
    Float4 f = d - __builtin_convertvector (di, Float4);
    const Int4 past = di >= 1; // read one sample earlier, so the four points straddle d
    f = select4 (past, f + 1.0f, f);
    di += past;
    const Int4 at = (di + pos) & mask;
    // Each lane's four neighbours in one load (the ring's tail copy keeps them side by side),
    // then turned so each vector holds one neighbour of every lane.
    Float4 v1 = load4 (r[0] + at[0]), v2 = load4 (r[1] + at[1]), v3 = load4 (r[2] + at[2]), v4 = load4 (r[3] + at[3]);
    transpose4 (v1, v2, v3, v4);
    const Float4 d1 = f - 1.0f, d2 = f - 2.0f, d3 = f - 3.0f;
    const Float4 c1 = -d1 * d2 * d3 / 6.0f;
    const Float4 c2 = d2 * d3 * 0.5f;
    const Float4 c3 = -d1 * d3 * 0.5f;
    const Float4 c4 = d1 * d2 / 6.0f;
    return v1 * c1 + f * (v2 * c2 + v3 * c3 + v4 * c4);
}

// Lagrange reads of four delays d (lanes) from rings r at position pos, as FractionalDelay::read.
forcedinline Float4 lagrangeRead4 (float* const* r, int pos, int mask, Float4 maxDelay, Float4 d) noexcept
{
    return lagrangeReadAt4 (r, Int4 {} + pos, mask, maxDelay, d);
}

// The main lines of two engines a and b side by side (lanes: a left, a right, b left, b right),
// their glides at rest: each sample's reads at the given delays (the output), then the
// cross-coupled feedback written back with the input, the same arithmetic as the voice's own
// loop. One engine given twice runs alone (its lanes agree, so the doubled writes do too).
struct VoiceLines
{
    VoiceLines (ChorusEngine& a, ChorusEngine& b, const float* inLeft, const float* inRight) noexcept
        : lines { &a.mainLineL, &a.mainLineR, &b.mainLineL, &b.mainLineR },
          io { a.mainOut.getWritePointer (0), a.mainOut.getWritePointer (1), b.mainOut.getWritePointer (0),
               b.mainOut.getWritePointer (1) },
          inLp (inLeft), inRp (inRight), mask (lines[0]->getRingMask()), size (lines[0]->getRingSize()),
          pos (lines[0]->getWritePosition()), maxDelay (Float4 {} + (float) lines[0]->getMaximumDelay()),
          rc { a.heldRotateCos, a.heldRotateCos, b.heldRotateCos, b.heldRotateCos },
          rs { a.heldRotateSin, -a.heldRotateSin, b.heldRotateSin, -b.heldRotateSin },
          drive { a.heldDrive, a.heldDrive, b.heldDrive, b.heldDrive },
          fb { a.heldFeedback, a.heldFeedback, b.heldFeedback, b.heldFeedback }
    {
        for (int k = 0; k < 4; ++k)
            r[k] = lines[k]->getRing();
    }

    // Sample i at line delays d: returns the reads (the engines' outputs).
    forcedinline Float4 step (int i, Float4 d) noexcept
    {
        return step (sanitise (inLp[i], wetInputLimit), sanitise (inRp[i], wetInputLimit), d);
    }

    // The same with the sample's inputs sanitised already.
    forcedinline Float4 step (float inL, float inR, Float4 d) noexcept
    {
        const Float4 y = lagrangeRead4 (r, pos, mask, maxDelay, d);

        Float4 x = softClipCubic4 ((y * rc + swapPairs (y) * rs) * drive);
        const Float4 ax = abs4 (x), axOther = swapPairs (ax);
        const Float4 pk = maxLanes (axOther, ax) * fb;
        const Float4 scale = 0.92f / maxLanes (Float4 {} + 0.000001f, pk);
        x = select4 (pk > 0.92f, x * scale, x);
        const Float4 w = Float4 { inL, inR, inL, inR } * 0.85f + (inL + inR) * 0.075f + x * fb;
        for (int k = 0; k < 4; ++k)
            r[k][pos] = w[k];
        if (pos < 3)
            for (int k = 0; k < 4; ++k)
                r[k][size + pos] = w[k];
        pos = (pos - 1) & mask;
        return y;
    }

    // Samples [start, end) at the delays left in the outputs.
    void run (int start, int end) noexcept
    {
        for (int i = start; i < end; ++i)
        {
            const Float4 y = step (i, Float4 { io[0][i], io[1][i], io[2][i], io[3][i] });
            for (int k = 0; k < 4; ++k)
                io[k][i] = y[k];
        }
    }

    void finish() noexcept
    {
        for (auto* line : lines)
            line->setPositions (pos);
    }

    LagrangeDelay* lines[4];
    float* io[4];
    float* r[4];
    const float* inLp;
    const float* inRp;
    int mask, size, pos;
    Float4 maxDelay, rc, rs, drive, fb;
};

// One run of the moving voice's lines: each sample's crossfade flag, delays, gains, feedback
// settings and sanitised inputs, where the outputs go (from the run's first sample) and the rings.
struct LineRun
{
    const bool* fade;
    const float *dL, *dR, *tL, *tR, *cs, *sn, *duck, *rs, *rc, *drive, *fb, *inL, *inR;
    float *outL, *outR, *ringL, *ringR;
    int mask, size;
};

// Samples written to both lines one after another (w: left, right of each), as the lines' write.
forcedinline void writeLineSamples (const LineRun& r, const float* w, int samples, int& pos) noexcept
{
    for (int k = 0; k < 2 * samples; k += 2)
    {
        r.ringL[pos] = w[k];
        r.ringR[pos] = w[k + 1];
        if (pos < 3)
        {
            r.ringL[r.size + pos] = w[k];
            r.ringR[r.size + pos] = w[k + 1];
        }
        pos = (pos - 1) & r.mask;
    }
}

// Samples j and j + 1 of a run after their reads y (lanes: left, right of the first, then of
// the second): the ducked outputs, then the cross-coupled feedback written back with the input.
forcedinline void linePairFeedback (const LineRun& r, int j, Float4 y, int& pos) noexcept
{
    const Float4 duck = Float4 { r.duck[j], r.duck[j], r.duck[j + 1], r.duck[j + 1] };
    const Float4 out = y * duck;
    r.outL[j] = out[0];
    r.outR[j] = out[1];
    r.outL[j + 1] = out[2];
    r.outR[j + 1] = out[3];

    const float rs0 = r.rs[j], rs1 = r.rs[j + 1];
    const Float4 fb = Float4 { r.fb[j], r.fb[j], r.fb[j + 1], r.fb[j + 1] };
    Float4 x = softClipCubic4 ((y * Float4 { r.rc[j], r.rc[j], r.rc[j + 1], r.rc[j + 1] }
                                + swapPairs (y) * Float4 { rs0, -rs0, rs1, -rs1 })
                               * Float4 { r.drive[j], r.drive[j], r.drive[j + 1], r.drive[j + 1] });
    const Float4 ax = abs4 (x);
    const Float4 pk = firstOfPairs (maxLanes (swapPairs (ax), ax) * fb);
    x = select4 (pk > 0.92f, x * (0.92f / maxLanes (Float4 {} + 0.000001f, pk)), x);
    const Float4 in = Float4 { r.inL[j], r.inR[j], r.inL[j + 1], r.inR[j + 1] };
    alignas (16) float w[4];
    store4 (w, in * 0.85f + (in + swapPairs (in)) * 0.075f + x * fb);
    writeLineSamples (r, w, 2, pos);
}

// The main lines of samples [start, end) whose delays the voice left in mainOut.
void runVoiceLines (ChorusEngine& a, ChorusEngine& b, const float* inLp, const float* inRp, int start, int end) noexcept
{
    if (end <= start)
        return;
    VoiceLines lines (a, b, inLp, inRp);
    lines.run (start, end);
    lines.finish();
}
#endif
} // namespace

#if DRAVMOK_HAS_FLOAT4
// One engine's voice while its glides are at rest: the settings that hold still and the state
// that moves, for runHeldVoices.
struct dravmok::HeldVoice
{
    bool active = false, stereo = true;
    int engineIndex = 0, waveform = 0;
    float smoothing = 0, phaseShift = 0, det7 = 0, det26 = 0, det16 = 0, q = 0, sideScale = 0, stereoScale = 0,
          minDelay = 0, maxDelay = 0, randomPushSign = 1, lastDL = 0, lastDR = 0;
    float weight[2][4] {};
    DelayLayout layout {};
    Float4 increment {}, polarity {}, offset {}, gain {}, phase {}, output {};
    SmootherLanes tapGlide, sideOffset, fromLR; // the pairs in lanes 0 and 1
    float* outL = nullptr;
    float* outR = nullptr;
};

namespace
{
// Lanes 0 and 1 of x, then those of y.
SmootherLanes joinPairs (const SmootherLanes& x, const SmootherLanes& y) noexcept
{
    auto join = [] (Float4 a, Float4 b) { return Float4 { a[0], a[1], b[0], b[1] }; };
    SmootherLanes j;
    j.cur = join (x.cur, y.cur);
    j.target = join (x.target, y.target);
    j.step = join (x.step, y.step);
    j.count = join (x.count, y.count);
    j.steps = join (x.steps, y.steps);
    return j;
}

// Lanes first and first + 1 of j, twice (as a SmootherPair holds them).
SmootherLanes lanePair (const SmootherLanes& j, int first) noexcept
{
    auto twice = [first] (Float4 a) { return Float4 { a[first], a[first + 1], a[first], a[first + 1] }; };
    return { twice (j.cur), twice (j.target), twice (j.step), twice (j.count), twice (j.steps) };
}

// Lanes 0 and 1 of p back into lanes first and first + 1 of j.
void setLanePair (SmootherLanes& j, int first, const SmootherLanes& p) noexcept
{
    for (int k = 0; k < 2; ++k)
    {
        j.cur[first + k] = p.cur[k];
        j.target[first + k] = p.target[k];
        j.step[first + k] = p.step[k];
        j.count[first + k] = p.count[k];
    }
}

// Lanes first and first + 1 of j set on a and b (as setSmoother).
void settleLanes (SmootherLanes& j, int first, float a, float b) noexcept
{
    j.cur[first] = j.target[first] = a;
    j.cur[first + 1] = j.target[first + 1] = b;
    j.count[first] = j.count[first + 1] = 0.0f;
}

void splitPairs (const SmootherLanes& j, SmootherLanes& x, SmootherLanes& y) noexcept
{
    for (int k = 0; k < 2; ++k)
    {
        x.cur[k] = j.cur[k];
        x.target[k] = j.target[k];
        x.step[k] = j.step[k];
        x.count[k] = j.count[k];
        y.cur[k] = j.cur[k + 2];
        y.target[k] = j.target[k + 2];
        y.step[k] = j.step[k + 2];
        y.count[k] = j.count[k + 2];
    }
}


// The longest run of samples runHeldVoices hands its sink at once.
constexpr int heldRun = 32;

// What runHeldVoices' side-glide and delay passes hold still (lanes: x left, x right, y left, y right).
struct HeldMix
{
    Float4 gainX, gainY, q, oneMinusQ, weight[4], sideScale, stereoScale, det26, det16, A, W, base, T, U, minDelay,
        maxDelay;
    bool stereo;
};

#if DRAVMOK_EIGHT_LANES
DRAVMOK_BEGIN_EIGHT_LANES
using Float8 = float __attribute__ ((vector_size (32)));
using Int8 = int __attribute__ ((vector_size (32)));

forcedinline Float8 join8 (Float4 low, Float4 high) noexcept
{
    return (Float8) _mm256_insertf128_ps (_mm256_castps128_ps256 ((__m128) low), (__m128) high, 1);
}
forcedinline Float4 low8 (Float8 v) noexcept { return (Float4) _mm256_castps256_ps128 ((__m256) v); }
forcedinline Float4 high8 (Float8 v) noexcept { return (Float4) _mm256_extractf128_ps ((__m256) v, 1); }
forcedinline Float8 select8 (Int8 mask, Float8 a, Float8 b) noexcept
{
    return (Float8) (((Int8) a & mask) | ((Int8) b & ~mask));
}
forcedinline Float8 abs8 (Float8 x) noexcept { return (Float8) ((Int8) x & 0x7fffffff); }
forcedinline Float8 max8 (Float8 a, Float8 b) noexcept { return (Float8) _mm256_max_ps ((__m256) a, (__m256) b); }
forcedinline bool anyLaneSet8 (Int8 mask) noexcept { return _mm256_movemask_ps ((__m256) mask) != 0; }
forcedinline Float8 floor8 (Float8 x) noexcept
{
    const Float8 t = __builtin_convertvector (__builtin_convertvector (x, Int8), Float8);
    return t - (Float8) ((Int8) (t > x) & (Int8) (Float8 {} + 1.0f));
}
forcedinline Float8 wrapPhase8 (Float8 p) noexcept
{
    if (! anyLaneSet8 (p >= 1.0f))
        return p;
    const Float8 wrapped = p - floor8 (p);
    return select8 (p >= 1.0f, select8 (wrapped >= 1.0f, Float8 {}, wrapped), p);
}
forcedinline Float8 sin2Pi8 (Float8 x) noexcept
{
    Float8 y = x - floor8 (x + 0.5f);
    y = select8 (y > 0.25f, 0.5f - y, select8 (y < -0.25f, -0.5f - y, y));
    const Float8 a = y * twoPi;
    const Float8 a2 = a * a;
    return a
           * (1.0f
              + a2 * (-1.6666667e-1f
                      + a2 * (8.3333333e-3f + a2 * (-1.9841270e-4f + a2 * (2.7557319e-6f + a2 * (-2.5052108e-8f + a2 * 1.6059044e-10f))))));
}
forcedinline Float8 lfoShape8 (int waveform, Float8 x) noexcept
{
    Float8 p = x - floor8 (x);
    p = select8 (p >= 1.0f, Float8 {}, p);
    switch (waveform)
    {
        case 1: return 1.0f - 4.0f * abs8 (p - 0.5f);
        case 2: return 2.0f * p - 1.0f;
        case 3: return select8 (p < 0.5f, Float8 {} + 1.0f, Float8 {} - 1.0f);
        default: return sin2Pi8 (p);
    }
}

// Two SmootherLanes as one: x's lanes, then y's; chaseMoving lane by lane.
struct SmootherLanes8
{
    SmootherLanes8 (const SmootherLanes& x, const SmootherLanes& y) noexcept
        : cur (join8 (x.cur, y.cur)), target (join8 (x.target, y.target)), step (join8 (x.step, y.step)),
          count (join8 (x.count, y.count)), steps (join8 (x.steps, y.steps))
    {
    }
    void split (SmootherLanes& x, SmootherLanes& y) const noexcept
    {
        x.cur = low8 (cur), y.cur = high8 (cur);
        x.target = low8 (target), y.target = high8 (target);
        x.step = low8 (step), y.step = high8 (step);
        x.count = low8 (count), y.count = high8 (count);
    }
    forcedinline Float8 chaseMoving (Float8 v) noexcept
    {
        const Float8 diff = abs8 (v - target);
        const Float8 larger = max8 (abs8 (target), abs8 (v));
        const Int8 still = diff <= max8 (FLT_EPSILON * larger, Float8 {} + FLT_MIN);
        if (anyLaneSet8 (still | (steps <= 1.0f)))
        {
            const Int8 aim = ~still;
            if (anyLaneSet8 (aim))
            {
                step = select8 (aim, (v - cur) / steps, step);
                target = select8 (aim, v, target);
                count = select8 (aim, steps, count);
            }
            count = max8 (count - 1.0f, Float8 {});
            cur = select8 (count > 0.0f, cur + step, target);
            return cur;
        }
        step = (v - cur) / steps;
        target = v;
        count = steps - 1.0f;
        cur = cur + step;
        return cur;
    }
    Float8 cur, target, step, count, steps;
};

// The taps of two engines at rest with one waveform, side by side (x's four, then y's): n samples'
// phase steps and shapes, then their glides and one-poles, the arithmetic of runHeldVoices' passes
// lane by lane. Each sample's first phase of each engine goes to firstX and firstY.
struct HeldTaps8
{
    // Each engine's shape of its lanes (both in eight lanes where the waveforms agree).
    template <int waveX, int waveY>
    static forcedinline Float8 shapes (Float8 x) noexcept
    {
        if constexpr (waveX == waveY)
            return lfoShape8 (waveX, x);
        else
            return (Float8) _mm256_blend_ps ((__m256) lfoShape8 (waveX, x), (__m256) lfoShape8 (waveY, x), 0xf0);
    }

    template <int waveX, int waveY>
    forcedinline void run (int n, Float4* runX, Float4* runY, float* firstX, float* firstY) noexcept
    {
        for (int k = 0; k < n; ++k)
        {
            phase = wrapPhase8 (phase + increment);
            firstX[k] = phase[0];
            firstY[k] = phase[4];
            const Float8 cur = glide.chaseMoving (polarity * shapes<waveX, waveY> (phase + offset));
            t = (t - cur) * smoothing + cur;
            runX[k] = low8 (t);
            runY[k] = high8 (t);
        }
    }
    Float8 phase, t, increment, polarity, offset, smoothing;
    SmootherLanes8 glide;
};

__attribute__ ((noinline)) void heldTapsWide (int waveX, int waveY, Float4& phaseX, Float4& phaseY, Float4 incrementX,
                                               Float4 incrementY, Float4 polarityX, Float4 polarityY, Float4 offsetX,
                                               Float4 offsetY, float smoothingX, float smoothingY, Float4& tX,
                                               Float4& tY, SmootherLanes& glideX, SmootherLanes& glideY, int n,
                                               Float4* runX, Float4* runY, float* firstX, float* firstY) noexcept
{
    HeldTaps8 taps { join8 (phaseX, phaseY),
                     join8 (tX, tY),
                     join8 (incrementX, incrementY),
                     join8 (polarityX, polarityY),
                     join8 (offsetX, offsetY),
                     join8 (Float4 {} + smoothingX, Float4 {} + smoothingY),
                     SmootherLanes8 (glideX, glideY) };
    // The waveform pair picked once for the run (anything but 1..3 is a sine, as lfoShape4 takes it).
    auto shapeIndex = [] (int w) { return w >= 1 && w <= 3 ? w : 0; };
    switch (shapeIndex (waveX) * 4 + shapeIndex (waveY))
    {
        case 0: taps.run<0, 0> (n, runX, runY, firstX, firstY); break;
        case 1: taps.run<0, 1> (n, runX, runY, firstX, firstY); break;
        case 2: taps.run<0, 2> (n, runX, runY, firstX, firstY); break;
        case 3: taps.run<0, 3> (n, runX, runY, firstX, firstY); break;
        case 4: taps.run<1, 0> (n, runX, runY, firstX, firstY); break;
        case 5: taps.run<1, 1> (n, runX, runY, firstX, firstY); break;
        case 6: taps.run<1, 2> (n, runX, runY, firstX, firstY); break;
        case 7: taps.run<1, 3> (n, runX, runY, firstX, firstY); break;
        case 8: taps.run<2, 0> (n, runX, runY, firstX, firstY); break;
        case 9: taps.run<2, 1> (n, runX, runY, firstX, firstY); break;
        case 10: taps.run<2, 2> (n, runX, runY, firstX, firstY); break;
        case 11: taps.run<2, 3> (n, runX, runY, firstX, firstY); break;
        case 12: taps.run<3, 0> (n, runX, runY, firstX, firstY); break;
        case 13: taps.run<3, 1> (n, runX, runY, firstX, firstY); break;
        case 14: taps.run<3, 2> (n, runX, runY, firstX, firstY); break;
        default: taps.run<3, 3> (n, runX, runY, firstX, firstY); break;
    }
    phaseX = low8 (taps.phase);
    phaseY = high8 (taps.phase);
    tX = low8 (taps.t);
    tY = high8 (taps.t);
    taps.glide.split (glideX, glideY);
}

forcedinline Float8 load8 (const float* p) noexcept
{
    Float8 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}
forcedinline void store8 (float* p, Float8 v) noexcept { std::memcpy (p, &v, sizeof (v)); }
// As clampLanes, lane by lane.
forcedinline Float8 clamp8 (Float8 lo, Float8 hi, Float8 v) noexcept
{
    return (Float8) _mm256_max_ps ((__m256) lo, _mm256_min_ps ((__m256) hi, (__m256) v));
}
forcedinline Float8 smoothstep8 (Float8 x) noexcept
{
    const Float8 t = clamp8 (Float8 {}, Float8 {} + 1.0f, x);
    return (3.0f - 2.0f * t) * t * t;
}

// tapDelayRun eight samples at a time (the same arithmetic lane by lane); the rest four at a time.
__attribute__ ((noinline)) void tapDelayRunWide (const DelayRun& in, const StageLanes& stages, int start, int n,
                                                  float* left, float* right) noexcept
{
    int j = start;
    const float msScale = in.fs / 1000.0f, guard = in.fs * 0.00025f;
    const Float8 lo = Float8 {} + in.minDelay, hi = Float8 {} + in.maxDelay;
    for (; j + 8 <= n; j += 8)
    {
        const Float8 m0 = load8 (stages.m0 + j), m1 = load8 (stages.m1 + j), m2 = load8 (stages.m2 + j),
                     m3 = load8 (stages.m3 + j);
        Float4 a0 = load4 (in.taps[j]), a1 = load4 (in.taps[j + 1]), a2 = load4 (in.taps[j + 2]),
               a3 = load4 (in.taps[j + 3]);
        Float4 b0 = load4 (in.taps[j + 4]), b1 = load4 (in.taps[j + 5]), b2 = load4 (in.taps[j + 6]),
               b3 = load4 (in.taps[j + 7]);
        transpose4 (a0, a1, a2, a3);
        transpose4 (b0, b1, b2, b3);
        const Float8 t0 = join8 (a0, b0), t1 = join8 (a1, b1), t2 = join8 (a2, b2), t3 = join8 (a3, b3);
        const Float8 det26 = load8 (in.det26 + j), det16 = load8 (in.det16 + j), aux = load8 (in.aux + j);
        const Float8 spaceS = load8 (in.spaceMs + j) * 0.001f * in.fs;
        const Float8 A = (1.0f + 0.35f * m2 + 0.35f * m1 + 0.55f * m3) * load8 (in.modDepth + j);
        const Float8 W = (5.0f * m2 + 6.0f * m1 + 9.0f * m3) * msScale;
        const Float8 T = (0.25f * m2 + 0.35f * m1 + 0.3f * m3) * msScale;
        const Float8 U = (0.08f + 0.04f * m0 + 0.08f * m1 + 0.16f * load8 (in.det + j))
                         * (load8 (in.offL + j) - load8 (in.offR + j)) * msScale;
        const Float8 reach = 0.5f * abs8 (U) + guard + in.minDelay + 1.35f * A + W + T + det26 + det16
                             + load8 (in.det7 + j);
        const Float8 base = select8 (spaceS < reach, reach, spaceS);
        const Float8 l = A * load8 (in.mL + j) + base + (0.2f * t0 + 0.65f * t2 + 0.15f * t3) * W - T
                         + (t2 - t3) * det26 - det16 + aux + 0.5f * U;
        const Float8 r = A * load8 (in.mR + j) + base + (0.2f * t1 + 0.65f * t3 + 0.15f * t2) * W + T
                         + (t3 - t2) * det26 + det16 - aux - 0.5f * U;
        store8 (left + j, clamp8 (lo, hi, l));
        store8 (right + j, clamp8 (lo, hi, r));
    }
    tapDelayRun (in, stages, j, n, left, right);
}

// deriveDetuneRun and swirlStageRun eight samples at a time (the same arithmetic lane by lane).
__attribute__ ((noinline)) void glideStagesWide (const float* detune, const float* swirl, int n, float msScale,
                                                  DetuneRun& r, float* sw, StageLanes& lanes) noexcept
{
    int j = 0;
    const Float8 one = Float8 {} + 1.0f;
    for (; j + 8 <= n; j += 8)
    {
        const Float8 d = clamp8 (Float8 {}, one, load8 (detune + j));
        const Float8 det = clamp8 (Float8 {}, one, smoothstep8 (d) * (22.0f * d + 2.0f) / 24.0f);
        store8 (r.det + j, det);
        store8 (r.spread + j, 0.15f + 0.85f * det);
        store8 (r.det26 + j, det * 2.6f * msScale);
        store8 (r.det16 + j, det * 1.6f * msScale);
        store8 (r.det7 + j, det * 7.0f * msScale);
        const Float8 q = det * 0.28f;
        store8 (r.quadBias + j, select8 (q < 0.0f, Float8 {}, select8 (0.35f < q, Float8 {} + 0.35f, q)));

        const Float8 c = clamp8 (Float8 {}, one, load8 (swirl + j));
        store8 (sw + j, c);
        store8 (lanes.m0 + j, smoothstep8 (c / 0.55f));
        store8 (lanes.m1 + j, smoothstep8 ((c - 0.46f) / 0.24f));
        store8 (lanes.m2 + j, smoothstep8 ((c - 0.68f) / 0.2f));
        store8 (lanes.m3 + j, smoothstep8 ((c - 0.86f) / 0.14f));
    }
    deriveDetuneRun (detune, n, msScale, r, j);
    swirlStageRun (swirl, n, sw, lanes, j);
}

// The voice's aux modulation of samples [0, n) eight at a time (as the four-lane pass); returns where it stopped.
__attribute__ ((noinline)) int auxRunWide (const float* phase, const float* det7, float shift, int n, float* aux) noexcept
{
    int j = 0;
    for (; j + 8 <= n; j += 8)
        store8 (aux + j, sin2Pi8 (load8 (phase + j) + shift) * load8 (det7 + j));
    return j;
}

// The tap mix of samples [0, n) without Random taps eight at a time (the voice's four-lane pass lane
// by lane): each side's modulation, their mid, the side signal, the offsets. Returns where it stopped.
__attribute__ ((noinline)) int tapMixWide (const float (*taps)[4], const StageLanes& stages, const int* shapes,
                                            const float* bases, const float* spreads, const DetuneRun& detune,
                                            const float* gain, const float (*weight)[4], const float* offset01,
                                            const float* offset23, float quadAtStart, float msScale, bool stereo,
                                            int n, float* offL, float* offR, float* mid, float* side,
                                            float* offset) noexcept
{
    int j = 0;
    for (; j + 8 <= n; j += 8)
    {
        Float4 a0 = load4 (taps[j]), a1 = load4 (taps[j + 1]), a2 = load4 (taps[j + 2]), a3 = load4 (taps[j + 3]);
        Float4 b0 = load4 (taps[j + 4]), b1 = load4 (taps[j + 5]), b2 = load4 (taps[j + 6]),
               b3 = load4 (taps[j + 7]);
        transpose4 (a0, a1, a2, a3);
        transpose4 (b0, b1, b2, b3);
        const Float8 t0 = join8 (a0, b0), t1 = join8 (a1, b1), t2 = join8 (a2, b2), t3 = join8 (a3, b3);
        const Float8 m0 = load8 (stages.m0 + j), m1 = load8 (stages.m1 + j);
        Float8 baseLanes, spreadLanes;
        for (int k = 0; k < 8; ++k)
        {
            const int w = juce::jlimit (0, 4, shapes[j + k]);
            baseLanes[k] = bases[w];
            spreadLanes[k] = spreads[w];
        }
        const Float8 detJ = load8 (detune.det + j);
        const Float8 q = clamp8 (Float8 {} + 0.25f, Float8 {} + 0.48f, 0.25f + 0.14f * m1 + load8 (detune.quadBias + j));
        const Float8 g0 = t0 * gain[0], g1 = t1 * gain[1], g2 = t2 * gain[2], g3 = t3 * gain[3];
        Float8 modSide[2];
        for (int s = 0; s < 2; ++s)
        {
            const float* wn = weight[s];
            modSide[s] = (1.0f - q) * (g0 * wn[0] + g1 * wn[1]) + q * (g2 * wn[2] + g3 * wn[3]);
        }
        store8 (offL + j, (1.0f - q) * offset01[0] + q * offset23[0]);
        store8 (offR + j, (1.0f - q) * offset01[1] + q * offset23[1]);
        store8 (mid + j, (modSide[0] + modSide[1]) * 0.5f);
        const Float8 sideLfo = (t2 - t3) * 0.5f;
        const Float8 sideScale = baseLanes + 0.012f * m0 + 0.024f * m1 + 0.02f * detJ;
        const Float8 stereoScale = (0.1f * m0 + spreadLanes + 0.22f * m1 + 0.22f * detJ + 0.12f * quadAtStart) * msScale;
        store8 (side + j, sideScale * sideLfo + (modSide[0] - modSide[1]) * 0.5f);
        store8 (offset + j, stereo ? stereoScale * sideLfo * 0.5f : Float8 {});
    }
    return j;
}

// The moving voice's taps of samples [from, to) two at a time (lanes: the four taps of one
// sample, then of the next): each sample's phase step as the voice's loop takes it, then both
// samples' shapes (and a morph's blend) in eight lanes, the same arithmetic lane by lane. No
// Random shape may be involved. Returns where it stopped (an odd sample is left over).
__attribute__ ((noinline)) int tapShapesWide (Float4& tapPhase, Float4 tapRate, const float* spreadRun,
                                               const float* rateRun, const float* morphRun, float sampleRate,
                                               bool morphing, int morphFrom, int morphTo, int waveform,
                                               const Float4* shapePolarity, const Float4* shapeOffset, int from,
                                               int to, float (*tapRun)[4], float* phaseRun) noexcept
{
    const int shapeA = morphing ? morphFrom : waveform;
    const Float8 polarityA = join8 (shapePolarity[shapeA], shapePolarity[shapeA]),
                 offsetA = join8 (shapeOffset[shapeA], shapeOffset[shapeA]),
                 polarityB = morphing ? join8 (shapePolarity[morphTo], shapePolarity[morphTo]) : polarityA,
                 offsetB = morphing ? join8 (shapeOffset[morphTo], shapeOffset[morphTo]) : offsetA;
    int j = from;
    for (; j + 2 <= to; j += 2)
    {
        Float4 phases[2];
        for (int k = 0; k < 2; ++k)
        {
            const float rateHz = clampOrdered (0.01f, 50.0f, rateRun[j + k]);
            tapPhase = wrapPhase4 (tapPhase + ((tapRate - 1.0f) * spreadRun[j + k] + 1.0f) * rateHz / sampleRate);
            phases[k] = tapPhase;
            phaseRun[j + k] = tapPhase[0];
        }
        const Float8 phase = join8 (phases[0], phases[1]);
        Float8 t = polarityA * lfoShape8 (shapeA, phase + offsetA);
        if (morphing)
        {
            const Float8 morph = join8 (Float4 {} + morphRun[j], Float4 {} + morphRun[j + 1]);
            t = t + (polarityB * lfoShape8 (morphTo, phase + offsetB) - t) * morph;
        }
        store4 (tapRun[j], low8 (t));
        store4 (tapRun[j + 1], high8 (t));
    }
    return j;
}

forcedinline Float8 swapPairs8 (Float8 v) noexcept { return (Float8) _mm256_permute_ps ((__m256) v, 0xb1); }

// lagrangeReadAt4 in eight lanes.
forcedinline Float8 lagrangeReadAt8 (float* const* r, Int8 pos, int mask, Float8 maxDelay, Float8 d) noexcept
{
    d = clamp8 (Float8 {}, maxDelay, d);
    Int8 di = __builtin_convertvector (d, Int8);
    Float8 f = d - __builtin_convertvector (di, Float8);
    const Int8 past = di >= 1;
    f = select8 (past, f + 1.0f, f);
    di += past;
    const Int8 at = (di + pos) & mask;
    Float4 a1 = load4 (r[0] + at[0]), a2 = load4 (r[1] + at[1]), a3 = load4 (r[2] + at[2]), a4 = load4 (r[3] + at[3]);
    Float4 b1 = load4 (r[4] + at[4]), b2 = load4 (r[5] + at[5]), b3 = load4 (r[6] + at[6]), b4 = load4 (r[7] + at[7]);
    transpose4 (a1, a2, a3, a4);
    transpose4 (b1, b2, b3, b4);
    const Float8 v1 = join8 (a1, b1), v2 = join8 (a2, b2), v3 = join8 (a3, b3), v4 = join8 (a4, b4);
    const Float8 d1 = f - 1.0f, d2 = f - 2.0f, d3 = f - 3.0f;
    const Float8 c1 = -d1 * d2 * d3 / 6.0f;
    const Float8 c2 = d2 * d3 * 0.5f;
    const Float8 c3 = -d1 * d3 * 0.5f;
    const Float8 c4 = d1 * d2 / 6.0f;
    return v1 * c1 + f * (v2 * c2 + v3 * c3 + v4 * c4);
}

forcedinline Float8 softClipCubic8 (Float8 x) noexcept
{
    const Float8 c = clamp8 (Float8 {} - 3.0f, Float8 {} + 3.0f, x);
    return c * (c * c + 27.0f) / (9.0f * c * c + 27.0f + 0.000001f);
}

// Lanes of v picked by index (AVX2's one cross-half move).
forcedinline Float8 permute8 (Float8 v, Int8 index) noexcept
{
    return (Float8) _mm256_permutevar8x32_ps ((__m256) v, (__m256i) index);
}
// Each of four values twice: p[0], p[0], p[1], p[1], ...
forcedinline Float8 pairsOf4 (const float* p) noexcept
{
    return permute8 ((Float8) _mm256_castps128_ps256 ((__m128) load4 (p)), Int8 { 0, 0, 1, 1, 2, 2, 3, 3 });
}
// Four lefts and four rights interleaved: l[0], r[0], l[1], r[1], ...
forcedinline Float8 interleave4 (const float* l, const float* r) noexcept
{
    const __m128 a = (__m128) load4 (l), b = (__m128) load4 (r);
    return join8 ((Float4) _mm_unpacklo_ps (a, b), (Float4) _mm_unpackhi_ps (a, b));
}

// The held lines' samples [0, n) two at a time (lanes: the four lines of one sample, then of the
// next), VoiceLines::step lane by lane; the reads go to y. The second's reads go before the
// first's writes: a read at delay d takes the four samples from floor (d) - 1 back, so at delays
// of three samples or more they cannot reach them (the ring holds more than three samples beyond
// the longest delay). A pair with a shorter delay steps one by one.
__attribute__ ((noinline)) void heldLinesWide (VoiceLines& lines, const float* inL, const float* inR, const Float4* d,
                                                int n, Float4* y) noexcept
{
    const Float8 maxDelay = join8 (lines.maxDelay, lines.maxDelay), rc = join8 (lines.rc, lines.rc),
                 rs = join8 (lines.rs, lines.rs), drive = join8 (lines.drive, lines.drive),
                 fb = join8 (lines.fb, lines.fb);
    const int mask = lines.mask, size = lines.size;
    float* const* r = lines.r;
    float* const rings[8] = { r[0], r[1], r[2], r[3], r[0], r[1], r[2], r[3] };
    int k = 0;
    while (k + 2 <= n)
    {
        if (anyLaneSet (~(d[k + 1] >= 3.0f)))
        {
            y[k] = lines.step (inL[k], inR[k], d[k]);
            ++k;
            continue;
        }
        const int pos = lines.pos;
        const Float8 yy = lagrangeReadAt8 (rings, Int8 { pos, pos, pos, pos, pos - 1, pos - 1, pos - 1, pos - 1 }, mask,
                                           maxDelay, join8 (d[k], d[k + 1]));
        y[k] = low8 (yy);
        y[k + 1] = high8 (yy);

        // The feedback, as VoiceLines::step.
        Float8 x = softClipCubic8 ((yy * rc + swapPairs8 (yy) * rs) * drive);
        const Float8 ax = abs8 (x), axOther = swapPairs8 (ax);
        const Float8 pk = max8 (axOther, ax) * fb;
        const Float8 scale = 0.92f / max8 (Float8 {} + 0.000001f, pk);
        x = select8 (pk > 0.92f, x * scale, x);
        const Float8 in = Float8 { inL[k], inR[k], inL[k], inR[k], inL[k + 1], inR[k + 1], inL[k + 1], inR[k + 1] };
        const Float8 w = in * 0.85f + (in + swapPairs8 (in)) * 0.075f + x * fb;
        int p = pos;
        if (p >= 4)
        {
            // No ring end or tail copy at either place: each line's two samples in one store.
            const __m128 first = (__m128) low8 (w), second = (__m128) high8 (w);
            const __m128 lines01 = _mm_unpacklo_ps (second, first), lines23 = _mm_unpackhi_ps (second, first);
            _mm_storel_pi ((__m64*) (r[0] + p - 1), lines01);
            _mm_storeh_pi ((__m64*) (r[1] + p - 1), lines01);
            _mm_storel_pi ((__m64*) (r[2] + p - 1), lines23);
            _mm_storeh_pi ((__m64*) (r[3] + p - 1), lines23);
            p -= 2;
        }
        else
            for (int h = 0; h < 8; h += 4)
            {
                for (int l = 0; l < 4; ++l)
                    r[l][p] = w[h + l];
                if (p < 3)
                    for (int l = 0; l < 4; ++l)
                        r[l][size + p] = w[h + l];
                p = (p - 1) & mask;
            }
        lines.pos = p;
        k += 2;
    }
    if (k < n)
        y[k] = lines.step (inL[k], inR[k], d[k]);
}

forcedinline Float8 both (Float4 v) noexcept { return join8 (v, v); }
// Lane moves within the pairs of each half, as firstOfPairs and secondOfPairs.
forcedinline Float8 firstOfPairs8 (Float8 v) noexcept { return (Float8) _mm256_permute_ps ((__m256) v, 0xa0); }
forcedinline Float8 secondOfPairs8 (Float8 v) noexcept { return (Float8) _mm256_permute_ps ((__m256) v, 0xf5); }
// In each half, lanes i and j of a then lanes k and l of b.
template <int i, int j, int k, int l>
forcedinline Float8 pick8 (Float8 a, Float8 b) noexcept
{
    return (Float8) _mm256_shuffle_ps ((__m256) a, (__m256) b, i | (j << 2) | (k << 4) | (l << 6));
}

// runHeldVoices' side-glide and delay passes over samples [0, n) (lanes: x left, x right, y left,
// y right), the same arithmetic lane by lane: what leads up to the glides two samples at a time in
// eight lanes, then the glides, the side glide one sample ahead of the delay glide so one
// eight-lane step takes both. Each sample's side values go to runS, its line delays to runD.
__attribute__ ((noinline)) void heldMixWide (const HeldMix& c, const Float4* runX, const Float4* runY,
                                              const Float4* runAux, int n, SmootherLanes& sideOffset,
                                              SmootherLanes& fromLR, Float4* runS, Float4* runD) noexcept
{
    if (n <= 0)
        return;
    const Float8 sign = { 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f };
    const Int8 evenLanes = { -1, 0, -1, 0, -1, 0, -1, 0 };
    // Each sample's side glide aim, mid, and the delay terms that follow the taps alone.
    alignas (32) Float4 runAim[heldRun + 1], runMid[heldRun + 1], runSwing[heldRun + 1], runTilt[heldRun + 1];
    {
        const Float8 gainX = both (c.gainX), gainY = both (c.gainY), q = both (c.q), oneMinusQ = both (c.oneMinusQ),
                     w0 = both (c.weight[0]), w1 = both (c.weight[1]), w2 = both (c.weight[2]),
                     w3 = both (c.weight[3]), sideScale = both (c.sideScale), stereoScale = both (c.stereoScale),
                     W = both (c.W), det26 = both (c.det26);
        for (int k = 0; k < n; k += 2)
        {
            const int next = juce::jmin (k + 1, n - 1);
            const Float8 ox = join8 (runX[k], runX[next]), oy = join8 (runY[k], runY[next]);
            const Float8 gX = ox * gainX, gY = oy * gainY;
            const Float8 g0 = pick8<0, 0, 0, 0> (gX, gY), g1 = pick8<1, 1, 1, 1> (gX, gY),
                         g2 = pick8<2, 2, 2, 2> (gX, gY), g3 = pick8<3, 3, 3, 3> (gX, gY);
            const Float8 mod = oneMinusQ * (g0 * w0 + g1 * w1) + q * (g2 * w2 + g3 * w3);
            const Float8 modOther = swapPairs8 (mod);
            const Float8 mid = (mod + modOther) * 0.5f;
            const Float8 sideLfo = (pick8<2, 2, 2, 2> (ox, oy) - pick8<3, 3, 3, 3> (ox, oy)) * 0.5f;
            const Float8 S = sideScale * sideLfo + (mod - modOther) * 0.5f; // lanes 0 and 2 of each half
            const Float8 offsetTarget = c.stereo ? stereoScale * sideLfo * 0.5f : Float8 {}; // lanes 1 and 3
            const Float8 aim = select8 (evenLanes, S, offsetTarget);
            const Float8 t0 = pick8<0, 1, 0, 1> (ox, oy), t2 = pick8<2, 3, 2, 3> (ox, oy), t3 = pick8<3, 2, 3, 2> (ox, oy);
            const Float8 swing = (0.2f * t0 + 0.65f * t2 + 0.15f * t3) * W, tilt = (t2 - t3) * det26;
            // An odd last sample's copy lands one past the run, where nothing reads it.
            runS[k] = low8 (S);
            runAim[k] = low8 (aim), runAim[k + 1] = high8 (aim);
            runMid[k] = low8 (mid), runMid[k + 1] = high8 (mid);
            runSwing[k] = low8 (swing), runSwing[k + 1] = high8 (swing);
            runTilt[k] = low8 (tilt), runTilt[k + 1] = high8 (tilt);
            if (k + 1 < n)
                runS[k + 1] = high8 (S);
        }
    }
    const Float4 sign4 = low8 (sign);
    Float4 smoothed = sideOffset.chaseMoving (runAim[0]);
    SmootherLanes8 glides (sideOffset, fromLR); // the side glide, then the delay glide
    for (int k = 0; k < n; ++k)
    {
        const Float4 M = clampLanes (Float4 {} - 1.35f, Float4 {} + 1.35f, runMid[k] + firstOfPairs (smoothed) * sign4);
        Float4 from = clampLanes (c.minDelay, c.maxDelay,
                                  c.A * M + c.base + runSwing[k] + c.T + runTilt[k] + c.det16 + runAux[k] + c.U);
        if (c.stereo)
            from = clampLanes (c.minDelay, c.maxDelay, from + secondOfPairs (smoothed) * sign4);
        Float4 d;
        if (k + 1 < n)
        {
            const Float8 v = glides.chaseMoving (join8 (runAim[k + 1], from));
            smoothed = low8 (v);
            d = high8 (v);
        }
        else
        {
            glides.split (sideOffset, fromLR);
            d = fromLR.chaseMoving (from);
        }
        runD[k] = clampLanes (c.minDelay, c.maxDelay, d);
    }
}

// runHeldVoices' stereo sines of tap 0's phase four samples at a time (lanes: x and y of each),
// the same arithmetic lane by lane; returns where it stopped.
__attribute__ ((noinline)) int heldAuxWide (const float* firstX, const float* firstY, Float4 shiftXY, Float4 det7,
                                             Float4 sign, int n, Float4* runAux) noexcept
{
    const Float8 shift = both (shiftXY), det7Lanes = both (det7), signLanes = both (sign);
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const Float8 v = sin2Pi8 (interleave4 (firstX + k, firstY + k) + shift);
        const Float8 first = permute8 (v, Int8 { 0, 0, 1, 1, 2, 2, 3, 3 }) * det7Lanes * signLanes,
                     second = permute8 (v, Int8 { 4, 4, 5, 5, 6, 6, 7, 7 }) * det7Lanes * signLanes;
        runAux[k] = low8 (first);
        runAux[k + 1] = high8 (first);
        runAux[k + 2] = low8 (second);
        runAux[k + 3] = high8 (second);
    }
    return k;
}

// Samples k and k + 1 of a run in a crossfade: the line and target delays of each side, then of the next.
forcedinline Float8 fadeDelays (const LineRun& r, int k) noexcept
{
    return Float8 { r.dL[k], r.tL[k], r.dR[k], r.tR[k], r.dL[k + 1], r.tL[k + 1], r.dR[k + 1], r.tR[k + 1] };
}

// The 64-bit quarters of v in the order 0, 2, 1, 3.
forcedinline Float8 halvesInOrder (__m256 v) noexcept
{
    return (Float8) _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (v), 0xd8));
}

// Samples j to j + 3 of a run after their reads y (lanes: left, right of each): the ducked
// outputs, then the cross-coupled feedback written back, as linePairFeedback lane by lane.
forcedinline void lineQuadFeedback (const LineRun& r, int j, Float8 y, int& pos) noexcept
{
    const Int8 rsSigns = (Int8) Float8 { 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f };
    const Float8 out = permute8 (y * pairsOf4 (r.duck + j), Int8 { 0, 2, 4, 6, 1, 3, 5, 7 });
    store4 (r.outL + j, low8 (out));
    store4 (r.outR + j, high8 (out));

    const Float8 fb = pairsOf4 (r.fb + j);
    const Float8 rs = (Float8) ((Int8) pairsOf4 (r.rs + j) ^ rsSigns);
    Float8 x = softClipCubic8 ((y * pairsOf4 (r.rc + j) + swapPairs8 (y) * rs) * pairsOf4 (r.drive + j));
    const Float8 ax = abs8 (x);
    const Float8 pk = firstOfPairs8 (max8 (swapPairs8 (ax), ax) * fb);
    x = select8 (pk > 0.92f, x * (0.92f / max8 (Float8 {} + 0.000001f, pk)), x);
    const Float8 in = interleave4 (r.inL + j, r.inR + j);
    const Float8 w = in * 0.85f + (in + swapPairs8 (in)) * 0.075f + x * fb;
    if (pos >= 6)
    {
        // No ring end or tail copy among the four places: each side's samples in one store.
        const Float8 back = permute8 (w, Int8 { 6, 4, 2, 0, 7, 5, 3, 1 });
        store4 (r.ringL + pos - 3, low8 (back));
        store4 (r.ringR + pos - 3, high8 (back));
        pos -= 4;
    }
    else
    {
        alignas (32) float samples[8];
        store8 (samples, w);
        writeLineSamples (r, samples, 4, pos);
    }
}

// The moving voice's lines from sample j of a run on, in eight lanes while they may: four samples
// (lanes: left, right of each; in a crossfade both reads of each side are blended first, two
// samples a read), or two in a crossfade, the arithmetic of the voice's loop lane by lane.
// A later sample's reads go before the earlier ones' writes: a read at delay d takes the four
// samples from floor (d) - 1 back, so m samples on it needs a delay of m + 2 or more. Returns
// where it stopped (the loop takes that sample its own way).
__attribute__ ((noinline)) int movingLinesWide (const LineRun& r, float lineMaxDelay, int j, int n, int& linePos) noexcept
{
    const Float8 maxDelay = Float8 {} + lineMaxDelay;
    float* const quadRings[8] = { r.ringL, r.ringR, r.ringL, r.ringR, r.ringL, r.ringR, r.ringL, r.ringR };
    float* const fadeRings[8] = { r.ringL, r.ringL, r.ringR, r.ringR, r.ringL, r.ringL, r.ringR, r.ringR };
    const Float8 quadReach = { 0.0f, 0.0f, 3.0f, 3.0f, 4.0f, 4.0f, 5.0f, 5.0f };
    int pos = linePos;
    for (;;)
    {
        if (j + 4 <= n && ! (r.fade[j] || r.fade[j + 1] || r.fade[j + 2] || r.fade[j + 3]))
        {
            const Float8 d = interleave4 (r.dL + j, r.dR + j);
            if (anyLaneSet8 (~(d >= quadReach)))
                break;
            const Float8 y = lagrangeReadAt8 (quadRings,
                                              Int8 { pos, pos, pos - 1, pos - 1, pos - 2, pos - 2, pos - 3, pos - 3 },
                                              r.mask, maxDelay, d);
            lineQuadFeedback (r, j, y, pos);
            j += 4;
            continue;
        }
        if (j + 4 <= n && r.fade[j] && r.fade[j + 1] && r.fade[j + 2] && r.fade[j + 3])
        {
            const Float8 d0 = fadeDelays (r, j), d1 = fadeDelays (r, j + 2);
            if (! anyLaneSet8 (~(d0 >= Float8 { 0.0f, 0.0f, 0.0f, 0.0f, 3.0f, 3.0f, 3.0f, 3.0f }))
                && ! anyLaneSet8 (~(d1 >= Float8 { 4.0f, 4.0f, 4.0f, 4.0f, 5.0f, 5.0f, 5.0f, 5.0f })))
            {
                // Both reads of each side of four samples, then their blends (lanes: left, right of each).
                const __m256 v0 = (__m256) lagrangeReadAt8 (
                    fadeRings, Int8 { pos, pos, pos, pos, pos - 1, pos - 1, pos - 1, pos - 1 }, r.mask, maxDelay, d0);
                const __m256 v1 = (__m256) lagrangeReadAt8 (
                    fadeRings, Int8 { pos - 2, pos - 2, pos - 2, pos - 2, pos - 3, pos - 3, pos - 3, pos - 3 }, r.mask,
                    maxDelay, d1);
                const Float8 lines = halvesInOrder (_mm256_shuffle_ps (v0, v1, 0x88)),
                             targets = halvesInOrder (_mm256_shuffle_ps (v0, v1, 0xdd));
                lineQuadFeedback (r, j, lines * pairsOf4 (r.cs + j) + targets * pairsOf4 (r.sn + j), pos);
                j += 4;
                continue;
            }
        }
        if (j + 2 <= n && r.fade[j] && r.fade[j + 1])
        {
            const Float8 d = fadeDelays (r, j);
            if (anyLaneSet8 (~(d >= Float8 { 0.0f, 0.0f, 0.0f, 0.0f, 3.0f, 3.0f, 3.0f, 3.0f })))
                break;
            const Float8 v = lagrangeReadAt8 (fadeRings, Int8 { pos, pos, pos, pos, pos - 1, pos - 1, pos - 1, pos - 1 },
                                              r.mask, maxDelay, d);
            const Float4 a = low8 (v), b = high8 (v);
            const Float4 y = Float4 { a[0], a[2], b[0], b[2] } * Float4 { r.cs[j], r.cs[j], r.cs[j + 1], r.cs[j + 1] }
                             + Float4 { a[1], a[3], b[1], b[3] } * Float4 { r.sn[j], r.sn[j], r.sn[j + 1], r.sn[j + 1] };
            linePairFeedback (r, j, y, pos);
            j += 2;
            continue;
        }
        break;
    }
    linePos = pos;
    return j;
}
DRAVMOK_END_EIGHT_LANES
#endif

// Works out the line delays of samples [start, end) of two engines at rest side by side (lanes:
// x left, x right, y left, y right), the same arithmetic as the voice's loop one engine at a time.
// Stops early when either engine's swirl drag begins; returns where it stopped. The delays go
// to sink (first sample, samples, delays) a run of samples at a time.
template <typename Sink>
int runHeldVoices (HeldVoice& x, HeldVoice& y, int start, int end, const std::atomic<bool>& dragX,
                   const std::atomic<bool>& dragY, [[maybe_unused]] bool wide, Sink&& sink) noexcept
{
    auto pairOf = [] (float a, float b) { return Float4 { a, a, b, b }; };
    auto sides = [] (float a, float b) { return Float4 { -a, a, -b, b }; };
    const Float4 sign = { 1.0f, -1.0f, 1.0f, -1.0f };
    const Int4 evenLanes = { -1, 0, -1, 0 };

    const Float4 q = pairOf (x.q, y.q), oneMinusQ = 1.0f - q;
    Float4 weight[4];
    for (int k = 0; k < 4; ++k)
        weight[k] = Float4 { x.weight[0][k], x.weight[1][k], y.weight[0][k], y.weight[1][k] };
    const Float4 sideScale = pairOf (x.sideScale, y.sideScale), stereoScale = pairOf (x.stereoScale, y.stereoScale);
    const Float4 det7 = pairOf (x.det7, y.det7), det26 = pairOf (x.det26, y.det26);
    const Float4 det16 = sides (x.det16, y.det16), shift = pairOf (x.phaseShift, y.phaseShift);
    const Float4 A = pairOf (x.layout.A, y.layout.A), W = pairOf (x.layout.W, y.layout.W);
    const Float4 base = pairOf (x.layout.base, y.layout.base), T = sides (x.layout.T, y.layout.T);
    const Float4 U = Float4 { 0.5f * x.layout.U, -(0.5f * x.layout.U), 0.5f * y.layout.U, -(0.5f * y.layout.U) };
    const Float4 minDelay = pairOf (x.minDelay, y.minDelay), maxDelay = pairOf (x.maxDelay, y.maxDelay);
    const bool stereo = x.stereo;

    Float4 phaseX = x.phase, phaseY = y.phase, tX = x.output, tY = y.output;
    SmootherLanes glideX = x.tapGlide, glideY = y.tapGlide;
    SmootherLanes sideOffset = joinPairs (x.sideOffset, y.sideOffset), fromLR = joinPairs (x.fromLR, y.fromLR);
    float pushX = x.randomPushSign, pushY = y.randomPushSign;
    Float4 d {};

    // The four taps of one engine: phase step and shape, then glide and the shape's one-pole.
    struct Taps
    {
        Float4 increment, polarity, offset, gain;
        float smoothing;
        int wave;
        // n samples' shapes into out, each sample's first phase into firstPhase; the waveform
        // is picked once for the run.
        void shapes (Float4& phase, int n, Float4* out, float* firstPhase) const noexcept
        {
            auto pass = [&] (auto shapeOf) {
                for (int k = 0; k < n; ++k)
                {
                    phase = wrapPhase4 (phase + increment);
                    firstPhase[k] = phase[0];
                    out[k] = polarity * shapeOf (phase + offset);
                }
            };
            switch (wave)
            {
                case 1: pass ([] (Float4 p) { return lfoShape4 (1, p); }); break;
                case 2: pass ([] (Float4 p) { return lfoShape4 (2, p); }); break;
                case 3: pass ([] (Float4 p) { return lfoShape4 (3, p); }); break;
                default: pass ([] (Float4 p) { return lfoShape4 (0, p); }); break;
            }
        }
        static Float4 follow (Float4 raw, Float4& t, SmootherLanes& glide, float smoothing) noexcept
        {
            const Float4 cur = glide.chaseMoving (raw);
            t = (t - cur) * smoothing + cur;
            return t;
        }
    };
    const Taps tapsX { x.increment, x.polarity, x.offset, x.gain, x.smoothing, x.waveform };
    const Taps tapsY { y.increment, y.polarity, y.offset, y.gain, y.smoothing, y.waveform };
    [[maybe_unused]] const HeldMix mix { x.gain, y.gain, q, oneMinusQ, { weight[0], weight[1], weight[2], weight[3] },
                                         sideScale, stereoScale, det26, det16, A, W, base, T, U, minDelay, maxDelay,
                                         stereo };

    // Passes over runs of samples, each a short piece of the per-sample work (phases and shapes,
    // tap glides, side glides, delay glides): with one long chain per sample the processor would
    // wait on it, with short ones it overlaps the samples of a run.
    constexpr int run = heldRun;
    int i = start;
    while (i < end)
    {
        alignas (16) Float4 runX[run], runY[run], runAux[run], runM[run], runSmoothed[run], runD[run], runS[run];
        float firstX[run + 1] {}, firstY[run + 1] {};
        const int limit = juce::jmin (run, end - i);
        // A drag that begins takes over from the next run.
        const int n = dragX.load (std::memory_order_relaxed) || dragY.load (std::memory_order_relaxed) ? 0 : limit;
#if DRAVMOK_EIGHT_LANES
        // Eight lanes: shapes, glides and one-poles in one pass.
        const bool tapsWide = wide;
        if (tapsWide)
            heldTapsWide (tapsX.wave, tapsY.wave, phaseX, phaseY, tapsX.increment, tapsY.increment, tapsX.polarity,
                          tapsY.polarity, tapsX.offset, tapsY.offset, tapsX.smoothing, tapsY.smoothing, tX, tY, glideX,
                          glideY, n, runX, runY, firstX, firstY);
        else
#else
        const bool tapsWide = false;
#endif
        {
            tapsX.shapes (phaseX, n, runX, firstX);
            tapsY.shapes (phaseY, n, runY, firstY);
        }

        // The stereo sines of tap 0's phase: both engines of two samples in one call (lanes 0
        // and 1 of an engine share their phase and shift).
        const Float4 shiftXY = Float4 { shift[0], shift[2], shift[0], shift[2] };
        int auxFrom = 0;
#if DRAVMOK_EIGHT_LANES
        if (tapsWide)
            auxFrom = heldAuxWide (firstX, firstY, shiftXY, det7, sign, n, runAux);
#endif
        for (int k = auxFrom; k < n; k += 2)
        {
            const Float4 v = sin2Pi4 (Float4 { firstX[k], firstY[k], firstX[k + 1], firstY[k + 1] } + shiftXY);
            runAux[k] = Float4 { v[0], v[0], v[1], v[1] } * det7 * sign;
            if (k + 1 < n)
                runAux[k + 1] = Float4 { v[2], v[2], v[3], v[3] } * det7 * sign;
        }

        for (int k = 0; k < (tapsWide ? 0 : n); ++k)
        {
            runX[k] = Taps::follow (runX[k], tX, glideX, tapsX.smoothing);
            runY[k] = Taps::follow (runY[k], tY, glideY, tapsY.smoothing);
        }

#if DRAVMOK_EIGHT_LANES
        // Eight lanes: the side glides and the delays two samples at a time.
        if (tapsWide)
        {
            heldMixWide (mix, runX, runY, runAux, n, sideOffset, fromLR, runS, runD);
            if (n > 0)
                d = runD[n - 1];
        }
#endif
        for (int k = 0; k < (tapsWide ? 0 : n); ++k)
        {
            const Float4 ox = runX[k], oy = runY[k];
            const Float4 gX = ox * tapsX.gain, gY = oy * tapsY.gain;
            Float4 g[4];
            for (int c = 0; c < 4; ++c)
                g[c] = pairOf (gX[c], gY[c]);
            const Float4 mod = oneMinusQ * (g[0] * weight[0] + g[1] * weight[1]) + q * (g[2] * weight[2] + g[3] * weight[3]);
            const Float4 modOther = swapPairs (mod);
            const Float4 mid = (mod + modOther) * 0.5f;
            const Float4 sideLfo = (pairOf (ox[2], oy[2]) - pairOf (ox[3], oy[3])) * 0.5f;
            const Float4 S = sideScale * sideLfo + (mod - modOther) * 0.5f; // lanes 0 and 2
            runS[k] = S;
            const Float4 offsetTarget = stereo ? stereoScale * sideLfo * 0.5f : Float4 {}; // lanes 1 and 3
            const Float4 smoothed = sideOffset.chaseMoving (select4 (evenLanes, S, offsetTarget));
            runSmoothed[k] = smoothed;
            runM[k] = clampLanes (Float4 {} - 1.35f, Float4 {} + 1.35f, mid + firstOfPairs (smoothed) * sign);
        }

        // The push signs follow the run's last side value clear of zero.
        auto lastPush = [&runS, n] (int lane, float& push) {
            for (int k = n - 1; k >= 0; --k)
                if (std::abs (runS[k][lane]) > 0.00001f)
                {
                    push = runS[k][lane] >= 0.0f ? 1.0f : -1.0f;
                    return;
                }
        };
        lastPush (0, pushX);
        lastPush (2, pushY);

        for (int k = 0; k < (tapsWide ? 0 : n); ++k)
        {
            const Float4 ox = runX[k], oy = runY[k];
            const Float4 t0 = Float4 { ox[0], ox[1], oy[0], oy[1] };
            const Float4 t2 = Float4 { ox[2], ox[3], oy[2], oy[3] };
            const Float4 t3 = Float4 { ox[3], ox[2], oy[3], oy[2] };
            Float4 from = clampLanes (minDelay, maxDelay,
                                  A * runM[k] + base + (0.2f * t0 + 0.65f * t2 + 0.15f * t3) * W + T
                                      + (t2 - t3) * det26 + det16 + runAux[k] + U);
            if (stereo)
                from = clampLanes (minDelay, maxDelay, from + secondOfPairs (runSmoothed[k]) * sign);
            d = clampLanes (minDelay, maxDelay, fromLR.chaseMoving (from));
            runD[k] = d;
        }
        sink (i, n, runD);
        i += n;
        if (n < limit)
            break;
    }

    x.phase = phaseX;
    y.phase = phaseY;
    x.output = tX;
    y.output = tY;
    x.tapGlide = glideX;
    y.tapGlide = glideY;
    splitPairs (sideOffset, x.sideOffset, y.sideOffset);
    splitPairs (fromLR, x.fromLR, y.fromLR);
    x.randomPushSign = pushX;
    y.randomPushSign = pushY;
    if (i > start)
    {
        x.lastDL = d[0];
        x.lastDR = d[1];
        y.lastDL = d[2];
        y.lastDR = d[3];
    }
    return i;
}
} // namespace

// Hands the moving state of a held voice back to its engine.
static void finishHeldVoice (ChorusEngine& engine, const HeldVoice& h) noexcept
{
    for (int k = 0; k < 4; ++k)
    {
        auto& tap = engine.taps[(size_t) k];
        tap.phase = h.phase[k];
        tap.output = h.output[k];
        h.tapGlide.store (k, tap.target);
    }
    h.sideOffset.store (0, engine.sideMod);
    h.sideOffset.store (1, engine.stereoOffset);
    h.fromLR.store (0, engine.delayFromL);
    h.fromLR.store (1, engine.delayFromR);
    engine.randomPushSign = h.randomPushSign;
    setSmoother (engine.delayToL, h.lastDL);
    setSmoother (engine.delayToR, h.lastDR);
}
#endif

void DravMOKSignalPath::engineChunkUpdate (int e, bool stereo) noexcept
{
    auto& engine = engines[(size_t) e];
    const auto& p = engine.params;

    aimSmoother (engine.detune, readParam (p.detune, 0.0f));
    updateEngineLfoRate (e, false);

    const int requested = engine.waveformRequested.load (std::memory_order_relaxed);
    if (requested != engine.morphTo)
    {
        engine.morphFrom = engine.waveform;
        engine.morphTo = requested;
        setSmoother (engine.morph, 0.0f);
        aimSmoother (engine.morph, 1.0f);
        engine.morphing = true;
    }

    aimSmoother (engine.depth, readParam (p.depth, 1.0f));
    const float react = readParam (p.react, 0.0f);
    aimSmoother (engine.reactFast, react);
    aimSmoother (engine.reactSlow, react);

    weaveChunkUpdate (engine);
    updateChorusPairSection (engine.pairSection, clamp01 (engine.reactSlow.getCurrentValue()), computeBaseLfoRate (e),
                             stereo);

    const float s = readParam (p.space, 5.0f);
    const bool jump = ! spaceDragging[e].load (std::memory_order_relaxed) && std::abs (s - engine.lastSpaceMs) > 20.0f;
    aimSmoother (engine.spaceMs, s);
    engine.lastSpaceMs = s;

    const float v = readParam (p.swirl, 0.0f);
    aimSmoother (engine.swirl, v);
    const float c = clamp01 (v);
    engine.swirlNow = c;
    if (swirlDragging[e].load (std::memory_order_relaxed))
    {
        engine.swirlFrom = engine.swirlTo = c;
        engine.swirlFading = false;
        setSmoother (engine.swirlFade, 1.0f);
    }
    else if (! engine.swirlFading)
    {
        if (std::abs (c - engine.swirlFrom) <= 0.075f)
        {
            engine.swirlFrom = engine.swirlTo = c;
        }
        else
        {
            // A jump: crossfade between the old and new delay layouts instead of sweeping.
            engine.swirlTo = c;
            setSmoother (engine.swirlFade, 0.0f);
            aimSmoother (engine.swirlFade, 1.0f);
            engine.swirlFading = true;
        }
    }

    applyMacroTargets (engine, clamp01 (engine.swirl.getCurrentValue()),
                       [] (Smoother& sm, float value) { aimSmoother (sm, value); });

    aimSmoother (engine.pan, readParam (p.pan, 0.0f));
    aimSmoother (engine.levelDb, readParam (p.level, 0.0f));
    aimSmoother (engine.power, (p.power == nullptr || p.power->load (std::memory_order_relaxed) >= 0.5f) ? 1.0f : 0.0f);
    aimSmoother (engine.polarity, (p.phase == nullptr || p.phase->load (std::memory_order_relaxed) <= 0.5f) ? 1.0f : -1.0f);
    aimSmoother (engine.quad, readParam (p.quad, 0.0f) > 0.5f ? 1.0f : 0.0f);
    aimSmoother (engine.spaceJump, jump ? 1.0f : 0.0f);
}

void DravMOKSignalPath::processEngines (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numSamples < 1 || numChannels < 1 || channels == nullptr)
        return;

    const bool mono = monoLayout || numChannels < 2;
    updateGlobalTargets();
    for (int e = 0; e < 2; ++e)
        engineChunkUpdate (e, numChannels >= 2 && ! mono);

    const int usedChannels = numChannels > 1 ? 2 : 1;
    if (engineSumBuffer.getNumChannels() < usedChannels || engineSumBuffer.getNumSamples() < numSamples)
        return;

    for (int ch = 0; ch < usedChannels; ++ch)
        juce::FloatVectorOperations::clear (engineSumBuffer.getWritePointer (ch), numSamples);

    chunkWidthAmount = mono ? 0.0f : clamp01 (widthParam != nullptr ? widthParam->load (std::memory_order_relaxed)
                                                                    : width.getCurrentValue());

    // Both engines' modulation first; the samples they leave (glides at rest) then run through
    // their lines side by side, and each engine finishes what is left of its pass.
    [[maybe_unused]] const float* inL = channels[0];
    [[maybe_unused]] const float* inR = numChannels > 1 ? channels[1] : channels[0];
#if DRAVMOK_HAS_FLOAT4
    HeldVoice held[2];
    HeldVoice* heldFor[2] = { &held[0], &held[1] };
    bool lanesDone = false; // the held engines' lines have run
#else
    HeldVoice* heldFor[2] = { nullptr, nullptr };
#endif
    int deferred[2];
    for (int e = 0; e < 2; ++e)
        deferred[e] = processEngineVoice (e, channels, numChannels, numSamples, usedChannels, 0, heldFor[e]);
#if DRAVMOK_HAS_FLOAT4
    if (held[0].active || held[1].active)
    {
        // An engine at rest alone runs beside a copy of itself (the copy's lanes agree with its own).
        HeldVoice spare;
        HeldVoice* x = held[0].active ? &held[0] : nullptr;
        HeldVoice* y = held[1].active ? &held[1] : nullptr;
        if (x == nullptr)
            x = &(spare = *y);
        else if (y == nullptr)
            y = &(spare = *x);
        const int from = deferred[x->engineIndex];
        auto& ex = engines[(size_t) x->engineIndex];
        auto& ey = engines[(size_t) y->engineIndex];
        int end;
        if (ex.mainLineL.sharesLayoutWith (ey.mainLineL))
        {
            // The lines run a run of samples at a time straight after its delays (the samples
            // before from took the voice's own way to their delays).
            VoiceLines lines (ex, ey, inL, inR);
            lines.run (0, from);
            end = runHeldVoices (*x, *y, from, numSamples, swirlDragging[x->engineIndex],
                                 swirlDragging[y->engineIndex], wideLanes,
                                 [&lines, wide = wideLanes] (int i, int n, const Float4* d) {
                                     alignas (16) Float4 y[heldRun];
                                     alignas (16) float inLs[heldRun], inRs[heldRun];
                                     sanitiseRun (lines.inLp + i, n, wetInputLimit, inLs);
                                     sanitiseRun (lines.inRp + i, n, wetInputLimit, inRs);
#if DRAVMOK_EIGHT_LANES
                                     if (wide)
                                         heldLinesWide (lines, inLs, inRs, d, n, y);
                                     else
#else
                                     (void) wide;
#endif
                                         for (int k = 0; k < n; ++k)
                                             y[k] = lines.step (inLs[k], inRs[k], d[k]);
                                     float* const out[4] = { lines.io[0] + i, lines.io[1] + i, lines.io[2] + i,
                                                             lines.io[3] + i };
                                     storeLanes (y, n, out);
                                 });
            lines.finish();
            lanesDone = true;
        }
        else
        {
            end = runHeldVoices (*x, *y, from, numSamples, swirlDragging[x->engineIndex],
                                 swirlDragging[y->engineIndex], wideLanes, [x, y] (int i, int n, const Float4* d) {
                                     for (int k = 0; k < n; ++k)
                                     {
                                         x->outL[i + k] = d[k][0];
                                         x->outR[i + k] = d[k][1];
                                         y->outL[i + k] = d[k][2];
                                         y->outR[i + k] = d[k][3];
                                     }
                                 });
        }
        for (int e = 0; e < 2; ++e)
            if (held[e].active)
            {
                finishHeldVoice (engines[(size_t) e], held[e]);
                deferred[e] = end;
            }
    }
    auto& one = engines[0];
    auto& two = engines[1];
    int both = juce::jmin (deferred[0], deferred[1]);
    if (lanesDone || ! one.mainLineL.sharesLayoutWith (two.mainLineL))
        both = 0;
    runVoiceLines (one, two, inL, inR, 0, both);
#endif
    for (int e = 0; e < 2; ++e)
    {
#if DRAVMOK_HAS_FLOAT4
        auto& engine = engines[(size_t) e];
        if (! lanesDone)
            runVoiceLines (engine, engine, inL, inR, both, deferred[e]);
#endif
        if (deferred[e] > 0 && deferred[e] < numSamples)
            processEngineVoice (e, channels, numChannels, numSamples, usedChannels, deferred[e], nullptr);
    }

    // With eight lanes, both engines' chorus units run together first (each engine's pass below
    // touches its own state only).
    bool unitsDone = false;
#if DRAVMOK_HAS_FLOAT4 && DRAVMOK_EIGHT_LANES
    if (wideLanes && chorusUnitsFitEightLanes (engines[0], engines[1]))
    {
        runChorusUnitsWide (engines[0], engines[1], numSamples);
        unitsDone = true;
    }
#endif
    for (int e = 0; e < 2; ++e)
    {
        if (! unitsDone)
            runChorusUnits (engines[(size_t) e], numSamples);
        weaveActivate (e);
        processEngineOutput (e, numSamples, usedChannels);
    }

    transportStartSamples = juce::jmax (0, transportStartSamples - numSamples);

    processGlobalStages (usedChannels, numSamples);
    mixDryWet (channels, numChannels, usedChannels, numSamples);
}

inline float DravMOKSignalPath::computeLfoTap (ChorusEngine& engine, LfoTap& tap, int engineIndex, int tapIndex, float rateHz,
                                        float morphValue, float spread, bool anyRandom, float k) noexcept
{
    const float old = tap.phase;
    tap.phase = advancePhase (old, ((tap.rateFactor - 1.0f) * spread + 1.0f) * rateHz / sampleRate);

    if (anyRandom && tap.phase < old)
        tap.randomValue = 2.0f * nextRandom() - 1.0f;

    auto value = [&] (int w) {
        if (w == randomWave)
            return tap.randomValue;
        return tapPolarity (w, tapIndex) * lfoShape (w, tap.phase + tapOffsets.offsets[w][engineIndex][tapIndex]);
    };

    const float raw = morphedValue (engine, morphValue, value);

    aimSmoother (tap.target, raw);
    const float v = tap.target.getNextValue();
    tap.output = (tap.output - v) * k + v;
    return tap.output;
}

int DravMOKSignalPath::processEngineVoice (int e, const float* const* input, int numChannels, int numSamples,
                                           int usedChannels, int start, HeldVoice* held) noexcept
{
    auto& engine = engines[(size_t) e];
    const float fs = sampleRate;
    const float msScale = fs / 1000.0f;
    const float minDelay = fs * 0.0001f;
    const float maxDelay = (float) (maxDelaySamples - 1);
    const float modScale = fs * 0.02f;
    const float duckGain = std::pow (10.0f, -0.15f);
    const int dragHoldLength = juce::jmax (1, (int) std::lround (fs * 0.01f));
    const float widthAmount = chunkWidthAmount;
    const float vintageAmount = vintage.getCurrentValue();
    const int transportCountdown = transportStartSamples;

    const bool spaceDrag = spaceDragging[e].load (std::memory_order_relaxed);
    if (spaceDrag)
        engine.dragHold = dragHoldLength;
    const float quadAtStart = engine.quad.getCurrentValue();

    const float* inLp = input[0];
    const float* inRp = numChannels > 1 ? input[1] : input[0];
    float* outL = engine.mainOut.getWritePointer (0);
    float* outR = engine.mainOut.getWritePointer (1);

    // The tap pans, gains and offsets are fixed per block: their pair weights (normalised per
    // tap pair) and the weighted offsets are worked out once here instead of every sample.
    struct
    {
        float gain[4];
        float weight[2][4];
        float offset01[2], offset23[2];
    } tapMix;
    for (int k = 0; k < 4; ++k)
        tapMix.gain[k] = engine.taps[(size_t) k].gain;
    for (int side = 0; side < 2; ++side)
    {
        float wt[4];
        for (int k = 0; k < 4; ++k)
            wt[k] = side == 0 ? (1.0f - engine.taps[(size_t) k].pan) * 0.5f : (1.0f + engine.taps[(size_t) k].pan) * 0.5f;
        const float den01 = wt[0] + wt[1] <= 0.001f ? 0.001f : wt[0] + wt[1];
        const float den23 = wt[2] + wt[3] <= 0.001f ? 0.001f : wt[2] + wt[3];
        for (int k = 0; k < 4; ++k)
            tapMix.weight[side][k] = wt[k] / (k < 2 ? den01 : den23);
        auto off = [&] (int k) { return engine.taps[(size_t) k].offsetMs; };
        tapMix.offset01[side] = (wt[0] * off (0) + wt[1] * off (1)) / den01;
        tapMix.offset23[side] = (wt[2] * off (2) + wt[3] * off (3)) / den23;
    }

    // Quantities derived from the detune and depth glides, recomputed only when those move
    // (they mostly sit still). NaN keys force the first computation.
    float detuneKey = std::numeric_limits<float>::quiet_NaN(), det = 0.0f, spread = 0.0f, det26 = 0.0f, det16 = 0.0f,
          det7 = 0.0f, quadBias = 0.0f;
    float depthKey = std::numeric_limits<float>::quiet_NaN(), depthDetKey = 0.0f, density = 0.0f, modDepth = 0.0f;

    // Side and stereo-offset scales follow the shape, swirl and detune; recomputed when one moves.
    int shapeKey = -1;
    float shapeSwirlKey = 0.0f, shapeDetKey = 0.0f, sideScale = 0.0f, stereoScale = 0.0f, shapeBase = 0.0f,
          shapeSpread = 0.0f;

    // Feedback rotation and drive follow the swirl stages; recomputed only when swirl moves.
    float lastSwirl = -1.0f, rs = 0.0f, rc = 1.0f, drive = 1.0f;

    auto followDetune = [&] (float dPrime) {
        if (dPrime == detuneKey)
            return;
        detuneKey = dPrime;
        det = clamp01 (smoothstep (dPrime) * (22.0f * dPrime + 2.0f) / 24.0f);
        spread = 0.15f + 0.85f * det;
        det26 = det * 2.6f * msScale;
        det16 = det * 1.6f * msScale;
        det7 = det * 7.0f * msScale;
        quadBias = clampOrdered (0.0f, 0.35f, det * 0.28f);
    };

    // Tap mix: the delay modulation of each side, the tap offsets, and the smoothed side signal.
    struct MixedTaps
    {
        float mL, mR, offL, offR, sideLfo;
    };
    // The parts of the mix that follow one sample's taps alone: mid, the side signal S and the offsets.
    struct MixParts
    {
        float mid, S, offL, offR, sideLfo;
    };
    auto mixParts = [&] (const float* t, int w, float sw, const MacroStages& m) -> MixParts {
        const float q = clampOrdered (0.25f, 0.48f, 0.25f + 0.14f * m.m1 + quadBias);
        float modSide[2], offSide[2];
        float g[4];
        for (int k = 0; k < 4; ++k)
            g[k] = t[k] * tapMix.gain[k];
        for (int side = 0; side < 2; ++side)
        {
            const auto& wn = tapMix.weight[side];
            modSide[side] = (1.0f - q) * (g[0] * wn[0] + g[1] * wn[1]) + q * (g[2] * wn[2] + g[3] * wn[3]);
            offSide[side] = (1.0f - q) * tapMix.offset01[side] + q * tapMix.offset23[side];
        }
        const float modL = modSide[0], modR = modSide[1];
        const float mid = (modL + modR) * 0.5f;
        const float sideLfo = (t[2] - t[3]) * 0.5f;
        if (w != shapeKey || sw != shapeSwirlKey || det != shapeDetKey)
        {
            if (w != shapeKey)
            {
                shapeBase = baseDelayForWaveform (w);
                shapeSpread = stereoSpreadForWaveform (w);
            }
            shapeKey = w;
            shapeSwirlKey = sw;
            shapeDetKey = det;
            sideScale = shapeBase + 0.012f * m.m0 + 0.024f * m.m1 + 0.02f * det;
            stereoScale = (0.1f * m.m0 + shapeSpread + 0.22f * m.m1 + 0.22f * det + 0.12f * quadAtStart)
                          * msScale;
        }
        const float S = sideScale * sideLfo + (modL - modR) * 0.5f;
        return { mid, S, offSide[0], offSide[1], sideLfo };
    };
    auto mixTaps = [&] (const float* t, int w, float sw, const MacroStages& m, float& pushSign,
                        auto&& smoothSide) -> MixedTaps {
        const MixParts p = mixParts (t, w, sw, m);
        if (std::abs (p.S) > 0.00001f)
            pushSign = p.S >= 0.0f ? 1.0f : -1.0f;
        const float Ss = smoothSide (p.S);
        return { clampOrdered (-1.35f, 1.35f, p.mid + Ss), clampOrdered (-1.35f, 1.35f, p.mid - Ss), p.offL, p.offR,
                 p.sideLfo };
    };

    // Cross-coupled feedback: rotation and drive of the two line outputs, written back with the input.
    auto feedbackAmount = [&] (float sw, float jumpGate, float feedbackGlide) {
        const float fbScale = (transportCountdown > 0 && sw < 0.99f) ? 0.35f : 1.0f;
        return clampOrdered (0.0f, 0.985f, (1.0f - 0.12f * density) * feedbackGlide
                                               * (1.0f - 0.65f * jumpGate) * fbScale);
    };
    auto followRotation = [&] (float sw, const MacroStages& m) {
        if (sw != lastSwirl)
        {
            lastSwirl = sw;
            rs = clampOrdered (0.1f, 0.22f, 0.12f + 0.04f * m.m2 + 0.06f * m.m3);
            rc = std::sqrt (juce::jmax (1.0f - rs * rs, 0.0f));
            drive = 1.0f + 1.25f * m.m2 + 2.75f * m.m3;
        }
    };
    // The two line inputs of one sample (what feedBack writes).
    auto rotatedInputs = [] (float yL, float yR, float inL, float inR, float rs, float rc, float drive, float fb,
                             float& wL, float& wR) {
        float xL = softClipCubic ((yR * rs + yL * rc) * drive);
        float xR = softClipCubic ((yR * rc - yL * rs) * drive);
        const float pk = juce::jmax (std::abs (xL), std::abs (xR)) * fb;
        if (pk > 0.92f)
        {
            const float k = 0.92f / juce::jmax (pk, 0.000001f);
            xL *= k;
            xR *= k;
        }
        wL = inL * 0.85f + (inL + inR) * 0.075f + xL * fb;
        wR = inR * 0.85f + (inL + inR) * 0.075f + xR * fb;
    };
    auto lineInputs = [&] (float yL, float yR, float inL, float inR, float sw, const MacroStages& m, float fb,
                           float& wL, float& wR) {
        followRotation (sw, m);
        rotatedInputs (yL, yR, inL, inR, rs, rc, drive, fb, wL, wR);
    };
    auto feedBack = [&] (float yL, float yR, float inL, float inR, float sw, const MacroStages& m, float fb) {
        float wL, wR;
        lineInputs (yL, yR, inL, inR, sw, m, fb, wL, wR);
        engine.mainLineL.write (wL);
        engine.mainLineR.write (wR);
    };

    int i = start;
    // The steady case (no waveform morph, no Random shape, no swirl crossfade or drag): the same
    // arithmetic as the general loop below, with the smoothers in locals and the four taps side by
    // side. It hands over to the general loop if a swirl drag begins.
    if (! engine.morphing && engine.waveform != randomWave && ! engine.swirlFading
        && engine.taps[0].target.stepsToTarget > 0 && engine.sideMod.stepsToTarget > 0
        && engine.stereoOffset.stepsToTarget > 0 && engine.delayFromL.stepsToTarget > 0
        && engine.delayFromR.stepsToTarget > 0 && ! swirlDragging[e].load (std::memory_order_relaxed))
    {
        const int w = engine.waveform;
        const float smoothing = waveformSmoothing[juce::jlimit (0, 4, w)];
        const float phaseShift = e == 0 ? 0.25f : 0.75f;
        const MacroStages fromMacro = engine.fromStages.get (engine.swirlFrom);
        auto detuneS = engine.detune, rateS = engine.lfoRateHz, depthS = engine.depth, spaceS_ = engine.spaceMs,
             jumpS = engine.spaceJump, swirlS = engine.swirl, duckS = engine.dragDuck, feedbackS = engine.feedback;
        SmootherPair sideOffset (engine.sideMod, engine.stereoOffset), fromLR (engine.delayFromL, engine.delayFromR);
        int dragHold = engine.dragHold;
        float randomPushSign = engine.randomPushSign;

        alignas (16) float phase[4], out[4], tCur[4], tTarget[4], tStep[4], tCount[4], rateFactor[4], polarity[4], offset[4];
        const float tSteps = (float) engine.taps[0].target.stepsToTarget;
        for (int k = 0; k < 4; ++k)
        {
            const auto& tap = engine.taps[(size_t) k];
            phase[k] = tap.phase;
            out[k] = tap.output;
            tCur[k] = tap.target.currentValue;
            tTarget[k] = tap.target.target;
            tStep[k] = tap.target.step;
            tCount[k] = (float) tap.target.countdown;
            rateFactor[k] = tap.rateFactor;
            polarity[k] = tapPolarity (w, k);
            offset[k] = tapOffsets.offsets[w][e][k];
        }
        float lastDL = engine.delayToL.getCurrentValue(), lastDR = engine.delayToR.getCurrentValue();

        // The glides' values of one sample and what follows from them.
        struct Glides
        {
            float rateHz, spaceS, jumpGate, sw, fb;
            MacroStages m;
        };
        auto stepGlides = [&] {
            followDetune (clamp01 (detuneS.getNextValue()));
            Glides g;
            g.rateHz = clampOrdered (0.01f, 50.0f, rateS.getNextValue());
            const float dep = depthS.getNextValue();
            g.spaceS = spaceS_.getNextValue() * 0.001f * fs;
            g.jumpGate = jumpS.getNextValue();
            if (dep != depthKey || det != depthDetKey)
            {
                depthKey = dep;
                depthDetKey = det;
                density = clamp01 (dep * 0.45f + quadAtStart * 0.25f + vintageAmount * 0.2f + widthAmount * 0.1f);
                modDepth = (1.0f - 0.18f * density) * (1.0f + 0.38f * det) * dep * modScale;
            }
            g.sw = clamp01 (swirlS.getNextValue());
            g.m = engine.swirlStages.get (g.sw);
            g.fb = feedbackAmount (g.sw, g.jumpGate, feedbackS.getNextValue());
            return g;
        };

        // With every glide at rest and no drag duck, each sample's glide values are those of the
        // first (a resting glide returns its target and stays put), so they are taken once and
        // only the LFO-driven delays move.
        auto atRest = [] (const Smoother& s) { return ! s.isSmoothing(); };
        const bool settled = atRest (detuneS) && atRest (rateS) && atRest (depthS) && atRest (spaceS_) && atRest (jumpS)
                             && atRest (swirlS) && atRest (feedbackS) && atRest (duckS)
                             && duckS.getTargetValue() == 1.0f && ! spaceDrag && dragHold == 0;

        // At rest, the lines can run later, both engines side by side (runVoiceLines).
        const bool defer = held != nullptr && settled && engine.mainLineL.sharesLayoutWith (engine.mainLineR);

        auto steadyLoop = [&] (auto settledTag, auto deferTag) {
        constexpr bool glidesAtRest = decltype (settledTag)::value, deferred = decltype (deferTag)::value;
        // The delays written ahead land in the output buffer, which nothing else here reads or writes.
        float* __restrict delayOutL = outL;
        float* __restrict delayOutR = outR;
        const Glides rest = glidesAtRest ? stepGlides() : Glides {};
        DelayLayout layout {};
        bool layoutReady = false;
#if DRAVMOK_HAS_FLOAT4
        SmootherLanes tapGlide { load4 (tCur), load4 (tTarget), load4 (tStep), load4 (tCount), Float4 {} + tSteps };
#endif
        if constexpr (deferred)
        {
            followRotation (rest.sw, rest.m);
            engine.heldFeedback = rest.fb;
            engine.heldRotateSin = rs;
            engine.heldRotateCos = rc;
            engine.heldDrive = drive;
        }
        // Written ahead, only the first sample takes this way: it settles every cache the rest
        // then reads (see below).
        const int firstEnd = deferred ? juce::jmin (i + 1, numSamples) : numSamples;
        for (; i < firstEnd; ++i)
        {
            if (swirlDragging[e].load (std::memory_order_relaxed))
                break;

            const float inL = sanitise (inLp[i], wetInputLimit);
            const float inR = sanitise (inRp[i], wetInputLimit);

            const Glides g = glidesAtRest ? rest : stepGlides();
            const float rateHz = g.rateHz, spaceS = g.spaceS, sw = g.sw;
            const MacroStages& m = g.m;

            // The four taps: phase step, shape, 25 ms glide (re-aimed every sample) and the
            // shape's one-pole, exactly as computeLfoTap does one tap at a time.
            alignas (16) float t[4];
#if DRAVMOK_HAS_FLOAT4
            {
                const Float4 p = load4 (phase) + ((load4 (rateFactor) - 1.0f) * spread + 1.0f) * rateHz / sampleRate;
                const Float4 ph = wrapPhase4 (p);
                store4 (phase, ph);
                const Float4 raw = load4 (polarity) * lfoShape4 (w, ph + load4 (offset));
                const Float4 cur = tapGlide.chaseMoving (raw);
                const Float4 o = (load4 (out) - cur) * smoothing + cur;
                store4 (out, o);
                store4 (t, o);
            }
#else
            for (int k = 0; k < 4; ++k)
            {
                const float p = phase[k] + ((rateFactor[k] - 1.0f) * spread + 1.0f) * rateHz / sampleRate;
                const float wrapped = p - floorFast (p);
                phase[k] = p >= 1.0f ? (wrapped >= 1.0f ? 0.0f : wrapped) : p;
                const float raw = polarity[k] * lfoShape (w, phase[k] + offset[k]);
                const float diff = std::abs (raw - tTarget[k]);
                if (! (diff <= FLT_MIN || diff <= FLT_EPSILON * juce::jmax (std::abs (raw), std::abs (tTarget[k]))))
                {
                    tStep[k] = (raw - tCur[k]) / tSteps;
                    tTarget[k] = raw;
                    tCount[k] = tSteps;
                }
                const float c = tCount[k] > 0.0f ? tCount[k] - 1.0f : 0.0f;
                tCur[k] = c > 0.0f ? tCur[k] + tStep[k] : tTarget[k];
                tCount[k] = c;
                out[k] = (out[k] - tCur[k]) * smoothing + tCur[k];
                t[k] = out[k];
            }
#endif

            const float aux = sin2Pi (phase[0] + phaseShift) * det7;

            // The side glide and the stereo offset glide step together.
            float o = 0.0f;
            const auto mixed = mixTaps (t, w, sw, m, randomPushSign, [&] (float S) {
                float Ss;
                sideOffset.chase (S, usedChannels >= 2 ? stereoScale * ((t[2] - t[3]) * 0.5f) * 0.5f : 0.0f, Ss, o);
                return Ss;
            });
            const float mL = mixed.mL, mR = mixed.mR;
            const float offSide[2] = { mixed.offL, mixed.offR };

            const DelayInputs di { modDepth, spaceS, det, det26, det16, det7, aux, mL, mR, offSide[0], offSide[1],
                                   t[0], t[1], t[2], t[3], fs, minDelay, maxDelay };
            // At rest, the layout's inputs (glides, swirl stages, tap offsets) stay put all block.
            if (! glidesAtRest || ! layoutReady)
            {
                layout = computeDelayLayout (di, fromMacro);
                layoutReady = true;
            }
            TapDelays from = computeTapDelays (di, layout);

            if (usedChannels >= 2)
            {
                from.left = clampOrdered (minDelay, maxDelay, from.left + o);
                from.right = clampOrdered (minDelay, maxDelay, from.right - o);
            }

            float dL, dR;
            fromLR.chase (from.left, from.right, dL, dR);
            dL = clampOrdered (minDelay, maxDelay, dL);
            dR = clampOrdered (minDelay, maxDelay, dR);
            lastDL = dL;
            lastDR = dR;
            if constexpr (deferred)
            {
                delayOutL[i] = dL;
                delayOutR[i] = dR;
                continue;
            }
            const float yL = engine.mainLineL.read (dL, true);
            const float yR = engine.mainLineR.read (dR, true);

            float duck = 1.0f;
            if constexpr (! glidesAtRest)
            {
                duck = stepDragDuck (spaceDrag, dragHold, duckGain, duckS);
            }
            outL[i] = yL * duck;
            outR[i] = yR * duck;

            feedBack (yL, yR, inL, inR, sw, m, g.fb);
        }
#if DRAVMOK_HAS_FLOAT4
        if constexpr (deferred)
        {
            // The rest of the pass goes to runHeldVoices, with everything that holds still at rest
            // (tap increments, quad blend, side and stereo scales, delay layout) worked out here.
            auto& h = *held;
            h.active = i > start;
            h.engineIndex = e;
            h.waveform = w;
            h.stereo = usedChannels >= 2;
            h.smoothing = smoothing;
            h.phaseShift = phaseShift;
            h.det7 = det7;
            h.det26 = det26;
            h.det16 = det16;
            h.q = clampOrdered (0.25f, 0.48f, 0.25f + 0.14f * rest.m.m1 + quadBias);
            h.sideScale = sideScale;
            h.stereoScale = stereoScale;
            h.minDelay = minDelay;
            h.maxDelay = maxDelay;
            std::memcpy (h.weight, tapMix.weight, sizeof (h.weight));
            h.layout = layout;
            h.increment = ((load4 (rateFactor) - 1.0f) * spread + 1.0f) * rest.rateHz / sampleRate;
            h.polarity = load4 (polarity);
            h.offset = load4 (offset);
            h.gain = load4 (tapMix.gain);
            h.phase = load4 (phase);
            h.output = load4 (out);
            h.tapGlide = tapGlide;
            h.sideOffset = sideOffset.lanes;
            h.fromLR = fromLR.lanes;
            h.outL = outL;
            h.outR = outR;
            h.randomPushSign = randomPushSign;
            h.lastDL = lastDL;
            h.lastDR = lastDR;
        }
#endif
#if DRAVMOK_HAS_FLOAT4
        store4 (tCur, tapGlide.cur);
        store4 (tTarget, tapGlide.target);
        store4 (tStep, tapGlide.step);
        store4 (tCount, tapGlide.count);
#endif
        };
        if (defer)
            steadyLoop (std::true_type {}, std::true_type {});
        else if (settled)
            steadyLoop (std::true_type {}, std::false_type {});
        else
            steadyLoop (std::false_type {}, std::false_type {});

        engine.detune = detuneS;
        engine.lfoRateHz = rateS;
        engine.depth = depthS;
        engine.spaceMs = spaceS_;
        engine.spaceJump = jumpS;
        engine.swirl = swirlS;
        sideOffset.store (engine.sideMod, engine.stereoOffset);
        fromLR.store (engine.delayFromL, engine.delayFromR);
        engine.dragDuck = duckS;
        engine.feedback = feedbackS;
        engine.dragHold = dragHold;
        engine.randomPushSign = randomPushSign;
        setSmoother (engine.delayToL, lastDL);
        setSmoother (engine.delayToR, lastDR);
        for (int k = 0; k < 4; ++k)
        {
            auto& tap = engine.taps[(size_t) k];
            tap.phase = phase[k];
            tap.output = out[k];
            tap.target.currentValue = tCur[k];
            tap.target.target = tTarget[k];
            tap.target.step = tStep[k];
            tap.target.countdown = (int) tCount[k];
        }
        if (defer && i > start)
            return i - start;
    }

    // The glides and the swirl layout state live in locals for the pass (the line writes could
    // otherwise alias them, forcing a reload and a store of each every sample), handed back after it.
    auto detuneS = engine.detune, rateS = engine.lfoRateHz, morphS = engine.morph, depthS = engine.depth,
         spaceMsS = engine.spaceMs, jumpS = engine.spaceJump, swirlS = engine.swirl, fadeS = engine.swirlFade,
         sideModS = engine.sideMod, stereoOffsetS = engine.stereoOffset, fromLS = engine.delayFromL,
         fromRS = engine.delayFromR, toLS = engine.delayToL, toRS = engine.delayToR, duckS = engine.dragDuck,
         feedbackS = engine.feedback;
    auto swirlStages = engine.swirlStages, fromStages = engine.fromStages, toStages = engine.toStages;
    float swirlFrom = engine.swirlFrom, swirlTo = engine.swirlTo, randomPushSign = engine.randomPushSign;
    const float swirlNow = engine.swirlNow;
    bool swirlFading = engine.swirlFading;
    int dragHold = engine.dragHold;
    // The side and stereo-offset glides step together, as do the two line delays' glides.
    const bool gliding = sideModS.stepsToTarget > 0 && stereoOffsetS.stepsToTarget > 0 && fromLS.stepsToTarget > 0
                         && fromRS.stepsToTarget > 0;
    SmootherPair sideOffset (sideModS, stereoOffsetS), fromLR (fromLS, fromRS);
    // The crossfade's target delay glides step together too. Outside a crossfade they only sit on
    // the line delays; that is done once, where the next crossfade (or the pass) begins.
    const bool fadeGliding = toLS.stepsToTarget > 0 && toRS.stepsToTarget > 0;
    SmootherPair toLR (toLS, toRS);
    bool toPending = false;
    float pendingL = 0.0f, pendingR = 0.0f;
#if DRAVMOK_HAS_FLOAT4
    // Lines of one layout are read side by side (left: lanes 0 and 1, right: lanes 2 and 3).
    const bool lineLanes = engine.mainLineL.sharesLayoutWith (engine.mainLineR);
    float* const lineRings[4] = { engine.mainLineL.getRing(), engine.mainLineL.getRing(), engine.mainLineR.getRing(),
                                  engine.mainLineR.getRing() };
    const int ringMask = engine.mainLineL.getRingMask(), ringSize = engine.mainLineL.getRingSize();
    const Float4 lineMaxDelay = Float4 {} + (float) engine.mainLineL.getMaximumDelay();
    int linePos = engine.mainLineL.getWritePosition();
    float* const pairRings[4] = { lineRings[0], lineRings[2], lineRings[0], lineRings[2] };
    const bool pairLanes = lineLanes && lineMaxDelay[0] >= 1.0f;
 #if DRAVMOK_EIGHT_LANES
    const bool linesWide = pairLanes && wideLanes;
 #endif
#endif

#if DRAVMOK_HAS_FLOAT4
    // The four taps side by side (as the steady loop runs them), their state in lanes for the
    // pass and handed back after it.
    const bool tapLanes = engine.taps[0].target.stepsToTarget > 0;
    Float4 tapPhase {}, tapOutput {}, tapRandom {}, tapRate {};
    SmootherLanes tapGlide;
    for (int k = 0; k < 4; ++k)
    {
        const auto& tap = engine.taps[(size_t) k];
        tapPhase[k] = tap.phase;
        tapOutput[k] = tap.output;
        tapRandom[k] = tap.randomValue;
        tapRate[k] = tap.rateFactor;
        tapGlide.load (k, tap.target);
    }
    // Each shape's tap polarities and phase offsets.
    Float4 shapePolarity[5], shapeOffset[5];
    for (int w = 0; w < 5; ++w)
        for (int k = 0; k < 4; ++k)
        {
            shapePolarity[w][k] = tapPolarity (w, k);
            shapeOffset[w][k] = tapOffsets.offsets[w][e][k];
        }
    // Each shape's side and stereo-spread scales.
    float shapeBases[5], shapeSpreads[5];
    for (int w = 0; w < 5; ++w)
    {
        shapeBases[w] = baseDelayForWaveform (w);
        shapeSpreads[w] = stereoSpreadForWaveform (w);
    }
#endif
    // The glides that are only stepped (not re-aimed) here, a run of samples at a time.
    constexpr int glideRun = 64;
    alignas (16) float detuneRun[glideRun], rateRun[glideRun], morphRun[glideRun], depthRun[glideRun],
        spaceRun[glideRun], jumpRun[glideRun], swirlRun[glideRun], feedbackRun[glideRun], swRun[glideRun],
        densityRun[glideRun], modDepthRun[glideRun];
    StageLanes stageLanes;
    DetuneRun detuneDerived;
    static_assert (sizeof (detuneDerived.det) == sizeof (detuneRun), "one detune run per glide run");
    int runStart = i, runEnd = i, morphCountdown = 0;
    const float auxShift = e == 0 ? 0.25f : 0.75f;
    // Each run of samples goes through short passes (taps, tap mix, delays, duck, lines), each
    // keeping its own smoothers' and draws' per-sample order: only the lines' pass carries the
    // feedback from one sample to the next, so the others overlap their samples.
    while (i < numSamples)
    {
        runStart = i;
        const int n = juce::jmin (glideRun, numSamples - i);
        runEnd = i + n;
        {
            // Each glide steps alone; what follows from detune and swirl is worked out after.
            stepGlide (detuneS, n, detuneRun);
            stepGlide (rateS, n, rateRun);
            morphCountdown = morphS.countdown;
            if (engine.morphing)
                stepGlide (morphS, n, morphRun);
            stepGlide (depthS, n, depthRun);
            stepGlide (spaceMsS, n, spaceRun);
            stepGlide (jumpS, n, jumpRun);
            stepGlide (swirlS, n, swirlRun);
            stepGlide (feedbackS, n, feedbackRun);
#if DRAVMOK_HAS_FLOAT4 && DRAVMOK_EIGHT_LANES
            if (wideLanes)
            {
                glideStagesWide (detuneRun, swirlRun, n, msScale, detuneDerived, swRun, stageLanes);
            }
            else
#endif
            {
                deriveDetuneRun (detuneRun, n, msScale, detuneDerived);
                swirlStageRun (swirlRun, n, swRun, stageLanes);
            }
            {
                // Density and modulation depth follow the depth glide and detune.
                const float fixedDensity = quadAtStart * 0.25f, vintageDensity = vintageAmount * 0.2f,
                            widthDensity = widthAmount * 0.1f;
                int k = 0;
#if DRAVMOK_HAS_FLOAT4
                for (; k + 4 <= n; k += 4)
                {
                    const Float4 dep = load4 (depthRun + k);
                    const Float4 dens = clamp01x4 (dep * 0.45f + fixedDensity + vintageDensity + widthDensity);
                    store4 (densityRun + k, dens);
                    store4 (modDepthRun + k,
                            (1.0f - 0.18f * dens) * (1.0f + 0.38f * load4 (detuneDerived.det + k)) * dep * modScale);
                }
#endif
                for (; k < n; ++k)
                {
                    const float dep = depthRun[k];
                    densityRun[k] = clamp01 (dep * 0.45f + fixedDensity + vintageDensity + widthDensity);
                    modDepthRun[k] = (1.0f - 0.18f * densityRun[k]) * (1.0f + 0.38f * detuneDerived.det[k]) * dep * modScale;
                }
            }
        }

        // The taps: phase step, Random draws, shape (or the morph's blend), glide and one-pole;
        // and where the morph lands, which picks the shape the rest of the sample follows.
        alignas (16) float tapRun[glideRun][4];
        alignas (16) float phaseRun[glideRun], auxRun[glideRun];
        [[maybe_unused]] alignas (16) float smoothingRun[glideRun];
        int shapeRun[glideRun];
        for (int segment = 0; segment < n;)
        {
            // Up to the sample where the morph lands (once a run at most), the shapes and flags hold still.
            const bool morphing = engine.morphing;
            const int morphFrom = engine.morphFrom, morphTo = engine.morphTo, waveform = engine.waveform;
            const int segmentEnd = morphing ? juce::jmin (n, juce::jmax (segment + 1, morphCountdown)) : n;
            const bool anyRandom = waveform == randomWave || morphFrom == randomWave || morphTo == randomWave;
            const int shape = morphing ? morphTo : waveform;
            const float smoothing = waveformSmoothing[juce::jlimit (0, 4, shape)];
            int j = segment;
#if DRAVMOK_HAS_FLOAT4 && DRAVMOK_EIGHT_LANES
            if (wideLanes && tapLanes && ! anyRandom)
            {
                j = tapShapesWide (tapPhase, tapRate, detuneDerived.spread, rateRun, morphRun, sampleRate, morphing,
                                   morphFrom, morphTo, waveform, shapePolarity, shapeOffset, segment, segmentEnd,
                                   tapRun, phaseRun);
                std::fill (smoothingRun + segment, smoothingRun + j, smoothing);
                std::fill (shapeRun + segment, shapeRun + j, shape);
            }
#endif
            for (; j < segmentEnd; ++j)
            {
                spread = detuneDerived.spread[j];
                const float rateHz = clampOrdered (0.01f, 50.0f, rateRun[j]);
                const float morphValue = morphing ? morphRun[j] : 1.0f;
                float* t = tapRun[j];
#if DRAVMOK_HAS_FLOAT4
                if (tapLanes)
                {
                    const Float4 old = tapPhase;
                    const Float4 p = old + ((tapRate - 1.0f) * spread + 1.0f) * rateHz / sampleRate;
                    tapPhase = wrapPhase4 (p);
                    if (anyRandom)
                        for (int k = 0; k < 4; ++k)
                            if (tapPhase[k] < old[k])
                                tapRandom[k] = 2.0f * nextRandom() - 1.0f;
                    auto value = [&] (int w) {
                        if (w == randomWave)
                            return tapRandom;
                        return shapePolarity[w] * lfoShape4 (w, tapPhase + shapeOffset[w]);
                    };
                    // As morphedValue; the glide and one-pole follow in their own pass below.
                    if (morphing)
                    {
                        const Float4 from = value (morphFrom);
                        store4 (t, from + (value (morphTo) - from) * morphValue);
                    }
                    else
                    {
                        store4 (t, value (waveform));
                    }
                    smoothingRun[j] = smoothing;
                    phaseRun[j] = tapPhase[0];
                }
                else
#endif
                {
                    for (int k = 0; k < 4; ++k)
                        t[k] = computeLfoTap (engine, engine.taps[(size_t) k], e, k, rateHz, morphValue, spread, anyRandom,
                                              smoothing);
                    phaseRun[j] = engine.taps[0].phase;
                }
                shapeRun[j] = shape;
            }
            if (morphing && morphCountdown - segmentEnd <= 0) // the morph glide has landed
            {
                engine.waveform = engine.morphFrom = engine.morphTo;
                engine.morphing = false;
            }
            segment = segmentEnd;
        }
#if DRAVMOK_HAS_FLOAT4
        if (tapLanes)
            for (int j = 0; j < n; ++j)
            {
                const Float4 v = tapGlide.chaseMoving (load4 (tapRun[j]));
                tapOutput = (tapOutput - v) * smoothingRun[j] + v;
                store4 (tapRun[j], tapOutput);
            }
#endif
        {
            int j = 0;
#if DRAVMOK_HAS_FLOAT4 && DRAVMOK_EIGHT_LANES
            if (wideLanes)
                j = auxRunWide (phaseRun, detuneDerived.det7, auxShift, n, auxRun);
#endif
#if DRAVMOK_HAS_FLOAT4
            for (; j + 4 <= n; j += 4)
                store4 (auxRun + j, sin2Pi4 (load4 (phaseRun + j) + auxShift) * load4 (detuneDerived.det7 + j));
#endif
            for (; j < n; ++j)
                auxRun[j] = sin2Pi (phaseRun[j] + auxShift) * detuneDerived.det7[j];
        }

        // The tap mix: Random taps pushed apart, each side's modulation, the side and stereo-offset glides.
        alignas (16) float mLRun[glideRun], mRRun[glideRun], offLRun[glideRun], offRRun[glideRun], oRun[glideRun];
#if DRAVMOK_HAS_FLOAT4
        bool randomRun = false;
        for (int j = 0; j < n; ++j)
            randomRun = randomRun || shapeRun[j] == randomWave;
        if (! randomRun)
        {
            // Without Random taps, the mix of every sample is worked out first, four samples side
            // by side (mixTaps lane by lane); only the sign memo and the glides then go sample by sample.
            alignas (16) float midRun[glideRun], sideRun[glideRun], offsetRun[glideRun];
            int j = 0;
#if DRAVMOK_EIGHT_LANES
            if (wideLanes)
                j = tapMixWide (tapRun, stageLanes, shapeRun, shapeBases, shapeSpreads, detuneDerived, tapMix.gain,
                                tapMix.weight, tapMix.offset01, tapMix.offset23, quadAtStart, msScale,
                                usedChannels >= 2, n, offLRun, offRRun, midRun, sideRun, offsetRun);
#endif
            for (; j + 4 <= n; j += 4)
            {
                Float4 t0 = load4 (tapRun[j]), t1 = load4 (tapRun[j + 1]), t2 = load4 (tapRun[j + 2]),
                       t3 = load4 (tapRun[j + 3]);
                transpose4 (t0, t1, t2, t3);
                const Float4 m0 = load4 (stageLanes.m0 + j), m1 = load4 (stageLanes.m1 + j);
                Float4 baseLanes, spreadLanes;
                for (int k = 0; k < 4; ++k)
                {
                    const int w = juce::jlimit (0, 4, shapeRun[j + k]);
                    baseLanes[k] = shapeBases[w];
                    spreadLanes[k] = shapeSpreads[w];
                }
                const Float4 detJ = load4 (detuneDerived.det + j);
                const Float4 q = clampLanes (Float4 {} + 0.25f, Float4 {} + 0.48f,
                                             0.25f + 0.14f * m1 + load4 (detuneDerived.quadBias + j));
                const Float4 g0 = t0 * tapMix.gain[0], g1 = t1 * tapMix.gain[1], g2 = t2 * tapMix.gain[2],
                             g3 = t3 * tapMix.gain[3];
                Float4 modSide[2];
                for (int side = 0; side < 2; ++side)
                {
                    const auto& wn = tapMix.weight[side];
                    modSide[side] = (1.0f - q) * (g0 * wn[0] + g1 * wn[1]) + q * (g2 * wn[2] + g3 * wn[3]);
                }
                store4 (offLRun + j, (1.0f - q) * tapMix.offset01[0] + q * tapMix.offset23[0]);
                store4 (offRRun + j, (1.0f - q) * tapMix.offset01[1] + q * tapMix.offset23[1]);
                store4 (midRun + j, (modSide[0] + modSide[1]) * 0.5f);
                const Float4 sideLfo = (t2 - t3) * 0.5f;
                const Float4 side = baseLanes + 0.012f * m0 + 0.024f * m1 + 0.02f * detJ;
                const Float4 stereo = (0.1f * m0 + spreadLanes + 0.22f * m1 + 0.22f * detJ + 0.12f * quadAtStart)
                                      * msScale;
                store4 (sideRun + j, side * sideLfo + (modSide[0] - modSide[1]) * 0.5f);
                store4 (offsetRun + j, usedChannels >= 2 ? stereo * sideLfo * 0.5f : Float4 {});
            }
            for (; j < n; ++j)
            {
                det = detuneDerived.det[j];
                quadBias = detuneDerived.quadBias[j];
                const MixParts p = mixParts (tapRun[j], shapeRun[j], swRun[j], stageLanes.get (j));
                midRun[j] = p.mid;
                sideRun[j] = p.S;
                offsetRun[j] = usedChannels >= 2 ? stereoScale * p.sideLfo * 0.5f : 0.0f;
                offLRun[j] = p.offL;
                offRRun[j] = p.offR;
            }
            // Nothing here reads the sign memo: the last side signal clear of zero sets it.
            for (j = n; --j >= 0;)
                if (std::abs (sideRun[j]) > 0.00001f)
                {
                    randomPushSign = sideRun[j] >= 0.0f ? 1.0f : -1.0f;
                    break;
                }
            alignas (16) float smoothSideRun[glideRun];
            for (j = 0; j < n; ++j)
            {
                const float S = sideRun[j];
                float Ss, o;
                if (gliding)
                {
                    sideOffset.chase (S, offsetRun[j], Ss, o);
                }
                else
                {
                    aimSmoother (sideModS, S);
                    Ss = sideModS.getNextValue();
                    aimSmoother (stereoOffsetS, offsetRun[j]);
                    o = stereoOffsetS.getNextValue();
                }
                smoothSideRun[j] = Ss;
                oRun[j] = o;
            }
            const Float4 lo = Float4 {} - 1.35f, hi = Float4 {} + 1.35f;
            for (j = 0; j + 4 <= n; j += 4)
            {
                const Float4 mid = load4 (midRun + j), Ss = load4 (smoothSideRun + j);
                store4 (mLRun + j, clampLanes (lo, hi, mid + Ss));
                store4 (mRRun + j, clampLanes (lo, hi, mid - Ss));
            }
            for (; j < n; ++j)
            {
                mLRun[j] = clampOrdered (-1.35f, 1.35f, midRun[j] + smoothSideRun[j]);
                mRRun[j] = clampOrdered (-1.35f, 1.35f, midRun[j] - smoothSideRun[j]);
            }
        }
        else
#endif
        for (int j = 0; j < n; ++j)
        {
            det = detuneDerived.det[j];
            quadBias = detuneDerived.quadBias[j];
            float* t = tapRun[j];
            const int w = shapeRun[j];
            if (w == randomWave)
            {
                separatePair (t[0], t[1], 0.22f, randomPushSign);
                separatePair (t[2], t[3], 0.18f, -randomPushSign);
            }

            float o = 0.0f;
            const auto mixed = mixTaps (t, w, swRun[j], stageLanes.get (j), randomPushSign, [&] (float S) {
                if (! gliding)
                {
                    aimSmoother (sideModS, S);
                    return sideModS.getNextValue();
                }
                float Ss;
                sideOffset.chase (S, usedChannels >= 2 ? stereoScale * ((t[2] - t[3]) * 0.5f) * 0.5f : 0.0f, Ss, o);
                return Ss;
            });
            if (! gliding)
            {
                aimSmoother (stereoOffsetS, usedChannels >= 2 ? stereoScale * mixed.sideLfo * 0.5f : 0.0f);
                o = stereoOffsetS.getNextValue();
            }
            mLRun[j] = mixed.mL;
            mRRun[j] = mixed.mR;
            offLRun[j] = mixed.offL;
            offRRun[j] = mixed.offR;
            oRun[j] = o;
        }

        // Which layouts each sample's delays come from (the swirl crossfade's progress and its
        // end, the drag), decided in sample order; then the delays of every sample at once.
        StageLanes fromRun, toRun;
        alignas (16) float xfRun[glideRun];
        bool fadeRun[glideRun], fadeEndRun[glideRun];
        bool anyFade = false;
        int fadeFirst = n, fadeEnd = 0; // the crossfading samples lie within [fadeFirst, fadeEnd)
        for (int j = 0; j < n; ++j)
        {
            const bool swirlDrag = swirlDragging[e].load (std::memory_order_relaxed);
            fadeEndRun[j] = false;
            if (swirlFading && ! swirlDrag)
            {
                xfRun[j] = smoothstep (clamp01 (fadeS.getNextValue()));
                fromRun.set (j, fromStages.get (swirlFrom));
                toRun.set (j, toStages.get (swirlTo));
                fadeRun[j] = anyFade = true;
                fadeFirst = juce::jmin (fadeFirst, j);
                fadeEnd = j + 1;
                if (! fadeS.isSmoothing())
                {
                    swirlFrom = swirlTo;
                    swirlFading = false;
                    fadeEndRun[j] = true;
                }
            }
            else
            {
                const MacroStages m = swirlDrag ? stageLanes.get (j) : fromStages.get (swirlFrom);
                fromRun.set (j, m);
                toRun.set (j, m);
                fadeRun[j] = false;
            }
            if (swirlDrag)
                swirlFrom = swirlTo = swirlNow;
        }
        alignas (16) float fromLRun[glideRun], fromRRun[glideRun], toLRun[glideRun], toRRun[glideRun];
        {
            const DelayRun delayRun { modDepthRun, spaceRun, detuneDerived.det, detuneDerived.det26, detuneDerived.det16,
                                      detuneDerived.det7, auxRun, mLRun, mRRun, offLRun, offRRun, tapRun, fs, minDelay,
                                      maxDelay };
            auto delays = tapDelayRun;
#if DRAVMOK_HAS_FLOAT4 && DRAVMOK_EIGHT_LANES
            if (wideLanes)
                delays = tapDelayRunWide;
#endif
            delays (delayRun, fromRun, 0, n, fromLRun, fromRRun);
            if (anyFade) // the target delays are read only where the crossfade runs
                delays (delayRun, toRun, fadeFirst, fadeEnd, toLRun, toRRun);
            if (usedChannels >= 2)
            {
                // The stereo offset pushes the two sides apart.
                offsetDelays (fromLRun, fromRRun, oRun, 0, n, minDelay, maxDelay);
                if (anyFade)
                    offsetDelays (toLRun, toRRun, oRun, fadeFirst, fadeEnd, minDelay, maxDelay);
            }
        }

        // The line delays' glides. Outside the crossfade (before its first sample and after its
        // last) the target glides only sit on the line delays, which the last sample of such a
        // stretch settles.
        alignas (16) float dLRun[glideRun], dRRun[glideRun], tLRun[glideRun], tRRun[glideRun], csRun[glideRun],
            snRun[glideRun];
        // One sample of a pair of delay glides (side by side where they glide), clamped.
        auto stepDelayPair = [&] (auto glidingTag, SmootherPair& pair, Smoother& left, Smoother& right, float aimL,
                                  float aimR, float& l, float& r) {
            if constexpr (decltype (glidingTag)::value)
            {
                pair.chase (aimL, aimR, l, r);
            }
            else
            {
                aimSmoother (left, aimL);
                aimSmoother (right, aimR);
                l = left.getNextValue();
                r = right.getNextValue();
            }
            l = clampOrdered (minDelay, maxDelay, l);
            r = clampOrdered (minDelay, maxDelay, r);
        };
        auto glideDelays = [&] (auto glidingTag, int j, float& dL, float& dR) {
            stepDelayPair (glidingTag, fromLR, fromLS, fromRS, fromLRun[j], fromRRun[j], dL, dR);
            dLRun[j] = dL;
            dRRun[j] = dR;
        };
        auto sitOnDelays = [&] (float dL, float dR) {
            if (fadeGliding)
            {
                toPending = true;
                pendingL = dL;
                pendingR = dR;
            }
            else
            {
                setSmoother (toLS, dL);
                setSmoother (toRS, dR);
            }
        };
        auto outsideFade = [&] (int first, int end) {
            if (end <= first)
                return;
            float dL = 0.0f, dR = 0.0f;
            if (gliding)
                for (int j = first; j < end; ++j)
                    glideDelays (std::true_type {}, j, dL, dR);
            else
                for (int j = first; j < end; ++j)
                    glideDelays (std::false_type {}, j, dL, dR);
            sitOnDelays (dL, dR);
        };
        const int fadeStop = juce::jmax (fadeFirst, fadeEnd);
        outsideFade (0, fadeFirst);
        int fadeFrom = fadeFirst;
#if DRAVMOK_HAS_FLOAT4
        if (gliding && fadeGliding && fadeStop > fadeFirst)
        {
            // Both pairs of glides as one (the line delays in lanes 0 and 1, the targets in 2 and
            // 3): each lane steps as its own pair's would.
            SmootherLanes both = joinPairs (fromLR.lanes, toLR.lanes);
            for (int j = fadeFirst; j < fadeStop; ++j)
            {
                if (! fadeRun[j])
                {
                    SmootherLanes from = lanePair (both, 0);
                    const Float4 v = from.chaseMoving (Float4 { fromLRun[j], fromRRun[j], fromLRun[j], fromRRun[j] });
                    setLanePair (both, 0, from);
                    const float dL = clampOrdered (minDelay, maxDelay, v[0]);
                    const float dR = clampOrdered (minDelay, maxDelay, v[1]);
                    dLRun[j] = dL;
                    dRRun[j] = dR;
                    sitOnDelays (dL, dR);
                    continue;
                }
                if (toPending)
                {
                    settleLanes (both, 2, pendingL, pendingR);
                    toPending = false;
                }
                const Float4 v = clampLanes (Float4 {} + minDelay, Float4 {} + maxDelay,
                                             both.chaseMoving (Float4 { fromLRun[j], fromRRun[j], toLRun[j], toRRun[j] }));
                dLRun[j] = v[0];
                dRRun[j] = v[1];
                tLRun[j] = v[2];
                tRRun[j] = v[3];
                if (fadeEndRun[j])
                {
                    setSmoother (fromLS, v[2]);
                    setSmoother (toLS, v[2]);
                    setSmoother (fromRS, v[3]);
                    setSmoother (toRS, v[3]);
                    settleLanes (both, 0, v[2], v[3]);
                    settleLanes (both, 2, v[2], v[3]);
                }
            }
            fromLR.lanes = lanePair (both, 0);
            toLR.lanes = lanePair (both, 2);
            fadeFrom = fadeStop;
        }
#endif
        for (int j = fadeFrom; j < fadeStop; ++j)
        {
            float dL, dR;
            if (gliding)
                glideDelays (std::true_type {}, j, dL, dR);
            else
                glideDelays (std::false_type {}, j, dL, dR);
            if (! fadeRun[j])
            {
                sitOnDelays (dL, dR);
                continue;
            }
            float tL, tR;
            if (fadeGliding)
            {
                if (toPending)
                {
                    toLR.set (0, pendingL);
                    toLR.set (1, pendingR);
                    toPending = false;
                }
                stepDelayPair (std::true_type {}, toLR, toLS, toRS, toLRun[j], toRRun[j], tL, tR);
            }
            else
            {
                stepDelayPair (std::false_type {}, toLR, toLS, toRS, toLRun[j], toRRun[j], tL, tR);
            }
            tLRun[j] = tL;
            tRRun[j] = tR;
            if (fadeEndRun[j])
            {
                setSmoother (fromLS, tL);
                setSmoother (toLS, tL);
                setSmoother (fromRS, tR);
                setSmoother (toRS, tR);
                fromLR.set (0, tL);
                fromLR.set (1, tR);
                toLR.set (0, tL);
                toLR.set (1, tR);
            }
        }
        outsideFade (fadeStop, n);

        // The crossfade's gains (after the glides' pass, whose state stays in registers without the calls).
        if (anyFade)
            for (int j = fadeFirst; j < fadeEnd; ++j)
                if (fadeRun[j])
                {
                    const float theta = xfRun[j] * juce::MathConstants<float>::halfPi;
                    csRun[j] = std::cos (theta);
                    snRun[j] = std::sin (theta);
                }

        // The Space-drag duck; at rest on 1 with no drag, it stays there.
        alignas (16) float duckRun[glideRun];
        if (! spaceDrag && dragHold == 0 && ! duckS.isSmoothing() && duckS.getTargetValue() == 1.0f)
            std::fill (duckRun, duckRun + n, 1.0f);
        else if (! spaceDrag && dragHold == 0)
        {
            // Released: every sample aims at 1, which only the first aim can change; the glide then just steps.
            aimSmoother (duckS, 1.0f);
            stepGlide (duckS, n, duckRun);
        }
        else
            for (int j = 0; j < n; ++j)
                duckRun[j] = stepDragDuck (spaceDrag, dragHold, duckGain, duckS);

        // The feedback amount, rotation and drive of every sample (they follow the glides alone).
        alignas (16) float fbRun[glideRun], rsRun[glideRun], rcRun[glideRun], driveRun[glideRun];
        {
            int j = 0;
#if DRAVMOK_HAS_FLOAT4
            for (; j + 4 <= n; j += 4)
            {
                const Float4 m2 = load4 (stageLanes.m2 + j), m3 = load4 (stageLanes.m3 + j);
                const Float4 one = Float4 {} + 1.0f;
                const Float4 fbScale = transportCountdown > 0 ? select4 (load4 (swRun + j) < 0.99f, Float4 {} + 0.35f, one)
                                                              : one;
                store4 (fbRun + j, clampLanes (Float4 {}, Float4 {} + 0.985f,
                                               (1.0f - 0.12f * load4 (densityRun + j)) * load4 (feedbackRun + j)
                                                   * (1.0f - 0.65f * load4 (jumpRun + j)) * fbScale));
                const Float4 rsJ = clampLanes (Float4 {} + 0.1f, Float4 {} + 0.22f, 0.12f + 0.04f * m2 + 0.06f * m3);
                store4 (rsRun + j, rsJ);
                const Float4 c = 1.0f - rsJ * rsJ;
                store4 (rcRun + j, sqrt4 (select4 (c < 0.0f, Float4 {}, c)));
                store4 (driveRun + j, 1.0f + 1.25f * m2 + 2.75f * m3);
            }
#endif
            for (; j < n; ++j)
            {
                density = densityRun[j];
                fbRun[j] = feedbackAmount (swRun[j], jumpRun[j], feedbackRun[j]);
                followRotation (swRun[j], stageLanes.get (j));
                rsRun[j] = rs;
                rcRun[j] = rc;
                driveRun[j] = drive;
            }
        }

        // The lines: reads, then the cross-coupled feedback written back with the input.
        alignas (16) float inLRun[glideRun], inRRun[glideRun];
        sanitiseRun (inLp + runStart, n, wetInputLimit, inLRun);
        sanitiseRun (inRp + runStart, n, wetInputLimit, inRRun);
#if DRAVMOK_HAS_FLOAT4
        const LineRun lineRun { fadeRun, dLRun, dRRun, tLRun, tRRun, csRun, snRun, duckRun, rsRun, rcRun, driveRun,
                                fbRun, inLRun, inRRun, outL + runStart, outR + runStart, lineRings[0], lineRings[2],
                                ringMask, ringSize };
#endif
        for (int j = 0; j < n; ++j)
        {
#if DRAVMOK_HAS_FLOAT4 && DRAVMOK_EIGHT_LANES
            if (linesWide)
            {
                // Eight lanes: four samples, or two in a crossfade, at a time where they may.
                j = movingLinesWide (lineRun, lineMaxDelay[0], j, n, linePos);
                if (j >= n)
                    break;
            }
#endif
            const int s = runStart + j;
#if DRAVMOK_HAS_FLOAT4
            // Two samples both in or both out of a crossfade at once (lanes: left, right of the
            // first, then of the second), the arithmetic of the single sample below lane by lane.
            // The second's reads go before the first's writes: a read at delay d takes the four
            // samples from floor (d) - 1 back, so at delays of three samples or more they cannot
            // reach them (the ring holds more than three samples beyond the longest delay).
            const bool fading = fadeRun[j];
            if (pairLanes && j + 1 < n && fadeRun[j + 1] == fading && dLRun[j + 1] >= 3.0f && dRRun[j + 1] >= 3.0f
                && (! fading || (tLRun[j + 1] >= 3.0f && tRRun[j + 1] >= 3.0f)))
            {
                Float4 y;
                if (! fading)
                {
                    y = lagrangeReadAt4 (pairRings, Int4 { linePos, linePos, linePos - 1, linePos - 1 }, ringMask,
                                         lineMaxDelay, Float4 { dLRun[j], dRRun[j], dLRun[j + 1], dRRun[j + 1] });
                }
                else
                {
                    const Float4 a = lagrangeRead4 (lineRings, linePos, ringMask, lineMaxDelay,
                                                    Float4 { dLRun[j], tLRun[j], dRRun[j], tRRun[j] });
                    const Float4 b = lagrangeRead4 (lineRings, linePos - 1, ringMask, lineMaxDelay,
                                                    Float4 { dLRun[j + 1], tLRun[j + 1], dRRun[j + 1], tRRun[j + 1] });
                    y = Float4 { a[0], a[2], b[0], b[2] } * Float4 { csRun[j], csRun[j], csRun[j + 1], csRun[j + 1] }
                        + Float4 { a[1], a[3], b[1], b[3] } * Float4 { snRun[j], snRun[j], snRun[j + 1], snRun[j + 1] };
                }
                linePairFeedback (lineRun, j, y, linePos);
                ++j;
                continue;
            }
#endif
            const float inL = inLRun[j];
            const float inR = inRRun[j];
            const float dL = dLRun[j], dR = dRRun[j];
            float yL, yR;
            if (! fadeRun[j])
            {
#if DRAVMOK_HAS_FLOAT4
                if (lineLanes)
                {
                    const Float4 y = lagrangeRead4 (lineRings, linePos, ringMask, lineMaxDelay, Float4 { dL, dL, dR, dR });
                    yL = y[0];
                    yR = y[2];
                }
                else
#endif
                {
                    yL = engine.mainLineL.read (dL, true);
                    yR = engine.mainLineR.read (dR, true);
                }
            }
            else
            {
                const float tL = tLRun[j], tR = tRRun[j], cs = csRun[j], sn = snRun[j];
#if DRAVMOK_HAS_FLOAT4
                if (lineLanes)
                {
                    const Float4 y = lagrangeRead4 (lineRings, linePos, ringMask, lineMaxDelay, Float4 { dL, tL, dR, tR });
                    yL = y[0] * cs + y[1] * sn;
                    yR = y[2] * cs + y[3] * sn;
                }
                else
#endif
                {
                    yL = engine.mainLineL.read (dL, false) * cs + engine.mainLineL.read (tL, true) * sn;
                    yR = engine.mainLineR.read (dR, false) * cs + engine.mainLineR.read (tR, true) * sn;
                }
            }

            outL[s] = yL * duckRun[j];
            outR[s] = yR * duckRun[j];

#if DRAVMOK_HAS_FLOAT4
            if (lineLanes)
            {
                // Both sides' rotation and soft clip in lanes 0 and 1 (one division for the two),
                // the same arithmetic as rotatedInputs.
                const Float4 yy = { yL, yR, yL, yR };
                const float rsJ = rsRun[j], fbJ = fbRun[j];
                Float4 x = softClipCubic4 ((yy * rcRun[j] + swapPairs (yy) * Float4 { rsJ, -rsJ, rsJ, -rsJ })
                                          * driveRun[j]);
                const Float4 ax = abs4 (x);
                const Float4 pk = maxLanes (swapPairs (ax), ax) * fbJ;
                if (pk[0] > 0.92f)
                    x *= 0.92f / maxLanes (Float4 {} + 0.000001f, pk)[0];
                const Float4 w = Float4 { inL, inR, inL, inR } * 0.85f + (inL + inR) * 0.075f + x * fbJ;
                const float wL = w[0], wR = w[1];
                lineRings[0][linePos] = wL;
                lineRings[2][linePos] = wR;
                if (linePos < 3)
                {
                    lineRings[0][ringSize + linePos] = wL;
                    lineRings[2][ringSize + linePos] = wR;
                }
                linePos = (linePos - 1) & ringMask;
                continue;
            }
#endif
            float wL, wR;
            rotatedInputs (yL, yR, inL, inR, rsRun[j], rcRun[j], driveRun[j], fbRun[j], wL, wR);
            engine.mainLineL.write (wL);
            engine.mainLineR.write (wR);
        }
        i = runEnd;
    }
#if DRAVMOK_HAS_FLOAT4
    if (lineLanes)
    {
        engine.mainLineL.setPositions (linePos);
        engine.mainLineR.setPositions (linePos);
    }
#endif
#if DRAVMOK_HAS_FLOAT4
    if (tapLanes)
        for (int k = 0; k < 4; ++k)
        {
            auto& tap = engine.taps[(size_t) k];
            tap.phase = tapPhase[k];
            tap.output = tapOutput[k];
            tap.randomValue = tapRandom[k];
            tapGlide.store (k, tap.target);
        }
#endif
    engine.detune = detuneS;
    engine.lfoRateHz = rateS;
    engine.morph = morphS;
    engine.depth = depthS;
    engine.spaceMs = spaceMsS;
    engine.spaceJump = jumpS;
    engine.swirl = swirlS;
    engine.swirlFade = fadeS;
    if (gliding)
    {
        sideOffset.store (sideModS, stereoOffsetS);
        fromLR.store (fromLS, fromRS);
    }
    if (fadeGliding)
    {
        toLR.store (toLS, toRS);
        if (toPending)
        {
            setSmoother (toLS, pendingL);
            setSmoother (toRS, pendingR);
        }
    }
    engine.sideMod = sideModS;
    engine.stereoOffset = stereoOffsetS;
    engine.delayFromL = fromLS;
    engine.delayFromR = fromRS;
    engine.delayToL = toLS;
    engine.delayToR = toRS;
    engine.dragDuck = duckS;
    engine.feedback = feedbackS;
    if (runEnd > runStart)
    {
        // As if the memo had been asked for the last sample's stages.
        const int last = runEnd - 1 - runStart;
        swirlStages.lastX = swRun[last];
        swirlStages.stages = stageLanes.get (last);
    }
    engine.swirlStages = swirlStages;
    engine.fromStages = fromStages;
    engine.toStages = toStages;
    engine.swirlFrom = swirlFrom;
    engine.swirlTo = swirlTo;
    engine.randomPushSign = randomPushSign;
    engine.swirlFading = swirlFading;
    engine.dragHold = dragHold;
    return 0;
}

namespace
{
// The chorus units' settings glides moved on by m samples and handed to the units.
void stepChorusSettings (ChorusEngine& engine, int m) noexcept
{
    const float rateA = engine.chorusRateA.skip (m);
    const float rateB = engine.chorusRateB.skip (m);
    const float depthA = engine.chorusDepthA.skip (m);
    const float depthB = engine.chorusDepthB.skip (m);
    const float centreA = engine.chorusCentreA.skip (m);
    const float centreB = engine.chorusCentreB.skip (m);
    const float feedbackA = engine.chorusFeedbackA.skip (m);
    const float feedbackB = engine.chorusFeedbackB.skip (m);
    engine.chorusA.setRate (rateA);
    engine.chorusB.setRate (rateB);
    engine.chorusA.setDepth (depthA);
    engine.chorusB.setDepth (depthB);
    engine.chorusA.setCentreDelay (juce::jlimit (1.0f, 100.0f, centreA));
    engine.chorusB.setCentreDelay (juce::jlimit (1.0f, 100.0f, centreB));
    engine.chorusA.setFeedback (feedbackA);
    engine.chorusB.setFeedback (feedbackB);
}

#if DRAVMOK_HAS_FLOAT4 && DRAVMOK_EIGHT_LANES
// Whether the two engines' four chorus units can run as eight lanes: their eight lines share one layout.
bool chorusUnitsFitEightLanes (ChorusEngine& one, ChorusEngine& two) noexcept
{
    return StereoChorusUnit::lanesFit (one.chorusA, one.chorusB) && StereoChorusUnit::lanesFit (two.chorusA, two.chorusB)
           && StereoChorusUnit::lanesFit (one.chorusA, two.chorusA);
}
#endif
} // namespace

#if DRAVMOK_HAS_FLOAT4 && DRAVMOK_EIGHT_LANES
DRAVMOK_BEGIN_EIGHT_LANES
namespace
{
constexpr int unitSweep = StereoChorusUnit::maxSweep;

// The four units' lines of n samples as eight lanes (units in the order given, left then right of
// each), after each unit's sweep: the arithmetic of the four-lane pass lane by lane. in: the first
// engine's left and right input, then the second's; units 0 and 1 take the first engine's.
// The units' linear reads of delays d (whole parts di) at position pos, eight lines r side by side.
forcedinline __m256 chorusRead8 (float* const* r, __m256 d, __m256i di, int pos, __m256i maskLanes) noexcept
{
    const __m256 f = _mm256_sub_ps (d, _mm256_cvtepi32_ps (di));
    alignas (32) int at[8];
    _mm256_store_si256 ((__m256i*) at, _mm256_and_si256 (_mm256_add_epi32 (di, _mm256_set1_epi32 (pos)), maskLanes));
    // Each lane's two neighbours in one load (the ring's tail copy keeps them side by side).
    auto pairOf = [&] (int k) {
        return _mm_loadh_pi (_mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) (r[k] + at[k]))),
                             (const __m64*) (r[k + 1] + at[k + 1]));
    };
    const __m256 p0 = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairOf (0)), pairOf (4), 1);
    const __m256 p1 = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairOf (2)), pairOf (6), 1);
    const __m256 v1 = _mm256_shuffle_ps (p0, p1, _MM_SHUFFLE (2, 0, 2, 0));
    const __m256 v2 = _mm256_shuffle_ps (p0, p1, _MM_SHUFFLE (3, 1, 3, 1));
    return _mm256_add_ps (v1, _mm256_mul_ps (f, _mm256_sub_ps (v2, v1)));
}

forcedinline void runChorusLanes8 (StereoChorusUnit* const* units, int n, const float* const* in,
                                   const float* const* delays, const float (*const* gains)[unitSweep], bool fixedGains,
                                   float* const* out) noexcept
{
    LinearDelay* lines[8];
    float* r[8];
    float* lastOut[8];
    for (int k = 0; k < 8; ++k)
    {
        lines[k] = &units[k / 2]->lineOf (k % 2);
        r[k] = lines[k]->getRing();
        lastOut[k] = &units[k / 2]->lastOutputOf (k % 2);
    }
    const auto& first = *lines[0];
    const int mask = first.getRingMask(), size = first.getRingSize();
    int pos = first.getWritePosition();
    const __m256 maxDelay = _mm256_set1_ps ((float) first.getMaximumDelay());
    const __m256i maskLanes = _mm256_set1_epi32 (mask);
    __m256 last = _mm256_setr_ps (*lastOut[0], *lastOut[1], *lastOut[2], *lastOut[3], *lastOut[4], *lastOut[5],
                                  *lastOut[6], *lastOut[7]);

    // Each sample's inputs (first left, first right, second left, second right) and delays (the
    // four units'), four floats a sample, then spread over the lanes.
    alignas (32) Float4 inputs[unitSweep], sweeps[unitSweep];
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Float4 a = load4 (in[0] + i), b = load4 (in[1] + i), c = load4 (in[2] + i), d = load4 (in[3] + i);
        transpose4 (a, b, c, d);
        inputs[i] = a;
        inputs[i + 1] = b;
        inputs[i + 2] = c;
        inputs[i + 3] = d;
        a = load4 (delays[0] + i), b = load4 (delays[1] + i), c = load4 (delays[2] + i), d = load4 (delays[3] + i);
        transpose4 (a, b, c, d);
        sweeps[i] = a;
        sweeps[i + 1] = b;
        sweeps[i + 2] = c;
        sweeps[i + 3] = d;
    }
    for (; i < n; ++i)
    {
        inputs[i] = Float4 { in[0][i], in[1][i], in[2][i], in[3][i] };
        sweeps[i] = Float4 { delays[0][i], delays[1][i], delays[2][i], delays[3][i] };
    }
    const __m256i inputLanes = _mm256_setr_epi32 (0, 1, 0, 1, 2, 3, 2, 3);
    const __m256i delayLanes = _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3);
    const __m256 fixedGain = _mm256_setr_ps (gains[0][0][0], gains[0][1][0], gains[1][0][0], gains[1][1][0],
                                             gains[2][0][0], gains[2][1][0], gains[3][0][0], gains[3][1][0]);

    alignas (32) Float4 outLow[unitSweep], outHigh[unitSweep];
    auto gainsOf = [&] (int k) {
        return fixedGains ? fixedGain
                          : _mm256_setr_ps (gains[0][0][k], gains[0][1][k], gains[1][0][k], gains[1][1][k],
                                            gains[2][0][k], gains[2][1][k], gains[3][0][k], gains[3][1][k]);
    };
    auto delaysOf = [&] (int k) {
        const __m256 d = _mm256_permutevar8x32_ps (_mm256_castps128_ps256 ((__m128) sweeps[k]), delayLanes);
        return _mm256_max_ps (_mm256_setzero_ps(), _mm256_min_ps (maxDelay, d));
    };
    auto inputsOf = [&] (int k) {
        return _mm256_permutevar8x32_ps (_mm256_castps128_ps256 ((__m128) inputs[k]), inputLanes);
    };
    for (i = 0; i < n;)
    {
        // Two samples at once where the second's reads cannot reach either sample's writes (a read
        // at delay d takes the samples floor (d) and floor (d) + 1 back), and no write lands on
        // the ring's tail copy: each ring's two samples then go in one store.
        if (i + 1 < n && pos >= 4)
        {
            const __m256 d0 = delaysOf (i), d1 = delaysOf (i + 1);
            const __m256i di0 = _mm256_cvttps_epi32 (d0), di1 = _mm256_cvttps_epi32 (d1);
            const __m256i clear = _mm256_and_si256 (_mm256_cmpgt_epi32 (di0, _mm256_setzero_si256()),
                                                    _mm256_cmpgt_epi32 (di1, _mm256_set1_epi32 (1)));
            if (_mm256_movemask_epi8 (clear) == -1)
            {
                const __m256 x0 = _mm256_sub_ps (inputsOf (i), last);
                const __m256 y0 = chorusRead8 (r, d0, di0, pos, maskLanes);
                last = _mm256_mul_ps (y0, gainsOf (i));
                const __m256 x1 = _mm256_sub_ps (inputsOf (i + 1), last);
                const __m256 y1 = chorusRead8 (r, d1, di1, pos - 1, maskLanes);
                last = _mm256_mul_ps (y1, gainsOf (i + 1));
                const __m256 lines0 = _mm256_unpacklo_ps (x1, x0), lines2 = _mm256_unpackhi_ps (x1, x0);
                const __m128 lines0Low = _mm256_castps256_ps128 (lines0), lines0High = _mm256_extractf128_ps (lines0, 1),
                             lines2Low = _mm256_castps256_ps128 (lines2), lines2High = _mm256_extractf128_ps (lines2, 1);
                _mm_storel_pi ((__m64*) (r[0] + pos - 1), lines0Low);
                _mm_storeh_pi ((__m64*) (r[1] + pos - 1), lines0Low);
                _mm_storel_pi ((__m64*) (r[2] + pos - 1), lines2Low);
                _mm_storeh_pi ((__m64*) (r[3] + pos - 1), lines2Low);
                _mm_storel_pi ((__m64*) (r[4] + pos - 1), lines0High);
                _mm_storeh_pi ((__m64*) (r[5] + pos - 1), lines0High);
                _mm_storel_pi ((__m64*) (r[6] + pos - 1), lines2High);
                _mm_storeh_pi ((__m64*) (r[7] + pos - 1), lines2High);
                outLow[i] = (Float4) _mm256_castps256_ps128 (y0);
                outHigh[i] = (Float4) _mm256_extractf128_ps (y0, 1);
                outLow[i + 1] = (Float4) _mm256_castps256_ps128 (y1);
                outHigh[i + 1] = (Float4) _mm256_extractf128_ps (y1, 1);
                pos -= 2;
                i += 2;
                continue;
            }
        }
        const __m256 x = _mm256_sub_ps (inputsOf (i), last);
        const __m128 xLow = _mm256_castps256_ps128 (x), xHigh = _mm256_extractf128_ps (x, 1);
        auto put = [] (float* p, __m128 v, auto lane) {
            const int bits = _mm_extract_ps (v, decltype (lane)::value);
            std::memcpy (p, &bits, sizeof (bits));
        };
        auto putAll = [&] (int at) {
            put (r[0] + at, xLow, std::integral_constant<int, 0> {});
            put (r[1] + at, xLow, std::integral_constant<int, 1> {});
            put (r[2] + at, xLow, std::integral_constant<int, 2> {});
            put (r[3] + at, xLow, std::integral_constant<int, 3> {});
            put (r[4] + at, xHigh, std::integral_constant<int, 0> {});
            put (r[5] + at, xHigh, std::integral_constant<int, 1> {});
            put (r[6] + at, xHigh, std::integral_constant<int, 2> {});
            put (r[7] + at, xHigh, std::integral_constant<int, 3> {});
        };
        putAll (pos);
        if (pos < 3)
            putAll (size + pos);

        const __m256 d = delaysOf (i);
        const __m256 y = chorusRead8 (r, d, _mm256_cvttps_epi32 (d), pos, maskLanes);
        last = _mm256_mul_ps (y, gainsOf (i));
        outLow[i] = (Float4) _mm256_castps256_ps128 (y);
        outHigh[i] = (Float4) _mm256_extractf128_ps (y, 1);
        pos = (pos - 1) & mask;
        ++i;
    }
    storeLanes (outLow, n, out);
    storeLanes (outHigh, n, out + 4);

    for (auto* line : lines)
        line->setPositions (pos);
    alignas (32) float lastLanes[8];
    _mm256_store_ps (lastLanes, last);
    for (int k = 0; k < 8; ++k)
        *lastOut[k] = lastLanes[k];
}
} // namespace

// Both engines' chorus units, their eight lines side by side: the same samples as runChorusUnits
// of each engine. Only where chorusUnitsFitEightLanes.
__attribute__ ((noinline)) static void runChorusUnitsWide (ChorusEngine& one, ChorusEngine& two, int numSamples) noexcept
{
    StereoChorusUnit* const units[4] = { &one.chorusA, &one.chorusB, &two.chorusA, &two.chorusB };
    const float* const mains[4] = { one.mainOut.getReadPointer (0), one.mainOut.getReadPointer (1),
                                    two.mainOut.getReadPointer (0), two.mainOut.getReadPointer (1) };
    float* const outs[8] = { one.chorusInA.getWritePointer (0), one.chorusInA.getWritePointer (1),
                             one.chorusInB.getWritePointer (0), one.chorusInB.getWritePointer (1),
                             two.chorusInA.getWritePointer (0), two.chorusInA.getWritePointer (1),
                             two.chorusInB.getWritePointer (0), two.chorusInB.getWritePointer (1) };
    for (int start = 0; start < numSamples; start += unitSweep)
    {
        const int m = juce::jmin (unitSweep, numSamples - start);
        stepChorusSettings (one, m);
        stepChorusSettings (two, m);
        alignas (32) float delays[4][unitSweep], gains[4][2][unitSweep];
        bool fixedGains = true;
        for (auto* unit : units)
            fixedGains = fixedGains && unit->glidesAtRest();
        for (int u = 0; u < 4; ++u)
        {
            if (! fixedGains)
            {
                units[u]->sweep (m, delays[u], gains[u]);
                continue;
            }
            // At rest, only the first sample's gains are read.
            units[u]->sweepResting (m, delays[u]);
            for (int ch = 0; ch < 2; ++ch)
                gains[u][ch][0] = units[u]->restingGain (ch);
        }
        const float* const in[4] = { mains[0] + start, mains[1] + start, mains[2] + start, mains[3] + start };
        const float* const sweeps[4] = { delays[0], delays[1], delays[2], delays[3] };
        const float (*const unitGains[4])[unitSweep] = { gains[0], gains[1], gains[2], gains[3] };
        float* const out[8] = { outs[0] + start, outs[1] + start, outs[2] + start, outs[3] + start,
                                outs[4] + start, outs[5] + start, outs[6] + start, outs[7] + start };
        runChorusLanes8 (units, m, in, sweeps, unitGains, fixedGains, out);
    }
}
DRAVMOK_END_EIGHT_LANES
#endif

void DravMOKSignalPath::runChorusUnits (ChorusEngine& engine, int numSamples) noexcept
{
    const float* mainL = engine.mainOut.getReadPointer (0);
    const float* mainR = engine.mainOut.getReadPointer (1);
    float* aL = engine.chorusInA.getWritePointer (0);
    float* aR = engine.chorusInA.getWritePointer (1);
    float* bL = engine.chorusInB.getWritePointer (0);
    float* bR = engine.chorusInB.getWritePointer (1);

    for (int start = 0; start < numSamples; start += 32)
    {
        const int m = juce::jmin (32, numSamples - start);
        stepChorusSettings (engine, m);

#if DRAVMOK_HAS_FLOAT4
        // The two units' sweeps first, then their four lines side by side.
        if (StereoChorusUnit::lanesFit (engine.chorusA, engine.chorusB))
        {
            constexpr int maxSweep = StereoChorusUnit::maxSweep;
            static_assert (maxSweep >= 32, "one sweep per settings step");
            alignas (16) float delaysA[maxSweep], delaysB[maxSweep], gainsA[2][maxSweep], gainsB[2][maxSweep];
            const bool fixedGains = engine.chorusA.glidesAtRest() && engine.chorusB.glidesAtRest();
            engine.chorusA.sweep (m, delaysA, gainsA);
            engine.chorusB.sweep (m, delaysB, gainsB);
            StereoChorusUnit::processLanes (engine.chorusA, engine.chorusB, m, mainL + start, mainR + start, delaysA,
                                            delaysB, gainsA, gainsB, aL + start, aR + start, bL + start, bR + start,
                                            fixedGains);
            continue;
        }
#endif
        for (int i = start; i < start + m; ++i)
        {
            float a[2] = { mainL[i], mainR[i] };
            float b[2] = { mainL[i], mainR[i] };
            engine.chorusA.processFrame (a);
            engine.chorusB.processFrame (b);
            aL[i] = a[0];
            aR[i] = a[1];
            bL[i] = b[0];
            bR[i] = b[1];
        }
    }
}

void DravMOKSignalPath::processEngineOutput (int e, int numSamples, int usedChannels) noexcept
{
    auto& engine = engines[(size_t) e];
    const float chorusGain = std::pow (10.0f, 0.15f);

    const bool levelRamping = engine.levelDb.isSmoothing();
    const float levelBlock = dbToGain (engine.levelDb.getCurrentValue());
    const bool panRamping = engine.pan.isSmoothing();
    const float thetaBlock = (engine.pan.getCurrentValue() + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
    const float panCosBlock = std::cos (thetaBlock), panSinBlock = std::sin (thetaBlock);
    const bool rfRamping = engine.reactFast.isSmoothing();
    const float rfBlockGain = std::pow (10.0f, -3.6f * clamp01 (engine.reactFast.getCurrentValue()) / 20.0f);

    // Asleep with every Weave control at rest, the network's sample step changes nothing.
    const bool weaveResting = ! engine.weaveActive && ! engine.reactFast.isSmoothing() && ! engine.reactSlow.isSmoothing()
                              && ! engine.weaveFade.isSmoothing() && ! engine.shortBankNorm.isSmoothing()
                              && ! engine.weaveDiffusion.isSmoothing() && ! engine.weaveDriveMix.isSmoothing()
                              && ! engine.weaveDrive.isSmoothing() && ! engine.weaveFeedback.isSmoothing();

    const float* mainL = engine.mainOut.getReadPointer (0);
    const float* mainR = engine.mainOut.getReadPointer (1);
    const float* aL = engine.chorusInA.getReadPointer (0);
    const float* aR = engine.chorusInA.getReadPointer (1);
    const float* bL = engine.chorusInB.getReadPointer (0);
    const float* bR = engine.chorusInB.getReadPointer (1);
    float* sumL = engineSumBuffer.getWritePointer (0);
    float* sumR = usedChannels > 1 ? engineSumBuffer.getWritePointer (1) : nullptr;

    // Nothing gliding and the Weave asleep: one quad mix, gain and pan for the whole pass (each
    // glide at rest returns its target).
    if (weaveResting && ! levelRamping && ! panRamping && ! engine.quad.isSmoothing() && ! engine.power.isSmoothing()
        && ! engine.polarity.isSmoothing())
    {
        const float qs = engine.quad.getTargetValue() * 0.5f * chorusGain;
        const float gain = levelBlock * engine.polarity.getTargetValue() * engine.power.getTargetValue();
        for (int i = 0; i < numSamples; ++i)
        {
            const float L = (mainL[i] + (aL[i] + bL[i]) * qs) * gain * panCosBlock;
            const float R = (mainR[i] + (aR[i] + bR[i]) * qs) * gain * panSinBlock;
            if (sumR != nullptr)
            {
                sumL[i] += L;
                sumR[i] += R;
            }
            else
            {
                sumL[i] += (L + R) * 0.5f;
            }
        }
        engine.levelDb.skip (numSamples);
        return;
    }

    // In passes: the Weave's input for the whole block (left in mainOut), the chorus pair over it
    // (left in chorusInA; the pair takes nothing back from the network), the network sample by
    // sample, then level, pan and the sum. Each glide still takes its steps in order.
    float* xL = engine.mainOut.getWritePointer (0);
    float* xR = engine.mainOut.getWritePointer (1);
    if (engine.quad.isSmoothing())
    {
        // In runs: the glide's values, then the mix over them.
        constexpr int run = 64;
        float q[run];
        for (int start = 0; start < numSamples; start += run)
        {
            const int m = juce::jmin (run, numSamples - start);
            stepGlide (engine.quad, m, q);
            int k = 0;
#if DRAVMOK_HAS_FLOAT4
            // Four samples side by side (the same arithmetic on each).
            for (; k + 4 <= m; k += 4)
            {
                const int i = start + k;
                const Float4 qs = load4 (q + k) * 0.5f * chorusGain;
                store4 (xL + i, load4 (mainL + i) + (load4 (aL + i) + load4 (bL + i)) * qs);
                store4 (xR + i, load4 (mainR + i) + (load4 (aR + i) + load4 (bR + i)) * qs);
            }
#endif
            for (; k < m; ++k)
            {
                const int i = start + k;
                const float qs = q[k] * 0.5f * chorusGain;
                xL[i] = mainL[i] + (aL[i] + bL[i]) * qs;
                xR[i] = mainR[i] + (aR[i] + bR[i]) * qs;
            }
        }
    }
    else
    {
        const float qs = engine.quad.getTargetValue() * 0.5f * chorusGain;
        for (int i = 0; i < numSamples; ++i)
        {
            xL[i] = mainL[i] + (aL[i] + bL[i]) * qs;
            xR[i] = mainR[i] + (aR[i] + bR[i]) * qs;
        }
    }

    if (! weaveResting)
    {
        float* pL = engine.chorusInA.getWritePointer (0);
        float* pR = engine.chorusInA.getWritePointer (1);
        if (engine.weaveActive)
            processChorusPairBlock (engine.pairSection, xL, xR, pL, pR, numSamples, wideLanes);
        else
            for (float* p : { pL, pR })
                std::fill (p, p + numSamples, 0.0f);
        // The network's output replaces its input.
        weaveBlock (engine, xL, xR, pL, pR, numSamples, rfBlockGain, rfRamping);
    }

    // Level, pan and the sum: the gains of every sample first (left in chorusInA and chorusInB,
    // free by now), then one pass over the samples.
    const float* gains = nullptr;
    const float* pcs = nullptr;
    const float* pss = nullptr;
    const bool gainRamping = levelRamping || engine.power.isSmoothing() || engine.polarity.isSmoothing();
    if (gainRamping)
    {
        float* g = engine.chorusInB.getWritePointer (0);
        if (levelRamping)
        {
            // The level's gains for the whole pass at once (decibels / 20 first; at or below
            // -100 dB the gain is silence, and 10^-50 rounds to a float zero).
            stepGlide (engine.levelDb, numSamples, g);
            for (int i = 0; i < numSamples; ++i)
                g[i] = g[i] <= -100.0f ? -50.0f : g[i] / 20.0f;
            blockmath::exp10Block (g, numSamples, wideLanes);
        }
        else
        {
            std::fill (g, g + numSamples, levelBlock);
        }
        // In runs: both glides' values, then the products.
        constexpr int run = 64;
        float pw[run], pol[run];
        for (int start = 0; start < numSamples; start += run)
        {
            const int m = juce::jmin (run, numSamples - start);
            stepGlide (engine.power, m, pw);
            stepGlide (engine.polarity, m, pol);
            int k = 0;
#if DRAVMOK_HAS_FLOAT4
            // Four at a time (the same products on each).
            for (; k + 4 <= m; k += 4)
                store4 (g + start + k, load4 (g + start + k) * load4 (pol + k) * load4 (pw + k));
#endif
            for (; k < m; ++k)
                g[start + k] = g[start + k] * pol[k] * pw[k];
        }
        gains = g;
    }
    if (panRamping)
    {
        float* pc = engine.chorusInB.getWritePointer (1);
        float* ps = engine.chorusInA.getWritePointer (0);
        // The pans first, then their angles, then each angle's cosine and sine.
        stepGlide (engine.pan, numSamples, pc);
        int j = 0;
#if DRAVMOK_HAS_FLOAT4
        for (; j + 4 <= numSamples; j += 4)
            store4 (pc + j, (load4 (pc + j) + 1.0f) * juce::MathConstants<float>::pi * 0.25f);
#endif
        for (; j < numSamples; ++j)
            pc[j] = (pc[j] + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
        for (int i = 0; i < numSamples; ++i)
        {
            const float theta = pc[i];
            pc[i] = std::cos (theta);
            ps[i] = std::sin (theta);
        }
        pcs = pc;
        pss = ps;
    }
    const float gainBlock = levelBlock * engine.polarity.getTargetValue() * engine.power.getTargetValue();
    auto sum = [&] (auto gainAt, auto cosAt, auto sinAt) {
        int i = 0;
#if DRAVMOK_HAS_FLOAT4
        // Stereo, four samples side by side (the same arithmetic on each).
        if (sumR != nullptr)
        {
            for (; i + 4 <= numSamples; i += 4)
            {
                const Float4 gain = gainAt.four (i);
                store4 (sumL + i, load4 (sumL + i) + load4 (xL + i) * gain * cosAt.four (i));
                store4 (sumR + i, load4 (sumR + i) + load4 (xR + i) * gain * sinAt.four (i));
            }
        }
#endif
        for (; i < numSamples; ++i)
        {
            const float gain = gainAt (i);
            const float L = xL[i] * gain * cosAt (i);
            const float R = xR[i] * gain * sinAt (i);
            if (sumR != nullptr)
            {
                sumL[i] += L;
                sumR[i] += R;
            }
            else
            {
                sumL[i] += (L + R) * 0.5f;
            }
        }
    };
    // A value for every sample, or one for all; four samples' values side by side.
    struct Fixed
    {
        float v;
        float operator() (int) const noexcept { return v; }
#if DRAVMOK_HAS_FLOAT4
        Float4 four (int) const noexcept { return Float4 { v, v, v, v }; }
#endif
    };
    struct Each
    {
        const float* p;
        float operator() (int i) const noexcept { return p[i]; }
#if DRAVMOK_HAS_FLOAT4
        Float4 four (int i) const noexcept { return load4 (p + i); }
#endif
    };
    const Fixed fixedGain { gainBlock }, fixedCos { panCosBlock }, fixedSin { panSinBlock };
    const Each gainAt { gains }, cosAt { pcs }, sinAt { pss };
    if (gains != nullptr)
    {
        if (pcs != nullptr)
            sum (gainAt, cosAt, sinAt);
        else
            sum (gainAt, fixedCos, fixedSin);
    }
    else
    {
        if (pcs != nullptr)
            sum (fixedGain, cosAt, sinAt);
        else
            sum (fixedGain, fixedCos, fixedSin);
    }

    if (! levelRamping)
        engine.levelDb.skip (numSamples);
}
