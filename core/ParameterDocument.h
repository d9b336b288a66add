#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameter documents: the "DravMOKParams" tree with one PARAM (id, plain value) per parameter.
// Slot blocks, the host state's slots and preset files all carry this one form. The functions
// take no lock; their callers hold whatever lock guards the tree they pass in.
namespace dravmok
{
// True (and the value) only when the whole trimmed text is one finite decimal number.
bool parseStrictNumber (const juce::String& text, double& result);

// The strict check: every child is an empty PARAM with a known id and a strictly numeric value,
// and repeated ids agree on their value.
bool isValidParameterXml (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& state);

// Replaces the tree by a copy with exactly one clamped and snapped PARAM per parameter (first
// wins, unknown and left-out ids dropped, missing ones at their defaults). Fails, leaving the
// tree as it was, when the tree is not a parameter document or a value does not parse.
bool completeParameterTree (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state,
                            const juce::StringArray& leaveOut);

// Snaps every PARAM with a known id (at any depth) to its parameter's legal values.
void snapStateTreeValues (const juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree);

// Sets every PARAM with a known id (at any depth) to its parameter's snapped default.
void writeDefaultValuesToTree (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state);

// Appends a default-valued PARAM for "bypassOn" and each tracked id that has no direct PARAM child.
void addMissingTrackedParams (const juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree);

bool presetTreeHasParam (const juce::ValueTree& tree, const juce::String& identifier);
void setParamValueInTree (juce::ValueTree& tree, const juce::String& identifier, double value);
void removeParamElements (juce::ValueTree& tree, const juce::String& identifier);
bool copyParamElement (const juce::ValueTree& source, juce::ValueTree& target, const juce::String& identifier);

// Drops what belongs to a slot rather than to the sound: "isStateA", "presetName" and the bypass.
void stripSlotProperties (juce::ValueTree& tree);

bool encodeStateTree (const juce::ValueTree& tree, juce::MemoryBlock& block);

// The parameter's default as a plain value, snapped to its legal values.
double defaultPlainValue (const juce::RangedAudioParameter& parameter);
} // namespace dravmok
