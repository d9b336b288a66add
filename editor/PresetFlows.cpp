/*
 * Runs the preset actions the browser triggers: loading a preset, saving the current sound under a
 * new user name, and deleting the active user preset. Each flow that needs an answer splits into a
 * question dialog and a free function that gets the reply. Those functions receive the editor as a
 * SafePointer and return at once if it is gone. Work on the slots takes the processor's slot lock,
 * and because juce::CriticalSection is re-entrant, the nested locks in loadPreset and
 * activeSlotPresetPath are taken again by the same thread. A reply of 0 cancels the name and
 * delete questions; the overwrite question commits only on 1.
 */
#include "editor/PluginEditor.h"

#include "core/PresetManager.h"
#include "editor/DialogFunctions.h"

namespace
{
using EditorRef = juce::Component::SafePointer<DravMOKAudioProcessorEditor>;

const juce::String defaultPresetPath { "Factory/Default" };
const juce::String nameRefusedMessage { "This preset name can't be used. Please choose another name." };
const juce::String saveFailedMessage { "We couldn't save your preset. Please try again." };
const juce::String deleteFailedMessage { "We couldn't delete this preset. Please try again." };

// A notice: one "OK" button, nothing to do on the answer.
void showNotice (DravMOKAudioProcessorEditor* editor, const juce::String& title, const juce::String& message)
{
    showConfirmDialog (editor, title, message, "OK", {}, [] (int) {});
}

juce::String leafOrWhole (const juce::String& path)
{
    juce::String folder, leaf;
    // "User/Warm Bus" gives "Warm Bus"; a path without a usable folder comes back whole.
    return splitPresetPath (path, folder, leaf) ? leaf : path;
}

juce::String activeSlotPresetPath (DravMOKAudioProcessor& processor)
{
    const juce::ScopedLock lock (processor.getSlotLock());
    // Trimmed copy of the active slot's path, read under the slot lock.
    return processor.getSlotPresetPath (processor.isStateA() ? 0 : 1).trim();
}
} // namespace

//==============================================================================
void DravMOKAudioProcessorEditor::loadPreset (const juce::String& path)
{
    if (isClosing)
        return;

    // Held for the whole load, so the slot's sound and its recorded path change together under one
    // lock.
    const juce::ScopedLock lock (processor.getSlotLock());

    if (presetManager == nullptr)
        return;

    auto p = path.trim();
    // An empty path loads the default preset.
    if (p.isEmpty())
        p = defaultPresetPath;
    const auto file = presetManager->resolvePresetFile (p);

    // A load started from the browser closes it first.
    if (presetCallout != nullptr)
        closePresetMenu();

    auto* bypass = processor.getParameterState().getParameter ("bypassOn");
    // Bypass is read before the load so it can be put back afterwards; a missing parameter skips
    // both steps.
    const bool wasOn = bypass != nullptr && bypass->getValue() > 0.5f;
    const int slot = processor.isStateA() ? 0 : 1;

    processor.suppressChangeTracking();

    if (! presetManager->loadPresetFile (file))
    {
        showNotice (this, "Preset not loaded", "We couldn't load this preset. Please try again.");
        return;
    }

    // Bypass is a performance switch: a preset never turns it on or off.
    if (bypass != nullptr)
    {
        const float target = wasOn ? 1.0f : 0.0f;
        // Set only when the load changed it, so the host sees no needless change.
        if (bypass->getValue() != target)
            bypass->setValueNotifyingHost (target);
    }

    auto& c = *controls;
    c.presetLoadFlash.setBounds (c.presetDisplay.getBounds());
    c.presetLoadFlash.toFront (false);
    c.presetLoadFlash.flash (0.4f, 50, 300, 1);
    refreshLayerOrder();

    // The slot records the trimmed path as requested, not the resolved file.
    processor.setSlotPreset (slot, p);

    // The vintage and limiter-mode displays are synced to the loaded values; the limiter mode is
    // truncated and clamped to 0..2, so a raw 2.7 shows mode 2.
    if (parameter ("vintage") != nullptr)
        showVintage (rawValue ("vintage") > 0.5f ? 1 : 0);
    if (parameter ("safeLimiterMode") != nullptr)
        showSafeLimiterMode (juce::jlimit (0, 2, (int) rawValue ("safeLimiterMode")));

    c.presetDisplay.fadeOutHover();
    // Runs last, so the name and dirty marker reflect the state after setSlotPreset.
    updatePresetDisplay();
}

//==============================================================================
void DravMOKAudioProcessorEditor::askSavePreset()
{
    if (isClosing)
        return;
    if (! presetListLoaded)
        refreshPresetList();

    const auto current = activeSlotPresetPath (processor);

    juce::String initial ("My Preset");
    // The default preset or an empty slot suggests "My Preset"; any other preset suggests its own
    // name.
    if (current.isNotEmpty() && ! current.equalsIgnoreCase (defaultPresetPath))
        initial = leafOrWhole (current);

    showPresetNameDialog (this, "Save Preset", "Enter a name for the new preset", initial,
                          [self = EditorRef (this)] (int result, const juce::String& text)
                          { onPresetNameEntered (self, result, text); });
}

