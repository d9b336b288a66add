#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
float smoothstep (float t) { return (3.0f - 2.0f * t) * t * t; }

struct Meters
{
    DravMOKAudioProcessor processor;
    DravMOKAudioProcessorEditor::DravMOKLEDBar level { processor };
    DravMOKAudioProcessorEditor::DravMOKGRBar limiter { processor, 0 };

    // One published block, as the audio thread publishes it.
    void publish (float leftDb, float rightDb, float reductionDb = 0.0f)
    {
        processor.peakLevelDb[0] = leftDb;
        processor.peakLevelDb[1] = rightDb;
        processor.limiterGainReductionDb[0] = reductionDb;
        processor.limiterGainReductionDb[1] = reductionDb;
        ++processor.meterUpdateCount;
    }

    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            level.onTick();
            limiter.onTick();
        }
    }
};
} // namespace

TEST (Meters, LedBrightnessShapesOnlyPartlyReachedLeds)
{
    EXPECT_FLOAT_EQ (ledBrightness (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (ledBrightness (1.0f), 0.92f);
    EXPECT_NEAR (ledBrightness (2.0f / 3.0f), 0.1f + 0.82f * (smoothstep (2.0f / 3.0f) - 0.08f) / 0.92f, 1e-6f);
    EXPECT_NEAR (ledBrightness (2.0f / 3.0f), 0.689f, 0.001f);
}

TEST (Meters, SteadyLevelLightsTheRightLeds)
{
    Meters m;
    for (int i = 0; i < 40; ++i)
    {
        m.publish (-16.0f, -0.5f);
        m.tick();
    }
    for (int led = 0; led < 4; ++led)
        EXPECT_FLOAT_EQ (m.level.getLedValue (0, led), 1.0f) << led;
    EXPECT_NEAR (m.level.getLedValue (0, 4), ledBrightness (2.0f / 3.0f), 0.003f);
    for (int led = 5; led < 9; ++led)
        EXPECT_FLOAT_EQ (m.level.getLedValue (0, led), 0.0f) << led;
    for (int led = 0; led < 9; ++led)
        EXPECT_FLOAT_EQ (m.level.getLedValue (1, led), 1.0f) << led; // -0.5 dBFS lights all nine
}

TEST (Meters, BallisticsAndStaleness)
{
    Meters m;
    m.publish (0.0f, 0.0f, -12.0f);
    m.tick();
    EXPECT_FLOAT_EQ (m.level.getPeakDb()[0], 0.0f);
    EXPECT_FLOAT_EQ (m.limiter.getReductionDb()[0], -12.0f);

    // Silence falls 1.3125 dB a tick; a released limiter recovers 0.6 dB a tick.
    m.publish (-100.0f, -100.0f, 0.0f);
    m.tick();
    EXPECT_FLOAT_EQ (m.level.getPeakDb()[0], -1.3125f);
    EXPECT_NEAR (m.limiter.getReductionDb()[0], -11.4f, 1e-5f);
    for (int i = 0; i < 19; ++i)
    {
        m.publish (-100.0f, -100.0f, 0.0f);
        m.tick();
    }
    EXPECT_NEAR (m.limiter.getReductionDb()[0], 0.0f, 1e-4f);

    // No new block for six ticks: the meters show rest although the processor still holds values.
    Meters stale;
    stale.publish (0.0f, 0.0f, -30.0f);
    stale.tick();
    stale.tick (5);
    EXPECT_FLOAT_EQ (stale.level.getPeakDb()[0], 0.0f);
    stale.tick();
    EXPECT_FLOAT_EQ (stale.level.getPeakDb()[0], -1.3125f);

    // Deep reductions are shown no deeper than -60 dB; non-finite values count as rest.
    Meters deep;
    deep.publish (std::numeric_limits<float>::quiet_NaN(), -3.0f, -90.0f);
    deep.tick();
    EXPECT_FLOAT_EQ (deep.limiter.getReductionDb()[0], -60.0f);
    EXPECT_FLOAT_EQ (deep.level.getPeakDb()[0], -100.0f);
}

TEST (Meters, LedsRiseQuicklyAndFallSlowly)
{
    float values[1] = { 0.0f };
    const float threshold[1] = { -40.0f };
    updateLevelLeds (0.0f, threshold, values, 1);
    EXPECT_NEAR (values[0], 0.45f, 1e-6f);
    updateLevelLeds (-100.0f, threshold, values, 1);
    EXPECT_NEAR (values[0], 0.45f * 0.85f, 1e-6f);
    values[0] = 0.0015f;
    EXPECT_FALSE (updateLevelLeds (-100.0f, threshold, values, 1)); // snaps within 0.002, no visible change
    EXPECT_EQ (values[0], 0.0f);
}

TEST (Meters, LedGeometryIsCentredAndCapped)
{
    Meters m;
    m.level.setSize (40, 400);
    m.limiter.setSize (20, 150);
    // Painting the laid-out meters touches every LED rectangle.
    juce::Image image (juce::Image::ARGB, 40, 400, true);
    juce::Graphics g (image);
    m.level.paint (g);
    // A meter taller than 167 px keeps 17 px LEDs with 1.5 px gaps, centred: the block is 165 px.
    const float top = (398.0f - 165.0f) / 2.0f + 1.0f;
    EXPECT_EQ (image.getPixelAt (20, (int) top - 2).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (11, (int) (top + 8)).getAlpha(), 0);
}
