// The 39 parameters as a VST3 host sees them: identity, order, groups, defaults and value texts,
// all through the host interface (the host's numeric IDs, the controller's text conversions).

#include "HostedPluginTest.h"

#include <vector>

using namespace dravmok::hosting;

namespace
{
// Every stepped parameter below has at least 2 steps, so 0 cannot clash with a real step count.
constexpr int continuous = 0; // numSteps column: not a stepped parameter

// One row per parameter in host order. The tests index this list in step with the instance's
// parameters and group members, so its order matters as much as its contents.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* group;
    const char* label;
    // Compared against the text of both the published default and the current value of a fresh
    // instance.
    const char* defaultText;
    // For discrete parameters, the count getNumSteps must return.
    // EveryShownTextReadsBackToTheSameText also samples that many points.
    int numSteps;
};

// Host order: engine One, engine Two, then the globals.
const std::vector<ExpectedParameter> expectedParameters {
    { "powerOne", "One Power", "One", "", "On", 2 },
    { "phaseOne", "One Phase", "One", "", "Off", 2 },
    { "timeOne", "One BPM", "One", "", "Hz", 2 },
    { "waveformOne", "One Waveform", "One", "", "Sine", 5 },
    { "quadOne", "One Quad", "One", "", "On", 2 },
    { "rateOne", "One Rate", "One", "Hz", "0.02 Hz", continuous },
    { "rateBpmOne", "One BPM Subdivision", "One", "", "1/4", continuous },
    { "depthOne", "One Depth", "One", "%", "100.0%", continuous },
    { "detuneOne", "One Detune", "One", "%", "50.0%", continuous },
    { "reactOne", "One Weave", "One", "%", "0.0%", continuous },
    { "spaceOne", "One Space", "One", "ms", "5.0 ms", continuous },
    { "swirlOne", "One Swirl", "One", "%", "10.0%", continuous },
    { "panOne", "One Pan", "One", "%", "0.0%", continuous },
    { "levelOne", "One Level", "One", "dB", "0.00 dB", continuous },

    { "powerTwo", "Two Power", "Two", "", "On", 2 },
    { "phaseTwo", "Two Phase", "Two", "", "Off", 2 },
    { "timeTwo", "Two BPM", "Two", "", "Hz", 2 },
    { "waveformTwo", "Two Waveform", "Two", "", "Triangle", 5 },
    { "quadTwo", "Two Quad", "Two", "", "Off", 2 },
    { "rateTwo", "Two Rate", "Two", "Hz", "0.23 Hz", continuous },
    { "rateBpmTwo", "Two BPM Subdivision", "Two", "", "1/4", continuous },
    { "depthTwo", "Two Depth", "Two", "%", "100.0%", continuous },
    { "detuneTwo", "Two Detune", "Two", "%", "50.0%", continuous },
    { "reactTwo", "Two Weave", "Two", "%", "0.0%", continuous },
    { "spaceTwo", "Two Space", "Two", "ms", "16.0 ms", continuous },
    { "swirlTwo", "Two Swirl", "Two", "%", "23.0%", continuous },
    { "panTwo", "Two Pan", "Two", "%", "0.0%", continuous },
    { "levelTwo", "Two Level", "Two", "dB", "0.00 dB", continuous },

    { "bypassOn", "Bypass", "Global", "", "Off", 2 },
    { "level", "Level", "Global", "dB", "0.00 dB", continuous },
    { "mix", "Mix", "Global", "%", "100.0%", continuous },
    { "depth", "Depth", "Global", "dB", "0.0 dB", continuous },
    { "tilt", "Tilt", "Global", "dB", "0.0 dB", continuous },
    { "sat", "Saturation", "Global", "%", "0.0%", continuous },
    { "width", "Width", "Global", "%", "100.0%", continuous },
    { "hpf", "HPF", "Global", "Hz", "Off", continuous },
    { "lpf", "LPF", "Global", "Hz", "Off", continuous },
    { "vintage", "Vintage", "Global", "", "Off", 2 },
    { "safeLimiterMode", "Limiter Mode", "Global", "", "Safe", 3 },
};

