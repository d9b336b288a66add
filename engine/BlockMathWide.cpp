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
using LaneD = Double4;
using LaneI = decltype (Double4 {} < Double4 {});
using LaneU = unsigned long long __attribute__ ((vector_size (32)));
 #include "engine/BlockMathLanes.h"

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
using LaneD = Double8;
using LaneI = decltype (Double8 {} < Double8 {});
using LaneU = unsigned long long __attribute__ ((vector_size (64)));
 #include "engine/BlockMathLanes.h"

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
