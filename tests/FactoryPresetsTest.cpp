/*
 * Tests the presets shipped inside the binary and the code that installs them on disk. The first
 * tests read each embedded document through shippedPresetTable and findEmbeddedResource, and check
 * its exact text form, its parameter ids and values, and that each preset's name matches its
 * settings. The FactoryInstall fixture builds PresetManager instances over a scratch folder.
 * Building one syncs the shipped presets into qorNIX/dravMOK/Presets and writes a manifest; those
 * tests cover restoring files, deleting stale entries and holding back after a partial or failed
 * sync. The process-wide flags factoryInstallDone and shippedPresetSyncFailed are shared by all
 * managers and reset before each fixture test. The last tests call normaliseManifestPath,
 * isShippedPresetPath and the temporary-file writers directly, covering symbolic links and
 * permission bits.
 */
#include "core/EmbeddedResources.h"
#include "core/ParameterDocument.h"
#include "core/PresetManager.h"
#include "PresetTestSupport.h"
#include "support/FileKinds.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <sys/stat.h>

using namespace dravmok;
using dravmok::testing::ParameterHost;
using dravmok::testing::ScratchFolder;

namespace
{
// Builds the string from the resource's pointer and explicit byte count, so nothing depends on a
// terminating zero byte.
juce::String textOf (const EmbeddedResource& r) { return juce::String::fromUTF8 (r.data, r.size); }

// id -> value text of a shipped document, in file order.
std::vector<std::pair<juce::String, juce::String>> paramsOf (const ShippedPresetEntry& row)
{
    std::vector<std::pair<juce::String, juce::String>> params;
    // Each child element of the document root is taken as one parameter, in document order, so
    // index 0 is the first PARAM line of the file.
    auto xml = juce::parseXML (textOf (findEmbeddedResource (row.resourceName)));
    for (auto* p : xml->getChildIterator())
        params.emplace_back (p->getStringAttribute ("id"), p->getStringAttribute ("value"));
    return params;
}

// Looks a preset up by its path without the extension, e.g. "Factory/Default" matches the row
// "Factory/Default.qor". Throwing makes a renamed or removed preset fail the calling test instead
// of being skipped.
const ShippedPresetEntry& row (const juce::String& relativePath)
{
    for (const auto& r : shippedPresetTable)
        if (relativePath + ".qor" == r.relativePath)
            return r;
    throw std::runtime_error ("no such preset");
}

// Returns the first stored value with this id, parsed as a double. An unknown id throws rather
// than yielding zero, which could otherwise satisfy a bound check by accident.
double value (const ShippedPresetEntry& r, const juce::String& id)
{
    for (const auto& [pid, text] : paramsOf (r))
        if (pid == id)
            return text.getDoubleValue();
    throw std::runtime_error ("no such parameter");
}

// Scales the stored value by 18 and rounds to the nearest integer, e.g. a stored 0.666667 gives
// 12.000006, which rounds to 12.
int divisionIndex (const ShippedPresetEntry& r, const char* id) { return (int) std::lround (value (r, id) * 18.0); }

// Collects preset names within one category, e.g. "Bass/Mono Moon.qor" becomes "Mono Moon": the
// part after the first slash, less its four-character ".qor". The trailing slash in the prefix
// keeps "Bass" from matching a category like "Bass Extra".
juce::StringArray namesIn (const juce::String& category)
{
    juce::StringArray names;
    for (const auto& r : shippedPresetTable)
        if (juce::String (r.relativePath).startsWith (category + "/"))
            names.add (juce::String (r.relativePath).fromFirstOccurrenceOf ("/", false, false).dropLastCharacters (4));
    return names;
}

class FactoryInstall : public ::testing::Test
{
protected:
    // Each test starts as if no manager had run yet in this process, so the first manager made
    // performs the install. The failure flag starts set, so only a sync that completes can clear
    // it.
    void SetUp() override
    {
        factoryInstallDone().store (false);
        shippedPresetSyncFailed().store (true);
    }

    std::unique_ptr<PresetManager> makeManager()
    {
        // The manager works on the host's parameter state, with the scratch folder standing in as
        // the base folder that the preset tree is created under.
        return std::make_unique<PresetManager> (host.state, "dravMOK", scratch.get());
    }

    juce::File root() const { return scratch.get().getChildFile ("qorNIX/dravMOK/Presets"); }
    // The manifest sits at the top of the preset tree, next to the category folders.
    juce::File manifest() const { return root().getChildFile (shippedPresetManifestName); }

    ScratchFolder scratch;
    ParameterHost host;
};
} // namespace

