#include "editor/PluginEditor.h"

juce::String DravMOKAudioProcessorEditor::getManualAddress() { return {}; }
juce::String DravMOKAudioProcessorEditor::getWebsiteAddress() { return {}; }
