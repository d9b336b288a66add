/*
 * Exercises PresetManager's folder layout, name resolution, listing, loading and refusal rules,
 * along with platform::getApplicationDataFolder's choice of configuration root. The PresetLibrary
 * fixture clears the factory-install flag and builds a manager over a ParameterHost's state,
 * rooted in a fresh scratch folder. write() drops text files below the preset root. Loading tests
 * set live values through the host and read plain values back afterwards. The environment tests
 * wrap XDG_CONFIG_HOME and HOME in ScopedEnvironment, so each block puts back what it changed.
 */
#include "core/PlatformPaths.h"
#include "core/PresetManager.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/resource.h>

using namespace dravmok;
using dravmok::testing::ParameterHost;
using dravmok::testing::ScratchFolder;

namespace
{
class PresetLibrary : public ::testing::Test
{
protected:
    // The shared factoryInstallDone flag is cleared before each manager is built. The tests then
    // expect Factory/Default.qor and the shipped presets under the new root.
    void SetUp() override
    {
        factoryInstallDone().store (false);
        // The scratch folder stands in as the application data folder.
        // FoldersLiveBelowTheApplicationDataFolder shows the root ends up at
        // qorNIX/dravMOK/Presets below it.
        manager = std::make_unique<PresetManager> (host.state, "dravMOK", scratch.get());
        root = manager->getPresetRoot();
    }

    // The default text is an empty parameter document. A failed ASSERT here ends only this helper,
    // not the calling test.
    void write (const juce::String& relativePath, const juce::String& text = "<DravMOKParams/>")
    {
        auto f = root.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE (f.replaceWithText (text));
    }

