/*
 * Checks the parameter text formatters and parsers, the free-rate and filter range mappings, and
 * the layout a real DravMOKAudioProcessor publishes, each against tables of expected values. The
 * first two tests call the free functions directly. The range tests round-trip values through the
 * normalised 0..1 control position. The layout tests build the processor and read its parameter
 * tree and value-tree state, so they follow whatever layout its constructor builds. Each row
 * streams its input on failure, so a failing row can be found in its table.
 */
#include "core/Parameters.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace dravmok;

namespace
{
// One formatter row: a function taking a plain value and a second int argument, the plain value to
// feed it, and the exact text it must return.
struct TextCase
{
    juce::String (*toText) (float, int);
    float value;
    const char* expected;
};

// One parser row: a function from typed text to a plain value, the text, and the plain value it
// must return within 1e-6.
struct ParseCase
{
    float (*fromText) (const juce::String&);
    const char* text;
    float expected;
};
} // namespace

TEST (ParameterTexts, ValueToTextTable)
{
    // The rows pin clamping and edge rounding. percentToText clamps 1.7 to "100.0%" and width
    // stops at "200.0%". A tiny negative signed value prints "0.0%" with no minus sign. Rates take
    // a 0..1 position: 0.5 gives "0.30 Hz", 0 gives 0.01 and 1 gives 50. Divisions take an index
    // over 18, so 12/18 is "1/4" and anything from 1 up is "2 Bars". The HPF reads "Off" below
    // 9.5, and the LPF reads "Off" from 20000.5 up.
    const TextCase cases[] = {
        { percentToText, 0.1234f, "12.3%" },     { percentToText, 0.5f, "50.0%" },
        { percentToText, 1.7f, "100.0%" },       { widthPercentToText, 1.5f, "150.0%" },
        { widthPercentToText, 3.0f, "200.0%" },  { signedPercentToText, -0.0001f, "0.0%" },
        { signedPercentToText, -0.5f, "-50.0%" }, { decibelsToText2, -0.001f, "0.00 dB" },
        { decibelsToText2, -3.456f, "-3.46 dB" }, { decibelsToText1, -0.04f, "0.0 dB" },
        { decibelsToText1, 6.0f, "6.0 dB" },      { rateToText, 0.5f, "0.30 Hz" },
        { rateToText, 0.0f, "0.01 Hz" },          { rateToText, 1.0f, "50.00 Hz" },
        { msToText, 16.0f, "16.0 ms" },           { divisionToText, 12.0f / 18.0f, "1/4" },
        { divisionToText, 0.0f, "1/64" },         { divisionToText, 1.0f, "2 Bars" },
        { divisionToText, 2.0f, "2 Bars" },       { hpfToText, 9.4f, "Off" },
        { hpfToText, 9.5f, "10 Hz" },             { hpfToText, 200.0f, "200 Hz" },
        { hpfToText, 30000.0f, "20000 Hz" },      { lpfToText, 20000.4f, "20000 Hz" },
        { lpfToText, 20000.5f, "Off" },           { lpfToText, 3.0f, "10 Hz" },
    };
    // Every formatter gets 0 as its second argument.
    for (const auto& c : cases)
        EXPECT_EQ (c.toText (c.value, 0), juce::String (c.expected)) << "value " << c.value;
}