// Checks the exact byte form of every shipped document, not only that it parses.
TEST (FactoryPresets, EveryDocumentHasTheShippedForm)
{
    ParameterHost host;
    std::set<juce::String> bodies;

    for (const auto& r : shippedPresetTable)
    {
        const auto found = findEmbeddedResource (r.resourceName);
        ASSERT_TRUE (found) << r.relativePath;
        const auto text = textOf (found);

        // The header must be exactly this, followed by a single line feed.
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")) << r.relativePath;
        EXPECT_FALSE (text.containsChar ('\r')) << r.relativePath;
        EXPECT_TRUE (text.endsWith ("</DravMOKParams>\n")) << r.relativePath;

        auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr) << r.relativePath;
        EXPECT_TRUE (xml->hasTagName ("DravMOKParams"));
        // Validity is judged against the live parameter layout of a ParameterHost, so a document
        // naming an unknown parameter fails here.
        EXPECT_TRUE (isValidParameterXml (*xml, host.state)) << r.relativePath;

        const auto params = paramsOf (r);
        // 39 entries: bypassOn first, then one entry per tracked parameter in the tracked order,
        // checked by the loop below.
        ASSERT_EQ (params.size(), 39u) << r.relativePath;
        EXPECT_EQ (params[0].first, "bypassOn");
        EXPECT_EQ (params[0].second, "0") << r.relativePath;
        for (int i = 0; i < numTrackedParameters; ++i)
            EXPECT_EQ (params[(size_t) i + 1].first, trackedParameterIds[(size_t) i]) << r.relativePath;

        // Counts the lines that open a PARAM element with exactly two spaces of indent; the count
        // must be 39, one for each parameter.
        int indented = 0;
        for (const auto& line : juce::StringArray::fromLines (text))
            indented += line.startsWith ("  <PARAM id=\"") && ! line.startsWith ("   ") ? 1 : 0;
        EXPECT_EQ (indented, 39) << r.relativePath;

        // Whole texts go into a set, so two identical presets collapse into one entry and the size
        // check below catches them.
        bodies.insert (text);
    }
    EXPECT_EQ (bodies.size(), (size_t) numShippedPresets) << "every preset is distinct";
}

// Every stored value must lie in its parameter's range and sit on one of its steps.
TEST (FactoryPresets, StoredValuesAreLegalParameterValues)
{
    ParameterHost host;
    // These three presets are left out here; their stored values are pinned to exact text by the
    // two tests that follow.
    const std::set<juce::String> exact { "Factory/Default.qor", "Factory/Default Big Quad.qor",
                                          "Creative FX/Underwater Quad.qor" };
    for (const auto& r : shippedPresetTable)
    {
        if (exact.count (r.relativePath) > 0)
            continue;
        for (const auto& [id, text] : paramsOf (r))
        {
            auto* p = host.state.getParameter (id);
            const auto& range = p->getNormalisableRange();
            const float v = (float) text.getDoubleValue();
            EXPECT_GE (v, range.start) << r.relativePath << " " << id;
            EXPECT_LE (v, range.end) << r.relativePath << " " << id;
            // The tolerance grows with the value's size: 1e-4 for 0.25, but 1.2 for a value of
            // 12000.
            EXPECT_NEAR (range.snapToLegalValue (v), v, 1.0e-4f * std::max (1.0f, std::abs (v))) << r.relativePath << " " << id;
        }
    }
}

TEST (FactoryPresets, DefaultHoldsExactlyTheParameterDefaults)
{
    // The defaults as the parameters hold them: declared values snapped to their steps, so
    // "1/4" is 0.6667 rather than 2/3. A fresh instance then matches this preset exactly.
    ParameterHost host;
    // Each stored value must equal the host's plain value for that parameter, both directly and
    // after snapping to a step.
    for (const auto& [id, text] : paramsOf (row ("Factory/Default")))
    {
        auto* p = host.state.getParameter (id);
        const float stored = (float) text.getDoubleValue();
        EXPECT_NEAR (stored, host.plain (id), 1.0e-6f) << id << " = " << text;
        EXPECT_EQ (p->getNormalisableRange().snapToLegalValue (stored), host.plain (id)) << id << " = " << text;
    }
}

// Compares the stored value text character for character, so "1.0" and "1" count as different
// here.
TEST (FactoryPresets, PresetsWithPublishedValues)
{
    // Each list holds 38 values in tracked-parameter order; bypassOn, the first entry in the file,
    // is not listed.
    const std::vector<std::pair<juce::String, std::vector<const char*>>> cases {
        { "Factory/Default Big Quad",
          { "1", "0", "0", "0", "1.0", "0.270346", "0.666667", "0.55", "0.35", "0.25", "5", "0.1", "-0.2", "0",
            "1", "0", "0", "1", "1.0", "0.270346", "0.666667", "0.7", "0.5", "0.25", "50", "0.25", "0.2", "0",
            "0", "0.65", "0", "0", "0", "1.15", "0", "12000", "0", "1" } },
        { "Creative FX/Underwater Quad",
          { "1", "0", "0", "3", "1", "0.482656", "0.666667", "0.615", "0.72", "0.25", "28", "0.4", "-0.45", "0",
            "1", "0", "0", "0", "1", "0.498814", "0.666667", "0.685", "0.805", "0.25", "82", "0.5", "0.45", "0",
            "0", "0.74", "0", "0", "0.36", "1.63", "155", "11900", "1", "1" } },
    };
    for (const auto& [path, values] : cases)
    {
        const auto params = paramsOf (row (path));
        // One more entry than listed, for the leading bypassOn.
        ASSERT_EQ (params.size(), values.size() + 1);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ (params[i + 1].second, values[i]) << path << " " << params[i + 1].first;
    }
}

