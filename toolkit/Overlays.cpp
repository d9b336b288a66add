/*
 * Implements the passive layers: a timed translucent overlay, a background layer that blends a
 * second image, and the info panel. The overlay's opacity is its component alpha. fadeIn, fadeOut
 * and flash each set a mode, a start and target alpha, and rise or fall lengths. A 16 ms timer
 * then adds a fixed 1/60 s per tick and interpolates linearly, rising first and falling after. A
 * flash repeats rise and fall for its cycle count and then hides, while a fade-in holds its target
 * until fadeOut. Painting chooses the panel style, a plain or rounded fill, or a path with only
 * the chosen corners rounded.
 */
#include "toolkit/Overlays.h"

#include "toolkit/PanelStyle.h"

//==============================================================================
EphemeralOverlay::EphemeralOverlay()
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
    // Starting at alpha 0 makes the first fade rise from nothing.
    setAlpha (0.0f);
}

EphemeralOverlay::~EphemeralOverlay()
{
    stopTimer();
}

void EphemeralOverlay::setFillColour (juce::Colour colour)
{
    fillColour = colour;
    repaint();
}

void EphemeralOverlay::usePanelStyle()
{
    panelMode = true;
    repaint();
}

void EphemeralOverlay::setCornerRadius (float radius)
{
    // A radius of 0 or less turns rounding off on all corners, and paint then draws a plain
    // rectangle.
    const auto rounded = radius > 0.0f;
    setCornerRadiusForCorners (radius, rounded, rounded, rounded, rounded);
}

void EphemeralOverlay::setCornerRadiusForCorners (float radius, bool topLeft, bool topRight, bool bottomLeft, bool bottomRight)
{
    cornerRadius = radius;
    roundTopLeft = topLeft;
    roundTopRight = topRight;
    roundBottomLeft = bottomLeft;
    roundBottomRight = bottomRight;
    repaint();
}

void EphemeralOverlay::start()
{
    setVisible (true);
    toFront (false);
    startTimer (tickIntervalMs);
}

void EphemeralOverlay::applyAlpha (float alpha)
{
    setAlpha (alpha);
    repaint();
}

void EphemeralOverlay::fadeIn (float target)
{
    target = juce::jlimit (0.0f, 1.0f, target);

    // Dimming is requested again on every state refresh; that must not restart a running fade.
    if (isVisible() && mode == fadeInMode && targetAlpha == target)
        return;

    mode = fadeInMode;
    riseMs = fadeMs;
    fallMs = 0;
    targetAlpha = target;
    // A fade-in that interrupts a fade-out carries on from the alpha on screen.
    startAlpha = getAlpha();
    elapsed = 0.0f;
    falling = false;
    start();
}

void EphemeralOverlay::fadeOut()
{
    fallMs = fadeMs;
    startAlpha = getAlpha();

    // With nothing to fade, the overlay hides at once without ticking.
    if (! isVisible() || startAlpha <= 0.001f)
    {
        stopTimer();
        setAlpha (0.0f);
        setVisible (false);
        return;
    }

    mode = fadeOutMode;
    elapsed = 0.0f;
    // Jumping straight to the falling branch reuses the flash's fall code.
    falling = true;
    startTimer (tickIntervalMs);
}

void EphemeralOverlay::flash (float peakAlpha, int rise, int fall, int cycles)
{
    mode = flashMode;
    riseMs = rise;
    fallMs = fall;
    targetAlpha = peakAlpha;
    startAlpha = 0.0f;
    // A cycle count of 0 or less still gives one cycle, because the count is checked only after it
    // is decremented.
    cyclesLeft = cycles;
    elapsed = 0.0f;
    falling = false;
    setAlpha (0.0f);
    start();
}

void EphemeralOverlay::timerCallback()
{
    // Time advances by ticks, so a 250 ms fade takes at least 15 ticks however late they come.
    elapsed += secondsPerTick;

    if (! falling)
    {
        // The floor of 1 ms avoids dividing by zero; a zero length finishes on the first tick.
        const auto t = juce::jlimit (0.0f, 1.0f, elapsed / ((float) std::max (1, riseMs) / 1000.0f));
        applyAlpha (startAlpha + (targetAlpha - startAlpha) * t);

        if (t >= 1.0f)
        {
            if (mode != flashMode)
            {
                stopTimer(); // hold the target
            }
            else
            {
                // The flash turns at its peak and falls from there.
                startAlpha = targetAlpha;
                falling = true;
                elapsed = 0.0f;
            }
        }
        return;
    }

    const auto t = juce::jlimit (0.0f, 1.0f, elapsed / ((float) std::max (1, fallMs) / 1000.0f));
    applyAlpha ((1.0f - t) * startAlpha);

    if (t >= 1.0f)
    {
        // The decrement also happens in fade-out mode, where it has no effect.
        --cyclesLeft;

        if (mode != flashMode || cyclesLeft <= 0)
        {
            stopTimer();
            setVisible (false);
        }
        else
        {
            // The next flash cycle restarts from 0 while staying visible.
            elapsed = 0.0f;
            falling = false;
            startAlpha = 0.0f;
            applyAlpha (0.0f);
            setVisible (true);
        }
    }
}

void EphemeralOverlay::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto allRounded = roundTopLeft && roundTopRight && roundBottomLeft && roundBottomRight;
    const auto anyRounded = roundTopLeft || roundTopRight || roundBottomLeft || roundBottomRight;

    // The panel style applies only when all four corners are rounded with a positive radius.
    // Otherwise fillColour is used.
    if (panelMode && cornerRadius > 0.0f && allRounded)
    {
        auto style = defaultPanelStyle();
        style.cornerRadius = cornerRadius;
        paintPanel (g, bounds, style);
        return;
    }

    g.setColour (fillColour);

    if (cornerRadius <= 0.0f || ! anyRounded)
    {
        g.fillRect (bounds);
    }
    else if (allRounded)
    {
        g.fillRoundedRectangle (bounds, cornerRadius);
    }
    else
    {
        juce::Path shape;
        shape.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                   cornerRadius, cornerRadius,
                                   roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);
        g.fillPath (shape);
    }
}

//==============================================================================
SoftenBackgroundLayer::SoftenBackgroundLayer()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

void SoftenBackgroundLayer::setImages (const juce::Image& base, const juce::Image& soft)
{
    baseImage = base;
    softImage = soft;
    repaint();
}

void SoftenBackgroundLayer::setSoftOpacity (float opacity)
{
    softOpacity = opacity;
    repaint();
}

void SoftenBackgroundLayer::reset()
{
    softOpacity = 0.0f;
    repaint();
}

void SoftenBackgroundLayer::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (baseImage.isValid())
        g.drawImage (baseImage, bounds, juce::RectanglePlacement::stretchToFit);
    else
        g.fillAll (juce::Colour (emptyColour));

    if (softImage.isValid() && softOpacity > 0.001f)
    {
        // The saved state keeps the opacity from leaking into later drawing.
        juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (juce::jlimit (0.0f, 1.0f, softOpacity));
        g.drawImage (softImage, bounds, juce::RectanglePlacement::stretchToFit);
    }
}

//==============================================================================
void InfoPanel::paint (juce::Graphics& g)
{
    auto style = defaultPanelStyle();
    style.cornerRadius = cornerRadius;
    paintPanel (g, getLocalBounds().toFloat(), style);
}
