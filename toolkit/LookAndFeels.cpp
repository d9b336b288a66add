/*
 * Draws the window's controls: buttons with vector icons or text, linear sliders as an image thumb
 * or dot, and rotary knobs as a rotated image. A button's look comes from its own animated colours
 * when it is an AnimatedDravMOKTextButton; otherwise its toggle state and hover choose the
 * colours. A button shows an icon instead of text when its "dravMOKIcon" property names one of
 * four icons, and "waveformIndex" picks the wave drawn. Every image is drawn through
 * drawImageSharp, which swaps in a sharper copy when the display is denser than the image.
 */
#include "toolkit/LookAndFeels.h"

#include "core/EmbeddedResources.h"
#include "toolkit/AnimatedTextButton.h"

#include <cmath>

namespace
{
const juce::Colour toggleOnColour { 0xff64c6b1 };
const juce::Colour toggleOffColour { 0xff414042 };
const juce::Colour emphasisedOffText { 0xff1c1c1c };
const juce::Colour restingOffText { 0xff717376 };

// Halves away from zero, as the thumb and dot positions want (roundToInt rounds them to even).
int roundAway (float v) noexcept
{
    // std::lround sends halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    return (int) std::lround (v);
}

// Builds the stroke for the "wave" icon between left and right, centred on mid, with amp as half
// the swing (y grows downwards); only the default shape reads aw, which the one caller passes as
// right - left.
juce::Path wavePath (int waveformIndex, float left, float right, float mid, float amp, float aw)
{
    juce::Path p;
    const auto centre = (left + right) * 0.5f;

    switch (waveformIndex)
    {
        // A single sine period in 24 straight segments; point i sits at fraction i/24 of the
        // width, so i = 6 (a quarter of the way) lands at the peak, mid - amp.
        case 0:
            p.startNewSubPath (left, mid);
            for (int i = 1; i <= 24; ++i)
                p.lineTo (left + (float) i * (right - left) / 24.0f,
                          mid - std::sin (juce::MathConstants<float>::twoPi * (float) i / 24.0f) * amp);
            break;

        // Triangle: up from the bottom-left corner to the top at the centre, then back down.
        case 1:
            p.startNewSubPath (left, mid + amp);
            p.lineTo (centre, mid - amp);
            p.lineTo (right, mid + amp);
            break;

        // Saw: one ramp up, then the drop at the right edge as its own subpath.
        case 2:
            p.startNewSubPath (left, mid + amp);
            p.lineTo (right, mid - amp);
            p.startNewSubPath (right, mid - amp);
            p.lineTo (right, mid + amp);
            break;

        // Square: high for the left half, low for the right half.
        case 3:
            p.startNewSubPath (left, mid + amp);
            p.lineTo (left, mid - amp);
            p.lineTo (centre, mid - amp);
            p.lineTo (centre, mid + amp);
            p.lineTo (right, mid + amp);
            break;

        // A stepped shape whose steps sit at 28% and 62% of the width.
        default: // random, and anything out of range
            p.startNewSubPath (left, mid - 0.75f * amp);
            p.lineTo (left + 0.28f * aw, mid - 0.75f * amp);
            p.lineTo (left + 0.28f * aw, mid + 0.2f * amp);
            p.lineTo (left + 0.62f * aw, mid + 0.2f * amp);
            p.lineTo (left + 0.62f * aw, mid - 0.2f * amp);
            p.lineTo (right, mid - 0.2f * amp);
            break;
    }

    return p;
}

// Draws `image` through `placement`, or `sharper` (the same picture with more pixels) in its place
// where the display shows more pixels than `image` has.
void drawImageSharp (juce::Graphics& g, const juce::Image& image, const juce::Image& sharper,
                     const juce::AffineTransform& placement)
{
    // Display pixels per image pixel: the physical scale times the linear scale of `placement`
    // (the root of its area scale), so identity placement on a 2x display gives 2.
    const auto displayPixelsPerImagePixel = g.getInternalContext().getPhysicalPixelScaleFactor()
                                            * std::sqrt (std::abs (placement.getDeterminant()));
    // The 1.001 margin keeps an exactly 1:1 draw on the plain image despite rounding; a sharper
    // copy that is not wider is ignored.
    if (sharper.isValid() && sharper.getWidth() > image.getWidth() && displayPixelsPerImagePixel > 1.001f)
    {
        // Maps the sharper copy back onto the plain image's size so `placement` still works in
        // plain-image pixels; a 40 px image with an 80 px copy gives a scale of 0.5.
        const auto shrink = juce::AffineTransform::scale ((float) image.getWidth() / (float) sharper.getWidth(),
                                                          (float) image.getHeight() / (float) sharper.getHeight());
        g.drawImageTransformed (sharper, shrink.followedBy (placement));
        return;
    }

    g.drawImageTransformed (image, placement);
}

// True when hovered, pressed, the mouse is over the button or any child of it, or the button
// reports buttonDown.
bool isEmphasised (const juce::Button& button, bool highlighted, bool down)
{
    return highlighted || down || button.isMouseOver (true) || button.getState() == juce::Button::buttonDown;
}
} // namespace