    ScratchFolder scratch;
    ParameterHost host;
    std::unique_ptr<PresetManager> manager;
    juce::File root;
};

// Restores one environment variable when the test ends.
class ScopedEnvironment
{
public:
    // Only the name pointer is stored, so the name must outlive the object; every caller passes a
    // literal. A null value unsets the variable instead of setting it.
    ScopedEnvironment (const char* nameIn, const char* value) : name (nameIn)
    {
        if (const char* old = std::getenv (name))
            previous = std::string (old), hadValue = true;
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    // Puts the old value back, or removes the variable if it was unset before.
    ~ScopedEnvironment()
    {
        if (hadValue)
            setenv (name, previous.c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::string previous;
    bool hadValue = false;
};
} // namespace

// Construction creates the factory and user folders and starts with the controls lock on.
TEST_F (PresetLibrary, FoldersLiveBelowTheApplicationDataFolder)
{
    EXPECT_EQ (root, scratch.get().getChildFile ("qorNIX/dravMOK/Presets"));
    EXPECT_TRUE (manager->getFactoryFolder().isDirectory());
    EXPECT_TRUE (manager->getUserFolder().isDirectory());
    EXPECT_TRUE (manager->isControlsLocked());
}

// Accepted spellings: any case of the extension, leading or doubled slashes, backslashes and
// surrounding blanks. A bare name falls back to the factory folder. A name with a folder need not
// exist yet, and "~" or a leading dot inside a segment is an ordinary character.
TEST_F (PresetLibrary, ResolveTable)
{
    const auto factoryDefault = root.getChildFile ("Factory/Default.qor");
    ASSERT_TRUE (factoryDefault.existsAsFile());

    const std::pair<const char*, juce::File> good[] = {
        { "Factory/Default", factoryDefault },
        { "Factory/Default.QOR", factoryDefault },
        { "/Factory//Default", factoryDefault },
        { "Factory\\Default", factoryDefault },
        { "  Factory/Default  ", factoryDefault },
        { "Default", factoryDefault },                                         // bare name: factory
        { "Bass/Not There", root.getChildFile ("Bass/Not There.qor") },        // need not exist
        { "User/~tilde", root.getChildFile ("User/~tilde.qor") },               // "~" inside is a plain name
        { "User/.hidden", root.getChildFile ("User/.hidden.qor") },
    };
    for (const auto& [name, expected] : good)
        EXPECT_EQ (manager->resolvePresetFile (name), expected) << name;

    // Each of these resolves to an empty File. That covers parent or "." segments, drive prefixes,
    // blank names, a leading "~", a bare name found in neither folder, an empty stem and
    // slash-only names.
    const char* escapes[] = {
        "../evil", "a/../b", "C:\\x", "C:x", "", "   ", "..", "Factory/..", "~", "~/x", "~root/x", "~x",
        "./User/x", "User/./x", "Factory/./Default", ".", "./x", "Nope", ".qor", "/", "//",
    };
    for (auto* name : escapes)
        EXPECT_EQ (manager->resolvePresetFile (name), juce::File()) << "'" << name << "'";
}

// A bare name looks in User before Factory, and gives an empty File once both copies are gone.
TEST_F (PresetLibrary, BareNamePrefersTheUserPreset)
{
    write ("User/Default.qor");
    EXPECT_EQ (manager->resolvePresetFile ("Default"), root.getChildFile ("User/Default.qor"));
    ASSERT_TRUE (root.getChildFile ("User/Default.qor").deleteFile());
    ASSERT_TRUE (root.getChildFile ("Factory/Default.qor").deleteFile());
    EXPECT_EQ (manager->resolvePresetFile ("Default"), juce::File());
}

TEST_F (PresetLibrary, ListingShowsPresetsInFoldersOnly)
{
    write ("Loose.qor");
    write ("Bass/readme.txt");
    write ("Bass/Upper.QOR");
    write ("Bass/Old/Thing.qor");
    write ("User/my.qor.qor");
    write ("User/zeta.qor");
    write ("User/Alpha.qor");
    // What an interrupted write leaves behind.
    temporaryFileFor (root.getChildFile ("User/Interrupted.qor")).replaceWithText ("<DravMOK");

    const auto names = manager->listPresets();
    // The 139 presets the factory install leaves, plus four written here. The loose root file, the
    // text file, the upper-case ".QOR" file and the temporary file are not counted, even though
    // resolve accepts ".QOR" spellings.
    EXPECT_EQ (names.size(), 139 + 4);
    EXPECT_TRUE (names.contains ("Bass/Old/Thing"));
    EXPECT_TRUE (names.contains ("User/my.qor"));
    for (const char* absent : { "Loose", "Bass/readme", "Bass/Upper", "User/Interrupted" })
        EXPECT_FALSE (names.contains (absent)) << absent;
    for (const auto& n : names)
        EXPECT_FALSE (n.contains ("Interrupted") || n.contains (".tmp")) << n;

    // Pins the listing order inside a folder, and a file's place ahead of a deeper subfolder's
    // entries.
    EXPECT_LT (names.indexOf ("User/Alpha"), names.indexOf ("User/my.qor"));
    EXPECT_LT (names.indexOf ("User/my.qor"), names.indexOf ("User/zeta"));
    EXPECT_LT (names.indexOf ("Bass/Bass Micro Shift"), names.indexOf ("Bass/Old/Thing"));
}

TEST_F (PresetLibrary, ListingSurvivesALinkBackToTheRoot)
{
    // A link from Bass/Loop back to the root must not make the walk loop forever or list the
    // library twice over.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Bass/Loop"), false));
    const auto names = manager->listPresets();
    EXPECT_TRUE (names.contains ("Factory/Default"));
    EXPECT_LT (names.size(), 2 * 139);
}

TEST_F (PresetLibrary, TemporaryFilesNeverLookLikePresets)
{
    const auto target = root.getChildFile ("User/Sound.qor");
    // Two calls for the same target give different names. Each is a dot-file in the target's
    // folder that does not end in ".qor", which keeps it out of the listing.
    const auto a = temporaryFileFor (target);
    const auto b = temporaryFileFor (target);
    EXPECT_NE (a, b);
    EXPECT_EQ (a.getParentDirectory(), target.getParentDirectory());
    EXPECT_FALSE (a.getFileName().endsWithIgnoreCase (".qor"));
    EXPECT_TRUE (a.getFileName().startsWithChar ('.'));
}

TEST_F (PresetLibrary, LoadFillsMissingParametersAndKeepsBypass)
{
    // Unlocked so that the controls lock plays no part in which values the file sets.
    manager->setControlsLocked (false);
    host.setPlain ("width", 1.7f);
    host.setPlain ("bypassOn", 1.0f);
    // Width and detuneOne are set in a way that exposes both fill-in and rounding. Width is absent
    // from the file, so it must return from 1.7 to its default. detuneOne's 0.12345 must come back
    // as 0.123, snapped by the parameter. The file's bypass of 0 must not override the live 1.
    write ("User/Partial.qor", R"(<DravMOKParams><PARAM id="mix" value="0.3"/><PARAM id="bypassOn" value="0"/>)"
                               R"(<PARAM id="detuneOne" value="0.12345"/></DravMOKParams>)");

    ASSERT_TRUE (manager->loadPresetFile (manager->resolvePresetFile ("User/Partial")));
    EXPECT_FLOAT_EQ (host.plain ("mix"), 0.3f);
    EXPECT_FLOAT_EQ (host.plain ("width"), 1.0f);          // missing: default
    EXPECT_FLOAT_EQ (host.plain ("bypassOn"), 1.0f);       // live bypass kept
    EXPECT_NEAR (host.plain ("detuneOne"), 0.123f, 1.0e-6f);
}

TEST_F (PresetLibrary, ControlsLockKeepsTheGlobalControls)
{
    // Live values for the four controls the lock protects.
    const std::pair<const char*, float> live[] = { { "level", -6.0f }, { "mix", 0.4f }, { "depth", 3.0f }, { "tilt", -2.0f } };
    for (const auto& [id, v] : live)
        host.setPlain (id, v);
    write ("User/Loud.qor", R"(<DravMOKParams><PARAM id="level" value="6"/><PARAM id="mix" value="0.9"/>)"
                            R"(<PARAM id="depth" value="-5"/><PARAM id="tilt" value="4"/><PARAM id="sat" value="0.5"/></DravMOKParams>)");
    const auto file = manager->resolvePresetFile ("User/Loud");

    // While locked, the four protected controls keep their live values and only the others, such
    // as sat, follow the file. Unlocked, the same file also sets level, mix and tilt.
    ASSERT_TRUE (manager->isControlsLocked());
    ASSERT_TRUE (manager->loadPresetFile (file));
    for (const auto& [id, v] : live)
        EXPECT_FLOAT_EQ (host.plain (id), v) << id;
    EXPECT_FLOAT_EQ (host.plain ("sat"), 0.5f);

    manager->setControlsLocked (false);
    ASSERT_TRUE (manager->loadPresetFile (file));
    EXPECT_FLOAT_EQ (host.plain ("level"), 6.0f);
    EXPECT_FLOAT_EQ (host.plain ("mix"), 0.9f);
    EXPECT_FLOAT_EQ (host.plain ("tilt"), 4.0f);
}

TEST_F (PresetLibrary, RefusedDocumentsChangeNothing)
{
    int hookCalls = 0;
    manager->setBeforeStateReplaceHook ([&] { ++hookCalls; });
    host.setPlain ("mix", 0.42f);
    // Each file is refused as a whole: an unknown id, a value with trailing junk, text that is not
    // XML, or the wrong root element. Mix must stay at 0.42 after each one.
    const std::pair<const char*, const char*> bad[] = {
        { "User/Unknown.qor", R"(<DravMOKParams><PARAM id="mix" value="0.1"/><PARAM id="nope" value="1"/></DravMOKParams>)" },
        { "User/Junk.qor", R"(<DravMOKParams><PARAM id="mix" value="0.5x"/></DravMOKParams>)" },
        { "User/NotXml.qor", "this is not a document" },
        { "User/OtherRoot.qor", R"(<Something><PARAM id="mix" value="0.1"/></Something>)" },
    };
    for (const auto& [path, text] : bad)
    {
        write (path, text);
        EXPECT_FALSE (manager->loadPresetFile (root.getChildFile (path))) << path;
        EXPECT_FLOAT_EQ (host.plain ("mix"), 0.42f) << path;
    }
    // Missing files, folders and the empty File are refused the same way, and none of these
    // refusals calls the hook.
    EXPECT_FALSE (manager->loadPresetFile (manager->resolvePresetFile ("Bass/Not There")));
    EXPECT_FALSE (manager->loadPresetFile (root.getChildFile ("Bass")));   // a folder
    EXPECT_FALSE (manager->loadPresetFile (juce::File()));
    EXPECT_FLOAT_EQ (host.plain ("mix"), 0.42f);
    EXPECT_EQ (hookCalls, 0);

    // The hook runs once per successful load, before the parameters change.
    manager->setBeforeStateReplaceHook ([&] { ++hookCalls; EXPECT_FLOAT_EQ (host.plain ("mix"), 0.42f); });
    manager->setControlsLocked (false);
    // Factory/Default sets mix to 1.0, which differs from the live 0.42, so the change is visible.
    EXPECT_TRUE (manager->loadPresetFile (manager->resolvePresetFile ("Factory/Default")));
    EXPECT_EQ (hookCalls, 1);
    EXPECT_FLOAT_EQ (host.plain ("mix"), 1.0f);
}

// A file of gigabytes in a preset folder is refused before any of it is read: with the memory a
// child process may take capped far below the file's size, the load returns, refused.
TEST_F (PresetLibrary, HugeFileIsRefusedUnread)
{
    const auto file = root.getChildFile ("User/Huge.qor");
    write ("User/Huge.qor", R"(<DravMOKParams><PARAM id="mix" value="0.1"/></DravMOKParams>)");
    std::error_code error;
    // 4 << 30 is 4294967296 bytes. resize_file extends the file with a hole, so it takes almost no
    // disk space.
    std::filesystem::resize_file (file.getFullPathName().toStdString(), std::uintmax_t (4) << 30, error); // sparse
    ASSERT_FALSE (error) << error.message();

    // A child process confines the memory cap to itself. false keeps the child's current user.
    const int status = dravmok::testing::runInChild (false, [&]
    {
        // The child's data segment may grow by 256 MB at most.
        long dataKb = 0;
        // VmData is the current data segment size in kB.
        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/self/status").loadFileAsString());
        for (auto& line : lines)
            if (line.startsWith ("VmData:"))
                dataKb = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        // The limit is the current size plus 262144 kB (256 MB), turned into bytes. For example,
        // VmData of 100000 kB gives a cap of 362144 × 1024 = 370835456 bytes.
        const rlimit cap { (rlim_t) (dataKb + 256 * 1024) * 1024, (rlim_t) (dataKb + 256 * 1024) * 1024 };
        // If VmData cannot be read or the limit cannot be set, the child reports cannotRunInChild,
        // and the parent's ASSERT then fails the test.
        if (dataKb == 0 || setrlimit (RLIMIT_DATA, &cap) != 0)
            return dravmok::testing::cannotRunInChild;

        try
        {
            // 0 means refused, 1 means the load went ahead, and 2 means an exception, such as a
            // failed allocation, escaped.
            return manager->loadPresetFile (file) ? 1 : 0;
        }
        catch (...)
        {
            return 2;
        }
    });

    ASSERT_NE (status, dravmok::testing::cannotRunInChild);
    EXPECT_EQ (status, 0) << "1: loaded; 2: ran out of memory reading the file; -1: died reading it";
    file.deleteFile();
}

TEST (PresetLibraryWithoutFolder, HasNoRootAndWritesNothing)
{
    ParameterHost host;
    const auto topLevel = juce::File ("/qorNIX");
    const bool existedBefore = topLevel.exists();

    // An empty File as the application data folder gives a manager with no root. It creates
    // nothing at /qorNIX, lists nothing, resolves nothing and sets the shipped-preset sync failure
    // flag.
    PresetManager manager (host.state, "dravMOK", juce::File());
    EXPECT_EQ (manager.getPresetRoot(), juce::File());
    EXPECT_EQ (topLevel.exists(), existedBefore);
    EXPECT_TRUE (manager.listPresets().isEmpty());
    EXPECT_EQ (manager.resolvePresetFile ("Factory/Default"), juce::File());
    EXPECT_TRUE (shippedPresetSyncFailed().load());

    juce::String saved;
    // Saving is refused with status 1 and leaves the saved name empty.
    EXPECT_EQ (manager.saveUserPreset ("Anything", saved).status, 1);
    EXPECT_TRUE (saved.isEmpty());
}

TEST (PlatformPaths, ApplicationDataFolderComesFromTheEnvironment)
{
    {
        // An absolute XDG_CONFIG_HOME is used as it stands.
        ScopedEnvironment config ("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ (platform::getApplicationDataFolder(), juce::File ("/somewhere/config"));
    }
    {
        // A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config, the same as when the
        // variable is unset.
        ScopedEnvironment config ("XDG_CONFIG_HOME", "relative/config");
        ScopedEnvironment home ("HOME", "/home/tester");
        EXPECT_EQ (platform::getApplicationDataFolder(), juce::File ("/home/tester/.config"));
    }
    {
        ScopedEnvironment config ("XDG_CONFIG_HOME", nullptr);
        ScopedEnvironment home ("HOME", "/home/tester");
        EXPECT_EQ (platform::getApplicationDataFolder(), juce::File ("/home/tester/.config"));
    }
    {
        // With an empty XDG_CONFIG_HOME and no HOME there is no folder at all.
        ScopedEnvironment config ("XDG_CONFIG_HOME", "");
        ScopedEnvironment home ("HOME", nullptr);
        EXPECT_EQ (platform::getApplicationDataFolder(), juce::File());
    }
    {
        // "~" is not expanded, and a HOME of "/" is refused, so neither source gives a folder.
        ScopedEnvironment config ("XDG_CONFIG_HOME", "~/cfg");
        ScopedEnvironment home ("HOME", "/");
        EXPECT_EQ (platform::getApplicationDataFolder(), juce::File());
    }
}

TEST (PlatformPaths, OddConfigurationRootsFallBackToHome)
{
    ScratchFolder scratch;
    const auto home = scratch / "home";
    ASSERT_TRUE (home.createDirectory());
    const auto aFile = scratch / "file";
    ASSERT_TRUE (aFile.replaceWithText ("x"));
    const auto loop = scratch / "loop";
    // The link points at itself, so resolving it can never end.
    ASSERT_EQ (symlink (loop.getFullPathName().toRawUTF8(), loop.getFullPathName().toRawUTF8()), 0);
    const auto toRoot = scratch / "toRoot";
    ASSERT_EQ (symlink ("/", toRoot.getFullPathName().toRawUTF8()), 0);
    const auto fallback = home.getChildFile (".config");
    const auto base = scratch.get().getFullPathName();

    struct Case { juce::String value; juce::File expected; };
    // Root-equivalent paths, relative or empty values, a regular file, the self-loop and a link to
    // "/" all fall back to HOME/.config. Dot segments and doubled slashes are normalised, and a
    // folder that does not exist yet is accepted.
    const Case cases[] = {
        { "//", fallback },
        { "///", fallback },
        { "/./", fallback },
        { "/..", fallback },
        { "/tmp/..", fallback },
        { "/a/../", fallback },
        { "relative", fallback },
        { "", fallback },
        { aFile.getFullPathName(), fallback },
        { loop.getFullPathName(), fallback },
        { toRoot.getFullPathName(), fallback },
        { base + "/./cfg/../cfg2", scratch / "cfg2" },   // not there yet: made when needed
        { "/" + base + "//home", home },
    };
    ScopedEnvironment homeVariable ("HOME", home.getFullPathName().toRawUTF8());
    for (const auto& c : cases)
    {
        ScopedEnvironment config ("XDG_CONFIG_HOME", c.value.toRawUTF8());
        EXPECT_EQ (platform::getApplicationDataFolder().getFullPathName(), c.expected.getFullPathName()) << c.value;
    }

    // HOME is judged the same way, and so is its ".config".
    ScopedEnvironment config ("XDG_CONFIG_HOME", nullptr);
    // HOME values that reduce to the root directory give an empty File, with nothing to fall back
    // to.
    for (const char* value : { "//", "/..", "/./" })
    {
        ScopedEnvironment badHome ("HOME", value);
        EXPECT_EQ (platform::getApplicationDataFolder(), juce::File()) << value;
    }
    // Once HOME/.config is a regular file rather than a folder, no application data folder is
    // returned.
    ASSERT_TRUE (fallback.replaceWithText ("not a folder"));
    EXPECT_EQ (platform::getApplicationDataFolder(), juce::File());
}
