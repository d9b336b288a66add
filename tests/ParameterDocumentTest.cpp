/*
 * Checks the helpers for the PARAM-list documents used as slot states and presets: strict number
 * parsing, the validity check, completion with clamping and snapping, repair of stored values,
 * defaults, element edits and binary encoding. xml and treeOf wrap a body in a DravMOKParams root,
 * and ParameterHost supplies the parameter state that ids, ranges and defaults come from.
 */
#include "core/ParameterDocument.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dravmok;
using dravmok::testing::ParameterHost;

namespace
{
// parse gives null when the body is not well-formed XML; StrictCheckTable asserts on that, while
// treeOf dereferences it directly.
std::unique_ptr<juce::XmlElement> xml (const juce::String& body)
{
    return juce::XmlDocument::parse ("<DravMOKParams>" + body + "</DravMOKParams>");
}

juce::String valueOf (const juce::ValueTree& tree, const juce::String& id)
{
    return tree.getChildWithProperty ("id", id).getProperty ("value").toString();
}

// Only direct PARAM children are counted; PARAMs nested inside other elements are not.
int countParams (const juce::ValueTree& tree, const juce::String& id)
{
    int n = 0;
    for (const auto& child : tree)
        n += child.hasType ("PARAM") && child.getProperty ("id").toString() == id ? 1 : 0;
    return n;
}

juce::ValueTree treeOf (const juce::String& body)
{
    return juce::ValueTree::fromXml (*xml (body));
}
} // namespace

// Surrounding spaces, a sign, a missing integer or fraction part and exponents are accepted.
// Trailing junk, hex, inf, nan, overflow, blank text and malformed signs, dots or exponents are
// refused.
TEST (ParameterDocument, StrictNumberTable)
{
    const std::pair<const char*, double> good[] = {
        { " 0.25 ", 0.25 }, { "5", 5.0 }, { "5.", 5.0 }, { ".5", 0.5 }, { "-3", -3.0 }, { "+2.5e2", 250.0 },
        { "1E-3", 0.001 }, { "20001", 20001.0 },
    };
    for (const auto& [text, expected] : good)
    {
        double v = -99.0;
        EXPECT_TRUE (parseStrictNumber (text, v)) << text;
        EXPECT_DOUBLE_EQ (v, expected) << text;
    }

    const char* bad[] = { "0.25x", "0x10", "1e", "inf", "nan", "1e999", "+", "", "   ", ".", "-.", "1.2.3",
                          "1 2", "e5", "--1", "1e+", "0.5%" };
    for (auto* text : bad)
    {
        double v = -99.0;
        EXPECT_FALSE (parseStrictNumber (text, v)) << "'" << text << "'";
        // On a refused string the output stays at -99, so a failed parse never writes a partial
        // value.
        EXPECT_EQ (v, -99.0) << text;
    }
}

// The same value written twice ("0.5" and "0.50") passes, while two different values fail. An
// out-of-range value passes and is clamped later. Tags match in any case. Text content, nesting, a
// wrapping element, loose text and a missing, empty or unknown id all fail.
TEST (ParameterDocument, StrictCheckTable)
{
    ParameterHost host;
    const std::pair<const char*, bool> cases[] = {
        { R"(<PARAM id="mix" value="0.5"/>)", true },
        { "", true },                                                                 // empty document
        { R"(<PARAM id="mix" value="0.5"/><PARAM id="mix" value="0.50"/>)", true },    // same number twice
        { R"(<PARAM id="mix" value="7"/>)", true },                                    // out of range is clamped later
        { R"(<param id="mix" value="0.5"/>)", true },                                  // tags ignore case
        { R"(<PARAM id="mix" value="0.5"/><PARAM id="mix" value="0.6"/>)", false },
        { R"(<PARAM id="mix" value="0.5">text</PARAM>)", false },
        { R"(<PARAM id="mix"/>)", false },
        { R"(<PARAM value="0.5"/>)", false },
        { R"(<PARAM id="" value="0.5"/>)", false },
        { R"(<PARAM id="notAParameter" value="0.5"/>)", false },
        { R"(<PARAM id="mix" value="0.5x"/>)", false },
        { R"(<PARAM id="mix" value="nan"/>)", false },
        { R"(<STATE><PARAM id="mix" value="0.5"/></STATE>)", false },
        { R"(<PARAM id="mix" value="0.5"><PARAM id="sat" value="0"/></PARAM>)", false },
        { R"(loose text<PARAM id="mix" value="0.5"/>)", false },
    };
    for (const auto& [body, expected] : cases)
    {
        auto doc = xml (body);
        ASSERT_NE (doc, nullptr) << body;
        EXPECT_EQ (isValidParameterXml (*doc, host.state), expected) << body;
    }

    // The root must be the parameter document's name in any case; the full state's root is refused
    // even with a valid PARAM inside.
    auto otherRoot = juce::XmlDocument::parse (R"(<DravMOKState><PARAM id="mix" value="0.5"/></DravMOKState>)");
    EXPECT_FALSE (isValidParameterXml (*otherRoot, host.state));
    auto lowerRoot = juce::XmlDocument::parse (R"(<dravmokparams><PARAM id="mix" value="0.5"/></dravmokparams>)");
    EXPECT_TRUE (isValidParameterXml (*lowerRoot, host.state));
}

