#include "core/PresetManager.h"
#include "core/SafeText.h"

#include "core/ParameterDocument.h"
#include "core/Parameters.h"
#include "core/PlatformPaths.h"

#include <cstring>

namespace dravmok
{
namespace
{
const char* const lockedControlIds[] = { "level", "mix", "depth", "tilt" };

// A preset file is about 1.5 kB; anything this large is not one and is refused unread, so a huge
// file dropped into a preset folder cannot fill the memory from the message thread.
constexpr juce::int64 maxPresetFileBytes = 256 * 1024;

// The manifest names a build's shipped presets in a few kilobytes; a far larger file is not one.
constexpr juce::int64 maxManifestBytes = 1024 * 1024;

bool folderExistsOrCreated (const juce::File& folder)
{
    return folder.isDirectory() || (folder.getFullPathName().isNotEmpty() && folder.createDirectory().wasOk()
                                     && folder.isDirectory());
}

bool targetIsWritable (const juce::File& target)
{
    return target.existsAsFile() ? target.hasWriteAccess() : target.getParentDirectory().hasWriteAccess();
}

bool fileHoldsExactly (const juce::File& file, const void* data, size_t numBytes)
{
    juce::MemoryBlock contents;
    return platform::readRegularFile (file, (juce::int64) numBytes, contents) && contents.getSize() == numBytes
           && std::memcmp (contents.getData(), data, numBytes) == 0;
}

// The first path segment of a file below the root, e.g. "User" for <root>/User/x.qor.
juce::String topFolderBelow (const juce::File& root, const juce::File& file)
{
    return file.getRelativePathFrom (root).replaceCharacter ('\\', '/').upToFirstOccurrenceOf ("/", false, false);
}

// True when the file or a folder between it and the root is a symbolic link, which could lead
// a deletion somewhere else (into "User", for one).
bool passesThroughLink (const juce::File& root, const juce::File& file)
{
    for (auto f = file; f != root && f.isAChildOf (root); f = f.getParentDirectory())
        if (f.isSymbolicLink())
            return true;
    return false;
}

// Relative preset names that could leave their folder through the framework's path rules:
// a leading "~" is a home folder, "." segments are taken as the current folder.
bool hasUnsafeSegments (const juce::String& relativePath)
{
    if (relativePath.startsWithChar ('~'))
        return true;
    for (const auto& segment : juce::StringArray::fromTokens (relativePath, "/", {}))
        if (segment == "." || segment == "..")
            return true;
    return false;
}
} // namespace

std::atomic<bool>& shippedPresetSyncFailed() noexcept
{
    static std::atomic<bool> flag { false };
    return flag;
}

std::atomic<bool>& factoryInstallDone() noexcept
{
    static std::atomic<bool> flag { false };
    return flag;
}

juce::String normaliseManifestPath (const juce::String& text)
{
    auto path = text.trim().replaceCharacter ('\\', '/');
    while (path.startsWithChar ('/'))
        path = path.substring (1);
    while (path.contains ("//"))
        path = path.replace ("//", "/");
    return path;
}

bool isShippedPresetPath (const juce::String& path)
{
    return path.isNotEmpty() && path.containsChar ('/') && ! path.endsWithChar ('/')
           && ! path.contains ("..") && ! path.containsChar (':')
           && ! path.startsWithIgnoreCase ("User/")
           && path.endsWith (".qor")
           && ! hasUnsafeSegments (path);
}

std::function<void (const juce::File&)>& temporaryFileCreatedObserver()
{
    static std::function<void (const juce::File&)> observer;
    return observer;
}

juce::File temporaryFileFor (const juce::File& target)
{
    juce::Random random;
    for (;;)
    {
        auto candidate = target.getSiblingFile ("." + target.getFileName() + "-"
                                                + juce::String::toHexString (random.nextInt64()) + ".tmp");
        if (! candidate.exists())
            return candidate;
    }
}

TemporaryWriteResult writeThroughTemporaryFile (const juce::File& target, const void* data, size_t numBytes,
                                                AtLink atLink)
{
    // The temporary file goes next to the file it replaces: a move within one folder never
    // crosses file systems and replaces at once.
    const auto replaced = atLink == AtLink::writeThrough ? platform::followLinks (target) : target;
    if (replaced == juce::File())
        return TemporaryWriteResult::notReplaced;

    // The user's own files replace only a regular file: a pipe, a device (a file silenced with a
    // link to /dev/null), a socket or a folder at the end of the path stays exactly as it is.
    if (atLink == AtLink::writeThrough && ! platform::isRegularFileOrMissing (replaced))
        return TemporaryWriteResult::notReplaced;

    // Born with the bits of the file it replaces, so its contents are never open to others.
    const auto temporaryName = temporaryFileFor (replaced);
    const auto& observer = temporaryFileCreatedObserver();
    switch (platform::writeNewFile (temporaryName, replaced, data, numBytes,
                                    [&] { if (observer) observer (temporaryName); }))
    {
        case platform::NewFileResult::notCreated: return TemporaryWriteResult::notOpened;
        case platform::NewFileResult::notWritten: return TemporaryWriteResult::writeFailed;
        case platform::NewFileResult::written:    break;
    }

    // Removes the temporary file when it cannot replace the target.
    juce::TemporaryFile temporary (replaced, temporaryName);
    return temporary.overwriteTargetFileWithTemporary() ? TemporaryWriteResult::written
                                                        : TemporaryWriteResult::notReplaced;
}

bool writeFileViaTemporaryFile (const juce::File& target, const void* data, size_t numBytes, AtLink atLink)
{
    if (data == nullptr || numBytes == 0 || target.getFullPathName().isEmpty())
        return false;

    const auto folder = target.getParentDirectory();
    if (! folderExistsOrCreated (folder) || ! folder.hasWriteAccess())
        return false;

    if (writeThroughTemporaryFile (target, data, numBytes, atLink) != TemporaryWriteResult::written)
        return false;

    return target.existsAsFile() && target.getSize() == (juce::int64) numBytes;
}

ShippedPresetSyncResult syncShippedPresets (const juce::File& presetRoot, const ShippedPresetEntry* table,
                                            int numEntries)
{
    ShippedPresetSyncResult result;

    try
    {
        if (presetRoot.getFullPathName().isEmpty() || ! folderExistsOrCreated (presetRoot)
            || ! presetRoot.hasWriteAccess())
        {
            result.writeFailureCount = 1;
            shippedPresetSyncFailed().store (true);
            return result;
        }

        const auto manifest = presetRoot.getChildFile (shippedPresetManifestName);
        juce::StringArray previous;
        // A manifest that cannot be read as text names nothing to retire.
        if (manifest.existsAsFile())
            readTextFileLines (manifest, maxManifestBytes, previous);

        juce::StringArray shipped;
        for (int i = 0; i < numEntries; ++i)
        {
            const auto path = normaliseManifestPath (table[i].relativePath);
            if (! isShippedPresetPath (path))
            {
                ++result.writeFailureCount;
                continue;
            }
            shipped.addIfNotAlreadyThere (path);

            auto resource = findEmbeddedResource (table[i].resourceName);
            if (! resource)
                resource = findEmbeddedResourceByFileName (table[i].resourceName);
            if (! resource)
            {
                ++result.missingCount;
                continue;
            }

            const auto target = presetRoot.getChildFile (path);
            if (! target.isAChildOf (presetRoot))
            {
                ++result.writeFailureCount;
                continue;
            }

            const auto size = (size_t) resource.size;
            if (fileHoldsExactly (target, resource.data, size))
                continue;

            const auto folder = target.getParentDirectory();
            const bool written = folderExistsOrCreated (folder) && folder.hasWriteAccess()
                                 && writeThroughTemporaryFile (target, resource.data, size, AtLink::replaceLink)
                                        == TemporaryWriteResult::written
                                 && fileHoldsExactly (target, resource.data, size);
            if (! written)
                ++result.writeFailureCount;
        }

        // Stale files are only removed after a pass that wrote everything, so a failed pass keeps
        // the old manifest and a later pass can still find them.
        if (result.missingCount == 0 && result.writeFailureCount == 0)
        {
            for (const auto& line : previous)
            {
                const auto path = normaliseManifestPath (line);
                if (! isShippedPresetPath (path) || shipped.contains (path))
                    continue;

                const auto stale = presetRoot.getChildFile (path);
                if (! stale.isAChildOf (presetRoot) || ! stale.existsAsFile()
                    || topFolderBelow (presetRoot, stale).equalsIgnoreCase ("User")
                    || passesThroughLink (presetRoot, stale))
                    continue;

                if (! stale.deleteFile())
                    ++result.deleteFailureCount;
            }
        }

        if (result.missingCount == 0 && result.writeFailureCount == 0 && result.deleteFailureCount == 0)
        {
            shipped.sortNatural();
            const auto text = shipped.joinIntoString ("\n") + "\n";
            const auto utf8 = text.toUTF8();
            result.manifestWritten = writeFileViaTemporaryFile (manifest, utf8.getAddress(), utf8.sizeInBytes() - 1,
                                                                AtLink::replaceLink);
            if (! result.manifestWritten)
                ++result.writeFailureCount;
        }
    }
    catch (...)
    {
        // Never let a file-system surprise escape into the processor's constructor.
        shippedPresetSyncFailed().store (true);
        return result;
    }

    shippedPresetSyncFailed().store (! result.succeeded());
    return result;
}

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& productName)
    : PresetManager (state, productName, platform::getApplicationDataFolder())
{
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& productName,
                              const juce::File& applicationDataFolder)
    : parameterState (&state)
{
    // Without an application-data folder there is no root: an empty File's children would sit
    // at the top of the file system.
    if (applicationDataFolder.getFullPathName().isNotEmpty())
    {
        presetRoot = applicationDataFolder.getChildFile ("qorNIX").getChildFile (productName).getChildFile ("Presets");
        factoryFolder = presetRoot.getChildFile ("Factory");
        userFolder = presetRoot.getChildFile ("User");

        presetRoot.createDirectory();
        factoryFolder.createDirectory();
        userFolder.createDirectory();
    }

    installFactoryPresets();
    lastSyncResult = syncShippedPresets (presetRoot, shippedPresetTable.data(), (int) shippedPresetTable.size());
}

