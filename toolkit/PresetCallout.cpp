/*
 * Shows the preset menu inside a call-out box as a list of folder headers, presets, separators and
 * save/delete actions. PresetCalloutContent is the list's model: it keeps every row in allRows and
 * copies into `rows` only those that folderMap() leaves expanded. rebuildRows and fitToRows re-run
 * after each fold change, resizing the content while keeping the box where it was placed.
 * HoverListBox follows the mouse over the list's rows so paintListBoxItem can shade the hovered
 * row. A click on a row either toggles a folder or runs the matching load, save or delete
 * callback, then asks onClose to close the menu.
 */
#include "toolkit/PresetCallout.h"

#include "core/PresetManager.h"
#include "toolkit/Fonts.h"
#include "toolkit/Palette.h"
#include "toolkit/PanelStyle.h"

namespace QorDialog
{
namespace
{
// Background of the current preset and of a selected action row; it is also the text colour of a
// disabled delete row.
const juce::Colour rowFill { 0xff1c1c1c };
const juce::Colour hoverFill { 0xd98e8e8e };

// Check mark through three points given as fractions of `r`: down-right to its lowest point, then
// up to the top right.
juce::Path makeCheckMark (juce::Rectangle<float> r)
{
    juce::Path p;
    p.startNewSubPath (r.getX() + 0.15f * r.getWidth(), r.getY() + 0.55f * r.getHeight());
    p.lineTo (r.getX() + 0.4f * r.getWidth(), r.getY() + 0.8f * r.getHeight());
    p.lineTo (r.getX() + 0.85f * r.getWidth(), r.getY() + 0.2f * r.getHeight());
    return p;
}

// A folder with a tab, drawn in the largest square that fits the area.
juce::Path makeFolderIcon (juce::Rectangle<float> area)
{
    // Works in the centred square of side s. For s = 20: corner r = min (3.6, 3) = 3, shoulder at
    // Y + 6.6, and the tab rises from X + 2 to X + 13 at Y + 3.6.
    const auto s = juce::jmin (area.getWidth(), area.getHeight());
    const auto X = area.getCentreX() - s / 2.0f;
    const auto Y = area.getCentreY() - s / 2.0f;
    const auto r = juce::jmin (0.18f * s, 3.0f);
    const auto shoulder = Y + 0.33f * s;

    juce::Path p;
    p.startNewSubPath (X + r, shoulder);
    p.lineTo (X + 0.1f * s, shoulder);
    p.lineTo (X + 0.2f * s, Y + 0.18f * s);
    p.lineTo (X + 0.65f * s, Y + 0.18f * s);
    p.lineTo (X + 0.75f * s, shoulder);
    p.lineTo (X + s - r, shoulder);
    p.quadraticTo (X + s, shoulder, X + s, shoulder + r);
    p.lineTo (X + s, Y + s - r);
    p.quadraticTo (X + s, Y + s, X + s - r, Y + s);
    p.lineTo (X + r, Y + s);
    p.quadraticTo (X, Y + s, X, Y + s - r);
    p.lineTo (X, shoulder + r);
    p.quadraticTo (X, shoulder, X + r, shoulder);
    return p;
}

void strokeIcon (juce::Graphics& g, const juce::Path& path, float thickness)
{
    // Round joins and caps keep the thin icon strokes soft at corners and ends.
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

//==============================================================================
HoverListBox::HoverListBox() = default;

// Only removes the listener it added; listenedContent is read through a checked pointer, so a
// viewed component already deleted is skipped.
HoverListBox::~HoverListBox()
{
    if (listeningToContent && listenedContent != nullptr)
        listenedContent->removeMouseListener (this);
}

// Adds the listener once, on the first resize where the viewport has viewed content, including
// nested row components.
void HoverListBox::resized()
{
    juce::ListBox::resized();

    // Rows are children of the viewport's content: listen there so moves over rows reach us.
    if (! listeningToContent)
    {
        if (auto* content = getViewport() != nullptr ? getViewport()->getViewedComponent() : nullptr)
        {
            content->addMouseListener (this, true);
            listenedContent = content;
            listeningToContent = true;
        }
    }
}

void HoverListBox::repaintRowIfListed (int row)
{
    if (row >= 0)
        repaintRow (row);
}

// Events may come from row components, so the position is first converted to list coordinates and
// then to content coordinates. With viewport y 0, scroll 60, row height 30 and local y 45, content
// y = 105 gives row 3. A row beyond the model's count becomes -1.
void HoverListBox::updateHover (const juce::MouseEvent& e)
{
    const auto local = e.getEventRelativeTo (this).getPosition();
    auto row = -1;

    if (local.x >= 0 && local.x < getWidth())
    {
        auto* viewport = getViewport();
        const auto y = local.y + (viewport != nullptr ? viewport->getViewPositionY() - viewport->getY() : 0);
        const auto numRows = getModel() != nullptr ? getModel()->getNumRows() : 0;

        if (y >= 0 && getRowHeight() > 0)
            row = y / getRowHeight();

        if (row >= numRows)
            row = -1;
    }

    // Only the rows that changed are repainted, and only when the hovered row differs.
    if (row == hoverRow)
        return;

    const auto old = hoverRow;
    hoverRow = row;
    repaintRowIfListed (old);
    repaintRowIfListed (hoverRow);
}

// Moves and drags both update the hover, so it follows the mouse while a button is held.
void HoverListBox::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e);
}

void HoverListBox::mouseDrag (const juce::MouseEvent& e)
{
    updateHover (e);
}

// Clears the hover and repaints the row that lost it.
void HoverListBox::mouseExit (const juce::MouseEvent&)
{
    if (hoverRow < 0)
        return;

    const auto old = hoverRow;
    hoverRow = -1;
    repaintRow (old);
}

void HoverListBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A wheel over the rows reaches us as their listener after the viewport has scrolled for it
    // already; taking it again would scroll twice.
    if (e.eventComponent != this && listenedContent != nullptr
        && (e.eventComponent == listenedContent.getComponent() || listenedContent->isParentOf (e.eventComponent)))
        return;

