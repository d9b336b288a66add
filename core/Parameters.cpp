/*
 * Defines the plug-in's parameters and the conventions their values follow. These are the ordered
 * list of tracked ids, two engine groups built from one template with the suffixes "One" and
 * "Two", a global group, and a text conversion pair for each kind of value. Rates are stored
 * normalised and map to 0.01–50 Hz in two logarithmic halves. Filter parameters store hertz
 * through custom ranges that give the bottom (HPF) or top (LPF) 2 % of travel to an off value, 0
 * or 20001. snapHpfFrequency and snapLpfFrequency set the legal filter values and are used by
 * ParameterComparison as well.
 */
#include "core/Parameters.h"
#include "core/SafeText.h"

#include <cmath>

namespace dravmok
{
// The order is the index used by trackedParameterIndex and by ParameterComparison's arrays;
// bypassOn is not tracked.
const std::array<const char*, numTrackedParameters> trackedParameterIds {
    "powerOne", "phaseOne", "timeOne", "waveformOne", "quadOne", "rateOne", "rateBpmOne",
    "depthOne", "detuneOne", "reactOne", "spaceOne", "swirlOne", "panOne", "levelOne",
    "powerTwo", "phaseTwo", "timeTwo", "waveformTwo", "quadTwo", "rateTwo", "rateBpmTwo",
    "depthTwo", "detuneTwo", "reactTwo", "spaceTwo", "swirlTwo", "panTwo", "levelTwo",
    "level", "mix", "depth", "tilt", "sat", "width", "hpf", "lpf", "vintage", "safeLimiterMode"
};

// Stems of each engine's ids; createEngineParameters appends "One" or "Two".
const std::array<const char*, numEngineParameters> engineParameterStems {
    "power", "phase", "time", "waveform", "quad", "rate", "rateBpm",
    "depth", "detune", "react", "space", "swirl", "pan", "level"
};

// Linear, case-sensitive scan; returns -1 for an id that is not tracked.
int trackedParameterIndex (const juce::String& identifier) noexcept
{
    for (int i = 0; i < numTrackedParameters; ++i)
        if (identifier == trackedParameterIds[(size_t) i])
            return i;
    return -1;
}

namespace
{
// Nineteen divisions, indices 0 to 18, so one division step is 1/18 of the normalised range.
const std::array<const char*, numTempoDivisions> divisionNames {
    "1/64", "1/64D", "1/32T", "1/32", "1/32D", "1/16T", "1/16", "1/16D", "1/8T", "1/8",
    "1/8D", "1/4T", "1/4", "1/4D", "1/2T", "1/2", "1/2D", "1 Bar", "2 Bars"
};

// Single precision on purpose: the off zones must hold at exactly 0.02 and 0.98 of the control.
constexpr float filterOffZone = 0.02f;
// The frequencies reached at the middle of each filter's active travel.
constexpr float hpfCentre = 200.0f;
constexpr float lpfCentre = 2000.0f;

// Formatting a tiny negative value such as -0.0004 with one decimal gives "-0.0", which becomes
// "0.0".
juce::String withoutNegativeZero (juce::String text, const char* negativeZero)
{
    return text == negativeZero ? text.substring (1) : text;
}

// Halves away from zero, as an audio engineer reads a frequency.
double roundHalfAway (double x) noexcept { return std::round (x); }
} // namespace

juce::StringArray getTempoDivisionNames()
{
    juce::StringArray names;
    for (auto* n : divisionNames)
        names.add (n);
    return names;
}

const char* tempoDivisionName (int index) noexcept
{
    return divisionNames[(size_t) juce::jlimit (0, numTempoDivisions - 1, index)];
}

// Drops one trailing percent sign, so "50 %" parses as 50; other units are left to
// readDoubleValue.
float parseParameterText (const juce::String& text)
{
    auto t = text.trim();
    if (t.isNotEmpty() && t.getLastCharacter() == '%')
        t = t.dropLastCharacters (1).trim();
    return (float) dravmok::readDoubleValue (t);
}

float rateHzToNorm (float hz) noexcept
{
    const float a = hz < 0.01f ? 0.01f : juce::jmin (hz, 50.0f);
    if (a <= 0.3f)
        return std::log (a / 0.01f) / juce::jmax (std::log (30.000002f), 1.0e-6f) * 0.5f;
    return std::log (a / 0.3f) / juce::jmax (std::log (166.66666f), 1.0e-6f) * 0.5f + 0.5f;
}

// Inverse of rateHzToNorm: 0 gives 0.01 Hz, 0.5 gives 0.3 Hz and 1 gives 50 Hz. 0.25 gives 0.01 *
// sqrt(30) ≈ 0.055 Hz.
float rateNormToHz (float norm) noexcept
{
    const float a = juce::jlimit (0.0f, 1.0f, norm);
    if (a <= 0.5f)
        return 0.01f * std::pow (30.000002f, 2.0f * a);
    return 0.3f * std::pow (166.66666f, 2.0f * (a - 0.5f));
}

// Whole hertz between 10 and 20000; anything that rounds below 10 is 0, the off value. Example:
// 9.4 is off, and 9.6 becomes 10.
float snapHpfFrequency (float hz) noexcept
{
    const auto x = roundHalfAway (hz);
    if (! (x >= 10.0)) // NaN is off, like anything below 10 Hz
        return 0.0f;
    return (float) juce::jmin (x, 20000.0);
}

// Whole hertz from 10 up, with 20001 as off for anything that rounds above 20000. The low end has
// no off value, so small values and NaN give 10.
float snapLpfFrequency (float hz) noexcept
{
    const auto x = roundHalfAway (hz);
    if (x > 20000.0)
        return 20001.0f;
    if (! (x >= 10.0))
        return 10.0f;
    return (float) x;
}

// Custom mapping over 0..20000. Normalised values below 0.02 are off (0 Hz). The rest of the
// travel is rescaled to t in 0..1: linear from 10 to 200 Hz in the first half, logarithmic from
// 200 to 20000 Hz in the second. Example: 0.51 gives t = 0.5 and 200 Hz. toNorm inverts this, so
// 200 Hz gives 0.51 and 2000 Hz gives 0.755.
juce::NormalisableRange<float> makeHpfRange()
{
    constexpr float z = filterOffZone;
    constexpr double c = hpfCentre;

    auto fromNorm = [] (float, float, float v) -> float
    {
        const float b = juce::jlimit (0.0f, 1.0f, v);
        if (b < z)
            return 0.0f;
        const double t = (double) ((b - z) / (1.0f - z));
        if (t <= 0.5)
            return (float) (10.0 + 2.0 * t * (c - 10.0));
        return (float) (c * std::pow (20000.0 / c, 2.0 * (t - 0.5)));
    };

    auto toNorm = [] (float, float, float f) -> float
    {
        // Rounds to whole hertz first, so toNorm agrees with snapHpfFrequency on what counts as
        // off.
        const double a = roundHalfAway (f);
        if (! (a >= 10.0))
            return 0.0f;
        const double m = juce::jmin (a, 20000.0);
        const double zd = (double) z;
        if (m <= c)
            return (float) ((m - 10.0) / juce::jmax (c - 10.0, 1.0e-4) * (1.0 - zd) / 2.0 + zd);
        const double n = (std::log (m / c) / std::log (20000.0 / c) * 0.5 + 0.5) * (1.0 - zd) + zd;
        return (float) juce::jlimit (zd, 1.0, n);
    };

    auto snap = [] (float, float, float f) -> float { return snapHpfFrequency (f); };

    return { 0.0f, 20000.0f, fromNorm, toNorm, snap };
}

// Mirror of the HPF range: normalised values above 0.98 are off (20001 Hz). The rest, t = b /
// 0.98, runs linear from 10 to 2000 Hz, then logarithmic to 20000. Example: 0.49 gives 2000 Hz,
// and exactly 0.98 still gives 20000. toNorm sends 20000 back to 0.98 and off to 1.
juce::NormalisableRange<float> makeLpfRange()
{
    constexpr float z = filterOffZone;
    constexpr float d = 1.0f - z;
    constexpr double c = lpfCentre;

    auto fromNorm = [] (float, float, float v) -> float
    {
        const float b = juce::jlimit (0.0f, 1.0f, v);
        if (b > d)
            return 20001.0f;
        const double t = (double) (b / d);
        if (t <= 0.5)
            return (float) (10.0 + 2.0 * t * (c - 10.0));
        return (float) (c * std::pow (20000.0 / c, 2.0 * (t - 0.5)));
    };

    auto toNorm = [] (float, float, float f) -> float
    {
        const double a = roundHalfAway (f);
        if (a > 20000.0)
            return 1.0f;
        const double b = juce::jlimit (10.0, 20000.0, std::isnan (a) ? 10.0 : a);
        const double dd = (double) d;
        if (b <= c)
            return (float) ((b - 10.0) / juce::jmax (c - 10.0, 1.0e-4) * dd / 2.0);
        const double n = (std::log (b / c) / std::log (20000.0 / c) * 0.5 + 0.5) * dd;
        return (float) juce::jlimit (0.0, dd, n);
    };

    auto snap = [] (float, float, float f) -> float { return snapLpfFrequency (f); };

    return { 10.0f, 20001.0f, fromNorm, toNorm, snap };
}

// Example: 0.1234 shows as "12.3%"; the value is clamped to 0..1 first.
juce::String percentToText (float value, int)
{
    return juce::String (juce::jlimit (0.0f, 1.0f, value) * 100.0f, 1) + "%";
}

float percentFromText (const juce::String& text)
{
    return juce::jlimit (0.0f, 1.0f, parseParameterText (text) / 100.0f);
}

// Width runs 0..2, shown as 0 to 200 %.
juce::String widthPercentToText (float value, int)
{
    return juce::String (juce::jlimit (0.0f, 2.0f, value) * 100.0f, 1) + "%";
}

float widthPercentFromText (const juce::String& text)
{
    return juce::jlimit (0.0f, 2.0f, parseParameterText (text) / 100.0f);
}

// Pan runs -1..1, shown as -100 to 100 %, with "-0.0" shown as "0.0%".
juce::String signedPercentToText (float value, int)
{
    return withoutNegativeZero (juce::String (juce::jlimit (-1.0f, 1.0f, value) * 100.0f, 1), "-0.0") + "%";
}

float signedPercentFromText (const juce::String& text)
{
    return juce::jlimit (-1.0f, 1.0f, parseParameterText (text) / 100.0f);
}

juce::String onOffToText (bool value, int) { return value ? "On" : "Off"; }

// Only "on" in any letter case is true; "1", "true" and anything else give false.
bool onOffFromText (const juce::String& text) { return text.trim().equalsIgnoreCase ("on"); }

juce::String syncModeToText (bool value, int) { return value ? "BPM" : "Hz"; }

// Accepts "on" as well as "bpm".
bool syncModeFromText (const juce::String& text)
{
    const auto t = text.trim();
    return t.equalsIgnoreCase ("bpm") || t.equalsIgnoreCase ("on");
}

// The stored value is normalised, but the text and typed input are in hertz: typing "2" sets the
// rate to 2 Hz through rateHzToNorm.
juce::String rateToText (float value, int) { return juce::String (rateNormToHz (value), 2) + " Hz"; }

float rateFromText (const juce::String& text) { return rateHzToNorm (parseParameterText (text)); }

juce::String msToText (float value, int) { return juce::String (value, 1) + " ms"; }

// Clamped to 0..500 ms, the Space range.
float msFromText (const juce::String& text) { return juce::jlimit (0.0f, 500.0f, parseParameterText (text)); }

juce::String divisionToText (float value, int)
{
    // Example: the default 0.6666667 * 18 rounds to 12, "1/4".
    const int index = juce::roundToInt (juce::jlimit (0.0f, 1.0f, value) * 18.0f);
    return tempoDivisionName (index);
}

float divisionFromText (const juce::String& text)
{
    auto t = text.trim();
    if (t.equalsIgnoreCase ("2 Bar"))
        t = "2 Bars";

    int index = -1;
    for (int i = 0; i < numTempoDivisions; ++i)
    {
        if (t.equalsIgnoreCase (divisionNames[(size_t) i]))
        {
            index = i;
            break;
        }
    }

    // A typed number is a division index, not a normalised value.
    if (index < 0)
    {
        const float parsed = parseParameterText (t);
        // Example: "9" selects 9 / 18 = 0.5, which is "1/8". The ±1000 clamp keeps roundToInt in
        // range, and NaN or infinity selects index 0.
        index = std::isfinite (parsed) ? juce::roundToInt (juce::jlimit (-1000.0f, 1000.0f, parsed)) : 0;
    }

    return (float) juce::jlimit (0, 18, index) / 18.0f;
}

juce::String decibelsToText2 (float value, int)
{
    return withoutNegativeZero (juce::String (value, 2), "-0.00") + " dB";
}

float decibelsFromText2 (const juce::String& text) { return parseParameterText (text); }

juce::String decibelsToText1 (float value, int)
{
    return withoutNegativeZero (juce::String (value, 1), "-0.0") + " dB";
}

float decibelsFromText1 (const juce::String& text) { return parseParameterText (text); }

juce::String hpfToText (float value, int)
{
    // Below 10 Hz, including NaN, the text is "Off", matching snapHpfFrequency.
    const double x = roundHalfAway (value);
    if (! (x >= 10.0))
        return "Off";
    return juce::String ((int) juce::jmin (x, 20000.0)) + " Hz";
}

float hpfFromText (const juce::String& text)
{
    const auto t = text.trim();
    if (t.equalsIgnoreCase ("off"))
        return 0.0f;
    // Typed values go through the same snap, so "5" also turns the filter off.
    return snapHpfFrequency (parseParameterText (t));
}

juce::String lpfToText (float value, int)
{
    const double x = roundHalfAway (value);
    if (x > 20000.0)
        return "Off";
    // NaN reads as 10 Hz, as in snapLpfFrequency.
    return juce::String ((int) juce::jlimit (10.0, 20000.0, std::isnan (x) ? 10.0 : x)) + " Hz";
}

float lpfFromText (const juce::String& text)
{
    const auto t = text.trim();
    if (t.equalsIgnoreCase ("off"))
        return 20001.0f;
    return snapLpfFrequency (parseParameterText (t));
}

namespace
{
using FloatToText = juce::String (*) (float, int);
using TextToFloat = float (*) (const juce::String&);
using BoolToText = juce::String (*) (bool, int);
using TextToBool = bool (*) (const juce::String&);

// The function pointers are wrapped in lambdas for JUCE's attribute setters; versionHint goes into
// the ParameterID.
std::unique_ptr<juce::AudioParameterBool> makeBool (const juce::String& id, int versionHint, const juce::String& name,
                                                    bool defaultValue, BoolToText toText, TextToBool fromText)
{
    return std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { id, versionHint }, name, defaultValue,
        juce::AudioParameterBoolAttributes()
            .withStringFromValueFunction ([toText] (bool v, int n) { return toText (v, n); })
            .withValueFromStringFunction ([fromText] (const juce::String& t) { return fromText (t); }));
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, int versionHint, const juce::String& name,
                                                      juce::NormalisableRange<float> range, float defaultValue,
                                                      const juce::String& label, FloatToText toText, TextToFloat fromText)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, versionHint }, name, std::move (range), defaultValue,
        juce::AudioParameterFloatAttributes()
            .withLabel (label)
            .withStringFromValueFunction ([toText] (float v, int n) { return toText (v, n); })
            .withValueFromStringFunction ([fromText] (const juce::String& t) { return fromText (t); }));
}

