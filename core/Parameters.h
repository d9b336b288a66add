/*
 * Declares the plug-in's parameter set: the fixed list of tracked identifiers, whose positions
 * serve as bits in dirty masks and presets, and the per-engine parameters built from one set of
 * defaults. It also declares the layout handed to an AudioProcessorValueTreeState, the filter
 * ranges with their snapping, and the text conversions that show and parse parameter values.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace dravmok
{
// The 38 parameters that slots, baselines, dirty masks and presets track, in bit order.
// "bypassOn" is deliberately not among them: bypassing never makes a preset dirty.
inline constexpr int numTrackedParameters = 38;
// Its length is fixed by numTrackedParameters, so the list and the bit count cannot drift apart;
// trackedParameterIndex returns a position in this array.
extern const std::array<const char*, numTrackedParameters> trackedParameterIds;

// Index of an identifier in trackedParameterIds, or -1.
int trackedParameterIndex (const juce::String& identifier) noexcept;

inline constexpr int numEngineParameters = 14;
// Engine parameter stems in layout order; identifiers are stem + "One" / "Two".
extern const std::array<const char*, numEngineParameters> engineParameterStems;

inline constexpr int numTempoDivisions = 19;
juce::StringArray getTempoDivisionNames();
const char* tempoDivisionName (int index) noexcept;

// Default values passed to createEngineParameters, so each engine's group can start from its own
// settings.
struct EngineParameterDefaults
{
    float rate = 0.1f;        // normalised free rate
    float depth = 1.0f;
    float detune = 0.5f;
    float weave = 0.0f;
    float space = 5.0f;       // ms
    float swirl = 0.1f;
    int waveform = 0;
    bool quad = true;
};

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
std::unique_ptr<juce::AudioProcessorParameterGroup> createEngineParameters (const juce::String& suffix,
                                                                            const EngineParameterDefaults& defaults);

juce::NormalisableRange<float> makeHpfRange();
juce::NormalisableRange<float> makeLpfRange();
float snapHpfFrequency (float hz) noexcept;
float snapLpfFrequency (float hz) noexcept;

// The rate default above is stored normalised; these two convert between that form and hertz.
float rateHzToNorm (float hz) noexcept;
float rateNormToHz (float norm) noexcept;

float parseParameterText (const juce::String& text);

// Each ToText/FromText pair has the shape JUCE parameters take for their string callbacks, a value
// plus a maximum length, so they can be passed in directly.
juce::String percentToText (float value, int maxLength = 0);
float percentFromText (const juce::String& text);
juce::String widthPercentToText (float value, int maxLength = 0);
float widthPercentFromText (const juce::String& text);
juce::String signedPercentToText (float value, int maxLength = 0);
float signedPercentFromText (const juce::String& text);
juce::String onOffToText (bool value, int maxLength = 0);
bool onOffFromText (const juce::String& text);
juce::String syncModeToText (bool value, int maxLength = 0);
bool syncModeFromText (const juce::String& text);
juce::String rateToText (float value, int maxLength = 0);
float rateFromText (const juce::String& text);
juce::String msToText (float value, int maxLength = 0);
float msFromText (const juce::String& text);
juce::String divisionToText (float value, int maxLength = 0);
float divisionFromText (const juce::String& text);
juce::String decibelsToText2 (float value, int maxLength = 0);
float decibelsFromText2 (const juce::String& text);
juce::String decibelsToText1 (float value, int maxLength = 0);
float decibelsFromText1 (const juce::String& text);
juce::String hpfToText (float value, int maxLength = 0);
float hpfFromText (const juce::String& text);
juce::String lpfToText (float value, int maxLength = 0);
float lpfFromText (const juce::String& text);
} // namespace dravmok
