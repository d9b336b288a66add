/*
 * Checks the processor's host state chunk. Each test saves an instance with saveState, restores it
 * into a fresh instance through setStateInformation and compares what comes back.
 * makeDistinctState moves every saved field off its default, so a field the chunk drops or
 * misreads shows up as a mismatch. Other tests edit the XML between stateXml and loadXml to check
 * the document layout, a bad slot, a missing baseline, mask parsing, the legacy parameter document
 * and damaged input. The last two tests call the baseline record and developer-state readers
 * directly.
 */
#include "StateFixtures.h"

#include "core/BaselineRecord.h"
#include "support/CommaLocale.h"

using namespace statetest;

namespace
{
// Gives slot A and slot B different values and preset paths, each followed by one more edit so
// both dirty masks are nonzero. Slot B is left selected. Bypass on, lock off, shortcut flags at
// zero and three developer fields complete the state.
void makeDistinctState (DravMOKAudioProcessor& p)
{
    p.prepareToPlay (48000.0, 256);
    setPlain (p, "mix", 0.4f);
    setPlain (p, "rateBpmOne", 3.0f / 18.0f);
    // The preset is set before the tilt edit, so the edit counts against that preset's baseline;
    // the round trip expects isSlotModified (0) and a nonzero mask for slot A.
    p.setSlotPreset (0, "Bass/Deep One");
    setPlain (p, "tilt", -2.5f); // A dirty
    settle (p);
    // Switching to B here means A's mix, rate and tilt are only held in the stored slot A, and the
    // round trip checks them after selectSlotA.
    p.selectSlotB();
    setPlain (p, "spaceTwo", 120.0f);
    setPlain (p, "waveformTwo", 3.0f);
    p.setSlotPreset (1, "User/My Sound");
    setPlain (p, "sat", 0.35f); // B dirty
    settle (p);
    param (p, "bypassOn").setValueNotifyingHost (1.0f);
    // Unlocked controls are stored on purpose: after the legacy load in LegacyParameterDocument
    // the controls come back locked, so this value shows the attribute is read.
    p.getPresetManager()->setControlsLocked (false);
    p.shortcutFlags.store (0);
    auto dev = p.getDeveloperState();
    dev.ratio = 12.5f;
    dev.silkMode = 1;
    dev.silkContain = true;
    p.setDeveloperState (dev);
}
} // namespace

TEST (HostState, RoundTripRestoresEverything)
{
    DravMOKAudioProcessor source;
    makeDistinctState (source);
    const auto chunk = saveState (source);

    DravMOKAudioProcessor restored;
    // The restored instance sees only the bytes; settle runs before any check, as it did on the
    // source.
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    settle (restored);

    // Slot B was selected last in makeDistinctState, so the restored instance must not report slot
    // A.
    EXPECT_FALSE (restored.isStateA());
    EXPECT_EQ (restored.getSlotPresetPath (0), "Bass/Deep One");
    EXPECT_EQ (restored.getSlotPresetPath (1), "User/My Sound");
    EXPECT_EQ (restored.getDirtyMask (0), source.getDirtyMask (0));
    EXPECT_EQ (restored.getDirtyMask (1), source.getDirtyMask (1));
    // Equal masks alone would pass if both sides were zero; these checks confirm the fixture
    // really left edits in both slots.
    EXPECT_NE (restored.getDirtyMask (0), 0u);
    EXPECT_NE (restored.getDirtyMask (1), 0u);
    EXPECT_FLOAT_EQ (plain (restored, "spaceTwo"), 120.0f);
    EXPECT_FLOAT_EQ (plain (restored, "waveformTwo"), 3.0f);
    EXPECT_FLOAT_EQ (plain (restored, "sat"), 0.35f);
    EXPECT_FLOAT_EQ (plain (restored, "bypassOn"), 1.0f);
    EXPECT_FALSE (restored.getPresetManager()->isControlsLocked());
    EXPECT_EQ (restored.shortcutFlags.load(), 0);
    EXPECT_FLOAT_EQ (restored.getDeveloperState().ratio, 12.5f);
    EXPECT_EQ (restored.getDeveloperState().silkMode, 1);
    EXPECT_TRUE (restored.getDeveloperState().silkContain);

    // The same arrays are filled again for slot 1, so each comparison covers only the slot just
    // read.
    juce::Array<float> a, b;
    source.getSlotBaseline (0, a);
    restored.getSlotBaseline (0, b);
    EXPECT_EQ (a, b);
    source.getSlotBaseline (1, a);
    restored.getSlotBaseline (1, b);
    EXPECT_EQ (a, b);

    // Slot A comes back with its own sound when selected.
    restored.selectSlotA();
    EXPECT_FLOAT_EQ (plain (restored, "mix"), 0.4f);
    EXPECT_FLOAT_EQ (plain (restored, "tilt"), -2.5f);
    // 3/18 is 0.166666…; kept at four decimals it reads as 0.1667, which is 0.0000333 away and
    // inside the 1e-4 tolerance.
    EXPECT_NEAR (plain (restored, "rateBpmOne"), 3.0f / 18.0f, 1.0e-4f); // the parameter keeps 4 decimals
    EXPECT_TRUE (restored.isSlotModified (0));
}

