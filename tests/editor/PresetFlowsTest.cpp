/*
 * Drives the editor's preset flows (load, save, overwrite, delete) and its dialog functions
 * through PresetWindow and, where keys, mouse clicks or focus matter, through a desktop window.
 * Each flow checks the whole outcome: the active slot path, the slot's dirty mask, the display
 * text, the listed presets, the files on disk and the number of open overlays. Dialogs are read as
 * "title | message | BUTTONS" through topDialog and answered with answer, where 1 takes the
 * confirming or only button and 0 cancels, as the cases show. Tests that name paths outside the
 * user folder take snapshots of the home folder before and after, to prove nothing else was
 * written or removed.
 */
#include "PresetWindow.h"

#include "editor/DialogFunctions.h"
#include "support/FileKinds.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>

using presettest::PresetWindow;

namespace
{
const juce::KeyPress returnKey (juce::KeyPress::returnKey);
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);

// The snapshots that detect writes outside the user folder are taken from here.
juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

// "Factory/Warm" gives "Warm". A path without "/" comes back whole, because fromLastOccurrenceOf
// returns the whole string when the separator is missing.
juce::String leafOf (const juce::String& path) { return path.fromLastOccurrenceOf ("/", false, false); }

// The value a preset file stores for a parameter.
juce::String storedValue (const juce::File& file, const char* id)
{
    // Parses the preset file as XML and returns the value of the first PARAM child with a matching
    // id. A file that does not parse, or has no such parameter, gives an empty string, which
    // getFloatValue reads as 0.
    if (auto xml = juce::parseXML (file))
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id)
                return param->getStringAttribute ("value");
    return {};
}

// Files below the user folder are the only ones a flow may add or change; none may go.
void expectOnlyUserFilesChanged (const std::map<juce::String, juce::String>& before,
                                 const std::map<juce::String, juce::String>& after, const juce::String& userFolderRelative)
{
    // Every path present before must still be present. A path whose stamp changed, or a path that
    // is new, must lie under the user folder's relative path plus "/", so a sibling folder that
    // merely shares the name's prefix does not count.
    for (const auto& [path, stamp] : before)
    {
        const auto it = after.find (path);
        // ASSERT_NE returns from this void helper on the first removed path, so later paths are
        // not checked after a removal.
        ASSERT_NE (it, after.end()) << "removed: " << path;
        if (it->second != stamp)
            EXPECT_TRUE (path.startsWith (userFolderRelative + "/")) << "changed: " << path;
    }
    for (const auto& [path, stamp] : after)
        if (before.count (path) == 0)
            EXPECT_TRUE (path.startsWith (userFolderRelative + "/")) << "added: " << path;
}
} // namespace

//==============================================================================
TEST (PresetLoad, KeepsBypassAndTheOtherSlotAndLeavesTheSlotClean)
{
    // Both bypass states are run so the load is seen to keep whichever value was set, not to reset
    // it.
    for (const bool bypassed : { false, true })
    {
        PresetWindow w;
        // Slot 1 holds a different path, and slot 0 is edited by nudge, so the load must leave the
        // other slot alone and clear only its own slot's dirty mask.
        w.processor.setSlotPreset (1, "User/Elsewhere");
        w.setPlain ("bypassOn", bypassed ? 1.0f : 0.0f);
        w.nudge();

        // The second entry of the stepping order is a factory preset. It is passed with
        // surrounding spaces, so the load has to trim before it resolves the path.
        const auto target = buildPresetNavigationOrder (*w.editor)[1];
        ASSERT_TRUE (isFactoryPresetPath (target));
        w.editor->loadPreset ("  " + target + " ");

        EXPECT_EQ (w.plain ("bypassOn") > 0.5f, bypassed);
        EXPECT_EQ (w.activePath(), target);
        EXPECT_EQ (w.processor.getDirtyMask (0), 0u);
        EXPECT_EQ (w.display(), " " + leafOf (target) + " ");
        EXPECT_EQ (w.processor.getSlotPresetPath (1), "User/Elsewhere");
        EXPECT_EQ (w.editor->getOpenOverlayCount(), 0);
        // The load flash covers exactly the preset display.
        EXPECT_TRUE (w.c().presetLoadFlash.isVisible());
        EXPECT_EQ (w.c().presetLoadFlash.getBounds(), w.c().presetDisplay.getBounds());
    }
}

TEST (PresetLoad, AFailedLoadChangesNothingAndShowsOneButton)
{
    PresetWindow w;
    w.nudge();
    w.editor->updatePresetDisplay();
    const auto shown = w.display();
    const auto mask = w.processor.getDirtyMask (0);
    // The slot must be dirty before the failed loads, otherwise an unchanged mask would prove
    // nothing.
    ASSERT_NE (mask, 0u);

    // The paths are a user preset that does not exist, a relative escape from the library, and a
    // ".." path that would reach the factory default. All three give the same notice and leave the
    // slot on "Factory/Default", still dirty and showing the same text.
    for (const auto* path : { "User/Nope", "../../etc/passwd", "User/../Factory/Default" })
    {
        w.editor->loadPreset (path);
        EXPECT_EQ (w.topDialog(), "Preset not loaded | We couldn't load this preset. Please try again. | OK") << path;
        w.answer (1);
        EXPECT_EQ (w.activePath(), "Factory/Default");
        EXPECT_EQ (w.processor.getDirtyMask (0), mask);
        EXPECT_EQ (w.display(), shown);
    }
    EXPECT_EQ (w.editor->getOpenOverlayCount(), 0);
}

