/*
 * Reduces parameter values to the precision the user is shown, so two values count as equal
 * exactly when they display alike. The constructor resolves each entry of trackedParameterIds
 * once, to its parameter in the state and to a rounding rule, and stores both in arrays indexed
 * like that list. quantiseNormalisedValue snaps a normalised value through its plain value and
 * back. valuesMatchForComparison maps both sides to plain comparison keys and compares the keys
 * exactly. The identifier overloads look up the index first; for untracked ids they only clamp, or
 * compare within 1e-6.
 */
#include "core/ParameterComparison.h"

#include <cmath>

namespace dravmok
{
namespace
{
// Round to a multiple of step (halves away from zero), then once more in whole units of the
// step (halves to even) to shed the representation noise of the first multiplication.
double roundToMultiple (double x, double step, double unitsPerOne) noexcept
{
    // Example: x = 0.12345 and step 0.01 give round(12.345) = 12, so r is 12 * 0.01. Then r * 100
    // is brought back to exactly 12 and divided again, so every x in the same step yields one
    // identical double and == comparisons hold.
    const double r = std::round (x / step) * step;
    return std::nearbyint (r * unitsPerOne) / unitsPerOne;
}

// The integer rule follows the order of ParameterComparison::Rule, from whole = 0 to lpf = 6.
// Percent values are plain 0..1 here, so a 0.001 step is 0.1 % as displayed.
double quantisePlain (int rule, double plain) noexcept
{
    switch (rule)
    {
        case 0: return std::round (plain);
        case 1: return std::round (plain / 0.0001) * 0.0001;
        case 2: return std::round (plain / 0.01) * 0.01;
        case 3: return std::round (plain / 0.1) * 0.1;
        case 4: return std::round (plain / 0.001) * 0.001;
        case 5: return snapHpfFrequency ((float) plain);
        case 6: return snapLpfFrequency ((float) plain);
        default: return std::round (plain / 0.01) * 0.01;
    }
}
} // namespace

ParameterComparison::ParameterComparison (const juce::AudioProcessorValueTreeState& state)
{
    // Global "depth" and "tilt" are dB values shown with one decimal, so they take the tenths
    // rule. "depthOne" and "depthTwo" are 0..1 fractions on the percent rule. Any id found in no
    // list falls to other.
    auto ruleFor = [] (const juce::String& id)
    {
        static const char* whole[] = { "powerOne", "phaseOne", "timeOne", "quadOne", "powerTwo", "phaseTwo",
                                       "timeTwo", "quadTwo", "vintage", "safeLimiterMode", "waveformOne", "waveformTwo" };
        static const char* fine[] = { "rateOne", "rateTwo", "rateBpmOne", "rateBpmTwo" };
        static const char* hundredths[] = { "levelOne", "levelTwo", "level" };
        static const char* tenths[] = { "spaceOne", "spaceTwo", "depth", "tilt" };
        static const char* percents[] = { "depthOne", "depthTwo", "detuneOne", "detuneTwo", "reactOne", "reactTwo",
                                          "swirlOne", "swirlTwo", "mix", "sat", "width", "panOne", "panTwo" };
        auto in = [&id] (const auto& list) { for (auto* s : list) if (id == s) return true; return false; };
        if (in (whole)) return Rule::whole;
        if (in (fine)) return Rule::step0001;
        if (in (hundredths)) return Rule::step001;
        if (in (tenths)) return Rule::step01;
        if (in (percents)) return Rule::percent;
        if (id == "hpf") return Rule::hpf;
        if (id == "lpf") return Rule::lpf;
        return Rule::other;
    };

    for (int i = 0; i < numTrackedParameters; ++i)
    {
        const juce::String id (trackedParameterIds[(size_t) i]);
        // The entry stays null when the state lacks the id. parameter() then returns null, and
        // both methods fall back to their unquantised handling.
        parameters[(size_t) i] = state.getParameter (id);
        rules[(size_t) i] = ruleFor (id);
    }
}

juce::RangedAudioParameter* ParameterComparison::parameter (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numTrackedParameters) ? parameters[(size_t) index] : nullptr;
}

float ParameterComparison::quantiseNormalisedValue (int index, float normalised) const noexcept
{
    // NaN becomes 0 before anything else, so no NaN reaches the range conversions.
    const float a = std::isnan (normalised) ? 0.0f : juce::jlimit (0.0f, 1.0f, normalised);
    auto* p = parameter (index);
    if (p == nullptr)
        return a;

    const auto& range = p->getNormalisableRange();
    const double plain = quantisePlain ((int) rules[(size_t) index], (double) range.convertFrom0to1 (a));
    // Rounding can step just past an end of the range, so the plain value is clamped again before
    // it is converted back.
    const float clamped = (float) juce::jlimit ((double) range.start, (double) range.end, plain);
    return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (clamped));
}

double ParameterComparison::comparisonValue (int index, double plain) const noexcept
{
    // An out-of-range index is clamped, so it takes the rule of the first or last tracked
    // parameter.
    switch (rules[(size_t) juce::jlimit (0, numTrackedParameters - 1, index)])
    {
        case Rule::whole: return (double) juce::roundToInt (plain);
        case Rule::step0001: return roundToMultiple (plain, 0.0001, 10000.0);
        case Rule::step001: return roundToMultiple (plain, 0.01, 100.0);
        case Rule::step01: return roundToMultiple (plain, 0.1, 10.0);
        // Compared in percent units: 0.1234 becomes 12.34, then 12.3, matching the one-decimal
        // percent text.
        case Rule::percent: return roundToMultiple (plain * 100.0, 0.1, 10.0);
        case Rule::hpf:
        {
            const float snapped = snapHpfFrequency ((float) plain);
            // Every value that snaps to off maps to -1, which no real frequency can equal, so all
            // off values match each other; the same holds for LPF values above 20000 Hz.
            return snapped == 0.0f ? -1.0 : (double) snapped;
        }
        case Rule::lpf:
        {
            const float snapped = snapLpfFrequency ((float) plain);
            return snapped == 20001.0f ? -1.0 : (double) snapped;
        }
        case Rule::other:
        default: return std::round (plain * 100.0) / 100.0;
    }
}

bool ParameterComparison::valuesMatchForComparison (int index, float a, float b) const noexcept
{
    auto* p = parameter (index);
    if (p == nullptr)
        return std::abs (a - b) <= 1.0e-6f;
    // A NaN on either side never matches, not even another NaN.
    if (std::isnan (a) || std::isnan (b))
        return false;

    const auto& range = p->getNormalisableRange();
    const double ca = comparisonValue (index, (double) range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, a)));
    const double cb = comparisonValue (index, (double) range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, b)));
    return ca == cb;
}

float ParameterComparison::quantiseNormalisedValue (const juce::String& identifier, float normalised) const noexcept
{
    const int index = trackedParameterIndex (identifier);
    if (index < 0)
        return std::isnan (normalised) ? 0.0f : juce::jlimit (0.0f, 1.0f, normalised);
    return quantiseNormalisedValue (index, normalised);
}

bool ParameterComparison::valuesMatchForComparison (const juce::String& identifier, float a, float b) const noexcept
{
    const int index = trackedParameterIndex (identifier);
    if (index < 0)
        return std::abs (a - b) <= 1.0e-6f;
    return valuesMatchForComparison (index, a, b);
}
} // namespace dravmok