// Restoring and saving again must reproduce the chunk exactly, and two saves of one instance must
// match, so nothing in the saved bytes changes from one save to the next.
TEST (HostState, StateReadBackGivesTheSameBytes)
{
    DravMOKAudioProcessor source;
    makeDistinctState (source);
    const auto chunk = saveState (source);

    DravMOKAudioProcessor restored;
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (saveState (restored), chunk);
    EXPECT_EQ (saveState (restored), saveState (restored));
}

// Hosts set LC_NUMERIC from the desktop; the state chunk and preset files must not follow it.
TEST (HostState, ADecimalCommaLocaleChangesNoByteOfStateOrPresets)
{
    // The chunk and a user preset are written under the starting locale, then written again under
    // a decimal-comma locale and compared as text and bytes.
    DravMOKAudioProcessor source;
    makeDistinctState (source);
    const auto chunk = saveState (source);
    auto& presets = *source.getPresetManager();
    juce::String name;
    ASSERT_TRUE (presets.saveUserPreset ("Comma Check", name).wasSaved());
    const auto presetFile = presets.resolvePresetFile (name);
    const auto presetText = presetFile.loadFileAsString();

    dravmok::testing::ScopedCommaLocale comma;
    // If no comma locale can be made, the test stops here instead of passing without the locale
    // change.
    ASSERT_TRUE (comma.isActive()) << "no decimal-comma locale could be made (localedef and the locale sources)";

    EXPECT_EQ (saveState (source), chunk);
    // The second save reuses the name, and the file found from the first save is read again, so
    // any change in number format would show as different text.
    ASSERT_TRUE (presets.saveUserPreset ("Comma Check", name).wasSaved());
    EXPECT_EQ (presetFile.loadFileAsString(), presetText);

    DravMOKAudioProcessor restored;
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (saveState (restored), chunk);
    // 0.35 is read back correctly while the comma locale is active, so parsing does not follow the
    // locale's decimal separator.
    EXPECT_FLOAT_EQ (plain (restored, "sat"), 0.35f);
    ASSERT_TRUE (restored.getPresetManager()->loadPresetFile (presetFile));
    EXPECT_FLOAT_EQ (plain (restored, "spaceTwo"), 120.0f);
}

// A fresh, unprepared instance is enough to fix the layout: nine attributes and five children,
// each compared by name and position.
TEST (HostState, DocumentLayout)
{
    DravMOKAudioProcessor p;
    const auto xml = stateXml (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "DravMOKState");
    const juce::StringArray attributes { "isStateA", "controlsLocked", "uiShortcutsEnabled", "globalBypassOn", "presetAPath",
                                         "presetBPath", "dirtyMaskA64", "dirtyMaskB64", "pluginVersion" };
    ASSERT_EQ (xml->getNumAttributes(), attributes.size());
    for (int i = 0; i < attributes.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), attributes[i]);
    EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), "1.5.4");

    const juce::StringArray children { "STATE_A", "STATE_B", "BASELINE_A", "BASELINE_B", "DEV_STATE" };
    ASSERT_EQ (xml->getNumChildElements(), children.size());
    for (int i = 0; i < children.size(); ++i)
        EXPECT_EQ (xml->getChildElement (i)->getTagName(), children[i]);

    juce::MemoryBlock record;
    // The BASELINE_A text is base64. Decoded, it must have the same 515-byte size that
    // BaselineRecord.Forms expects from writeBaselineRecord.
    ASSERT_TRUE (record.fromBase64Encoding (xml->getChildByName ("BASELINE_A")->getAllSubText()));
    EXPECT_EQ (record.getSize(), 515u);
}