using HostedParameters = HostedPluginTest;

TEST_F (HostedParameters, HostSeesExactlyTheThirtyNineParametersInOrder)
{
    // A second, wrapper-made "Bypass" would show up here as a 40th parameter.
    const auto& parameters = instance->getParameters();
    // ASSERT rather than EXPECT, so the loop below never indexes past the expected list.
    ASSERT_EQ (parameters.size(), (int) expectedParameters.size());

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[(size_t) i];
        SCOPED_TRACE (expected.id);
        // Only a HostedAudioProcessorParameter has a parameter ID; a null cast fails and stops
        // this test.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]);
        ASSERT_NE (hosted, nullptr);

        // The host sees the numeric ID that vst3ParameterId derives from the string ID, not the
        // string ID itself.
        EXPECT_EQ (hosted->getParameterID(), juce::String (vst3ParameterId (expected.id)));
        EXPECT_EQ (hosted->getName (128), expected.name);
        EXPECT_EQ (hosted->getLabel(), expected.label);
        EXPECT_TRUE (hosted->isAutomatable());
        EXPECT_EQ (hosted->getText (hosted->getDefaultValue(), 128), expected.defaultText);
        EXPECT_EQ (hosted->getText (hosted->getValue(), 128), expected.defaultText);

        // A continuous row must not be discrete; a stepped row must report exactly its step count.
        if (expected.numSteps == continuous)
        {
            EXPECT_FALSE (hosted->isDiscrete());
        }
        else
        {
            EXPECT_TRUE (hosted->isDiscrete());
            EXPECT_EQ (hosted->getNumSteps(), expected.numSteps);
        }
    }
}

TEST_F (HostedParameters, HostBypassIsThePluginsOwnBypassParameter)
{
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // The same pointer, not just the same name: the host's bypass and bypassOn are one object.
    EXPECT_EQ (bypass, findParameter (*instance, "bypassOn"));
    EXPECT_EQ (bypass->getName (128), "Bypass");
}

TEST_F (HostedParameters, GroupsAreOneTwoAndGlobal)
{
    const auto& tree = instance->getParameterTree();
    // getParameters (false) returns only direct members of the root, so it must be empty.
    EXPECT_TRUE (tree.getParameters (false).isEmpty()) << "every parameter belongs to a group";

    const auto groups = tree.getSubgroups (false);
    ASSERT_EQ (groups.size(), 3);

    // next walks expectedParameters in step with the groups' members, so both the group order and
    // the member order must follow host order.
    size_t next = 0;

    for (auto* group : groups)
    {
        SCOPED_TRACE (group->getName());
        const auto members = group->getParameters (true);

        for (auto* member : members)
        {
            // Checked before indexing, so extra members fail here instead of reading past the
            // list.
            ASSERT_LT (next, expectedParameters.size());
            const auto& expected = expectedParameters[next++];
            EXPECT_EQ (group->getName(), expected.group) << expected.id;
            EXPECT_EQ (member, findParameter (*instance, expected.id)) << expected.id;
        }
    }

    EXPECT_EQ (next, expectedParameters.size());
    EXPECT_EQ (groups[0]->getParameters (true).size(), 14);
    EXPECT_EQ (groups[1]->getParameters (true).size(), 14);
    // 14 + 14 + 11 = 39, matching the count checked in the first test.
    EXPECT_EQ (groups[2]->getParameters (true).size(), 11);
}

