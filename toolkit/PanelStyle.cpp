/*
 * Builds and paints raised rounded panels: the style factories fill a PanelStyle, and paintPanel
 * clips to the rounded shape, draws both shadow layers, the body gradient, two sheens and the
 * outline. Each shadow layer comes from getCachedShadowImage, which keys a process-wide map on
 * size, hundredths of corner radius, blur and ARGB. On a miss it stores the result of
 * createShadowImage: the shape filled on a transparent margin and stack-blurred. drawPanelShadow
 * positions that image using the same padding formula and the same blur floor of 2 as the cache,
 * so the blurred shape lines up with the grown bounds.
 */
#include "toolkit/PanelStyle.h"

#include "toolkit/StackBlur.h"

#include <cmath>
#include <map>
#include <tuple>

namespace
{
// Halves go to the even neighbour, as the framework's own rounding does.
int roundHalfEven (float value) noexcept
{
    return (int) std::nearbyint (value);
}

// Cache key: two radii that round to the same hundredth, such as 12.0 and 12.004 (both 1200),
// share one image, and colours differing only in alpha get separate images.
struct ShadowKey
{
    int width, height, cornerHundredths, blur;
    juce::uint32 argb;

    // Lexicographic order over all five fields, as std::map needs a strict weak ordering.
    bool operator< (const ShadowKey& other) const noexcept
    {
        return std::tie (width, height, cornerHundredths, blur, argb)
             < std::tie (other.width, other.height, other.cornerHundredths, other.blur, other.argb);
    }
};

using ShadowCache = std::map<ShadowKey, juce::Image>;

// Shared by every window of the process and never freed: a shadow once made stays valid for
// any panel still holding a reference, even while the module unloads.
ShadowCache& shadowCache()
{
    static auto* cache = new ShadowCache();
    return *cache;
}

// Fills `area` with a vertical gradient running from `top` at its top edge to `bottom` at its
// bottom edge, at a fixed x.
void fillVerticalSheen (juce::Graphics& g, juce::Rectangle<float> area, float gradientX, juce::Colour top, juce::Colour bottom)
{
    // A gradient whose ends coincide has no direction; such a sheen would be empty anyway.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    g.setGradientFill (juce::ColourGradient (top, gradientX, area.getY(), bottom, gradientX, area.getBottom(), false));
    g.fillRect (area);
}
} // namespace

PanelStyle defaultPanelStyle()
{
    PanelStyle style;
    // Shadow fields in order: colour (only its alpha shows), blur, spread, offsetY.
    style.shadow1 = { juce::Colour (0x7a000000), 52, 8.0f, 16.0f };
    style.shadow2 = { juce::Colour (0x3b000000), 32, 4.0f, 5.0f };
    style.gradientTop = juce::Colour::fromFloatRGBA (0.06f, 0.06f, 0.07f, 0.87f);
    style.gradientBottom = juce::Colour::fromFloatRGBA (0.01f, 0.01f, 0.02f, 0.82f);
    style.outline = juce::Colours::white.withAlpha (0.2f);
    style.highlightTop = juce::Colours::white.withAlpha (0.1f);
    style.highlightBottom = juce::Colour (0x3d000000);
    style.cornerRadius = 18.0f;
    style.outlineThickness = 1.0f;
    return style;
}

PanelStyle presetCalloutPanelStyle (juce::Colour accent)
{
    PanelStyle style;
    style.shadow1 = { juce::Colour (0x4c000000), 36, 5.0f, 10.0f };
    // The accent's own alpha is replaced by fixed alphas here and in both gradient colours.
    style.shadow2 = { accent.brighter (0.24f).withAlpha ((juce::uint8) 0x24), 24, 2.0f, 2.0f };
    style.gradientTop = accent.brighter (0.16f).withAlpha ((juce::uint8) 0xe6);
    style.gradientBottom = accent.darker (0.24f).withAlpha ((juce::uint8) 0xd6);
    style.outline = juce::Colour (0x2effffff);
    style.highlightTop = juce::Colour (0x08ffffff);
    style.highlightBottom = juce::Colour (0x2e000000);
    style.cornerRadius = 18.0f;
    style.outlineThickness = 1.0f;
    return style;
}

void paintPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const PanelStyle& style)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto radius = style.cornerRadius;

    juce::Path shape;
    shape.addRoundedRectangle (bounds, radius);

    // Restores the clip and fill when paintPanel returns, so callers see the context unchanged.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (shape);

    // The shadows land inside the panel: shading that deepens towards its lower part.
    for (const auto* shadow : { &style.shadow1, &style.shadow2 })
        drawPanelShadow (g, bounds, radius, shadow->colour, shadow->blur, shadow->spread, shadow->offsetY);

    if (w > 0.0f && h > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (style.gradientTop, x, y, style.gradientBottom, x, y + h, false));
        g.fillRoundedRectangle (bounds, radius);
    }

    // The sheens sit 1.5 px inside each edge. For h = 100: innerH = 97, the top sheen is min (97,
    // 46) = 46 tall, and the bottom one is min (97, 52) = 52 tall, starting at y + 1.5 + 97 - 52 =
    // y + 46.5.
    const auto innerW = std::max (0.0f, w - 3.0f);
    const auto innerH = std::max (0.0f, h - 3.0f);
    const auto left = x + 1.5f;
    const auto top = y + 1.5f;
    const auto gradientX = left + innerW / 2.0f;

    const auto topH = std::min (innerH, 0.46f * h);
    fillVerticalSheen (g, { left, top, innerW, topH }, gradientX,
                       style.highlightTop, style.highlightTop.withAlpha ((juce::uint8) 0));

    const auto botH = std::min (innerH, 0.52f * h);
    fillVerticalSheen (g, { left, top + innerH - botH, innerW, botH }, gradientX,
                       style.highlightBottom.withAlpha ((juce::uint8) 0), style.highlightBottom);

    // Inset by half a pixel, so a 1-pixel stroke centred on the path stays inside `bounds`.
    g.setColour (style.outline);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f),
                            radius, style.outlineThickness);
}

// Margin that leaves room for the blur to spread. Blur 2 gives 10, blur 52 gives 110, and any blur
// of 0 or less gives 6.
int shadowImagePadding (int blur) noexcept
{
    return std::max (2 * blur + 6, 6);
}

void drawPanelShadow (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius,
                      juce::Colour colour, int blur, float spread, float offsetY)
{
    if (colour.getAlpha() == 0)
        return;

    // The shape grows by `spread` on each side. For a 200 x 100 panel with spread 8 it becomes 216
    // x 116, rounded half-even and never below 1.
    const auto width = std::max (1, roundHalfEven (std::max (0.0f, bounds.getWidth() + 2.0f * spread)));
    const auto height = std::max (1, roundHalfEven (std::max (0.0f, bounds.getHeight() + 2.0f * spread)));

    const auto& image = getCachedShadowImage (width, height, cornerRadius, colour, blur);
    // Same blur floor of 2 as getCachedShadowImage, so this pad matches the margin the cached
    // image really has.
    const auto pad = shadowImagePadding (std::max (2, blur));

    // Shifts left and up by the pad to undo the image's margin. With spread 8, offsetY 16 and blur
    // 52 (pad 110), the image lands at x - 118, y - 102.
    const auto left = roundHalfEven (bounds.getX() - spread) - pad;
    const auto top = roundHalfEven (bounds.getY() - spread + offsetY) - pad;

    if (image.isValid() && ! g.isClipEmpty())
        g.drawImageAt (image, left, top, true);
}

const juce::Image& getCachedShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blur)
{
    width = std::max (1, width);
    height = std::max (1, height);
    blur = std::max (2, blur);

    // Example: width 216, height 116, radius 18 and blur 52 give the key {216, 116, 1800, 52,
    // argb}.
    const ShadowKey key { width, height, roundHalfEven (cornerRadius * 100.0f), blur, colour.getARGB() };

    auto& cache = shadowCache();
    if (const auto found = cache.find (key); found != cache.end())
        return found->second;

    // std::map never moves its nodes, and nothing erases entries, so the returned reference stays
    // valid after later insertions.
    return cache.emplace (key, createShadowImage (width, height, cornerRadius, colour, blur)).first->second;
}

juce::Image createShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blur)
{
    const auto w = std::max (1, width);
    const auto h = std::max (1, height);
    const auto pad = shadowImagePadding (blur);

    juce::Image image (juce::Image::ARGB, w + 2 * pad, h + 2 * pad, true);

    {
        juce::Graphics g (image);
        g.setColour (colour);
        g.fillRoundedRectangle ((float) pad, (float) pad, (float) w, (float) h, cornerRadius);
    }

    if (image.getWidth() > 0 && image.getHeight() > 0 && blur > 0)
        stackBlurImage (image, juce::jlimit (2, 254, blur));

    return image;
}

size_t getShadowImageCacheSize()
{
    return shadowCache().size();
}
