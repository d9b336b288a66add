/*
 * Drives the unseen output-level and gain-reduction meters from values the processor publishes in
 * atomics, once per tick of the shared UI ticker. Each tick reads the latest value per channel,
 * forces silence once the processor's update counter stops moving, and limits how fast the shown
 * value may fall back. It then turns that value into one target per LED. stepLed eases each LED
 * toward its target and reports visible movement, so a meter repaints only when something changed.
 * resized lays the LEDs out and then calls reset, which restarts the stale count from the
 * counter's current value.
 */
#include "editor/PluginEditor.h"

#include <cmath>

namespace
{
// Six unchanged ticks in a row before a meter treats its source as silent.
constexpr int staleTickLimit = 6;

// Cubic ease on 0..1: 0 at 0, 0.5 at 0.5, 1 at 1, with flat ends.
float smoothstep (float t) { return (3.0f - 2.0f * t) * t * t; }

// One LED's smoothed step toward its target: quick rise, slow fall, snapping when close.
bool stepLed (float& value, float target)
{
    const float before = value;
    // A rise covers 45% of the remaining distance per call and a fall 15%: from 0 toward 1 one
    // step gives 0.45, from 1 toward 0 gives 0.85.
    float next = before + (target - before) * (target > before ? 0.45f : 0.15f);
    if (std::abs (next - target) < 0.002f)
        next = target;
    value = juce::jlimit (0.0f, 1.0f, next);
    // Moves of 0.003 or less count as no change, so settling does not trigger repaints.
    return std::abs (value - before) > 0.003f;
}

juce::Colour ledColour (int index)
{
    // Indices 0-4 take the first colour, 5-7 the second, 8 and up the third.
    if (index <= 4)
        return juce::Colour::fromString ("FF64C6B1");
    if (index <= 7)
        return juce::Colour::fromString ("FFF5C043");
    return juce::Colour::fromString ("FFC92451");
}

// A block is published with every counter step; no new block for a while means silence.
bool isStale (int counter, int& lastCounter, int& staleTicks)
{
    // An unchanged counter adds one stale tick; from the sixth in a row on this returns true and
    // keeps counting.
    if (counter == lastCounter)
        return ++staleTicks >= staleTickLimit;
    lastCounter = counter;
    staleTicks = 0;
    return false;
}
} // namespace

float ledBrightness (float fill)
{
    // Eased fill under 0.08 stays dark; above it brightness rises linearly from 0.1 up to 0.92.
    // Fill 0.5 eases to 0.5, giving 0.1 + 0.82 * 0.42 / 0.92 ≈ 0.474.
    const float s = smoothstep (juce::jlimit (0.0f, 1.0f, fill));
    if (s < 0.08f)
        return 0.0f;
    return juce::jmin (0.92f, 0.1f + 0.82f * (s - 0.08f) / 0.92f);
}

bool updateLevelLeds (float x, const float* t, float* values, int count)
{
    bool changed = false;
    for (int i = 0; i < count; ++i)
    {
        // With ascending thresholds a reached LED is fully on, the first unreached one is partly
        // lit by how far the level sits past the previous threshold, and higher ones are off. LED
        // 0 has no lower threshold, so it is only on or off. Thresholds -22 and -18 with level -20
        // give fill 0.5; jmax keeps a zero span from dividing by zero.
        float target = 0.0f;
        if (x >= t[i])
            target = 1.0f;
        else if (i > 0 && t[i - 1] < x && x < t[i])
            target = ledBrightness ((x - t[i - 1]) / juce::jmax (t[i] - t[i - 1], 0.001f));
        // stepLed runs before the ||, so every LED advances even after an earlier one has changed.
        changed = stepLed (values[i], target) || changed;
    }
    return changed;
}

bool updateReductionLeds (float g, const float* t, float* values, int count)
{
    bool changed = false;
    for (int i = 0; i < count; ++i)
    {
        float target = 0.0f;
        // Reductions are negative and thresholds descend: an LED is on once g reaches its
        // threshold, and the next deeper one is partly lit. Thresholds -2 and -3 with g -2.5 give
        // fill 0.5.
        if (g <= t[i])
            target = 1.0f;
        else if (i > 0 && t[i] < g && g < t[i - 1])
            target = ledBrightness ((t[i - 1] - g) / juce::jmax (t[i - 1] - t[i], 0.001f));
        changed = stepLed (values[i], target) || changed;
    }
    return changed;
}

