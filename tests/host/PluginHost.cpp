/*
 * A small VST3 host for the tests: it locates the bundle, scans it once in the PluginHost
 * constructor and makes instances from the first description found. The free functions act on
 * those instances: findParameter maps a plug-in identifier to the numeric ID a VST3 host sees, and
 * renderSine and processNoiseBlock push audio through processBlock, which needs an instance
 * prepared by createInstance.
 */
#include "PluginHost.h"

#include <algorithm>
#include <cmath>

#ifndef DRAVMOK_VST3_BUNDLE
 #error "DRAVMOK_VST3_BUNDLE must name the built VST3 bundle"
#endif

namespace dravmok::hosting
{
// An override that is empty or relative is ignored, and the compiled-in bundle path is used
// instead.
juce::File getBundle()
{
    // Another build of the same bundle (the sanitizer build's) may be loaded instead of this
    // build's own; see tools/test.sh.
    const auto other = juce::SystemStats::getEnvironmentVariable ("DRAVMOK_TEST_BUNDLE", {});
    return juce::File (juce::File::isAbsolutePath (other) ? other : juce::String (DRAVMOK_VST3_BUNDLE));
}

juce::File getModuleBinary()
{
    // For a bundle named dravMOK.vst3 this yields Contents/x86_64-linux/dravMOK.so inside it.
    return getBundle().getChildFile ("Contents/x86_64-linux").getChildFile (getBundle().getFileNameWithoutExtension() + ".so");
}

juce::uint32 vst3ParameterId (const juce::String& identifier)
{
    // The framework's VST3 wrapper hashes the identifier and clears the sign bit, because some
    // hosts refuse negative parameter IDs.
    return static_cast<juce::uint32> (identifier.hashCode()) & 0x7fffffffu;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& identifier)
{
    // Hosted VST3 parameters report their numeric ID as a decimal string, so the hash is compared
    // in that form.
    const auto wanted = juce::String (vst3ParameterId (identifier));

    // Returns the first match; parameters that are not HostedAudioProcessorParameter are never
    // matched.
    for (auto* parameter : instance.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == wanted)
                return parameter;

    return nullptr;
}

juce::String currentText (const juce::AudioProcessorParameter& parameter)
{
    // The text is capped at 128 characters.
    return parameter.getText (parameter.getValue(), 128);
}

PluginHost::PluginHost()
{
    const auto bundle = getBundle();

    // On either failure, description stays null, so isReady is false and error holds the reason.
    if (! bundle.isDirectory())
    {
        error = "No bundle at " + bundle.getFullPathName();
        return;
    }

    format.findAllTypesForFile (descriptions, bundle.getFullPathName());

    if (descriptions.isEmpty())
        error = "The bundle holds no plug-in a VST3 host can use: " + bundle.getFullPathName();
    else
        description = descriptions.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::createInstance (double sampleRate, int blockSize)
{
    // The error from the scan is left in place here.
    if (description == nullptr)
        return nullptr;

    juce::String message;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, message);

    // A later successful call does not clear this error.
    if (instance == nullptr)
        error = "Could not create an instance: " + message;

    return instance;
}

RenderResult renderSine (juce::AudioPluginInstance& instance, double sampleRate, int numSamples, float amplitude, float frequencyHz)
{
    const auto numIn = instance.getTotalNumInputChannels();
    const auto numOut = instance.getTotalNumOutputChannels();

    RenderResult result;
    // Both buffers keep at least one channel, even for a layout with no inputs or no outputs.
    result.input.setSize (std::max (numIn, 1), numSamples);
    result.output.setSize (std::max (numOut, 1), numSamples);
    result.output.clear();

    // The phase comes from the absolute sample index, so the sine stays continuous across blocks.
    // At 1000 Hz and 48000 Hz the period is 48 samples.
    const auto phaseStep = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;

    for (int ch = 0; ch < result.input.getNumChannels(); ++ch)
        for (int i = 0; i < numSamples; ++i)
            result.input.setSample (ch, i, amplitude * (float) std::sin (phaseStep * i));

    // Hosts do not promise a fixed block size: mix a full block with odd and tiny ones.
    static constexpr int blockSizes[] = { 512, 1, 37, 256, 500, 3, 128, 512 };

    // No entry in blockSizes exceeds 512, so later setSize calls with avoidReallocating only
    // shrink the view and never allocate.
    juce::AudioBuffer<float> block (std::max (numIn, numOut), 512);
    juce::MidiBuffer midi;
    int position = 0;

    for (int n = 0; position < numSamples; ++n)
    {
        // The sizes repeat cyclically, and the last block is clipped. For 1000 samples the blocks
        // are 512, 1, 37 and 256, then 194 instead of 500.
        const auto length = std::min (blockSizes[n % (int) std::size (blockSizes)], numSamples - position);
        block.setSize (block.getNumChannels(), length, false, false, true);
        block.clear();

        for (int ch = 0; ch < numIn; ++ch)
            block.copyFrom (ch, 0, result.input, ch, position, length);

        instance.processBlock (block, midi);
        // Any MIDI the instance wrote is dropped so it is not fed back as input to the next block.
        midi.clear();

        for (int ch = 0; ch < numOut; ++ch)
            result.output.copyFrom (ch, position, block, ch, 0, length);

        position += length;
    }

    return result;
}

int processNoiseBlock (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& block, juce::Random& random)
{
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

    juce::MidiBuffer midi;
    instance.processBlock (block, midi);

    int nonFinite = 0;

    // NaN and infinity are both counted, across all channels of the processed block.
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            nonFinite += std::isfinite (block.getSample (ch, i)) ? 0 : 1;

    return nonFinite;
}

float rmsFrom (const juce::AudioBuffer<float>& buffer, int channel, int startSample)
{
    const auto length = buffer.getNumSamples() - startSample;
    // A startSample at or past the end gives 0.
    return length > 0 ? buffer.getRMSLevel (channel, startSample, length) : 0.0f;
}
} // namespace dravmok::hosting
