#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

// The whole audio signal path behind the processor's block driver: both chorus engines, the
// global tone stages, the dry/wet mix and the safe limiter. Everything is allocated in
// prepareEngines(); the processing calls are real-time safe.
class DravMOKSignalPath
{
public:
    DravMOKSignalPath();
    ~DravMOKSignalPath();

    // Binds the raw parameter values the engines and global stages read (message thread, once).
    void bindParameters (juce::AudioProcessorValueTreeState& state);

    void prepareEngines (double sampleRate, int maxBlockSize, int numChannels);
    void updateLfoRates();
    void resetEngines();
    void updateEngineLfoRate (int engineIndex, bool forced);
    bool isTempoLocked (int engineIndex) const noexcept;

    // Processes one pass of at most maxBlockSize samples in place; channelCount is 1 or 2.
    void processEngines (float* const* channels, int channelCount, int numSamples) noexcept;

    // Limiter life cycle as the processor drives it.
    void prepareLimiter (double sampleRate, int mode);
    void resetLimiterGains() noexcept;
    // Limits in place; returns the smallest gain applied in the pass (1 when none).
    float applySafeLimiter (float* const* channels, int channelCount, int numSamples) noexcept;

    void setWaveformRequested (int engineIndex, int waveformIndex) noexcept;

    // State shared with the block driver and the editor.
    double hostBpm = 120.0;
    int transportStartSamples = 0;
    std::atomic<bool> spaceDragging[2] { false, false };
    std::atomic<bool> swirlDragging[2] { false, false };
    juce::Random random;
    float sampleRate = 44100.0f;
    juce::AudioBuffer<float> engineSumBuffer;

private:
    std::atomic<int> waveformRequested[2] { 0, 0 };
    std::atomic<float>* timeParams[2] { nullptr, nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DravMOKSignalPath)
};