    juce::ListBox::mouseWheelMove (e, wheel);
}

//==============================================================================
PresetCalloutContent::PresetCalloutContent (std::vector<PresetMenuRow> rowsToShow,
                                            std::function<void (const juce::String&)> onLoad,
                                            std::function<void()> onSave,
                                            std::function<void()> onDelete,
                                            bool canDelete,
                                            FolderMap* folders,
                                            std::function<void()> onCloseToUse)
    : allRows (std::move (rowsToShow)),
      expandedFolders (folders),
      onClose (std::move (onCloseToUse)),
      onLoadPreset (std::move (onLoad)),
      onSavePreset (std::move (onSave)),
      onDeletePreset (std::move (onDelete)),
      deleteEnabled (canDelete)
{
    // Not opaque: the rounded, translucent panel leaves its corners unpainted.
    setOpaque (false);
    setWantsKeyboardFocus (true);

    notice.setFont (withEmbeddedTypeface (juce::Font (14.0f)));
    notice.setColour (juce::Label::textColourId, juce::Colours::white);
    notice.setText ("Some factory presets couldn't be updated. If this continues, contact support.",
                    juce::dontSendNotification);
    // Hidden until resized finds the preset sync flag set.
    addChildComponent (notice);

    list.setName ("PresetList");
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    list.getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, Palette::tile);
    // This object is the list's model; the destructor detaches it so the list calls nothing on a
    // half-destroyed model.
    list.setModel (this);
    addAndMakeVisible (list);

    // Folders seen for the first time open expanded; known ones keep their fold.
    for (const auto& row : allRows)
        if (row.kind == PresetMenuRow::folderHeader && folderMap().count (row.folderKey()) == 0)
            folderMap()[row.folderKey()] = true;

    // Rows are built before the current preset is looked up, since the lookup searches only
    // visible rows.
    rebuildRows();

    if (const auto current = firstCurrentRow(); current >= 0)
    {
        list.selectRow (current, true, true);
        // Scrolling waits for resized, when the list has real bounds to scroll in.
        scrollToCurrentPending = true;
    }
}