void PresetManager::installFactoryPresets()
{
    bool expected = false;
    const bool first = factoryInstallDone().compare_exchange_strong (expected, true);

    if (presetRoot.getFullPathName().isEmpty())
        return;

    for (const auto& folder : { presetRoot, factoryFolder, userFolder })
        folderExistsOrCreated (folder);

    for (const auto& row : shippedPresetTable)
    {
        const auto resource = findEmbeddedResource (row.resourceName);
        if (! resource)
            continue;

        const auto target = presetRoot.getChildFile (row.relativePath);
        if (! first && target.existsAsFile())
            continue;
        if (! folderExistsOrCreated (target.getParentDirectory()) || ! targetIsWritable (target))
            continue;

        writeThroughTemporaryFile (target, resource.data, (size_t) resource.size, AtLink::replaceLink);
    }
}

juce::StringArray PresetManager::listPresets() const
{
    juce::StringArray names;
    if (! presetRoot.isDirectory())
        return names;

    // A linked folder still lists, a link back up the tree must not send the search round forever.
    for (const auto& file : presetRoot.findChildFiles (juce::File::findFiles, true, "*.qor",
                                                       juce::File::FollowSymlinks::noCycles))
    {
        auto name = file.getRelativePathFrom (presetRoot).replaceCharacter ('\\', '/');
        const int extension = name.lastIndexOf (".qor");
        if (extension >= 0)
            name = name.substring (0, extension);
        if (name.isNotEmpty() && name.containsChar ('/'))
            names.add (name);
    }
    names.sort (true);
    return names;
}

