/*
 * Checks the preset browser in two layers: the free functions that classify and split preset
 * paths, group list entries, build menu rows, step through presets and size the menu, and then the
 * editor that reads the preset library, names the active preset and opens the browser as a
 * call-out. The pure layer is fed lists made by entries, and describe flattens its rows, so each
 * expectation is one comma-joined string. The window layer goes through PresetWindow, which saves
 * presets behind the editor's back, sets slot paths, marks the slot edited with nudge and reads
 * the display text. The last test needs a real display and is skipped without one.
 */
#include "PresetWindow.h"
#include "support/RealWindow.h"

#include <gtest/gtest.h>

using presettest::PresetWindow;

namespace
{
// Builds one entry per path with both text fields set to the path and the factory flag taken from
// isFactoryPresetPath, so the flag follows the same rule the browser applies; "User/Mine" gives a
// non-factory entry named "User/Mine".
std::vector<PresetListEntry> entries (std::initializer_list<const char*> paths)
{
    std::vector<PresetListEntry> list;
    for (auto* p : paths)
        list.push_back ({ p, p, isFactoryPresetPath (juce::String (p)) });
    return list;
}

// Rows as "HEADER", "name" (with "*" when current, "f" when factory), "--", "save", "delete".
juce::StringArray describe (const std::vector<PresetMenuRow>& rows)
{
    juce::StringArray out;
    for (const auto& row : rows)
    {
        // Each row kind has its own spelling; the default branch writes "?", so a kind added later
        // shows in the joined string instead of dropping out silently.
        switch (row.kind)
        {
            case PresetMenuRow::folderHeader: out.add (row.text + "<" + row.key + ">"); break;
            // A current factory row for "Factory/Default" reads "Defaultf=Factory/Default"; the
            // current user row "Mine" reads "Mine*=User/Mine", so text, marks and key are all
            // compared at once.
            case PresetMenuRow::preset: out.add (row.text + (row.isCurrent ? "*" : "") + (row.isFactory ? "f" : "") + "=" + row.key); break;
            case PresetMenuRow::separator: out.add ("--"); break;
            case PresetMenuRow::savePreset: out.add ("save"); break;
            case PresetMenuRow::deleteCurrentPreset: out.add ("delete"); break;
            default: out.add ("?"); break;
        }
    }
    return out;
}
} // namespace

TEST (PresetPaths, FactoryAndSplitRules)
{
    // The table pins down the rules as the cases show them: a split needs both a non-empty folder
    // and a non-empty leaf, and a nested path keeps its first folder and its last part. "/Sub" and
    // "Bass/" count as factory although they do not split, and "Users/x" is factory, so only a
    // folder that is exactly the user folder, in any case, makes a path a user path.
    struct Case { const char* path; bool factory; bool splits; const char* folder; const char* leaf; };
    const Case cases[] = {
        { "Factory/Default", true, true, "Factory", "Default" },
        { "User/Mine", false, true, "User", "Mine" },
        { " user\\Mine ", false, false, "", "" },    // a user path however written
        { "Bass/Deep/Sub", true, true, "Bass", "Sub" }, // first folder, last part
        { "Default", false, false, "", "" },         // no folder: never factory
        { "", false, false, "", "" },
        { "/Sub", true, false, "", "" },
        { "Bass/", true, false, "", "" },
        { "Users/x", true, true, "Users", "x" },
    };
    // Folder and leaf are compared only when the split succeeds; after a failed split their
    // contents are no part of the rule.
    for (const auto& k : cases)
    {
        EXPECT_EQ (isFactoryPresetPath (juce::String (k.path)), k.factory) << k.path;
        juce::String folder, leaf;
        EXPECT_EQ (splitPresetPath (k.path, folder, leaf), k.splits) << k.path;
        if (k.splits)
            EXPECT_EQ (folder + "|" + leaf, juce::String (k.folder) + "|" + k.leaf) << k.path;
    }
}