PresetCalloutContent::~PresetCalloutContent()
{
    list.setModel (nullptr);
}

// A folder missing from the map counts as expanded.
bool PresetCalloutContent::isFolderExpanded (const PresetMenuRow& header) const
{
    const auto& map = folderMap();
    const auto it = map.find (header.folderKey());
    return it == map.end() || it->second;
}

// Index of the first current preset among visible rows; -1 when there is none or its folder is
// collapsed.
int PresetCalloutContent::firstCurrentRow() const
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == PresetMenuRow::preset && rows[i].isCurrent)
            return (int) i;

    return -1;
}

void PresetCalloutContent::rebuildRows()
{
    // The scroll position is saved here because updateContent and the resize can move it; it is
    // restored afterwards.
    auto* viewport = list.getViewport();
    const auto viewPosition = viewport != nullptr ? viewport->getViewPosition() : juce::Point<int>();

    rows.clear();
    // Presets before any header stay visible; headers, separators and actions always stay.
    auto expanded = true;

    for (const auto& row : allRows)
    {
        if (row.kind == PresetMenuRow::folderHeader)
            expanded = isFolderExpanded (row);
        else if (row.kind == PresetMenuRow::preset && ! expanded)
            continue;

        rows.push_back (row);
    }

    list.updateContent();
    fitToRows();

    if (viewport != nullptr)
        viewport->setViewPosition (viewPosition);

    if (const auto current = firstCurrentRow(); current >= 0)
        list.selectRow (current, true, true);
    else
        list.deselectAllRows();

    repaint();
}

void PresetCalloutContent::fitToRows()
{
    // The 8 matches the 4-pixel margin resized leaves above and below the list. Three rows give 3
    // * rowHeight + 8, and any number above maxVisibleRows is capped so the list scrolls.
    const auto height = rowHeight * juce::jmin ((int) rows.size(), maxVisibleRows) + 8;
    const auto width = fixedWidth > 0 ? fixedWidth : getWidth();

    auto* box = findParentComponentOfClass<juce::CallOutBox>();
    // The box's position is read before setSize, which can make the box move.
    const auto boxTopLeft = box != nullptr ? box->getPosition() : juce::Point<int>();

    setSize (width, height);

    if (box == nullptr)
        return;

    // The box re-centres itself on its target when its content changes size; hold it where the
    // window put it instead.
    const auto target = hasAnchor ? anchorTopLeft : boxTopLeft;
    box->setBounds (boxTopLeft.x, boxTopLeft.y, width, height);
    box->setTopLeftPosition (target);

    // The position is applied again a moment later on the message loop, in case the box moves
    // itself after this call; the SafePointer skips it if the box is gone by then.
    juce::Component::SafePointer<juce::CallOutBox> safeBox (box);
    juce::Timer::callAfterDelay (1, [safeBox, target]
                                 {
                                     if (safeBox != nullptr)
                                         safeBox->setTopLeftPosition (target);
                                 });
}

// Flips the folder's state, then scrolls so its header sits at the top of the view. A header with
// an empty key does not scroll.
void PresetCalloutContent::toggleFolder (const PresetMenuRow& header)
{
    const auto key = header.folderKey();
    folderMap()[key] = ! isFolderExpanded (header);
    rebuildRows();

    if (key.isEmpty())
        return;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (rows[i].kind == PresetMenuRow::folderHeader && rows[i].folderKey() == key)
        {
            if (auto* viewport = list.getViewport())
                viewport->setViewPosition (0, (int) i * rowHeight);
            else
                list.scrollToEnsureRowIsOnscreen ((int) i);
            break;
        }
    }
}

