/*
 * Tests for the shortcut preference file and the broadcast between open editors: reading and
 * writing the one-line file for a given name, and passing a new setting from one subscribed
 * instance to the others. Reading accepts only "1\n" or "0\n" and is expected to set the flag to 3
 * or 2, leaving it untouched otherwise. Writing sets the flag whether or not the file write
 * succeeds. Broadcasts reach only subscriptions with the same name and wrapper type, never the
 * sender, and must cope with callbacks that destroy other subscribers.
 */
#include "toolkit/ShortcutPreference.h"

#include "support/FileKinds.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using juce::AudioProcessor;

// Every file test uses the preference file for "dravMOK", so the fixture can wipe its parent
// folder.
juce::File preferenceFile() { return qorUiShortcuts::getPreferenceFile ("dravMOK"); }

void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// The size is passed explicitly so that a case like "\0\n" keeps both bytes instead of stopping at
// the NUL.
juce::MemoryBlock bytesOf (const char* text, size_t size) { return juce::MemoryBlock (text, size); }

class ShortcutPreferenceFile : public ::testing::Test
{
protected:
    // Deleting the whole parent folder before and after each test removes files, links, pipes and
    // folders left by earlier cases.
    void SetUp() override { preferenceFile().getParentDirectory().deleteRecursively(); }
    void TearDown() override { preferenceFile().getParentDirectory().deleteRecursively(); }
};

TEST_F (ShortcutPreferenceFile, LivesInTheMakersFolderUnderTheConfigurationFolder)
{
    const juce::File config (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
    // The fixture deletes this folder recursively, so the test insists that the configuration path
    // points into the test home before anything else runs.
    ASSERT_TRUE (config.getFullPathName().startsWith ("/tmp/dravmok-test-home"));
    EXPECT_EQ (preferenceFile(), config.getChildFile ("qorNIX/Rescale-dravMOK-Shortcuts.pref"));
}

TEST_F (ShortcutPreferenceFile, OnlyExactlyADigitAndALineFeedIsRead)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool accepted;
        int flag;
    };
    // The flag starts at 1 in every case, so a rejected file must leave it at 1 while the two
    // accepted forms move it to 3 or 2.
    const std::vector<Case> cases {
        { "on", bytesOf ("1\n", 2), true, 3 },
        { "off", bytesOf ("0\n", 2), true, 2 },
        { "carriage return", bytesOf ("1\r\n", 3), false, 1 },
        { "digit alone", bytesOf ("1", 1), false, 1 },
        { "two line feeds", bytesOf ("1\n\n", 3), false, 1 },
        { "other digit", bytesOf ("2\n", 2), false, 1 },
        { "letter", bytesOf ("y\n", 2), false, 1 },
        { "nul byte", bytesOf ("\0\n", 2), false, 1 },
        { "empty", {}, false, 1 },
        { "long garbage", juce::MemoryBlock (100000, true), false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case overwrites the same file, so cases do not depend on one another's leftovers.
        writeBytes (preferenceFile(), c.bytes);
        std::atomic<int> flag { 1 };
        EXPECT_EQ (qorUiShortcuts::readPreference (flag, "dravMOK"), c.accepted);
        EXPECT_EQ (flag.load(), c.flag);
    }
}

TEST_F (ShortcutPreferenceFile, MissingOrUnreadableFileLeavesTheFlag)
{
    std::atomic<int> flag { 0 };
    EXPECT_FALSE (qorUiShortcuts::readPreference (flag, "dravMOK"));
    // A directory at the file's path exists but cannot be read as a file, so the read must fail
    // without touching the flag.
    ASSERT_TRUE (preferenceFile().createDirectory().wasOk()); // a folder where the file should be
    EXPECT_FALSE (qorUiShortcuts::readPreference (flag, "dravMOK"));
    EXPECT_EQ (flag.load(), 0);

    // Another product's file is not ours.
    writeBytes (qorUiShortcuts::getPreferenceFile ("other"), bytesOf ("1\n", 2));
    // Reading looks only at the file for its own name, so a valid "1\n" written for "other" is not
    // picked up by "dravMOK2".
    EXPECT_FALSE (qorUiShortcuts::readPreference (flag, "dravMOK2"));
    EXPECT_EQ (flag.load(), 0);
}

