// The safe limiter as a host hears it: with the output driven far past full scale, "Safe" and
// "Aggro" keep every sample below full scale, and "Off" lets it through (so the drive is real).

#include "HostedPluginTest.h"

using namespace dravmok::hosting;

namespace
{
class HostedLimiter : public HostedPluginTest,
                      public ::testing::WithParamInterface<const char*>
{
protected:
    float drivenPeak()
    {
        setFromText (*instance, "level", "24.00 dB");
        instance->prepareToPlay (sampleRate, blockSize);
        const auto result = renderSine (*instance, sampleRate, (int) sampleRate, juce::Decibels::decibelsToGain (-6.0f), 440.0f);
        instance->releaseResources();
        return juce::jmax (result.output.getMagnitude (0, 0, result.output.getNumSamples()),
                           result.output.getMagnitude (1, 0, result.output.getNumSamples()));
    }
};

TEST_P (HostedLimiter, DrivenOutputStaysBelowFullScale)
{
    setFromText (*instance, "safeLimiterMode", GetParam());
    EXPECT_LT (drivenPeak(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Modes, HostedLimiter, ::testing::Values ("Safe", "Aggro"));

TEST_F (HostedLimiter, OffLetsTheDrivenOutputThrough)
{
    setFromText (*instance, "safeLimiterMode", "Off");
    EXPECT_GT (drivenPeak(), 2.0f);
}
} // namespace
