#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

// Small shared helpers of the chorus engine: shaping curves, smoother handling and the
// fractional delay lines the engine runs on.
namespace dravmok
{
// The framework's linear smoothed value, step for step and rounding for rounding, with its state
// open so the per-sample loops can keep it in registers.
struct LinearSmoother
{
    float currentValue = 0.0f, target = 0.0f, step = 0.0f;
    int countdown = 0, stepsToTarget = 0;

    LinearSmoother() = default;
    explicit LinearSmoother (float initial) noexcept : currentValue (initial), target (initial) {}

    void reset (double sampleRate, double rampLengthInSeconds) noexcept
    {
        stepsToTarget = (int) std::floor (rampLengthInSeconds * sampleRate);
        setCurrentAndTargetValue (target);
    }

    void setCurrentAndTargetValue (float v) noexcept
    {
        target = currentValue = v;
        countdown = 0;
    }

    void setTargetValue (float v) noexcept
    {
        if (v == target)
            return;
        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (v);
            return;
        }
        target = v;
        countdown = stepsToTarget;
        step = (target - currentValue) / (float) countdown;
    }

    float getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;
        --countdown;
        if (countdown > 0)
            currentValue += step;
        else
            currentValue = target;
        return currentValue;
    }

    float skip (int numSamples) noexcept
    {
        if (numSamples >= countdown)
        {
            setCurrentAndTargetValue (target);
            return target;
        }
        currentValue += step * (float) numSamples;
        countdown -= numSamples;
        return currentValue;
    }

    bool isSmoothing() const noexcept { return countdown > 0; }
    float getCurrentValue() const noexcept { return currentValue; }
    float getTargetValue() const noexcept { return target; }
};

using Smoother = LinearSmoother;

constexpr float twoPi = juce::MathConstants<float>::twoPi;

