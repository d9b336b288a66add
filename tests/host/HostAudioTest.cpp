// Bus layouts a host may ask for, and audio through the plug-in in each accepted layout.
// The level checks are loose on purpose: they must hold for any sensible chorus at default
// settings, not only for a pass-through.

#include "HostedPluginTest.h"

#include <algorithm>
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

// A play head whose tempo and transport the test sets between blocks.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (timeInSamples);
        info.setIsPlaying (playing);

        if (bpm > 0.0)
        {
            info.setBpm (bpm);
            info.setPpqPosition ((double) timeInSamples / 48000.0 * bpm / 60.0);
            info.setTimeSignature (TimeSignature { 4, 4 });
        }

        return info;
    }

    double bpm = 120.0;       // 0: the host gives no tempo
    bool playing = false;
    juce::int64 timeInSamples = 0;
};

// Tempo-locked engines follow whatever the host reports: ordinary, absurd and missing tempos,
// and the transport starting and stopping. Nothing may turn the output into NaN or past full scale.
TEST_F (HostedAudio, TempoAndTransportFromTheHostKeepTheOutputSound)
{
    setFromText (*instance, "timeOne", "BPM");
    setFromText (*instance, "timeTwo", "BPM");
    setFromText (*instance, "rateBpmOne", "1/64");
    setFromText (*instance, "rateBpmTwo", "2 Bars");

    TestPlayHead playHead;
    instance->setPlayHead (&playHead);
    instance->prepareToPlay (sampleRate, blockSize);

    const double tempos[] = { 120.0, 0.0, 999.0, 20.0, 0.001, 300.0, 0.0, 61.5 };
    juce::Random random (99);
    juce::AudioBuffer<float> block (2, blockSize);
    int nonFinite = 0;
    float peak = 0.0f;

    for (int n = 0; n < 320; ++n)
    {
        playHead.bpm = tempos[(n / 10) % (int) std::size (tempos)];
        playHead.playing = (n / 7) % 2 == 1;
        nonFinite += processNoiseBlock (*instance, block, random);
        peak = std::max ({ peak, block.getMagnitude (0, 0, blockSize), block.getMagnitude (1, 0, blockSize) });
        playHead.timeInSamples += playHead.playing ? blockSize : 0;
    }

    instance->releaseResources();
    instance->setPlayHead (nullptr);

    EXPECT_EQ (nonFinite, 0);
    EXPECT_LE (peak, 1.0f);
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