void onPresetNameEntered (EditorRef editor, int result, const juce::String& text)
{
    if (editor == nullptr)
        return;

    // 0 is a cancel; nothing is saved.
    if (result == 0)
    {
        editor->repaint();
        return;
    }

    juce::String message;

    if (auto* manager = editor->presetManager)
    {
        juce::String clean, error;
        if (dravmok::PresetManager::sanitisePresetName (text, clean, error))
        {
            // The file the save would write, found the way the save finds it, so the question
            // is asked about that file and never about one outside the user folder.
            const auto file = manager->resolvePresetFile ("User/" + clean);
            // Only a file that resolves, lies inside the user folder and exists on disk prompts
            // the overwrite question; anything else goes straight to the save.
            const bool exists = file != juce::File() && file.isAChildOf (manager->getUserFolder()) && file.existsAsFile();
            // The request carries the SafePointer and the cleaned name into the overwrite callback
            // by value.
            const PresetSaveRequest request { editor, clean };

            if (exists)
                showConfirmDialog (editor.getComponent(), "Overwrite Preset",
                                   "\"" + clean + "\" already exists. Overwrite it?", "OVERWRITE", "CANCEL",
                                   [request] (int answer) { onOverwriteAnswered (request, answer); });
            else
                commitPresetSave (request);
            return;
        }
        // Reached only when the name was refused. Without a manager the message stays empty, and
        // the general refusal text is shown instead.
        message = error;
    }

    showNotice (editor.getComponent(), "Invalid Name", message.isNotEmpty() ? message : nameRefusedMessage);
    editor->repaint();
}

void onOverwriteAnswered (const PresetSaveRequest& request, int result)
{
    // Any answer but 1 leaves the existing file alone.
    if (result == 1)
        commitPresetSave (request);
}

void commitPresetSave (const PresetSaveRequest& request)
{
    if (request.editor == nullptr)
        return;

    request.editor->savePresetAs (request.name);
    // The pointer is checked again before the repaint, after savePresetAs returns.
    if (request.editor != nullptr)
        request.editor->repaint();
}

void DravMOKAudioProcessorEditor::savePresetAs (const juce::String& name)
{
    if (isClosing)
        return;

    // The loadPreset below takes this lock again on the same thread, which the re-entrant lock
    // allows.
    const juce::ScopedLock lock (processor.getSlotLock());

    if (presetManager == nullptr)
        return;

    juce::String savedPath;
    const auto result = presetManager->saveUserPreset (name, savedPath);

    if (result.status == 0)
    {
        // The list is refreshed before loading, so updatePresetDisplay inside loadPreset finds the
        // new preset by its listed spelling.
        refreshPresetList();
        loadPreset (savedPath);
        return;
    }

    // Status 1 gets the name notice; 7 and every other failure show the save-failed text under
    // different titles.
    if (result.status == 1)
        showNotice (this, "Invalid Name", nameRefusedMessage);
    else if (result.status == 7)
        showNotice (this, "Save Failed", saveFailedMessage);
    else
        showNotice (this, "Preset not saved", saveFailedMessage);
}

//==============================================================================
void DravMOKAudioProcessorEditor::askDeleteCurrentPreset()
{
    if (isClosing)
        return;
    if (! presetListLoaded)
        refreshPresetList();

    const auto path = activeSlotPresetPath (processor);

    if (path.isEmpty())
    {
        showNotice (this, "Delete Preset", "No preset selected. Select a preset to delete.");
        return;
    }

    // The same factory test the browser uses: any path with a folder outside User.
    if (isFactoryPresetPath (path))
    {
        showNotice (this, "Delete Preset", "Factory presets cannot be deleted.");
        return;
    }

    // The answer deletes exactly the preset named here, whatever the slot holds by then.
    showConfirmDialog (this, "Delete Preset",
                       "Are you sure you want to permanently delete\n\"" + leafOrWhole (path) + "\"?",
                       "Delete", "Cancel",
                       [self = EditorRef (this), path] (int result) { deleteCurrentPresetConfirmed (self, path, result); });
}

void deleteCurrentPresetConfirmed (EditorRef editor, const juce::String& presetPath, int result)
{
    if (editor == nullptr)
        return;

    // 0 is a cancel; any other answer goes ahead.
    if (result == 0)
    {
        editor->repaint();
        return;
    }

    const auto path = presetPath.trim();
    // Checked again here, since the callback has only the captured path.
    if (path.isEmpty() || isFactoryPresetPath (path))
    {
        editor->repaint();
        return;
    }

    auto* manager = editor->presetManager;
    if (manager == nullptr)
    {
        showNotice (editor.getComponent(), "Delete Preset", deleteFailedMessage);
        return;
    }

    auto& processor = editor->processor;
    // Held from resolving the file through loading the default, so the active slot cannot change
    // between the check and the fallback.
    const juce::ScopedLock lock (processor.getSlotLock());

    const auto file = manager->resolvePresetFile (path);

    // Whether the active slot still holds the preset the question named; only then does it
    // fall back to the default preset.
    const auto current = activeSlotPresetPath (processor);
    // A different spelling also counts when both resolve to the same file.
    const bool slotHoldsIt = current == path || (file != juce::File() && manager->resolvePresetFile (current) == file);

    if (file != juce::File() && file.existsAsFile())
    {
        // Only a file inside the user folder and outside the factory folder is deleted. A failed
        // check or delete shows a notice and leaves the list as it was.
        if (file.isAChildOf (manager->getFactoryFolder()) || ! file.isAChildOf (manager->getUserFolder())
            || ! file.deleteFile())
        {
            showNotice (editor.getComponent(), "Delete Preset", deleteFailedMessage);
            return;
        }
    }
    // Otherwise the preset is already gone: nothing on disk to touch.

    editor->refreshPresetList();
    // A slot that held the deleted preset loads the default; otherwise only the display is
    // refreshed.
    if (slotHoldsIt)
        editor->loadPreset (defaultPresetPath);
    else
        editor->updatePresetDisplay();
    editor->repaint();
}
