// Bus layouts a host may ask for, and audio through the plug-in in each accepted layout.
// The level checks are loose on purpose: they must hold for any sensible chorus at default
// settings, not only for a pass-through.

#include "HostedPluginTest.h"

#include <cmath>
#include <ostream>

using namespace dravmok::hosting;

namespace
{
using Set = juce::AudioChannelSet;

class HostedAudio : public HostedPluginTest
{
protected:
    static juce::AudioProcessor::BusesLayout layout (const Set& in, const Set& out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }

    static std::string describe (const juce::AudioProcessor::BusesLayout& l)
    {
        return (l.getMainInputChannelSet().getDescription() + " -> " + l.getMainOutputChannelSet().getDescription()).toStdString();
    }
};

TEST_F (HostedAudio, AcceptsOnlyTheThreeMainLayouts)
{
    struct Case
    {
        const char* what;
        Set in, out;
        bool accepted;
    };

    const Case cases[] = {
        { "mono -> mono", Set::mono(), Set::mono(), true },
        { "mono -> stereo", Set::mono(), Set::stereo(), true },
        { "stereo -> stereo", Set::stereo(), Set::stereo(), true },
        { "stereo -> mono", Set::stereo(), Set::mono(), false },
        { "stereo -> LCR", Set::stereo(), Set::createLCR(), false },
        { "mono -> quadraphonic", Set::mono(), Set::quadraphonic(), false },
        { "quadraphonic -> quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
        { "5.1 -> 5.1", Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted) << c.what;

    // Asking changes nothing: the instance is still in its default layout.
    EXPECT_EQ (describe (instance->getBusesLayout()), describe (layout (Set::stereo(), Set::stereo())));
}

TEST_F (HostedAudio, RefusedLayoutIsNotApplied)
{
    EXPECT_FALSE (instance->setBusesLayout (layout (Set::stereo(), Set::mono())));
    EXPECT_EQ (describe (instance->getBusesLayout()), describe (layout (Set::stereo(), Set::stereo())));
}

// Hosts re-prepare at whatever rate the session runs at, including rates where the output
// low-pass has no room below Nyquist.
TEST_F (HostedAudio, WorksAtEverySessionRate)
{
    for (const double rate : { 32000.0, 44100.0, 88200.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        instance->prepareToPlay (rate, blockSize);
        const auto result = renderSine (*instance, rate, (int) (0.5 * rate), 0.5f, 440.0f);
        instance->releaseResources();

        const int settled = (int) (0.25 * rate);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto rms = rmsFrom (result.output, ch, settled);
            EXPECT_TRUE (std::isfinite (rms));
            EXPECT_GT (rms, rmsFrom (result.input, ch, settled) * 0.1f);
            EXPECT_LE (result.output.getMagnitude (ch, 0, result.output.getNumSamples()), 1.0f);
        }
    }
}

// Automation from the host, every block a new random value for every parameter (extreme filter,
// level and rate settings included): the output never turns into NaN or infinity.
TEST_F (HostedAudio, RandomAutomationKeepsTheOutputFinite)
{
    instance->prepareToPlay (sampleRate, blockSize);

    juce::Random random (20261213);
    juce::AudioBuffer<float> block (2, blockSize);
    int nonFinite = 0;

    for (int n = 0; n < 400; ++n)
    {
        for (auto* p : instance->getParameters())
            if (p != instance->getBypassParameter())
                p->setValueNotifyingHost (random.nextFloat());

        nonFinite += processNoiseBlock (*instance, block, random);
    }

    instance->releaseResources();
    EXPECT_EQ (nonFinite, 0);
}

struct LayoutCase
{
    const char* name;
    Set in, out;

    friend std::ostream& operator<< (std::ostream& s, const LayoutCase& c) { return s << c.name; }
};

class HostedAudioLayouts : public HostedAudio,
                           public ::testing::WithParamInterface<LayoutCase>
{
};

// A -6 dBFS sine at default settings: the output is finite, audible on every output channel, in a
// sensible range around the input level, and never above full scale (the limiter is on).
TEST_P (HostedAudioLayouts, SineComesThroughFiniteAndAtASensibleLevel)
{
    const auto& [name, in, out] = GetParam();
    ASSERT_TRUE (instance->setBusesLayout (layout (in, out)));
    ASSERT_EQ (instance->getTotalNumInputChannels(), in.size());
    ASSERT_EQ (instance->getTotalNumOutputChannels(), out.size());

    instance->prepareToPlay (sampleRate, blockSize);
    const auto amplitude = juce::Decibels::decibelsToGain (-6.0f);
    const auto result = renderSine (*instance, sampleRate, (int) sampleRate, amplitude, 440.0f);
    instance->releaseResources();

    const int settled = (int) (0.25 * sampleRate);
    const auto inputRms = rmsFrom (result.input, 0, settled);

    for (int ch = 0; ch < out.size(); ++ch)
    {
        SCOPED_TRACE (ch);
        const auto& output = result.output;
        float peak = 0.0f;
        bool finite = true;

        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto s = output.getSample (ch, i);
            finite = finite && std::isfinite (s);
            peak = std::max (peak, std::abs (s));
        }

        EXPECT_TRUE (finite);
        EXPECT_LE (peak, 1.0f);

        const auto outputRms = rmsFrom (output, ch, settled);
        EXPECT_GT (outputRms, inputRms * juce::Decibels::decibelsToGain (-20.0f)) << "output nearly silent";
        EXPECT_LT (outputRms, inputRms * juce::Decibels::decibelsToGain (6.0f)) << "output far louder than input";
    }
}

// The host's bypass switch reaches the plug-in's own bypass: after the fade the output is the
// untouched input, sample for sample, whatever the effect does.
TEST_P (HostedAudioLayouts, HostBypassGivesTheDryInput)
{
    const auto& [name, in, out] = GetParam();
    ASSERT_TRUE (instance->setBusesLayout (layout (in, out)));

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);

    instance->prepareToPlay (sampleRate, blockSize);
    const auto result = renderSine (*instance, sampleRate, (int) (0.3 * sampleRate), 0.5f, 997.0f);
    instance->releaseResources();

    const int afterFade = (int) (0.1 * sampleRate);

    for (int ch = 0; ch < out.size(); ++ch)
    {
        const int inCh = std::min (ch, in.size() - 1);
        float worst = 0.0f;

        for (int i = afterFade; i < result.output.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (result.output.getSample (ch, i) - result.input.getSample (inCh, i)));

        EXPECT_LT (worst, 1.0e-5f) << "channel " << ch;
    }
}

// Silence in gives silence out once any tail has rung out; nothing self-oscillates or adds DC.
TEST_P (HostedAudioLayouts, SilenceStaysSilent)
{
    const auto& [name, in, out] = GetParam();
    ASSERT_TRUE (instance->setBusesLayout (layout (in, out)));

    instance->prepareToPlay (sampleRate, blockSize);
    const auto result = renderSine (*instance, sampleRate, (int) (3.0 * sampleRate), 0.0f, 440.0f);
    instance->releaseResources();

    for (int ch = 0; ch < out.size(); ++ch)
        EXPECT_LT (result.output.getMagnitude (ch, (int) (2.5 * sampleRate), (int) (0.5 * sampleRate)), 1.0e-4f) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P (Layouts,
                          HostedAudioLayouts,
                          ::testing::Values (LayoutCase { "MonoToMono", Set::mono(), Set::mono() },
                                             LayoutCase { "MonoToStereo", Set::mono(), Set::stereo() },
                                             LayoutCase { "StereoToStereo", Set::stereo(), Set::stereo() }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