// A pipe that nobody writes, named like a preset, gives the usual notice at once.
TEST (PresetLoad, APipeNamedLikeAPresetIsRefusedWithoutWaiting)
{
    PresetWindow w;
    // A FIFO stands where the user preset "Pipe" would be, and nothing ever writes to it.
    dravmok::testing::UnwrittenFifo pipe (w.userFile ("Pipe"));
    ASSERT_TRUE (pipe.wasMade());

    w.editor->loadPreset ("User/Pipe");
    EXPECT_EQ (w.topDialog(), "Preset not loaded | We couldn't load this preset. Please try again. | OK");
    w.answer (1);
    EXPECT_EQ (w.activePath(), "Factory/Default");
    // The load must fail with the ordinary notice and without any reader waiting on the pipe.
    EXPECT_FALSE (pipe.releasedAReader()) << "the preset reader waited for the pipe to be written";
}

//==============================================================================
TEST (PresetSave, NameDialogProposesTheCurrentNameSelected)
{
    PresetWindow w;
    // The factory default, in any case, and an empty path propose "My Preset". Any other path
    // proposes its leaf, and the folderless "Loose" proposes itself.
    const std::pair<const char*, const char*> cases[] = {
        { "Factory/Default", "My Preset" }, { "factory/default", "My Preset" }, { "", "My Preset" },
        { "Factory/Warm", "Warm" }, { "User/Mine", "Mine" }, { "Loose", "Loose" },
    };
    for (const auto& [slotPath, proposed] : cases)
    {
        w.processor.setSlotPreset (0, slotPath);
        w.editor->askSavePreset();
        auto* content = w.top<QorDialog::PresetNameContent>();
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->titleLabel.getText(), "Save Preset");
        EXPECT_EQ (content->messageLabel.getText(), "Enter a name for the new preset");
        EXPECT_EQ (content->textField.getText(), proposed) << slotPath;
        // The whole proposal is selected, so the first typed character replaces it.
        EXPECT_EQ (content->textField.getHighlightedRegion(), juce::Range<int> (0, juce::String (proposed).length()));
        // Cancelling closes the dialog, so each case starts with no overlay open.
        w.answer (0);
        EXPECT_EQ (w.editor->getOpenOverlayCount(), 0);
    }
}

