#include "support/GuiTestKit.h"
#include "toolkit/PanelStyle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Signed distance from a pixel's centre to a rounded rectangle (negative inside).
float distanceToRoundedRect (int px, int py, juce::Rectangle<float> r, float radius)
{
    const auto half = juce::Point<float> (r.getWidth(), r.getHeight()) * 0.5f;
    const auto c = r.getCentre();
    const auto qx = std::abs ((float) px + 0.5f - c.x) - (half.x - radius);
    const auto qy = std::abs ((float) py + 0.5f - c.y) - (half.y - radius);
    const auto outside = std::hypot (std::max (qx, 0.0f), std::max (qy, 0.0f));
    return outside + std::min (std::max (qx, qy), 0.0f) - radius;
}

// Pixels whose whole square lies outside the shape but that carry ink.
int inkOutside (const juce::Image& image, juce::Rectangle<float> shape, float radius)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (distanceToRoundedRect (x, y, shape, radius) > 0.75f && image.getPixelAt (x, y).getAlpha() != 0)
                ++count;
    return count;
}

PanelStyle shadowsOnly (PanelStyle style)
{
    style.gradientTop = style.gradientBottom = style.outline = style.highlightTop = style.highlightBottom = juce::Colour();
    return style;
}
} // namespace

TEST (PanelStyle, RecordsAndPresets)
{
    const PanelStyle plain;
    EXPECT_EQ (plain.shadow1.colour.getARGB(), 0u);
    EXPECT_EQ (plain.shadow1.blur, 52);
    EXPECT_EQ (plain.shadow1.spread, 8.0f);
    EXPECT_EQ (plain.shadow1.offsetY, 16.0f);
    EXPECT_EQ (plain.shadow2.blur, 28);
    EXPECT_EQ (plain.shadow2.spread, 2.0f);
    EXPECT_EQ (plain.shadow2.offsetY, 3.0f);
    EXPECT_EQ (plain.gradientTop.getARGB(), 0u);
    EXPECT_EQ (plain.cornerRadius, 18.0f);
    EXPECT_EQ (plain.outlineThickness, 1.0f);

    struct Expected
    {
        PanelStyle style;
        juce::uint32 shadow1, shadow2;
        int blur1, blur2;
        float spread1, offset1, spread2, offset2;
        juce::uint32 top, bottom, outline, highlightTop, highlightBottom;
    };
    const Expected cases[] = {
        { defaultPanelStyle(), 0x7a000000, 0x3b000000, 52, 32, 8, 16, 4, 5,
          0xde0f0f12, 0xd1030305, 0x33ffffff, 0x1affffff, 0x3d000000 },
        { presetCalloutPanelStyle (juce::Colour (0xff4c4c4c)), 0x4c000000, 0x246e6e6e, 36, 24, 5, 10, 2, 2,
          0xe6646464, 0xd63d3d3d, 0x2effffff, 0x08ffffff, 0x2e000000 },
        // The accent's own alpha does not carry over.
        { presetCalloutPanelStyle (juce::Colour (0x104c4c4c)), 0x4c000000, 0x246e6e6e, 36, 24, 5, 10, 2, 2,
          0xe6646464, 0xd63d3d3d, 0x2effffff, 0x08ffffff, 0x2e000000 },
    };

    for (const auto& e : cases)
    {
        const auto& s = e.style;
        EXPECT_EQ (s.shadow1.colour.getARGB(), e.shadow1);
        EXPECT_EQ (s.shadow2.colour.getARGB(), e.shadow2);
        EXPECT_EQ (s.shadow1.blur, e.blur1);
        EXPECT_EQ (s.shadow2.blur, e.blur2);
        EXPECT_EQ (s.shadow1.spread, e.spread1);
        EXPECT_EQ (s.shadow1.offsetY, e.offset1);
        EXPECT_EQ (s.shadow2.spread, e.spread2);
        EXPECT_EQ (s.shadow2.offsetY, e.offset2);
        EXPECT_EQ (s.gradientTop.getARGB(), e.top);
        EXPECT_EQ (s.gradientBottom.getARGB(), e.bottom);
        EXPECT_EQ (s.outline.getARGB(), e.outline);
        EXPECT_EQ (s.highlightTop.getARGB(), e.highlightTop);
        EXPECT_EQ (s.highlightBottom.getARGB(), e.highlightBottom);
        EXPECT_EQ (s.cornerRadius, 18.0f);
        EXPECT_EQ (s.outlineThickness, 1.0f);
    }
}

