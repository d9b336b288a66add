#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/ChorusEngine.h"

#include <array>
#include <atomic>

namespace dravmok
{
struct HeldVoice;
}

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

    // Heap memory held by the delay lines and work buffers (for the benchmark).
    size_t getMemoryBytes() const noexcept;

    // State shared with the block driver and the editor.
    double hostBpm = 120.0;
    int transportStartSamples = 0;
    std::atomic<bool> spaceDragging[2] { false, false };
    std::atomic<bool> swirlDragging[2] { false, false };
    juce::Random random;
    float sampleRate = 44100.0f;
    // Set when the main input and output are both mono; a single-channel pass counts as mono too.
    bool monoLayout = false;
    juce::AudioBuffer<float> engineSumBuffer;

    std::array<dravmok::ChorusEngine, 2> engines;
    dravmok::WeaveFadeTable weaveFades[2]; // crossfade weights of the short and long Weave banks

    // Global parameter values (null = default).
    const std::atomic<float>* widthParam = nullptr;
    const std::atomic<float>* mixParam = nullptr;
    const std::atomic<float>* depthParam = nullptr;
    const std::atomic<float>* tiltParam = nullptr;
    const std::atomic<float>* satParam = nullptr;
    const std::atomic<float>* hpfParam = nullptr;
    const std::atomic<float>* lpfParam = nullptr;
    const std::atomic<float>* vintageParam = nullptr;
    const std::atomic<float>* levelParam = nullptr;
    const std::atomic<float>* limiterModeParam = nullptr;

    // Whether the eight-lane paths run (on CPUs that have them). Both paths give the same samples
    // to the bit; tests switch this off to compare them.
    bool wideLanes = dravmok::cpuHasEightLanes();
    // With wideLanes, whether the sixteen-lane paths run where there are some (same samples again).
    bool sixteenLanes = dravmok::cpuHasSixteenLanes();

    int maxDelaySamples = 1;
    int maxWowSamples = 1;

    // A high-pass or low-pass cutoff kept inside 10 Hz..20 kHz and safely below Nyquist.
    float clampFilterCutoff (float hz) const noexcept;

private:
    using Smoother = dravmok::Smoother;
    using Filter = dravmok::Biquad;
    using ChorusEngine = dravmok::ChorusEngine;

    float nextRandom() noexcept;

    // Engines (Voice.cpp, Lfo.cpp, Weave.cpp)
    void engineChunkUpdate (int e, bool stereo) noexcept;
    // Runs engine e's voice from sample start. Given held, an engine whose glides are at rest works
    // out its first line delay (left in its mainOut), fills held for the rest and returns 1; else
    // it runs every sample itself and returns 0.
    int processEngineVoice (int e, const float* const* input, int numChannels, int numSamples, int usedChannels,
                            int start, dravmok::HeldVoice* held) noexcept;
    void runChorusUnits (ChorusEngine& engine, int numSamples) noexcept;
    void processEngineOutput (int e, int numSamples, int usedChannels) noexcept;
    // anyRandom: a Random shape takes part (current or either side of a morph); k: the shape's
    // output smoothing coefficient. Both are fixed across the four taps of one sample.
    float computeLfoTap (ChorusEngine& engine, dravmok::LfoTap& tap, int engineIndex, int tapIndex, float rateHz,
                         float morphValue, float spread, bool anyRandom, float k) noexcept;
    float computeEngineLfoRate (int e) const noexcept;
    float computeBaseLfoRate (int e) const noexcept;
    void seedTapsAndPhases (int e);
    void setMacroSmoothers (ChorusEngine& engine, float swirlValue);

    void weaveChunkUpdate (ChorusEngine& engine) noexcept;
    void weaveActivate (int e) noexcept;
    // Computes the Weave stages' slow values for this sample and the next control point.
    void weaveControlPoint (ChorusEngine& engine, float rsNow) noexcept;
    // The values of the Weave glides the network step reads over a run of samples (stepped ahead):
    // feedback[k] is the feedback amount before sample k's step, feedback[k + 1] after it.
    static constexpr int weaveRun = 64;
    struct WeaveGlides
    {
        float rf[weaveRun], fade[weaveRun], norm[weaveRun], diffusion[weaveRun], driveMix[weaveRun], drive[weaveRun];
        float feedback[weaveRun + 1];
        float comp[weaveRun]; // the drive's make-up gain
        float gain[weaveRun]; // the output gain while the fast Weave amount glides
    };
    // The network over a block, its output replacing its input (xL, xR); pL, pR: the chorus pair's
    // output over the block (processChorusPairBlock, run ahead).
    void weaveBlock (ChorusEngine& engine, float* xL, float* xR, const float* pL, const float* pR, int numSamples,
                     float rfBlockGain, bool rfRamping) noexcept;
    void weaveSample (ChorusEngine& engine, const WeaveGlides& glides, int k, float xL, float xR, float pL, float pR,
                      float rfBlockGain, bool rfRamping, float& oL, float& oR) noexcept;

    // Global stages (GlobalStages.cpp)
    void updateGlobalTargets() noexcept;
    void processGlobalStages (int usedChannels, int numSamples) noexcept;
    void globalStagesBody (int usedChannels, int numSamples) noexcept;
    float safeLimiterBody (float* const* channels, int channelCount, int numSamples) noexcept;
    float applySafeLimiterWide (float* const* channels, int channelCount, int numSamples) noexcept; // eight-lane build
    void processGlobalStagesWide (int usedChannels, int numSamples) noexcept; // the eight-lane build of the body
    void mixDryWet (float* const* channels, int numChannels, int usedChannels, int numSamples) noexcept;
    void prepareGlobalStages (double sampleRate);
    void resetGlobalStages();

    std::atomic<float>* timeParams[2] { nullptr, nullptr };

    // Global tone stages.
    Filter vintageLowShelf[2], vintageHighShelf[2], depthShelf[2], tiltLowShelf[2], tiltHighShelf[2],
        saturationPeak[2];
    dravmok::TptFilter highPassSvf, lowPassSvf; // both channels each
    float lastDepthDb = 999.0f, lastVintageLowGain = -1.0f, lastVintageHighGain = -1.0f, lastSatPeakDb = 999.0f,
          lastTiltDb = 999.0f, lastTiltSampleRate = 0.0f;
    int depthCountdown = 0, tiltCountdown = 0, vintageCountdown = 0, satCountdown = 0;
    Smoother vintageLowGain, vintageHighGain, width, mix, tilt, depthDb, saturation, hpfHz, lpfHz,
        hpfOn, lpfOn, vintage;
    float enhanceEnvelope = 0.0f, enhanceState = 0.0f;
    Smoother enhanceSign;
    dravmok::LinearDelay wowLineL, wowLineR;
    float wowPhase = 0.0f;
    float waveformSmoothing[5] {};
    float enhanceAttack = 0.0f, enhanceRelease = 0.0f;
    float chunkWidthAmount = 0.0f;
    bool vintageShelvesIdle = false;
    // A shelf at 0 dB that has only ever seen 0 dB since its reset passes samples through
    // bit for bit (its coefficients cancel and its state stays zero), so it is not run.
    bool depthShelfIdentity = true, tiltShelvesIdentity = true;

    // Safe limiter.
    Smoother limiterEnable, limiterRelease;
    float limiterGain = 1.0f;
    int limiterLastMode = -1;
    float limiterLastSampleRate = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DravMOKSignalPath)
};
