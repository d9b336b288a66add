/*
 * Blurs JUCE images in place with a moving window whose weights rise linearly to the centre and
 * fall back. blurImage checks the image and radius, caps the radius and locks the pixels. It then
 * calls blurLines twice on the same buffer, first along rows and then along columns, and both
 * calls reuse one ring buffer. The three public functions fix the channel count for their pixel
 * format, and stackBlurImage chooses among them by the image's format.
 */
#include "toolkit/StackBlur.h"

#include <array>
#include <cstdint>
#include <vector>

namespace
{
// The usual StackBlur tables: for radius r, (sum * multiplierTable[r]) >> shiftTable[r] divides
// a window sum by its total weight (r + 1)^2, rounding at most one unit up.
constexpr std::array<std::uint16_t, 255> multiplierTable {
    512, 512, 456, 512, 328, 456, 335, 512, 405, 328, 271, 456, 388, 335, 292,
    512, 454, 405, 364, 328, 298, 271, 496, 456, 420, 388, 360, 335, 312, 292,
    273, 512, 482, 454, 428, 405, 383, 364, 345, 328, 312, 298, 284, 271, 259,
    496, 475, 456, 437, 420, 404, 388, 374, 360, 347, 335, 323, 312, 302, 292,
    282, 273, 265, 512, 497, 482, 468, 454, 441, 428, 417, 405, 394, 383, 373,
    364, 354, 345, 337, 328, 320, 312, 305, 298, 291, 284, 278, 271, 265, 259,
    507, 496, 485, 475, 465, 456, 446, 437, 428, 420, 412, 404, 396, 388, 381,
    374, 367, 360, 354, 347, 341, 335, 329, 323, 318, 312, 307, 302, 297, 292,
    287, 282, 278, 273, 269, 265, 261, 512, 505, 497, 489, 482, 475, 468, 461,
    454, 447, 441, 435, 428, 422, 417, 411, 405, 399, 394, 389, 383, 378, 373,
    368, 364, 359, 354, 350, 345, 341, 337, 332, 328, 324, 320, 316, 312, 309,
    305, 301, 298, 294, 291, 287, 284, 281, 278, 274, 271, 268, 265, 262, 259,
    257, 507, 501, 496, 491, 485, 480, 475, 470, 465, 460, 456, 451, 446, 442,
    437, 433, 428, 424, 420, 416, 412, 408, 404, 400, 396, 392, 388, 385, 381,
    377, 374, 370, 367, 363, 360, 357, 354, 350, 347, 344, 341, 338, 335, 332,
    329, 326, 323, 320, 318, 315, 312, 310, 307, 304, 302, 299, 297, 294, 292,
    289, 287, 285, 282, 280, 278, 275, 273, 271, 269, 267, 265, 263, 261, 259,
};

constexpr std::array<std::uint8_t, 255> shiftTable {
    9, 11, 12, 13, 13, 14, 14, 15, 15, 15, 15, 16, 16, 16, 16, 17, 17, 17, 17, 17,
    17, 17, 18, 18, 18, 18, 18, 18, 18, 18, 18, 19, 19, 19, 19, 19, 19, 19, 19, 19,
    19, 19, 19, 19, 19, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
    20, 20, 20, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21,
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22,
    22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22,
    22, 22, 22, 22, 22, 22, 22, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23,
    23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23,
    23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23,
    23, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24,
};

// Index 254 is the last entry of both 255-entry tables, so capping the radius here keeps every
// table lookup in range.
constexpr int maxRadius = 254;

// Blurs `numLines` lines of `length` pixels in place. A line starts `lineStep` bytes after the
// previous one and its pixels lie `pixelStep` bytes apart; each pixel has `Channels` bytes.
template <int Channels>
void blurLines (std::uint8_t* data, int numLines, int lineStep, int length, int pixelStep, int radius,
                std::vector<std::uint8_t>& stack)
{
    // The window holds 2r + 1 pixels; for r = 2 its weights are 1, 2, 3, 2, 1, which sum to 9 = (r
    // + 1)^2.
    const auto div = 2 * radius + 1;
    const auto last = length - 1;
    // Widened to 64 bits because sum can reach 255 * (r + 1)^2 (about 16.6 million at r = 254),
    // and multiplying that by up to 512 overflows 32 bits.
    const auto mul = (std::uint64_t) multiplierTable[(size_t) radius];
    const auto shift = (int) shiftTable[(size_t) radius];

    // A ring of the div pixels now in the window, Channels bytes each; it is sized once per call
    // and reused for every line.
    stack.resize ((size_t) (div * Channels));

    for (int line = 0; line < numLines; ++line)
    {
        auto* const start = data + (std::ptrdiff_t) line * lineStep;
        const auto at = [&] (int i) { return start + (std::ptrdiff_t) i * pixelStep; };

        // sum is the weighted window total. sumOut holds the unweighted values of the centre and
        // left half, which lose weight as the window moves on. sumIn holds the right half, which
        // gains weight.
        std::uint32_t sum[Channels] {}, sumIn[Channels] {}, sumOut[Channels] {};

        // Left half of the window (weights 1 .. r + 1): the first pixel repeated.
        for (int i = 0; i <= radius; ++i)
            for (int c = 0; c < Channels; ++c)
            {
                const auto v = at (0)[c];
                stack[(size_t) (i * Channels + c)] = v;
                sum[c] += v * (std::uint32_t) (i + 1);
                sumOut[c] += v;
            }

        // Right half (weights r .. 1), the last pixel repeated past the end.
        for (int i = 1; i <= radius; ++i)
            for (int c = 0; c < Channels; ++c)
            {
                // Lines shorter than the radius repeat their last pixel; with length 3 and radius
                // 5, steps 3 to 5 all read pixel 2.
                const auto v = at (std::min (i, last))[c];
                stack[(size_t) ((i + radius) * Channels + c)] = v;
                sum[c] += v * (std::uint32_t) (radius + 1 - i);
                sumIn[c] += v;
            }

        // stackPointer marks the centre slot, and readIndex is the rightmost pixel already in the
        // window.
        int stackPointer = radius;
        int readIndex = std::min (radius, last);

        for (int x = 0; x < length; ++x)
        {
            auto* const out = at (x);
            for (int c = 0; c < Channels; ++c)
                out[c] = (std::uint8_t) (((std::uint64_t) sum[c] * mul) >> shift);

            // The oldest entry leaves the window; the next pixel (read ahead of the write
            // position, so still unblurred) enters it.
            auto oldest = stackPointer + div - radius;
            // This wraps to the leftmost slot. For r = 2 (div 5) with stackPointer 2, 2 + 5 - 2 =
            // 5 wraps to 0, the first slot filled.
            if (oldest >= div)
                oldest -= div;

            // Once readIndex reaches the end it stays there, so the last pixel keeps entering the
            // window.
            if (readIndex < last)
                ++readIndex;

            const auto* const incoming = at (readIndex);
            auto* const slot = &stack[(size_t) (oldest * Channels)];

            for (int c = 0; c < Channels; ++c)
            {
                // This order matters. Subtracting sumOut lowers each left-half weight by one and
                // drops the oldest (weight 1) to zero. Adding sumIn after the incoming pixel joins
                // it raises each right-half weight by one and gives the newcomer weight 1.
                sum[c] -= sumOut[c];
                sumOut[c] -= slot[c];
                slot[c] = incoming[c];
                sumIn[c] += incoming[c];
                sum[c] += sumIn[c];
            }

            if (++stackPointer >= div)
                stackPointer = 0;

            // The new centre now belongs to the falling side, so its value moves from sumIn to
            // sumOut.
            const auto* const centre = &stack[(size_t) (stackPointer * Channels)];
            for (int c = 0; c < Channels; ++c)
            {
                sumOut[c] += centre[c];
                sumIn[c] -= centre[c];
            }
        }
    }
}

template <int Channels>
void blurImage (juce::Image& image, juce::Image::PixelFormat format, int radius)
{
    // A radius of 0 or less, or an image of another format, returns with the pixels unchanged.
    if (! image.isValid() || image.getFormat() != format || radius < 1)
        return;

    radius = std::min (radius, maxRadius);

    // The bitmap must outlive both passes because they work through its data pointer.
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    // Only the first Channels bytes of each pixel are read and written.
    jassert (bitmap.pixelStride >= Channels);

    std::vector<std::uint8_t> stack;
    // Rows first: there are height lines, lineStride apart, and pixels pixelStride apart. The
    // second call swaps these steps to blur columns, reading what the first pass wrote.
    blurLines<Channels> (bitmap.data, bitmap.height, bitmap.lineStride, bitmap.width, bitmap.pixelStride, radius, stack);
    blurLines<Channels> (bitmap.data, bitmap.width, bitmap.pixelStride, bitmap.height, bitmap.lineStride, radius, stack);
}
} // namespace

void stackBlurSingleChannel (juce::Image& image, int radius)
{
    blurImage<1> (image, juce::Image::SingleChannel, radius);
}

void stackBlurRGB (juce::Image& image, int radius)
{
    blurImage<3> (image, juce::Image::RGB, radius);
}

void stackBlurARGB (juce::Image& image, int radius)
{
    blurImage<4> (image, juce::Image::ARGB, radius);
}

bool stackBlurImage (juce::Image& image, int radius)
{
    // An invalid image goes to the false branch without its format being asked.
    switch (image.isValid() ? image.getFormat() : juce::Image::UnknownFormat)
    {
        // True even when a radius below 1 leaves the image unchanged, because the function called
        // here checks validity and format again itself.
        case juce::Image::SingleChannel: stackBlurSingleChannel (image, radius); return true;
        case juce::Image::RGB:           stackBlurRGB (image, radius); return true;
        case juce::Image::ARGB:          stackBlurARGB (image, radius); return true;
        case juce::Image::UnknownFormat:
        default:                         return false;
    }
}
