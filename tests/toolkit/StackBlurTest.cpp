#include "toolkit/StackBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{
// The image's bytes as planes: [channel][y][x].
using Planes = std::vector<std::vector<int>>;

Planes readPlanes (const juce::Image& image)
{
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    Planes planes ((size_t) bitmap.pixelStride, std::vector<int> ((size_t) (bitmap.width * bitmap.height)));
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            for (int c = 0; c < bitmap.pixelStride; ++c)
                planes[(size_t) c][(size_t) (y * bitmap.width + x)] = bitmap.getPixelPointer (x, y)[c];
    return planes;
}

juce::Image randomImage (juce::Image::PixelFormat format, int w, int h, juce::int64 seed)
{
    juce::Image image (format, w, h, false, juce::SoftwareImageType());
    juce::Random random (seed);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bitmap.pixelStride; ++c)
                bitmap.getPixelPointer (x, y)[c] = (juce::uint8) random.nextInt (256);
    return image;
}

// One pass of the plain weighted average: weights r + 1 - |k| for offsets -r .. r, pixels past
// the edge repeat the edge pixel, the sum divided by (r + 1)^2 and truncated.
std::vector<int> referencePass (const std::vector<int>& plane, int w, int h, int r, bool horizontal)
{
    std::vector<int> out (plane.size());
    const auto length = horizontal ? w : h;
    const auto weightTotal = (r + 1) * (r + 1);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            long sum = 0;
            for (int k = -r; k <= r; ++k)
            {
                const auto pos = std::clamp ((horizontal ? x : y) + k, 0, length - 1);
                const auto v = horizontal ? plane[(size_t) (y * w + pos)] : plane[(size_t) (pos * w + x)];
                sum += (long) (r + 1 - std::abs (k)) * v;
            }
            out[(size_t) (y * w + x)] = (int) (sum / weightTotal);
        }
    return out;
}

Planes referenceBlur (Planes planes, int w, int h, int r)
{
    for (auto& plane : planes)
        plane = referencePass (referencePass (plane, w, h, r, true), w, h, r, false);
    return planes;
}

// The lowest and highest of (a - b) over every channel of every pixel.
std::pair<int, int> differenceRange (const Planes& a, const Planes& b)
{
    std::pair<int, int> range { 0, 0 };
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
        {
            range.first = std::min (range.first, a[c][i] - b[c][i]);
            range.second = std::max (range.second, a[c][i] - b[c][i]);
        }
    return range;
}

void blur (juce::Image& image, int radius)
{
    switch (image.getFormat())
    {
        case juce::Image::SingleChannel: stackBlurSingleChannel (image, radius); break;
        case juce::Image::RGB:           stackBlurRGB (image, radius); break;
        case juce::Image::ARGB:          stackBlurARGB (image, radius); break;
        case juce::Image::UnknownFormat:
        default:                         FAIL();
    }
}

struct BlurCase
{
    juce::Image::PixelFormat format;
    int width, height, radius;
};

// Blurs a random image per case and checks it lies 0 to `maxAbove` units above the reference.
template <size_t N>
void expectAboveReferenceBy (const BlurCase (&cases)[N], int maxAbove, juce::int64 seed)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " r" + juce::String (c.radius));
        auto image = randomImage (c.format, c.width, c.height, seed++);
        const auto expected = referenceBlur (readPlanes (image), c.width, c.height, c.radius);

        blur (image, c.radius);
        const auto [low, high] = differenceRange (readPlanes (image), expected);
        EXPECT_EQ (low, 0);
        EXPECT_LE (high, maxAbove);
    }
}
} // namespace

// The tables divide a window sum by its weight total rounding at most one unit up, so one pass
// lies 0 or 1 unit above the truncated plain average. A one-pixel-high (or -wide) image isolates
// the horizontal (or vertical) pass: the other pass then sees a constant line and keeps it.
TEST (StackBlur, EachPassIsThePlainWeightedAverageWithinOneUnit)
{
    const BlurCase cases[] = {
        { juce::Image::SingleChannel, 37, 1, 2 },
        { juce::Image::SingleChannel, 1, 40, 18 },
        { juce::Image::RGB, 29, 1, 5 },
        { juce::Image::RGB, 1, 3, 9 }, // shorter than the window
        { juce::Image::ARGB, 60, 1, 52 },
        { juce::Image::ARGB, 1, 45, 100 },
        { juce::Image::ARGB, 300, 1, 254 },
    };

    expectAboveReferenceBy (cases, 1, 1);
}