TEST (ParameterTexts, TextToValueTable)
{
    // Parsers clamp to their ranges, so "250" percent gives 1 and "600 ms" gives 500. Unreadable
    // text gives 0. Rate text is turned back into a position, so "0.3" gives 0.5, the inverse of
    // rateToText. Division text accepts names, "bar" and a "d" suffix, and reads a bare number as
    // an index over 18, with 99 clamping to 18/18. "Off" and any HPF value below 9.5 give 0. For
    // the LPF, "off" and anything above 20000 give the 20001 sentinel.
    const ParseCase cases[] = {
        { percentFromText, "50", 0.5f },         { percentFromText, " 42 % ", 0.42f },
        { percentFromText, "250", 1.0f },        { widthPercentFromText, "150%", 1.5f },
        { signedPercentFromText, "-120", -1.0f }, { msFromText, "600 ms", 500.0f },
        { msFromText, "-3", 0.0f },              { decibelsFromText2, "-30 dB", -30.0f },
        { decibelsFromText1, "abc", 0.0f },      { rateFromText, "50 Hz", 1.0f },
        { rateFromText, "0.001", 0.0f },         { rateFromText, "0.3", 0.5f },
        { divisionFromText, "1/4", 12.0f / 18.0f }, { divisionFromText, "2 bar", 1.0f },
        { divisionFromText, "1/8d", 10.0f / 18.0f }, { divisionFromText, "7", 7.0f / 18.0f },
        { divisionFromText, "99", 1.0f },        { divisionFromText, "", 0.0f },
        { divisionFromText, "2.5", 2.0f / 18.0f },  // a typed index rounds halves to even
        { divisionFromText, "3.5", 4.0f / 18.0f },  { hpfFromText, "OFF", 0.0f },
        { hpfFromText, "9.4", 0.0f },            { hpfFromText, "199.5", 200.0f },
        { hpfFromText, "50000", 20000.0f },      { lpfFromText, "off", 20001.0f },
        { lpfFromText, "25000", 20001.0f },      { lpfFromText, "2", 10.0f },
    };
    // A 1e-6 tolerance absorbs the float division in expected values such as 10/18.
    for (const auto& c : cases)
        EXPECT_NEAR (c.fromText (c.text), c.expected, 1.0e-6f) << "text \"" << c.text << "\"";

    // The shared number reader trims blanks and the percent sign but does not scale, so " 42 % "
    // gives 42 here while percentFromText gives 0.42.
    EXPECT_FLOAT_EQ (parseParameterText (" 42 % "), 42.0f);
    EXPECT_FLOAT_EQ (parseParameterText ("abc"), 0.0f);
    // Switch parsers ignore case and surrounding blanks but take only their own words: "yes" is
    // not on, and sync mode accepts "bpm" or "On" but not "Hz".
    EXPECT_TRUE (onOffFromText (" ON "));
    EXPECT_FALSE (onOffFromText ("yes"));
    EXPECT_TRUE (syncModeFromText ("bpm"));
    EXPECT_TRUE (syncModeFromText ("On"));
    EXPECT_FALSE (syncModeFromText ("Hz"));
}

TEST (ParameterRanges, FreeRateMappingIsContinuousAndInvertible)
{
    // Pins both ends and the midpoint of the position-to-Hz curve: 0 to 0.01 Hz, 0.5 to 0.3 Hz, 1
    // to 50 Hz.
    EXPECT_FLOAT_EQ (rateNormToHz (0.0f), 0.01f);
    EXPECT_NEAR (rateNormToHz (0.5f), 0.3f, 1.0e-6f);
    EXPECT_NEAR (rateNormToHz (1.0f), 50.0f, 1.0e-3f);
    // 0.23 Hz, the default text of rateTwo, maps to about 0.4609, which is the raw value
    // DefaultsNamesAndTexts expects rateTwo to store.
    EXPECT_NEAR (rateHzToNorm (0.23f), 0.4609398f, 1.0e-6f);
    // About a hundred evenly spaced positions must survive Hz and back within 2e-5.
    for (float v = 0.0f; v <= 1.0f; v += 0.01f)
        EXPECT_NEAR (rateHzToNorm (rateNormToHz (v)), v, 2.0e-5f);
    // Frequencies outside the range clamp to the ends of the position range rather than leaving
    // 0..1.
    EXPECT_FLOAT_EQ (rateHzToNorm (-5.0f), 0.0f);
    EXPECT_FLOAT_EQ (rateHzToNorm (1000.0f), 1.0f);
}

