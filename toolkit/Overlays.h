#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Passive layers the window puts over or under its controls. None of them takes mouse clicks
// except the info panel (which has no children and no handlers of its own).

// A rounded translucent layer that flashes over a control after a click, or fades in and holds
// to dim part of the window and fades out again. Its opacity is the component's own alpha.
// Fades advance a fixed 1/60 s per 16 ms tick, so their length is counted in ticks.
class EphemeralOverlay : public juce::Component,
                         public juce::Timer
{
public:
    EphemeralOverlay();
    ~EphemeralOverlay() override;

    void setFillColour (juce::Colour colour);
    void usePanelStyle();                      // paint as a raised panel instead of a plain fill
    void setCornerRadius (float radius);       // all four corners rounded when radius > 0
    void setCornerRadiusForCorners (float radius, bool topLeft, bool topRight, bool bottomLeft, bool bottomRight);

    // Fades from the alpha on screen to `target` (0 .. 1) in 250 ms and holds it. Asking again
    // for the target it is already fading to or holding changes nothing.
    void fadeIn (float target);

    // Fades from the alpha on screen to 0 in 250 ms, then hides.
    void fadeOut();

    // Rises from 0 to `peakAlpha` in riseMs, falls back to 0 in fallMs, `cycles` times, then hides.
    void flash (float peakAlpha, int riseMs, int fallMs, int cycles);

    void paint (juce::Graphics& g) override;

    // One 16 ms animation step (public so tests can step the animation).
    void timerCallback() override;

    enum Mode
    {
        flashMode = 0,
        fadeInMode = 1,
        fadeOutMode = 2
    };

    int getMode() const noexcept { return mode; }
    bool isFalling() const noexcept { return falling; }
    int getCyclesLeft() const noexcept { return cyclesLeft; }
    float getTargetAlpha() const noexcept { return targetAlpha; }
    int getRiseMs() const noexcept { return riseMs; }
    int getFallMs() const noexcept { return fallMs; }
    bool isAnimating() const noexcept { return isTimerRunning(); }

    static constexpr int tickIntervalMs = 16;
    static constexpr float secondsPerTick = 1.0f / 60.0f;
    static constexpr int fadeMs = 250;

private:
    void start();
    void applyAlpha (float alpha);

    int mode = flashMode;
    int riseMs = 50;
    int fallMs = 300;
    float targetAlpha = 0.2f;
    float startAlpha = 0.0f;
    float elapsed = 0.0f;
    bool falling = false;
    int cyclesLeft = 0;
    float cornerRadius = 12.0f;
    bool roundTopLeft = true, roundTopRight = true, roundBottomLeft = true, roundBottomRight = true;
    bool panelMode = false;
    juce::Colour fillColour { 0x33ffffff };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EphemeralOverlay)
};

// The opaque bottom layer that paints the window's background image stretched over its bounds,
// optionally blended with a second ("soft") image. Takes no mouse clicks.
class SoftenBackgroundLayer : public juce::Component
{
public:
    SoftenBackgroundLayer();

    void setImages (const juce::Image& base, const juce::Image& soft);
    void setSoftOpacity (float opacity); // 0 .. 1, how much of the soft image shows
    void reset();                        // soft image hidden again

    float getSoftOpacity() const noexcept { return softOpacity; }

    void paint (juce::Graphics& g) override;

    // Shown where there is no background image.
    static constexpr juce::uint32 emptyColour = 0xff1c1c1c;

private:
    juce::Image baseImage;
    juce::Image softImage;
    float softOpacity = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoftenBackgroundLayer)
};

// The raised panel behind the info texts.
class InfoPanel : public juce::Component
{
public:
    InfoPanel() = default;

    void paint (juce::Graphics& g) override;

    static constexpr float cornerRadius = 12.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoPanel)
};