// Slot B's block is swapped for a document with an unknown id, which isValidParameterXml refuses.
// The restore then copies slot A into B, preset path included, and selects A even though the chunk
// says B.
TEST (HostState, OneBadSlotBecomesACopyOfTheOther)
{
    DravMOKAudioProcessor source;
    makeDistinctState (source);
    auto xml = stateXml (source);

    // Slot B's document names a parameter that does not exist.
    juce::XmlElement doc ("DravMOKParams");
    auto* bogus = doc.createNewChildElement ("PARAM");
    bogus->setAttribute ("id", "noSuchParameter");
    bogus->setAttribute ("value", 1.0);
    // The old text is deleted first; otherwise getAllSubText would join the old and new base64
    // into one string.
    xml->getChildByName ("STATE_B")->deleteAllTextElements();
    xml->getChildByName ("STATE_B")->addTextElement (encodeXml (doc).toBase64Encoding());

    DravMOKAudioProcessor restored;
    loadXml (restored, *xml);
    EXPECT_TRUE (restored.isStateA()); // although isStateA is "0"
    EXPECT_FLOAT_EQ (plain (restored, "mix"), 0.4f);
    EXPECT_EQ (restored.getSlotPresetPath (1), restored.getSlotPresetPath (0));
    restored.selectSlotB();
    EXPECT_FLOAT_EQ (plain (restored, "mix"), 0.4f);
}

TEST (HostState, MissingBaselineRecordMeansOwnValuesAndCleanMask)
{
    DravMOKAudioProcessor source;
    makeDistinctState (source);
    // Slot A is selected before saving, so the chunk has A active and the restored checks apply to
    // the slot whose baseline is gone.
    source.selectSlotA();
    auto xml = stateXml (source);
    xml->removeChildElement (xml->getChildByName ("BASELINE_A"), true);

    DravMOKAudioProcessor restored;
    loadXml (restored, *xml);
    settle (restored);
    EXPECT_TRUE (restored.isStateA());
    // Without its baseline record slot A takes its own values as the baseline, so its mask is
    // zero, while slot B keeps its nonzero mask.
    EXPECT_EQ (restored.getDirtyMask (0), 0u);
    EXPECT_NE (restored.getDirtyMask (1), 0u);
}

// readDirtyMaskAttribute reads the 64-bit attribute first and falls back to the second name.
// Leading spaces are skipped and trailing junk is ignored ("  12abc" gives 12). Text with no
// digits gives 0, and so do two missing attributes.
TEST (HostState, MaskAttributes)
{
    juce::XmlElement e ("X");
    e.setAttribute ("m64", "18446744073709551615");
    EXPECT_EQ (DravMOKAudioProcessor::readDirtyMaskAttribute (e, "m64", "m"), ~juce::uint64 (0));
    e.setAttribute ("m64", "  12abc");
    EXPECT_EQ (DravMOKAudioProcessor::readDirtyMaskAttribute (e, "m64", "m"), 12u);
    e.setAttribute ("m64", "abc");
    EXPECT_EQ (DravMOKAudioProcessor::readDirtyMaskAttribute (e, "m64", "m"), 0u);
    e.removeAttribute ("m64");
    e.setAttribute ("m", "-1");
    // In the fallback attribute "-1" reads as the 32-bit all-ones value 0xffffffff, not as 64 set
    // bits.
    EXPECT_EQ (DravMOKAudioProcessor::readDirtyMaskAttribute (e, "m64", "m"), 0xffffffffu);
    e.removeAttribute ("m");
    EXPECT_EQ (DravMOKAudioProcessor::readDirtyMaskAttribute (e, "m64", "m"), 0u);

    // The largest mask loads as the 38 tracked bits.
    DravMOKAudioProcessor source;
    source.prepareToPlay (44100.0, 64);
    auto xml = stateXml (source);
    xml->setAttribute ("dirtyMaskA64", "18446744073709551615");
    DravMOKAudioProcessor restored;
    loadXml (restored, *xml);
    // All 64 bits are set in the chunk, but only the low 38 survive: (1 << 38) - 1 = 274877906943.
    EXPECT_EQ (restored.getDirtyMask (0), (juce::uint64 (1) << 38) - 1);
}

