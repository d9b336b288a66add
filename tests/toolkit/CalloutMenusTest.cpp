/*
 * Tests the call-out menus: the state menu of title, copy, paste and reset rows, the five-row
 * waveform menu, and the preset browser content. Each is built directly, sized, and driven by a
 * test mouse inside a desktop window, so clicks, hover and wheel go through the normal component
 * path. Callbacks write words into a shared log, so a test compares the exact order of actions and
 * closes as one joined string. Browser rows come from two builders: a flat preset list, or a
 * two-folder tree with save and delete actions. A shared folder map carries fold state between
 * browsers. The last group launches real call-out boxes in a real window and skips when there is
 * no display.
 */
#include "core/PresetManager.h"
#include "support/GuiTestKit.h"
#include "support/RealWindow.h"
#include "toolkit/CalloutMenus.h"
#include "toolkit/LookAndFeels.h"
#include "toolkit/PresetCallout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using QorDialog::PresetCalloutContent;

namespace
{
// Builds count preset rows named Factory/P0, Factory/P1 and so on, each with a display name P0, P1
// and so on. The fourth field is true only at index current, so the default -1 marks none. For
// example, manyPresets (3, 1) yields P0, P1 marked current, and P2.
std::vector<PresetMenuRow> manyPresets (int count, int current = -1)
{
    std::vector<PresetMenuRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back ({ PresetMenuRow::preset, "Factory/P" + juce::String (i), "P" + juce::String (i), i == current, true });
    return rows;
}

// FACTORY (A, B current), USER (U), separator, the two actions.
std::vector<PresetMenuRow> browserRows()
{
    // With every folder open the tests click by these indices: 0 FACTORY, 1 A, 2 B, 3 USER, 4 U, 5
    // separator, 6 save, 7 delete. A folded folder removes its presets, which shifts every later
    // index.
    return {
        { PresetMenuRow::folderHeader, "Factory", "FACTORY" },
        { PresetMenuRow::preset, "Factory/A", "A" },
        { PresetMenuRow::preset, "Factory/B", "B", true, true },
        { PresetMenuRow::folderHeader, "User", "USER" },
        { PresetMenuRow::preset, "User/U", "U" },
        { PresetMenuRow::separator },
        { PresetMenuRow::savePreset },
        { PresetMenuRow::deleteCurrentPreset },
    };
}

// Records each callback as a word, in the order it fires.
struct Calls
{
    juce::StringArray log;
    std::function<void()> note (const juce::String& what)
    {
        // The lambda captures this, so the Calls must outlive every component holding the
        // callback. Each test declares it before the menus, so the menus are destroyed first.
        return [this, what] { log.add (what); };
    }
};

// The load callback logs "load " plus the path, and save, delete and close log their own words.
// The browser is then widened to 300 while keeping the height its constructor chose, which the
// height tests read back.
std::unique_ptr<PresetCalloutContent> makeBrowser (Calls& calls, std::vector<PresetMenuRow> rows,
                                                   PresetCalloutContent::FolderMap* folders = nullptr,
                                                   bool deleteEnabled = true)
{
    auto browser = std::make_unique<PresetCalloutContent> (
        std::move (rows), [&calls] (const juce::String& path) { calls.log.add ("load " + path); },
        calls.note ("save"), calls.note ("delete"), deleteEnabled, folders, calls.note ("close"));
    browser->setSize (300, browser->getHeight());
    return browser;
}

juce::Point<float> rowCentre (PresetCalloutContent& browser, int row)
{
    // With true, getRowPosition gives the row in the list's own space, scroll included. Adding the
    // list's position moves it into the browser's space, where the mouse aims because the browser
    // fills the window.
    auto& list = browser.getList();
    const auto bounds = list.getRowPosition (row, true);
    return (bounds.getCentre() + list.getPosition()).toFloat();
}

// Sets the factory-update flag for one test.
struct ScopedSyncFailure
{
    // Saves the global flag before overwriting it, and the destructor restores it. An ASSERT that
    // returns early therefore cannot leak the flag into later tests.
    explicit ScopedSyncFailure (bool failed) : before (dravmok::shippedPresetSyncFailed().load())
    {
        dravmok::shippedPresetSyncFailed().store (failed);
    }
    ~ScopedSyncFailure() { dravmok::shippedPresetSyncFailed().store (before); }
    bool before;
};
} // namespace

