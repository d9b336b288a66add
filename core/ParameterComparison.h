#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/Parameters.h"

#include <array>

namespace dravmok
{
// Brings stored and live values of the 38 tracked parameters to the precision a user can see,
// so that a slot is only "modified" when a displayed value really differs from its baseline.
class ParameterComparison
{
public:
    explicit ParameterComparison (const juce::AudioProcessorValueTreeState& state);

    // The tracked parameter at index i of trackedParameterIds (null when the state lacks it).
    juce::RangedAudioParameter* parameter (int index) const noexcept;

    float quantiseNormalisedValue (int index, float normalised) const noexcept;
    bool valuesMatchForComparison (int index, float normalisedA, float normalisedB) const noexcept;
    double comparisonValue (int index, double plain) const noexcept;

    // The same, looked up by identifier; unknown identifiers use the plain 0..1 rules.
    float quantiseNormalisedValue (const juce::String& identifier, float normalised) const noexcept;
    bool valuesMatchForComparison (const juce::String& identifier, float normalisedA, float normalisedB) const noexcept;

private:
    enum class Rule { whole, step0001, step001, step01, percent, hpf, lpf, other };

    std::array<juce::RangedAudioParameter*, numTrackedParameters> parameters {};
    std::array<Rule, numTrackedParameters> rules {};
};
} // namespace dravmok