TEST (FactoryPresets, NamesAreTrueToTheirSound)
{
    // Presets named after a note length must store that division index, computed by divisionIndex,
    // on both rate parameters.
    const std::pair<const char*, int> divisions[] = {
        { "Quarter Pulse", 12 }, { "Dotted Eighth Wash", 10 }, { "Sixteenth Flicker", 6 },
        { "One Bar Slow Sea", 17 }, { "Two Bar Drift", 18 },
    };
    for (const auto& [name, index] : divisions)
    {
        const auto& r = row (juce::String ("Rhythmic BPM/") + name);
        EXPECT_EQ (divisionIndex (r, "rateBpmOne"), index) << name;
        EXPECT_EQ (divisionIndex (r, "rateBpmTwo"), index) << name;
    }
    // "Triplet Flutter" passes with any one of these five indices on its first rate.
    const std::set<int> triplets { 2, 5, 8, 11, 14 };
    EXPECT_EQ (triplets.count (divisionIndex (row ("Rhythmic BPM/Triplet Flutter"), "rateBpmOne")), 1u);

    for (const auto& name : namesIn ("Rhythmic BPM"))
    {
        const auto& r = row ("Rhythmic BPM/" + name);
        // The two values must sum to exactly 2.0. Exact double comparison works because values
        // parsed from short text such as "1" are exact.
        EXPECT_EQ (value (r, "timeOne") + value (r, "timeTwo"), 2.0) << name << " is tempo-locked";
    }

    const auto& chop = row ("Rhythmic BPM/Fast Square Chop");
    EXPECT_EQ (value (chop, "waveformOne"), 3.0);
    const auto& garden = row ("Rhythmic BPM/Random Clock Garden");
    EXPECT_EQ (value (garden, "waveformOne"), 4.0);
    // Lower and upper bounds on the filter values, and an upper bound on width, where the preset's
    // name points to that setting.
    EXPECT_GE (value (row ("Mix Tools/Highpassed Motion"), "hpf"), 10.0);
    EXPECT_LE (value (row ("Mix Tools/Lowpassed Thickener"), "lpf"), 20000.0);
    EXPECT_LE (value (row ("Factory/Mono Friendly"), "width"), 1.0);
    EXPECT_EQ (value (row ("Feedbackers/Swirl Monster 99"), "swirlOne"), 0.99);

    // Every preset in this category, as listed by namesIn, must have vintage set to exactly 1.
    for (const auto& name : namesIn ("Vintage & LoFi"))
        EXPECT_EQ (value (row ("Vintage & LoFi/" + name), "vintage"), 1.0) << name;
    for (const auto& name : namesIn ("Feedbackers"))
    {
        const auto& r = row ("Feedbackers/" + name);
        // At least one of the two swirl values must reach 0.7.
        EXPECT_GE (std::max (value (r, "swirlOne"), value (r, "swirlTwo")), 0.7) << name;
    }
}

TEST_F (FactoryInstall, FreshInstallWritesEveryPresetAndTheManifest)
{
    // Constructing the manager performs the first install, so the flag and the sync result are
    // checked straight after.
    auto manager = makeManager();

    EXPECT_FALSE (shippedPresetSyncFailed().load());
    EXPECT_TRUE (manager->getLastSyncResult().succeeded());

    // A recursive search counts .qor files in every category; the folder count that follows looks
    // only one level deep.
    const auto files = root().findChildFiles (juce::File::findFiles, true, "*.qor");
    EXPECT_EQ (files.size(), numShippedPresets);
    const auto folders = root().findChildFiles (juce::File::findDirectories, false);
    EXPECT_EQ (folders.size(), 15);   // 14 categories and "User"

    juce::StringArray lines;
    manifest().readLines (lines);
    // readLines yields one extra empty entry after the final line feed, hence numShippedPresets +
    // 1 lines.
    ASSERT_EQ (lines.size(), numShippedPresets + 1);
    EXPECT_TRUE (lines[numShippedPresets].isEmpty());   // every line ends with a line feed
    EXPECT_EQ (lines[0], "Bass/Bass Micro Shift.qor");
    // Each line must sort strictly before the next in natural order, which also proves that no
    // path is listed twice.
    for (int i = 1; i < numShippedPresets; ++i)
        EXPECT_LT (lines[i - 1].compareNatural (lines[i]), 0) << lines[i];
    for (const auto& r : shippedPresetTable)
        EXPECT_TRUE (lines.contains (r.relativePath)) << r.relativePath;
    EXPECT_FALSE (manifest().loadFileAsString().containsChar ('\r'));

    for (const auto& r : shippedPresetTable)
    {
        const auto resource = findEmbeddedResource (r.resourceName);
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (root().getChildFile (r.relativePath).loadFileAsData (onDisk)) << r.relativePath;
        // Each installed file must match its embedded resource byte for byte.
        EXPECT_EQ (onDisk, juce::MemoryBlock (resource.data, (size_t) resource.size)) << r.relativePath;
    }

    // No temporary file is left behind.
    EXPECT_EQ (root().findChildFiles (juce::File::findFiles, true, "*.tmp").size(), 0);
}

