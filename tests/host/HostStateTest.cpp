// The state a host stores with its project: values set through the host survive a save and a
// restore into a fresh instance, and the restored instance saves the very same chunk.

#include "HostedPluginTest.h"

#include <atomic>
#include <thread>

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

    /** A host chunk like the one the host saved, with the plug-in's own part replaced. */
    juce::MemoryBlock withPluginPart (const juce::MemoryBlock& pluginPart)
    {
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        auto hostXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

        if (hostXml == nullptr || hostXml->getChildByName ("IComponent") == nullptr)
        {
            ADD_FAILURE() << "the host's chunk has no plug-in part";
            return {};
        }

        auto* node = hostXml->getChildByName ("IComponent");
        node->deleteAllTextElements();
        node->addTextElement (pluginPart.toBase64Encoding());
        hostXml->deleteAllChildElementsWithTagName ("IEditController");

        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*hostXml, chunk);
        return chunk;
    }

    /** The plug-in's own part of a host chunk. */
    static juce::MemoryBlock pluginPartOf (const juce::MemoryBlock& chunk)
    {
        juce::MemoryBlock part;

        if (auto hostXml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()))
            if (auto* node = hostXml->getChildByName ("IComponent"))
                part.fromBase64Encoding (node->getAllSubText());

        return part;
    }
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

// Hosts save and load projects and presets while the audio thread keeps running. Swapping states
// back and forth during playback must neither break the audio nor leave a mixed state behind.
TEST_F (HostedState, SaveAndRestoreWhileAudioRuns)
{
    juce::MemoryBlock defaults, edited;
    instance->getStateInformation (defaults);
    applyEdits (*instance);
    instance->getStateInformation (edited);
    const auto editedTexts = textsOf (*instance);

    instance->prepareToPlay (sampleRate, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, nonFinite { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::Random random (7);

        while (! stop.load())
        {
            nonFinite.fetch_add (processNoiseBlock (*instance, block, random));
            blocks.fetch_add (1);
        }
    });

    for (int n = 0; n < 40; ++n)
    {
        const auto& chunk = (n % 2 == 0) ? defaults : edited;
        instance->setStateInformation (chunk.getData(), (int) chunk.getSize());
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
    }

    // Let the audio thread run a few blocks past the last restore before stopping it.
    const auto target = blocks.load() + 8;
    while (blocks.load() < target)
        std::this_thread::yield();

    stop.store (true);
    audio.join();
    instance->releaseResources();

    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_GT (blocks.load(), 8);
    EXPECT_EQ (textsOf (*instance), editedTexts) << "the last state loaded is the one in force";
}

// What the host stores for the plug-in is the plug-in's own state document, unwrapped: projects
// and their state survive a change of host or of plug-in format.
TEST_F (HostedState, PluginPartIsTheStateDocumentWithBothSlots)
{
    applyEdits (*instance);

    juce::MemoryBlock chunk;
    instance->getStateInformation (chunk);
    const auto part = pluginPartOf (chunk);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (part.getData(), (int) part.getSize());
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), "DravMOKState");
    EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), "1.5.4");
    EXPECT_EQ (xml->getStringAttribute ("isStateA"), "1");
    EXPECT_EQ (xml->getStringAttribute ("globalBypassOn"), "0");

    for (const auto* name : { "STATE_A", "STATE_B", "BASELINE_A", "BASELINE_B", "DEV_STATE" })
        EXPECT_NE (xml->getChildByName (name), nullptr) << name;

    // The active slot holds the live values the host set.
    juce::MemoryBlock slotA;
    ASSERT_NE (xml->getChildByName ("STATE_A"), nullptr);
    ASSERT_TRUE (slotA.fromBase64Encoding (xml->getChildByName ("STATE_A")->getAllSubText()));
    const auto slotXml = juce::AudioProcessor::getXmlFromBinary (slotA.getData(), (int) slotA.getSize());
    ASSERT_NE (slotXml, nullptr);
    EXPECT_EQ (slotXml->getTagName(), "DravMOKParams");

    auto* mix = slotXml->getChildByAttribute ("id", "mix");
    ASSERT_NE (mix, nullptr);
    EXPECT_NEAR (mix->getDoubleAttribute ("value"), 0.42, 1.0e-6);
}

// A damaged project must not crash the plug-in or change it: a chunk whose plug-in part is not a
// state the plug-in wrote is ignored.
TEST_F (HostedState, DamagedPluginChunkChangesNothing)
{
    applyEdits (*instance);
    const auto textsBefore = textsOf (*instance);

    juce::MemoryBlock good;
    instance->getStateInformation (good);
    const auto part = pluginPartOf (good);
    ASSERT_GT (part.getSize(), 16u);

    juce::MemoryBlock truncated (part.getData(), part.getSize() / 2);
    juce::MemoryBlock noise (part.getSize());
    juce::Random (1234).fillBitsRandomly (noise.getData(), noise.getSize());

    for (const auto* damaged : { &truncated, &noise })
    {
        const auto chunk = withPluginPart (*damaged);
        instance->setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (textsOf (*instance), textsBefore) << (damaged == &truncated ? "truncated" : "noise");
    }
}