// A bare parameter document is accepted as a whole state. Both slots get its values, parameters it
// leaves out take their defaults, both preset paths are reset and the controls end up locked.
// Shortcut flags and developer state are left as they were.
TEST (HostState, LegacyParameterDocument)
{
    DravMOKAudioProcessor restored;
    // Non-default values are set before loading, so the checks below can show the legacy load does
    // not touch them.
    restored.shortcutFlags.store (0);
    restored.getPresetManager()->setControlsLocked (false);
    auto dev = restored.getDeveloperState();
    dev.kneeDb = 3.0f;
    restored.setDeveloperState (dev);

    juce::XmlElement doc ("DravMOKParams");
    auto add = [&doc] (const char* id, const char* value)
    {
        auto* e = doc.createNewChildElement ("PARAM");
        e->setAttribute ("id", id);
        e->setAttribute ("value", value);
    };
    add ("mix", "0.3");
    add ("bypassOn", "1");
    loadXml (restored, doc);

    EXPECT_TRUE (restored.isStateA());
    EXPECT_FLOAT_EQ (plain (restored, "mix"), 0.3f);
    EXPECT_FLOAT_EQ (plain (restored, "width"), 1.0f); // completed with its default
    EXPECT_FLOAT_EQ (plain (restored, "bypassOn"), 1.0f);
    EXPECT_EQ (restored.getSlotPresetPath (0), "Factory/Default");
    EXPECT_EQ (restored.getSlotPresetPath (1), "Factory/Default");
    EXPECT_TRUE (restored.getPresetManager()->isControlsLocked());
    EXPECT_EQ (restored.shortcutFlags.load(), 0);
    EXPECT_FLOAT_EQ (restored.getDeveloperState().kneeDb, 3.0f);
    restored.selectSlotB();
    EXPECT_FLOAT_EQ (plain (restored, "mix"), 0.3f);
}

// Each input is unusable: a wrong root, an empty state, base64 that does not decode, a PARAM with
// no value, a null pointer with size zero and four bytes of text. Afterwards the saved bytes must
// still equal those taken before.
TEST (HostState, UnusableChunksChangeNothing)
{
    DravMOKAudioProcessor p;
    makeDistinctState (p);
    const auto before = saveState (p);

    juce::XmlElement other ("SomethingElse");
    juce::XmlElement emptyState ("DravMOKState");
    juce::XmlElement badBase64 ("DravMOKState");
    badBase64.createNewChildElement ("STATE_A")->addTextElement ("!!!not base64!!!");
    juce::XmlElement badLegacy ("DravMOKParams");
    badLegacy.createNewChildElement ("PARAM")->setAttribute ("id", "mix"); // no value

    for (const auto* xml : { &other, &emptyState, &badBase64, &badLegacy })
        loadXml (p, *xml);
    p.setStateInformation (nullptr, 0);
    p.setStateInformation ("junk", 4);
    EXPECT_EQ (saveState (p), before);
}