TEST (PresetSave, ANewNameIsWrittenListedAndLoadedClean)
{
    PresetWindow w;
    w.nudge();
    const auto liveDetune = w.plain ("detuneOne");

    w.editor->askSavePreset();
    // Surrounding spaces and the ".qor" suffix are stripped from the typed name, so the preset is
    // saved as "Fresh Pad".
    w.answerName ("  Fresh Pad.qor ");

    const auto file = w.userFile ("Fresh Pad");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_NEAR (storedValue (file, "detuneOne").getFloatValue(), liveDetune, 1.0e-4);
    // The user folder must hold exactly one entry afterwards, the new preset, so any temporary
    // file used while writing is gone.
    EXPECT_EQ (w.presets().getUserFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "a temporary file was left behind";
    // A successful save makes the new preset the slot's active, clean preset and adds it to the
    // list.
    EXPECT_EQ (w.activePath(), "User/Fresh Pad");
    EXPECT_EQ (w.processor.getDirtyMask (0), 0u);
    EXPECT_EQ (w.display(), " Fresh Pad ");
    const auto& list = w.editor->getPresetList();
    EXPECT_TRUE (std::any_of (list.begin(), list.end(), [] (auto& e) { return e.path == "User/Fresh Pad"; }));
    EXPECT_EQ (w.editor->getOpenOverlayCount(), 0);
}

TEST (PresetSave, OverwriteIsAskedOnlyForAnExistingFileAndCancelKeepsIt)
{
    PresetWindow w;
    w.saveBehindTheWindow ("Mine");
    const auto file = w.userFile ("Mine");
    const auto original = file.loadFileAsString();
    w.processor.setSlotPreset (0, "User/Mine");
    w.nudge();
    const auto mask = w.processor.getDirtyMask (0);

    w.editor->askSavePreset();
    w.answerName ("Mine");
    EXPECT_EQ (w.topDialog(), "Overwrite Preset | \"Mine\" already exists. Overwrite it? | OVERWRITE CANCEL");
    // Cancelling the overwrite leaves the file byte for byte as it was, and the slot keeps its
    // path and its dirty mask.
    w.answer (0);
    EXPECT_EQ (file.loadFileAsString(), original);
    EXPECT_EQ (w.activePath(), "User/Mine");
    EXPECT_EQ (w.processor.getDirtyMask (0), mask);
    EXPECT_EQ (w.editor->getOpenOverlayCount(), 0);

    w.editor->askSavePreset();
    w.answerName ("Mine");
    // Confirming writes the live detune value into the existing file and clears the dirty mask.
    w.answer (1);
    EXPECT_NE (file.loadFileAsString(), original);
    EXPECT_NEAR (storedValue (file, "detuneOne").getFloatValue(), w.plain ("detuneOne"), 1.0e-4);
    EXPECT_EQ (w.activePath(), "User/Mine");
    EXPECT_EQ (w.processor.getDirtyMask (0), 0u);
    EXPECT_EQ (w.display(), " Mine ");
}

// A save that cannot write shows its notice and changes nothing: not the slot, not the list,
// and not what stands where the preset would go. A preset linked to something that is no
// regular file (a pipe, a folder, a socket, a device) is left exactly as it is.
TEST (PresetSave, AFailedWriteShowsItsNoticeAndChangesNothing)
{
    using dravmok::testing::EntryKind;
    // asksToOverwrite records whether the name counts as an existing preset. A link to a pipe or
    // to a null device does, and a link to a folder or a socket does not, so those rows fail
    // without the question.
    struct Case { const char* name; std::optional<EntryKind> linkedTo; bool asksToOverwrite; };
    const Case cases[] = {
        { "a file where the user folder should be", std::nullopt, false },
        { "a link to a named pipe", EntryKind::pipe, true },
        { "a link to a folder", EntryKind::folder, false },
        { "a link to a socket", EntryKind::socket, false }, // the framework takes a socket for a folder
        { "a link to a null device", EntryKind::nullDevice, true },
    };

    PresetWindow w;
    const auto userFolder = w.presets().getUserFolder();
    // The link targets are made in a separate temporary folder, so the check that exactly one
    // entry sits next to the end also shows that no temporary file was left there.
    const auto elsewhere = dravmok::testing::makeTemporaryFolder ("dravmok-linked");
    ASSERT_NE (elsewhere, juce::File());
    const auto saveFailed = juce::String ("Preset not saved | We couldn't save your preset. Please try again. | OK");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto end = elsewhere.getChildFile ("end");
        const auto link = w.userFile ("Blocked");
        if (c.linkedTo.has_value())
        {
            // Making a device needs mknod rights; without them the row is reported and skipped
            // instead of failing.
            if (c.linkedTo == EntryKind::nullDevice && ! dravmok::testing::canMakeDevices (elsewhere))
            {
                std::cout << "[ SKIPPED ROW ] " << c.name << ": only root with the right to make devices (mknod) can make one here\n";
                continue;
            }
            ASSERT_TRUE (dravmok::testing::makeEntry (*c.linkedTo, end));
            // "Blocked" in the user folder becomes a symbolic link to the end entry of the row's
            // kind.
            ASSERT_EQ (symlink (end.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
        }
        else
        {
            // With no link, the user folder itself is replaced by a plain file, so nothing can be
            // written inside it.
            ASSERT_TRUE (userFolder.deleteRecursively());
            ASSERT_TRUE (userFolder.replaceWithText ("in the way"));
        }
        // The end's identity is recorded before the save, so a replaced pipe, folder, socket or
        // device shows up afterwards even if it sits at the same path.
        const auto endBefore = dravmok::testing::identityOf (end);
        w.nudge();
        const auto mask = w.processor.getDirtyMask (0);
        const auto listSize = w.editor->getPresetList().size();

        w.editor->askSavePreset();
        w.answerName ("Blocked");
        if (c.asksToOverwrite)
        {
            EXPECT_EQ (w.topDialog(), "Overwrite Preset | \"Blocked\" already exists. Overwrite it? | OVERWRITE CANCEL");
            // Confirming the overwrite must still end in the save notice, not in a write through
            // the link.
            w.answer (1);
        }
        EXPECT_EQ (w.topDialog(), saveFailed);
        w.answer (1);
        // A failed save keeps the slot on its previous path with its dirty mask, and keeps the
        // list size.
        EXPECT_EQ (w.activePath(), "Factory/Default");
        EXPECT_EQ (w.processor.getDirtyMask (0), mask);
        EXPECT_EQ (w.editor->getPresetList().size(), listSize);
        if (c.linkedTo.has_value())
        {
            EXPECT_TRUE (dravmok::testing::identityOf (end) == endBefore) << "the " << describe (*c.linkedTo) << " was replaced";
            // The link still points at the same end, so the save neither removed the link nor
            // wrote a file in its place.
            EXPECT_EQ (link.getNativeLinkedTarget(), end.getFullPathName());
            EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
                << "a temporary file was left next to the end";
            // Cleanup removes the link and then tries both rmdir and unlink on the end; the call
            // that does not fit the end's kind returns an error that is ignored.
            ASSERT_TRUE (link.deleteFile());
            ::rmdir (end.getFullPathName().toRawUTF8());
            ::unlink (end.getFullPathName().toRawUTF8());
        }
        else
        {
            // The plain file is removed and the real user folder is made again before the next
            // row.
            ASSERT_TRUE (userFolder.deleteFile());
            ASSERT_TRUE (userFolder.createDirectory());
        }
    }
    elsewhere.deleteRecursively();
}

TEST (PresetSave, HostileNamesNeverWriteOutsideTheUserFolder)
{
    PresetWindow w;
    const auto refused = juce::String ("Invalid Name | This preset name can't be used. Please choose another name. | OK");
    // Whether /tmp/x.qor existed is recorded, so the "/tmp/x" row is shown not to have created it.
    const auto tmpTarget = juce::File ("/tmp/x.qor");
    const bool tmpExisted = tmpTarget.exists();
    const auto before = presettest::snapshotFiles (home());

    struct Case { juce::String name; juce::String dialog; juce::String savedAs; };
    // Empty or blank names get the empty-name notice, and names with ".." or "CON" are refused.
    // "/tmp/x" is saved inside the user folder as "tmp x". "~" is saved once; its second row finds
    // it existing and confirms the overwrite. A 300-character name keeps its first 36 characters.
    // Control characters and tabs become single spaces and the trailing newline is dropped, giving
    // "a b c d".
    const Case cases[] = {
        { "", "Invalid Name | Preset name cannot be empty. | OK", {} },
        { "   ", "Invalid Name | Preset name cannot be empty. | OK", {} },
        { "..", refused, {} },
        { "../x", refused, {} },
        { "User/../Factory/Default", refused, {} },
        { "CON", refused, {} },
        { "/tmp/x", {}, "tmp x" },
        { "~", {}, "~" },
        { "~", "Overwrite Preset | \"~\" already exists. Overwrite it? | OVERWRITE CANCEL", {} },
        { "~root", {}, "~root" },
        { juce::String::repeatedString ("a", 300), {}, juce::String::repeatedString ("a", 36) },
        { juce::String ("a\x01" "b\tc\x7f" "d\n"), {}, "a b c d" },
    };
    for (const auto& k : cases)
    {
        w.editor->askSavePreset();
        w.answerName (k.name);
        if (k.dialog.isNotEmpty())
        {
            EXPECT_EQ (w.topDialog(), k.dialog) << k.name;
            w.answer (1);
        }
        else
        {
            // With no dialog expected, the save must have gone through silently and made the named
            // file the active user preset.
            EXPECT_EQ (w.topDialog(), "") << k.name;
            EXPECT_EQ (w.activePath(), "User/" + k.savedAs) << k.name;
            EXPECT_TRUE (w.userFile (k.savedAs).existsAsFile()) << k.name;
        }
        EXPECT_EQ (w.editor->getOpenOverlayCount(), 0);
    }

    // Across every row, only files under the user folder may be added or changed, and none may be
    // removed anywhere under home.
    expectOnlyUserFilesChanged (before, presettest::snapshotFiles (home()),
                                w.presets().getUserFolder().getRelativePathFrom (home()));
    EXPECT_EQ (tmpTarget.exists(), tmpExisted);
}

//==============================================================================
TEST (PresetDelete, RefusesWithoutAUserPreset)
{
    PresetWindow w;
    // An empty path asks for a selection. Any path that counts as factory, including "/tmp/x",
    // which has an empty first folder, cannot be deleted.
    const std::pair<const char*, const char*> cases[] = {
        { "", "Delete Preset | No preset selected. Select a preset to delete. | OK" },
        { "Factory/Default", "Delete Preset | Factory presets cannot be deleted. | OK" },
        { "Bass/Sub", "Delete Preset | Factory presets cannot be deleted. | OK" },
        { "/tmp/x", "Delete Preset | Factory presets cannot be deleted. | OK" },
    };
    for (const auto& [slotPath, dialog] : cases)
    {
        w.processor.setSlotPreset (0, slotPath);
        w.editor->askDeleteCurrentPreset();
        EXPECT_EQ (w.topDialog(), dialog) << slotPath;
        w.answer (1);
        EXPECT_EQ (w.editor->getOpenOverlayCount(), 0);
        // A refused delete leaves the slot path as it was; the expectation trims it, so "" stays
        // "".
        EXPECT_EQ (w.activePath(), juce::String (slotPath).trim());
    }
}

TEST (PresetDelete, DeletesTheActiveUserPresetAndFallsBackToTheDefault)
{
    PresetWindow w;
    w.saveBehindTheWindow ("Mine");
    // Both slots hold "User/Mine", so the delete can be seen to reset only the active slot.
    w.processor.setSlotPreset (1, "User/Mine");
    w.processor.setSlotPreset (0, "User/Mine");
    w.editor->refreshPresetList();

    w.editor->askDeleteCurrentPreset();
    EXPECT_EQ (w.topDialog(), "Delete Preset | Are you sure you want to permanently delete\n\"Mine\"? | DELETE CANCEL");
    // Cancel keeps the file and the path; confirming below removes the file, switches slot 0 to
    // the factory default and drops the preset from the list.
    w.answer (0);
    EXPECT_TRUE (w.userFile ("Mine").existsAsFile());
    EXPECT_EQ (w.activePath(), "User/Mine");

    w.editor->askDeleteCurrentPreset();
    w.answer (1);
    EXPECT_FALSE (w.userFile ("Mine").exists());
    EXPECT_EQ (w.activePath(), "Factory/Default");
    EXPECT_EQ (w.display(), " Default ");
    EXPECT_EQ (w.processor.getSlotPresetPath (1), "User/Mine"); // the other slot keeps its path
    const auto& list = w.editor->getPresetList();
    EXPECT_FALSE (std::any_of (list.begin(), list.end(), [] (auto& e) { return e.path == "User/Mine"; }));
    EXPECT_EQ (w.editor->getOpenOverlayCount(), 0);

    // A preset already removed behind the window's back counts as deleted.
    w.saveBehindTheWindow ("Gone");
    w.processor.setSlotPreset (0, "User/Gone");
    w.editor->askDeleteCurrentPreset();
    // The file disappears between the question and the answer. Confirming then gives no notice and
    // still falls back to the default.
    ASSERT_TRUE (w.userFile ("Gone").deleteFile());
    w.answer (1);
    EXPECT_EQ (w.topDialog(), "");
    EXPECT_EQ (w.activePath(), "Factory/Default");
}

TEST (PresetDelete, AConfirmedDeleteRemovesOnlyThePresetTheQuestionNamed)
{
    PresetWindow w;
    w.saveBehindTheWindow ("Mine");
    w.saveBehindTheWindow ("Other");
    w.processor.setSlotPreset (0, "User/Mine");
    // Slot B gets "User/Other" while it is the selected slot; slot A is then selected again, so
    // the question names "Mine".
    w.processor.selectSlotB();
    w.processor.setSlotPreset (1, "User/Other");
    w.processor.selectSlotA();

    w.editor->askDeleteCurrentPreset();
    // The slot changes while the question is open (a key, the host, the A/B buttons).
    w.processor.selectSlotB();
    // After the slot switch, slot B is edited; its dirty mask and detune must survive the
    // confirmation unchanged.
    w.nudge();
    const auto editedDetune = w.plain ("detuneOne");
    w.answer (1);

    // Only the preset named in the question goes. The now-inactive slot A keeps "User/Mine" as its
    // path, and slot B keeps its path and its edit.
    EXPECT_FALSE (w.userFile ("Mine").exists());
    EXPECT_TRUE (w.userFile ("Other").existsAsFile());
    EXPECT_EQ (w.processor.getSlotPresetPath (1), "User/Other");
    EXPECT_EQ (w.plain ("detuneOne"), editedDetune) << "the active slot was reloaded";
    EXPECT_NE (w.processor.getDirtyMask (1), 0u);
    EXPECT_EQ (w.processor.getSlotPresetPath (0), "User/Mine");
}

TEST (PresetDelete, HostileSlotPathsNeverDeleteOutsideTheUserFolder)
{
    PresetWindow w;
    // Where an escape from the user folder would land.
    const auto root = w.presets().getPresetRoot();
    // Bait files sit in the preset root and in its parent, where a path escaping the user folder
    // would land.
    ASSERT_TRUE (root.getChildFile ("x.qor").replaceWithText ("bait"));
    ASSERT_TRUE (root.getParentDirectory().getChildFile ("x.qor").replaceWithText ("bait"));
    const auto before = presettest::snapshotFiles (home());

    const auto failed = juce::String ("Delete Preset | We couldn't delete this preset. Please try again. | OK");
    // Every path gets the confirmation question. The first four then end silently, with nothing to
    // delete, while the bare "Default" reaches the factory preset and gets the failure notice
    // instead of deleting it.
    const std::pair<const char*, juce::String> cases[] = {
        { "User/../Factory/Default", {} }, // does not resolve: nothing there to delete
        { "User/../x", {} },
        { "User/../../x", {} },
        { "~", {} },
        { "Default", failed }, // a bare name that finds the factory preset
    };
    for (const auto& [slotPath, dialog] : cases)
    {
        w.processor.setSlotPreset (0, slotPath);
        w.editor->askDeleteCurrentPreset();
        ASSERT_TRUE (w.topDialog().startsWith ("Delete Preset | Are you sure")) << slotPath;
        w.answer (1);
        EXPECT_EQ (w.topDialog(), dialog) << slotPath;
        if (dialog.isNotEmpty())
            w.answer (1);
        EXPECT_EQ (w.editor->getOpenOverlayCount(), 0);
    }

    // The home snapshot must be identical, so both bait files and the factory default survive.
    EXPECT_EQ (presettest::snapshotFiles (home()), before);
    root.getChildFile ("x.qor").deleteFile();
    root.getParentDirectory().getChildFile ("x.qor").deleteFile();
}

TEST (PresetDelete, AnAnswerAfterTheWindowClosedDoesNothing)
{
    PresetWindow w;
    w.saveBehindTheWindow ("Mine");
    w.processor.setSlotPreset (0, "User/Mine");
    w.editor->askDeleteCurrentPreset();
    auto* content = w.top<QorDialog::ConfirmContent>();
    ASSERT_NE (content, nullptr);
    // The confirm handler is copied out before the editor is destroyed, so it can be run
    // afterwards.
    const auto confirm = content->confirmButton.onClick;

    w.editor.reset();
    confirm();
    // The same path is also run with no editor at all; neither call may delete the file or change
    // the slot.
    deleteCurrentPresetConfirmed (nullptr, "User/Mine", 1);
    EXPECT_TRUE (w.userFile ("Mine").existsAsFile());
    EXPECT_EQ (w.activePath(), "User/Mine");
}

//==============================================================================
TEST (DialogFunctions, KeysAnswerTheTopDialogOnceAndStackedDialogsUnwind)
{
    PresetWindow w;
    testkit::DesktopWindow window (*w.editor);
    window.focus();
    std::vector<juce::String> answers;

    // Two dialogs are stacked, a question and a one-button notice, and the notice on top holds the
    // keyboard focus.
    showConfirmDialog (w.editor.get(), "Question", "Sure?", "Delete", "Cancel",
                       [&answers] (int r) { answers.push_back ("question " + juce::String (r)); });
    EXPECT_EQ (w.topDialog(), "Question | Sure? | DELETE CANCEL");
    auto* question = w.topHost();
    showConfirmDialog (w.editor.get(), "Notice", "Done.", {}, {}, [&answers] (int r) { answers.push_back ("notice " + juce::String (r)); });
    EXPECT_EQ (w.topDialog(), "Notice | Done. | OK");
    EXPECT_EQ (w.editor->getOpenOverlayCount(), 2);
    ASSERT_NE (w.topHost(), question);
    EXPECT_TRUE (w.topHost()->hasKeyboardFocus (true));

    // Return twice, as a bouncing key would: one answer.
    EXPECT_TRUE (window.pressKey (returnKey));
    // A second Return right after the first must not reach the question underneath; only the
    // notice answers and closes.
    EXPECT_TRUE (window.pressKey (returnKey));
    w.settle();
    EXPECT_EQ (w.editor->getOpenOverlayCount(), 1);
    EXPECT_EQ (w.topHost(), question);

    // Escape answers the question with 0, and the answers arrive top first: "notice 1, question
    // 0".
    EXPECT_TRUE (testkit::pressKey (*question, escapeKey));
    w.settle();
    EXPECT_EQ (w.editor->getOpenOverlayCount(), 0);
    EXPECT_EQ (w.editor->getTopOverlay(), nullptr);
    EXPECT_EQ (juce::StringArray (answers.data(), (int) answers.size()).joinIntoString (", "), "notice 1, question 0");

    // A click and a key on the same dialog: one answer.
    int count = 0;
    // A click followed by Return on the same dialog still gives one callback.
    showConfirmDialog (w.editor.get(), "Q", "m", "OK", "Cancel", [&count] (int) { ++count; });
    w.top<QorDialog::ConfirmContent>()->confirmButton.onClick();
    testkit::pressKey (*w.topHost(), returnKey);
    w.settle();
    EXPECT_EQ (count, 1);

    // Without a window nothing shows and nothing answers.
    showConfirmDialog (nullptr, "Q", "m", "OK", {}, [&count] (int) { ++count; });
    // With a null editor neither dialog shows, and neither callback runs, so the count stays at 1.
    showPresetNameDialog (nullptr, "Q", "m", "x", [&count] (int, const juce::String&) { ++count; });
    EXPECT_EQ (count, 1);
}

TEST (DialogFunctions, TypingReplacesTheProposedNameAndReturnSavesIt)
{
    PresetWindow w;
    testkit::DesktopWindow window (*w.editor);
    window.focus();
    std::vector<std::pair<int, juce::String>> answers;

    showPresetNameDialog (w.editor.get(), "Save Preset", "Name it", "Warm Pad",
                          [&answers] (int r, const juce::String& text) { answers.push_back ({ r, text }); });
    auto* content = w.top<QorDialog::PresetNameContent>();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->confirmButton.getButtonText(), "SAVE");
    EXPECT_TRUE (content->textField.hasKeyboardFocus (false));
    // The host component takes the dialog's own look, and the name field starts with the keyboard
    // focus.
    EXPECT_EQ (&w.topHost()->getLookAndFeel(), &content->dialogLook);

    // News from the processor and the host while the user types leave the focus in the field.
    w.processor.setSlotPreset (1, "User/Elsewhere");
    // A processor change, a bypass update and the info-panel command all arrive while the dialog
    // is open, and none of them may take the focus from the field.
    w.editor->changeListenerCallback (&w.processor);
    w.setPlain ("bypassOn", 1.0f);
    w.editor->handleAsyncUpdate();
    w.editor->handleCommandMessage (DravMOKAudioProcessorEditor::commandToggleInfoPanel);
    EXPECT_TRUE (content->textField.hasKeyboardFocus (false));

    // "Warm Pad" is selected when the dialog opens, so typing "Cold" replaces it and Return
    // answers 1 with "Cold".
    for (auto ch : juce::String ("Cold"))
        window.pressKey (juce::KeyPress (0, {}, ch));
    EXPECT_TRUE (window.pressKey (returnKey));
    w.settle();
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_EQ (answers[0].first, 1);
    EXPECT_EQ (answers[0].second, "Cold");

    showPresetNameDialog (w.editor.get(), "Save Preset", "Name it", "Warm Pad",
                          [&answers] (int r, const juce::String& text) { answers.push_back ({ r, text }); });
    // Escape cancels with 0 and leaves no overlay.
    EXPECT_TRUE (window.pressKey (escapeKey));
    w.settle();
    ASSERT_EQ (answers.size(), 2u);
    EXPECT_EQ (answers[1].first, 0);
    EXPECT_EQ (w.editor->getOpenOverlayCount(), 0);
}

// Under a window manager that focuses on click, each press first takes the system focus to the
// host's window, and the plug-in's window takes it back as the press arrives; the framework then
// quietly hands the focus back to what held it before the press. The name field keeps the focus
// all the same, so the name is typed into it instead of going on to the host.
TEST (DialogFunctions, TheNameFieldKeepsTheFocusThroughAWindowManagersClicks)
{
    PresetWindow w;
    testkit::DesktopWindow window (*w.editor);
    testkit::Mouse mouse (window);
    window.focus();
    auto& peer = window.getPeer();
    // Models a click-to-focus window manager: the peer loses the system focus, the press is
    // delivered, the peer gains the focus back, and then posted messages run.
    const auto pressThroughTheWindowManager = [&] (const std::function<void()>& press)
    {
        peer.handleFocusLoss();
        press();
        peer.handleFocusGain();
        testkit::pumpMessages (20);
    };

    std::vector<std::pair<int, juce::String>> answers;
    pressThroughTheWindowManager ([&]
    {
        // What a click on "Save Preset" in the browser does.
        showPresetNameDialog (w.editor.get(), "Save Preset", "Name it", "Warm Pad",
                              [&answers] (int r, const juce::String& text) { answers.push_back ({ r, text }); });
    });
    w.settle();
    auto* content = w.top<QorDialog::PresetNameContent>();
    ASSERT_NE (content, nullptr);
    auto& field = content->textField;
    EXPECT_TRUE (field.hasKeyboardFocus (false)) << "after the dialog opened";

    // The click is aimed at the field's centre in editor coordinates, and the field must still
    // hold the focus after the focus round trip.
    pressThroughTheWindowManager ([&] { mouse.click (w.editor->getLocalArea (&field, field.getLocalBounds()).getCentre().toFloat()); });
    EXPECT_TRUE (field.hasKeyboardFocus (false)) << "after a click into the field";

    // Selecting all makes the typed text replace the whole proposal wherever the click left the
    // caret.
    field.selectAll();
    for (auto ch : juce::String ("Cold"))
        window.pressKey (juce::KeyPress (0, {}, ch));
    EXPECT_TRUE (window.pressKey (returnKey));
    w.settle();
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_EQ (answers[0], std::make_pair (1, juce::String ("Cold")));
}

// The name field takes no more than a saved name keeps, so the name the user sees is the one that
// lands on disk.
TEST (DialogFunctions, TheNameFieldTakesNoMoreCharactersThanASavedNameKeeps)
{
    PresetWindow w;
    testkit::DesktopWindow window (*w.editor);
    window.focus();
    juce::String answer;
    showPresetNameDialog (w.editor.get(), "Save Preset", "Name it", "Warm Pad",
                          [&answer] (int, const juce::String& text) { answer = text; });
    auto* content = w.top<QorDialog::PresetNameContent>();
    ASSERT_NE (content, nullptr);

    // Twelve repeats of twelve characters make 144, more than the field accepts.
    const auto typed = juce::String::repeatedString ("Abcdefghijkl", 12); // 144 characters
    for (auto ch : typed)
        window.pressKey (juce::KeyPress (0, {}, ch));
    // The field holds only the first maxPresetNameLength characters, and Return answers with
    // exactly that text.
    EXPECT_EQ (content->textField.getText(), typed.substring (0, dravmok::maxPresetNameLength));
    EXPECT_TRUE (window.pressKey (returnKey));
    w.settle();
    EXPECT_EQ (answer, typed.substring (0, dravmok::maxPresetNameLength));

    juce::String clean, message;
    // The cut name passes sanitising unchanged, so the name shown in the field is the name that
    // would be saved.
    ASSERT_TRUE (w.presets().sanitisePresetName (answer, clean, message));
    EXPECT_EQ (clean, answer);
}

TEST (DialogFunctions, TheBypassDimReturnsWhenTheLastDialogCloses)
{
    PresetWindow w;
    auto& dim = w.c().bypassDimOverlay;
    w.setPlain ("bypassOn", 1.0f);
    w.editor->handleAsyncUpdate();
    // 300 ms of the editor's clock lets the bypass dim fade in to about 0.8 alpha.
    w.clock.advance (300);
    ASSERT_TRUE (dim.isVisible());
    ASSERT_NEAR (dim.getAlpha(), 0.8f, 0.01f);

    // Opening a dialog hides the dim. It stays hidden while any dialog is open and fades back in
    // only after the last one closes.
    showConfirmDialog (w.editor.get(), "Q", "m", "OK", "Cancel", nullptr);
    showConfirmDialog (w.editor.get(), "N", "m", "OK", {}, nullptr);
    EXPECT_FALSE (dim.isVisible());
    w.answer (1);
    EXPECT_FALSE (dim.isVisible()) << "a dialog is still open";
    w.answer (0);
    w.clock.advance (300);
    EXPECT_TRUE (dim.isVisible());
    EXPECT_NEAR (dim.getAlpha(), 0.8f, 0.01f);

    // Not bypassed: no dim after a dialog.
    w.setPlain ("bypassOn", 0.0f);
    // With bypass off the dim stays hidden after a dialog closes.
    w.editor->handleAsyncUpdate();
    w.clock.advance (300);
    showConfirmDialog (w.editor.get(), "Q", "m", "OK", {}, nullptr);
    w.answer (1);
    w.clock.advance (300);
    EXPECT_FALSE (dim.isVisible());
}

//==============================================================================
namespace
{
// Clicks a row of the open browser with the mouse, scrolling it into view first.
void clickBrowserRow (PresetWindow& w, testkit::Mouse& mouse, int kind)
{
    auto* box = w.editor->getPresetCallout();
    ASSERT_NE (box, nullptr);
    // The browser's content is the call-out's first child; the cast fails if another component
    // sits there.
    auto* content = dynamic_cast<QorDialog::PresetCalloutContent*> (box->getChildComponent (0));
    ASSERT_NE (content, nullptr);

    const auto& rows = content->getRows();
    // The first row of the requested kind is clicked, which makes these helpers valid for kinds
    // that occur once, such as save and delete.
    const auto it = std::find_if (rows.begin(), rows.end(), [kind] (auto& r) { return r.kind == kind; });
    ASSERT_NE (it, rows.end());
    const int row = (int) std::distance (rows.begin(), it);

    auto& list = content->getList();
    // The list may be scrolled, so the row is brought on screen first, and its position is
    // converted to editor coordinates for the mouse.
    list.scrollToEnsureRowIsOnscreen (row);
    const auto area = w.editor->getLocalArea (&list, list.getRowPosition (row, true));
    mouse.click (area.getCentre().toFloat());
    // The browser's dismissal is posted; let it go before the dialog takes the keys.
    testkit::pumpMessages (5);
    w.settle();
}

// Each character goes to the focused component as a key press with no key code and no modifiers.
void typeText (testkit::DesktopWindow& window, const juce::String& text)
{
    for (auto ch : text)
        window.pressKey (juce::KeyPress (0, {}, ch));
}
} // namespace

TEST (PresetWindowFlow, BrowseStepSaveOverwriteAndDeleteThroughTheWindow)
{
    PresetWindow w;
    testkit::DesktopWindow window (*w.editor);
    testkit::Mouse mouse (window);
    window.focus();
    const auto userFolder = w.presets().getUserFolder();
    // Lists the user folder's entries, sorted and joined with commas, so "" means the folder is
    // empty.
    const auto userFiles = [&userFolder]
    {
        juce::StringArray names;
        for (const auto& f : userFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        names.sort (false);
        return names.joinIntoString (",");
    };
    // The factory folder is recorded up front; at the end it must be unchanged by the whole flow.
    const auto factoryBefore = presettest::snapshotFiles (w.presets().getFactoryFolder());

    // P opens the browser with the active preset marked; Escape closes it.
    ASSERT_TRUE (window.pressKey ('p'));
    auto* box = w.editor->getPresetCallout();
    ASSERT_NE (box, nullptr);
    auto* content = dynamic_cast<QorDialog::PresetCalloutContent*> (box->getChildComponent (0));
    ASSERT_NE (content, nullptr);
    const auto& rows = content->getRows();
    EXPECT_TRUE (std::any_of (rows.begin(), rows.end(), [] (auto& r) { return r.isCurrent && r.key == "Factory/Default"; }));
    // A SafePointer is kept so the box's deletion after Escape can be observed.
    juce::Component::SafePointer<juce::CallOutBox> safeBox (box);
    window.pressKey (escapeKey);
    testkit::pumpMessages (20);
    EXPECT_EQ (safeBox.getComponent(), nullptr);
    EXPECT_EQ (w.editor->getPresetCallout(), nullptr);

    // Shift+Right steps to the next preset.
    const auto order = buildPresetNavigationOrder (*w.editor);
    // Shift+Right moves from the factory default to the second preset in the stepping order, and
    // writes no user file.
    ASSERT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (w.activePath(), order[1]);
    EXPECT_EQ (userFiles(), "");

    // Save under a new name: the proposal is the stepped-to preset's name, typing replaces it.
    ASSERT_TRUE (window.pressKey ('p'));
    clickBrowserRow (w, mouse, PresetMenuRow::savePreset);
    auto* nameDialog = w.top<QorDialog::PresetNameContent>();
    ASSERT_NE (nameDialog, nullptr);
    // The name dialog proposes the leaf of the stepped-to preset, and the typed "Road Test"
    // replaces it.
    EXPECT_EQ (nameDialog->textField.getText(), leafOf (order[1]));
    typeText (window, "Road Test");
    EXPECT_TRUE (window.pressKey (returnKey));
    w.settle();
    EXPECT_EQ (userFiles(), "Road Test.qor");
    EXPECT_EQ (w.activePath(), "User/Road Test");
    EXPECT_EQ (w.display(), " Road Test ");

    // It is listed, and marked current.
    w.clock.advance (300);
    // 300 ms on the clock passes the 220 ms reopen guard, so 'p' opens the browser again.
    ASSERT_TRUE (window.pressKey ('p'));
    ASSERT_NE (w.editor->getPresetCallout(), nullptr);
    content = dynamic_cast<QorDialog::PresetCalloutContent*> (w.editor->getPresetCallout()->getChildComponent (0));
    EXPECT_TRUE (std::any_of (content->getRows().begin(), content->getRows().end(),
                              [] (auto& r) { return r.isCurrent && r.key == "User/Road Test" && r.text == "Road Test"; }));

    // Overwrite it with an edited sound: Return takes the proposed name, Return again confirms.
    w.editor->closePresetMenu();
    testkit::pumpMessages (20);
    w.nudge();
    const auto edited = w.plain ("detuneOne");
    w.clock.advance (300);
    ASSERT_TRUE (window.pressKey ('p'));
    clickBrowserRow (w, mouse, PresetMenuRow::savePreset);
    // Return takes the proposed "Road Test"; since it exists, the overwrite question appears, and
    // a second Return confirms it.
    EXPECT_TRUE (window.pressKey (returnKey));
    w.settle();
    EXPECT_EQ (w.topDialog(), "Overwrite Preset | \"Road Test\" already exists. Overwrite it? | OVERWRITE CANCEL");
    EXPECT_TRUE (window.pressKey (returnKey));
    w.settle();
    // The overwrite keeps a single file, writes the edited detune and clears the dirty mask.
    EXPECT_EQ (userFiles(), "Road Test.qor");
    EXPECT_NEAR (storedValue (w.userFile ("Road Test"), "detuneOne").getFloatValue(), edited, 1.0e-4);
    EXPECT_EQ (w.processor.getDirtyMask (0), 0u);

    // Delete it with the DELETE button.
    w.clock.advance (300);
    ASSERT_TRUE (window.pressKey ('p'));
    clickBrowserRow (w, mouse, PresetMenuRow::deleteCurrentPreset);
    auto* question = w.top<QorDialog::ConfirmContent>();
    ASSERT_NE (question, nullptr);
    // The delete is confirmed with a mouse click on the DELETE button. The flow ends with an empty
    // user folder, the factory default active and no overlay open.
    mouse.click (testkit::centreIn (question->confirmButton, *w.editor));
    w.settle();
    EXPECT_EQ (userFiles(), "");
    EXPECT_EQ (w.activePath(), "Factory/Default");
    EXPECT_EQ (w.display(), " Default ");
    EXPECT_EQ (w.editor->getOpenOverlayCount(), 0);
    EXPECT_EQ (presettest::snapshotFiles (w.presets().getFactoryFolder()), factoryBefore);
}
