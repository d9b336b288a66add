#include "core/PluginProcessor.h"

// The builds that only check the sound (other compiler targets, the portable branches) leave the
// window's code out; their processor opens no window.
juce::AudioProcessorEditor* DravMOKAudioProcessor::createEditor()
{
    return nullptr;
}