TEST_F (ShortcutPreferenceFile, APipeThatNobodyWritesIsRefusedWithoutWaiting)
{
    // The test expects the read to give up on a pipe that nobody writes; the failure message says
    // it must not wait for data.
    dravmok::testing::UnwrittenFifo pipe (preferenceFile());
    ASSERT_TRUE (pipe.wasMade());
    std::atomic<int> flag { 1 };
    EXPECT_FALSE (qorUiShortcuts::readPreference (flag, "dravMOK"));
    EXPECT_EQ (flag.load(), 1);
    EXPECT_FALSE (pipe.releasedAReader()) << "the reader waited for the pipe to be written";
}

// A preference file kept elsewhere behind a link stays linked and keeps its permission bits.
TEST_F (ShortcutPreferenceFile, ALinkedFileStaysALinkAndKeepsItsPermissions)
{
    const auto kept = preferenceFile().getParentDirectory().getChildFile ("dotfiles/shortcuts");
    // The link points at a file in a sibling folder that holds "0\n" with mode 0600, so a write
    // that replaced the link with a new file would be detected.
    ASSERT_TRUE (dravmok::testing::makeLinkedFile (preferenceFile(), kept, "0\n", 0600));

    std::atomic<int> flag { 2 };
    ASSERT_TRUE (qorUiShortcuts::writePreference (flag, preferenceFile(), true));
    // The link keeps its relative target, which shows the write went through the link rather than
    // replacing it.
    EXPECT_EQ (preferenceFile().getNativeLinkedTarget(), "dotfiles/shortcuts");
    EXPECT_EQ (kept.loadFileAsString(), "1\n");
    EXPECT_EQ (dravmok::testing::permissionBits (kept), 0600);
    // Only the target file is left beside it, so no temporary file stays in the linked folder.
    EXPECT_EQ (kept.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (ShortcutPreferenceFile, WriteStoresTwoBytesAndReadsBack)
{
    // Alternating true, false, true makes each write replace a file that held the other value.
    for (const bool on : { true, false, true })
    {
        std::atomic<int> flag { 0 };
        ASSERT_TRUE (qorUiShortcuts::writePreference (flag, preferenceFile(), on));
        EXPECT_EQ (flag.load(), on ? 3 : 2);

        juce::MemoryBlock stored;
        ASSERT_TRUE (preferenceFile().loadFileAsData (stored));
        EXPECT_EQ (stored, bytesOf (on ? "1\n" : "0\n", 2));

        std::atomic<int> reader { 0 };
        EXPECT_TRUE (qorUiShortcuts::readPreference (reader, "dravMOK"));
        // A fresh reader must reach the same flag value that the write set, 3 after "1\n" and 2
        // after "0\n".
        EXPECT_EQ (reader.load(), flag.load());
    }

    // Nothing but the file itself is left in the folder, hidden temporary files included.
    EXPECT_EQ (preferenceFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// The flag must follow the requested value even when the file cannot be stored: 2 becomes 3, then
// 3 becomes 2, then 2 becomes 3 again.
TEST_F (ShortcutPreferenceFile, FailedWriteStillSetsTheFlagAndKeepsTheOldFile)
{
    // A file where the maker's folder should be: the folder cannot be created.
    const auto folder = preferenceFile().getParentDirectory();
    folder.getParentDirectory().createDirectory();
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    std::atomic<int> flag { 2 };
    EXPECT_FALSE (qorUiShortcuts::writePreference (flag, preferenceFile(), true));
    EXPECT_EQ (flag.load(), 3);
    EXPECT_EQ (folder.loadFileAsString(), "not a folder");
    folder.deleteFile();

    // A folder in the file's place: the replace fails and the folder stays as it was.
    ASSERT_TRUE (preferenceFile().getChildFile ("inside").create().wasOk());
    EXPECT_FALSE (qorUiShortcuts::writePreference (flag, preferenceFile(), false));
    EXPECT_EQ (flag.load(), 2);
    EXPECT_TRUE (preferenceFile().getChildFile ("inside").existsAsFile());
    // The maker's folder still holds just the directory that blocked the write, so a failed
    // replace leaves nothing behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // A default-constructed File has no path, yet the flag is still set.
    EXPECT_FALSE (qorUiShortcuts::writePreference (flag, juce::File(), true));
    EXPECT_EQ (flag.load(), 3);
}

//==============================================================================
struct Instance
{
    // Starts at 1 so a test can tell an instance that heard a broadcast (3 or 2) from one that did
    // not.
    std::atomic<int> flag { 1 };
    // Counts callback runs, so the tests can check that the sender is skipped and that each
    // receiver is called once per broadcast.
    int calls = 0;
    qorUiShortcuts::Subscription subscription;

    void subscribe (const juce::String& product, int wrapper)
    {
        subscription.subscribe (&flag, product, wrapper, [this] { ++calls; });
    }
};

// Three matching VST3 instances plus three that must not match: a different name, a different
// wrapper, and a standalone one that never becomes subscribed.
TEST (ShortcutBroadcast, ReachesEveryOtherInstanceOfTheSameProductAndFormat)
{
    Instance a, b, c, otherProduct, otherFormat, standalone;
    a.subscribe ("dravMOK", AudioProcessor::wrapperType_VST3);
    b.subscribe ("dravMOK", AudioProcessor::wrapperType_VST3);
    c.subscribe ("dravMOK", AudioProcessor::wrapperType_VST3);
    otherProduct.subscribe ("other", AudioProcessor::wrapperType_VST3);
    otherFormat.subscribe ("dravMOK", AudioProcessor::wrapperType_AAX);
    standalone.subscribe ("dravMOK", AudioProcessor::wrapperType_Standalone);
    EXPECT_FALSE (standalone.subscription.isSubscribed());

    qorUiShortcuts::broadcast (&a.flag, "dravMOK", AudioProcessor::wrapperType_VST3, true);
    EXPECT_EQ (a.calls, 0);
    EXPECT_EQ (a.flag.load(), 1);
    for (auto* reached : { &b, &c })
    {
        EXPECT_EQ (reached->calls, 1);
        EXPECT_EQ (reached->flag.load(), 3);
    }
    for (auto* untouched : { &otherProduct, &otherFormat, &standalone })
    {
        EXPECT_EQ (untouched->calls, 0);
        EXPECT_EQ (untouched->flag.load(), 1);
    }

    // Sent from c with false: a and b move to 2, while c, being the sender, keeps its 3.
    qorUiShortcuts::broadcast (&c.flag, "dravMOK", AudioProcessor::wrapperType_VST3, false);
    EXPECT_EQ (a.flag.load(), 2);
    EXPECT_EQ (b.flag.load(), 2);
    EXPECT_EQ (c.flag.load(), 3);
    EXPECT_EQ (b.calls, 2);
    EXPECT_EQ (c.calls, 1);

    // An instance whose editor closed hears nothing more.
    b.subscription.unsubscribe();
    qorUiShortcuts::broadcast (&a.flag, "dravMOK", AudioProcessor::wrapperType_VST3, true);
    EXPECT_EQ (b.calls, 2);
    EXPECT_EQ (b.flag.load(), 2);
    EXPECT_EQ (c.flag.load(), 3);
}

TEST (ShortcutBroadcast, EditorsClosingDuringTheBroadcastAreSafe)
{
    const int vst3 = AudioProcessor::wrapperType_VST3;
    auto first = std::make_unique<Instance>();
    auto second = std::make_unique<Instance>();
    auto third = std::make_unique<Instance>();
    auto fourth = std::make_unique<Instance>();
    int closings = 0;

    // Each instance that hears the broadcast closes its own editor and one more.
    auto closeOthers = [&] (std::unique_ptr<Instance>& self, std::unique_ptr<Instance>& other)
    {
        // The callback resets the test's own pointers; resetting one that is already null does
        // nothing.
        return [&] {
            ++closings;
            self.reset();
            other.reset();
        };
    };
    first->subscribe ("dravMOK", vst3);
    second->subscription.subscribe (&second->flag, "dravMOK", vst3, closeOthers (second, fourth));
    third->subscription.subscribe (&third->flag, "dravMOK", vst3, closeOthers (third, second));
    fourth->subscription.subscribe (&fourth->flag, "dravMOK", vst3, closeOthers (fourth, third));

    // Whichever subscriber runs first destroys two of the three, and the one left closes itself:
    // with second first, second and fourth go, then third closes itself and second stays null.
    // That gives exactly two closings in any order.
    qorUiShortcuts::broadcast (&first->flag, "dravMOK", vst3, true);

    // Two callbacks close all three; none runs for an instance already gone.
    EXPECT_EQ (closings, 2);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->calls, 0);
    EXPECT_EQ (first->flag.load(), 1);
    EXPECT_TRUE (second == nullptr && third == nullptr && fourth == nullptr);

    first.reset();
    second.reset();
    third.reset();
    fourth.reset();
    // With every instance gone, a broadcast with a null sender and no subscribers must simply
    // return.
    qorUiShortcuts::broadcast (nullptr, "dravMOK", vst3, false);
}
} // namespace