//==============================================================================
bool drawDravMOKIcon (juce::Graphics& g, const juce::String& icon, float w, float h, int waveformIndex, juce::Colour colour)
{
    // Any other name returns false so the caller draws the button's text instead.
    if (icon != "power" && icon != "phase" && icon != "quad" && icon != "wave")
        return false;

    // The icon sits in the middle 60% of each side; for w = 40 that is left 8, width 24, centre
    // 20.
    const auto left = 0.2f * w;
    const auto top = 0.2f * h;
    const auto aw = juce::jmax (0.0f, w - 0.4f * w);
    const auto ah = juce::jmax (0.0f, h - 0.4f * h);
    const auto cx = left + aw / 2.0f;
    const auto cy = top + ah / 2.0f;
    const auto m = juce::jmin (aw, ah);
    // The thin stroke grows with width but never falls below 1.4 px; the thick one is at least 2.7
    // px and never thinner than the thin one.
    const auto thin = juce::jmax (1.4f, 0.065f * w);
    const auto thick = juce::jmax (2.7f, thin);

    auto stroke = [&g] (const juce::Path& path, float width) {
        g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };

    g.setColour (colour);

    if (icon == "power")
    {
        const auto r = 0.43f * m;
        juce::Path arc;
        // Angles are in radians clockwise from twelve o'clock, so the gap left open is at the top,
        // where the line runs down; the centre drops by 0.08 r.
        arc.addCentredArc (cx, cy + 0.08f * r, r, r, 0.0f, 0.6911504f, 5.592035f, true);
        stroke (arc, thick);

        juce::Path line;
        line.startNewSubPath (cx, top);
        line.lineTo (cx, cy);
        stroke (line, thick);
    }
    else if (icon == "phase")
    {
        const auto r = 0.42f * m;
        juce::Path circle;
        circle.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        stroke (circle, thick);

        juce::Path slash;
        // The slash runs 1.12 r along each axis from the centre, reaching past the circle on both
        // ends.
        slash.startNewSubPath (cx - 1.12f * r, cy + 1.12f * r);
        slash.lineTo (cx + 1.12f * r, cy - 1.12f * r);
        stroke (slash, thick);
    }
    else if (icon == "quad")
    {
        // Four circles of diameter s whose centres are s apart, so neighbours just touch.
        const auto s = 0.42f * m;
        juce::Path circles;
        for (auto dy : { -0.5f, 0.5f })
            for (auto dx : { -0.5f, 0.5f })
                circles.addEllipse (cx + dx * s - s / 2.0f, cy + dy * s - s / 2.0f, s, s);
        stroke (circles, thin);
    }
    else
    {
        // The wave swings 35% of the icon height to each side of the centre line.
        stroke (wavePath (waveformIndex, left, left + aw, cy, 0.35f * ah, aw), thin);
    }

    return true;
}