TEST (ParameterDocument, CompletionClampsSnapsAndFills)
{
    ParameterHost host;
    auto tree = treeOf (R"(<PARAM id="mix" value="0.5"/><PARAM id="mix" value="0.9"/>)"
                        R"(<PARAM id="level" value="-40"/><PARAM id="spaceOne" value="12.34"/>)"
                        R"(<PARAM id="hpf" value="9.4"/><PARAM id="lpf" value="25000"/>)"
                        R"(<PARAM id="bogus" value="1"/><PARAM id="sat" value="0.3"/><EXTRA/>)");

    // The third argument lists ids to leave out. Completion keeps the first of two mix entries,
    // clamps level -40 to -24, snaps spaceOne 12.34 to 12.3, sends hpf 9.4 to 0 and caps lpf 25000
    // at 20001. It drops the unknown id and sat, and keeps the non-PARAM EXTRA child.
    ASSERT_TRUE (completeParameterTree (tree, host.state, { "sat" }));

    EXPECT_EQ (countParams (tree, "mix"), 1);
    EXPECT_DOUBLE_EQ ((double) tree.getChildWithProperty ("id", "mix")["value"], 0.5);     // first wins
    EXPECT_DOUBLE_EQ ((double) tree.getChildWithProperty ("id", "level")["value"], -24.0); // clamped
    EXPECT_NEAR ((double) tree.getChildWithProperty ("id", "spaceOne")["value"], 12.3, 1.0e-4);
    EXPECT_DOUBLE_EQ ((double) tree.getChildWithProperty ("id", "hpf")["value"], 0.0);     // off zone
    EXPECT_DOUBLE_EQ ((double) tree.getChildWithProperty ("id", "lpf")["value"], 20001.0);
    EXPECT_EQ (countParams (tree, "bogus"), 0);
    EXPECT_EQ (countParams (tree, "sat"), 0);   // left out, not filled either
    EXPECT_TRUE (tree.getChildWithName ("EXTRA").isValid());

    // One PARAM for every other parameter; missing ones at their defaults.
    int params = 0;
    for (const auto& child : tree)
        params += child.hasType ("PARAM") ? 1 : 0;
    // With sat left out, 38 PARAMs remain, which means the host has 39 parameters;
    // DefaultsAndMissingParams reaches the same 39.
    EXPECT_EQ (params, 38);
    EXPECT_DOUBLE_EQ ((double) tree.getChildWithProperty ("id", "width")["value"], 1.0);
    EXPECT_DOUBLE_EQ ((double) tree.getChildWithProperty ("id", "waveformTwo")["value"], 1.0);
}

TEST (ParameterDocument, CompletionFailureLeavesTreeAlone)
{
    ParameterHost host;
    auto tree = treeOf (R"(<PARAM id="sat" value="0.2"/><PARAM id="mix" value="0.5x"/>)");
    const auto before = tree.toXmlString();
    // The bad "0.5x" value makes completion fail, and the tree's text is unchanged, including the
    // valid sat entry, so nothing is edited before the whole check passes.
    EXPECT_FALSE (completeParameterTree (tree, host.state, {}));
    EXPECT_EQ (tree.toXmlString(), before);

    juce::ValueTree wrongType ("DravMOKState");
    EXPECT_FALSE (completeParameterTree (wrongType, host.state, {}));
    juce::ValueTree invalid;
    EXPECT_FALSE (completeParameterTree (invalid, host.state, {}));
}

TEST (ParameterDocument, SnappingRepairsValues)
{
    ParameterHost host;
    auto tree = treeOf (R"(<PARAM id="detuneOne" value="0.12345"/><PARAM id="rateBpmOne" value="0.6666667"/>)"
                        R"(<PARAM id="mix" value="abc"/><PARAM id="unknown" value="3"/>)"
                        R"(<GROUP><PARAM id="sat" value="0.0004"/></GROUP>)");
    // The text "abc" is replaced with a real NaN property, so snapping is tested on a non-finite
    // number.
    tree.getChildWithProperty ("id", "mix").setProperty ("value", std::nan (""), nullptr);

    // Values snap to each parameter's step: detuneOne 0.12345 → 0.123 and rateBpmOne 0.6666667 →
    // 0.6667. NaN takes the default 1. The unknown id keeps its text "3", and a PARAM nested in
    // GROUP is snapped as well (0.0004 → 0).
    snapStateTreeValues (host.state, tree);

    EXPECT_NEAR ((double) tree.getChildWithProperty ("id", "detuneOne")["value"], 0.123, 1.0e-6);
    EXPECT_NEAR ((double) tree.getChildWithProperty ("id", "rateBpmOne")["value"], 0.6667, 1.0e-6);
    EXPECT_DOUBLE_EQ ((double) tree.getChildWithProperty ("id", "mix")["value"], 1.0);   // default
    EXPECT_EQ (valueOf (tree, "unknown"), "3");
    EXPECT_DOUBLE_EQ ((double) tree.getChildWithName ("GROUP").getChild (0)["value"], 0.0);
}