//==============================================================================
DravMOKAudioProcessorEditor::DravMOKLEDBar::DravMOKLEDBar (DravMOKAudioProcessor& p) : processor (&p)
{
    // reset runs before registering, so the first tick compares against the counter's current
    // value, not 0.
    reset();
    QorUiTicker::getInstance().addClient (this);
}

DravMOKAudioProcessorEditor::DravMOKLEDBar::~DravMOKLEDBar()
{
    QorUiTicker::getInstance().removeClient (this);
}

void DravMOKAudioProcessorEditor::DravMOKLEDBar::reset()
{
    peakDb[0] = peakDb[1] = -100.0f;
    for (auto& row : ledValue)
        for (auto& v : row)
            v = 0.0f;
    // Taking the current count means staleness is measured from this moment.
    lastCounter = processor->meterUpdateCount.load (std::memory_order_relaxed);
    staleTicks = 0;
}

void DravMOKAudioProcessorEditor::DravMOKLEDBar::onTick()
{
    float level[2] = { juce::jlimit (-100.0f, 6.0f, processor->peakLevelDb[0].load (std::memory_order_relaxed)),
                       juce::jlimit (-100.0f, 6.0f, processor->peakLevelDb[1].load (std::memory_order_relaxed)) };
    // With one output channel the right column mirrors the left.
    if (processor->getTotalNumOutputChannels() <= 1)
        level[1] = level[0];

    // A stalled counter drives both columns to the -100 floor.
    if (isStale (processor->meterUpdateCount.load (std::memory_order_relaxed), lastCounter, staleTicks))
        level[0] = level[1] = -100.0f;

    bool changed = false;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float x = std::isfinite (level[ch]) ? level[ch] : -100.0f;
        // A higher level shows at once; a lower one lowers the shown peak by at most 1.3125 dB per
        // tick, so a peak of -10 with input -30 shows -11.3125 next tick.
        peakDb[ch] = x >= peakDb[ch] ? x : juce::jmax (peakDb[ch] - 1.3125f, x);
        changed = updateLevelLeds (peakDb[ch], thresholds, ledValue[ch], numLeds) || changed;
    }

    if (changed)
        repaint();
}

void DravMOKAudioProcessorEditor::DravMOKLEDBar::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float H = juce::jmax (0.0f, h - 2.0f);
    // Nine 17-pixel LEDs with eight 1.5-pixel gaps need 165 pixels. s is capped at 1, so the LEDs
    // shrink in a short meter but never grow. The column pair is centred across the width and the
    // stack down the height, inside a 1-pixel border.
    const float s = juce::jmin (H / 165.0f, 1.0f);
    const float d = 17.0f * s, gap = 1.5f * s, pitch = d + gap;
    const float leftX = (juce::jmax (0.0f, w - 2.0f) - (2.0f * d + gap)) / 2.0f + 1.0f;
    const float y0 = (H - (8.0f * gap + 9.0f * d)) / 2.0f + 1.0f;

    for (int i = 0; i < numLeds; ++i)
    {
        // LED 0 sits in the bottom row and LED 8 in the top row.
        const float y = y0 + (float) (8 - i) * pitch;
        ledBounds[0][i] = { leftX, y, d, d };
        ledBounds[1][i] = { leftX + d + gap, y, d, d };
    }
    reset();
}

void DravMOKAudioProcessorEditor::DravMOKLEDBar::paint (juce::Graphics& g)
{
    for (int i = 0; i < numLeds; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto r = ledBounds[ch][i];
            // The inset is at most 0.08 and never more than half the size, so the circle never
            // turns inside out.
            const auto circle = r.reduced (juce::jmin (0.08f, r.getWidth() * 0.5f), juce::jmin (0.08f, r.getHeight() * 0.5f));
            // The off disc is drawn first, then the lit colour over it with alpha = value * 255.
            g.setColour (offColour.withAlpha ((juce::uint8) 0xe6));
            g.fillEllipse (circle);
            const float v = juce::jlimit (0.0f, 1.0f, ledValue[ch][i]);
            if (v > 0.001f)
            {
                g.setColour (ledColour (i).withAlpha ((juce::uint8) std::lround (v * 255.0f)));
                g.fillEllipse (circle);
            }
        }
}

