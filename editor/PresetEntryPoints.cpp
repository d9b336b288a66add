#include "editor/PluginEditor.h"

// The preset browser and the preset flows are built on these entry points; until then they
// leave the window as it is.

juce::StringArray buildPresetNavigationOrder (DravMOKAudioProcessorEditor&) { return {}; }

void DravMOKAudioProcessorEditor::refreshPresetList() {}
void DravMOKAudioProcessorEditor::updatePresetDisplay() {}
void DravMOKAudioProcessorEditor::togglePresetMenu() {}
void DravMOKAudioProcessorEditor::showPresetMenu() {}
void DravMOKAudioProcessorEditor::closePresetMenu() {}
void DravMOKAudioProcessorEditor::loadPreset (const juce::String&) {}