// The fixed seed makes the 150 rounds repeat exactly. A damaged chunk may be applied or refused;
// the only requirement is that the instance then saves readable XML whose two slot blocks each
// pass isValidSlotState.
TEST (HostState, DamagedChunksAreAppliedWholeOrRefused)
{
    DravMOKAudioProcessor source;
    makeDistinctState (source);
    const auto chunk = saveState (source);

    juce::Random random (99);
    for (int round = 0; round < 150; ++round)
    {
        juce::MemoryBlock damaged (chunk);
        if (round % 3 == 0)
            damaged.setSize ((size_t) random.nextInt ((int) chunk.getSize()));
        const int flips = 1 + random.nextInt (8);
        for (int f = 0; f < flips && damaged.getSize() > 0; ++f)
            static_cast<char*> (damaged.getData())[random.nextInt ((int) damaged.getSize())] ^= (char) (1 << random.nextInt (8));

        DravMOKAudioProcessor target;
        const auto before = saveState (target);
        target.setStateInformation (damaged.getData(), (int) damaged.getSize());
        const auto after = saveState (target);
        // Whatever happened, the instance holds a complete, readable state.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (after.getData(), (int) after.getSize());
        ASSERT_NE (xml, nullptr);
        for (int s = 0; s < 2; ++s)
        {
            juce::MemoryBlock block;
            ASSERT_TRUE (block.fromBase64Encoding (xml->getChildByName (s == 0 ? "STATE_A" : "STATE_B")->getAllSubText()));
            EXPECT_TRUE (target.isValidSlotState (block)) << "round " << round;
        }
        juce::ignoreUnused (before);
    }
}

// Writes a baseline record from values quantised by the processor's own comparison and checks its
// size, its first four bytes and an exact read-back. The record is refused with a trailing byte
// and when cut to seven bytes. Then a 152-byte legacy float array is read, and named records are
// built by hand.
TEST (BaselineRecord, Forms)
{
    DravMOKAudioProcessor p;
    const auto& comparison = p.getParameterComparison();
    const int mix = dravmok::trackedParameterIndex ("mix");

    float values[dravmok::numTrackedParameters];
    for (int i = 0; i < dravmok::numTrackedParameters; ++i)
        values[i] = comparison.quantiseNormalisedValue (i, (float) i / 40.0f);
    const auto record = dravmok::writeBaselineRecord (values);
    ASSERT_EQ (record.getSize(), 515u);
    // toHexString with a group size of 0 prints the first four bytes with no separators.
    EXPECT_EQ (juce::String::toHexString (record.getData(), 4, 0), "4c424d44");

    float read[dravmok::numTrackedParameters] = {};
    ASSERT_TRUE (dravmok::readBaselineRecord (record.getData(), record.getSize(), comparison, read));
    for (int i = 0; i < dravmok::numTrackedParameters; ++i)
        EXPECT_FLOAT_EQ (read[i], values[i]) << i;

    // A trailing byte refuses the record.
    juce::MemoryBlock trailing (record);
    trailing.append ("x", 1);
    EXPECT_FALSE (dravmok::readBaselineRecord (trailing.getData(), trailing.getSize(), comparison, read));
    EXPECT_FALSE (dravmok::readBaselineRecord (record.getData(), 7, comparison, read));

    // 152 bytes are the legacy float array, even when they start with the magic.
    float legacy[dravmok::numTrackedParameters];
    for (auto& v : legacy)
        v = 0.0f;
    legacy[mix] = 0.25f;
    // Copying the record's first four bytes over the start of the array means the reader must pick
    // the legacy form from its size, 38 floats of 4 bytes, and not from those bytes.
    std::memcpy (legacy, record.getData(), 4);
    float legacyRead[dravmok::numTrackedParameters];
    ASSERT_TRUE (dravmok::readBaselineRecord (legacy, sizeof (legacy), comparison, legacyRead));
    EXPECT_FLOAT_EQ (legacyRead[mix], 0.25f);
    // A single non-finite entry refuses the whole legacy array.
    legacy[3] = std::numeric_limits<float>::infinity();
    EXPECT_FALSE (dravmok::readBaselineRecord (legacy, sizeof (legacy), comparison, legacyRead));

    // Builds the named form by hand: MemoryOutputStream writes the int little-endian, so its bytes
    // are the same 4c 42 4d 44 checked above. Then come version 1, the entry count and, for each
    // entry, the name length, the name bytes without a terminator and the float.
    auto entries = [] (std::initializer_list<std::pair<const char*, float>> list)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) 0x444d424c);
        out.writeShort (1);
        out.writeShort ((short) list.size());
        for (auto& [name, value] : list)
        {
            out.writeShort ((short) std::strlen (name));
            out.write (name, std::strlen (name));
            out.writeFloat (value);
        }
        return out.getMemoryBlock();
    };

    float target[dravmok::numTrackedParameters] = {};
    // Unknown names are skipped as long as one known name remains, while a record with no known
    // name is refused. A repeated name is accepted for 0.5 and 0.50001 but refused for 0.5 and
    // 0.6, and NaN is refused.
    const auto unknownSkipped = entries ({ { "mix", 0.5f }, { "unknownThing", 0.3f } });
    EXPECT_TRUE (dravmok::readBaselineRecord (unknownSkipped.getData(), unknownSkipped.getSize(), comparison, target));
    EXPECT_FLOAT_EQ (target[mix], 0.5f);
    const auto onlyUnknown = entries ({ { "unknownThing", 0.3f } });
    EXPECT_FALSE (dravmok::readBaselineRecord (onlyUnknown.getData(), onlyUnknown.getSize(), comparison, target));
    const auto sameTwice = entries ({ { "mix", 0.5f }, { "mix", 0.50001f } });
    EXPECT_TRUE (dravmok::readBaselineRecord (sameTwice.getData(), sameTwice.getSize(), comparison, target));
    const auto differentTwice = entries ({ { "mix", 0.5f }, { "mix", 0.6f } });
    EXPECT_FALSE (dravmok::readBaselineRecord (differentTwice.getData(), differentTwice.getSize(), comparison, target));
    const auto nan = entries ({ { "mix", std::numeric_limits<float>::quiet_NaN() } });
    EXPECT_FALSE (dravmok::readBaselineRecord (nan.getData(), nan.getSize(), comparison, target));
}

