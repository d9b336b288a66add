#include "toolkit/Rescale.h"

#include "PresetTestSupport.h"
#include "support/FileKinds.h"
#include "support/GuiTestKit.h"
#include "support/RealWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using qorRescale::Surface;

// Every test uses this one path, which lets SetUp and TearDown clear its parent folder.
juce::File settingsFile() { return qorRescale::getSettingsFile ("Rescale-dravMOK"); }

void writeSettings (const juce::String& text)
{
    // SetUp removes the parent folder, so it is recreated before each write.
    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (settingsFile().replaceWithText (text));
}

juce::String percentDocument (const juce::String& value)
{
    // A minimal properties document whose single VALUE named percent holds the given text as it
    // is, so tests can feed spaces, decimals or junk.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"percent\" val=\"" + value
           + "\"/>\n</PROPERTIES>\n";
}

// Any font will do: the creator of the surface chooses it.
juce::Font rowFont() { return juce::Font (14.0f); }

juce::PropertiesFile::Options xmlOptions()
{
    juce::PropertiesFile::Options options;
    // Reading back through a PropertiesFile in XML format checks the saved file independently of
    // readSavedPercent.
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

// Stands in for the product editor: 848 x 640, light grey with a dark top-left cell.
class StandInContent : public juce::AudioProcessorEditor
{
public:
    // 848 x 640 is the base size every expected size is scaled from; 150 % gives 1272 x 960.
    explicit StandInContent (juce::AudioProcessor& p) : AudioProcessorEditor (p) { setSize (848, 640); }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::lightgrey);
        g.setColour (juce::Colours::darkblue);
        g.fillRect (0, 0, 100, 100);
    }
    // A fixed answer lets a test see that the outer editor forwards this query to its content.
    int getControlParameterIndex (juce::Component&) override { return 7; }
};

// Stands in for the host window: takes the size the editor asks for, unless told to refuse.
struct StandInHost : juce::Component
{
    // False makes the host ignore the editor's size, standing in for a host that refuses a resize.
    bool accepts = true;
    void childBoundsChanged (juce::Component* child) override
    {
        if (accepts)
            setSize (child->getWidth(), child->getHeight());
    }
};

class Rescale : public ::testing::Test
{
protected:
    // Each test starts with no settings file and no folder.
    void SetUp() override { settingsFile().getParentDirectory().deleteRecursively(); }
    void TearDown() override
    {
        // The window goes first, then the timer is removed while the editor still exists, because
        // surface() dereferences it.
        close();
        settingsFile().getParentDirectory().deleteRecursively();
    }

    void close()
    {
        window.reset();
        // Guarded because TearDown calls close even when a test has already closed.
        if (editor != nullptr)
            clock.removeTimer (surface());
        editor.reset();
    }

    // Opens the outer editor inside the stand-in host window.
    void open()
    {
        // The editor is built here, so tests write the settings before open to see the saved size
        // take effect at once.
        editor = std::make_unique<qorRescale::Editor> (processor, std::make_unique<StandInContent> (processor),
                                                       "dravMOK", rowFont());
        // The host starts at the editor's size, as a host that has already accepted it.
        host.setSize (editor->getWidth(), editor->getHeight());
        host.addAndMakeVisible (*editor);
        window = std::make_unique<testkit::DesktopWindow> (host);
        // The surface's timer fires only when the test clock advances, which makes all timing
        // exact.
        clock.addTimer (surface());
    }

    Surface& surface() { return editor->getSurface(); }

    // One tick of the surface's 200 ms timer.
    void tick() { clock.advance (200, 200); }

    // Describes each row as its text plus " disabled" or " selected", so one vector comparison
    // checks the whole menu; the result is empty when no menu exists.
    std::vector<juce::String> rowTexts()
    {
        std::vector<juce::String> texts;
        if (auto* menu = surface().getMenu())
            for (auto& row : menu->rows)
                texts.push_back (row->getButtonText() + (row->isEnabled() ? "" : " disabled")
                                 + (row->selected ? " selected" : ""));
        return texts;
    }

    testkit::TestClock clock;
    dravmok::testing::ParameterHost processor;
    StandInHost host;
    // Null before open and after close; surface() requires it to be set.
    std::unique_ptr<qorRescale::Editor> editor;
    std::unique_ptr<testkit::DesktopWindow> window;
};

