/*
 * Turns the flat list of preset paths from the preset manager into the browser's grouped order,
 * and drives the callout that shows it. refreshPresetList fills presetList once.
 * groupPresetEntries then splits it into folders, keyed by the text before the first slash, plus
 * the entries that have no folder. makeBrowserOrder fixes the folder sequence with the factory
 * folder first and the user folder after the others. That one BrowserOrder feeds both the menu
 * rows and the previous/next stepping list, so they list presets in the same sequence. The menu,
 * the delete switch and the display all read the active slot's path under the processor's slot
 * lock.
 */
#include "editor/PluginEditor.h"

#include "core/PresetManager.h"
#include "toolkit/UiClock.h"

#include <algorithm>

namespace
{
// Shown whenever there is nothing else to show: an empty list, an empty slot path, or a path that
// no longer resolves to a file.
const juce::String defaultPresetPath { "Factory/Default" };

// Flagged as factory; groupPresetEntries and refreshPresetList add it only when they would
// otherwise end with nothing.
PresetListEntry fallbackEntry() { return { defaultPresetPath, "Default", true }; }

// Natural order, where digit runs compare by value, so "Preset 2" sorts before "Preset 10".
bool naturalLess (const juce::String& a, const juce::String& b) { return a.compareNatural (b) < 0; }

// Both sides are lower-cased first, so case can never decide the order and stable_sort keeps
// "bass" and "Bass" in their incoming order.
bool naturalLessLowerCased (const juce::String& a, const juce::String& b)
{
    return a.toLowerCase().compareNatural (b.toLowerCase()) < 0;
}

// Only a folder named Factory, in any case, pins the default preset to the top; every other folder
// is ordered by name alone.
void sortFolder (const juce::String& folderName, std::vector<PresetListEntry>& entries)
{
    const bool factory = folderName.equalsIgnoreCase ("Factory");
    std::stable_sort (entries.begin(), entries.end(),
                      [factory] (const auto& a, const auto& b) { return presetOrderLess (factory, a, b); });
}

// Folder names lower-cased in natural order, then the first factory folder moved to the front.
juce::StringArray orderedFolderNames (const std::map<juce::String, std::vector<PresetListEntry>>& folders)
{
    std::vector<juce::String> names;
    for (const auto& folder : folders)
        names.push_back (folder.first);

    std::stable_sort (names.begin(), names.end(), naturalLessLowerCased);

    // Only the first case-blind match moves; rotating the one-element range to the front shifts
    // the names before it down by one, so {"Bass", "factory", "Keys"} becomes {"factory", "Bass",
    // "Keys"}.
    const auto factory = std::find_if (names.begin(), names.end(), [] (const auto& n) { return n.equalsIgnoreCase ("Factory"); });
    if (factory != names.end())
        std::rotate (names.begin(), factory, factory + 1);

    juce::StringArray result;
    for (const auto& n : names)
        result.add (n);
    return result;
}

// The grouping as the browser and the stepping order use it: folders sorted, folder names in
// display order with the user's folder taken out, the user's presets and the folderless ones.
struct BrowserOrder
{
    // Folders still to be listed; an exact "User" key has been moved out to userEntries.
    std::map<juce::String, std::vector<PresetListEntry>> folders;
    // Every name here is a key of folders, because user names are removed from both, so folders.at
    // never misses.
    juce::StringArray folderNames;
    std::vector<PresetListEntry> userEntries;
    std::vector<PresetListEntry> folderless;
};

BrowserOrder makeBrowserOrder (const PresetFolderGroups& groups)
{
    BrowserOrder order;
    order.folders = groups.folders; // each folder already in folder order
    order.folderNames = orderedFolderNames (order.folders);

    // Sorted again case-blind here, on top of the path sort groupPresetEntries already applied.
    order.folderless = groups.folderless;
    std::stable_sort (order.folderless.begin(), order.folderless.end(),
                      [] (const auto& a, const auto& b) { return naturalLessLowerCased (a.path, b.path); });

    // Only the exact key "User" is moved; its entries keep the order sortFolder gave them.
    if (const auto user = order.folders.find ("User"); user != order.folders.end())
    {
        order.userEntries = std::move (user->second);
        order.folders.erase (user);
    }
    // Walking backwards keeps the indices of names not yet visited valid while remove shifts later
    // ones down.
    for (int i = order.folderNames.size(); --i >= 0;)
        if (order.folderNames[i].equalsIgnoreCase ("User"))
            order.folderNames.remove (i);

    return order;
}

// While the browser is open "<", the display and ">" keep their hover look.
void setPresetBarHoverLock (DravMOKAudioProcessorEditor::Controls& c, bool locked)
{
    for (auto* b : { &c.previousButton, &c.presetDisplay, &c.nextButton })
        b->getProperties().set ("menuHoverLock", locked);
}
} // namespace