inline float clamp01 (float x) noexcept { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

inline float smoothstep (float x) noexcept
{
    const float t = clamp01 (x);
    return (3.0f - 2.0f * t) * t * t;
}

// floor for the modest magnitudes of phases and delay positions (|x| < 2^31), without a libm call.
inline float floorFast (float x) noexcept
{
    const float t = (float) (int) x;
    return t > x ? t - 1.0f : t;
}

inline float frac (float x) noexcept
{
    float f = x - floorFast (x);
    if (f < 0.0f)
        f += 1.0f;
    // Rounding can land exactly on 1 for tiny negative inputs; keep phases inside 0..1.
    return f >= 1.0f ? 0.0f : f;
}

// sin(2 pi x) for any x, to within a few float ulps; cheaper than std::sin for the many LFOs.
inline float sin2Pi (float x) noexcept
{
    float y = x - floorFast (x + 0.5f); // -0.5..0.5 turns
    if (y > 0.25f)
        y = 0.5f - y;
    else if (y < -0.25f)
        y = -0.5f - y;
    const float a = y * twoPi; // -pi/2..pi/2
    const float a2 = a * a;
    return a
           * (1.0f
              + a2 * (-1.6666667e-1f
                      + a2 * (8.3333333e-3f + a2 * (-1.9841270e-4f + a2 * (2.7557319e-6f + a2 * (-2.5052108e-8f + a2 * 1.6059044e-10f))))));
}

// tanh through one exponential; within about 1e-7 of std::tanh, for modulation shaping.
inline float fastTanh (float x) noexcept
{
    const float e = std::exp (2.0f * juce::jlimit (-9.0f, 9.0f, x));
    return (e - 1.0f) / (e + 1.0f);
}

// Advances a 0..1 phase by a small non-negative step (the same result as frac (phase + step)).
inline float advancePhase (float phase, float step) noexcept
{
    const float p = phase + step;
    return p >= 1.0f ? frac (p) : p;
}

//==============================================================================
// No multiply and add is ever fused into one multiply-add: the build turns contraction off for all
// code (CMakeLists.txt), because a fused step rounds once where the plain one rounds twice, and
// where the compiler fuses depends on the target, the path and how a loop was split, so the same
// input would give other samples on another machine, lane path or host block size.

// The hand-written SSE branches. A build with DRAVMOK_PORTABLE_LANES takes the branches written for
// processors without SSE (as on ARM) on x86 too, so they are compiled and tested here.
#if ! defined(DRAVMOK_PORTABLE_LANES)
 #define DRAVMOK_PORTABLE_LANES 0
#endif
#if defined(__SSE__) && ! DRAVMOK_PORTABLE_LANES
 #define DRAVMOK_SSE 1
#else
 #define DRAVMOK_SSE 0
#endif
#if (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)) && ! DRAVMOK_PORTABLE_LANES
 #define DRAVMOK_SSE2 1
#else
 #define DRAVMOK_SSE2 0
#endif

// Eight-lane paths. Where the compiler can build single functions for AVX2, hot loops may have an
// eight-lane version beside the baseline one; the processor picks it at run time when the CPU has
// AVX2, so the baseline build still runs anywhere. Such a version does exactly the arithmetic of
// the baseline, so both give the same samples to the bit. Its functions go between
// DRAVMOK_BEGIN_EIGHT_LANES and DRAVMOK_END_EIGHT_LANES, and only ever run where cpuHasEightLanes()
// said yes. Each lane region turns contraction off once more, so it stays off there even where the
// region is built on its own with other flags.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && DRAVMOK_SSE2
 #define DRAVMOK_EIGHT_LANES 1
 #if defined(__clang__)
  #define DRAVMOK_BEGIN_EIGHT_LANES _Pragma ("clang attribute push (__attribute__ ((target (\"avx2\"))), apply_to = function)") \
      _Pragma ("float_control (push)") _Pragma ("clang fp contract (off)")
  #define DRAVMOK_END_EIGHT_LANES _Pragma ("float_control (pop)") _Pragma ("clang attribute pop")
 #else
  #define DRAVMOK_BEGIN_EIGHT_LANES _Pragma ("GCC push_options") _Pragma ("GCC target (\"avx2\")") _Pragma ("GCC optimize (\"fp-contract=off\")")
  #define DRAVMOK_END_EIGHT_LANES _Pragma ("GCC pop_options")
 #endif
#else
 #define DRAVMOK_EIGHT_LANES 0
#endif

// Whether this CPU (and its operating system) can run the eight-lane paths.
bool cpuHasEightLanes() noexcept;

// Sixteen-lane paths (AVX-512) work the same way, for the few loops with sixteen natural lanes;
// they run only where the eight-lane paths are on too and cpuHasSixteenLanes() said yes. AVX-512
// brings fused multiply-adds, so here the regions' own contraction switch matters most.
#if DRAVMOK_EIGHT_LANES
 #define DRAVMOK_SIXTEEN_LANES 1
 #if defined(__clang__)
  #define DRAVMOK_BEGIN_SIXTEEN_LANES _Pragma ("clang attribute push (__attribute__ ((target (\"avx2,avx512f\"))), apply_to = function)") \
      _Pragma ("float_control (push)") _Pragma ("clang fp contract (off)")
  #define DRAVMOK_END_SIXTEEN_LANES _Pragma ("float_control (pop)") _Pragma ("clang attribute pop")
 #else
  #define DRAVMOK_BEGIN_SIXTEEN_LANES _Pragma ("GCC push_options") _Pragma ("GCC target (\"avx2,avx512f\")") _Pragma ("GCC optimize (\"fp-contract=off\")")
  #define DRAVMOK_END_SIXTEEN_LANES _Pragma ("GCC pop_options")
 #endif
#else
 #define DRAVMOK_SIXTEEN_LANES 0
#endif

bool cpuHasSixteenLanes() noexcept;

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
 #include <xmmintrin.h>
#endif

// Asks for the cache line holding p ahead of its use. Only a hint: it never faults and changes no
// value. The long delay lines outgrow the core's caches, so their reads and writes stall without it.
inline void prefetchLine (const float* p) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch (p, 0, 3);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    _mm_prefetch ((const char*) p, _MM_HINT_T0);
#else
    juce::ignoreUnused (p);
#endif
}

//==============================================================================
// Four floats side by side (the compiler's vector extension; SSE on x86, NEON on ARM).
#if defined(__GNUC__) || defined(__clang__)
 #define DRAVMOK_HAS_FLOAT4 1
 #if DRAVMOK_SSE
  #include <xmmintrin.h>
 #endif
using Float4 = float __attribute__ ((vector_size (16)));
using Int4 = int __attribute__ ((vector_size (16)));

