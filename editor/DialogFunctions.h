#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DravMOKAudioProcessorEditor;

namespace QorDialog
{
class ConfirmContent;
class PresetNameContent;
} // namespace QorDialog

// The window's only ways to ask or inform. Both show a dialog inside the window and report the
// answer (1 confirm, 0 cancel) at most once; without a window they show nothing and never answer.

// An empty cancelText leaves a single button; an empty confirmText reads "OK".
void showConfirmDialog (DravMOKAudioProcessorEditor* editor, const juce::String& title, const juce::String& message,
                        const juce::String& confirmText, const juce::String& cancelText,
                        std::function<void (int)> onResult);

// onResult also receives the text of the name field as it was when the dialog was answered.
void showPresetNameDialog (DravMOKAudioProcessorEditor* editor, const juce::String& title, const juce::String& message,
                           const juce::String& initialName, std::function<void (int, const juce::String&)> onResult);

// The buttons (and Return in the name field) call finish; the host takes the card's look.
void wireConfirmContent (QorDialog::ConfirmContent* content, juce::Component* host, std::function<void (int)> finish);
void wirePresetNameContent (QorDialog::PresetNameContent* content, juce::Component* host, std::function<void (int)> finish);
