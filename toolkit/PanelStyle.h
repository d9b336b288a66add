#pragma once

#include <juce_graphics/juce_graphics.h>

// Raised panels: a rounded rectangle shaded inside by two soft shadow layers, filled with a
// vertical gradient, with a top and a bottom sheen and a thin outline. Nothing is drawn outside
// the rounded shape.

// One shadow layer. Only the colour's alpha shows (the shadow is drawn as a mask in the
// context's current fill); a layer whose alpha is 0 is skipped.
struct PanelShadow
{
    juce::Colour colour { 0x00000000 };
    int blur = 0;         // blur radius in pixels
    float spread = 0.0f;  // how much larger than the panel the shadow is on every side
    float offsetY = 0.0f; // how far the shadow is moved down
};

struct PanelStyle
{
    PanelShadow shadow1 { juce::Colour (0x00000000), 52, 8.0f, 16.0f };
    PanelShadow shadow2 { juce::Colour (0x00000000), 28, 2.0f, 3.0f };
    juce::Colour gradientTop { 0x00000000 };
    juce::Colour gradientBottom { 0x00000000 };
    juce::Colour outline { 0x00000000 };
    juce::Colour highlightTop { 0x00000000 };
    juce::Colour highlightBottom { 0x00000000 };
    float cornerRadius = 18.0f;
    float outlineThickness = 1.0f;
};

// The dark translucent panel of info panels, dialog cards and overlays in panel mode.
PanelStyle defaultPanelStyle();

// The panel of the preset callout, tinted from `accent` (whose own alpha is ignored).
PanelStyle presetCalloutPanelStyle (juce::Colour accent);

// Paints the panel over `bounds`, clipped to its rounded shape. Callers paint it first thing in
// their paint call, so the shadows come out in the context's initial (black) fill.
void paintPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const PanelStyle& style);

// One shadow layer for `bounds`: the cached blurred shape, grown by `spread` on every side and
// moved down by `offsetY`, drawn as an alpha mask in the current fill.
void drawPanelShadow (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius,
                      juce::Colour colour, int blur, float spread, float offsetY);

// The blurred shadow image for a shape of this size, corner, colour and blur, made on first
// request and kept for the rest of the process (the reference stays valid). Sizes below 1 count
// as 1 and blurs below 2 as 2; corner radii equal to the hundredth share one image.
// Message thread only.
const juce::Image& getCachedShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blur);

// A new shadow image: the rounded shape of width x height filled with `colour`, centred on a
// transparent margin of max (2 blur + 6, 6) pixels, then blurred with radius blur (2 .. 254).
juce::Image createShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blur);

// The margin createShadowImage puts around the shape for this blur.
int shadowImagePadding (int blur) noexcept;

// How many images the shadow cache holds (for tests and diagnostics).
size_t getShadowImageCacheSize();