//==============================================================================
bool isFactoryPresetPath (const juce::String& path)
{
    // Backslashes become slashes first, so "Bass\Deep" counts as a folder path. Any path with a
    // slash outside User is factory: "Bass/Deep" is, while "user/Mine" and a bare "Mine" are not.
    const auto p = path.trim().replaceCharacter ('\\', '/');
    return p.containsChar ('/') && ! p.startsWithIgnoreCase ("User/");
}

bool isFactoryPresetPath (const PresetListEntry& entry) { return isFactoryPresetPath (entry.path); }

bool splitPresetPath (const juce::String& path, juce::String& folder, juce::String& leaf)
{
    const int i = path.indexOfChar ('/');
    // Rejects a missing slash (index -1), a leading slash (index 0) and a trailing one. The folder
    // ends at the first slash but the leaf starts after the last, so "A/B/C" gives folder "A" and
    // leaf "C".
    if (i <= 0 || i == path.length() - 1)
        return false;

    folder = path.substring (0, i);
    leaf = path.fromLastOccurrenceOf ("/", false, false);
    return folder.isNotEmpty() && leaf.isNotEmpty();
}

bool presetOrderLess (bool isFactoryFolder, const PresetListEntry& a, const PresetListEntry& b)
{
    if (isFactoryFolder)
    {
        // Inside the factory folder the default preset, matched case-blind, sorts ahead of all
        // others; when both or neither are the default, the names decide.
        const bool fa = a.path.equalsIgnoreCase (defaultPresetPath);
        const bool fb = b.path.equalsIgnoreCase (defaultPresetPath);
        if (fa != fb)
            return fa;
    }
    return naturalLessLowerCased (a.name, b.name);
}

juce::StringArray presetNavigationOrder (const PresetFolderGroups& groups)
{
    // Folders in display order, then the user's presets, then folderless ones: the menu's preset
    // sequence without its headers and action rows.
    const auto order = makeBrowserOrder (groups);

    juce::StringArray paths;
    for (const auto& name : order.folderNames)
        for (const auto& entry : order.folders.at (name))
            paths.add (entry.path);
    for (const auto& entry : order.userEntries)
        paths.add (entry.path);
    for (const auto& entry : order.folderless)
        paths.add (entry.path);
    return paths;
}

juce::StringArray buildPresetNavigationOrder (DravMOKAudioProcessorEditor& editor)
{
    return presetNavigationOrder (editor.groupPresetsByFolder());
}

int findPresetPath (const juce::StringArray& paths, const juce::String& path)
{
    // Exact spelling wins; only when nothing matches is a case-blind match taken, so "user/x"
    // still finds "User/x".
    const auto exact = paths.indexOf (path, false);
    return exact >= 0 ? exact : paths.indexOf (path, true);
}

PresetFolderGroups groupPresetEntries (const std::vector<PresetListEntry>& list)
{
    PresetFolderGroups groups;

    for (const auto& entry : list)
    {
        juce::String folder, leaf;
        // The entry keeps the full path for loading but takes the leaf as its shown name, so
        // "Bass/Deep" appears as "Deep".
        if (splitPresetPath (entry.path, folder, leaf))
            groups.folders[folder].push_back ({ entry.path, leaf, entry.isFactory });
        else
            groups.folderless.push_back (entry);
    }

    // Drops any folder left without entries, so every folder that gets a header holds at least one
    // preset.
    for (auto it = groups.folders.begin(); it != groups.folders.end();)
        it = it->second.empty() ? groups.folders.erase (it) : std::next (it);

    for (auto& folder : groups.folders)
        sortFolder (folder.first, folder.second);

    std::stable_sort (groups.folderless.begin(), groups.folderless.end(),
                      [] (const auto& a, const auto& b) { return naturalLess (a.path, b.path); });

    // Empty input still yields the default entry, so the browser and the stepping list always have
    // one preset.
    if (groups.folders.empty() && groups.folderless.empty())
        groups.folderless.push_back (fallbackEntry());

    return groups;
}