inline Float4 load4 (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store4 (float* p, Float4 v) noexcept { std::memcpy (p, &v, sizeof (v)); }

// Lane-wise mask ? a : b (masks are all ones or all zeros, as comparisons give).
inline Float4 select4 (Int4 mask, Float4 a, Float4 b) noexcept
{
    return (Float4) (((Int4) a & mask) | ((Int4) b & ~mask));
}

inline Float4 abs4 (Float4 x) noexcept { return (Float4) ((Int4) x & 0x7fffffff); }

// Whether any lane of a comparison's mask is set.
inline bool anyLaneSet (Int4 mask) noexcept
{
 #if DRAVMOK_SSE
    return _mm_movemask_ps ((__m128) mask) != 0;
 #else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
 #endif
}

// v < lo ? lo : (hi < v ? hi : v) in each lane, as juce::jlimit for lo <= hi, in two steps.
inline Float4 clampLanes (Float4 lo, Float4 hi, Float4 v) noexcept
{
 #if DRAVMOK_SSE
    return (Float4) _mm_max_ps ((__m128) lo, _mm_min_ps ((__m128) hi, (__m128) v));
 #else
    return select4 (v < lo, lo, select4 (hi < v, hi, v));
 #endif
}

// a > b ? a : b in each lane (b where either is NaN), one instruction on SSE.
inline Float4 maxLanes (Float4 a, Float4 b) noexcept
{
 #if DRAVMOK_SSE
    return (Float4) _mm_max_ps ((__m128) a, (__m128) b);
 #else
    return select4 (a > b, a, b);
 #endif
}

// floorFast of each lane.
inline Float4 floor4 (Float4 x) noexcept
{
    const Float4 t = __builtin_convertvector (__builtin_convertvector (x, Int4), Float4);
    return t - (Float4) ((Int4) (t > x) & (Int4) (Float4 {} + 1.0f)); // t - 1 where t > x, t - 0 == t elsewhere
}

// sin2Pi of each lane, the same steps as the scalar version.
inline Float4 sin2Pi4 (Float4 x) noexcept
{
    Float4 y = x - floor4 (x + 0.5f);
    y = select4 (y > 0.25f, 0.5f - y, select4 (y < -0.25f, -0.5f - y, y));
    const Float4 a = y * twoPi;
    const Float4 a2 = a * a;
    return a
           * (1.0f
              + a2 * (-1.6666667e-1f
                      + a2 * (8.3333333e-3f + a2 * (-1.9841270e-4f + a2 * (2.7557319e-6f + a2 * (-2.5052108e-8f + a2 * 1.6059044e-10f))))));
}

// Up to four smoothers side by side, each re-aimed (as aimSmoother does) and stepped (as
// getNextValue does) once per sample; the counts are kept as floats so every step is lane-wise.
// Their ramps must be at least one step long.
struct SmootherLanes
{
    Float4 cur {}, target {}, step {}, count {}, steps {};

    void load (int lane, const Smoother& s) noexcept
    {
        cur[lane] = s.currentValue;
        target[lane] = s.target;
        step[lane] = s.step;
        count[lane] = (float) s.countdown;
        steps[lane] = (float) s.stepsToTarget;
    }

    void store (int lane, Smoother& s) const noexcept
    {
        s.currentValue = cur[lane];
        s.target = target[lane];
        s.step = step[lane];
        s.countdown = (int) count[lane];
    }

    Float4 chase (Float4 v) noexcept { return advance (v, ~holds (v)); }

    // The same as chase, with its usual case (every lane re-aimed, every ramp longer than one
    // step) taken by a branch, so only that case's arithmetic links one sample's value to the next.
    Float4 chaseMoving (Float4 v) noexcept
    {
        const Int4 still = holds (v);
        if (anyLaneSet (still | (steps <= 1.0f)))
            return advance (v, ~still);
        step = (v - cur) / steps;
        target = v;
        count = steps - 1.0f;
        cur = cur + step;
        return cur;
    }

private:
    // The lanes where v is the target already, as aimSmoother judges it (within FLT_MIN, or
    // within FLT_EPSILON of the larger size). One bound, the larger of the two, gives the same
    // answer: where v or the target is not a number, so is the difference, and it compares false.
    Int4 holds (Float4 v) const noexcept
    {
        const Float4 diff = abs4 (v - target);
        const Float4 larger = maxLanes (abs4 (target), abs4 (v));
        return diff <= maxLanes (FLT_EPSILON * larger, Float4 {} + FLT_MIN);
    }

    // Re-aims the lanes of aim at v, then steps every lane.
    Float4 advance (Float4 v, Int4 aim) noexcept
    {
        // With no lane re-aimed (a held value, as a square wave's) the division and its selects
        // would leave every lane as it is.
        if (anyLaneSet (aim))
        {
            step = select4 (aim, (v - cur) / steps, step);
            target = select4 (aim, v, target);
            count = select4 (aim, steps, count);
        }
        // Counts are whole and never below 0, so count > 0 ? count - 1 : 0 is the larger of count - 1 and 0.
        // A smoother at rest holds current == target, so landing on the target is what it returns.
        count = maxLanes (count - 1.0f, Float4 {});
        cur = select4 (count > 0.0f, cur + step, target);
        return cur;
    }
};

// lfoShape of each lane for one waveform (not Random).
inline Float4 lfoShape4 (int waveform, Float4 x) noexcept
{
    Float4 p = x - floor4 (x); // never below 0 (floor4 (x) <= x), but may round up to 1
    p = select4 (p >= 1.0f, Float4 {}, p);
    switch (waveform)
    {
        case 1: return 1.0f - 4.0f * abs4 (p - 0.5f);
        case 2: return 2.0f * p - 1.0f;
        case 3: return select4 (p < 0.5f, Float4 {} + 1.0f, Float4 {} - 1.0f);
        default: return sin2Pi4 (p);
    }
}

// Rows to columns: afterwards a holds the first lane of each input, b the second, and so on.
forcedinline void transpose4 (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
{
 #if DRAVMOK_SSE
    const __m128 t0 = _mm_unpacklo_ps ((__m128) a, (__m128) b), t1 = _mm_unpacklo_ps ((__m128) c, (__m128) d);
    const __m128 t2 = _mm_unpackhi_ps ((__m128) a, (__m128) b), t3 = _mm_unpackhi_ps ((__m128) c, (__m128) d);
    a = (Float4) _mm_movelh_ps (t0, t1);
    b = (Float4) _mm_movehl_ps (t1, t0);
    c = (Float4) _mm_movelh_ps (t2, t3);
    d = (Float4) _mm_movehl_ps (t3, t2);
 #else
    const Float4 x = a, y = b, z = c, w = d;
    a = Float4 { x[0], y[0], z[0], w[0] };
    b = Float4 { x[1], y[1], z[1], w[1] };
    c = Float4 { x[2], y[2], z[2], w[2] };
    d = Float4 { x[3], y[3], z[3], w[3] };
 #endif
}

// Writes n four-lane values as four channels: lane k of v[j] to out[k][j].
inline void storeLanes (const Float4* v, int n, float* const* out) noexcept
{
    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
        Float4 a = v[j], b = v[j + 1], c = v[j + 2], d = v[j + 3];
        transpose4 (a, b, c, d);
        store4 (out[0] + j, a);
        store4 (out[1] + j, b);
        store4 (out[2] + j, c);
        store4 (out[3] + j, d);
    }
    for (; j < n; ++j)
        for (int k = 0; k < 4; ++k)
            out[k][j] = v[j][k];
}
#endif

// True when every sample is at most bound in size (not-a-number never is).
inline bool allWithin (const float* x, int n, float bound) noexcept
{
    int i = 0, over = 0;
#if DRAVMOK_HAS_FLOAT4
    Int4 outside {};
    for (; i + 4 <= n; i += 4)
        outside |= ~(abs4 (load4 (x + i)) <= bound);
    over = outside[0] | outside[1] | outside[2] | outside[3];
#endif
    for (; i < n; ++i)
        over |= std::abs (x[i]) <= bound ? 0 : 1;
    return over == 0;
}

inline float readParam (const std::atomic<float>* p, float fallback) noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
}