//==============================================================================
TEST_F (Rescale, SettingsFileFallsBackTo100UnlessItHoldsATableSize)
{
    struct Case
    {
        const char* name;
        juce::String text;
        int percent;
    };
    // Only exact table integers are accepted, spaces around them trimmed; partial numbers,
    // negatives and values past int range read as 100, and the oversized file holds a valid 150
    // but is refused for its length alone.
    const std::vector<Case> cases {
        { "150", percentDocument ("150"), 150 },
        { "75", percentDocument ("75"), 75 },
        { "200 with spaces", percentDocument (" 200 "), 200 },
        { "not in the table", percentDocument ("120"), 100 },
        { "zero", percentDocument ("0"), 100 },
        { "decimal", percentDocument ("150.0"), 100 },
        { "trailing text", percentDocument ("150px"), 100 },
        { "negative", percentDocument ("-150"), 100 },
        { "huge", percentDocument ("99999999999"), 100 },
        { "other key", "<PROPERTIES><VALUE name=\"Percent\" val=\"150\"/></PROPERTIES>", 100 },
        { "garbage", "percent=150", 100 },
        { "empty", {}, 100 },
        { "oversized", percentDocument ("150") + juce::String::repeatedString ("<!-- padding -->", 5000), 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeSettings (c.text);
        EXPECT_EQ (qorRescale::readSavedPercent (settingsFile()), c.percent);
    }

    // A missing file, and a folder standing where the file should be, both read as 100.
    settingsFile().deleteFile();
    EXPECT_EQ (qorRescale::readSavedPercent (settingsFile()), 100);
    ASSERT_TRUE (settingsFile().createDirectory().wasOk());
    EXPECT_EQ (qorRescale::readSavedPercent (settingsFile()), 100);
}

// Damaged or hostile settings files: each reads as 100 %, quickly, without reaching any other
// file, and the next choice replaces it with a sound file.
TEST_F (Rescale, DamagedSettingsFileGives100AndIsReplacedByTheNextChoice)
{
    // A file outside the settings folder holding 150: had the external entity below been expanded,
    // the percent would read as 150, and its unchanged text afterwards shows nothing was written
    // to it.
    const auto elsewhere = settingsFile().getParentDirectory().getSiblingFile ("elsewhere.txt");
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (elsewhere.replaceWithText ("150"));

    juce::String deep;
    // 5000 nested open elements after a valid value, which must still read as 100.
    for (int i = 0; i < 5000; ++i)
        deep << "<a>";

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int percent;
    };
    const auto text = [] (const juce::String& t) { return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); };
    const unsigned char binary[] = { 0x00, 0x9f, 0xc3, 0x28, 0x3c, 0x50, 0xff, 0x01, 0x80, 0x3e };
    const std::vector<Case> cases {
        { "processing instruction followed by text",
          text ("<?xml version=\"1.0\"?>\n<PROPERTIES><?x?>y</PROPERTIES>\n"), 100 },
        { "recursive entities",
          text ("<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES [<!ENTITY a \"&b;&b;\"><!ENTITY b \"&a;&a;\">]>"
                "<PROPERTIES><VALUE name=\"percent\" val=\"&a;\"/></PROPERTIES>"), 100 },
        { "external entity",
          text ("<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES [<!ENTITY x SYSTEM \"" + elsewhere.getFullPathName() + "\">]>"
                "<PROPERTIES><VALUE name=\"percent\" val=\"&x;\"/></PROPERTIES>"), 100 },
        { "deep nesting", text ("<PROPERTIES><VALUE name=\"percent\" val=\"150\"/>" + deep + "</PROPERTIES>"), 100 },
        { "binary bytes", juce::MemoryBlock (binary, sizeof (binary)), 100 },
        { "empty file", {}, 100 },
        { "size outside the table", text (percentDocument ("120")), 100 },
        { "valid 150", text (percentDocument ("150")), 150 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
        // Raw bytes are written so that binary input reaches the reader unaltered.
        ASSERT_TRUE (settingsFile().replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        EXPECT_EQ (qorRescale::readSavedPercent (settingsFile()), c.percent);

        // Whatever the previous content, a save succeeds and leaves a file that both readers
        // accept.
        ASSERT_TRUE (qorRescale::writeSavedPercent (settingsFile(), 75));
        EXPECT_EQ (qorRescale::readSavedPercent (settingsFile()), 75);
        EXPECT_EQ (juce::PropertiesFile (settingsFile(), xmlOptions()).getIntValue ("percent"), 75)
            << settingsFile().loadFileAsString();
        EXPECT_EQ (elsewhere.loadFileAsString(), "150");
    }
    elsewhere.deleteFile();
}

TEST_F (Rescale, SettingsFileIsWrittenWholeAndKeepsOtherKeys)
{
    // The expected path is built from XDG_CONFIG_HOME, so the test environment must set it.
    const juce::File config (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
    EXPECT_EQ (settingsFile(), config.getChildFile ("qorNIX/Rescale-dravMOK.settings"));

    // A second key alongside percent, which the rewrite must keep.
    writeSettings ("<PROPERTIES><VALUE name=\"other\" val=\"kept\"/><VALUE name=\"percent\" val=\"75\"/></PROPERTIES>");
    ASSERT_TRUE (qorRescale::writeSavedPercent (settingsFile(), 150));
    EXPECT_EQ (qorRescale::readSavedPercent (settingsFile()), 150);

    juce::PropertiesFile reread (settingsFile(), xmlOptions());
    EXPECT_EQ (reread.getValue ("other"), "kept");
    // A single entry in the folder: the save leaves no temporary or backup file beside the
    // settings file.
    EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // A file where the maker's folder should be: nothing is written and nothing breaks.
    settingsFile().getParentDirectory().deleteRecursively();
    // A plain file takes the folder's place, so the save cannot create its folder.
    ASSERT_TRUE (settingsFile().getParentDirectory().replaceWithText ("x"));
    EXPECT_FALSE (qorRescale::writeSavedPercent (settingsFile(), 150));
    // The blocking file keeps its text: the failed save did not replace it.
    EXPECT_EQ (settingsFile().getParentDirectory().loadFileAsString(), "x");
    settingsFile().getParentDirectory().deleteFile();
}

// A pipe that nobody writes in place of the settings file holds nothing up: the window opens at
// once at 100 %. A new choice applies to the window but is not saved: the pipe stays a pipe.
TEST_F (Rescale, APipeAtTheSettingsPathOpensAt100WithoutWaitingAndStays)
{
    // A FIFO that no process writes; a plain blocking read of it would wait indefinitely.
    dravmok::testing::UnwrittenFifo pipe (settingsFile());
    ASSERT_TRUE (pipe.wasMade());
    // The file's identity is recorded so a replacement of the pipe can be detected.
    const auto before = dravmok::testing::identityOf (settingsFile());
    open();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 848, 640));

    surface().applyPercent (150, true);
    tick();
    tick();
    EXPECT_EQ (surface().getKnownPercent(), 150);
    // Saving refuses the non-regular file instead of replacing it with a regular one.
    EXPECT_FALSE (qorRescale::writeSavedPercent (settingsFile(), 150));
    EXPECT_TRUE (dravmok::testing::identityOf (settingsFile()) == before) << "the pipe was replaced";
    EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_FALSE (pipe.releasedAReader()) << "the settings reader waited for the pipe to be written";
}

