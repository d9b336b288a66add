// The series behind the block functions, written once for every width of lanes: BlockMath.h
// includes this inside its namespace, and again inside the eight-lane region (BlockMathWide.cpp)
// so the same arithmetic is built for four doubles side by side. No include guard on purpose.

constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
constexpr double log2e = 1.4426950408889634;
constexpr double ln2Hi = 6.93147180369123816490e-01; // few enough bits that k * ln2Hi is exact
constexpr double ln2Lo = 1.90821492927058770002e-10;

// y split as k ln2 + r with |r| <= ln2 / 2: t holds k in its low bits (see pow2FromShifted) and
// e^r = 1 + r q, q by the series to the 12th power of r (the rest is below 2e-16).
template <typename D>
struct ReducedExp
{
    D t, r, q;
};

template <typename D>
ReducedExp<D> reduceExp (D y) noexcept
{
    const D t = y * log2e + roundingShift;
    const D k = t - roundingShift;
    const D r = (y - k * ln2Hi) - k * ln2Lo;
    D q = r * 2.08767569878681e-09 + 2.505210838544172e-08;
    q = q * r + 2.755731922398589e-07;
    q = q * r + 2.7557319223985893e-06;
    q = q * r + 2.48015873015873e-05;
    q = q * r + 0.0001984126984126984;
    q = q * r + 0.001388888888888889;
    q = q * r + 0.008333333333333333;
    q = q * r + 0.041666666666666664;
    q = q * r + 0.16666666666666666;
    q = q * r + 0.5;
    q = q * r + 1.0;
    return { t, r, q };
}

// e^y for y between -700 and 700, to within a few double ulps.
template <typename D>
D expD (D y) noexcept
{
    const auto e = reduceExp (y);
    return (e.q * e.r + 1.0) * pow2FromShifted (e.t);
}

// tanh in double: -(e^-2|x| - 1) / (e^-2|x| + 1), the exponential less one taken without losing
// digits near zero; past 20 the value is 1 in any float. Not-a-number stays not-a-number.
template <typename D>
D tanhD (D x) noexcept
{
    const D a = absD (x);
    const auto e = reduceExp (-2.0 * selectD (a > 20.0, D {} + 20.0, a));
    const D s = pow2FromShifted (e.t);
    const D em1 = s * (e.q * e.r) + (s - 1.0); // e^y - 1
    return copySignD (em1 / (2.0 + em1), x);
}

// 10^y, for a gain from decibels (y = dB / 20).
template <typename D>
D exp10D (D y) noexcept
{
    return expD (y * 2.302585092994046);
}

// tan(a) for a between 0 and pi/2: sine and cosine series on a or on pi/2 - a, whichever is at
// most pi/4, so neither loses digits.
template <typename D>
D tanD (D a) noexcept
{
    const D z = selectD (a <= 0.78539816339744831, a, (1.5707963267948966 - a) + 6.12323399573676603587e-17);
    const D z2 = z * z;
    const D s = z + z * z2 * (-0.16666666666666666 + z2 * (0.008333333333333333 + z2 * (-0.0001984126984126984 + z2 * (2.7557319223985893e-06 + z2 * (-2.505210838544172e-08 + z2 * (1.6059043836821613e-10 + z2 * (-7.647163731819816e-13 + z2 * 2.8114572543455206e-15)))))));
    const D c = 1.0 + z2 * (-0.5 + z2 * (0.041666666666666664 + z2 * (-0.001388888888888889 + z2 * (2.48015873015873e-05 + z2 * (-2.755731922398589e-07 + z2 * (2.08767569878681e-09 + z2 * (-1.1470745597729725e-11 + z2 * (4.779477332387385e-14 + z2 * -1.5619206968586225e-16))))))));
    const auto below = a <= 0.78539816339744831;
    return selectD (below, s, c) / selectD (below, c, s);
}
