// The block functions the output stages run on: within the library's own error of its results
// (up to two float ulps for tanh, one for 10^x) or equal to them (the filter gains), and the same whether a value is worked in a
// vector pair or on its own (a block's odd last value is worked alone).
#include "engine/BlockMath.h"
#include "support/LanePaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <limits>
#include <vector>

using namespace dravmok;

namespace
{
std::int32_t orderedBits (float x)
{
    std::int32_t b;
    std::memcpy (&b, &x, sizeof (b));
    return b < 0 ? std::numeric_limits<std::int32_t>::min() - b : b;
}

int ulpsApart (float a, float b)
{
    return std::abs (orderedBits (a) - orderedBits (b));
}

// Values from lo to hi in steps, plus the same again shifted by one place so each value is worked
// once in a pair and once alone.
std::vector<float> sweep (float lo, float hi, int count)
{
    std::vector<float> v;
    for (int i = 0; i < count; ++i)
        v.push_back (lo + (hi - lo) * (float) i / (float) (count - 1));
    return v;
}

template <typename Block, typename Reference>
void expectCloseAndPairIndependent (const std::vector<float>& in, Block&& block, Reference&& reference, int maxUlps)
{
    auto even = in;
    block (even.data(), (int) even.size());
    auto odd = in;
    block (odd.data() + 1, (int) odd.size() - 1);
    odd[0] = even[0];
    for (size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_EQ (orderedBits (even[i]), orderedBits (odd[i])) << "at " << in[i];
        ASSERT_LE (ulpsApart (even[i], reference (in[i])), maxUlps) << "at " << in[i];
    }
}
} // namespace

TEST (BlockMath, TanhWithinTwoUlpsOfTheLibrary)
{
    auto in = sweep (-12.0f, 12.0f, 200001);
    for (float x : { 0.0f, -0.0f, 1.0e-30f, -1.0e-8f, 0.015624f, 0.015626f, 9.5f, 20.5f, 1.0e6f, -1.0e30f })
        in.push_back (x);
    expectCloseAndPairIndependent (in, [] (float* x, int n) { blockmath::tanhBlock (x, n); }, [] (float x) { return std::tanh (x); }, 2);

    float special[4] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 0.5f };
    blockmath::tanhBlock (special, 4);
    EXPECT_TRUE (std::isnan (special[0]));
    EXPECT_EQ (special[1], 1.0f);
    EXPECT_EQ (special[2], -1.0f);

    float zeros[3] = { 0.0f, -0.0f, 0.0f };
    blockmath::tanhBlock (zeros, 3);
    EXPECT_FALSE (std::signbit (zeros[0]));
    EXPECT_TRUE (std::signbit (zeros[1]));
    EXPECT_FALSE (std::signbit (zeros[2]));
}

TEST (BlockMath, TenToTheXWithinAnUlpOfTheLibrary)
{
    const auto in = sweep (-6.0f, 2.0f, 200001);
    expectCloseAndPairIndependent (in, [] (float* x, int n) { blockmath::exp10Block (x, n); }, [] (float y) { return std::pow (10.0f, y); }, 1);
}

TEST (BlockMath, FilterGainsEqualTheLibraryTangent)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto hz = sweep (10.0f, (float) std::min (20000.0, 0.48 * rate), 100001);
        std::vector<float> g (hz.size()), alone (hz.size());
        blockmath::svfGainBlock (hz.data(), g.data(), (int) hz.size(), rate);
        blockmath::svfGainBlock (hz.data() + 1, alone.data() + 1, (int) hz.size() - 1, rate);
        for (size_t i = 1; i < hz.size(); ++i)
        {
            const auto expected = static_cast<float> (std::tan (3.141592653589793 * hz[i] / rate));
            ASSERT_EQ (g[i], expected) << rate << " Hz rate, cutoff " << hz[i];
            ASSERT_EQ (alone[i], expected) << rate << " Hz rate, cutoff " << hz[i];
        }
    }
}

// The eight-lane versions (and the sixteen-lane ones where the CPU has them) work each value with
// the same operations: the same bits as the baseline, specials and every block length (so every
// short end) included.
TEST (BlockMath, EightLaneBlocksGiveTheBaselineValues)
{
    if (! cpuHasEightLanes())
        GTEST_SKIP() << "no eight-lane paths in this build or on this CPU";
    auto paths = testsupport::lanePaths();
    paths.erase (paths.begin()); // each is compared with the baseline

    auto in = sweep (-30.0f, 30.0f, 40001);
    for (float x : { 0.0f, -0.0f, 1.0e-30f, -1.0e-8f, 20.5f, -1.0e30f, std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        in.push_back (x);
    const auto expectSame = [] (const std::vector<float>& a, const std::vector<float>& b, const char* what) {
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ (orderedBits (a[i]), orderedBits (b[i])) << what << " at " << i;
    };
    for (int length : { 1, 2, 3, 5, 7, 9, 32, (int) in.size() })
    {
        const std::vector<float> part (in.end() - length, in.end());
        for (bool tenToTheX : { false, true })
        {
            auto narrow = part;
            if (tenToTheX)
                for (auto& x : narrow)
                    x = juce::jlimit (-40.0f, 40.0f, x * 0.2f);
            const auto given = narrow;
            const auto run = [tenToTheX, length] (std::vector<float>& v, bool wide, bool sixteen) {
                if (tenToTheX)
                    blockmath::exp10Block (v.data(), length, wide, sixteen);
                else
                    blockmath::tanhBlock (v.data(), length, wide, sixteen);
            };
            run (narrow, false, false);
            for (const auto& lanes : paths)
            {
                auto other = given;
                run (other, lanes.wide, lanes.sixteen);
                expectSame (narrow, other, (juce::String (tenToTheX ? "10^x, " : "tanh, ") + lanes.name).toRawUTF8());
            }
        }
    }

    for (double rate : { 44100.0, 48000.0, 192000.0 })
    {
        const auto hz = sweep (10.0f, (float) std::min (20000.0, 0.48 * rate), 20003);
        for (int length : { 1, 3, 6, 9, (int) hz.size() })
        {
            std::vector<float> narrow ((size_t) length);
            blockmath::svfGainBlock (hz.data(), narrow.data(), length, rate, false);
            for (const auto& lanes : paths)
            {
                std::vector<float> other ((size_t) length);
                blockmath::svfGainBlock (hz.data(), other.data(), length, rate, lanes.wide, lanes.sixteen);
                expectSame (narrow, other, (juce::String ("filter gain, ") + lanes.name).toRawUTF8());
            }
        }
    }
}