TEST (PresetBrowserRows, FoldersRowsAndSteppingOrder)
{
    // "Default" leads the factory folder, and natural order puts "beta 9" before "beta 10". Bass
    // comes before User, and the user folder comes last, followed by the separator and the save
    // and delete actions.
    const auto groups = groupPresetEntries (
        entries ({ "Factory/Default", "Factory/Alpha", "Factory/beta 10", "Factory/beta 9", "Bass/Sub", "User/Mine" }));

    EXPECT_EQ (describe (makePresetMenuRows (groups, "User/Mine")).joinIntoString (", "),
               "FACTORY<Factory>, Defaultf=Factory/Default, Alphaf=Factory/Alpha, beta 9f=Factory/beta 9, "
               "beta 10f=Factory/beta 10, BASS<Bass>, Subf=Bass/Sub, USER<User>, Mine*=User/Mine, --, save, delete");
    // The stepping order is the menu's preset rows in the same sequence, with headers and actions
    // dropped.
    EXPECT_EQ (presetNavigationOrder (groups).joinIntoString (", "),
               "Factory/Default, Factory/Alpha, Factory/beta 9, Factory/beta 10, Bass/Sub, User/Mine");

    // The current mark compares exactly.
    for (const auto& row : makePresetMenuRows (groups, "user/mine"))
        EXPECT_FALSE (row.isCurrent);
}

TEST (PresetBrowserRows, OrderingEdgeCases)
{
    struct Case { std::vector<PresetListEntry> list; const char* rows; const char* order; };
    // In the first case "Default" moves to the front only inside "factory", so Pads keeps "Air"
    // before "Default". "User/A" precedes "User/b", which shows the order ignores case. The
    // folderless "Loose" lands after the user presets.
    const Case cases[] = {
        // "Default" leads only in the factory folder, whose name may be in any case; nested paths
        // show their last part; folderless presets follow the user's header.
        { entries ({ "Pads/Default", "Pads/Air", "factory/Zed", "factory/Default", "Bass/Deep/Sub", "Loose", "User/b", "User/A" }),
          "FACTORY<factory>, Defaultf=factory/Default, Zedf=factory/Zed, BASS<Bass>, Subf=Bass/Deep/Sub, "
          "PADS<Pads>, Airf=Pads/Air, Defaultf=Pads/Default, USER<User>, A=User/A, b=User/b, Loose=Loose, --, save, delete",
          "factory/Default, factory/Zed, Bass/Deep/Sub, Pads/Air, Pads/Default, User/A, User/b, Loose" },
        // An empty library: the default preset under the factory header.
        { entries ({ "Factory/Default" }), "FACTORY<Factory>, Defaultf=Factory/Default, USER<User>, --, save, delete", "Factory/Default" },
        // No list at all (no library): the default preset as a folderless row after the user header.
        { {}, "USER<User>, Defaultf=Factory/Default, --, save, delete", "Factory/Default" },
    };
    // Each case is grouped once, and both the rows and the stepping order are read from the same
    // groups, with no current preset.
    for (const auto& k : cases)
    {
        const auto groups = groupPresetEntries (k.list);
        EXPECT_EQ (describe (makePresetMenuRows (groups, {})).joinIntoString (", "), k.rows);
        EXPECT_EQ (presetNavigationOrder (groups).joinIntoString (", "), k.order);
    }
}

TEST (PresetBrowserRows, HeightFollowsTheFolds)
{
    std::vector<PresetListEntry> many;
    for (int i = 0; i < 17; ++i)
        many.push_back ({ "Factory/P" + juce::String (i), "", true });
    const auto bigRows = makePresetMenuRows (groupPresetEntries (many), {});
    // 17 presets plus the FACTORY and USER headers, the separator, save and delete make 22 rows.
    // The height is capped at 14 rows of 28 px plus 8 px, and 28 * 14 + 8 = 400.
    EXPECT_EQ (DravMOKAudioProcessorEditor::presetMenuHeight (bigRows, {}), 400); // 22 rows, 14 shown

    const auto rows = makePresetMenuRows (groupPresetEntries (entries ({ "Factory/Default", "User/Mine", "Loose" })), {});
    // The rows are FACTORY, Default, USER, Mine, Loose, separator, save and delete, so 8 rows.
    // Folding Factory hides Default and leaves 7; also folding User hides Mine and Loose and
    // leaves 5.
    EXPECT_EQ (DravMOKAudioProcessorEditor::presetMenuHeight (rows, {}), 28 * 8 + 8);
    EXPECT_EQ (DravMOKAudioProcessorEditor::presetMenuHeight (rows, { { "Factory", false } }), 28 * 7 + 8);
    // The folderless preset follows the user's fold.
    EXPECT_EQ (DravMOKAudioProcessorEditor::presetMenuHeight (rows, { { "Factory", false }, { "User", false } }), 28 * 5 + 8);
}

