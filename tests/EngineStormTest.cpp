// A long automation storm through the whole processor: every parameter moves every block,
// waveforms change, Swirl and Space jump, the editor's drag flags and the host transport flip.
// The output must stay finite and the audio thread must not allocate.
#include "core/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  // Clang reports AddressSanitizer through __has_feature.
  #define DRAVMOK_STORM_SANITIZED 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__)
 // GCC reports AddressSanitizer through this predefined macro instead.
 #define DRAVMOK_STORM_SANITIZED 1
#endif

namespace
{
#ifdef DRAVMOK_STORM_SANITIZED
constexpr double defaultStormSeconds = 6.0; // the sanitiser slows everything down tenfold
#else
constexpr double defaultStormSeconds = 60.0;
#endif

// DRAVMOK_STORM_SECONDS shortens (or lengthens) the storm, e.g. for a quick local run.
double stormSeconds()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("DRAVMOK_STORM_SECONDS", {});
    // Text that parses to zero or less still gives a 0.1-second storm rather than none.
    return text.isNotEmpty() ? juce::jmax (0.1, text.getDoubleValue()) : defaultStormSeconds;
}

// Pairs each parameter with the atomic the engine reads, so the storm can store plain values
// straight into it without host notification.
struct StormParameter
{
    juce::RangedAudioParameter* parameter;
    std::atomic<float>* raw;
};
} // namespace

class EngineStorm : public ::testing::TestWithParam<double>
{
};

TEST_P (EngineStorm, EveryParameterMovingEveryBlockStaysFiniteAndAllocationFree)
{
    const double rate = GetParam();
    constexpr int block = 256;

    DravMOKAudioProcessor processor;
    // A fixed seed keeps each run of the storm reproducible.
    processor.getSignalPath().random.setSeed (17);
    testsupport::FakePlayHead head;
    head.bpm = 120.0;
    processor.setPlayHead (&head);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    std::vector<StormParameter> parameters;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            parameters.push_back ({ ranged, processor.getParameterState().getRawParameterValue (ranged->paramID) });
    // A parameter added or removed fails here, before the storm runs.
    ASSERT_EQ (parameters.size(), 39u);

    auto& path = processor.getSignalPath();
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (23);
    double phase = 0.0;
    bool finite = true;
    float peak = 0.0f;
    // For example, 60 seconds at 48 kHz in 256-sample blocks gives 11250 blocks.
    const int blocks = (int) (stormSeconds() * rate / block);

    // Only the storm loop is counted; allocations made during setup above fall outside this scope.
    testsupport::ScopedAllocationCounter allocations;
    // The loop stops after the first block with a non-finite sample.
    for (int b = 0; b < blocks && finite; ++b)
    {
        // Parameter values are written the way the host's automation reaches the engine.
        for (auto& p : parameters)
            p.raw->store (p.parameter->convertFrom0to1 (random.nextFloat()));
        for (int e = 0; e < 2; ++e)
            path.setWaveformRequested (e, random.nextInt (5));
        // Every seventh block, Swirl jumps between 0 and 1 and Space between 0.5 and 480,
        // alternating direction each time; id[1] == 'w' picks the swirl ids.
        if (b % 7 == 0)
            for (const char* id : { "swirlOne", "swirlTwo", "spaceOne", "spaceTwo" })
            {
                const bool up = (b / 7) % 2 == 0;
                processor.getParameterState().getRawParameterValue (id)->store (
                    id[1] == 'w' ? (up ? 1.0f : 0.0f) : (up ? 480.0f : 0.5f));
            }
        // The two drag flags go to opposite engines, swapping each block.
        processor.setSpaceDragging (b % 2, random.nextBool());
        processor.setSwirlDragging ((b + 1) % 2, random.nextBool());
        // Every 40 blocks the transport flips and the tempo jumps somewhere in 40 to 240 BPM.
        if (b % 40 == 0)
        {
            head.playing = ! head.playing;
            head.bpm = 40.0 + random.nextDouble() * 200.0;
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (phase + i * 0.07 * (ch + 1)) + 0.2f * (random.nextFloat() - 0.5f));
        // Advancing by the block length keeps the left channel's sine continuous across blocks.
        phase += block * 0.07;

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
            {
                const float y = buffer.getSample (ch, i);
                finite = finite && std::isfinite (y);
                peak = juce::jmax (peak, std::abs (y));
            }
    }
    // The count is read before teardown, so only the storm is judged.
    const long allocated = allocations.count();
    // The play head is detached before the local head it points at goes out of scope.
    processor.setPlayHead (nullptr);

    EXPECT_TRUE (finite) << rate;
    EXPECT_EQ (allocated, 0) << rate;
    // A zero peak would mean the storm ran on silent output.
    EXPECT_GT (peak, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, EngineStorm, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0));
