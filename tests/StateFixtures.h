/*
 * Helpers that the state tests share: looking up a parameter by ID, writing and reading it in
 * plain units through its range, running the deferred poll at once, and saving or loading the
 * processor state as binary-wrapped XML.
 */
#pragma once

#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

namespace statetest
{
inline juce::RangedAudioParameter& param (DravMOKAudioProcessor& p, const char* id)
{
    auto* parameter = p.getParameterState().getParameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}

inline void setPlain (DravMOKAudioProcessor& p, const char* id, float plain)
{
    auto& parameter = param (p, id);
    // The plain value is mapped into the 0..1 range before the host is notified.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
}

inline float plain (DravMOKAudioProcessor& p, const char* id)
{
    auto& parameter = param (p, id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

// Runs the poller's work now instead of waiting for the 16 ms timer.
inline void settle (DravMOKAudioProcessor& p) { p.handleAsyncUpdate(); }

inline juce::MemoryBlock saveState (DravMOKAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline std::unique_ptr<juce::XmlElement> stateXml (DravMOKAudioProcessor& p)
{
    const auto block = saveState (p);
    // getXmlFromBinary returns null when the block does not hold XML written by copyXmlToBinary.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline void loadXml (DravMOKAudioProcessor& p, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    p.setStateInformation (block.getData(), (int) block.getSize());
}

inline juce::MemoryBlock encodeXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}
} // namespace statetest