// Aims a smoother at v, leaving a ramp alone when v is the current target within float precision
// (the framework only skips an exactly equal target, which would restart ramps on rounding noise).
inline void aimSmoother (Smoother& s, float v) noexcept
{
    const float target = s.getTargetValue();
    const float diff = std::abs (v - target);
    if (diff <= FLT_MIN || diff <= FLT_EPSILON * juce::jmax (std::abs (v), std::abs (target)))
        return;
    s.setTargetValue (v);
}

inline void setSmoother (Smoother& s, float v) noexcept { s.setCurrentAndTargetValue (v); }

// Steps a smoother n samples as n getNextValue calls would (a settled one does not move), writing
// each sample's value to out where given; the value stays in a register between the steps.
inline void stepGlide (Smoother& s, int n, float* out = nullptr) noexcept
{
    int j = 0;
    if (s.countdown > 0)
    {
        const int moving = juce::jmin (n, s.countdown - 1);
        float cur = s.currentValue;
        const float step = s.step;
        if (out != nullptr)
        {
            // Four at a time: the same additions in the same order, a quarter of the loop's overhead.
            for (; j + 4 <= moving; j += 4)
            {
                const float a = cur + step, b = a + step, c = b + step;
                cur = c + step;
                out[j] = a;
                out[j + 1] = b;
                out[j + 2] = c;
                out[j + 3] = cur;
            }
            for (; j < moving; ++j)
                out[j] = cur += step;
        }
        else
        {
            for (; j < moving; ++j)
                cur += step;
        }
        s.currentValue = cur;
        s.countdown -= moving;
        if (j < n)
            setSmoother (s, s.target);
    }
    if (out != nullptr)
        std::fill (out + j, out + n, s.target);
}