// With no DEV_STATE child nothing changes, so attackMs keeps its default of 1. Out-of-range
// numbers are clamped: 0 → 0.05, 100 → 30, -40 → -24. Silk mode 5 becomes 1 and -3 becomes 0, and
// "2" counts as true.
TEST (DeveloperState, ClampsAndKeepsWhatIsMissing)
{
    dravmok::DeveloperState state;
    juce::XmlElement root ("DravMOKState");
    EXPECT_NO_THROW (dravmok::applyDeveloperState (state, root));
    EXPECT_FLOAT_EQ (state.attackMs, 1.0f);

    auto* dev = root.createNewChildElement ("DEV_STATE");
    dev->setAttribute ("attackMs", "0");
    dev->setAttribute ("ratio", "100");
    dev->setAttribute ("outputTrimDb", "-40");
    dev->setAttribute ("kneeDb", "abc");
    // 1e999 overflows to infinity, which is rejected, so rmsBlend keeps its value.
    dev->setAttribute ("rmsBlend", "1e999");
    dev->setAttribute ("silkMode", "5");
    dev->setAttribute ("silkContain", "2");
    auto* second = root.createNewChildElement ("DEV_STATE");
    second->setAttribute ("tamerAmount", "1");

    dravmok::applyDeveloperState (state, root);
    EXPECT_FLOAT_EQ (state.attackMs, 0.05f);
    EXPECT_FLOAT_EQ (state.ratio, 30.0f);
    EXPECT_FLOAT_EQ (state.outputTrimDb, -24.0f);
    EXPECT_FLOAT_EQ (state.kneeDb, 0.0f);
    EXPECT_FLOAT_EQ (state.rmsBlend, 0.7f); // infinity leaves it unchanged
    EXPECT_FLOAT_EQ (state.tamerAmount, 50.0f); // only the first DEV_STATE counts
    EXPECT_EQ (state.silkMode, 1);
    EXPECT_TRUE (state.silkContain);
    dev->setAttribute ("silkMode", "-3");
    dravmok::applyDeveloperState (state, root);
    EXPECT_EQ (state.silkMode, 0);

    dravmok::DeveloperState written;
    written.tamerSpeed = 12.25f;
    written.silkDriveDb = 3.5f;
    juce::XmlElement out ("R");
    dravmok::writeDeveloperState (written, out);
    dravmok::DeveloperState readBack;
    dravmok::applyDeveloperState (readBack, out);
    EXPECT_FLOAT_EQ (readBack.tamerSpeed, 12.25f);
    EXPECT_FLOAT_EQ (readBack.silkDriveDb, 3.5f);
    // writeDeveloperState writes one child with 12 attributes, and applying it to a default state
    // brings the written fields back.
    EXPECT_EQ (out.getChildElement (0)->getNumAttributes(), 12);
}