// A settings file kept elsewhere behind a link (as dotfile managers do) stays linked; the file it
// leads to takes the new size and keeps its permission bits.
TEST_F (Rescale, ALinkedSettingsFileStaysALinkAndKeepsItsPermissions)
{
    const auto kept = settingsFile().getParentDirectory().getChildFile ("dotfiles/settings.xml");
    // The real file lives in a subfolder with mode 0600, and the settings path is a relative link
    // to it.
    ASSERT_TRUE (dravmok::testing::makeLinkedFile (settingsFile(), kept, percentDocument ("75"), 0600));

    ASSERT_TRUE (qorRescale::writeSavedPercent (settingsFile(), 150));
    // The link still points where it did: it was not replaced by a new regular file.
    EXPECT_EQ (settingsFile().getNativeLinkedTarget(), "dotfiles/settings.xml");
    EXPECT_EQ (qorRescale::readSavedPercent (kept), 150);
    EXPECT_EQ (dravmok::testing::permissionBits (kept), 0600);
    // No temporary file is left beside the link's target.
    EXPECT_EQ (kept.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (Rescale, OpensAtTheSavedSizeWithoutWritingIt)
{
    // 120 is not in the table, so the editor opens at the base size.
    writeSettings (percentDocument ("120"));
    open();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 848, 640));
    close();

    writeSettings (percentDocument ("150"));
    // The modification time shows that opening at the saved size does not rewrite the file.
    const auto before = settingsFile().getLastModificationTime();
    open();
    EXPECT_EQ (editor->getWidth(), 1272);
    EXPECT_EQ (editor->getHeight(), 960);
    // The size stays pending until two ticks see the host at it; then it becomes the known size.
    EXPECT_EQ (surface().getPendingPercent(), 150);

    // Content and corner button scale together; the button sits in the content's corner.
    EXPECT_EQ (surface().getContent()->getTransform(), juce::AffineTransform::scale (1.5f));
    // The button's bounds are in unscaled content coordinates, 36 px from the right and 34 px from
    // the bottom; the shared 1.5 transform moves it into the scaled corner.
    EXPECT_EQ (surface().getResizeButton().getBounds(), juce::Rectangle<int> (812, 606, 28, 28));
    EXPECT_EQ (surface().getResizeButton().getTransform(), juce::AffineTransform::scale (1.5f));
    const auto image = testkit::render (*editor);
    // At 1.5 the 100 px dark cell reaches 150 px, so 145 lies inside it and 155 outside.
    EXPECT_TRUE (testkit::near (testkit::pixel (image, 145, 145), juce::Colours::darkblue));
    EXPECT_TRUE (testkit::near (testkit::pixel (image, 155, 155), juce::Colours::lightgrey));

    tick();
    tick();
    EXPECT_EQ (surface().getPendingPercent(), 0);
    EXPECT_EQ (surface().getKnownPercent(), 150);
    EXPECT_EQ (settingsFile().getLastModificationTime(), before);
}