// A ramp of t seconds is floor(fs * t) steps; also snaps the smoother to its target.
inline void setRamp (Smoother& s, float fs, double seconds) { s.reset ((double) fs, seconds); }

inline float softClipCubic (float x) noexcept
{
    const float c = juce::jlimit (-3.0f, 3.0f, x);
    return c * (c * c + 27.0f) / (9.0f * c * c + 27.0f + 0.000001f);
}

inline float finiteOr (float x, float fallback) noexcept { return std::isfinite (x) ? x : fallback; }

// Not finite -> 0, then clamped to +-limit.
inline float sanitise (float x, float limit = 8.0f) noexcept
{
    return std::isfinite (x) ? juce::jlimit (-limit, limit, x) : 0.0f;
}

struct MacroStages
{
    float m0 = 0, m1 = 0, m2 = 0, m3 = 0;
};

inline MacroStages computeMacroStages (float x) noexcept
{
    const float c = clamp01 (x);
    return { smoothstep (c / 0.55f), smoothstep ((c - 0.46f) / 0.24f), smoothstep ((c - 0.68f) / 0.2f),
             smoothstep ((c - 0.86f) / 0.14f) };
}

// Remembers the macro stages of the last swirl value asked for; swirl mostly sits still.
struct MacroStageMemo
{
    const MacroStages& get (float x) noexcept
    {
        if (x != lastX)
        {
            lastX = x;
            stages = computeMacroStages (x);
        }
        return stages;
    }

    float lastX = -1.0f;
    MacroStages stages = computeMacroStages (-1.0f);
};

//==============================================================================
// A mono fractional delay line. Reads and writes follow the framework's delay line exactly
// (same read/write pointer walk and interpolation), but the buffer is a power of two sized to
// the reach of its user, so wrapping is a mask and memory stays small. A read of delay d before
// the sample's write returns the input of d samples ago.
template <bool lagrange>
class FractionalDelay
{
public:
    // Allocates and zero-fills (so the audio thread never touches fresh pages). Message thread.
    void prepare (int maxDelaySamples)
    {
        maxDelay = juce::jmax (1, maxDelaySamples);
        size = juce::nextPowerOfTwo (maxDelay + 4);
        // The ring is followed by a copy of its first three samples, so the neighbours of a read
        // always sit side by side.
        if ((int) buffer.size() != size + 3)
            buffer.assign ((size_t) size + 3, 0.0f);
        mask = size - 1;
        reset();
    }

