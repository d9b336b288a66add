/*
 * Tests the user-preset save path of PresetManager: name sanitising, writing the live parameter
 * state as an XML .qor file in the user folder, loading it back, and a distinct status code for
 * each failure point of the write. A save writes a temporary file and then replaces the target
 * with it, and the checks require that the temporary file never stays behind. Each fixture test
 * gets a fresh scratch folder, a parameter host and a manager built on both. Cases that need a
 * denied permission or a file-size limit run in a child through runInChild and are skipped when it
 * returns cannotRunInChild.
 */
#include "core/ParameterDocument.h"
#include "core/PresetManager.h"
#include "PresetTestSupport.h"
#include "support/FileKinds.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace dravmok;
using dravmok::testing::ParameterHost;
using dravmok::testing::ScratchFolder;
using dravmok::testing::runInChild;

namespace
{
// Message given for every name refused for its content rather than for being empty.
constexpr const char* refused = "This preset name can't be used. Please choose another name.";
constexpr int cannotRun = dravmok::testing::cannotRunInChild;

class UserPresetSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scratch folder must be reachable by an unprivileged child.
        chmod (scratch.get().getFullPathName().toRawUTF8(), 0755);
        // The user folder is read back from the manager, not built by the test.
        manager = std::make_unique<PresetManager> (host.state, "dravMOK", scratch.get());
        user = manager->getUserFolder();
    }

    // Members are destroyed in reverse order, so the manager goes before the host and the folder
    // it was built from.
    ScratchFolder scratch;
    ParameterHost host;
    std::unique_ptr<PresetManager> manager;
    juce::File user;
};
} // namespace

TEST (PresetNames, SanitiserTable)
{
    // Names are trimmed, lose a trailing .qor in any case, turn separators and reserved characters
    // into single spaces, and lose trailing dots and spaces. The result is capped at 36
    // characters, not bytes: 40 Ä become 36. The 35 digits with ".  .xyz" are cut to the digits
    // plus a dot, and that dot is then stripped.
    const std::pair<const char*, const char*> accepted[] = {
        { "  My Sound.QOR  ", "My Sound" },
        { "a/b:c", "a b c" },
        { "x. . .", "x" },
        { "tab\there", "tab here" },
        { "many     spaces", "many spaces" },
        { "q\"*<>?\\|z", "q z" },
        { "COM0", "COM0" },
        { "COM10", "COM10" },
        { "CONSOLE", "CONSOLE" },
        { "My CON", "My CON" },
        { ".hidden", ".hidden" },
        { "~tilde", "~tilde" },
        { "Ünïcödé ✓", "Ünïcödé ✓" },
        { "0123456789012345678901234567890123456789", "012345678901234567890123456789012345" },
        { "01234567890123456789012345678901234.  .xyz", "01234567890123456789012345678901234" },
        { "ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ", "ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ" },
    };
    for (const auto& [raw, expected] : accepted)
    {
        juce::String clean, message;
        EXPECT_TRUE (PresetManager::sanitisePresetName (juce::String::fromUTF8 (raw), clean, message)) << raw;
        EXPECT_EQ (clean, juce::String::fromUTF8 (expected)) << raw;
        EXPECT_TRUE (message.isEmpty());
    }

    // Blank names get the empty-name message. Names that reduce to dots, contain "..", or are
    // device names, even with an extension, get the refusal message.
    const std::pair<const char*, const char*> refusedNames[] = {
        { "", "Preset name cannot be empty." },
        { "   ", "Preset name cannot be empty." },
        { ".qor", refused }, { "...", refused }, { "..", refused }, { ".", refused }, { "///", refused },
        { "con", refused }, { "Com3", refused }, { "LPT9.txt", refused }, { "aux.backup", refused },
        { "nul", refused }, { "PRN.qor", refused },
        { "a..b", refused }, { "..x", refused }, { "../User", refused },
    };
    for (const auto& [raw, expectedMessage] : refusedNames)
    {
        // Starts as "stale" so the test can show that a refused name clears the output.
        juce::String clean = "stale", message;
        EXPECT_FALSE (PresetManager::sanitisePresetName (raw, clean, message)) << "'" << raw << "'";
        EXPECT_EQ (message, expectedMessage) << raw;
        EXPECT_TRUE (clean.isEmpty());
    }

    EXPECT_TRUE (isReservedDeviceName ("COM1"));
    EXPECT_FALSE (isReservedDeviceName ("COM0"));
    // The check is case-sensitive, and COM0 is not reserved.
    EXPECT_FALSE (isReservedDeviceName ("com1"));   // callers upper-case first
}