//==============================================================================
void DravMOKButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    juce::Colour colour;
    // The colour argument is ignored; an animated button supplies its current fill, and other
    // buttons turn white while hovered or pressed.
    if (auto* animated = dynamic_cast<AnimatedDravMOKTextButton*> (&button))
        colour = animated->getCurrentBackground();
    else if (highlighted || down || button.isMouseOver (true))
        colour = juce::Colours::white;
    else
        colour = button.getToggleState() ? toggleOnColour : toggleOffColour;

    g.setColour (colour);
    // Inset by one pixel on every side with 12 px corners; jmax keeps the size from going negative
    // on tiny buttons.
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (0, button.getWidth() - 2),
                            (float) juce::jmax (0, button.getHeight() - 2), 12.0f);
}

void DravMOKButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    auto* animated = dynamic_cast<AnimatedDravMOKTextButton*> (&button);

    juce::Colour colour;
    // An on button's text turns the toggle green when emphasised and is white at rest; an off
    // button's text darkens when emphasised.
    if (animated != nullptr)
        colour = animated->getCurrentText();
    else if (button.getToggleState())
        colour = isEmphasised (button, highlighted, down) ? toggleOnColour : juce::Colours::white;
    else
        colour = isEmphasised (button, highlighted, down) ? emphasisedOffText : restingOffText;

    // A missing "waveformIndex" gives 0, the sine.
    const auto icon = button.getProperties()["dravMOKIcon"].toString();
    const int waveformIndex = button.getProperties().getWithDefault ("waveformIndex", 0);
    if (drawDravMOKIcon (g, icon, (float) button.getWidth(), (float) button.getHeight(), waveformIndex, colour))
        return;

    const auto height = animated != nullptr ? animated->getTextHeight() : 18.0f;
    const auto& text = button.getButtonText();
    g.setColour (colour);
    // "Hz" and "BPM" use Jost Black, all other text Montserrat Medium, at 18 px unless the
    // animated button sets its own height.
    g.setFont (text == "Hz" || text == "BPM" ? makeJostBlackFont (height) : makeMontserratMediumFontNoFallback (height));
    // The text box is inset 6 px left and right, 1 px at the top and 3 px at the bottom, on one
    // line.
    g.drawFittedText (text, 6, 1, juce::jmax (0, button.getWidth() - 12), juce::jmax (0, button.getHeight() - 4),
                      juce::Justification::centred, 1);
}

//==============================================================================
DravMOKThumbLAF::DravMOKThumbLAF (juce::Image image, juce::Rectangle<int> thumbBounds, juce::Image sharperImage)
    : thumbImage (std::move (image)), sharperThumb (std::move (sharperImage)),
      thumbWidth (thumbBounds.getWidth()), thumbHeight (thumbBounds.getHeight())
{
}

void DravMOKThumbLAF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                        juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Proportion 0 puts the thumb at the bottom and 1 at the top; its centre travels between half
    // a thumb from each end, so y = 0, height = 200, thumbHeight = 40 and p = 0.5 give a centre of
    // 100 and a thumbTop of 80.
    const auto p = (float) slider.valueToProportionOfLength (slider.getValue());
    // Centred across the track with integer division, so an odd leftover pixel goes to the right.
    const auto thumbLeft = x + (width - thumbWidth) / 2;

    const auto half = (float) thumbHeight / 2.0f;
    const auto bottom = (float) (y + height) - half;
    const auto top = (float) y + half;
    const auto thumbTop = roundAway (bottom + p * (top - bottom) - half);

    if (thumbImage.isValid())
        drawImageSharp (g, thumbImage, sharperThumb, juce::AffineTransform::translation ((float) thumbLeft, (float) thumbTop));
}