int PresetCalloutContent::getNumRows()
{
    return (int) rows.size();
}

void PresetCalloutContent::listBoxItemClicked (int rowNumber, const juce::MouseEvent&)
{
    if (rowNumber < 0 || rowNumber >= (int) rows.size())
        return;

    // Copied, not referenced, because toggleFolder rebuilds `rows` while the row is still in use.
    const auto row = rows[(size_t) rowNumber];
    // The callbacks may close the menu and delete this object; closeMenu checks `self` before
    // touching any member.
    juce::Component::SafePointer<PresetCalloutContent> self (this);

    auto closeMenu = [&self]
    {
        if (self != nullptr && self->onClose != nullptr)
        {
            // Each callback is copied before it is called, so it stays alive even if the object
            // holding it goes away during the call.
            auto close = self->onClose;
            close();
        }
    };

    switch (row.kind)
    {
        case PresetMenuRow::folderHeader:
            // The click selected the header; only the current preset stays selected.
            toggleFolder (row);
            list.deselectAllRows();
            if (const auto current = firstCurrentRow(); current >= 0)
                list.selectRow (current, true, true);
            break;

        case PresetMenuRow::separator:
            list.deselectAllRows();
            break;

        case PresetMenuRow::preset:
            list.selectRow (rowNumber, true, true);
            if (onLoadPreset != nullptr)
            {
                auto load = onLoadPreset;
                load (row.key);
            }
            closeMenu();
            break;

        case PresetMenuRow::savePreset:
            if (onSavePreset != nullptr)
            {
                auto save = onSavePreset;
                save();
            }
            closeMenu();
            break;

        // A disabled delete still closes the menu but runs nothing.
        case PresetMenuRow::deleteCurrentPreset:
            if (onDeletePreset != nullptr && deleteEnabled)
            {
                auto remove = onDeletePreset;
                remove();
            }
            closeMenu();
            break;

        default:
            break;
    }
}

void PresetCalloutContent::paint (juce::Graphics& g)
{
    auto style = presetCalloutPanelStyle (Palette::raised);
    // A smaller corner than the style's default of 18.
    style.cornerRadius = 12.0f;
    paintPanel (g, getLocalBounds().toFloat(), style);
}

void PresetCalloutContent::resized()
{
    // A 4-pixel margin on every side. For a height of 200, innerH is 192, and a notice takes at
    // most 96 of it.
    const auto innerW = juce::jmax (getWidth() - 8, 0);
    const auto innerH = juce::jmax (getHeight() - 8, 0);
    auto listTop = 4;
    auto listHeight = innerH;

    // While shippedPresetSyncFailed() is set, the notice takes the top of the panel and the list
    // moves below it.
    if (dravmok::shippedPresetSyncFailed().load())
    {
        const auto noticeH = juce::jmin (notice.computeTextHeight (innerW), innerH / 2);
        notice.setVisible (true);
        notice.setBounds (4, 4, innerW, noticeH);
        listTop = noticeH + 4;
        listHeight = innerH - noticeH;
    }
    else
    {
        notice.setVisible (false);
    }

    list.setBounds (4, listTop, innerW, listHeight);

    if (scrollToCurrentPending)
    {
        // Cleared first, so the initial scroll happens on the first resize only.
        scrollToCurrentPending = false;

        if (const auto current = firstCurrentRow(); current >= 0)
        {
            list.selectRow (current, true, true);

            // The row above stays in view, so the current preset never sits on the top edge.
            if (auto* viewport = list.getViewport())
                viewport->setViewPosition (0, juce::jmax (current - 1, 0) * rowHeight);
        }
    }
}