TEST_F (Rescale, ChoosesTheLargestSizeNotAboveTheRequestThatFitsTheScreen)
{
    open();
    struct Case
    {
        juce::Rectangle<int> userArea; // empty: no screen information
        int request;
        int chosen;
    };
    // Fitting keeps 32 px of width and 72 px of height free: on 1920 x 1000, 150 % would need 960
    // px height but only 928 remain, so 100 is chosen, while 1728 x 1352 leaves 1696 x 1280,
    // exactly 200 %. An off-table request becomes 100, and when nothing fits the smallest size is
    // used anyway.
    const std::vector<Case> cases {
        { {}, 200, 200 },
        { {}, 120, 100 },
        { { 0, 0, 1920, 1000 }, 200, 100 }, // 928 x 100 < 150 x 640
        { { 0, 0, 1920, 1000 }, 150, 100 },
        { { 0, 0, 1920, 1000 }, 100, 100 },
        { { 0, 0, 1920, 1000 }, 75, 75 },
        { { 0, 0, 1920, 1000 }, 33, 100 },
        { { 0, 0, 1920, 1200 }, 200, 150 },
        { { 0, 0, 1728, 1352 }, 200, 200 }, // exactly enough
        { { 0, 0, 1727, 1352 }, 200, 150 },
        { { 0, 0, 400, 300 }, 200, 75 },    // nothing fits: the smallest anyway
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.request) + " on " + c.userArea.toString());
        // The override lasts one case; without it the screen is unknown and any table size fits.
        std::optional<qorRescale::ScopedUserAreaOverride> screen;
        if (! c.userArea.isEmpty())
            screen.emplace (c.userArea);

        surface().applyPercent (c.request, false);
        EXPECT_EQ (surface().getPendingPercent(), c.chosen);
        // Integer arithmetic: 75 * 848 / 100 gives 636.
        EXPECT_EQ (editor->getWidth(), c.chosen * 848 / 100);
        EXPECT_EQ (editor->getHeight(), c.chosen * 640 / 100);
    }
}

TEST_F (Rescale, ARowClickSavesOnlyOnceTheHostHasHadTheSizeForTwoTicks)
{
    open();
    tick();
    tick();
    ASSERT_EQ (surface().getKnownPercent(), 100);

    surface().showMenu();
    EXPECT_EQ (rowTexts(), (std::vector<juce::String> { "75%", "100% selected", "150%", "200%" }));
    // The fade-in takes 250 ms, after which the menu is in state 2, fully shown.
    clock.advance (250);
    ASSERT_EQ (surface().getMenuState(), 2);

    testkit::Mouse mouse (*window);
    auto& row150 = *surface().getMenu()->rows[2];
    // A row click requests the size at once and starts the fade-out; the host follows to 1272.
    mouse.click (testkit::centreIn (row150, host));
    EXPECT_EQ (surface().getMenuState(), 3);
    EXPECT_EQ (surface().getPendingPercent(), 150);
    EXPECT_EQ (host.getWidth(), 1272);

    // The menu fades on 16 ms ticks, and every tick also checks the window's size.
    surface().timerCallback();
    // One check has seen the host at the new size, which is not yet enough to save.
    EXPECT_FALSE (settingsFile().exists());
    surface().timerCallback();
    // The second check in a row confirms the size and saves it.
    EXPECT_EQ (qorRescale::readSavedPercent (settingsFile()), 150);
    EXPECT_EQ (surface().getKnownPercent(), 150);
    clock.advance (250);
    EXPECT_EQ (surface().getMenuBox(), nullptr); // faded out and closed
}

