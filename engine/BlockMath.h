#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/EngineMath.h"

#if defined(__GNUC__) || defined(__clang__)
 #if DRAVMOK_SSE2
  #include <emmintrin.h>
 #endif
#endif

// Transcendental functions over blocks of floats, worked in double precision and rounded once to
// float: two values side by side where the compiler has vectors, one at a time otherwise, with the
// same operations (and so the same results) either way.
namespace dravmok
{
namespace blockmath
{
#if defined(__GNUC__) || defined(__clang__)
 #define DRAVMOK_HAS_DOUBLE2 1
using Double2 = double __attribute__ ((vector_size (16)));
namespace lanes2
{
using LaneD = Double2;
using LaneI = decltype (Double2 {} < Double2 {});
using LaneU = unsigned long long __attribute__ ((vector_size (16)));
 #include "engine/BlockMathLanes.h"
} // namespace lanes2
using lanes2::selectD;
using lanes2::absD;
using lanes2::copySignD;
using lanes2::pow2FromShifted;
#endif

inline double selectD (bool mask, double a, double b) noexcept { return mask ? a : b; }
inline double absD (double x) noexcept { return std::abs (x); }
inline double copySignD (double m, double s) noexcept { return std::copysign (m, s); }

inline double pow2FromShifted (double t) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &t, sizeof (bits));
    const std::uint64_t scaled = (bits + 1023) << 52;
    double r;
    std::memcpy (&r, &scaled, sizeof (r));
    return r;
}

#include "engine/BlockMathKernels.h"

// f over n floats in place, two at a time where there are vectors.
template <typename Fn>
inline void mapBlock (float* x, int n, Fn&& f) noexcept
{
    int k = 0;
#if DRAVMOK_HAS_DOUBLE2
    for (; k + 2 <= n; k += 2)
    {
 #if DRAVMOK_SSE2
        const Double2 v = (Double2) _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) (x + k))));
        _mm_storel_epi64 ((__m128i*) (x + k), _mm_castps_si128 (_mm_cvtpd_ps ((__m128d) f (v))));
 #else
        const Double2 y = f (Double2 { (double) x[k], (double) x[k + 1] });
        x[k] = (float) y[0];
        x[k + 1] = (float) y[1];
 #endif
    }
#endif
    for (; k < n; ++k)
        x[k] = (float) f ((double) x[k]);
}

// The gain g = tan(pi hz / rate) of a state-variable filter for each of n cutoffs.
inline void svfGainBlock (const float* hz, float* g, int n, double sampleRate) noexcept
{
    constexpr double pi = 3.141592653589793;
    int k = 0;
#if DRAVMOK_HAS_DOUBLE2
    for (; k + 2 <= n; k += 2)
    {
        const Double2 t = tanD (Double2 { pi * hz[k] / sampleRate, pi * hz[k + 1] / sampleRate });
        g[k] = (float) t[0];
        g[k + 1] = (float) t[1];
    }
#endif
    for (; k < n; ++k)
        g[k] = (float) tanD (pi * hz[k] / sampleRate);
}

// tanh of each of n values in place.
inline void tanhBlock (float* x, int n) noexcept
{
    mapBlock (x, n, [] (auto v) noexcept { return tanhD (v); });
}

// 10^x of each of n values in place (gains from decibels over 20).
inline void exp10Block (float* x, int n) noexcept
{
    mapBlock (x, n, [] (auto v) noexcept { return exp10D (v); });
}

// Eight-lane versions of the three above (four doubles side by side, BlockMathWide.cpp), for
// processors with AVX2 only: the same operations on each value, so the same results to the bit.
void tanhBlockWide (float* x, int n) noexcept;
void exp10BlockWide (float* x, int n) noexcept;
void svfGainBlockWide (const float* hz, float* g, int n, double sampleRate) noexcept;

// Sixteen-lane versions (eight doubles side by side), for processors with AVX-512; the same bits again.
void tanhBlockSixteen (float* x, int n) noexcept;
void exp10BlockSixteen (float* x, int n) noexcept;
void svfGainBlockSixteen (const float* hz, float* g, int n, double sampleRate) noexcept;

// The block functions with the eight-lane version picked where `wide` says the CPU has it, and the
// sixteen-lane one where `sixteen` says so too.
inline void tanhBlock (float* x, int n, bool wide, bool sixteen = false) noexcept
{
#if DRAVMOK_EIGHT_LANES
    if (wide && sixteen)
        return tanhBlockSixteen (x, n);
    if (wide)
        return tanhBlockWide (x, n);
#endif
    (void) wide;
    (void) sixteen;
    tanhBlock (x, n);
}

inline void exp10Block (float* x, int n, bool wide, bool sixteen = false) noexcept
{
#if DRAVMOK_EIGHT_LANES
    if (wide && sixteen)
        return exp10BlockSixteen (x, n);
    if (wide)
        return exp10BlockWide (x, n);
#endif
    (void) wide;
    (void) sixteen;
    exp10Block (x, n);
}

inline void svfGainBlock (const float* hz, float* g, int n, double sampleRate, bool wide, bool sixteen = false) noexcept
{
#if DRAVMOK_EIGHT_LANES
    if (wide && sixteen)
        return svfGainBlockSixteen (hz, g, n, sampleRate);
    if (wide)
        return svfGainBlockWide (hz, g, n, sampleRate);
#endif
    (void) wide;
    (void) sixteen;
    svfGainBlock (hz, g, n, sampleRate);
}
} // namespace blockmath
} // namespace dravmok
