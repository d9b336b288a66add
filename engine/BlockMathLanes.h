// The lane helpers behind the series in BlockMathKernels.h, for the vector type LaneD that the
// includer names (with LaneI, what its lane comparisons give, and LaneU, its lanes as unsigned
// 64-bit integers). Included once for each width of lanes, so no include guard.

inline LaneD selectD (LaneI mask, LaneD a, LaneD b) noexcept
{
    return (LaneD) (((LaneI) a & mask) | ((LaneI) b & ~mask));
}

inline LaneD absD (LaneD x) noexcept { return (LaneD) ((LaneU) x & 0x7fffffffffffffffULL); }

// The size of m with the sign of s.
inline LaneD copySignD (LaneD m, LaneD s) noexcept
{
    return (LaneD) (((LaneU) m & 0x7fffffffffffffffULL) | ((LaneU) s & 0x8000000000000000ULL));
}

// 2^k for the integer k held in the low bits of t = k + 1.5 * 2^52 (|k| < 1023).
inline LaneD pow2FromShifted (LaneD t) noexcept { return (LaneD) (((LaneU) t + 1023) << 52); }