TEST_F (HostedParameters, DefaultRatesAreTheIntendedNormalisedValues)
{
    // The texts round to 0.01 Hz; the stored defaults matter for sessions and presets. Engine One's
    // default is the normalised value 0.1 (about 0.02 Hz), not 0.1 Hz. Published defaults are
    // snapped to the 0.0001 step of these ranges.
    constexpr float halfStep = 0.5e-4f + 1.0e-6f;
    EXPECT_NEAR (parameter ("rateOne").getDefaultValue(), 0.1f, halfStep);
    EXPECT_NEAR (parameter ("rateTwo").getDefaultValue(), 0.4609398f, halfStep);
    // The subdivisions run as an index from 0 to 18, so index 12 is 12/18. The text cases below
    // show 0 as "1/64", 1/18 as "1/64D", 12/18 as "1/4", 17/18 as "1 Bar" and 1 as "2 Bars".
    EXPECT_NEAR (parameter ("rateBpmOne").getDefaultValue(), 12.0f / 18.0f, halfStep);
    EXPECT_NEAR (parameter ("rateBpmTwo").getDefaultValue(), 12.0f / 18.0f, halfStep);
}

struct TextCase
{
    const char* id;
    float normalised;
    const char* text;
};

TEST_F (HostedParameters, NormalisedValuesShowAsTheirTexts)
{
    // The filter ends show "Off": hpf reads "Off" at 0 and 0.01 and 10 Hz from 0.02, while lpf
    // reads 20000 Hz at 0.98 and "Off" from 0.99.
    const TextCase cases[] = {
        { "rateOne", 0.0f, "0.01 Hz" },        { "rateOne", 0.5f, "0.30 Hz" },       { "rateTwo", 1.0f, "50.00 Hz" },
        { "rateBpmOne", 0.0f, "1/64" },        { "rateBpmOne", 1.0f / 18.0f, "1/64D" },
        { "rateBpmTwo", 12.0f / 18.0f, "1/4" }, { "rateBpmTwo", 17.0f / 18.0f, "1 Bar" }, { "rateBpmTwo", 1.0f, "2 Bars" },
        { "hpf", 0.0f, "Off" },                { "hpf", 0.01f, "Off" },              { "hpf", 0.02f, "10 Hz" },
        { "hpf", 0.51f, "200 Hz" },            { "hpf", 1.0f, "20000 Hz" },
        { "lpf", 0.0f, "10 Hz" },              { "lpf", 0.49f, "2000 Hz" },          { "lpf", 0.98f, "20000 Hz" },
        { "lpf", 0.99f, "Off" },               { "lpf", 1.0f, "Off" },
        { "panOne", 0.0f, "-100.0%" },         { "panOne", 0.25f, "-50.0%" },        { "panTwo", 1.0f, "100.0%" },
        { "levelOne", 0.0f, "-24.00 dB" },     { "level", 1.0f, "24.00 dB" },        { "level", 0.625f, "6.00 dB" },
        { "depth", 0.0f, "-12.0 dB" },         { "tilt", 1.0f, "12.0 dB" },
        { "width", 0.0f, "0.0%" },             { "width", 1.0f, "200.0%" },
        { "mix", 0.1234f, "12.3%" },           { "sat", 1.0f, "100.0%" },
        { "spaceOne", 0.0f, "0.0 ms" },        { "spaceTwo", 1.0f, "500.0 ms" },
        { "waveformOne", 0.5f, "Saw" },        { "waveformTwo", 0.75f, "Square" },   { "waveformTwo", 1.0f, "Random" },
        { "safeLimiterMode", 0.0f, "Off" },    { "safeLimiterMode", 1.0f, "Aggro" },
        { "timeOne", 1.0f, "BPM" },            { "powerTwo", 0.0f, "Off" },          { "bypassOn", 1.0f, "On" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parameter (c.id).getText (c.normalised, 128), c.text) << c.id << " at " << c.normalised;
}

TEST_F (HostedParameters, TypedTextsGiveTheirNormalisedValues)
{
    // These cases pin down parsing. Case is ignored ("OFF", "2 bar", "1/8d"), and spaces around
    // the text are too (" 42 % "). Out-of-range numbers clamp ("250" mix and "600" space give 1),
    // and a bare number indexes the subdivisions ("7" gives 7/18). Empty, unparseable or unknown
    // texts give 0 ("", "abc", "yes"), and hpf "9", below its 10 Hz floor, gives Off at 0.
    const TextCase cases[] = {
        { "rateOne", 1.0f, "50 Hz" },          { "rateOne", 0.0f, "0.001" },          { "rateTwo", 0.5f, "0.3 Hz" },
        { "rateBpmOne", 12.0f / 18.0f, "1/4" }, { "rateBpmOne", 1.0f, "2 bar" },      { "rateBpmOne", 7.0f / 18.0f, "7" },
        { "rateBpmTwo", 1.0f, "99" },          { "rateBpmTwo", 0.0f, "" },            { "rateBpmTwo", 10.0f / 18.0f, "1/8d" },
        { "hpf", 0.0f, "OFF" },                { "hpf", 0.0f, "9" },                  { "hpf", 0.51f, "200 Hz" },
        { "lpf", 1.0f, "25000" },              { "lpf", 1.0f, "off" },                { "lpf", 0.49f, "2000" },
        { "mix", 0.42f, " 42 % " },            { "mix", 1.0f, "250" },                { "sat", 0.0f, "abc" },
        { "width", 1.0f, "300%" },             { "panTwo", 0.25f, "-50%" },
        { "spaceOne", 1.0f, "600" },           { "levelOne", 0.625f, "6" },           { "depth", 0.0f, "-12 dB" },
        { "timeOne", 1.0f, "on" },             { "timeOne", 1.0f, " BPM " },          { "timeTwo", 0.0f, "hz" },
        { "powerOne", 1.0f, "ON" },            { "powerOne", 0.0f, "yes" },
        { "waveformOne", 0.75f, "Square" },    { "safeLimiterMode", 1.0f, "Aggro" },
    };

    // A tolerance of 1e-4 allows for the snapping of continuous ranges to their steps.
    for (const auto& c : cases)
        EXPECT_NEAR (parameter (c.id).getValueForText (c.text), c.normalised, 1.0e-4f) << c.id << " from \"" << c.text << "\"";
}

// Whatever a host shows, typing that text back must land on a value that shows the same text,
// over the whole range of every parameter.
TEST_F (HostedParameters, EveryShownTextReadsBackToTheSameText)
{
    for (const auto& expected : expectedParameters)
    {
        auto& p = parameter (expected.id);
        // Continuous parameters are sampled at 41 points (0, 0.025 and so on to 1), discrete ones
        // at each step: waveform at 0, 0.25, 0.5, 0.75 and 1.
        const int points = expected.numSteps == continuous ? 41 : expected.numSteps;

        for (int i = 0; i < points; ++i)
        {
            // numSteps is at least 2 for every row, so points - 1 is never zero.
            const auto v = (float) i / (float) (points - 1);
            const auto text = p.getText (v, 128);
            const auto back = p.getValueForText (text);
            // Texts are compared, not values, because continuous texts round (rates to 0.01 Hz),
            // so many values share one text.
            EXPECT_EQ (p.getText (back, 128), text) << expected.id << " at " << v;

            // A discrete parameter must land back on the very step it showed.
            if (expected.numSteps != continuous)
                EXPECT_NEAR (back, v, 1.0e-6f) << expected.id << " \"" << text << "\"";
        }
    }
}

TEST_F (HostedParameters, ValuesSetFromTextShowThatText)
{
    // The edits are applied in order to one instance, so each starts from the state the earlier
    // ones left. They cover rates, BPM choices, waveform and limiter choices, times, percentages,
    // levels and filter frequencies.
    const std::pair<const char*, const char*> edits[] = {
        { "rateOne", "1.00 Hz" },   { "timeTwo", "BPM" },      { "rateBpmTwo", "1/8D" }, { "waveformOne", "Square" },
        { "spaceOne", "100.0 ms" }, { "panTwo", "-25.0%" },    { "level", "-6.00 dB" },  { "tilt", "3.5 dB" },
        { "width", "150.0%" },      { "hpf", "250 Hz" },       { "lpf", "8000 Hz" },     { "safeLimiterMode", "Aggro" },
    };

    for (const auto& [id, text] : edits)
        setFromText (*instance, id, text);
}
} // namespace
