// The state a host stores with its project: values set through the host survive a save and a
// restore into a fresh instance, and the restored instance saves the very same chunk.

#include "HostedPluginTest.h"

using namespace dravmok::hosting;

namespace
{
class HostedState : public HostedPluginTest
{
protected:
    static juce::StringArray textsOf (juce::AudioPluginInstance& plugin)
    {
        juce::StringArray texts;

        for (auto* p : plugin.getParameters())
            texts.add (p->getName (128) + " = " + currentText (*p));

        return texts;
    }

    void applyEdits (juce::AudioPluginInstance& plugin);
};

// Edits that move every kind of parameter away from its default, both engines and the globals.
const std::pair<const char*, const char*> edits[] = {
    { "powerTwo", "Off" },      { "phaseOne", "On" },       { "timeTwo", "BPM" },        { "waveformOne", "Square" },
    { "quadOne", "Off" },       { "rateOne", "1.00 Hz" },   { "rateBpmTwo", "1/8D" },    { "depthTwo", "75.0%" },
    { "detuneOne", "12.5%" },   { "reactTwo", "40.0%" },    { "spaceOne", "100.0 ms" },  { "swirlTwo", "60.0%" },
    { "panTwo", "-25.0%" },     { "levelOne", "-3.50 dB" }, { "level", "-6.00 dB" },     { "mix", "42.0%" },
    { "depth", "2.5 dB" },      { "tilt", "-3.5 dB" },      { "sat", "20.0%" },          { "width", "150.0%" },
    { "hpf", "250 Hz" },        { "lpf", "8000 Hz" },       { "vintage", "On" },         { "safeLimiterMode", "Aggro" },
};

void HostedState::applyEdits (juce::AudioPluginInstance& plugin)
{
    for (const auto& [id, text] : edits)
        setFromText (plugin, id, text);
}

TEST_F (HostedState, HostChunkRestoresEveryValueIntoAFreshInstance)
{
    applyEdits (*instance);

    juce::MemoryBlock chunk;
    instance->getStateInformation (chunk);
    ASSERT_GT (chunk.getSize(), 0u);

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr) << host.getError();
    restored->setStateInformation (chunk.getData(), (int) chunk.getSize());

    for (const auto& [id, text] : edits)
        EXPECT_EQ (currentText (parameterOf (*restored, id)), text) << id;

    // Every parameter, edited or not, comes back with the same value.
    const auto& before = instance->getParameters();
    const auto& after = restored->getParameters();
    ASSERT_EQ (before.size(), after.size());

    for (int i = 0; i < before.size(); ++i)
        EXPECT_NEAR (after[i]->getValue(), before[i]->getValue(), 1.0e-6f) << before[i]->getName (128);

    // Saving again gives the chunk the host already has: no value drifts through a save/load cycle.
    juce::MemoryBlock again;
    restored->getStateInformation (again);
    EXPECT_TRUE (again == chunk) << "restored instance saves a different chunk";
}

TEST_F (HostedState, SavingTwiceGivesTheSameChunk)
{
    applyEdits (*instance);

    juce::MemoryBlock first, second;
    instance->getStateInformation (first);
    instance->getStateInformation (second);
    EXPECT_TRUE (first == second);
}

TEST_F (HostedState, BypassSurvivesTheRoundTrip)
{
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);

    juce::MemoryBlock chunk;
    instance->getStateInformation (chunk);

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr) << host.getError();
    restored->setStateInformation (chunk.getData(), (int) chunk.getSize());

    ASSERT_NE (restored->getBypassParameter(), nullptr);
    EXPECT_EQ (restored->getBypassParameter()->getValue(), 1.0f);
}

// A damaged project must not crash the plug-in or change it: a chunk whose plug-in part is not a
// state the plug-in wrote is ignored.
TEST_F (HostedState, DamagedPluginChunkChangesNothing)
{
    applyEdits (*instance);
    const auto textsBefore = textsOf (*instance);

    juce::MemoryBlock good;
    instance->getStateInformation (good);
    auto hostXml = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize());
    ASSERT_NE (hostXml, nullptr);
    ASSERT_NE (hostXml->getChildByName ("IComponent"), nullptr);

    juce::MemoryBlock component;
    ASSERT_TRUE (component.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText()));
    ASSERT_GT (component.getSize(), 16u);

    juce::MemoryBlock truncated (component.getData(), component.getSize() / 2);
    juce::MemoryBlock noise (component.getSize());
    juce::Random random (1234);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    for (const auto* damaged : { &truncated, &noise })
    {
        auto copy = std::make_unique<juce::XmlElement> (*hostXml);
        auto* node = copy->getChildByName ("IComponent");
        node->deleteAllTextElements();
        node->addTextElement (damaged->toBase64Encoding());
        copy->deleteAllChildElementsWithTagName ("IEditController");

        juce::MemoryBlock bad;
        juce::AudioProcessor::copyXmlToBinary (*copy, bad);
        instance->setStateInformation (bad.getData(), (int) bad.getSize());

        EXPECT_EQ (textsOf (*instance), textsBefore) << (damaged == &truncated ? "truncated" : "noise");
    }
}
} // namespace
