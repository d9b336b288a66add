#pragma once

#include "core/EmbeddedResources.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace dravmok
{
// Outcome of a user-preset save: 0 saved, 1 name or path refused, 2 folder not created,
// 3 no write access, 4 temporary file not opened, 5 temporary file not written,
// 6 target not replaced or missing afterwards, 7 state not serialisable.
struct PresetSaveResult
{
    int status = 0;
    juce::String message;

    bool wasSaved() const noexcept { return status == 0; }
};

// Outcome of one synchronisation of the preset folders with the presets this build ships.
struct ShippedPresetSyncResult
{
    int missingCount = 0;
    int writeFailureCount = 0;
    int deleteFailureCount = 0;
    bool manifestWritten = false;

    bool succeeded() const noexcept
    {
        return missingCount == 0 && writeFailureCount == 0 && deleteFailureCount == 0 && manifestWritten;
    }
};

// Raised when the last synchronisation of the factory presets in this process went wrong; the
// preset browser turns it into one notice.
std::atomic<bool>& shippedPresetSyncFailed() noexcept;

// Set by the first factory install of the process; later instances only add missing files.
std::atomic<bool>& factoryInstallDone() noexcept;

inline constexpr const char* shippedPresetManifestName = ".qorNIX-shipped-presets-v1.txt";

// A user preset's name keeps at most this many characters (code points) after cleaning.
inline constexpr int maxPresetNameLength = 36;

// Trims, turns "\" into "/", drops leading "/" and collapses "//".
juce::String normaliseManifestPath (const juce::String& text);

// A normalised relative preset path that may be shipped, recorded or deleted: "Category/Name.qor"
// shape, no "." or ".." segments, no ":" and no leading "~", and never below "User".
bool isShippedPresetPath (const juce::String& normalisedPath);

// What a write does when its target is a symbolic link.
enum class AtLink
{
    // The file the link leads to is replaced and the link stays: the user's own files, which
    // dotfile managers keep elsewhere. What is no regular file there (a pipe, a device such as
    // /dev/null, a socket, a folder) is left alone and the write refused.
    writeThrough,
    // The link itself is replaced by a regular file: the files this system installs on its own
    // at every start, which must never reach out of their folder.
    replaceLink
};

// Writes bytes to the target through a temporary file in the same folder that then replaces it.
// True when the target now holds exactly that many bytes.
bool writeFileViaTemporaryFile (const juce::File& target, const void* data, size_t numBytes, AtLink atLink);

// A fresh, hidden file name next to the target that never looks like a preset (".tmp" ending),
// so an interrupted write cannot show up in a preset listing.
juce::File temporaryFileFor (const juce::File& target);

// Steps of a write through a temporary file, for callers that report which one failed.
enum class TemporaryWriteResult
{
    written,
    notOpened,
    writeFailed,
    notReplaced
};

// Writes the bytes into a fresh temporary file next to the file it replaces (the target, or
// what a link there leads to) and moves it over that file, which keeps its permission bits (the
// temporary file has them from its creation). With writeThrough, only a regular file is
// replaced: when anything else stands at the end of the path, nothing is written (notReplaced).
// The temporary file is gone afterwards in every case.
TemporaryWriteResult writeThroughTemporaryFile (const juce::File& target, const void* data, size_t numBytes,
                                                AtLink atLink);

// Test seam: when set, called with each temporary file of writeThroughTemporaryFile as soon as it
// exists, before anything is written into it, so a test can see the file as it was created.
std::function<void (const juce::File& temporary)>& temporaryFileCreatedObserver();

// Rewrites shipped files whose bytes differ, deletes factory files an earlier build shipped and
// this one does not, writes the new manifest, and publishes shippedPresetSyncFailed.
ShippedPresetSyncResult syncShippedPresets (const juce::File& presetRoot, const ShippedPresetEntry* table,
                                            int numEntries);

// True for the upper-cased names Windows reserves for devices (CON, PRN, AUX, NUL, COM1-9, LPT1-9).
bool isReservedDeviceName (const juce::String& upperCasedName);

// The preset library of one processor: folders below the application-data folder, listing,
// name resolution, loading into the live parameter state, factory install and user save.
class PresetManager
{
public:
    // Uses the platform's application-data folder.
    PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& productName);

    // Uses the given application-data folder; an empty File means there is none, and then the
    // library has no root and writes nothing.
    PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& productName,
                   const juce::File& applicationDataFolder);

    // Preset names ("Category/Name") of every .qor file in a folder below the root, sorted
    // ignoring case.
    juce::StringArray listPresets() const;

    // The file for a preset name, or an empty File when the name is not acceptable. A bare name
    // finds the user's preset first, then the factory one; a name with a folder is taken below
    // the root whether or not it exists. Never a file outside the root.
    juce::File resolvePresetFile (const juce::String& presetName) const;

    // Loads a preset file into the live parameter state. Refuses (changing nothing) a missing,
    // unparsable or invalid document. Keeps the live bypass, and the live level, mix, depth and
    // tilt while the controls are locked. Callers handle slots and change tracking.
    bool loadPresetFile (const juce::File& file);

    // Called by loadPresetFile once a preset has passed every check, right before it replaces
    // the live state (for example to hold off change tracking while the parameters move).
    // Runs on the caller's thread, under the caller's locks.
    void setBeforeStateReplaceHook (std::function<void()> hook) { beforeStateReplace = std::move (hook); }

    void installFactoryPresets();

    // Cleans a user preset name; false (with a message) when it cannot be used.
    static bool sanitisePresetName (const juce::String& rawName, juce::String& cleanName, juce::String& message);

    // Saves the live state as "User/<clean name>", replacing a preset of the same name.
    PresetSaveResult saveUserPreset (const juce::String& rawName, juce::String& presetName);
    PresetSaveResult prepareUserPresetTarget (const juce::File& target) const;
    PresetSaveResult writePresetFile (const juce::File& target) const;

    // Adds a PARAM with the parameter's default when none with that id exists at any depth.
    void addParamIfMissing (juce::ValueTree& tree, const juce::String& identifier) const;

    bool isControlsLocked() const noexcept { return controlsLocked.load (std::memory_order_relaxed); }
    void setControlsLocked (bool locked) noexcept { controlsLocked.store (locked, std::memory_order_relaxed); }

    juce::AudioProcessorValueTreeState& getParameterState() const noexcept { return *parameterState; }
    const juce::File& getPresetRoot() const noexcept { return presetRoot; }
    const juce::File& getFactoryFolder() const noexcept { return factoryFolder; }
    const juce::File& getUserFolder() const noexcept { return userFolder; }
    const ShippedPresetSyncResult& getLastSyncResult() const noexcept { return lastSyncResult; }

private:
    std::atomic<bool> controlsLocked { true };
    juce::AudioProcessorValueTreeState* parameterState;
    juce::File presetRoot, factoryFolder, userFolder;
    ShippedPresetSyncResult lastSyncResult;
    std::function<void()> beforeStateReplace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};

// Snaps every known PARAM of a preset tree to its parameter's legal values.
void snapPresetTreeValues (const PresetManager& manager, juce::ValueTree& tree);
} // namespace dravmok
