/*
 * Paints and animates a flat button in one of three looks chosen by flags: panel style, tile
 * style, or the plain look when neither is set. The hover amount moves between 0 and 1 in onTick,
 * eased by smoothstep over 250 ms. animateHoverTo subscribes to the shared ticker at the start of
 * an animation, and onTick unsubscribes when it ends, so the button ticks only while it animates.
 * Mouse handlers start these animations, and a RightPressFilter sends right presses to
 * onRightClick instead of a click. paintButton reads the public style fields on every paint,
 * drawing fill, text, outline, lit ring and hover ring in that order.
 */
#include "toolkit/BarButton.h"

#include "toolkit/Palette.h"
#include "toolkit/UiClock.h"

#include <cmath>

namespace
{
// A partial fade, say from 0.4 back to 0, also takes the full 250 ms because animateHoverTo
// restarts the clock.
constexpr float hoverMs = 250.0f;

// These are references to the palette colours, so paintButton reads the palette's values at paint
// time.
const juce::Colour& panelFill = Palette::panel;
const juce::Colour& tileFill = Palette::tile;
const juce::Colour& tileHoverFill = Palette::raised;
const juce::Colour& darkText = Palette::ink;
const juce::Colour& litTileText = Palette::brightText;
const juce::Colour& disabledText = Palette::disabledText;
const juce::Colour& dangerHover = Palette::dangerHover;

// Width of the text's glyphs on one line, trailing whitespace left out, rounded up.
float measuredTextWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    // A width of 1e10 leaves room for any text on one line, so nothing is curtailed; the bounding
    // box's false argument leaves trailing whitespace out of the width.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
    return std::ceil (glyphs.getBoundingBox (0, -1, false).getWidth());
}
} // namespace

BarButton::BarButton (const juce::String& name, const juce::Font& f) : juce::Button (name), font (f) {}

BarButton::~BarButton()
{
    // Removed unconditionally, since the button may be destroyed mid-fade while still subscribed.
    QorUiTicker::getInstance().removeClient (this);
}

void BarButton::setBrightText (bool shouldBeBright)
{
    brightText = shouldBeBright;
    repaint();
}

void BarButton::setFont (const juce::Font& newFont)
{
    font = newFont;
    repaint();
}

void BarButton::setJustification (int justificationFlags)
{
    justification = justificationFlags;
    repaint();
}

void BarButton::setPanelStyle()
{
    panelStyle = true;
    repaint();
}

void BarButton::setTileStyle()
{
    tileStyle = true;
    repaint();
}

void BarButton::hideOutline()
{
    outline = false;
    repaint();
}

void BarButton::setHoverTint (bool shouldTint)
{
    // No repaint here; the change shows at the next paint, which each tick of a hover animation
    // triggers.
    hoverTint = shouldTint;
}

void BarButton::setCornerRadius (float radius)
{
    cornerRadius = radius;
    // Any positive radius rounds all four corners and zero or less rounds none, so 0 gives a plain
    // rectangle fill.
    roundTopLeft = roundTopRight = roundBottomLeft = roundBottomRight = radius > 0.0f;
    repaint();
}

void BarButton::setCornerRadiusForCorners (float radius, bool topLeft, bool topRight, bool bottomLeft, bool bottomRight)
{
    cornerRadius = radius;
    roundTopLeft = topLeft;
    roundTopRight = topRight;
    roundBottomLeft = bottomLeft;
    roundBottomRight = bottomRight;
    repaint();
}

void BarButton::setActive (bool shouldBeActive)
{
    // Equal values return early, so setting the same lit state causes no repaint.
    if (active == shouldBeActive)
        return;
    active = shouldBeActive;
    repaint();
}

void BarButton::animateHoverTo (float target)
{
    // The fade starts from the current amount, so reversing mid-fade is smooth: leaving at hover
    // 0.6 fades from 0.6 to 0 over the full 250 ms.
    hoverFrom = hover;
    hoverTo = juce::jlimit (0.0f, 1.0f, target);
    hoverStartMs = qorNIX::ui::UiClock::nowMs();

    // Subscribes only once per animation; retargeting while animating only moves the from, to and
    // start values that the next tick reads.
    if (! hoverAnimating)
    {
        hoverAnimating = true;
        QorUiTicker::getInstance().addClient (this);
    }
}

void BarButton::onTick()
{
    if (! hoverAnimating)
        return;

    const auto elapsed = (float) (qorNIX::ui::UiClock::nowMs() - hoverStartMs);
    const auto t = juce::jlimit (0.0f, 1.0f, elapsed / hoverMs);
    // Because t is clamped, hover never overshoots; at t = 1 it equals hoverTo.
    hover = hoverFrom + qorNIX::ui::smoothstep (t) * (hoverTo - hoverFrom);

    // Unsubscribes on the tick that reaches the end, after hover has reached its target.
    if (t >= 1.0f)
    {
        hoverAnimating = false;
        QorUiTicker::getInstance().removeClient (this);
    }

    repaint();
}

//==============================================================================
void BarButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    animateHoverTo (1.0f);
}

void BarButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);

    // With menuHoverLock set, the hover look stays after the mouse leaves until fadeOutHover or
    // another animateHoverTo call clears it.
    if (! (bool) getProperties().getWithDefault ("menuHoverLock", false))
        animateHoverTo (0.0f);
}

void BarButton::mouseDown (const juce::MouseEvent& e)
{
    // A right press shows the hover look and runs onRightClick but skips the framework's press, so
    // no click follows on release.
    if (rightPress.pressBegins (e))
    {
        animateHoverTo (1.0f);
        if (onRightClick)
            onRightClick (e);
        return;
    }

    juce::Button::mouseDown (e);
    // A press drives hover to 1, so the full hover look shows even if the fade from mouseEnter had
    // not finished.
    animateHoverTo (1.0f);
}