//==============================================================================
TEST (PresetBrowserList, ReadsTheLibraryAndNamesTheActivePreset)
{
    // The library holds the saved "Mine" and a copy of the factory default placed under a new
    // "Bass" folder, so the list has at least one user preset, one factory preset and one extra
    // folder.
    PresetWindow w;
    w.saveBehindTheWindow ("Mine");
    ASSERT_TRUE (w.presets().getPresetRoot().getChildFile ("Bass").createDirectory());
    ASSERT_TRUE (w.presets().getFactoryFolder().getChildFile ("Default.qor").copyFileTo (
        w.presets().getPresetRoot().getChildFile ("Bass/Sub.qor")));
    w.editor->refreshPresetList();

    const auto& list = w.editor->getPresetList();
    // Each path must sort strictly before the next one in natural order, which rules out
    // duplicates as well as disorder.
    ASSERT_GE (list.size(), 3u);
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_LT (list[i - 1].path.compareNatural (list[i].path), 0);
    const auto has = [&list] (const char* path) { return std::any_of (list.begin(), list.end(), [path] (auto& e) { return e.path == path && e.name == path; }); };
    EXPECT_TRUE (has ("User/Mine"));
    EXPECT_TRUE (has ("Bass/Sub"));
    EXPECT_TRUE (has ("Factory/Default"));

    // The display wraps the leaf in spaces and adds " * " when the slot is edited. "user/MINE" is
    // shown in the list's own spelling. "User/Gone" and the ".." path both end up showing "
    // Default ".
    struct Case { const char* slotPath; bool dirty; const char* shown; };
    const Case cases[] = {
        { "Factory/Default", false, " Default " },
        { "User/Mine", true, " Mine * " },
        { "", false, " Default " },
        { "user/MINE", false, " Mine " },          // the list's spelling
        { "User/Gone", false, " Default " },       // neither listed nor on disk
        { "User/../Factory/Default", false, " Default " },
    };
    for (const auto& k : cases)
    {
        // The dirty mark comes from nudge after the path is set. The next row expects no mark, so
        // setting a path leaves the display unmarked.
        w.processor.setSlotPreset (0, k.slotPath);
        if (k.dirty)
            w.nudge();
        w.editor->updatePresetDisplay();
        EXPECT_EQ (w.display(), k.shown) << k.slotPath;
    }
}

// Two presets whose names differ only in letter case are two presets: each is shown by its own
// name, and stepping goes on from the one loaded (a path differing only in case, as a host on
// another system may have stored it, still finds its preset).
TEST (PresetBrowserList, NamesThatDifferOnlyInCaseAreTwoPresets)
{
    PresetWindow w;
    w.saveBehindTheWindow ("Case");
    w.saveBehindTheWindow ("case");
    ASSERT_TRUE (w.userFile ("Case").existsAsFile() && w.userFile ("case").existsAsFile());
    w.editor->refreshPresetList();
    testkit::DesktopWindow window (*w.editor);
    window.focus();

    // The order is built once, and the modulo wraps the step from the last preset back to the
    // first.
    const auto order = buildPresetNavigationOrder (*w.editor);
    for (const auto* path : { "User/Case", "User/case" })
    {
        SCOPED_TRACE (path);
        w.editor->loadPreset (path);
        w.settle();
        EXPECT_EQ (w.activePath(), path);
        EXPECT_EQ (w.display(), " " + juce::String (path).fromFirstOccurrenceOf ("/", false, false) + " ");

        const auto at = order.indexOf (path);
        ASSERT_GE (at, 0);
        ASSERT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
        w.settle();
        EXPECT_EQ (w.activePath(), order[(at + 1) % order.size()]);
    }

    // "USER/CASE" matches both presets only without regard to case, so either spelling is
    // accepted.
    w.processor.setSlotPreset (0, "USER/CASE");
    w.editor->updatePresetDisplay();
    EXPECT_TRUE (w.display() == " Case " || w.display() == " case ") << w.display();
}