TEST_F (Rescale, ARefusedSizeIsGivenUpAfter1500MsAndTheOldSizeAskedForAgain)
{
    open();
    tick();
    tick();
    ASSERT_EQ (surface().getKnownPercent(), 100);

    // The host now keeps its old size, so the request cannot be confirmed.
    host.accepts = false;
    surface().applyPercent (150, true);
    // The editor itself resizes at once; only the host refuses.
    EXPECT_EQ (editor->getWidth(), 1272);

    // 1400 ms in, the request is still pending.
    clock.advance (1400, 200);
    EXPECT_EQ (surface().getPendingPercent(), 150);
    surface().showMenu(); // a pending request keeps the menu shut
    EXPECT_EQ (surface().getMenuBox(), nullptr);

    // Passing 1500 ms gives the request up, and the editor returns to the last known size without
    // saving.
    clock.advance (100, 100);
    EXPECT_EQ (surface().getPendingPercent(), 0);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 848, 640));
    EXPECT_EQ (surface().getKnownPercent(), 100);
    EXPECT_FALSE (settingsFile().exists());

    host.accepts = true;
    tick();
    // The restored size is already the known one, so nothing new becomes pending.
    EXPECT_EQ (surface().getKnownPercent(), 100);
    EXPECT_EQ (surface().getPendingPercent(), 0);
}