std::vector<PresetMenuRow> makePresetMenuRows (const PresetFolderGroups& groups, const juce::String& activePresetPath)
{
    const auto order = makeBrowserOrder (groups);

    std::vector<PresetMenuRow> rows;
    auto addPreset = [&rows, &activePresetPath] (const PresetListEntry& entry)
    {
        // Marked active only on an exact, case-sensitive path match; the factory flag is worked
        // out again from the path rather than taken from the entry.
        rows.push_back ({ PresetMenuRow::preset, entry.path, entry.name, entry.path == activePresetPath,
                          isFactoryPresetPath (entry.path) });
    };

    for (const auto& name : order.folderNames)
    {
        // The header key is the folder name as stored, which presetMenuHeight looks up in the
        // expanded map; only the shown text is upper-cased.
        rows.push_back ({ PresetMenuRow::folderHeader, name, name.toUpperCase(), false, false });
        for (const auto& entry : order.folders.at (name))
            addPreset (entry);
    }

    // The user's header is there even without a user preset; the folderless ones follow it.
    rows.push_back ({ PresetMenuRow::folderHeader, "User", juce::String ("User").toUpperCase(), false, false });
    for (const auto& entry : order.userEntries)
        addPreset (entry);
    for (const auto& entry : order.folderless)
        addPreset (entry);

    // The separator and the two action rows end every menu, whatever the preset list holds.
    rows.push_back ({ PresetMenuRow::separator, {}, {}, false, false });
    rows.push_back ({ PresetMenuRow::savePreset, {}, {}, false, false });
    rows.push_back ({ PresetMenuRow::deleteCurrentPreset, {}, {}, false, false });
    return rows;
}

//==============================================================================
void DravMOKAudioProcessorEditor::refreshPresetList()
{
    // Nothing is listed during shutdown or without a preset manager, and presetListLoaded keeps
    // its old value.
    if (isClosing || presetManager == nullptr)
        return;

    presetList.clear();
    // Each listed name serves as both path and shown name; grouping later swaps the shown name for
    // the leaf.
    for (const auto& name : presetManager->listPresets())
        presetList.push_back ({ name, name, isFactoryPresetPath (name) });

    std::stable_sort (presetList.begin(), presetList.end(),
                      [] (const auto& a, const auto& b) { return naturalLess (a.path, b.path); });

    if (presetList.empty())
        presetList.push_back (fallbackEntry());

    // Set even when only the fallback was added, so callers that test it do not read the list
    // again.
    presetListLoaded = true;
}

PresetFolderGroups DravMOKAudioProcessorEditor::groupPresetsByFolder() const
{
    return groupPresetEntries (presetList);
}

std::vector<PresetMenuRow> DravMOKAudioProcessorEditor::buildPresetMenuRows() const
{
    juce::String current;
    {
        const juce::ScopedLock lock (processor.getSlotLock());
        // Slot 0 belongs to state A, slot 1 to state B.
        current = processor.getSlotPresetPath (processor.isStateA() ? 0 : 1);
    }
    return makePresetMenuRows (groupPresetsByFolder(), current);
}