// Projects saved by older versions hold a bare parameter document; they still load. Parameters
// the document does not name take their defaults.
TEST_F (HostedState, OlderBareParameterDocumentStillLoads)
{
    juce::XmlElement legacy ("DravMOKParams");
    const std::pair<const char*, double> values[] = { { "mix", 0.42 }, { "level", -6.0 }, { "spaceTwo", 100.0 }, { "bypassOn", 1.0 } };

    for (const auto& [id, value] : values)
    {
        auto* param = legacy.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }

    juce::MemoryBlock part;
    juce::AudioProcessor::copyXmlToBinary (legacy, part);
    const auto chunk = withPluginPart (part);

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr) << host.getError();
    restored->setStateInformation (chunk.getData(), (int) chunk.getSize());

    EXPECT_EQ (currentText (parameterOf (*restored, "mix")), "42.0%");
    EXPECT_EQ (currentText (parameterOf (*restored, "level")), "-6.00 dB");
    EXPECT_EQ (currentText (parameterOf (*restored, "spaceTwo")), "100.0 ms");
    EXPECT_EQ (currentText (parameterOf (*restored, "bypassOn")), "On");
    EXPECT_EQ (currentText (parameterOf (*restored, "spaceOne")), "5.0 ms");
    EXPECT_EQ (currentText (parameterOf (*restored, "waveformTwo")), "Triangle");
}
} // namespace

// Both compare slots travel with the project: their parameter documents, preset paths and
// "modified" marks come back from the host's chunk exactly as they were saved.
TEST_F (HostedState, BothSlotsPathsAndDirtyMarksSurviveTheHostRoundTrip)
{
    juce::Thread::sleep (300); // past the instance's start-up window, so edits mark the slot at once
    applyEdits (*instance);

    juce::MemoryBlock chunk;
    instance->getStateInformation (chunk);
    auto xml = [] (const juce::MemoryBlock& part) { return juce::AudioProcessor::getXmlFromBinary (part.getData(), (int) part.getSize()); };
    auto saved = xml (pluginPartOf (chunk));
    ASSERT_NE (saved, nullptr);
    const auto maskA = saved->getStringAttribute ("dirtyMaskA64");
    EXPECT_NE (maskA, "0"); // the edits made slot A modified

    // Give slot B a sound, a path and a mark of its own, and make it the active slot.
    juce::XmlElement slotB ("DravMOKParams");
    auto* mix = slotB.createNewChildElement ("PARAM");
    mix->setAttribute ("id", "mix");
    mix->setAttribute ("value", 0.1);
    juce::MemoryBlock slotBBlock;
    juce::AudioProcessor::copyXmlToBinary (slotB, slotBBlock);
    saved->getChildByName ("STATE_B")->deleteAllTextElements();
    saved->getChildByName ("STATE_B")->addTextElement (slotBBlock.toBase64Encoding());
    saved->setAttribute ("presetAPath", "Bass/Deep One");
    saved->setAttribute ("presetBPath", "User/My Sound");
    saved->setAttribute ("dirtyMaskB64", "5");
    saved->setAttribute ("isStateA", "0");

    juce::MemoryBlock part;
    juce::AudioProcessor::copyXmlToBinary (*saved, part);
    const auto edited = withPluginPart (part);

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (edited.getData(), (int) edited.getSize());
    EXPECT_EQ (currentText (parameterOf (*restored, "mix")), "10.0%"); // slot B is live

    juce::MemoryBlock again;
    restored->getStateInformation (again);
    const auto reloaded = xml (pluginPartOf (again));
    ASSERT_NE (reloaded, nullptr);
    EXPECT_EQ (reloaded->getStringAttribute ("isStateA"), "0");
    EXPECT_EQ (reloaded->getStringAttribute ("presetAPath"), "Bass/Deep One");
    EXPECT_EQ (reloaded->getStringAttribute ("presetBPath"), "User/My Sound");
    EXPECT_EQ (reloaded->getStringAttribute ("dirtyMaskA64"), maskA);
    EXPECT_EQ (reloaded->getStringAttribute ("dirtyMaskB64"), "5");
    EXPECT_EQ (reloaded->getChildByName ("STATE_A")->getAllSubText(), saved->getChildByName ("STATE_A")->getAllSubText());
    EXPECT_EQ (reloaded->getChildByName ("BASELINE_A")->getAllSubText(), saved->getChildByName ("BASELINE_A")->getAllSubText());
}
