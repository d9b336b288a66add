#pragma once

// A processor and its window on the test clock, with the user's presets cleared before and
// after, and helpers to find and answer the dialog on top.
//
// Headless, the browser's call-out box closes itself 200 ms after it opens (no window of the
// process holds the focus), but only when messages are pumped: tests pump only after the box
// they opened has been used.
#include "core/PresetManager.h"
#include "editor/PluginEditor.h"
#include "support/GuiTestKit.h"
#include "toolkit/Dialogs.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace presettest
{
// Every folder below the preset root but "Factory" is the tests' to clear.
inline void clearUserPresets (const juce::File& presetRoot)
{
    for (const auto& folder : presetRoot.findChildFiles (juce::File::findDirectories, false))
    {
        if (folder.getFileName() == "Factory")
            continue;
        if (folder.getFileName() == "User")
            for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
                f.deleteRecursively();
        else
            folder.deleteRecursively();
    }
}

// Path (relative to `root`) -> size and modification time of every file below it.
inline std::map<juce::String, juce::String> snapshotFiles (const juce::File& root)
{
    std::map<juce::String, juce::String> files;
    for (const auto& f : root.findChildFiles (juce::File::findFiles, true, "*",
                                              juce::File::FollowSymlinks::no))
        files[f.getRelativePathFrom (root)] = juce::String (f.getSize()) + "@" + juce::String (f.getLastModificationTime().toMilliseconds());
    return files;
}

struct PresetWindow
{
    testkit::TestClock clock;
    DravMOKAudioProcessor processor;
    std::unique_ptr<DravMOKAudioProcessorEditor> editor;

    PresetWindow()
    {
        clearUserPresets (presets().getPresetRoot());
        open();
    }

    ~PresetWindow()
    {
        editor.reset();
        clearUserPresets (presets().getPresetRoot());
    }

    void open()
    {
        editor = std::make_unique<DravMOKAudioProcessorEditor> (processor);
        clock.addTimer (c().bypassDimOverlay);
        // Keyboard shortcuts on, whatever an earlier test left in the shared preference file.
        processor.shortcutFlags = 3;
    }

    DravMOKAudioProcessorEditor::Controls& c() { return editor->getControls(); }
    dravmok::PresetManager& presets() { return *processor.getPresetManager(); }
    // Built by hand: getChildFile takes a name that starts with "~" as a home folder.
    juce::File userFile (const juce::String& name) { return juce::File (presets().getUserFolder().getFullPathName() + "/" + name + ".qor"); }
    int activeSlot() const { return processor.isStateA() ? 0 : 1; }
    juce::String activePath() const { return processor.getSlotPresetPath (activeSlot()); }
    juce::String display() { return c().presetDisplay.getButtonText(); }

    void setPlain (const char* id, float value)
    {
        auto* p = processor.getParameterState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
    float plain (const char* id) { return processor.getParameterState().getRawParameterValue (id)->load(); }

    // Moves a parameter well away from where it is, so the active slot turns dirty.
    void nudge (const char* id = "detuneOne")
    {
        auto* p = processor.getParameterState().getParameter (id);
        p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.1f : 0.9f);
        processor.updateDirtyMask (activeSlot());
    }

    // Lets the processor see parameter changes (its poll) and the window hear about them.
    void poll()
    {
        processor.handleAsyncUpdate();
        editor->handleAsyncUpdate();
        editor->updatePresetDisplay();
    }

    // Saves the live state as a user preset behind the window's back.
    void saveBehindTheWindow (const juce::String& name)
    {
        juce::String path;
        ASSERT_TRUE (presets().saveUserPreset (name, path).wasSaved());
    }

    QorDialog::EmbeddedDialogHost* topHost() { return dynamic_cast<QorDialog::EmbeddedDialogHost*> (editor->getTopOverlay()); }

    template <typename Content>
    Content* top()
    {
        auto* host = topHost();
        return host != nullptr ? dynamic_cast<Content*> (host->getContent()) : nullptr;
    }

    // "title | message | BUTTONS" of the confirmation on top, or "" when there is none.
    juce::String topDialog()
    {
        auto* content = top<QorDialog::ConfirmContent>();
        if (content == nullptr)
            return {};
        auto text = content->titleLabel.getText() + " | " + content->messageLabel.getText() + " | " + content->confirmButton.getButtonText();
        if (content->cancelButton.isVisible())
            text << " " << content->cancelButton.getButtonText();
        return text;
    }

    // Answers the dialog on top through its buttons, then lets its hide transition finish.
    void answer (int result)
    {
        if (auto* confirm = top<QorDialog::ConfirmContent>())
            (result == 1 ? confirm->confirmButton : confirm->cancelButton).onClick();
        else if (auto* name = top<QorDialog::PresetNameContent>())
            (result == 1 ? name->confirmButton : name->cancelButton).onClick();
        else
            ADD_FAILURE() << "no dialog to answer";
        settle();
    }

    void answerName (const juce::String& text, int result = 1)
    {
        auto* content = top<QorDialog::PresetNameContent>();
        ASSERT_NE (content, nullptr);
        content->textField.setText (text, false);
        answer (result);
    }

    // Runs the dialog hosts' show and hide transitions to their end on the test clock.
    void settle()
    {
        for (int i = 0; i < 24; ++i)
        {
            clock.advance (16);
            juce::Array<juce::Component::SafePointer<juce::Component>> hosts;
            for (auto* child : editor->getChildren())
                if (dynamic_cast<QorDialog::EmbeddedDialogHost*> (child) != nullptr)
                    hosts.add (child);
            for (auto& host : hosts)
                if (auto* h = dynamic_cast<QorDialog::EmbeddedDialogHost*> (host.getComponent()); h != nullptr && h->isTimerRunning())
                    h->timerCallback();
        }
    }
};
} // namespace presettest