// The panel, its shadows included, stays inside its rounded shape; the shadows do shade it.
TEST (PanelStyle, PaintsOnlyInsideTheRoundedShape)
{
    const juce::Rectangle<float> bounds { 40.5f, 30.0f, 150.0f, 90.0f };

    for (const auto radius : { 12.0f, 18.0f, 0.0f })
    {
        SCOPED_TRACE (radius);
        auto style = defaultPanelStyle();
        style.cornerRadius = radius;

        const auto full = testkit::renderWith (240, 170, [&] (juce::Graphics& g) { paintPanel (g, bounds, style); });
        EXPECT_EQ (inkOutside (full, bounds, radius), 0);
        EXPECT_GT (full.getPixelAt (115, 75).getAlpha(), 0xd0); // the body is nearly opaque

        const auto shadows = testkit::renderWith (240, 170, [&] (juce::Graphics& g) { paintPanel (g, bounds, shadowsOnly (style)); });
        EXPECT_EQ (inkOutside (shadows, bounds, radius), 0);

        // Shadow 1 sits 16 px lower and 8 px larger, blurred by 52: the shading is strong at the
        // bottom of the panel and faint at its top.
        const auto topAlpha = shadows.getPixelAt (115, 32).getAlpha();
        const auto bottomAlpha = shadows.getPixelAt (115, 115).getAlpha();
        EXPECT_GT (bottomAlpha, 0x50);
        EXPECT_LT (topAlpha, bottomAlpha);
        EXPECT_EQ (shadows.getPixelAt (115, 115).getRed(), 0); // shadows are black
    }
}

TEST (PanelStyle, ColoursAtChosenPoints)
{
    // Over an opaque light background: dark body, lighter rim at the top edge, darker at the bottom.
    const juce::Rectangle<float> bounds { 10.0f, 10.0f, 200.0f, 100.0f };
    const auto background = juce::Colour (0xffc0c0c0);
    const auto image = testkit::renderWith (220, 120, [&] (juce::Graphics& g)
                                            {
                                                auto style = defaultPanelStyle();
                                                style.cornerRadius = 12.0f;
                                                paintPanel (g, bounds, style);
                                            }, background);

    const auto body = image.getPixelAt (110, 60);
    EXPECT_LT (body.getBrightness(), 0.12f);
    EXPECT_EQ (body.getAlpha(), 0xff);

    // The outline (white at 0x33) lifts the top edge above the pixels just inside it.
    EXPECT_GT (image.getPixelAt (110, 10).getBrightness(), image.getPixelAt (110, 13).getBrightness() + 0.05f);
    // The top sheen lifts the upper part above the lower one.
    EXPECT_GT (image.getPixelAt (110, 15).getBrightness(), image.getPixelAt (110, 100).getBrightness());
    // Corners are cut: the background shows there untouched.
    EXPECT_EQ (image.getPixelAt (10, 10), background);
    EXPECT_EQ (image.getPixelAt (209, 109), background);
}

TEST (PanelStyle, ShadowCacheMakesOneImagePerKey)
{
    auto style = defaultPanelStyle();
    style.cornerRadius = 13.0f; // a key no other test uses
    const juce::Rectangle<float> bounds { 0.0f, 0.0f, 100.0f, 60.0f };

    const auto before = getShadowImageCacheSize();
    const auto paint = [&] { testkit::renderWith (120, 80, [&] (juce::Graphics& g) { paintPanel (g, bounds, style); }); };

    paint();
    EXPECT_EQ (getShadowImageCacheSize(), before + 2); // one per shadow layer
    paint();
    EXPECT_EQ (getShadowImageCacheSize(), before + 2);

    // The stored image comes back itself, not a copy; its size is the grown shape plus margins.
    const auto& first = getCachedShadowImage (116, 76, 13.0f, juce::Colour (0x7a000000), 52);
    const auto& again = getCachedShadowImage (116, 76, 13.0f, juce::Colour (0x7a000000), 52);
    EXPECT_EQ (&first, &again);
    EXPECT_EQ (getShadowImageCacheSize(), before + 2);
    EXPECT_EQ (first.getWidth(), 116 + 2 * (2 * 52 + 6));
    EXPECT_EQ (first.getHeight(), 76 + 2 * (2 * 52 + 6));

    // Radii equal to the hundredth share an image; another hundredth does not.
    const auto colour = juce::Colour (0x40000000);
    const auto& a = getCachedShadowImage (31, 17, 12.001f, colour, 9);
    const auto& b = getCachedShadowImage (31, 17, 12.004f, colour, 9);
    EXPECT_EQ (&a, &b);
    EXPECT_EQ (getShadowImageCacheSize(), before + 3);
    const auto& c = getCachedShadowImage (31, 17, 12.01f, colour, 9);
    EXPECT_NE (&a, &c);
    EXPECT_EQ (getShadowImageCacheSize(), before + 4);

    // Every field of the key counts: colour, blur and size.
    getCachedShadowImage (31, 17, 12.0f, colour.withAlpha ((juce::uint8) 0x41), 9);
    getCachedShadowImage (31, 17, 12.0f, colour, 10);
    getCachedShadowImage (31, 18, 12.0f, colour, 9);
    EXPECT_EQ (getShadowImageCacheSize(), before + 7);

    // Degenerate requests are normalised before the lookup: blur 0 and 1 are blur 2, size 0 is 1.
    const auto& tiny = getCachedShadowImage (0, -4, 3.0f, colour, 0);
    EXPECT_EQ (&tiny, &getCachedShadowImage (1, 1, 3.0f, colour, 1));
    EXPECT_EQ (&tiny, &getCachedShadowImage (1, 1, 3.0f, colour, 2));
    EXPECT_EQ (tiny.getWidth(), 1 + 2 * 10);
    EXPECT_EQ (getShadowImageCacheSize(), before + 8);
}