juce::File PresetManager::resolvePresetFile (const juce::String& presetName) const
{
    auto name = presetName.trim().replaceCharacter ('\\', '/');
    if (name.endsWithIgnoreCase (".qor"))
        name = name.dropLastCharacters (4).trim();
    name = normaliseManifestPath (name);

    if (name.isEmpty() || name.contains ("..") || name.containsChar (':') || hasUnsafeSegments (name)
        || presetRoot.getFullPathName().isEmpty())
        return {};

    if (! name.containsChar ('/'))
    {
        for (const auto& folder : { userFolder, factoryFolder })
        {
            const auto file = folder.getChildFile (name + ".qor");
            if (file.existsAsFile() && file.isAChildOf (folder))
                return file;
        }
        return {};
    }

    const auto file = presetRoot.getChildFile (name + ".qor");
    return file.isAChildOf (presetRoot) ? file : juce::File();
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return false;

    const auto xml = parseXmlFile (file, maxPresetFileBytes);
    if (xml == nullptr || ! isValidParameterXml (*xml, *parameterState))
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return false;

    tree.removeProperty ("isStateA", nullptr);
    if (! completeParameterTree (tree, *parameterState, {}))
        return false;

    addParamIfMissing (tree, "bypassOn");
    for (auto* id : trackedParameterIds)
        addParamIfMissing (tree, id);
    snapPresetTreeValues (*this, tree);

    if (isControlsLocked())
    {
        const auto live = parameterState->copyState();
        for (auto* id : lockedControlIds)
        {
            removeParamElements (tree, id);
            const auto liveParam = live.getChildWithProperty ("id", id);
            if (liveParam.isValid())
                tree.appendChild (liveParam.createCopy(), nullptr);
        }
    }

    // Bypass is a performance switch, never part of a sound.
    if (auto* bypass = parameterState->getParameter ("bypassOn"))
        setParamValueInTree (tree, "bypassOn", bypass->convertFrom0to1 (bypass->getValue()));

    if (beforeStateReplace)
        beforeStateReplace();
    parameterState->replaceState (tree);
    return true;
}

void PresetManager::addParamIfMissing (juce::ValueTree& tree, const juce::String& identifier) const
{
    if (presetTreeHasParam (tree, identifier))
        return;
    if (auto* parameter = parameterState->getParameter (identifier))
        setParamValueInTree (tree, identifier, defaultPlainValue (*parameter));
}

void snapPresetTreeValues (const PresetManager& manager, juce::ValueTree& tree)
{
    snapStateTreeValues (manager.getParameterState(), tree);
}
} // namespace dravmok