int DravMOKAudioProcessorEditor::presetMenuHeight (const std::vector<PresetMenuRow>& rows,
                                                   const std::map<juce::String, bool>& expanded)
{
    int visible = 0;
    bool open = true;
    for (const auto& row : rows)
    {
        if (row.kind == PresetMenuRow::folderHeader)
        {
            const auto it = expanded.find (row.key);
            // A folder missing from the map counts as expanded; rows before the first header count
            // as inside an open folder.
            open = it == expanded.end() || it->second;
            ++visible;
        }
        else if (row.kind != PresetMenuRow::preset || open)
        {
            // Separator and action rows always count; presets count only under an open header.
            ++visible;
        }
    }

    constexpr int rowHeight = QorDialog::PresetCalloutContent::rowHeight;
    // Example: three headers, five presets in open folders, four in a collapsed one and three
    // action rows give 11 visible rows, so the height is 11 row heights plus 8, unless
    // maxVisibleRows is smaller and caps it.
    return juce::jmin (rowHeight * visible, rowHeight * QorDialog::PresetCalloutContent::maxVisibleRows) + 8;
}

//==============================================================================
void DravMOKAudioProcessorEditor::showPresetMenu()
{
    if (isClosing)
        return;

    // The state menu is closed first, so only one callout is open at a time.
    closeStateMenu();

    if (! presetListLoaded)
        refreshPresetList();

    auto rows = buildPresetMenuRows();

    bool deleteEnabled = false;
    {
        const juce::ScopedLock lock (processor.getSlotLock());
        // Deletion is offered for any non-factory path, an empty one included;
        // askDeleteCurrentPreset answers that case with its own notice.
        deleteEnabled = ! isFactoryPresetPath (processor.getSlotPresetPath (processor.isStateA() ? 0 : 1));
    }

    const int height = presetMenuHeight (rows, presetFolderExpanded);

    using Self = juce::Component::SafePointer<DravMOKAudioProcessorEditor>;
    // Every callback below holds this SafePointer and checks it, so one that fires after the
    // editor is gone does nothing.
    const Self self (this);

    auto onLoadPreset = [self] (const juce::String& path)
    {
        if (self != nullptr)
            self->loadPreset (path);
    };
    // "Save Preset" and "Delete Current Preset" close the browser before they ask.
    auto closeThen = [self] (void (DravMOKAudioProcessorEditor::*action)())
    {
        return [self, action]
        {
            if (self == nullptr)
                return;
            if (self->presetCallout != nullptr)
                self->closePresetMenu();
            (self.getComponent()->*action)();
        };
    };
    auto onSavePreset = closeThen (&DravMOKAudioProcessorEditor::askSavePreset);
    auto onDeletePreset = closeThen (&DravMOKAudioProcessorEditor::askDeleteCurrentPreset);
    auto onClose = [self]
    {
        if (self != nullptr)
            self->closePresetMenu();
    };

    // presetFolderExpanded is passed by address, so folders opened or closed in the browser stay
    // that way for the next opening and for presetMenuHeight.
    auto content = std::make_unique<QorDialog::PresetCalloutContent> (std::move (rows), onLoadPreset, onSavePreset,
                                                                       onDeletePreset, deleteEnabled,
                                                                       &presetFolderExpanded, onClose);

    auto& c = *controls;
    setPresetBarHoverLock (c, true);
    for (auto* b : { &c.previousButton, &c.presetDisplay, &c.nextButton })
        b->animateHoverTo (1.0f);

    // The box spans from the left edge of "<" to the right edge of ">", 6 pixels below the
    // display.
    const int x = c.previousButton.getX();
    const int y = c.presetDisplay.getBottom() + 6;
    const int width = c.nextButton.getRight() - x;
    content->setSize (width, height);

    auto* contentPtr = content.get();
    // The target is a one-pixel-tall strip; size and position are then set by hand below.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), { x, y, width, 1 }, this);

    if (calloutLookAndFeel != nullptr && &box.getLookAndFeel() != calloutLookAndFeel.get())
        box.setLookAndFeel (calloutLookAndFeel.get());
    box.setArrowSize (0.0f);
    // jmax keeps the width at least 1 even when the bar has no size yet.
    contentPtr->fixedWidth = juce::jmax (width, 1);
    box.addComponentListener (this);

    auto* parent = box.getParentComponent();
    // The editor-relative point is converted into the box's parent's space when it has a parent,
    // and used as is otherwise.
    const auto topLeft = parent != nullptr ? parent->getLocalPoint (this, juce::Point<int> (x, y)) : juce::Point<int> (x, y);
    box.setSize (width, height);
    box.setTopLeftPosition (topLeft);
    contentPtr->anchorTopLeft = topLeft;
    contentPtr->hasAnchor = true;

    // The box re-centres on its target once its content settles; put it back where it belongs.
    juce::Timer::callAfterDelay (1, [safeBox = juce::Component::SafePointer<juce::CallOutBox> (&box), topLeft]
                                 {
                                     if (safeBox != nullptr)
                                         safeBox->setTopLeftPosition (topLeft);
                                 });

    box.setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().fadeIn (&box, 250);

    // Stored after launch, so from here closePresetMenu and togglePresetMenu see an open browser.
    presetCallout = &box;
    refreshLayerOrder();
}