//==============================================================================
TEST (StateMenu, RowsRunTheirActionThenClose)
{
    Calls calls;
    // The second argument false leaves paste disabled, as the checks below confirm.
    auto menu = std::make_unique<QorDialog::QorStateMenu> ("Copy A to B", false, calls.note ("title"), calls.note ("copy"),
                                                          calls.note ("paste"), calls.note ("reset"), calls.note ("close"));
    menu->setSize (160, 128);

    EXPECT_EQ (menu->copyButton.getButtonText(), "Copy state");
    EXPECT_EQ (menu->pasteButton.getButtonText(), "Paste state");
    EXPECT_EQ (menu->resetButton.getButtonText(), "Reset to default");
    EXPECT_FALSE (menu->pasteButton.isEnabled());
    // Four 32-pixel rows fill the 128-pixel height, so reset, the last row, starts at y 96. Only
    // the outer corners are rounded: top-left on the title row and bottom-right on reset.
    EXPECT_EQ (menu->resetButton.getBounds(), juce::Rectangle<int> (0, 96, 160, 32));
    EXPECT_TRUE (menu->titleButton.roundTopLeft && ! menu->titleButton.roundBottomLeft);
    EXPECT_TRUE (menu->resetButton.roundBottomRight && ! menu->resetButton.roundTopRight);

    testkit::DesktopWindow window (*menu);
    testkit::Mouse mouse (window);
    mouse.click (testkit::centreIn (menu->titleButton, *menu));
    mouse.click (testkit::centreIn (menu->pasteButton, *menu)); // disabled: nothing
    mouse.click (testkit::centreIn (menu->copyButton, *menu));
    // The title click runs its action and then close. The disabled paste adds nothing, and copy
    // runs and then closes.
    EXPECT_EQ (calls.log.joinIntoString (","), "title,close,copy,close");
}

TEST (StateMenu, AnActionThatClosesTheMenuEndsTheClick)
{
    Calls calls;
    std::unique_ptr<QorDialog::QorStateMenu> menu;
    // The copy action deletes the menu from inside its own click. The test expects no close
    // afterwards, so the menu must not touch itself once an action has destroyed it.
    menu = std::make_unique<QorDialog::QorStateMenu> (
        "A", true, nullptr, [&] { menu.reset(); }, nullptr, nullptr, calls.note ("close"));
    menu->setSize (160, 128);

    // The menu lives in a separate root, so the window's own component survives when the action
    // deletes the menu.
    juce::Component root;
    root.setSize (160, 128);
    root.addAndMakeVisible (*menu);
    testkit::DesktopWindow window (root);
    testkit::Mouse mouse (window);
    mouse.click (testkit::centreIn (menu->copyButton, root));
    EXPECT_EQ (menu, nullptr);
    EXPECT_TRUE (calls.log.isEmpty());
}

TEST (WaveformMenu, ClampsTheIndexAndLightsThatRow)
{
    // Indices are clamped to the five rows: 7 lights row 4, -3 lights row 0, and 2 stays.
    const std::pair<int, int> cases[] = { { 7, 4 }, { -3, 0 }, { 2, 2 } };

    for (const auto& [given, lit] : cases)
    {
        QorDialog::WaveformMenu menu (given, nullptr, nullptr);
        EXPECT_EQ (menu.getSelectedIndex(), lit);
        for (int i = 0; i < menu.getNumItems(); ++i)
            EXPECT_EQ (menu.getItem (i).isActive(), i == lit) << given << " row " << i;
    }

    QorDialog::WaveformMenu menu (0, nullptr, nullptr);
    EXPECT_EQ (menu.getItem (4).getButtonText(), "Random");
    menu.setSize (160, 160);
    // Five 32-pixel rows fill 160 pixels, so Random, at index 4, starts at y 128.
    EXPECT_EQ (menu.getItem (4).getBounds(), juce::Rectangle<int> (0, 128, 160, 32));

    // The lit row looks lit: each row drawn as the current one differs from itself drawn as
    // another, while every row's text stays bright.
    QorDialog::WaveformMenu other (4, nullptr, nullptr);
    other.setSize (160, 160);
    // Rows 0 to 3 only, because row 4 is the current row in other. More than 40 differing pixels
    // counts as a visible highlight.
    for (int i = 0; i < 4; ++i)
    {
        QorDialog::WaveformMenu current (i, nullptr, nullptr);
        current.setSize (160, 160);
        EXPECT_GT (testkit::countDifferentPixels (testkit::render (current.getItem (i)), testkit::render (other.getItem (i))), 40)
            << "row " << i;
    }
}