TEST_F (Rescale, MenuListsOnlyFittingSizesAndKeepsItsRows)
{
    open();
    tick();
    tick();

    {
        qorRescale::ScopedUserAreaOverride screen ({ 0, 0, 1920, 1000 });
        surface().showMenu();
        // On 1920 x 1000 only 75 and 100 fit, so only those rows are listed.
        EXPECT_EQ (rowTexts(), (std::vector<juce::String> { "75%", "100% selected" }));
        auto* firstRow = surface().getMenu()->rows[0].get();
        auto* box = surface().getMenuBox();
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (box->isCurrentlyModal (false));
        // The 80 x 72 box sits left of the corner button and above the bottom edge: x = 848 - 36 -
        // 84 = 728, y = 640 - 72 - 8 = 560.
        EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (848 - 36 - 84, 640 - 72 - 8, 80, 72));
        // The corner button looks held while the menu is open.
        EXPECT_TRUE (surface().getResizeButton().isHeld());
        clock.advance (250);
        EXPECT_EQ (surface().getMenuState(), 2);
        EXPECT_EQ (box->getAlpha(), 1.0f);

        // Escape fades the menu out over 250 ms; the box leaves the modal state through a posted message.
        EXPECT_TRUE (testkit::pressKey (*firstRow, juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (surface().getMenuState(), 3);
        testkit::pumpMessages();
        EXPECT_FALSE (box->isCurrentlyModal (false));
        clock.advance (112);
        // 112 ms into the 250 ms fade-out, the alpha is near one half.
        EXPECT_NEAR (box->getAlpha(), 0.5f, 0.08f);

        // Opened again before the fade ends: the same rows come back.
        surface().showMenu();
        // Reopening during the fade-out reuses the same rows and restarts the fade-in in state 1.
        EXPECT_EQ (surface().getMenu()->rows[0].get(), firstRow);
        EXPECT_EQ (surface().getMenuState(), 1);
        // Closed at once so the next block starts without a menu.
        surface().closeMenuNow();
    }

    {
        qorRescale::ScopedUserAreaOverride screen ({ 0, 0, 400, 300 });
        surface().showMenu();
        // Even when nothing fits, the smallest row is listed, disabled.
        EXPECT_EQ (rowTexts(), (std::vector<juce::String> { "75% disabled" }));
        testkit::Mouse mouse (*window);
        mouse.click (testkit::centreIn (*surface().getMenu()->rows[0], host));
        // Clicking a disabled row requests nothing.
        EXPECT_EQ (surface().getPendingPercent(), 0);

        // A click outside the menu closes it.
        mouse.click ({ 10.0f, 10.0f });
        EXPECT_EQ (surface().getMenuState(), 3);
        clock.advance (250);
        EXPECT_EQ (surface().getMenuBox(), nullptr);
        EXPECT_EQ (surface().getMenuState(), 0);
    }
}

TEST_F (Rescale, CornerButtonOpensTheMenuAndAClickOutsideClosesIt)
{
    open();
    tick();
    tick();
    testkit::Mouse mouse (*window);
    const auto corner = testkit::centreIn (surface().getResizeButton(), host);

    // Another modal component (a dialog) keeps the menu shut.
    {
        juce::Component dialog;
        host.addAndMakeVisible (dialog);
        dialog.enterModalState (false);
        surface().showMenu();
        EXPECT_EQ (surface().getMenuBox(), nullptr);
        dialog.exitModalState (0);
    }

    // With no other component modal, a click on the corner button opens the menu.
    mouse.click (corner);
    EXPECT_EQ (surface().getMenuState(), 1);
    EXPECT_TRUE (surface().getResizeButton().isHeld());
    clock.advance (250);
    EXPECT_EQ (surface().getMenuState(), 2);

    // The menu is modal: the click on the corner button reaches the menu as a click outside it.
    mouse.click (corner);
    EXPECT_EQ (surface().getMenuState(), 3);
    // Closing the menu releases the button's held look.
    EXPECT_FALSE (surface().getResizeButton().isHeld());
    // Runs the posted modal exit, so the next click reaches the button again.
    testkit::pumpMessages();
    clock.advance (250);
    EXPECT_EQ (surface().getMenuBox(), nullptr);

    mouse.click (corner);
    // A third click on the button opens the menu again.
    EXPECT_EQ (surface().getMenuState(), 1);
}

TEST_F (Rescale, ASizeThatStopsFittingShrinksOnceWithoutSaving)
{
    writeSettings (percentDocument ("200"));
    open();
    tick();
    tick();
    // With the screen unknown, the saved 200 fits and is applied.
    ASSERT_EQ (surface().getKnownPercent(), 200);

    {
        // The window moved to a smaller screen, and the host does not follow the shrink.
        qorRescale::ScopedUserAreaOverride screen ({ 0, 0, 1920, 1000 });
        host.accepts = false;
        tick();
        // On the smaller screen 200 no longer fits, so one tick asks for the largest size that
        // does, 100.
        EXPECT_EQ (surface().getPendingPercent(), 100);
        clock.advance (1600, 200);
        // The refused shrink is given up and the known size stays 200.
        EXPECT_EQ (surface().getPendingPercent(), 0);
        EXPECT_EQ (surface().getKnownPercent(), 200);

        // Reduced once only: no further requests while the size still does not fit.
        clock.advance (3000, 200);
        EXPECT_EQ (surface().getPendingPercent(), 0);
        // The editor went back to the known 200 %, twice 848.
        EXPECT_EQ (editor->getWidth(), 1696);
    }

    // Once the size fitted again, the next misfit shrinks again, and the shrink is not saved.
    host.accepts = true;
    tick();
    qorRescale::ScopedUserAreaOverride screen ({ 0, 0, 1920, 1000 });
    tick();
    EXPECT_EQ (surface().getPendingPercent(), 100);
    tick();
    tick();
    EXPECT_EQ (surface().getKnownPercent(), 100);
    EXPECT_EQ (host.getWidth(), 848);
    // The saved choice is still 200: the shrink for the screen was not written.
    EXPECT_EQ (qorRescale::readSavedPercent (settingsFile()), 200);
}

TEST_F (Rescale, AWrapperScaleOnTheOuterEditorIsSeenThrough)
{
    open();
    tick();
    tick();
    host.accepts = false;

    // The wrapper scales the outer editor by 2: the host window is twice as large.
    editor->setScaleFactor (2.0f);
    // With scale 2 on the outer editor, 1696 x 1280 in the host is 100 %, and 848 x 640 matches no
    // table size, reported as 0.
    host.setSize (1696, 1280);
    EXPECT_EQ (surface().getCurrentPercent(), 100);
    host.setSize (848, 640);
    EXPECT_EQ (surface().getCurrentPercent(), 0);

    qorRescale::ScopedUserAreaOverride screen ({ 0, 0, 1920, 1100 }); // 1028 x 100 < 100 x 640 x 2
    // Fitting counts the wrapper scale: 100 % needs 1280 px height where 1028 remain, while 75 %
    // needs 960.
    EXPECT_FALSE (surface().percentFitsScreen (100));
    EXPECT_TRUE (surface().percentFitsScreen (75));
}

TEST_F (Rescale, AFailedSaveStillKeepsTheNewSize)
{
    settingsFile().getParentDirectory().getParentDirectory().createDirectory();
    // A plain file takes the settings folder's place, so every save fails.
    ASSERT_TRUE (settingsFile().getParentDirectory().replaceWithText ("in the way"));
    open();
    surface().applyPercent (150, true);
    tick();
    tick();
    EXPECT_EQ (surface().getKnownPercent(), 150);
    // The saved percent reports the choice even though the file could not be written.
    EXPECT_EQ (surface().getSavedPercent(), 150);
    EXPECT_EQ (settingsFile().getParentDirectory().loadFileAsString(), "in the way");
    settingsFile().getParentDirectory().deleteFile();
}

TEST_F (Rescale, ContentThatResizesItselfKeepsItsSizeChoice)
{
    writeSettings (percentDocument ("150"));
    open();
    tick();
    tick();
    surface().showMenu();

    // The content changes its own base size while the menu is open: the menu closes and the editor
    // follows at the same 150 %, 900 x 1.5 = 1350 and 700 x 1.5 = 1050.
    surface().getContent()->setSize (900, 700);
    EXPECT_EQ (surface().getMenuBox(), nullptr);
    EXPECT_EQ (editor->getWidth(), 1350);
    EXPECT_EQ (editor->getHeight(), 1050);
    EXPECT_EQ (surface().getContent()->getTransform(), juce::AffineTransform::scale (1.5f));
    // The button keeps its 36 px and 34 px offsets from the new content corner.
    EXPECT_EQ (surface().getResizeButton().getBounds(), juce::Rectangle<int> (864, 666, 28, 28));
    tick();
    tick();
    EXPECT_EQ (surface().getKnownPercent(), 150);
}

TEST_F (Rescale, OuterEditorPassesHostQueriesToTheContent)
{
    open();
    // The content passed to the editor in open, reached through the surface.
    auto& content = *static_cast<StandInContent*> (surface().getContent());
    juce::Label control;
    // The outer editor answers with the content's fixed 7.
    EXPECT_EQ (editor->getControlParameterIndex (control), 7);

    struct Context : juce::AudioProcessorEditorHostContext
    {
        std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::AudioProcessorParameter*) const override
        {
            return {};
        }
    } context;
    editor->setHostContext (&context);
    // Setting the host context does not reach the content at once.
    EXPECT_EQ (content.getHostContext(), nullptr);
    editor->timerCallback();
    // The editor's next timer callback passes the context on to the content.
    EXPECT_EQ (content.getHostContext(), &context);
}

