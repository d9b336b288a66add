#pragma once

// Test fixture: a scanned bundle and one fresh instance, created as a host creates it.

#include "PluginHost.h"

#include <gtest/gtest.h>

namespace dravmok::hosting
{
class HostedPluginTest : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        ASSERT_TRUE (host.isReady()) << host.getError();
        instance = createInstance();
        ASSERT_NE (instance, nullptr) << host.getError();
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance() { return host.createInstance (sampleRate, blockSize); }

    /** The instance's parameter with this identifier; a test failure when the host does not see it. */
    juce::AudioProcessorParameter& parameter (const char* id) { return parameterOf (*instance, id); }

    static juce::AudioProcessorParameter& parameterOf (juce::AudioPluginInstance& plugin, const char* id)
    {
        if (auto* p = findParameter (plugin, id))
            return *p;

        ADD_FAILURE() << "the host sees no parameter " << id;
        static juce::AudioParameterFloat missing { juce::ParameterID { "missing", 1 }, "missing", 0.0f, 1.0f, 0.0f };
        return missing;
    }

    /** Types a text into a parameter the way a host's text entry does, and checks the host shows it back. */
    static void setFromText (juce::AudioPluginInstance& plugin, const char* id, const char* text)
    {
        auto& p = parameterOf (plugin, id);
        p.setValueNotifyingHost (p.getValueForText (text));
        EXPECT_EQ (currentText (p), text) << id;
    }

    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace dravmok::hosting