TEST (WaveformMenu, AChoiceSelectsThenClosesOrDismissesItsBox)
{
    std::vector<int> chosen;
    Calls calls;
    QorDialog::WaveformMenu withClose (0, [&] (int i) { chosen.push_back (i); }, calls.note ("close"));
    withClose.setSize (160, 160);
    {
        testkit::DesktopWindow window (withClose);
        testkit::Mouse mouse (window);
        mouse.click (testkit::centreIn (withClose.getItem (3), withClose));
    }
    EXPECT_EQ (chosen, std::vector<int> ({ 3 }));
    EXPECT_EQ (calls.log.joinIntoString (","), "close");

    // Without onClose the menu dismisses the call-out box around it.
    juce::Component editor;
    editor.setSize (400, 400);
    // The look is detached from the box at the end, before the locals are torn down.
    TransparentCalloutLaf_Global look;
    QorDialog::WaveformMenu bare (0, [&] (int i) { chosen.push_back (i); }, nullptr);
    bare.setSize (160, 160);
    juce::CallOutBox box (bare, { 100, 300, 10, 10 }, &editor);
    box.setLookAndFeel (&look);
    testkit::DesktopWindow window (editor);
    testkit::Mouse mouse (window);
    ASSERT_TRUE (box.isVisible());
    mouse.click (testkit::centreIn (bare.getItem (1), editor));
    // The box is dismissed through the message loop, so messages are pumped before checking that
    // it hid. The choice of row 1 is appended after the earlier 3.
    testkit::pumpMessages();
    EXPECT_EQ (chosen, std::vector<int> ({ 3, 1 }));
    EXPECT_FALSE (box.isVisible());
    box.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (PresetCallout, HeightFollowsTheRowsUpToFourteen)
{
    Calls calls;
    // Rows are 28 pixels with 4 pixels of padding on each side. Three rows give 3 * 28 + 8 = 92.
    // Forty rows stop at fourteen, which gives 14 * 28 + 8 = 400.
    EXPECT_EQ (makeBrowser (calls, manyPresets (40))->getHeight(), 400);
    EXPECT_EQ (makeBrowser (calls, manyPresets (3))->getHeight(), 92);

    auto browser = makeBrowser (calls, manyPresets (3));
    browser->fixedWidth = 250;
    // fitToRows takes its width from fixedWidth, not the current width. The list is inset by 4 on
    // every side: 250 - 8 = 242 and 92 - 8 = 84.
    browser->fitToRows();
    EXPECT_EQ (browser->getBounds(), juce::Rectangle<int> (0, 0, 250, 92));
    EXPECT_EQ (browser->getList().getBounds(), juce::Rectangle<int> (4, 4, 242, 84));
}

TEST (PresetCallout, FirstLayoutShowsTheRowAboveTheCurrentPreset)
{
    Calls calls;
    auto browser = makeBrowser (calls, manyPresets (40, 20));
    // The view starts one row above the current preset: current 20 scrolls to 19 * 28 = 532.
    // Current 0 has no row above it, so the view stays at 0.
    EXPECT_EQ (browser->getList().getViewport()->getViewPositionY(), 19 * 28);
    EXPECT_TRUE (browser->getList().isRowSelected (20));

    auto first = makeBrowser (calls, manyPresets (40, 0));
    EXPECT_EQ (first->getList().getViewport()->getViewPositionY(), 0);
}

TEST (PresetCallout, FoldsThroughTheSharedMapAndKeepsTheCurrentSelection)
{
    Calls calls;
    PresetCalloutContent::FolderMap folders { { "User", false } };
    // User starts folded in the map, which hides U. That leaves 7 rows and a height of 7 * 28 + 8
    // = 204, with B at index 2 selected as current.
    auto browser = makeBrowser (calls, browserRows(), &folders);

    // Unknown folders open; a known fold stays.
    EXPECT_TRUE (folders.at ("Factory"));
    EXPECT_EQ (browser->getRows().size(), 7u);
    EXPECT_EQ (browser->getHeight(), 7 * 28 + 8);
    EXPECT_TRUE (browser->getList().isRowSelected (2));

    testkit::DesktopWindow window (*browser);
    testkit::Mouse mouse (window);
    mouse.click (rowCentre (*browser, 0)); // fold FACTORY, which holds the current preset
    EXPECT_FALSE (folders.at ("Factory"));
    // Folding FACTORY hides A and B, which leaves 5 rows. The selection clears because the current
    // preset is hidden, and no callback runs.
    EXPECT_EQ (browser->getRows().size(), 5u);
    EXPECT_EQ (browser->getList().getNumSelectedRows(), 0);
    EXPECT_TRUE (calls.log.isEmpty());

    // A second browser opened on the same map shows the fold.
    auto again = makeBrowser (calls, browserRows(), &folders);
    EXPECT_EQ (again->getRows().size(), 5u);

    // Unfolding brings A and B back and selects B at index 2 again, as the only selected row.
    mouse.click (rowCentre (*browser, 0));
    EXPECT_TRUE (folders.at ("Factory"));
    EXPECT_EQ (browser->getRows().size(), 7u);
    EXPECT_TRUE (browser->getList().isRowSelected (2));
    EXPECT_EQ (browser->getList().getNumSelectedRows(), 1);
}

TEST (PresetCallout, ClicksReportThenClose)
{
    struct Case
    {
        int row;
        bool deleteEnabled;
        const char* log;
    };
    const Case cases[] = {
        { 1, true, "load Factory/A,close" },
        { 6, true, "save,close" },
        { 7, true, "delete,close" },
        { 7, false, "close" },
        { 5, true, "" }, // separator
    };

    // Each case uses a fresh browser and an empty map, so every folder is open and indices follow
    // browserRows. A disabled delete still closes but logs no delete, and the separator does
    // nothing.
    for (const auto& c : cases)
    {
        Calls calls;
        PresetCalloutContent::FolderMap folders;
        auto browser = makeBrowser (calls, browserRows(), &folders, c.deleteEnabled);
        testkit::DesktopWindow window (*browser);
        testkit::Mouse mouse (window);
        mouse.click (rowCentre (*browser, c.row));
        EXPECT_EQ (calls.log.joinIntoString (","), c.log) << "row " << c.row;
    }
}

TEST (PresetCallout, AClosedBrowserIsNotTouchedAfterItsCallback)
{
    std::unique_ptr<PresetCalloutContent> browser;
    int closes = 0;
    // Save and delete are null here. The load callback destroys the browser, so close must never
    // run after it.
    browser = std::make_unique<PresetCalloutContent> (
        browserRows(), [&] (const juce::String&) { browser.reset(); }, nullptr, nullptr, true, nullptr, [&] { ++closes; });
    browser->setSize (300, browser->getHeight());

    juce::Component root;
    root.setSize (300, 300);
    root.addAndMakeVisible (*browser);
    testkit::DesktopWindow window (root);
    testkit::Mouse mouse (window);
    mouse.click (rowCentre (*browser, 1));
    EXPECT_EQ (browser, nullptr);
    EXPECT_EQ (closes, 0);
}

TEST (PresetCallout, HoverLightsTheRowUnderTheMouse)
{
    Calls calls;
    auto browser = makeBrowser (calls, browserRows());
    testkit::DesktopWindow window (*browser);
    testkit::Mouse mouse (window);

    const auto before = testkit::render (*browser);
    // Row 4 is U.
    mouse.moveTo (rowCentre (*browser, 4));
    EXPECT_EQ (browser->getList().getHoverRow(), 4);

    const auto lit = testkit::render (*browser);
    // The probe sits 20 pixels inside the right edge of the hovered row and is compared against
    // the hover colour with a tolerance of 40.
    const auto probe = rowCentre (*browser, 4).toInt().withX (browser->getWidth() - 20);
    EXPECT_TRUE (testkit::near (testkit::pixel (lit, probe.x, probe.y), juce::Colour (0xd98e8e8e).withAlpha (1.0f), 40))
        << testkit::pixel (lit, probe.x, probe.y).toString();
    EXPECT_GT (testkit::countDifferentPixels (before, lit), 100);

    // The current preset keeps its dark pill whether hovered or not.
    const auto current = rowCentre (*browser, 2).toInt().withX (browser->getWidth() - 20);
    EXPECT_TRUE (testkit::near (testkit::pixel (lit, current.x, current.y), juce::Colour (0xff1c1c1c), 6));

    // Moving beyond the browser and leaving the window resets the hover row to -1.
    mouse.moveTo ({ (float) browser->getWidth() + 50.0f, 10.0f });
    mouse.leave();
    EXPECT_EQ (browser->getList().getHoverRow(), -1);
}

TEST (PresetCallout, AWheelNotchOverTheRowsScrollsOnce)
{
    Calls calls;
    auto browser = makeBrowser (calls, manyPresets (40));
    testkit::DesktopWindow window (*browser);
    testkit::Mouse mouse (window);

    // The viewport under the rows scrolls 14 single steps (one row each) per unit of wheel; the
    // list must not add its own scroll-bar step on top.
    mouse.wheel (rowCentre (*browser, 3), -0.2f);
    testkit::pumpMessages();
    // A wheel of -0.2 scrolls round(0.2 * 14 * 28) = round(78.4) = 78 pixels.
    EXPECT_EQ (browser->getList().getViewport()->getViewPositionY(), juce::roundToInt (0.2f * 14.0f * 28.0f));
}

TEST (PresetCallout, FactoryUpdateNoticeTakesAtMostHalf)
{
    {
        ScopedSyncFailure failed (true);
        Calls calls;
        auto browser = makeBrowser (calls, manyPresets (3));
        // The inner area is 150 - 8 = 142 by 92 - 8 = 84. The text needs more than 42 pixels at
        // that width, so the notice is capped at half, 42, and scrolls. The list takes the rest,
        // starting at 4 + 42 = 46.
        browser->setSize (150, 92);
        auto& notice = browser->getNotice();
        ASSERT_TRUE (notice.isVisible());
        EXPECT_EQ (notice.getText(), "Some factory presets couldn't be updated. If this continues, contact support.");
        ASSERT_GT (notice.computeTextHeight (142), 42);
        EXPECT_EQ (notice.getBounds(), juce::Rectangle<int> (4, 4, 142, 84 / 2));
        EXPECT_TRUE (notice.isScrollBarShown());
        EXPECT_EQ (browser->getList().getBounds(), juce::Rectangle<int> (4, 46, 142, 42));

        // At 400 high the text fits below half of 392, so the notice takes its full text height at
        // width 292. The list starts right after it and ends at 400 - 4.
        auto tall = makeBrowser (calls, manyPresets (40));
        const auto noticeH = tall->getNotice().getHeight();
        EXPECT_EQ (noticeH, tall->getNotice().computeTextHeight (292));
        EXPECT_LT (noticeH, 196);
        EXPECT_EQ (tall->getList().getY(), noticeH + 4);
        EXPECT_EQ (tall->getList().getBottom(), 396);
    }

    ScopedSyncFailure fine (false);
    Calls calls;
    auto browser = makeBrowser (calls, manyPresets (3));
    // Without a failure there is no notice, and the list fills the whole inner area.
    EXPECT_FALSE (browser->getNotice().isVisible());
    EXPECT_EQ (browser->getList().getBounds(), juce::Rectangle<int> (4, 4, 292, 84));
}

TEST (PresetCallout, ResizingInItsBoxKeepsTheBoxAtTheAnchor)
{
    juce::Component editor;
    editor.setSize (848, 640);
    TransparentCalloutLaf_Global look;
    Calls calls;
    PresetCalloutContent::FolderMap folders;
    auto browser = makeBrowser (calls, browserRows(), &folders);

    // The box is then forced to 100,80, and anchorTopLeft tells the browser to hold that corner
    // when it resizes.
    juce::CallOutBox box (*browser, { 100, 300, 300, 1 }, &editor); // its own placement would differ
    box.setLookAndFeel (&look);
    box.setArrowSize (0.0f);
    browser->fixedWidth = 300;
    browser->anchorTopLeft = { 100, 80 };
    browser->hasAnchor = true;
    box.setBounds (100, 80, 300, browser->getHeight());

    testkit::DesktopWindow window (editor);
    testkit::Mouse mouse (window);
    // The click lands at y box top + 4 + 14, the centre of row 0, which is FACTORY.
    mouse.click (testkit::centreIn (*browser, editor).withY ((float) box.getY() + 4.0f + 14.0f)); // FACTORY
    testkit::pumpMessages (20);

    // Folding FACTORY turns 8 rows into 6, so the height becomes 6 * 28 + 8 = 176. The box keeps
    // its top-left and width and takes that height.
    EXPECT_EQ (browser->getHeight(), 6 * 28 + 8);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (100, 80, 300, 6 * 28 + 8));
    box.setLookAndFeel (nullptr);
}