std::unique_ptr<juce::AudioParameterChoice> makeChoice (const juce::String& id, int versionHint, const juce::String& name,
                                                        const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, versionHint }, name, choices, defaultIndex);
}

// Skew 1 keeps the range linear; step is the legal interval.
juce::NormalisableRange<float> linearRange (float start, float end, float step)
{
    return { start, end, step, 1.0f };
}
} // namespace

// Suffix "One" gives the group id "one", ids such as "rateOne" and names such as "One Rate". The
// "react" parameter is shown as "Weave". rateBpm defaults to 0.6666667, the "1/4" division.
std::unique_ptr<juce::AudioProcessorParameterGroup> createEngineParameters (const juce::String& suffix,
                                                                            const EngineParameterDefaults& d)
{
    auto group = std::make_unique<juce::AudioProcessorParameterGroup> (suffix.toLowerCase(), suffix, "/");
    auto id = [&suffix] (const char* stem) { return juce::String (stem) + suffix; };
    auto name = [&suffix] (const char* word) { return suffix + " " + word; };

    group->addChild (makeBool (id ("power"), 1, name ("Power"), true, onOffToText, onOffFromText));
    group->addChild (makeBool (id ("phase"), 1, name ("Phase"), false, onOffToText, onOffFromText));
    group->addChild (makeBool (id ("time"), 1, name ("BPM"), false, syncModeToText, syncModeFromText));
    group->addChild (makeChoice (id ("waveform"), 1, name ("Waveform"),
                                 { "Sine", "Triangle", "Saw", "Square", "Random" }, d.waveform));
    group->addChild (makeBool (id ("quad"), 1, name ("Quad"), d.quad, onOffToText, onOffFromText));
    group->addChild (makeFloat (id ("rate"), 1, name ("Rate"), linearRange (0.0f, 1.0f, 0.0001f), d.rate,
                                "Hz", rateToText, rateFromText));
    group->addChild (makeFloat (id ("rateBpm"), 1, name ("BPM Subdivision"), linearRange (0.0f, 1.0f, 0.0001f),
                                0.6666667f, {}, divisionToText, divisionFromText));
    group->addChild (makeFloat (id ("depth"), 1, name ("Depth"), linearRange (0.0f, 1.0f, 0.001f), d.depth,
                                "%", percentToText, percentFromText));
    group->addChild (makeFloat (id ("detune"), 1, name ("Detune"), linearRange (0.0f, 1.0f, 0.001f), d.detune,
                                "%", percentToText, percentFromText));
    group->addChild (makeFloat (id ("react"), 1, name ("Weave"), linearRange (0.0f, 1.0f, 0.001f), d.weave,
                                "%", percentToText, percentFromText));
    // Skew 0.35 gives short times more travel: half travel is about 500 * 0.5^(1 / 0.35) ≈ 69 ms.
    group->addChild (makeFloat (id ("space"), 1, name ("Space"), juce::NormalisableRange<float> (0.0f, 500.0f, 0.1f, 0.35f),
                                d.space, "ms", msToText, msFromText));
    group->addChild (makeFloat (id ("swirl"), 1, name ("Swirl"), linearRange (0.0f, 1.0f, 0.001f), d.swirl,
                                "%", percentToText, percentFromText));
    group->addChild (makeFloat (id ("pan"), 1, name ("Pan"), linearRange (-1.0f, 1.0f, 0.001f), 0.0f,
                                "%", signedPercentToText, signedPercentFromText));
    group->addChild (makeFloat (id ("level"), 1, name ("Level"), linearRange (-24.0f, 24.0f, 0.01f), 0.0f,
                                "dB", decibelsToText2, decibelsFromText2));
    return group;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Only rate, space, swirl, waveform and quad are set per engine; engine Two's rate is given as
    // 0.23 Hz and converted to normalised. Every other field keeps EngineParameterDefaults' own
    // default in both engines.
    EngineParameterDefaults one;
    one.rate = 0.1f;
    one.space = 5.0f;
    one.swirl = 0.1f;
    one.waveform = 0;
    one.quad = true;

    EngineParameterDefaults two;
    two.rate = rateHzToNorm (0.23f);
    two.space = 16.0f;
    two.swirl = 0.23f;
    two.waveform = 1;
    two.quad = false;

    layout.add (createEngineParameters ("One", one));
    layout.add (createEngineParameters ("Two", two));

    auto global = std::make_unique<juce::AudioProcessorParameterGroup> ("global", "Global", "/");
    // bypassOn and safeLimiterMode carry version hint 0; every other parameter carries 1.
    global->addChild (makeBool ("bypassOn", 0, "Bypass", false, onOffToText, onOffFromText));
    global->addChild (makeFloat ("level", 1, "Level", linearRange (-24.0f, 24.0f, 0.01f), 0.0f, "dB",
                                 decibelsToText2, decibelsFromText2));
    global->addChild (makeFloat ("mix", 1, "Mix", linearRange (0.0f, 1.0f, 0.001f), 1.0f, "%",
                                 percentToText, percentFromText));
    global->addChild (makeFloat ("depth", 1, "Depth", linearRange (-12.0f, 12.0f, 0.01f), 0.0f, "dB",
                                 decibelsToText1, decibelsFromText1));
    global->addChild (makeFloat ("tilt", 1, "Tilt", linearRange (-12.0f, 12.0f, 0.01f), 0.0f, "dB",
                                 decibelsToText1, decibelsFromText1));
    global->addChild (makeFloat ("sat", 1, "Saturation", linearRange (0.0f, 1.0f, 0.001f), 0.0f, "%",
                                 percentToText, percentFromText));
    global->addChild (makeFloat ("width", 1, "Width", linearRange (0.0f, 2.0f, 0.001f), 1.0f, "%",
                                 widthPercentToText, widthPercentFromText));
    // Both filters default to off: HPF at 0 Hz and LPF at 20001 Hz.
    global->addChild (makeFloat ("hpf", 1, "HPF", makeHpfRange(), 0.0f, "Hz", hpfToText, hpfFromText));
    global->addChild (makeFloat ("lpf", 1, "LPF", makeLpfRange(), 20001.0f, "Hz", lpfToText, lpfFromText));
    global->addChild (makeBool ("vintage", 1, "Vintage", false, onOffToText, onOffFromText));
    // Defaults to index 1, "Safe".
    global->addChild (makeChoice ("safeLimiterMode", 0, "Limiter Mode", { "Off", "Safe", "Aggro" }, 1));
    layout.add (std::move (global));

    return layout;
}
} // namespace dravmok