TEST (PresetBrowserMenu, OpensUnderTheHeaderAndTogglesWithAGuard)
{
    PresetWindow w;
    auto& c = w.c();

    w.editor->togglePresetMenu();
    auto* box = w.editor->getPresetCallout();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), w.editor.get());
    auto* content = dynamic_cast<QorDialog::PresetCalloutContent*> (box->getChildComponent (0));
    ASSERT_NE (content, nullptr);
    // The call-out is anchored under the header at (172, 55) and is 440 by 400 px; 400 is the
    // capped menu height from HeightFollowsTheFolds.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (172, 55, 440, 400));
    EXPECT_EQ (content->getWidth(), 440);
    EXPECT_EQ (content->anchorTopLeft, juce::Point<int> (172, 55));
    // While the browser is open, the previous, display and next controls carry "menuHoverLock",
    // and closing clears it on all three.
    for (auto* b : { &c.previousButton, &c.presetDisplay, &c.nextButton })
        EXPECT_TRUE ((bool) b->getProperties()["menuHoverLock"]);

    // The factory default is current and cannot be deleted.
    const auto& rows = content->getRows();
    EXPECT_TRUE (std::any_of (rows.begin(), rows.end(), [] (auto& r) { return r.isCurrent && r.key == "Factory/Default"; }));

    w.editor->togglePresetMenu();
    EXPECT_EQ (w.editor->getPresetCallout(), nullptr);
    for (auto* b : { &c.previousButton, &c.presetDisplay, &c.nextButton })
        EXPECT_FALSE ((bool) b->getProperties()["menuHoverLock"]);

    // A toggle within 220 ms of closing is ignored: at 200 ms nothing opens, and at 230 ms the
    // browser opens.
    w.clock.advance (200);
    w.editor->togglePresetMenu();
    EXPECT_EQ (w.editor->getPresetCallout(), nullptr) << "reopened within 220 ms";
    w.clock.advance (30);
    w.editor->togglePresetMenu();
    EXPECT_NE (w.editor->getPresetCallout(), nullptr);

    // A dialog closes the browser.
    w.editor->askDeleteCurrentPreset();
    // Asking to delete closes the open browser and leaves exactly one overlay, the question. The
    // pumped messages let its posted work run before the end of the test.
    EXPECT_EQ (w.editor->getPresetCallout(), nullptr);
    EXPECT_EQ (w.editor->getOpenOverlayCount(), 1);
    testkit::pumpMessages (5);
}

//==============================================================================
TEST (RealWindowPresetBrowser, StaysOpenUnderTheHeaderFadedInUntilToggled)
{
    SKIP_WITHOUT_REAL_DISPLAY();

    DravMOKAudioProcessor processor;
    DravMOKAudioProcessorEditor editor (processor);
    testkit::RealWindow window (editor, { 100, 100, 848, 640 });
    ASSERT_TRUE (window.bringToFrontWithFocus());

    // A SafePointer watches the box, so its deletion reads as null instead of leaving a dangling
    // pointer.
    editor.togglePresetMenu();
    juce::Component::SafePointer<juce::CallOutBox> box (editor.getPresetCallout());
    ASSERT_NE (box.getComponent(), nullptr);

    // Longer than the fade, and than a box without a focused window would last.
    testkit::pumpMessages (600);
    // After 600 pumped messages the box is still showing, still at its anchor and fully opaque, so
    // the fade has finished and nothing dismissed it.
    ASSERT_NE (box.getComponent(), nullptr);
    EXPECT_TRUE (box->isShowing());
    EXPECT_EQ (box->getPosition(), juce::Point<int> (172, 55));
    EXPECT_FLOAT_EQ (box->getAlpha(), 1.0f);

    editor.togglePresetMenu();
    // Closing may take several messages; pumpUntil waits for the SafePointer to go null.
    EXPECT_TRUE (testkit::pumpUntil ([&] { return box == nullptr; }));
    EXPECT_EQ (editor.getPresetCallout(), nullptr);
}
