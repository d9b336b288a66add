#pragma once

// Factory preset render tool: reference signals, loudness and stereo measurements, the render of
// one preset through the processor, the library's requirements and the written report.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace dravmok::render
{
constexpr double renderRate = 48000.0;
constexpr int renderBlock = 512;
constexpr double renderBpm = 120.0;

//== reference signals ===========================================================================
enum class SignalKind
{
    pluck,
    pad,
    drums,
    bass,
    voice
};

constexpr int numSignals = 5;
const char* signalName (SignalKind kind);

// A deterministic stereo test signal of the given length, seeded, normalised to -18 LUFS and
// ending in silence (a short fade at the end) so that the effect's own tail can be timed.
juce::AudioBuffer<float> makeSignal (SignalKind kind, double seconds, double sampleRate, std::int64_t seed);

//== measurements ================================================================================
constexpr double silentLoudness = -200.0;

// Integrated loudness (LUFS): K-weighting, 400 ms blocks with 75 % overlap, absolute gate at
// -70 LUFS and relative gate 10 LU below the mean of the blocks above the absolute gate. Two
// channels weigh 1 each. Returns silentLoudness when no block passes the gates.
double integratedLoudness (const float* left, const float* right, int numSamples, double sampleRate);
double integratedLoudness (const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate);

// Loudness lost by playing the mono fold-down M = (L + R) / 2 on both speakers instead of L and
// R (dB, positive = quieter in mono). 0 for a mono signal, 3.01 for one hard-panned channel.
double monoSumLoss (const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate);

// Pearson correlation of the two channels (1 when a channel is silent or they are identical).
double channelCorrelation (const juce::AudioBuffer<float>& buffer, int numSamples);

// Sum over both channels of the energy below 120 Hz (4th-order Butterworth low-pass).
double lowBandEnergy (const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate);

double peakAbsolute (const juce::AudioBuffer<float>& buffer, int start, int numSamples);
bool allFinite (const juce::AudioBuffer<float>& buffer, int numSamples);

// RMS of both channels in dB over a span (silentLoudness when silent).
double rmsDb (const juce::AudioBuffer<float>& buffer, int start, int numSamples);

// Seconds from inputEnd until the last 50 ms window whose RMS is above referenceDb - 60 dB;
// -1 when the buffer ends before that (the tail was still ringing).
double decayTime (const juce::AudioBuffer<float>& buffer, int inputEnd, int numSamples, double referenceDb,
                  double sampleRate, bool& stillRinging);

//== rendering one preset =========================================================================
struct SignalResult
{
    double dryLufs = 0, wetLufs = 0, deltaLu = 0;
    double peakDb = 0;
    double correlation = 1;
    double monoLossDb = 0, dryMonoLossDb = 0;
    double dryLowEnergy = 0, wetLowEnergy = 0;
    double decaySeconds = 0;
    bool stillRinging = false;
    bool finite = true;
    bool aboveCeiling = false;
    double activeNsPerSample = 0, tailNsPerSample = 0;
};

struct PresetResult
{
    juce::String path, category, name;
    bool loaded = false;
    int limiterMode = 1;
    SignalResult signals[numSignals];

    // Tempo locking: engines whose time switch is on, their division and the measured LFO rate.
    int lockedEngines = 0;
    double worstTempoCents = 0;
    double measuredRateHz[2] { 0, 0 }, expectedRateHz[2] { 0, 0 };

    // Aggregates.
    double meanDeltaLu() const;
    double worstDeltaLu() const; // largest |delta|
    double maxPeakDb() const;
    double minCorrelation() const;
    double maxMonoLossDb() const;
    double lowDeltaDb() const; // energy-weighted over all signals
    double maxDecaySeconds() const;
    bool anyRinging() const;
    bool allOutputFinite() const;
    bool anyAboveCeiling() const;
    double worstTailSlowdown() const;

    juce::StringArray failures; // filled by checkRequirements

    juce::AudioBuffer<float> outputs[numSignals]; // with RenderSettings::keepOutputs
};

struct RenderSettings
{
    double signalSeconds = 8.0;
    double maxTailSeconds = 12.0;
    std::int64_t seed = 20240611;
    // For tuning: load "<category>/<name>.qor" from this folder (for example resources/presets
    // after regenerating) instead of the installed factory copy, and set parameters after the
    // load (identifier -> plain value).
    juce::File presetFolder;
    juce::StringPairArray overrides;
    // Sound comparison renders: keep every output, render a fixed tail of this many seconds
    // (0 = stop once the tail has been quiet for a second), and feed the processor this many
    // input channels (1 = a mono input bus into a stereo output, the left signal channel).
    bool keepOutputs = false;
    double fixedTailSeconds = 0.0;
    int inputChannels = 2;
};

// The reference signals, made once and shared by every render.
struct SignalSet
{
    explicit SignalSet (const RenderSettings& settings);
    juce::AudioBuffer<float> signals[numSignals];
    double dryLufs[numSignals] {}, dryMonoLoss[numSignals] {}, dryLow[numSignals] {};
};

// Renders factory presets (for example "Bass/Mono Moon") with every reference signal, each
// render in a fresh processor that loads the preset through the plug-in's preset library with
// the controls lock off. Call on the message thread: processors are made and loaded there and
// rendered on up to `threads` worker threads. onPresetDone runs (on the calling thread) as each
// preset completes, with its requirements checked.
std::vector<PresetResult> renderPresets (const juce::StringArray& presetPaths, const SignalSet& set,
                                         const RenderSettings& settings, int threads,
                                         const std::function<void (const PresetResult&)>& onPresetDone = {});

// Applies the library's requirements to a result and fills its failures.
void checkRequirements (PresetResult& result);

// Presets whose sound is fixed by design and never tuned.
bool isFixedPreset (const juce::String& path);

// Which rules hold for a preset (by its category and what its name promises).
bool levelRuleApplies (const PresetResult& r);   // loudness within 2 dB of the dry input
bool monoRuleApplies (const PresetResult& r);    // at most 1 dB lost in mono
bool lowEndRuleApplies (const PresetResult& r);  // energy below 120 Hz within 1 dB of the dry input
bool decayRuleApplies (const PresetResult& r);   // below -60 dB within 10 s of the input stopping

//== sound comparison ============================================================================
// The presets whose renders are kept as the sound reference: the defaults and presets that
// between them use every engine feature. Each is rendered with a stereo input and, for the
// entries in referenceMonoPresets, also with a mono input.
juce::StringArray referencePresets();
juce::StringArray referenceMonoPresets();

// Renders the reference presets and either writes their outputs into folder (record) or
// compares them with the outputs written there earlier; prints one line per render and returns
// false when a render is missing or differs by more than maxPeakDb / maxRmsDb (dB full scale), or,
// when exact, when any sample differs from its reference in any bit.
bool recordOrCompareReference (const juce::File& folder, bool record, const juce::StringArray& only,
                               const RenderSettings& settings, int threads, bool exact = false,
                               double maxPeakDb = -60.0, double maxRmsDb = -70.0);

//== report =======================================================================================
// Writes report.md, report.csv and one PNG per category into the folder.
bool writeReport (const std::vector<PresetResult>& results, const juce::File& folder, const RenderSettings& settings);
juce::String summaryMarkdown (const std::vector<PresetResult>& results);
} // namespace dravmok::render