TEST_F (UserPresetSave, SavesTheLiveStateAndLoadsBack)
{
    host.setPlain ("mix", 0.35f);
    host.setPlain ("bypassOn", 1.0f);

    juce::String name;
    // The cleaned name comes back under "User/", with status 0 and no message.
    const auto r = manager->saveUserPreset ("  My Sound.QOR  ", name);
    ASSERT_EQ (r.status, 0) << r.message;
    EXPECT_TRUE (r.message.isEmpty());
    EXPECT_EQ (name, "User/My Sound");

    const auto file = user.getChildFile ("My Sound.qor");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    // The file starts with an XML declaration followed by CRLF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (isValidParameterXml (*xml, host.state));
    // The file holds 39 elements and records bypass as it was set live.
    EXPECT_EQ (xml->getNumChildElements(), 39);
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "bypassOn")->getDoubleAttribute ("value"), 1.0);

    EXPECT_TRUE (manager->listPresets().contains ("User/My Sound"));
    host.setPlain ("mix", 0.9f);
    manager->setControlsLocked (false);
    ASSERT_TRUE (manager->loadPresetFile (manager->resolvePresetFile (name)));
    EXPECT_FLOAT_EQ (host.plain ("mix"), 0.35f);

    // Saving again under the same name replaces the file.
    host.setPlain ("mix", 0.6f);
    ASSERT_EQ (manager->saveUserPreset ("My Sound", name).status, 0);
    host.setPlain ("mix", 0.1f);
    ASSERT_TRUE (manager->loadPresetFile (file));
    EXPECT_FLOAT_EQ (host.plain ("mix"), 0.6f);
    // Replacing the file leaves exactly one file in the folder.
    EXPECT_EQ (user.findChildFiles (juce::File::findFiles, false).size(), 1);

    // A name with a leading dot is kept and saved as a dot file.
    ASSERT_EQ (manager->saveUserPreset (".hidden", name).status, 0);
    EXPECT_EQ (name, "User/.hidden");
    EXPECT_TRUE (user.getChildFile (".hidden.qor").existsAsFile());
}