    void reset() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        readPos = writePos = 0;
    }

    int getMaximumDelay() const noexcept { return maxDelay; }
    size_t getMemoryBytes() const noexcept { return buffer.size() * sizeof (float); }

    float read (float delayInSamples, bool advance) noexcept
    {
        const float d = juce::jlimit (0.0f, (float) maxDelay, delayInSamples);
        int di = (int) d; // d >= 0, so truncation is floor
        float f = d - (float) di;
        const float* s = buffer.data();
        float result;

        if constexpr (lagrange)
        {
            if (di >= 1)
            {
                f += 1.0f;
                --di;
            }
            const float* p = s + ((readPos + di) & mask);
            const float v1 = p[0], v2 = p[1], v3 = p[2], v4 = p[3];
            const float d1 = f - 1.0f, d2 = f - 2.0f, d3 = f - 3.0f;
            const float c1 = -d1 * d2 * d3 / 6.0f;
            const float c2 = d2 * d3 * 0.5f;
            const float c3 = -d1 * d3 * 0.5f;
            const float c4 = d1 * d2 / 6.0f;
            result = v1 * c1 + f * (v2 * c2 + v3 * c3 + v4 * c4);
        }
        else
        {
            const float* p = s + ((readPos + di) & mask);
            const float v1 = p[0], v2 = p[1];
            result = v1 + f * (v2 - v1);
        }

        if (advance)
            readPos = (readPos - 1) & mask;
        return result;
    }

    // A read at a delay that stays put, resolved once: where its neighbours start and their weights.
    struct FixedRead
    {
        int offset = 0;
        float f = 0.0f, c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f;
    };

    FixedRead resolveRead (float delayInSamples) const noexcept
    {
        static_assert (lagrange, "third-order lines only");
        FixedRead r;
        const float d = juce::jlimit (0.0f, (float) maxDelay, delayInSamples);
        r.offset = (int) d;
        r.f = d - (float) r.offset;
        if (r.offset >= 1)
        {
            r.f += 1.0f;
            --r.offset;
        }
        const float d1 = r.f - 1.0f, d2 = r.f - 2.0f, d3 = r.f - 3.0f;
        r.c1 = -d1 * d2 * d3 / 6.0f;
        r.c2 = d2 * d3 * 0.5f;
        r.c3 = -d1 * d3 * 0.5f;
        r.c4 = d1 * d2 / 6.0f;
        return r;
    }

    // The same result as read (delay, true) for the delay r was resolved from.
    float read (const FixedRead& r) noexcept
    {
        const float* p = buffer.data() + ((readPos + r.offset) & mask);
        const float result = p[0] * r.c1 + r.f * (p[1] * r.c2 + p[2] * r.c3 + p[3] * r.c4);
        readPos = (readPos - 1) & mask;
        return result;
    }

    // Ring access for loops that run several lines of one layout side by side, each written once
    // and then read (advancing) once per sample, so the read and write positions stay together.
    float* getRing() noexcept { return buffer.data(); }
    int getRingSize() const noexcept { return size; }
    int getRingMask() const noexcept { return mask; }
    int getWritePosition() const noexcept { return writePos; }
    bool sharesLayoutWith (const FractionalDelay& other) const noexcept
    {
        return size == other.size && maxDelay == other.maxDelay && readPos == writePos
               && writePos == other.writePos && other.readPos == other.writePos;
    }
    void setPositions (int position) noexcept { readPos = writePos = position & mask; }

    void write (float x) noexcept
    {
        buffer[(size_t) writePos] = x;
        if (writePos < 3)
            buffer[(size_t) (size + writePos)] = x;
        writePos = (writePos - 1) & mask;
    }

    // Writes n samples as n write() calls would, moving the read position as n advancing reads
    // would, for a line whose reads are not needed.
    void writeSkippingReads (const float* x, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            write (x[i]);
        readPos = (readPos - n) & mask;
    }

private:
    std::vector<float> buffer;
    int size = 1, mask = 0, readPos = 0, writePos = 0, maxDelay = 1;
};