TEST_F (FactoryInstall, EveryFactoryPresetLoads)
{
    auto manager = makeManager();
    manager->setControlsLocked (false);
    for (const auto& r : shippedPresetTable)
    {
        // The table's relative path is turned into a file under the installed preset tree.
        const auto file = manager->resolvePresetFile (juce::String (r.relativePath));
        EXPECT_TRUE (manager->loadPresetFile (file)) << r.relativePath;
    }
    // The last row is the default preset, so the live state is back at the defaults.
    for (auto* p : host.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            EXPECT_NEAR (ranged->getValue(), ranged->getDefaultValue(), 1.0e-4f) << ranged->paramID;
}

TEST_F (FactoryInstall, EditedFactoryFileIsRestoredByTheNextInstance)
{
    // The first manager installs the presets; then one file is overwritten and another deleted
    // behind its back.
    makeManager();
    const auto edited = root().getChildFile ("Guitar/Dream Arp.qor");
    ASSERT_TRUE (edited.replaceWithText ("my own edit"));
    ASSERT_TRUE (root().getChildFile ("Bass/Mono Moon.qor").deleteFile());

    // With the done flag still set, the second manager plays a later instance in the same process;
    // the test shows it still syncs and restores both files.
    ASSERT_TRUE (factoryInstallDone().load());   // a later instance of the same process
    auto second = makeManager();
    EXPECT_TRUE (second->getLastSyncResult().succeeded());

    const auto shipped = findEmbeddedResource ("Dream_Arp_qor");
    EXPECT_EQ (edited.loadFileAsString(), textOf (shipped));
    EXPECT_TRUE (root().getChildFile ("Bass/Mono Moon.qor").existsAsFile());
}

// Only manifest entries that name a real shipped-style path are deleted; the rest are ignored,
// however they are spelled.
TEST_F (FactoryInstall, StaleManifestEntriesAreDeletedButUserFilesNever)
{
    makeManager();

    // These two are named in the old manifest, one of them in backslash form, and must be removed.
    const char* stale[] = { "Old/Gone.qor", "Factory/Retired.qor" };
    // Files that must survive: User in any letter case, a non-.qor file, and a file inside a
    // folder whose own name ends in ".qor".
    const char* protectedFiles[] = { "User/Mine.qor", "User/Mine2.qor", "user/lower.qor", "Bass/notes.txt",
                                     "Factory/Folder.qor/inside.qor" };
    for (auto* path : stale)
        root().getChildFile (path).create();
    for (auto* path : protectedFiles)
        root().getChildFile (path).create();
    const auto outside = scratch.get().getChildFile ("outside.qor");
    outside.create();

    // Written without conversion so the CRLF endings stay. Per normaliseManifestPath,
    // "\\Factory\\Retired.qor" reads as "Factory/Retired.qor" and is deleted. Entries starting
    // "./", "../" or "~", entries with ".." inside, bare folders, "/" and the empty line are all
    // rejected by isShippedPresetPath and left alone.
    const juce::String oldManifest = juce::String ("Old/Gone.qor\r\n\\Factory\\Retired.qor\r\n")
                                     + "User/Mine.qor\r\n./User/Mine2.qor\r\nUSER/Mine.qor\r\nuser/lower.qor\r\n"
                                     + "../../../outside.qor\r\n~/x.qor\r\nBass/notes.txt\r\nFactory/Folder.qor\r\n"
                                     + "Bass\r\n/\r\n\r\nFactory/../User/Mine.qor\r\n";
    ASSERT_TRUE (manifest().replaceWithText (oldManifest, false, false, nullptr));

    auto manager = makeManager();
    EXPECT_TRUE (manager->getLastSyncResult().succeeded());

    for (auto* path : stale)
        EXPECT_FALSE (root().getChildFile (path).exists()) << path;
    for (auto* path : protectedFiles)
        EXPECT_TRUE (root().getChildFile (path).existsAsFile()) << path;
    EXPECT_TRUE (outside.existsAsFile());
    // The folder named "Factory/Folder.qor" is listed in the manifest but is not a file, so it
    // stays.
    EXPECT_TRUE (root().getChildFile ("Factory/Folder.qor").isDirectory());

    const auto text = manifest().loadFileAsString();
    EXPECT_FALSE (text.contains ("Gone"));
    EXPECT_FALSE (text.contains ("Mine"));
    // The rewritten manifest lists only the shipped rows; trimEnd drops the final line feed so no
    // empty last line is counted.
    EXPECT_EQ (juce::StringArray::fromLines (text.trimEnd()).size(), numShippedPresets);
}

// Manifest entries that reach a file through a symbolic link leave both the link and the file it
// points at in place.
TEST_F (FactoryInstall, StaleEntriesAreNotFollowedThroughLinks)
{
    makeManager();
    const auto mine = root().getChildFile ("User/Mine.qor");
    ASSERT_TRUE (mine.create().wasOk());
    // "Linked" points at the User folder, so "Linked/Mine.qor" passes the path rules yet leads
    // into User.
    ASSERT_TRUE (root().getChildFile ("User").createSymbolicLink (root().getChildFile ("Linked"), false));
    ASSERT_TRUE (mine.createSymbolicLink (root().getChildFile ("Bass/Link.qor"), false));
    ASSERT_TRUE (manifest().replaceWithText ("Linked/Mine.qor\nBass/Link.qor\n", false, false, nullptr));

    auto manager = makeManager();
    EXPECT_TRUE (manager->getLastSyncResult().succeeded());
    EXPECT_TRUE (mine.existsAsFile());
    EXPECT_TRUE (root().getChildFile ("Bass/Link.qor").isSymbolicLink());
}

// A sync with any row whose resource cannot be found changes nothing beyond writing the rows it
// has: it neither deletes stale files nor rewrites the manifest, and it leaves the failure flag
// set.
TEST_F (FactoryInstall, MissingResourceStopsDeletionAndManifestRewrite)
{
    makeManager();
    const auto staleFile = root().getChildFile ("Old/Gone.qor");
    staleFile.create();
    ASSERT_TRUE (manifest().replaceWithText ("Old/Gone.qor\n", false, false, nullptr));

    const ShippedPresetEntry table[] = {
        { "Default_qor", "Factory/Default.qor" },
        { "No_Such_Preset_qor", "Factory/No Such Preset.qor" },
    };
    // Calls the sync directly with a two-row table, one row of which names no embedded resource.
    const auto result = syncShippedPresets (root(), table, 2);

    EXPECT_EQ (result.missingCount, 1);
    EXPECT_EQ (result.writeFailureCount, 0);
    EXPECT_FALSE (result.manifestWritten);
    EXPECT_TRUE (staleFile.existsAsFile());
    EXPECT_EQ (manifest().loadFileAsString(), "Old/Gone.qor\n");
    EXPECT_TRUE (shippedPresetSyncFailed().load());

    // A file name is accepted in place of a resource name.
    const ShippedPresetEntry byFileName[] = { { "default.qor", "Factory/Default.qor" } };
    // With every row now found, the sync deletes the stale file and writes a manifest holding just
    // this one row.
    const auto second = syncShippedPresets (root(), byFileName, 1);
    EXPECT_EQ (second.missingCount, 0);
    EXPECT_TRUE (second.manifestWritten);
    EXPECT_FALSE (staleFile.exists());
    EXPECT_EQ (manifest().loadFileAsString(), "Factory/Default.qor\n");
    EXPECT_FALSE (shippedPresetSyncFailed().load());
}

TEST_F (FactoryInstall, WriteFailureKeepsTheOldManifestAndStaleFiles)
{
    makeManager();
    const auto staleFile = root().getChildFile ("Old/Gone.qor");
    staleFile.create();
    ASSERT_TRUE (manifest().replaceWithText ("Old/Gone.qor\n", false, false, nullptr));

    // A file where a category folder should be: nothing can be written into it.
    ASSERT_TRUE (root().getChildFile ("Drums").deleteRecursively());
    // Replaces the Drums category folder with a plain file, so every row bound for Drums fails to
    // write; the test expects ten such failures.
    ASSERT_TRUE (root().getChildFile ("Drums").replaceWithText ("in the way"));

    auto manager = makeManager();
    // Even one write failure keeps the old manifest and the stale file it lists.
    EXPECT_EQ (manager->getLastSyncResult().writeFailureCount, 10);
    EXPECT_FALSE (manager->getLastSyncResult().manifestWritten);
    EXPECT_TRUE (shippedPresetSyncFailed().load());
    EXPECT_TRUE (staleFile.existsAsFile());
    EXPECT_EQ (manifest().loadFileAsString(), "Old/Gone.qor\n");
}

TEST_F (FactoryInstall, ReadOnlyPresetFolderChangesNothing)
{
    // Mode 0755 lets another user enter and read the scratch folder but not write in it, so the
    // child below can see the tree yet change nothing.
    chmod (scratch.get().getFullPathName().toRawUTF8(), 0755);
    makeManager();
    const auto staleFile = root().getChildFile ("Old/Gone.qor");
    staleFile.create();
    const auto edited = root().getChildFile ("Bass/Mono Moon.qor");
    ASSERT_TRUE (edited.replaceWithText ("edited"));
    ASSERT_TRUE (manifest().replaceWithText ("Old/Gone.qor\n", false, false, nullptr));

    // The sync runs in a child process, under an unprivileged user according to the skip message
    // below. The child packs its outcome into bits: 1 for write failures, 2 for a manifest
    // written, 4 for the failure flag set.
    const int status = dravmok::testing::runInChild (true, [&]
    {
        const auto r = syncShippedPresets (root(), shippedPresetTable.data(), numShippedPresets);
        return (r.writeFailureCount > 0 ? 1 : 0) | (r.manifestWritten ? 2 : 0)
               | (shippedPresetSyncFailed().load() ? 4 : 0);
    });
    if (status == dravmok::testing::cannotRunInChild)
        GTEST_SKIP() << "cannot switch to an unprivileged user here";
    // 1 | 4 = 5: writes failed and the flag stayed set, while no manifest was written.
    EXPECT_EQ (status, 1 | 4);
    EXPECT_TRUE (staleFile.existsAsFile());
    EXPECT_EQ (edited.loadFileAsString(), "edited");
    EXPECT_EQ (manifest().loadFileAsString(), "Old/Gone.qor\n");
}

TEST_F (FactoryInstall, RowsThatCouldEscapeAreRefused)
{
    makeManager();
    // Each path would land outside the category folders: above the root, in User under either
    // spelling, under the home folder, at a drive-style path, or with no folder at all.
    const ShippedPresetEntry table[] = {
        { "Default_qor", "../Escaped.qor" },
        { "Default_qor", "User/Default.qor" },
        { "Default_qor", "./User/Default.qor" },
        { "Default_qor", "~/Default.qor" },
        { "Default_qor", "C:/Default.qor" },
        { "Default_qor", "NoFolder.qor" },
    };
    const auto result = syncShippedPresets (root(), table, (int) std::size (table));
    // Every row is counted as a write failure, and none of the files appears.
    EXPECT_EQ (result.writeFailureCount, (int) std::size (table));
    EXPECT_FALSE (root().getParentDirectory().getChildFile ("Escaped.qor").exists());
    EXPECT_FALSE (root().getChildFile ("User/Default.qor").exists());
    EXPECT_FALSE (root().getChildFile ("NoFolder.qor").exists());
}

TEST (ShippedPresetPaths, NormaliseAndEntryTest)
{
    // Normalising trims spaces and a trailing carriage return, turns backslashes into slashes,
    // collapses repeated slashes and drops any leading ones.
    EXPECT_EQ (normaliseManifestPath ("  \\\\Bass\\\\Mono Moon.qor \r"), "Bass/Mono Moon.qor");
    EXPECT_EQ (normaliseManifestPath ("//a//b///c"), "a/b/c");

    // Accepted paths have a folder and end in ".qor". Rejected are User in any case, "." or ".."
    // segments, a first segment with a drive colon or a leading "~", and bare or extensionless
    // names.
    const std::pair<const char*, bool> cases[] = {
        { "Bass/Mono Moon.qor", true }, { "Keys & Synths/DX Glass.qor", true }, { "Old/Sub/Gone.qor", true },
        { "", false }, { "Bass", false }, { "Bass/", false }, { "Bass/x.txt", false }, { "User/x.qor", false },
        { "uSeR/x.qor", false }, { "./User/x.qor", false }, { "Bass/./x.qor", false }, { "a/../x.qor", false },
        { "C:x/y.qor", false }, { "~/x.qor", false }, { "~x/y.qor", false },
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ (isShippedPresetPath (path), expected) << path;
}

TEST (ShippedPresetPaths, WriteViaTemporaryFile)
{
    ScratchFolder scratch;
    const char bytes[] = "abc";
    const auto target = scratch / "new/folder/file.txt";

    // Null data and zero length are both refused before anything is made, so not even the parent
    // folders appear.
    EXPECT_FALSE (writeFileViaTemporaryFile (target, nullptr, 3, AtLink::replaceLink));
    EXPECT_FALSE (writeFileViaTemporaryFile (target, bytes, 0, AtLink::replaceLink));
    EXPECT_FALSE (target.exists());

    // Missing parent folders are created for the write.
    ASSERT_TRUE (writeFileViaTemporaryFile (target, bytes, 3, AtLink::replaceLink));
    EXPECT_EQ (target.loadFileAsString(), "abc");
    // A shorter second write leaves exactly two bytes, and the folder holds one entry afterwards,
    // so no temporary file remains.
    ASSERT_TRUE (writeFileViaTemporaryFile (target, bytes, 2, AtLink::replaceLink));
    EXPECT_EQ (target.loadFileAsString(), "ab");
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A file where the folder should be.
    ASSERT_TRUE ((scratch / "blocked").replaceWithText ("x"));
    // The parent cannot be created while a file stands at its path, so the write fails.
    EXPECT_FALSE (writeFileViaTemporaryFile (scratch / "blocked/file.txt", bytes, 3, AtLink::replaceLink));
}

// Where a write to "in/target" lands when that is a link: through the chain to the file at its
// end (a relative link leads on from its own folder, as the system takes it), which keeps its
// permission bits; or, for the files this system installs by itself, over the link. At an end
// that is no regular file (a pipe, a folder, a socket, a device such as a link to /dev/null
// made to silence a file) nothing is written and nothing replaced.
TEST (ShippedPresetPaths, WritesGoThroughLinksOrReplaceThemAsAsked)
{
    using dravmok::testing::EntryKind;
    using dravmok::testing::permissionBits;
    // One row: how to build the scratch tree, how links are treated, whether the write succeeds,
    // and what must hold afterwards.
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& scratch)> setUp;
        AtLink atLink;
        bool written;
        const char* holder;   // the file holding the new bytes afterwards
        int mode;             // its permission bits afterwards; -1: whatever a new file gets
        const char* linkText; // what "in/target" still links to; empty: it is no link
        std::optional<EntryKind> end = std::nullopt; // what stands at "kept/target", left exactly as it was
    };
    // Makes a file holding "old" with the given bits. An ASSERT inside a lambda only leaves the
    // lambda, not the test.
    const auto file = [] (const juce::File& f, int mode)
    {
        ASSERT_TRUE (f.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (f.replaceWithText ("old"));
        ASSERT_EQ (chmod (f.getFullPathName().toRawUTF8(), (mode_t) mode), 0);
    };
    // Uses symlink directly, so the link text is stored exactly as given and a relative link stays
    // relative.
    const auto link = [] (const juce::File& from, const juce::String& text)
    {
        ASSERT_TRUE (from.getParentDirectory().createDirectory().wasOk());
        ASSERT_EQ (symlink (text.toRawUTF8(), from.getFullPathName().toRawUTF8()), 0);
    };
    // Only the link is made here; the entry at its end is created later from the row's end kind.
    const auto linkToKept = [&] (const juce::File& s) { link (s.getChildFile ("in/target"), "../kept/target"); };

    const std::vector<Case> cases {
        { "plain file", [&] (auto s) { file (s.getChildFile ("in/target"), 0600); },
          AtLink::writeThrough, true, "in/target", 0600, "" },
        { "relative link", [&] (auto s) { file (s.getChildFile ("kept/target"), 0640);
                                          link (s.getChildFile ("in/target"), "../kept/target"); },
          AtLink::writeThrough, true, "kept/target", 0640, "../kept/target" },
        { "absolute link", [&] (auto s) { file (s.getChildFile ("kept/target"), 0600);
                                          // The absolute text depends on the scratch path, so the
                                          // row gives nullptr and the link text is not checked.
                                          link (s.getChildFile ("in/target"), s.getChildFile ("kept/target").getFullPathName()); },
          AtLink::writeThrough, true, "kept/target", 0600, nullptr },
        { "chain of links", [&] (auto s) { file (s.getChildFile ("kept/target"), 0600);
                                           link (s.getChildFile ("hop/target"), "../kept/target");
                                           link (s.getChildFile ("in/target"), "../hop/target"); },
          AtLink::writeThrough, true, "kept/target", 0600, "../hop/target" },
        { "'..' from a linked folder", [&] (auto s) { file (s.getChildFile ("deep/kept/target"), 0600);
                                                      file (s.getChildFile ("kept/target"), 0644); // not this one
                                                      link (s.getChildFile ("deep/in/target"), "../kept/target");
                                                      // "in" points at deep/in, so "../kept/target" is
                                                      // resolved from deep/in and reaches
                                                      // deep/kept/target; the top-level kept/target must
                                                      // still hold "old".
                                                      link (s.getChildFile ("in"), "deep/in"); },
          AtLink::writeThrough, true, "deep/kept/target", 0600, "../kept/target" },
        { "link to nothing yet", [&] (auto s) { ASSERT_TRUE (s.getChildFile ("kept").createDirectory().wasOk());
                                                // The link's end does not exist yet, so the write
                                                // creates it there with the bits a new file gets.
                                                link (s.getChildFile ("in/target"), "../kept/target"); },
          AtLink::writeThrough, true, "kept/target", -1, "../kept/target" },
        { "loop", [&] (auto s) { link (s.getChildFile ("in/target"), "other");
                                 // target and other point at each other, so resolving never ends;
                                 // the write fails and both links stay.
                                 link (s.getChildFile ("in/other"), "target"); },
          AtLink::writeThrough, false, nullptr, -1, "other" },
        { "link to a named pipe", linkToKept, AtLink::writeThrough, false, nullptr, -1, "../kept/target", EntryKind::pipe },
        { "link to a folder", linkToKept, AtLink::writeThrough, false, nullptr, -1, "../kept/target", EntryKind::folder },
        { "link to a socket", linkToKept, AtLink::writeThrough, false, nullptr, -1, "../kept/target", EntryKind::socket },
        { "link to a null device", linkToKept, AtLink::writeThrough, false, nullptr, -1, "../kept/target",
          EntryKind::nullDevice },
        { "link replaced", [&] (auto s) { file (s.getChildFile ("kept/target"), 0600);
                                          // With replaceLink the link itself is replaced by a
                                          // regular file, and the file it pointed at keeps "old".
                                          link (s.getChildFile ("in/target"), "../kept/target"); },
          AtLink::replaceLink, true, "in/target", -1, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        // Only this row is skipped, by a printed notice; GTEST_SKIP would end the whole test and
        // drop the remaining rows.
        if (c.end == EntryKind::nullDevice && ! dravmok::testing::canMakeDevices (scratch.get()))
        {
            std::cout << "[ SKIPPED ROW ] " << c.name << ": only root with the right to make devices (mknod) can make one here\n";
            continue;
        }
        c.setUp (scratch.get());
        const auto end = scratch / "kept/target";
        if (c.end.has_value())
            ASSERT_TRUE (dravmok::testing::makeEntry (*c.end, end)) << describe (*c.end);
        // Identity is recorded before the write, so replacing the end entry with a new one is
        // detected even if it looks the same.
        const auto endBefore = dravmok::testing::identityOf (end);

        const auto target = scratch / "in/target";
        // An empty File marks rows where no file should receive the bytes.
        const juce::File holder = c.holder != nullptr ? scratch / c.holder : juce::File();

        EXPECT_EQ (writeFileViaTemporaryFile (target, "new", 3, c.atLink), c.written);
        // A null linkText skips this check; an empty one expects no link at "in/target".
        if (c.linkText != nullptr)
            EXPECT_EQ (target.getNativeLinkedTarget(), juce::String (c.linkText));
        if (holder != juce::File())
            EXPECT_EQ (holder.loadFileAsString(), "new");
        // A mode of -1 skips the check on the bits.
        if (c.mode >= 0)
            EXPECT_EQ (permissionBits (holder), c.mode);
        if (c.end.has_value())
        {
            EXPECT_TRUE (dravmok::testing::identityOf (end) == endBefore) << "the " << describe (*c.end) << " was replaced";
            if (c.end == EntryKind::folder)
                EXPECT_EQ (end.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        }

        // Every other file keeps what it held, and no temporary file is left anywhere. (Only
        // regular files are read: a pipe would wait for a writer.)
        for (const auto& f : scratch.get().findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            if (f != holder && dravmok::testing::isRegularEntry (f))
                EXPECT_EQ (f.loadFileAsString(), "old") << f.getFullPathName();
    }
}

// The temporary file that replaces a private file is never open to others, not even before its
// bits are set: it is seen the moment it exists, under a umask that would let others read a file
// made with the usual bits.
TEST (ShippedPresetPaths, ATemporaryFileIsBornWithTheBitsItEndsWith)
{
    using dravmok::testing::permissionBits;
    ScratchFolder scratch;
    // Under umask 022 a file created with the usual 0666 bits comes out as 0644, readable by
    // others.
    const auto previousMask = umask (022);
    std::vector<int> seen;
    // The observer records the bits of each temporary file at the moment it is created, before any
    // later chmod.
    temporaryFileCreatedObserver() = [&] (const juce::File& temporary) { seen.push_back (permissionBits (temporary)); };

    struct Case { const char* name; int mode; int created; }; // mode -1: no file there yet
    // A new target comes out as 0644, the default bits under this mask; an existing target's
    // temporary file must have that target's own bits from the start.
    const Case cases[] = { { "private", 0600, 0600 }, { "group", 0640, 0640 }, { "new", -1, 0644 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto target = scratch / c.name;
        if (c.mode >= 0)
        {
            ASSERT_TRUE (target.replaceWithText ("old"));
            ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), (mode_t) c.mode), 0);
        }
        seen.clear();
        EXPECT_EQ (writeThroughTemporaryFile (target, "new", 3, AtLink::writeThrough), TemporaryWriteResult::written);
        // Exactly one temporary file per write, already holding the final bits.
        EXPECT_EQ (seen, std::vector<int> { c.created });
        EXPECT_EQ (permissionBits (target), c.created);
    }

    // The observer holds a reference to the local vector, so it is cleared before the vector goes
    // away; the umask is restored for the tests that follow.
    temporaryFileCreatedObserver() = nullptr;
    umask (previousMask);
}
