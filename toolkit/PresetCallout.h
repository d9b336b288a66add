#pragma once

#include "toolkit/ModalTransition.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

// One row of the preset browser, as the window hands it in.
struct PresetMenuRow
{
    enum Kind : int
    {
        folderHeader = 0,
        preset = 1,
        separator = 2,
        savePreset = 3,
        deleteCurrentPreset = 4
    };

    int kind = preset;
    juce::String key;  // header: the folder name; preset: its path
    juce::String text; // what the row shows
    bool isCurrent = false;
    bool isFactory = false;

    // A header's folder key; the shown text stands in when the key is empty.
    const juce::String& folderKey() const noexcept { return key.isNotEmpty() ? key : text; }
};

namespace QorDialog
{
// A list box that knows which row the mouse is over, for the rows' hover look.
class HoverListBox : public juce::ListBox
{
public:
    HoverListBox();
    ~HoverListBox() override;

    int getHoverRow() const noexcept { return hoverRow; }

    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    void updateHover (const juce::MouseEvent& e);
    void repaintRowIfListed (int row);

    bool listeningToContent = false;
    int hoverRow = -1;
    juce::Component::SafePointer<juce::Component> listenedContent;
};

// The preset browser: folders that fold, presets, then "Save Preset" and "Delete Current Preset".
// It sizes itself (and its call-out box) to its rows, up to 14 visible at once.
class PresetCalloutContent : public juce::Component, public juce::ListBoxModel
{
public:
    using FolderMap = std::map<juce::String, bool>;

    // expandedFolders outlives the menu so folds survive reopening; null keeps them here.
    PresetCalloutContent (std::vector<PresetMenuRow> rows,
                          std::function<void (const juce::String&)> onLoadPreset,
                          std::function<void()> onSavePreset,
                          std::function<void()> onDeletePreset,
                          bool deleteEnabled,
                          FolderMap* expandedFolders,
                          std::function<void()> onClose);
    ~PresetCalloutContent() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Takes the height of its rows (and, when in a call-out box, resizes the box to match).
    void fitToRows();

    const std::vector<PresetMenuRow>& getRows() const noexcept { return rows; }
    HoverListBox& getList() noexcept { return list; }
    qorNIX::ui::ModalMessageLabel& getNotice() noexcept { return notice; }
    bool isFolderExpanded (const PresetMenuRow& header) const;

    static constexpr int rowHeight = 28;
    static constexpr int maxVisibleRows = 14;

    // Set by the creator after construction.
    juce::Point<int> anchorTopLeft;
    bool hasAnchor = false;
    int fixedWidth = 0;

private:
    FolderMap& folderMap() noexcept { return expandedFolders != nullptr ? *expandedFolders : ownExpanded; }
    const FolderMap& folderMap() const noexcept { return expandedFolders != nullptr ? *expandedFolders : ownExpanded; }

    void rebuildRows();
    void toggleFolder (const PresetMenuRow& header);
    int firstCurrentRow() const;
    void close();

    qorNIX::ui::ModalMessageLabel notice;
    std::vector<PresetMenuRow> rows;
    std::vector<PresetMenuRow> allRows;
    FolderMap* expandedFolders = nullptr;
    FolderMap ownExpanded;
    std::function<void()> onClose;
    std::function<void (const juce::String&)> onLoadPreset;
    std::function<void()> onSavePreset;
    std::function<void()> onDeletePreset;
    bool deleteEnabled = false;
    bool scrollToCurrentPending = false;
    HoverListBox list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCalloutContent)
};
} // namespace QorDialog