//==============================================================================
// A second-order section with the framework IIR filter's arithmetic (transposed direct form II,
// coefficients normalised by a0 the same way), so it gives the same samples bit for bit, but
// inlined and with its state and coefficients open for block loops.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s0 = 0.0f, s1 = 0.0f;

    // Takes b0, b1, b2, a0, a1, a2 as the framework's coefficient makers give them.
    void setCoefficients (const std::array<float, 6>& v) noexcept
    {
        const float a0Inv = v[3] != 0.0f ? 1.0f / v[3] : 0.0f;
        b0 = v[0] * a0Inv;
        b1 = v[1] * a0Inv;
        b2 = v[2] * a0Inv;
        a1 = v[4] * a0Inv;
        a2 = v[5] * a0Inv;
    }

    void copyCoefficientsFrom (const Biquad& o) noexcept
    {
        b0 = o.b0;
        b1 = o.b1;
        b2 = o.b2;
        a1 = o.a1;
        a2 = o.a2;
    }

    void reset() noexcept { s0 = s1 = 0.0f; }

    float processSample (float x) noexcept
    {
        const float out = b0 * x + s0;
        s0 = (b1 * x) - (a1 * out) + s1;
        s1 = (b2 * x) - (a2 * out);
        return out;
    }

    void process (float* data, int n) noexcept
    {
        const float c0 = b0, c1 = b1, c2 = b2, c3 = a1, c4 = a2;
        float z0 = s0, z1 = s1;
        for (int i = 0; i < n; ++i)
        {
            const float x = data[i];
            const float out = c0 * x + z0;
            z0 = (c1 * x) - (c3 * out) + z1;
            z1 = (c2 * x) - (c4 * out);
            data[i] = out;
        }
        s0 = z0;
        s1 = z1;
    }
};

#if DRAVMOK_HAS_FLOAT4
// Drives filters in four lanes as a two-stage pipeline over n samples: lanes 0-1 take sample i while
// lanes 2-3 take what lanes 0-1 gave for sample i - 1. step(in, active) advances the lanes set in
// active (the others keep their state); feed(i, previous) builds the lanes' input for sample i
// (i == n: only lanes 2-3 matter) from the previous step's output; emit(i, out) takes sample i's
// result from lanes 2-3.
template <typename Step, typename Feed, typename Emit>
forcedinline void runLanePipeline (int n, Step&& step, Feed&& feed, Emit&& emit) noexcept
{
    if (n < 1)
        return;
    const Int4 firstStage { -1, -1, 0, 0 }, secondStage { 0, 0, -1, -1 }, bothStages { -1, -1, -1, -1 };
    Float4 out = step (feed (0, Float4 {}), firstStage);
    for (int i = 1; i < n; ++i)
    {
        out = step (feed (i, out), bothStages);
        emit (i - 1, out);
    }
    emit (n - 1, step (feed (n, out), secondStage));
}
#endif

// Sections in series on a stereo pair: first[c] then second[c] on channel c. With vector code the
// four filters run side by side, the second pair one sample behind the first; every filter still
// takes the same steps on the same values, so the samples are those of running them one by one.
inline void processSeriesStereo (Biquad* first, Biquad* second, float* L, float* R, int n) noexcept
{
#if DRAVMOK_HAS_FLOAT4
    const Float4 B0 { first[0].b0, first[1].b0, second[0].b0, second[1].b0 };
    const Float4 B1 { first[0].b1, first[1].b1, second[0].b1, second[1].b1 };
    const Float4 B2 { first[0].b2, first[1].b2, second[0].b2, second[1].b2 };
    const Float4 A1 { first[0].a1, first[1].a1, second[0].a1, second[1].a1 };
    const Float4 A2 { first[0].a2, first[1].a2, second[0].a2, second[1].a2 };
    Float4 S0 { first[0].s0, first[1].s0, second[0].s0, second[1].s0 };
    Float4 S1 { first[0].s1, first[1].s1, second[0].s1, second[1].s1 };
    runLanePipeline (
        n,
        [&] (Float4 in, Int4 active) noexcept {
            const Float4 out = B0 * in + S0;
            S0 = select4 (active, (B1 * in) - (A1 * out) + S1, S0);
            S1 = select4 (active, (B2 * in) - (A2 * out), S1);
            return out;
        },
        [&] (int i, Float4 previous) noexcept {
            return i < n ? Float4 { L[i], R[i], previous[0], previous[1] } : Float4 { 0.0f, 0.0f, previous[0], previous[1] };
        },
        [&] (int i, Float4 out) noexcept {
            L[i] = out[2];
            R[i] = out[3];
        });

    first[0].s0 = S0[0];
    first[1].s0 = S0[1];
    second[0].s0 = S0[2];
    second[1].s0 = S0[3];
    first[0].s1 = S1[0];
    first[1].s1 = S1[1];
    second[0].s1 = S1[2];
    second[1].s1 = S1[3];
#else
    first[0].process (L, n);
    first[1].process (R, n);
    second[0].process (L, n);
    second[1].process (R, n);
#endif
}