TEST_F (Rescale, ClosingWithTheMenuFadingIsSafe)
{
    open();
    tick();
    tick();
    surface().showMenu();
    clock.advance (100);
    surface().hideMenu(); // posts the modal exit
    // The editor is destroyed while the posted modal exit is still queued; pumping afterwards must
    // leave no component modal.
    close();
    testkit::pumpMessages();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

//==============================================================================
TEST (RescalePainting, MenuRowsShowSelectionHoverAndText)
{
    testkit::TestClock clock;
    // A row built on its own, with its percent and font, outside any Menu.
    Surface::Row row (150, rowFont());
    row.setBounds (0, 0, 80, 32);
    // Marks it as the first row, so its top corners are rounded.
    row.isFirst = true;
    row.selected = true;

    auto image = testkit::render (row);
    // The selection mark at x 10 is drawn in the accent colour, while x 5 stays clear before any
    // hover.
    EXPECT_TRUE (testkit::near (testkit::pixel (image, 10, 15), juce::Colour (0xffd366ac)));
    EXPECT_EQ (testkit::pixel (image, 5, 15).getAlpha(), 0);
    const auto text = testkit::inkBounds (image.getClippedImage ({ 20, 0, 60, 32 }), juce::Colours::transparentBlack);
    EXPECT_FALSE (text.isEmpty());

    // Hover fades in over 250 ms: half way after 125 ms.
    clock.addTimer (row);
    // A hand-built MouseEvent over the row starts the hover fade.
    row.mouseEnter ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0, &row, &row, {}, {}, {}, 0, false });
    clock.advance (128);
    // 128 ms of the 250 ms fade gives about half.
    EXPECT_NEAR (row.hover, 0.5f, 0.05f);
    clock.advance (200);
    EXPECT_EQ (row.hover, 1.0f);
    image = testkit::render (row);
    // At full hover the row is filled, x 5 included.
    EXPECT_TRUE (testkit::near (testkit::pixel (image, 5, 15), juce::Colour (0xff4c4c4c)));
    EXPECT_TRUE (testkit::near (testkit::pixel (image, 40, 31), juce::Colour (0xff4c4c4c))); // square bottom corners
    EXPECT_EQ (testkit::pixel (image, 0, 0).getAlpha(), 0);                                 // round top corners

    // A Menu on its own paints its body colour and leaves its corners clear.
    Surface::Menu menu;
    menu.setSize (80, 72);
    image = testkit::render (menu);
    EXPECT_TRUE (testkit::near (testkit::pixel (image, 40, 36), juce::Colour (0xff383838)));
    EXPECT_EQ (testkit::pixel (image, 0, 0).getAlpha(), 0);
}

