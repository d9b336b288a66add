#include "editor/PluginEditor.h"

// The A/B menu is built on these entry points; until then they leave the window as it is.

void DravMOKAudioProcessorEditor::closeStateMenu() {}
void DravMOKAudioProcessorEditor::showStateMenu (int) {}
void DravMOKAudioProcessorEditor::playSlotFlash (int) {}