void PresetCalloutContent::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (rowNumber < 0 || rowNumber >= (int) rows.size())
        return;

    const auto& row = rows[(size_t) rowNumber];
    const auto w = (float) width;
    const auto h = (float) height;
    const auto isAction = row.kind == PresetMenuRow::savePreset || row.kind == PresetMenuRow::deleteCurrentPreset;

    if (row.kind == PresetMenuRow::preset || isAction)
    {
        // A selected action is shaded only when it can run: a disabled delete row never gets the
        // fill.
        const auto selectedAction = isAction && rowIsSelected
                                    && (row.kind != PresetMenuRow::deleteCurrentPreset || deleteEnabled);
        // Background inset 4 px left and right and 2 px top and bottom, never negative.
        const auto background = juce::Rectangle<float> (4.0f, 2.0f, juce::jmax (w - 8.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f));

        if ((row.kind == PresetMenuRow::preset && row.isCurrent) || selectedAction)
        {
            g.setColour (rowFill);
            g.fillRoundedRectangle (background, 12.0f);
        }
        else if (rowNumber == list.getHoverRow())
        {
            g.setColour (hoverFill);
            g.fillRoundedRectangle (background, 12.0f);
        }
    }

    // Text leaves 10 px at each side of the row.
    const auto lineW = juce::jmax (width - 20, 0);
    const auto fullH = juce::jmax (height, 0);

    switch (row.kind)
    {
        case PresetMenuRow::folderHeader:
        {
            g.setColour (juce::Colours::white);
            g.setFont (makeMontserratBoldFontNoFallback (18.0f));
            // Leaves 26 px on the right for the folder icon, which sits 30 px from the right edge
            // and dims to alpha 0.45 when the folder is collapsed.
            g.drawText (row.text, 10, 0, lineW - juce::jmin (lineW, 26), fullH, juce::Justification::centredLeft, true);

            const auto alpha = isFolderExpanded (row) ? 0.9f : 0.45f;
            g.setColour (juce::Colours::white.withAlpha (alpha));
            strokeIcon (g, makeFolderIcon ({ w - 30.0f, 6.0f, 20.0f, juce::jmax (h - 12.0f, 0.0f) }), 1.6f);
            break;
        }

        case PresetMenuRow::preset:
        {
            g.setFont (makeMontserratMediumFont (17.0f));
            const auto markW = juce::jmin (lineW, 16);

            // A current preset is drawn with a check mark and its text follows the mark; other
            // presets are indented with spaces from the 10 px margin.
            if (row.isCurrent)
            {
                g.setColour (juce::Colours::white);
                strokeIcon (g, makeCheckMark ({ 12.0f, 6.0f, (float) juce::jmax (markW - 4, 0), juce::jmax (h - 12.0f, 0.0f) }), 2.0f);
                g.drawText ("  " + row.text, markW + 10, 0, lineW - markW, fullH, juce::Justification::centredLeft, true);
            }
            else
            {
                g.setColour (juce::Colours::white);
                g.drawText ("       " + row.text, 10, 0, lineW, fullH, juce::Justification::centredLeft, true);
            }
            break;
        }

        case PresetMenuRow::separator:
            g.setColour (juce::Colours::black);
            g.drawLine (8.0f, h / 2.0f, w - 8.0f, h / 2.0f, 1.0f);
            break;

        case PresetMenuRow::savePreset:
        case PresetMenuRow::deleteCurrentPreset:
        {
            const auto greyedOut = row.kind == PresetMenuRow::deleteCurrentPreset && ! deleteEnabled;
            // A disabled delete row is drawn in the row fill colour, so it reads as greyed out.
            g.setColour (greyedOut ? rowFill : juce::Colours::white);
            g.setFont (makeMontserratMediumFont (17.0f));
            g.drawText (row.kind == PresetMenuRow::savePreset ? "Save Preset" : "Delete Current Preset",
                        10, 0, lineW, fullH, juce::Justification::centredLeft, true);
            break;
        }

        default:
            break;
    }
}
} // namespace QorDialog