//==============================================================================
// Real call-out boxes, launched the way the window launches them.
namespace
{
// Builds a left click at the component's origin, with the component as both the event and the
// originator. Click count 1 lets listBoxItemClicked be called directly, without the real pointer.
juce::MouseEvent clickEventFor (juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
             now, {}, now, 1, false };
}

struct RealWindowCalloutMenus : ::testing::Test
{
    void SetUp() override
    {
        // Skips unless a real display is present, then opens an 848 x 640 window at 100,100. The
        // test stops if the window cannot take focus.
        SKIP_WITHOUT_REAL_DISPLAY();
        editor.setWantsKeyboardFocus (true);
        window = std::make_unique<testkit::RealWindow> (editor, juce::Rectangle<int> { 100, 100, 848, 640 });
        ASSERT_TRUE (window->bringToFrontWithFocus());
    }

    juce::Component editor;
    std::unique_ptr<testkit::RealWindow> window;
};
} // namespace

TEST_F (RealWindowCalloutMenus, WaveformChoiceDismissesItsBox)
{
    std::vector<int> chosen;
    auto menu = std::make_unique<QorDialog::WaveformMenu> (1, [&] (int i) { chosen.push_back (i); }, nullptr);
    menu->setSize (160, 160);
    // launchAsynchronously takes ownership of the menu, so a raw pointer to row 3 is kept before
    // the move. The SafePointer turns null once the box deletes itself, which pumpUntil waits for.
    auto* item = &menu->getItem (3);
    juce::Component::SafePointer<juce::CallOutBox> box (
        &juce::CallOutBox::launchAsynchronously (std::move (menu), { 200, 300, 40, 20 }, &editor));
    ASSERT_TRUE (box != nullptr && box->isCurrentlyModal());

    item->triggerClick();
    EXPECT_TRUE (testkit::pumpUntil ([&] { return box == nullptr; }));
    EXPECT_EQ (chosen, std::vector<int> ({ 3 }));
}