// Both passes together: the first pass's extra unit can carry into the second, so the result
// lies 0 to 2 units above the reference of two truncated passes, never below it.
TEST (StackBlur, BothPassesStayWithinTheRoundingOfEachPass)
{
    const BlurCase cases[] = {
        { juce::Image::SingleChannel, 37, 23, 2 },
        { juce::Image::RGB, 29, 17, 5 },
        { juce::Image::RGB, 3, 40, 9 },
        { juce::Image::ARGB, 33, 27, 4 },
        { juce::Image::ARGB, 16, 9, 52 },
        { juce::Image::ARGB, 70, 6, 254 },
    };

    expectAboveReferenceBy (cases, 2, 50);
}

// Where the weight total is a power of two the tables divide exactly, so the window and edge
// handling must agree with the reference to the unit.
TEST (StackBlur, IsExactWhereTheWeightTotalIsAPowerOfTwo)
{
    juce::int64 seed = 100;
    for (const auto radius : { 1, 3, 7, 15 })
    {
        SCOPED_TRACE (radius);
        auto image = randomImage (juce::Image::ARGB, 21, 19, seed++);
        const auto expected = referenceBlur (readPlanes (image), 21, 19, radius);
        stackBlurARGB (image, radius);
        EXPECT_EQ (readPlanes (image), expected);
    }
}

TEST (StackBlur, LeavesOtherFormatsAndZeroRadiiAlone)
{
    auto argb = randomImage (juce::Image::ARGB, 12, 10, 7);
    auto single = randomImage (juce::Image::SingleChannel, 12, 10, 8);
    const auto argbBefore = readPlanes (argb);
    const auto singleBefore = readPlanes (single);

    stackBlurSingleChannel (argb, 4);
    stackBlurRGB (argb, 4);
    stackBlurARGB (single, 4);
    stackBlurARGB (argb, 0);
    stackBlurARGB (argb, -3);
    EXPECT_EQ (readPlanes (argb), argbBefore);
    EXPECT_EQ (readPlanes (single), singleBefore);

    juce::Image invalid;
    stackBlurARGB (invalid, 4);
    EXPECT_FALSE (stackBlurImage (invalid, 4));

    // The dispatcher picks the member for the format.
    auto direct = single.createCopy();
    stackBlurSingleChannel (direct, 4);
    EXPECT_TRUE (stackBlurImage (single, 4));
    EXPECT_EQ (readPlanes (single), readPlanes (direct));
    EXPECT_NE (readPlanes (single), singleBefore);
}

TEST (StackBlur, RadiiAboveTheTablesUseTheLargest)
{
    auto a = randomImage (juce::Image::RGB, 9, 7, 3);
    auto b = a.createCopy();
    stackBlurRGB (a, 254);
    stackBlurRGB (b, 1000);
    EXPECT_EQ (readPlanes (a), readPlanes (b));
}

TEST (StackBlur, KeepsAFlatImageFlatAndSpreadsADot)
{
    juce::Image flat (juce::Image::ARGB, 20, 20, false);
    flat.clear (flat.getBounds(), juce::Colour (0x80402010));
    const auto flatBefore = readPlanes (flat);
    stackBlurARGB (flat, 7);
    EXPECT_EQ (readPlanes (flat), flatBefore);

    juce::Image dot (juce::Image::SingleChannel, 21, 21, true);
    dot.setPixelAt (10, 10, juce::Colours::white);
    stackBlurSingleChannel (dot, 3);
    const auto planes = readPlanes (dot);
    const auto at = [&] (int x, int y) { return planes[0][(size_t) (y * 21 + x)]; };
    EXPECT_GT (at (10, 10), at (11, 10));
    EXPECT_GT (at (11, 10), 0);
    // Symmetric around the centre.
    EXPECT_EQ (at (8, 10), at (12, 10));
    EXPECT_EQ (at (10, 7), at (10, 13));
    EXPECT_EQ (at (14, 10), 0); // beyond the window
}