void BarButton::mouseUp (const juce::MouseEvent& e)
{
    if (! rightPress.releaseEnds (*this))
        juce::Button::mouseUp (e);
}

//==============================================================================
bool BarButton::isPresetDisplay() const
{
    return (bool) getProperties().getWithDefault ("isPresetDisplay", false);
}

juce::Rectangle<float> BarButton::getTextArea() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    auto inset = (float) textInset;

    // A preset name too long for the display keeps clear of the rounded ends.
    if (isPresetDisplay() && measuredTextWidth (font, getButtonText()) > w + 4.0f)
        inset = juce::jmax (inset, 8.0f);

    // Width is w minus inset on both sides and never negative: w = 200 with inset 8 gives x 8 and
    // width 184; w = 10 with inset 8 gives width 0.
    return { inset, 0.0f, juce::jmax (0.0f, juce::jmax (0.0f, w - inset) - inset), h };
}

juce::Justification BarButton::getTextJustification() const
{
    // The preset display always centres its text, whatever justification is set.
    return isPresetDisplay() ? juce::Justification (juce::Justification::centred) : juce::Justification (justification);
}

juce::Path BarButton::cornerPath (juce::Rectangle<float> area, float radius) const
{
    juce::Path p;
    p.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), radius, radius,
                           roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);
    return p;
}

void BarButton::strokeWithCornerRule (juce::Graphics& g, juce::Rectangle<float> area, float radius, float lineWidth) const
{
    const bool anyCorner = roundTopLeft || roundTopRight || roundBottomLeft || roundBottomRight;

    // Without a positive radius or any rounded corner this draws a plain rectangle; otherwise it
    // strokes the same corner path the fill uses, so the outline follows the fill's corners.
    if (radius <= 0.0f || ! anyCorner)
    {
        g.drawRect (area, lineWidth);
        return;
    }

    g.strokePath (cornerPath (area, radius),
                  juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void BarButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // This clamped copy drives the blends; step 7 reads hover itself.
    const auto a = juce::jlimit (0.0f, 1.0f, hover);
    const bool enabled = isEnabled();

    // 1. Fill and text colour by style.
    juce::Colour fill = panelFill, text = juce::Colours::white;

    // Panel style is tested first, so it wins when tile style is also set; with neither flag set,
    // the dark panel fill and white text stay.
    if (panelStyle)
    {
        if (customColours)
        {
            fill = customFill;
            text = customText;
        }
        else if (! enabled)
        {
            text = disabledText;
        }

        // The 0.001 threshold treats a faded-out hover as zero, so at rest the fill is exactly the
        // base colour; custom fills are blended the same way.
        if (a > 0.001f && (customHover || hoverTint))
            fill = fill.interpolatedWith (customHover ? hoverColour : dangerHover, a);
    }
    else if (tileStyle)
    {
        // A disabled tile keeps the plain tile fill with no hover blend, and its text is always
        // dark.
        fill = enabled ? tileFill.interpolatedWith (tileHoverFill, a) : tileFill;
        // Text is lit when the button is toggled on or marked active, but only while enabled.
        text = enabled && (getToggleState() || active) ? litTileText : darkText;
    }

    // 2. Background with the corner rule.
    const juce::Rectangle<float> bounds (0.0f, 0.0f, w, h);
    const bool anyCorner = roundTopLeft || roundTopRight || roundBottomLeft || roundBottomRight;
    const bool allCorners = roundTopLeft && roundTopRight && roundBottomLeft && roundBottomRight;

    g.setColour (fill);
    // Three cases: a square fill, a rounded rectangle when all four corners are rounded, or a path
    // that rounds only the chosen corners.
    if (cornerRadius <= 0.0f || ! anyCorner)
        g.fillRect (bounds);
    else if (allCorners)
        g.fillRoundedRectangle (bounds, cornerRadius);
    else
        g.fillPath (cornerPath (bounds, cornerRadius));

    // 3. Bright text, while enabled.
    if (brightText && enabled)
        text = (tileStyle && ! panelStyle) ? litTileText : juce::Colours::white;

    // 4. Text.
    g.setColour (text);
    g.setFont (font);
    g.drawText (getButtonText(), getTextArea(), getTextJustification(), true);

    // 5. Inner outline.
    if (outline)
    {
        g.setColour (darkText);
        // The stroke is inset by 1 pixel with a 2-pixel line so it lies inside the bounds, and the
        // radius shrinks by the same 1 to stay concentric with the fill.
        strokeWithCornerRule (g, { 1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f) },
                              juce::jmax (0.0f, cornerRadius - 1.0f), 2.0f);
    }

    // 6. A tile whose text is forced bright cannot show its lit state in the text colour: a ring
    //    in the lit colour marks it (the current row of a menu).
    if (tileStyle && ! panelStyle && brightText && active && enabled)
    {
        g.setColour (litTileText);
        strokeWithCornerRule (g, { 1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f) },
                              juce::jmax (0.0f, cornerRadius - 1.0f), 2.0f);
    }

    // 7. Hover ring of the plain style.
    if (hoverRing && hover > 0.001f && ! panelStyle && ! tileStyle)
    {
        // Hover 0.5 gives 127.5, rounded to alpha 128 under the default rounding mode; the end
        // checks pin 0 and 1 to exactly 0 and 255.
        const auto alpha = hover <= 0.0f ? 0 : hover >= 1.0f ? 255 : (int) std::nearbyint (hover * 255.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) alpha));
        // The half-pixel inset centres the 1-pixel line on the outermost row of pixels.
        strokeWithCornerRule (g, { 0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f) },
                              juce::jmax (0.0f, cornerRadius - 0.5f), 1.0f);
    }
}