TEST (RescalePainting, CornerButtonBrightensWhileHeld)
{
    testkit::TestClock clock;
    Surface::ResizeButton button;
    button.setBounds (0, 0, 28, 28);
    clock.addTimer (button);

    // The highest alpha over the whole button, as a measure of how bright its drawing is.
    auto brightest = [&] {
        const auto image = testkit::render (button);
        int alpha = 0;
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 28; ++x)
                alpha = juce::jmax (alpha, (int) testkit::pixel (image, x, y).getAlpha());
        return alpha;
    };

    const int resting = brightest();
    // At rest the brightest pixel is about 72 % alpha.
    EXPECT_NEAR (resting, 0.72 * 255, 12);
    EXPECT_EQ (testkit::pixel (testkit::render (button), 2, 2).getAlpha(), 0); // inset by 6

    // Holding drives the hover value up to 1 within 256 ms, after which the button's timer stops.
    button.setHeld (true);
    clock.advance (256);
    EXPECT_EQ (button.getHover(), 1.0f);
    EXPECT_GT (brightest(), resting + 40);
    EXPECT_FALSE (button.isTimerRunning());
}

TEST (RescalePainting, JoinedUnderlayPaintsSeamsOnlyBetweenNeighbours)
{
    juce::Component a, b, c, d, e;
    a.setBounds (10, 10, 40, 20);
    b.setBounds (50, 10, 40, 20);  // joins a
    c.setBounds (100, 10, 40, 20); // gap after b
    d.setBounds (140, 12, 40, 20); // joins c sideways but sits lower
    e.setBounds (200, 40, 40, 20);

    qorRescale::JoinedUnderlay underlay;
    underlay.setBounds (0, 0, 260, 80);
    // A seam appears only where the two members of a pair touch edge to edge at the same height: c
    // and d differ in height, e has no partner, so only a and b give the 2 px strip at x 49 over
    // their 20 px height.
    underlay.setPairs ({ &a, &b }, { &c, &d }, { &e, nullptr }, juce::Colour (0xffff0000));
    bool self = true, children = true;
    // The underlay passes every click through to whatever lies beneath it.
    underlay.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    const auto image = testkit::render (underlay);
    EXPECT_EQ (testkit::inkBounds (image, juce::Colours::transparentBlack), juce::Rectangle<int> (49, 10, 2, 20));
}

//==============================================================================
TEST (RealWindowRescale, FitsTheRealDisplay)
{
    SKIP_WITHOUT_REAL_DISPLAY();
    // Outside the fixture, this test clears and writes the settings itself.
    settingsFile().getParentDirectory().deleteRecursively();
    writeSettings (percentDocument ("200"));

    dravmok::testing::ParameterHost processor;
    StandInHost host;
    qorRescale::Editor editor (processor, std::make_unique<StandInContent> (processor), "dravMOK",
                               rowFont());
    host.setSize (editor.getWidth(), editor.getHeight());
    host.addAndMakeVisible (editor);
    testkit::RealWindow window (host, { 0, 0, host.getWidth(), host.getHeight() });
    testkit::pumpMessages (50);

    auto& surface = editor.getSurface();
    // The display under the surface decides which sizes fit.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (surface.getScreenBounds());
    ASSERT_NE (display, nullptr);
    const auto user = display->userArea;
    for (int p : qorRescale::sizeTable)
    {
        // The expected rule keeps 32 px of width and 72 px of height free; the rest must hold the
        // percent of 848 x 640.
        const bool expected = (user.getWidth() - 32) * 100 >= p * 848 && (user.getHeight() - 72) * 100 >= p * 640;
        EXPECT_EQ (surface.percentFitsScreen (p), expected) << p << "% on " << user.toString();
    }

    // Opened at 200 on a screen where it does not fit: reduced to the largest size that does.
    EXPECT_TRUE (testkit::pumpUntil ([&] { return surface.getPendingPercent() == 0 && surface.getKnownPercent() != 0; }));
    // 75 stands for the case where nothing fits, when the smallest size is used.
    int largestFitting = 75;
    for (int p : qorRescale::sizeTable)
        if (surface.percentFitsScreen (p))
            largestFitting = p;
    EXPECT_EQ (surface.getKnownPercent(), largestFitting);
    // The shrink to the display is not saved: the file still holds 200.
    EXPECT_EQ (qorRescale::readSavedPercent (settingsFile()), 200);
    settingsFile().getParentDirectory().deleteRecursively();
}
} // namespace
