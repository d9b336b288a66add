#include "engine/BlockMath.h"

#if DRAVMOK_EIGHT_LANES
 #include <immintrin.h>

DRAVMOK_BEGIN_EIGHT_LANES
namespace dravmok
{
namespace blockmath
{
namespace
{
namespace wide
{
using Double4 = double __attribute__ ((vector_size (32)));
using Int64x4 = decltype (Double4 {} < Double4 {});
using UInt64x4 = unsigned long long __attribute__ ((vector_size (32)));

inline Double4 selectD (Int64x4 mask, Double4 a, Double4 b) noexcept
{
    return (Double4) (((Int64x4) a & mask) | ((Int64x4) b & ~mask));
}

inline Double4 absD (Double4 x) noexcept { return (Double4) ((UInt64x4) x & 0x7fffffffffffffffULL); }

inline Double4 copySignD (Double4 m, Double4 s) noexcept
{
    return (Double4) (((UInt64x4) m & 0x7fffffffffffffffULL) | ((UInt64x4) s & 0x8000000000000000ULL));
}

inline Double4 pow2FromShifted (Double4 t) noexcept { return (Double4) (((UInt64x4) t + 1023) << 52); }

 #include "engine/BlockMathKernels.h"

// f over n floats in place, four at a time; a short end is worked in a padded group of four
// (each value's result depends on it alone).
template <typename Fn>
inline void mapBlock4 (float* x, int n, Fn&& f) noexcept
{
    int k = 0;
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps (x + k, _mm256_cvtpd_ps ((__m256d) f ((Double4) _mm256_cvtps_pd (_mm_loadu_ps (x + k)))));
    if (k < n)
    {
        float t[4] = {};
        std::memcpy (t, x + k, sizeof (float) * (size_t) (n - k));
        _mm_storeu_ps (t, _mm256_cvtpd_ps ((__m256d) f ((Double4) _mm256_cvtps_pd (_mm_loadu_ps (t)))));
        std::memcpy (x + k, t, sizeof (float) * (size_t) (n - k));
    }
}

struct Tanh
{
    Double4 operator() (Double4 v) const noexcept { return tanhD (v); }
};

struct Exp10
{
    Double4 operator() (Double4 v) const noexcept { return exp10D (v); }
};
} // namespace wide
} // namespace

void tanhBlockWide (float* x, int n) noexcept
{
    wide::mapBlock4 (x, n, wide::Tanh {});
}

void exp10BlockWide (float* x, int n) noexcept
{
    wide::mapBlock4 (x, n, wide::Exp10 {});
}

void svfGainBlockWide (const float* hz, float* g, int n, double sampleRate) noexcept
{
    // tan(pi hz / rate) for each cutoff, as svfGainBlock works it.
    constexpr double pi = 3.141592653589793;
    int k = 0;
    for (; k < n; k += 4)
    {
        float h[4] = {};
        const int m = n - k < 4 ? n - k : 4;
        std::memcpy (h, hz + k, sizeof (float) * (size_t) m);
        const wide::Double4 a = (wide::Double4) _mm256_cvtps_pd (_mm_loadu_ps (h)) * pi / sampleRate;
        float out[4];
        _mm_storeu_ps (out, _mm256_cvtpd_ps ((__m256d) wide::tanD (a)));
        std::memcpy (g + k, out, sizeof (float) * (size_t) m);
    }
}
} // namespace blockmath
} // namespace dravmok
DRAVMOK_END_EIGHT_LANES

// The sixteen-lane builds: eight doubles side by side, the same series.
DRAVMOK_BEGIN_SIXTEEN_LANES
namespace dravmok
{
namespace blockmath
{
namespace
{
namespace sixteen
{
using Double8 = double __attribute__ ((vector_size (64)));
using Int64x8 = decltype (Double8 {} < Double8 {});
using UInt64x8 = unsigned long long __attribute__ ((vector_size (64)));

inline Double8 selectD (Int64x8 mask, Double8 a, Double8 b) noexcept
{
    return (Double8) (((Int64x8) a & mask) | ((Int64x8) b & ~mask));
}

inline Double8 absD (Double8 x) noexcept { return (Double8) ((UInt64x8) x & 0x7fffffffffffffffULL); }

inline Double8 copySignD (Double8 m, Double8 s) noexcept
{
    return (Double8) (((UInt64x8) m & 0x7fffffffffffffffULL) | ((UInt64x8) s & 0x8000000000000000ULL));
}

inline Double8 pow2FromShifted (Double8 t) noexcept { return (Double8) (((UInt64x8) t + 1023) << 52); }

 #include "engine/BlockMathKernels.h"

// f over n floats in place, eight at a time; a short end is worked in a padded group of eight.
template <typename Fn>
inline void mapBlock8 (float* x, int n, Fn&& f) noexcept
{
    int k = 0;
    for (; k + 8 <= n; k += 8)
        _mm256_storeu_ps (x + k, _mm512_cvtpd_ps ((__m512d) f ((Double8) _mm512_cvtps_pd (_mm256_loadu_ps (x + k)))));
    if (k < n)
    {
        float t[8] = {};
        std::memcpy (t, x + k, sizeof (float) * (size_t) (n - k));
        _mm256_storeu_ps (t, _mm512_cvtpd_ps ((__m512d) f ((Double8) _mm512_cvtps_pd (_mm256_loadu_ps (t)))));
        std::memcpy (x + k, t, sizeof (float) * (size_t) (n - k));
    }
}

struct Tanh
{
    Double8 operator() (Double8 v) const noexcept { return tanhD (v); }
};

struct Exp10
{
    Double8 operator() (Double8 v) const noexcept { return exp10D (v); }
};
} // namespace sixteen
} // namespace

void tanhBlockSixteen (float* x, int n) noexcept
{
    sixteen::mapBlock8 (x, n, sixteen::Tanh {});
}

void exp10BlockSixteen (float* x, int n) noexcept
{
    sixteen::mapBlock8 (x, n, sixteen::Exp10 {});
}

void svfGainBlockSixteen (const float* hz, float* g, int n, double sampleRate) noexcept
{
    constexpr double pi = 3.141592653589793;
    for (int k = 0; k < n; k += 8)
    {
        float h[8] = {};
        const int m = n - k < 8 ? n - k : 8;
        std::memcpy (h, hz + k, sizeof (float) * (size_t) m);
        const sixteen::Double8 a = (sixteen::Double8) _mm512_cvtps_pd (_mm256_loadu_ps (h)) * pi / sampleRate;
        float out[8];
        _mm256_storeu_ps (out, _mm512_cvtpd_ps ((__m512d) sixteen::tanD (a)));
        std::memcpy (g + k, out, sizeof (float) * (size_t) m);
    }
}
} // namespace blockmath
} // namespace dravmok
DRAVMOK_END_SIXTEEN_LANES
#endif
