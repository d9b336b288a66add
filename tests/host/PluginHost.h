#pragma once

// A minimal VST3 host for tests: it finds the built bundle, scans it and creates instances through
// the framework's VST3 hosting, the same way a DAW does. Nothing of the product is linked in.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace dravmok::hosting
{
/** The built dravMOK.vst3 bundle (or the one DRAVMOK_TEST_BUNDLE names by absolute path). */
juce::File getBundle();

/** The shared object inside the bundle that a Linux host loads. */
juce::File getModuleBinary();

/** The hosted parameter with the given plug-in parameter identifier, or nullptr. A VST3 host only
    sees numeric parameter IDs; they are derived from the identifiers so that automation stored in
    host projects keeps pointing at the same parameter. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance&, const juce::String& identifier);

/** The numeric VST3 parameter ID a host stores for a plug-in parameter identifier. */
juce::uint32 vst3ParameterId (const juce::String& identifier);

/** Plain text of a hosted parameter's current value, as a host shows it. */
juce::String currentText (const juce::AudioProcessorParameter&);

/** Scans the bundle and creates instances from its one description. */
class PluginHost
{
public:
    PluginHost();

    /** False (with the reason in getError) when the bundle could not be scanned. */
    bool isReady() const noexcept { return description != nullptr; }
    const juce::String& getError() const noexcept { return error; }

    const juce::PluginDescription& getDescription() const { return *description; }
    int getNumDescriptions() const noexcept { return descriptions.size(); }

    /** A new instance, or nullptr with the reason in getError. Must be called on the message thread. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate = 48000.0, int blockSize = 512);

private:
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    const juce::PluginDescription* description = nullptr;
    juce::String error;
};

/** Runs a test signal through a prepared instance in blocks of varying size and collects the output. */
struct RenderResult
{
    juce::AudioBuffer<float> input;   // what went in, one channel per input channel
    juce::AudioBuffer<float> output;  // what came out, one channel per output channel
};

/** Renders numSamples of a sine (amplitude, frequency) through the instance's current layout. The
    instance must be prepared with a maximum block size of at least 512. */
RenderResult renderSine (juce::AudioPluginInstance&, double sampleRate, int numSamples, float amplitude, float frequencyHz);

/** Fills the block with noise peaking at 0.5, runs it through the prepared instance and returns how
    many output samples are not finite. */
int processNoiseBlock (juce::AudioPluginInstance&, juce::AudioBuffer<float>& block, juce::Random&);

/** Root-mean-square level of one channel from startSample to the end. */
float rmsFrom (const juce::AudioBuffer<float>&, int channel, int startSample);
} // namespace dravmok::hosting