TEST (PanelStyle, ShadowLayerPlacementAndStrength)
{
    // A red shadow comes out black at the colour's alpha, centred on the panel moved down by the
    // offset, grown by the spread and softened by about the blur.
    const juce::Rectangle<float> bounds { 100.0f, 80.0f, 200.0f, 120.0f };
    const auto image = testkit::renderWith (400, 320, [&] (juce::Graphics& g)
                                            { drawPanelShadow (g, bounds, 6.0f, juce::Colour (0x7aff0000), 10, 4.0f, 12.0f); });

    const auto centre = image.getPixelAt (200, 152);
    EXPECT_TRUE (testkit::near (centre, juce::Colour (0x7a000000), 2)) << centre.toString();

    const auto ink = testkit::inkBounds (image, juce::Colours::transparentBlack, 0);
    const auto grown = juce::Rectangle<int> (96, 88, 208, 128);
    EXPECT_TRUE (ink.contains (grown)) << ink.toString();
    EXPECT_TRUE (grown.expanded (11).contains (ink)) << ink.toString();
    EXPECT_NEAR (ink.getCentreX(), 200, 1);
    EXPECT_NEAR (ink.getCentreY(), 152, 1);

    // A transparent layer draws nothing and caches nothing.
    const auto before = getShadowImageCacheSize();
    const auto none = testkit::renderWith (60, 60, [&] (juce::Graphics& g)
                                           { drawPanelShadow (g, { 10, 10, 40, 40 }, 5.0f, juce::Colour (0x00ffffff), 7, 0, 0); });
    EXPECT_TRUE (testkit::inkBounds (none, juce::Colours::transparentBlack, 0).isEmpty());
    EXPECT_EQ (getShadowImageCacheSize(), before);
}

TEST (PanelStyle, EmptyPanelsStillUseACoreShapeOfOnePixel)
{
    const auto before = getShadowImageCacheSize();

    // A 0 x 0 layer without spread is drawn from a 1 x 1 shape with a margin of 2 blur + 6.
    testkit::renderWith (200, 200, [&] (juce::Graphics& g)
                         { drawPanelShadow (g, { 100, 100, 0, 0 }, 4.0f, juce::Colour (0xff000000), 41, 0, 0); });
    EXPECT_EQ (getShadowImageCacheSize(), before + 1);
    const auto& core = getCachedShadowImage (1, 1, 4.0f, juce::Colour (0xff000000), 41);
    EXPECT_EQ (getShadowImageCacheSize(), before + 1);
    EXPECT_EQ (core.getWidth(), 1 + 2 * (2 * 41 + 6));
    EXPECT_EQ (shadowImagePadding (41), 88);
    EXPECT_EQ (shadowImagePadding (-5), 6);

    // A whole empty panel paints nothing (its clip is empty) but still makes its two images.
    auto style = defaultPanelStyle();
    style.cornerRadius = 14.0f;
    const auto panel = testkit::renderWith (50, 50, [&] (juce::Graphics& g) { paintPanel (g, { 25, 25, 0, 0 }, style); });
    EXPECT_TRUE (testkit::inkBounds (panel, juce::Colours::transparentBlack, 0).isEmpty());
    EXPECT_EQ (getShadowImageCacheSize(), before + 3);
}
