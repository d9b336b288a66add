/*
 * Builds the window's two embedded dialogs and wires their controls. Each show function passes
 * QorDialog::showEmbedded three pieces: a factory that builds the card from copies of the texts, a
 * wire step that connects the card to the finish callback, and a forwarder that passes the answer
 * on to the caller. The wire functions link the buttons to finish and give the host the card's
 * look and feel.
 */
#include "editor/DialogFunctions.h"

#include "core/PresetManager.h"
#include "editor/PluginEditor.h"
#include "toolkit/Dialogs.h"

namespace
{
// The card's look belongs to the card; the host borrows it so the card and its children
// inherit it.
void lendDialogLook (QorDialog::QorModalContent& content, juce::Component& host)
{
    // The look is set, and the host repainted, only when the host does not already use it, so
    // wiring the same host again does not cause another repaint.
    if (&host.getLookAndFeel() != &content.dialogLook)
    {
        host.setLookAndFeel (&content.dialogLook);
        host.repaint();
    }
}

// Both cards answer through their two buttons: confirm 1, cancel 0.
template <typename Content>
void wireButtons (Content& content, juce::Component& host, const std::function<void (int)>& finish)
{
    // Each button holds its own copy of finish, so the callback stays valid after the caller's
    // reference goes out of scope.
    content.confirmButton.onClick = [finish] { finish (1); };
    content.cancelButton.onClick = [finish] { finish (0); };
    lendDialogLook (content, host);
}
} // namespace

void wireConfirmContent (QorDialog::ConfirmContent* content, juce::Component* host, std::function<void (int)> finish)
{
    // A missing card or host leaves everything unwired, so neither button can report an answer.
    if (content == nullptr || host == nullptr)
        return;

    wireButtons (*content, *host, finish);
}

void wirePresetNameContent (QorDialog::PresetNameContent* content, juce::Component* host, std::function<void (int)> finish)
{
    if (content == nullptr || host == nullptr)
        return;

    wireButtons (*content, *host, finish);

    // The field takes no more characters than a saved name keeps, so the name the user sees is
    // the one that lands. The proposed name is selected, so typing replaces it.
    auto& field = content->textField;
    // The input restriction limits the field to maxPresetNameLength characters, the same limit the
    // name cleaner cuts to.
    field.setInputRestrictions (dravmok::maxPresetNameLength);
    const auto length = field.getText().length();
    // The field takes focus before the caret and selection are set. The selection then covers the
    // whole proposed name, from 0 to its length.
    field.grabKeyboardFocus();
    field.setCaretPosition (length);
    field.setHighlightedRegion ({ 0, length });

    content->onReturn = [finish] { finish (1); };
}

void showConfirmDialog (DravMOKAudioProcessorEditor* editor, const juce::String& title, const juce::String& message,
                        const juce::String& confirmText, const juce::String& cancelText,
                        std::function<void (int)> onResult)
{
    using Content = QorDialog::ConfirmContent;

    // onResult is moved into the forwarder. A null onResult means the answer is dropped without
    // error.
    auto forwardResult = [onResult = std::move (onResult)] (Content*, int result)
    {
        if (onResult != nullptr)
            onResult (result);
    };

    auto wire = [] (Content* content, QorDialog::EmbeddedDialogHost* host, std::function<void (int)> finish)
    { wireConfirmContent (content, host, std::move (finish)); };

    // The texts are captured by value, so the factory owns its own strings whenever showEmbedded
    // calls it.
    auto make = [title, message, confirmText, cancelText]
    { return std::make_unique<Content> (title, message, confirmText, cancelText); };

    QorDialog::showEmbedded<Content> (editor, make, wire, forwardResult);
}

void showPresetNameDialog (DravMOKAudioProcessorEditor* editor, const juce::String& title, const juce::String& message,
                           const juce::String& initialName, std::function<void (int, const juce::String&)> onResult)
{
    using Content = QorDialog::PresetNameContent;

    auto forwardResult = [onResult = std::move (onResult)] (Content* content, int result)
    {
        // The name is read from the field when the answer arrives. If there is no card, an empty
        // string is passed.
        if (onResult != nullptr)
            onResult (result, content != nullptr ? content->textField.getText() : juce::String());
    };

    auto wire = [] (Content* content, QorDialog::EmbeddedDialogHost* host, std::function<void (int)> finish)
    { wirePresetNameContent (content, host, std::move (finish)); };

    auto make = [title, message, initialName] { return std::make_unique<Content> (title, message, initialName); };

    QorDialog::showEmbedded<Content> (editor, make, wire, forwardResult);
}