TEST (ParameterRanges, FilterRangesHoldTheirOffZonesAndCentres)
{
    const auto hpf = makeHpfRange();
    const auto lpf = makeLpfRange();

    // The HPF keeps an Off zone: positions up to 0.01 give 0 Hz, 0.02 is the 10 Hz start, 0.51
    // lands on 200 Hz and 1 gives 20000 Hz.
    EXPECT_FLOAT_EQ (hpf.convertFrom0to1 (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (hpf.convertFrom0to1 (0.01f), 0.0f);
    EXPECT_FLOAT_EQ (hpf.convertFrom0to1 (0.02f), 10.0f);
    EXPECT_NEAR (hpf.convertFrom0to1 (0.51f), 200.0f, 0.01f);
    EXPECT_NEAR (hpf.convertFrom0to1 (1.0f), 20000.0f, 0.01f);

    // The LPF runs from 10 Hz at 0 through 2000 Hz at 0.49 to 20000 Hz at 0.98, and 0.99 already
    // gives the 20001 Off sentinel.
    EXPECT_FLOAT_EQ (lpf.convertFrom0to1 (0.0f), 10.0f);
    EXPECT_NEAR (lpf.convertFrom0to1 (0.49f), 2000.0f, 0.01f);
    EXPECT_NEAR (lpf.convertFrom0to1 (0.98f), 20000.0f, 0.01f);
    EXPECT_FLOAT_EQ (lpf.convertFrom0to1 (0.99f), 20001.0f);

    // The inverse direction puts Off and the range edges on the same positions: 0 Hz to 0, 10 Hz
    // to 0.02, 20001 to 1 and 20000 to 0.98.
    EXPECT_FLOAT_EQ (hpf.convertTo0to1 (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (hpf.convertTo0to1 (10.0f), 0.02f);
    EXPECT_FLOAT_EQ (lpf.convertTo0to1 (20001.0f), 1.0f);
    EXPECT_NEAR (lpf.convertTo0to1 (20000.0f), 0.98f, 1.0e-6f);

    // Every whole frequency survives the round trip through the control position.
    for (float f : { 10.0f, 37.0f, 200.0f, 201.0f, 999.0f, 2000.0f, 5123.0f, 19999.0f, 20000.0f })
    {
        // Snapping after the round trip must give back the exact whole frequency, so float drift
        // in the curve never moves a stored value by a hertz.
        EXPECT_FLOAT_EQ (hpf.snapToLegalValue (hpf.convertFrom0to1 (hpf.convertTo0to1 (f))), f) << f;
        EXPECT_FLOAT_EQ (lpf.snapToLegalValue (lpf.convertFrom0to1 (lpf.convertTo0to1 (f))), f) << f;
    }

    // HPF snapping sends anything below 9.5 to Off (0) and otherwise rounds to whole hertz, so
    // 123.5 becomes 124. LPF snapping sends anything above 20000 to 20001 and raises values below
    // 10 to 10.
    EXPECT_FLOAT_EQ (snapHpfFrequency (9.49f), 0.0f);
    EXPECT_FLOAT_EQ (snapHpfFrequency (123.5f), 124.0f);
    EXPECT_FLOAT_EQ (snapLpfFrequency (20000.5f), 20001.0f);
    EXPECT_FLOAT_EQ (snapLpfFrequency (1.0f), 10.0f);
}

TEST (ParameterLayout, PublishesThirtyNineParametersInGroups)
{
    DravMOKAudioProcessor processor;
    const auto& params = processor.getParameters();
    // Total count across all groups.
    ASSERT_EQ (params.size(), 39);

    const auto& tree = processor.getParameterTree();
    const auto groups = tree.getSubgroups (false);
    // Groups come back in the order one, two, global. Only the sizes of "one" (14) and "global"
    // (11) are pinned.
    ASSERT_EQ (groups.size(), 3);
    EXPECT_EQ (groups[0]->getID(), "one");
    EXPECT_EQ (groups[0]->getName(), "One");
    EXPECT_EQ (groups[1]->getID(), "two");
    EXPECT_EQ (groups[2]->getID(), "global");
    EXPECT_EQ (groups[2]->getName(), "Global");
    EXPECT_EQ (groups[0]->getParameters (false).size(), 14);
    EXPECT_EQ (groups[2]->getParameters (false).size(), 11);

    // The tracked table names every parameter except bypass, each exactly once.
    auto& state = processor.getParameterState();
    // Every id in trackedParameterIds must name a parameter the state knows.
    for (auto* id : trackedParameterIds)
        EXPECT_NE (state.getParameter (id), nullptr) << id;
    EXPECT_EQ (trackedParameterIndex ("bypassOn"), -1);
    EXPECT_EQ (trackedParameterIndex ("safeLimiterMode"), 37);
    // The processor's bypass hook must be the very parameter object the state holds under
    // "bypassOn".
    EXPECT_EQ (processor.getBypassParameter(), state.getParameter ("bypassOn"));
}

TEST (ParameterLayout, DefaultsNamesAndTexts)
{
    DravMOKAudioProcessor processor;
    auto& state = processor.getParameterState();

    struct Expect
    {
        const char* id;
        const char* name;
        const char* defaultText;
        const char* label;
        int versionHint;
    };
    // Each row gives a parameter's name, its text at default, its unit label and its version hint.
    // Only bypassOn and safeLimiterMode carry hint 0.
    const Expect table[] = {
        { "powerOne", "One Power", "On", "", 1 },          { "phaseTwo", "Two Phase", "Off", "", 1 },
        { "timeOne", "One BPM", "Hz", "", 1 },             { "waveformOne", "One Waveform", "Sine", "", 1 },
        { "waveformTwo", "Two Waveform", "Triangle", "", 1 }, { "quadOne", "One Quad", "On", "", 1 },
        { "quadTwo", "Two Quad", "Off", "", 1 },           { "rateOne", "One Rate", "0.02 Hz", "Hz", 1 },
        { "rateTwo", "Two Rate", "0.23 Hz", "Hz", 1 },     { "rateBpmOne", "One BPM Subdivision", "1/4", "", 1 },
        { "depthOne", "One Depth", "100.0%", "%", 1 },     { "detuneTwo", "Two Detune", "50.0%", "%", 1 },
        { "reactOne", "One Weave", "0.0%", "%", 1 },       { "spaceOne", "One Space", "5.0 ms", "ms", 1 },
        { "spaceTwo", "Two Space", "16.0 ms", "ms", 1 },   { "swirlOne", "One Swirl", "10.0%", "%", 1 },
        { "swirlTwo", "Two Swirl", "23.0%", "%", 1 },      { "panOne", "One Pan", "0.0%", "%", 1 },
        { "levelTwo", "Two Level", "0.00 dB", "dB", 1 },   { "bypassOn", "Bypass", "Off", "", 0 },
        { "level", "Level", "0.00 dB", "dB", 1 },          { "mix", "Mix", "100.0%", "%", 1 },
        { "depth", "Depth", "0.0 dB", "dB", 1 },           { "tilt", "Tilt", "0.0 dB", "dB", 1 },
        { "sat", "Saturation", "0.0%", "%", 1 },           { "width", "Width", "100.0%", "%", 1 },
        { "hpf", "HPF", "Off", "Hz", 1 },                  { "lpf", "LPF", "Off", "Hz", 1 },
        { "vintage", "Vintage", "Off", "", 1 },            { "safeLimiterMode", "Limiter Mode", "Safe", "", 0 },
    };

    for (const auto& e : table)
    {
        auto* p = state.getParameter (e.id);
        ASSERT_NE (p, nullptr) << e.id;
        EXPECT_EQ (p->getName (100), juce::String (e.name)) << e.id;
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (e.defaultText)) << e.id;
        EXPECT_EQ (p->getLabel(), juce::String (e.label)) << e.id;
        EXPECT_EQ (p->getVersionHint(), e.versionHint) << e.id;
        // A freshly built processor has every listed parameter at its default.
        EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()) << e.id;
    }

    // Raw values are plain values. The rate parameters store a 0..1 position (0.1 shows as "0.02
    // Hz"), the LPF stores the 20001 Off sentinel and the HPF stores 0 for Off.
    EXPECT_FLOAT_EQ (state.getRawParameterValue ("rateOne")->load(), 0.1f);
    EXPECT_NEAR (state.getRawParameterValue ("rateTwo")->load(), 0.4609f, 1.0e-4f);
    EXPECT_FLOAT_EQ (state.getRawParameterValue ("lpf")->load(), 20001.0f);
    EXPECT_FLOAT_EQ (state.getRawParameterValue ("hpf")->load(), 0.0f);
}

TEST (ParameterLayout, HostTextEntryGoesThroughTheParsers)
{
    DravMOKAudioProcessor processor;
    auto& state = processor.getParameterState();

    // Mimics host text entry: parse with the parameter's own text-to-value, set it with
    // notification, then read the display text back.
    auto setFromText = [&] (const char* id, const char* text)
    {
        auto* p = state.getParameter (id);
        p->setValueNotifyingHost (p->getValueForText (text));
        return p->getCurrentValueAsText();
    };

    // Covers a dotted division typed in upper case, the bare index 17 shown as "1 Bar", "off" for
    // the HPF, a bare number taken as milliseconds, a signed percent, the BPM mode word, decibels
    // and hertz.
    EXPECT_EQ (setFromText ("rateBpmOne", "1/8D"), "1/8D");
    EXPECT_EQ (setFromText ("rateBpmTwo", "17"), "1 Bar");
    EXPECT_EQ (setFromText ("hpf", "150 Hz"), "150 Hz");
    EXPECT_EQ (setFromText ("hpf", "off"), "Off");
    EXPECT_EQ (setFromText ("lpf", "8000"), "8000 Hz");
    EXPECT_EQ (setFromText ("spaceOne", "250"), "250.0 ms");
    EXPECT_EQ (setFromText ("panTwo", "-25%"), "-25.0%");
    EXPECT_EQ (setFromText ("timeOne", "BPM"), "BPM");
    EXPECT_EQ (setFromText ("level", "-6"), "-6.00 dB");
    EXPECT_EQ (setFromText ("rateOne", "1 Hz"), "1.00 Hz");
}