TEST_F (RealWindowCalloutMenus, FoldingKeepsTheBoxAtItsAnchor)
{
    TransparentCalloutLaf_Global look;

    Calls calls;
    PresetCalloutContent::FolderMap folders;
    auto content = makeBrowser (calls, browserRows(), &folders);
    auto* browser = content.get();
    const juce::Rectangle<int> area { 120, 60, 320, 1 };
    juce::Component::SafePointer<juce::CallOutBox> box (
        &juce::CallOutBox::launchAsynchronously (std::move (content), area, &editor));
    box->setLookAndFeel (&look);
    box->setArrowSize (0.0f);
    browser->fixedWidth = area.getWidth();
    browser->anchorTopLeft = area.getTopLeft();
    browser->hasAnchor = true;
    // Same anchoring as the headless test, but on a box launched the real way.
    box->setBounds (area.withHeight (browser->getHeight()));

    browser->listBoxItemClicked (0, clickEventFor (*browser)); // fold FACTORY
    testkit::pumpMessages (30);

    ASSERT_TRUE (box != nullptr);
    EXPECT_EQ (box->getBounds(), area.withHeight (6 * 28 + 8));
    // The browser must still fill the box exactly after it resizes.
    EXPECT_EQ (box->getLocalArea (browser, browser->getLocalBounds()), box->getLocalBounds());

    box->setLookAndFeel (nullptr);
    // Dismissing deletes the box asynchronously, so the test waits for the SafePointer to clear.
    box->dismiss();
    EXPECT_TRUE (testkit::pumpUntil ([&] { return box == nullptr; }));
}