//==============================================================================
DravMOKHorizontalDotLAF::DravMOKHorizontalDotLAF (juce::Image image, juce::Image sharperImage)
    : dotImage (std::move (image)), sharperDot (std::move (sharperImage))
{
}

void DravMOKHorizontalDotLAF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float,
                                                float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const bool hasImage = dotImage.isValid();
    // Radius from the image width, or 24 for the 48 px white dot drawn when there is no image.
    const auto r = hasImage ? (float) dotImage.getWidth() / 2.0f : 24.0f;
    // The span the dot's centre travels, kept at least 1 px so a narrow slider still places it.
    const auto track = juce::jmax (1.0f, (float) width - 2.0f * r);
    const auto cy = (float) y + (float) height / 2.0f;

    // Clamped so a value outside the range cannot push the dot past either end.
    const auto p = juce::jlimit (0.0f, 1.0f, (float) slider.valueToProportionOfLength (slider.getValue()));
    const auto cx = (float) x + r + p * track;

    if (hasImage)
    {
        const auto left = roundAway (cx - (float) dotImage.getWidth() / 2.0f);
        const auto top = roundAway (cy - (float) dotImage.getHeight() / 2.0f);
        drawImageSharp (g, dotImage, sharperDot, juce::AffineTransform::translation ((float) left, (float) top));
        return;
    }

    g.setColour (juce::Colours::white);
    g.fillEllipse (cx - 24.0f, cy - 24.0f, 48.0f, 48.0f);
}

//==============================================================================
DravMOKKnobLAF::DravMOKKnobLAF (juce::Image image, juce::Image sharperImage)
    : knobImage (std::move (image)), sharperKnob (std::move (sharperImage))
{
}

bool DravMOKKnobLAF::drawKnobImage (juce::Graphics& g, const juce::Image& image, int x, int y, int width, int height,
                                    float proportion, float startAngle, float endAngle, const juce::Image& sharperImage)
{
    // Returns false for a missing or empty image so the caller can fall back to another drawing.
    if (! image.isValid() || image.getWidth() < 1 || image.getHeight() < 1)
        return false;

    const auto iw = (float) image.getWidth();
    const auto ih = (float) image.getHeight();
    const auto angle = startAngle + proportion * (endAngle - startAngle);
    // One uniform scale fitting the image into the smaller dimension, keeping its aspect.
    const auto scale = juce::jmin ((float) height / ih, (float) width / iw);

    // Rotates about the image's own centre, then scales and centres it in the box; a 100x100 image
    // in a 50x80 box scales by 0.5 and moves down by 15 px.
    const auto transform = juce::AffineTransform::rotation (angle, iw / 2.0f, ih / 2.0f)
                               .scaled (scale)
                               .translated ((float) x + ((float) width - scale * iw) / 2.0f,
                                            (float) y + ((float) height - scale * ih) / 2.0f);
    drawImageSharp (g, image, sharperImage, transform);
    return true;
}

void DravMOKKnobLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                                       float startAngle, float endAngle, juce::Slider&)
{
    drawKnobImage (g, knobImage, x, y, width, height, proportion, startAngle, endAngle, sharperKnob);
}

//==============================================================================
DravMOKSmallWhiteKnobLAF::DravMOKSmallWhiteKnobLAF()
{
    // Looked up once at construction; if the resource is absent, whiteKnob stays invalid.
    if (auto resource = dravmok::findEmbeddedResource ("ZUNK_KNOB_WHITE_png"))
        whiteKnob = juce::ImageCache::getFromMemory (resource.data, resource.size);
}

void DravMOKSmallWhiteKnobLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                 float proportion, float startAngle, float endAngle, juce::Slider& slider)
{
    // Without the white knob image the framework's default rotary drawing is used.
    if (! DravMOKKnobLAF::drawKnobImage (g, whiteKnob, x, y, width, height, proportion, startAngle, endAngle))
        juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, proportion, startAngle, endAngle, slider);
}