//==============================================================================
DravMOKAudioProcessorEditor::DravMOKGRBar::DravMOKGRBar (DravMOKAudioProcessor& p, int sourceToRead)
    : processor (&p), source (sourceToRead)
{
    reset();
    QorUiTicker::getInstance().addClient (this);
}

DravMOKAudioProcessorEditor::DravMOKGRBar::~DravMOKGRBar()
{
    QorUiTicker::getInstance().removeClient (this);
}

void DravMOKAudioProcessorEditor::DravMOKGRBar::reset()
{
    reductionDb[0] = reductionDb[1] = 0.0f;
    for (auto& row : ledValue)
        for (auto& v : row)
            v = 0.0f;
    lastCounter = processor->meterUpdateCount.load (std::memory_order_relaxed);
    staleTicks = 0;
}

void DravMOKAudioProcessorEditor::DravMOKGRBar::onTick()
{
    float g[2];
    // A source of 0 or less reads the limiter's two channels. Source 1 reads the first section
    // value and any other source the second, shown on both channels.
    if (source <= 0)
    {
        g[0] = processor->limiterGainReductionDb[0].load (std::memory_order_relaxed);
        g[1] = processor->limiterGainReductionDb[1].load (std::memory_order_relaxed);
    }
    else
    {
        g[0] = g[1] = processor->sectionGainReductionDb[source == 1 ? 0 : 1].load (std::memory_order_relaxed);
    }
    // Positive readings are clipped to 0, since only reduction is shown.
    g[0] = juce::jmin (g[0], 0.0f);
    g[1] = juce::jmin (g[1], 0.0f);
    if (processor->getTotalNumOutputChannels() <= 1)
        g[1] = g[0];

    // A stalled counter shows no reduction.
    if (isStale (processor->meterUpdateCount.load (std::memory_order_relaxed), lastCounter, staleTicks))
        g[0] = g[1] = 0.0f;

    bool changed = false;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float x = juce::jmax (-60.0f, std::isfinite (g[ch]) ? g[ch] : 0.0f);
        // Deeper reduction shows at once; recovery is limited to 0.6 dB per tick, so -12 with
        // input -2 becomes -11.4.
        reductionDb[ch] = x <= reductionDb[ch] ? x : juce::jmin (reductionDb[ch] + 0.6f, x);
        changed = updateReductionLeds (reductionDb[ch], thresholds, ledValue[ch], numBars) || changed;
    }

    if (changed)
        repaint();
}

void DravMOKAudioProcessorEditor::DravMOKGRBar::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float a = juce::jmax (0.0f, w - 2.0f);
    // Each bar gets an equal band of the height and is 9.6 high, centred in that band; it spans
    // 70% of the width starting at 15%. Bar 0, the -0.5 dB step, is at the top.
    const float c = juce::jmax (0.0f, h - 2.0f) / (float) numBars;
    for (int i = 0; i < numBars; ++i)
    {
        const juce::Rectangle<float> bar (1.0f + 0.15f * a, 1.0f + (float) i * c + (c - 9.6f) / 2.0f, 0.7f * a, 9.6f);
        ledBounds[0][i] = ledBounds[1][i] = bar;
    }
    reset();
}

void DravMOKAudioProcessorEditor::DravMOKGRBar::paint (juce::Graphics& g)
{
    for (int i = 0; i < numBars; ++i)
    {
        const auto r = ledBounds[0][i];
        // Both channels share one bar, which shows the brighter of the two.
        const float v = juce::jlimit (0.0f, 1.0f, juce::jmax (ledValue[0][i], ledValue[1][i]));
        g.setColour (offColour);
        g.fillRoundedRectangle (r, r.getHeight() * 0.5f);
        if (v > 0.001f)
        {
            g.setColour (juce::Colours::white.withAlpha (v));
            g.fillRoundedRectangle (r, r.getHeight() * 0.5f);
        }
    }
}