TEST (ParameterDocument, DefaultsAndMissingParams)
{
    ParameterHost host;
    auto tree = treeOf (R"(<PARAM id="mix" value="0.2"/><PARAM id="lpf" value="500"/>)");
    // Values already present are overwritten with their defaults, not only the missing ones
    // filled.
    writeDefaultValuesToTree (tree, host.state);
    EXPECT_DOUBLE_EQ ((double) tree.getChildWithProperty ("id", "mix")["value"], 1.0);
    EXPECT_DOUBLE_EQ ((double) tree.getChildWithProperty ("id", "lpf")["value"], 20001.0);

    // Missing parameters are added after the two existing entries, so bypassOn lands at index 2;
    // 37 are added to reach 39. A second call adds nothing.
    addMissingTrackedParams (host.state, tree);
    EXPECT_EQ (tree.getNumChildren(), 39);
    EXPECT_EQ (tree.getChild (2)["id"].toString(), "bypassOn");
    addMissingTrackedParams (host.state, tree);
    EXPECT_EQ (tree.getNumChildren(), 39);

    // The search finds a PARAM nested inside another element.
    EXPECT_TRUE (presetTreeHasParam (treeOf (R"(<G><PARAM id="sat" value="0"/></G>)"), "sat"));
    EXPECT_FALSE (presetTreeHasParam (treeOf (R"(<PARAM id="sat" value="0"/>)"), "mix"));
}

TEST (ParameterDocument, ElementOperations)
{
    auto target = treeOf (R"(<PARAM id="bypassOn" value="1"/><PARAM id="mix" value="0.1"/><PARAM id="mix" value="0.2"/>)");
    const auto withoutBypass = treeOf (R"(<PARAM id="mix" value="0.7"/>)");

    // When the source lacks the id, the target's entry for it is removed and false is returned.
    // When the source has it, both of the target's mix duplicates give way to one copy holding
    // 0.7.
    EXPECT_FALSE (copyParamElement (withoutBypass, target, "bypassOn"));
    EXPECT_EQ (countParams (target, "bypassOn"), 0);
    EXPECT_TRUE (copyParamElement (withoutBypass, target, "mix"));
    EXPECT_EQ (countParams (target, "mix"), 1);
    EXPECT_EQ (valueOf (target, "mix"), "0.7");

    // A second set updates the existing entry instead of adding another.
    setParamValueInTree (target, "sat", 0.25);
    setParamValueInTree (target, "sat", 0.5);
    EXPECT_EQ (countParams (target, "sat"), 1);
    EXPECT_DOUBLE_EQ ((double) target.getChildWithProperty ("id", "sat")["value"], 0.5);

    auto slot = treeOf (R"(<PARAM id="bypassOn" value="1"/><PARAM id="bypassOn" value="1"/><PARAM id="sat" value="0"/>)");
    slot.setProperty ("isStateA", true, nullptr);
    slot.setProperty ("presetName", "x", nullptr);
    slot.setProperty ("other", 1, nullptr);
    // Only isStateA and presetName are removed from the properties, together with every bypassOn
    // PARAM; other properties and parameters stay.
    stripSlotProperties (slot);
    EXPECT_FALSE (slot.hasProperty ("isStateA"));
    EXPECT_FALSE (slot.hasProperty ("presetName"));
    EXPECT_TRUE (slot.hasProperty ("other"));
    EXPECT_EQ (countParams (slot, "bypassOn"), 0);
    EXPECT_EQ (countParams (slot, "sat"), 1);
}

TEST (ParameterDocument, EncodedBlockRoundTrip)
{
    ParameterHost host;
    host.setPlain ("mix", 0.25f);
    juce::MemoryBlock block;
    // The block is binary XML that getXmlFromBinary can read back. Encoding an invalid tree
    // returns false and leaves the block empty, though it held data before.
    ASSERT_TRUE (encodeStateTree (host.state.copyState(), block));

    const auto decoded = juce::ValueTree::fromXml (*juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()));
    EXPECT_DOUBLE_EQ ((double) decoded.getChildWithProperty ("id", "mix")["value"], 0.25);

    EXPECT_FALSE (encodeStateTree (juce::ValueTree(), block));
    EXPECT_EQ (block.getSize(), 0u);
}