// Overwriting a user preset that is a link to a file kept elsewhere replaces that file: the link
// stays, and so do the file's permission bits.
TEST_F (UserPresetSave, OverwritingALinkedPresetKeepsTheLinkAndThePermissions)
{
    const auto link = user.getChildFile ("Linked.qor");
    const auto kept = scratch / "elsewhere/Linked.qor";
    ASSERT_TRUE (dravmok::testing::makeLinkedFile (link, kept, "old", 0640));

    host.setPlain ("mix", 0.35f);
    juce::String name;
    ASSERT_EQ (manager->saveUserPreset ("Linked", name).status, 0);
    // The link still points at the kept file by the same relative path.
    EXPECT_EQ (link.getNativeLinkedTarget(), kept.getRelativePathFrom (user));
    EXPECT_EQ (dravmok::testing::permissionBits (kept), 0640);
    // Nothing else, such as a temporary file, is left next to the kept file.
    EXPECT_EQ (kept.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    host.setPlain ("mix", 0.9f);
    manager->setControlsLocked (false);
    ASSERT_TRUE (manager->loadPresetFile (kept));
    EXPECT_FLOAT_EQ (host.plain ("mix"), 0.35f);
}

TEST_F (UserPresetSave, RefusedNamesGiveStatusOne)
{
    for (const char* raw : { "", "..", "con", "a..b" })
    {
        juce::String name = "stale";
        const auto r = manager->saveUserPreset (raw, name);
        EXPECT_EQ (r.status, 1) << raw;
        EXPECT_FALSE (r.message.isEmpty());
        // A refused name clears the output name.
        EXPECT_TRUE (name.isEmpty());
    }
    EXPECT_EQ (user.findChildFiles (juce::File::findFiles, false).size(), 0);
    // A device name must not reach the disk anywhere under the preset root.
    EXPECT_FALSE (manager->getPresetRoot().getChildFile ("con.qor").exists());
}

TEST_F (UserPresetSave, FolderThatCannotBeCreatedGivesStatusTwo)
{
    ASSERT_TRUE (user.deleteRecursively());
    // A plain file now stands where the user folder should be, so creating the folder fails.
    ASSERT_TRUE (user.replaceWithText ("a file where the folder should be"));

    juce::String name;
    const auto r = manager->saveUserPreset ("Blocked", name);
    EXPECT_EQ (r.status, 2);
    EXPECT_EQ (r.message, "Failed to create preset parent directory.");
    EXPECT_TRUE (name.isEmpty());
}

TEST_F (UserPresetSave, TargetThatCannotBeReplacedGivesStatusSix)
{
    // A non-empty folder with the preset's file name cannot be replaced by a file.
    const auto target = user.getChildFile ("Stuck.qor");
    ASSERT_TRUE (target.getChildFile ("inside").create().wasOk());

    juce::String name;
    const auto r = manager->saveUserPreset ("Stuck", name);
    EXPECT_EQ (r.status, 6);
    EXPECT_EQ (r.message, "Failed to replace preset target with temporary file.");
    EXPECT_TRUE (target.getChildFile ("inside").existsAsFile());
    EXPECT_EQ (user.findChildFiles (juce::File::findFiles, false).size(), 0) << "temporary file removed";
}

TEST_F (UserPresetSave, ReadOnlyFolderGivesStatusThree)
{
    const auto target = user.getChildFile ("Denied.qor");
    // The status comes back from the child; the parent only sees the target.
    const int status = runInChild (true, [&] { return manager->writePresetFile (target).status; });
    if (status == cannotRun)
        GTEST_SKIP() << "cannot switch to an unprivileged user here";
    EXPECT_EQ (status, 3);
    // A folder that cannot be written gives status 3, and nothing is created.
    EXPECT_FALSE (target.exists());
}

TEST_F (UserPresetSave, UnopenableTemporaryFileGivesStatusFour)
{
    // The target itself is writable, its folder is not: the temporary file cannot be created.
    const auto target = user.getChildFile ("Locked.qor");
    ASSERT_TRUE (target.replaceWithText ("old"));
    // The target stays writable to anyone, but the 0755 folder does not let the child create the
    // temporary file.
    chmod (target.getFullPathName().toRawUTF8(), 0666);

    const int status = runInChild (true, [&] { return manager->writePresetFile (target).status; });
    if (status == cannotRun)
        GTEST_SKIP() << "cannot switch to an unprivileged user here";
    EXPECT_EQ (status, 4);
    EXPECT_EQ (target.loadFileAsString(), "old");
}

TEST_F (UserPresetSave, FailedWriteGivesStatusFiveAndKeepsTheOldPreset)
{
    const auto target = user.getChildFile ("Big.qor");
    ASSERT_TRUE (target.replaceWithText ("old"));

    // A tiny file-size limit makes the write of the temporary file fail part-way.
    const int status = runInChild (false, [&]
    {
        // Once the limit is passed the write fails with an error, because SIGXFSZ is ignored
        // instead of ending the child.
        std::signal (SIGXFSZ, SIG_IGN);
        // A 64-byte soft and hard limit is smaller than a full preset, so the write stops
        // part-way.
        const rlimit limit { 64, 64 };
        if (setrlimit (RLIMIT_FSIZE, &limit) != 0)
            return cannotRun;
        return manager->writePresetFile (target).status;
    });
    if (status == cannotRun)
        GTEST_SKIP() << "cannot limit the file size here";
    EXPECT_EQ (status, 5);
    EXPECT_EQ (target.loadFileAsString(), "old");
    // Only the old preset is left; the partial temporary file is removed.
    EXPECT_EQ (user.findChildFiles (juce::File::findFiles, false).size(), 1) << "temporary file removed";
}

TEST_F (UserPresetSave, PrepareTargetCreatesTheFolder)
{
    ASSERT_TRUE (user.deleteRecursively());
    // Preparing a target creates the missing user folder again and gives status 0.
    EXPECT_EQ (manager->prepareUserPresetTarget (user.getChildFile ("x.qor")).status, 0);
    EXPECT_TRUE (user.isDirectory());
}
