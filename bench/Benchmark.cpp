// Renders seeded stereo noise through the plug-in's processor and, on the same audio in the same
// run, through a plain framework chorus, and prints the real-time factor and the worst block time
// as a share of the block's real-time budget.
#include "core/PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace
{
struct Result
{
    double realTimeFactor = 0.0;
    double worstBlockShare = 0.0;
};

using Clock = std::chrono::steady_clock;

juce::AudioBuffer<float> makeNoise (int numSamples, juce::int64 seed)
{
    juce::AudioBuffer<float> noise (2, numSamples);
    juce::Random random (seed);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.25f);
    return noise;
}

Result run (const juce::AudioBuffer<float>& source, double sampleRate, int blockSize,
            const std::function<void (juce::AudioBuffer<float>&)>& processBlock)
{
    juce::AudioBuffer<float> block (2, blockSize);
    const int total = source.getNumSamples();
    const double budgetSeconds = blockSize / sampleRate;
    double worst = 0.0, elapsed = 0.0;

    for (int pos = 0; pos + blockSize <= total; pos += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, source, ch, pos, blockSize);
        const auto start = Clock::now();
        processBlock (block);
        const double seconds = std::chrono::duration<double> (Clock::now() - start).count();
        elapsed += seconds;
        worst = std::max (worst, seconds);
    }

    const double audioSeconds = (total / blockSize) * blockSize / sampleRate;
    return { elapsed > 0.0 ? audioSeconds / elapsed : 0.0, worst / budgetSeconds };
}

void printRow (const char* what, double rate, int block, const Result& r)
{
    std::printf ("%-22s %8.0f Hz  block %4d   %9.1fx real time   worst block %6.2f%% of budget\n",
                 what, rate, block, r.realTimeFactor, r.worstBlockShare * 100.0);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const double seconds = argc > 1 ? juce::jmax (0.5, std::atof (argv[1])) : 10.0;

    std::printf ("dravMOK benchmark: %.1f s of seeded stereo noise per case\n", seconds);
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto noise = makeNoise ((int) (rate * seconds), 1234);
        for (int block : { 32, 512 })
        {
            DravMOKAudioProcessor processor;
            processor.getSignalPath().random.setSeed (42);
            processor.setPlayConfigDetails (2, 2, rate, block);
            processor.prepareToPlay (rate, block);
            juce::MidiBuffer midi;
            const auto ours = run (noise, rate, block, [&] (auto& b) { processor.processBlock (b, midi); });
            processor.releaseResources();

            juce::dsp::Chorus<float> chorus;
            chorus.prepare ({ rate, (juce::uint32) block, 2 });
            const auto reference = run (noise, rate, block, [&] (auto& b) {
                juce::dsp::AudioBlock<float> audio (b);
                chorus.process (juce::dsp::ProcessContextReplacing<float> (audio));
            });

            printRow ("dravMOK defaults", rate, block, ours);
            printRow ("juce::dsp::Chorus", rate, block, reference);
        }
    }
    return 0;
}