// The framework's topology-preserving state-variable filter for one or two channels (same
// coefficient formulas and per-sample steps), giving its low-pass and high-pass outputs together.
struct TptFilter
{
    float g = 0.0f, h = 1.0f, R2 = 0.0f;
    float s1[2] {}, s2[2] {};
    double sampleRate = 44100.0;
    float resonance = 0.70710678f, cutoff = -1.0f;

    void prepare (double rate, float newResonance) noexcept
    {
        sampleRate = rate;
        resonance = newResonance;
        cutoff = -1.0f;
        reset();
    }

    void setCutoffFrequency (float hz) noexcept
    {
        if (hz == cutoff)
            return; // the same frequency gives the same coefficients
        cutoff = hz;
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * hz / sampleRate));
        R2 = static_cast<float> (1.0 / resonance);
        h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
    }

    void reset() noexcept
    {
        s1[0] = s1[1] = s2[0] = s2[1] = 0.0f;
    }

    // One step of channel ch; yHP and yLP are the high-pass and low-pass outputs.
    void step (int ch, float x, float& yHP, float& yLP) noexcept
    {
        float& ls1 = s1[ch];
        float& ls2 = s2[ch];
        yHP = h * (x - ls1 * (g + R2) - ls2);
        const float yBP = yHP * g + ls1;
        ls1 = yHP * g + yBP;
        yLP = yBP * g + ls2;
        ls2 = yBP * g + yLP;
    }
};

using LagrangeDelay = FractionalDelay<true>;
using LinearDelay = FractionalDelay<false>;

// Linear-interpolated reads along a ring (a FractionalDelay's, read through getRing): sample k of
// m reads ring[(at - k + back[k]) & mask] and the sample after it, weighted by frac[k], with a
// single read's arithmetic; four samples' places are worked out at a time.
inline void readRingRun (const float* ring, int at, int mask, const int* back, const float* frac, int m, float* y) noexcept
{
    int k = 0;
#if DRAVMOK_HAS_FLOAT4
    Int4 place = (Int4 {} + at) - Int4 { 0, 1, 2, 3 };
    for (; k + 4 <= m; k += 4, place -= 4)
    {
        Int4 b;
        std::memcpy (&b, back + k, sizeof (b));
        const Int4 i = (place + b) & mask;
        const float *p0 = ring + i[0], *p1 = ring + i[1], *p2 = ring + i[2], *p3 = ring + i[3];
        const Float4 v1 { p0[0], p1[0], p2[0], p3[0] }, v2 { p0[1], p1[1], p2[1], p3[1] };
        store4 (y + k, v1 + load4 (frac + k) * (v2 - v1));
    }
#endif
    for (; k < m; ++k)
    {
        const float* p = ring + ((at - k + back[k]) & mask);
        y[k] = p[0] + frac[k] * (p[1] - p[0]);
    }
}

//==============================================================================
// LFO shapes, tap tables and tempo divisions.
enum Waveform { sine = 0, triangle, saw, square, randomWave };

inline float lfoShape (int waveform, float x) noexcept
{
    const float p = frac (x);
    switch (waveform)
    {
        case triangle: return 1.0f - 4.0f * std::abs (p - 0.5f);
        case saw: return 2.0f * p - 1.0f;
        case square: return p < 0.5f ? 1.0f : -1.0f;
        default: return sin2Pi (p);
    }
}

inline float tapPolarity (int waveform, int tap) noexcept
{
    if (waveform == square && (tap == 1 || tap == 3))
        return -1.0f;
    if (waveform == saw && (tap == 1 || tap == 2))
        return -1.0f;
    return 1.0f;
}

float quadTapPhaseOffset (int waveform, int engine, int tap) noexcept;
float baseDelayForWaveform (int waveform) noexcept;
float stereoSpreadForWaveform (int waveform) noexcept;
float tempoSyncedRateHz (double bpm, int divisionIndex) noexcept;
int divisionIndexFromValue (float v) noexcept;
} // namespace dravmok
