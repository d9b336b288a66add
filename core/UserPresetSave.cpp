/*
 * Validates a user-typed preset name and writes the current parameter state as a preset file under
 * the user folder. saveUserPreset cleans the name with sanitisePresetName, resolves and
 * bounds-checks the target path, then calls writePresetFile. writePresetFile first calls
 * prepareUserPresetTarget to make the folder and check access, then writes the file through a
 * temporary file. A failure comes back as a nonzero status with a user-facing message: 1 for the
 * name or path, 2 and 3 for folder and access, 4 to 6 for the write, and 7 for serialising.
 */
#include "core/PresetManager.h"

#include "core/Parameters.h"

namespace dravmok
{
namespace
{
const char* const nameRefused = "This preset name can't be used. Please choose another name.";

// Strips full stops from the end together with any whitespace around them, so "My preset . ."
// becomes "My preset . ", then "My preset .", then "My preset".
juce::String withoutTrailingFullStops (juce::String name)
{
    name = name.trim();
    while (name.endsWithChar ('.'))
        name = name.trimEnd().dropLastCharacters (1).trimEnd();
    return name.trim();
}

bool isUnusableName (const juce::String& name)
{
    // ".." anywhere is refused as well: the preset resolver refuses such names, so a save
    // could never be loaded back.
    return name.isEmpty() || name == "." || name == ".." || name.contains ("..");
}

// Only the part before the first full stop is tested, in upper case, so "con.mix" and "Com3" are
// both refused.
bool isReservedName (const juce::String& name)
{
    return isReservedDeviceName (name.toUpperCase().upToFirstOccurrenceOf (".", false, false));
}

PresetSaveResult result (int status, const juce::String& message) { return { status, message }; }
} // namespace

// Expects an upper-case name and matches it exactly. COM and LPT are reserved only with a single
// digit from 1 to 9, so "COM0" and "COM10" pass.
bool isReservedDeviceName (const juce::String& name)
{
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL")
        return true;
    return name.length() == 4 && (name.startsWith ("COM") || name.startsWith ("LPT"))
           && name[3] >= '1' && name[3] <= '9';
}

bool PresetManager::sanitisePresetName (const juce::String& rawName, juce::String& cleanName, juce::String& message)
{
    // Both outputs are cleared first, so a refused name never leaves the previous clean name or
    // message behind.
    cleanName = {};
    message = {};

    auto name = rawName.trim();
    if (name.isEmpty())
    {
        message = "Preset name cannot be empty.";
        return false;
    }

    // Only one ".qor" suffix is dropped, in any letter case, so "Lead.QOR" becomes "Lead" but
    // "a.qor.qor" keeps "a.qor".
    if (name.endsWithIgnoreCase (".qor"))
        name = name.dropLastCharacters (4).trimEnd();

    juce::String replaced;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // Control characters, DEL and the nine characters shown all become spaces rather than
        // being deleted, so words they separated stay apart: "My:Preset?" becomes "My Preset ".
        const bool forbidden = c < 32 || c == 127 || juce::String ("\"*/:<>?\\|").containsChar (c);
        replaced += forbidden ? (juce::juce_wchar) ' ' : c;
    }
    name = replaced;

    while (name.contains ("  "))
        name = name.replace ("  ", " ");

    // Trimming here also removes the spaces left at either end by the replaced characters.
    name = withoutTrailingFullStops (name);
    if (isUnusableName (name) || isReservedName (name))
    {
        message = nameRefused;
        return false;
    }

    // Cutting the name to length can leave new trailing full stops, so the strip and the usability
    // check run again on the cut name.
    if (name.length() > maxPresetNameLength)
    {
        name = withoutTrailingFullStops (name.substring (0, maxPresetNameLength));
        if (isUnusableName (name))
        {
            message = nameRefused;
            return false;
        }
    }

    // The cut can shorten the part before the first full stop into a reserved device name, so the
    // reserved test is repeated after it.
    if (isReservedName (name))
    {
        message = nameRefused;
        return false;
    }

    cleanName = name;
    return true;
}

PresetSaveResult PresetManager::saveUserPreset (const juce::String& rawName, juce::String& presetName)
{
    presetName = {};

    juce::String clean, message;
    if (! sanitisePresetName (rawName, clean, message))
        return result (1, message.isNotEmpty() ? message : juce::String (nameRefused));

    // Once the "User/" prefix is added, the path must still resolve inside userFolder. The
    // prefixed name is what presetName reports on success.
    const auto name = "User/" + clean;
    const auto file = resolvePresetFile (name);
    if (file.getFullPathName().isEmpty() || ! file.isAChildOf (userFolder))
        return result (1, "Invalid user preset path.");

    auto r = writePresetFile (file);
    if (r.status != 0)
        return r;

    // A file is counted as saved only if it exists and is not empty after the write, even when
    // writePresetFile reported no error.
    if (file.existsAsFile() && file.getSize() > 0)
    {
        presetName = name;
        return {};
    }
    return result (6, "We couldn't save your preset. Please try again.");
}

PresetSaveResult PresetManager::prepareUserPresetTarget (const juce::File& target) const
{
    const auto folder = target.getParentDirectory();
    // When the folder is missing it is created and tested again, so a create call that reports
    // success but leaves no folder is still caught.
    if (! folder.isDirectory() && (folder.createDirectory().failed() || ! folder.isDirectory()))
        return result (2, "Failed to create preset parent directory.");

    // An existing file needs write access of its own. A new file only needs write access to its
    // folder.
    const bool writable = target.existsAsFile() ? target.hasWriteAccess() : folder.hasWriteAccess();
    if (! writable)
        return result (3, "Write access denied for preset target.");

    return {};
}

PresetSaveResult PresetManager::writePresetFile (const juce::File& target) const
{
    auto r = prepareUserPresetTarget (target);
    if (r.status != 0)
        return r;

    auto tree = parameterState->copyState();
    // The copied tree drops the isStateA property, so the saved preset does not depend on which
    // slot was active. Missing entries for bypassOn and each tracked parameter are then added.
    tree.removeProperty ("isStateA", nullptr);
    addParamIfMissing (tree, "bypassOn");
    for (auto* id : trackedParameterIds)
        addParamIfMissing (tree, id);

    const auto xml = tree.createXml();
    if (xml == nullptr)
        return result (7, "Could not serialise preset state.");

    // The framework's default text format: UTF-8 declaration, CR LF, lines wrapped at 60.
    const auto text = xml->toString();
    const auto utf8 = text.toUTF8();

    // A preset the user linked in from elsewhere stays linked: the file it leads to is replaced.
    switch (writeThroughTemporaryFile (target, utf8.getAddress(), utf8.sizeInBytes() - 1, AtLink::writeThrough))
    {
        case TemporaryWriteResult::notOpened:   return result (4, "Failed to open temporary preset file.");
        case TemporaryWriteResult::writeFailed: return result (5, "Failed while writing temporary preset file.");
        case TemporaryWriteResult::notReplaced: return result (6, "Failed to replace preset target with temporary file.");
        case TemporaryWriteResult::written:     break;
    }

    if (target.existsAsFile() && target.getSize() > 0)
        return {};
    return result (6, "Preset file missing after commit.");
}
} // namespace dravmok