void DravMOKAudioProcessorEditor::togglePresetMenu()
{
    if (isClosing)
        return;

    const auto now = qorNIX::ui::UiClock::nowMs();

    if (presetCallout != nullptr)
    {
        closePresetMenu();
        // Zero means "no guard", so a guard that would land on zero lands one later.
        presetMenuReopenTime = juce::jmax ((juce::uint32) 1, now + 220);
        return;
    }

    // Signed distance, so the guard also holds across the wrap of the millisecond counter.
    if (presetMenuReopenTime != 0 && (juce::int32) (presetMenuReopenTime - now) > 0)
        return;

    // Example: closing at now = 4294967200 stores 4294967420, which wraps to 124; at now =
    // 4294967250 the signed distance is 170, still positive, so the toggle is ignored until the
    // counter passes 124.
    showPresetMenu();
}

void DravMOKAudioProcessorEditor::closePresetMenu()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    // Without a message manager there is no UI to change.
    if (mm == nullptr)
        return;

    if (! mm->isThisTheMessageThread())
    {
        // Off the message thread the close is posted to it, unless the editor is closing.
        if (! isClosing)
            juce::MessageManager::callAsync ([self = juce::Component::SafePointer<DravMOKAudioProcessorEditor> (this)]
                                             {
                                                 if (self != nullptr)
                                                     self->closePresetMenu();
                                             });
        return;
    }

    if (auto* box = presetCallout.getComponent())
        dismissMenuCallout (*box);
    // Cleared even when the box is already gone, so the editor never keeps pointing at a dismissed
    // box.
    presetCallout = nullptr;

    auto& c = *controls;
    setPresetBarHoverLock (c, false);
    // During shutdown the buttons are only repainted without the lock, and the hover state is not
    // worked out again.
    if (isClosing)
    {
        for (auto* b : { &c.previousButton, &c.presetDisplay, &c.nextButton })
            b->repaint();
        return;
    }
    refreshPresetBarHover();
}

void DravMOKAudioProcessorEditor::updatePresetDisplay()
{
    if (isClosing)
        return;

    juce::String path;
    {
        const juce::ScopedLock lock (processor.getSlotLock());
        path = processor.getSlotPresetPath (processor.isStateA() ? 0 : 1).trim();
    }
    // An empty slot path shows as the default preset.
    if (path.isEmpty())
        path = defaultPresetPath;

    if (presetListLoaded)
    {
        juce::StringArray listed;
        for (const auto& entry : presetList)
            listed.add (entry.path);

        // The listed spelling replaces the slot's, so a case-blind match still shows the list's
        // capitals.
        if (const auto found = findPresetPath (listed, path); found >= 0)
        {
            path = listed[found];
        }
        else
        {
            // A path not in the list is kept only if it still resolves to an existing file;
            // otherwise the display falls back to the default.
            const auto file = presetManager != nullptr ? presetManager->resolvePresetFile (path) : juce::File();
            if (file == juce::File() || ! file.existsAsFile())
                path = defaultPresetPath;
        }
    }

    juce::String folder, text;
    // Shows the leaf alone: "Factory/Default" reads "Default", and a folderless "Mine" stays
    // "Mine".
    if (! splitPresetPath (path, folder, text))
        text = path;

    // Any changed parameter in the active slot adds a trailing asterisk, giving " Default * ".
    if (processor.getDirtyMask (processor.isStateA() ? 0 : 1) != 0)
        text << " *";

    controls->presetDisplay.setButtonText (" " + text + " ");
}
