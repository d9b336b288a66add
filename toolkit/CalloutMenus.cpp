/*
 * Builds two small callout menus: a state menu with title, copy, paste and reset rows, and a
 * waveform menu with five choices. Every row is a tile-style BarButton from one styling helper;
 * only the top row's top corners and the bottom row's bottom corners are rounded. Rows are stacked
 * from the top, 32 pixels each. A click runs the row's action, then closes the menu through
 * onClose, or the waveform menu dismisses its CallOutBox when no onClose is given. Both click
 * handlers guard with SafePointer because the action may delete the menu.
 */
#include "toolkit/CalloutMenus.h"

#include "toolkit/Fonts.h"

namespace QorDialog
{
namespace
{
// A menu of n rows needs n × 32 pixels: 128 for the state menu and 160 for the waveform menu.
constexpr int menuRowHeight = 32;

void styleMenuRow (BarButton& row, const juce::String& text, bool roundTop, bool roundBottom)
{
    row.setButtonText (text);
    row.setFont (makeMontserratMediumFontNoFallback (18.0f));
    row.hideOutline();
    row.setBrightText (true);
    row.setJustification (juce::Justification::centredLeft);
    row.textInset = 16;
    row.setTileStyle();
    row.hoverRing = true;
    // Radius 12 on the chosen corners only, so the stacked rows read as one rounded block with
    // square middle rows.
    row.setCornerRadiusForCorners (12.0f, roundTop, roundTop, roundBottom, roundBottom);
}

// Rows stacked from the top, each up to one row high and the full width.
template <typename Rows>
void stackRows (juce::Component& menu, const Rows& rows)
{
    auto area = menu.getLocalBounds();

    for (auto* row : rows)
        row->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), menuRowHeight)));
}
} // namespace

//==============================================================================
QorStateMenu::QorStateMenu (const juce::String& title, bool pasteEnabled,
                            std::function<void()> onTitleToUse, std::function<void()> onCopyToUse,
                            std::function<void()> onPasteToUse, std::function<void()> onResetToUse,
                            std::function<void()> onCloseToUse)
    : onClose (std::move (onCloseToUse)),
      onTitle (std::move (onTitleToUse)),
      onCopy (std::move (onCopyToUse)),
      onPaste (std::move (onPasteToUse)),
      onReset (std::move (onResetToUse))
{
    setOpaque (false);

    styleMenuRow (titleButton, title, true, false);
    styleMenuRow (copyButton, "Copy state", false, false);
    styleMenuRow (pasteButton, "Paste state", false, false);
    styleMenuRow (resetButton, "Reset to default", false, true);
    // A disabled paste row draws with the plain tile fill and dark text and does not respond to
    // clicks.
    pasteButton.setEnabled (pasteEnabled);

    // The lambdas capture this; they live in the member buttons and are destroyed along with the
    // menu.
    titleButton.onClick = [this] { onItemClicked (onTitle); };
    copyButton.onClick = [this] { onItemClicked (onCopy); };
    pasteButton.onClick = [this] { onItemClicked (onPaste); };
    resetButton.onClick = [this] { onItemClicked (onReset); };

    for (auto* row : { &titleButton, &copyButton, &pasteButton, &resetButton })
        addAndMakeVisible (row);
}

void QorStateMenu::resized()
{
    stackRows (*this, std::initializer_list<juce::Component*> { &titleButton, &copyButton, &pasteButton, &resetButton });
}

void QorStateMenu::onItemClicked (const std::function<void()>& action)
{
    // Taken before the action runs, so the code can tell afterwards whether the action deleted the
    // menu.
    juce::Component::SafePointer<QorStateMenu> self (this);

    if (action != nullptr)
    {
        // A copy: the action may close the menu and with it the function it came from.
        auto run = action;
        run();
    }

    // onClose runs only if the menu survived the action, and it is copied first because closing
    // may delete the menu during the call.
    if (self != nullptr && onClose != nullptr)
    {
        auto close = onClose;
        close();
    }
}

//==============================================================================
WaveformMenu::WaveformMenu (int selected, std::function<void (int)> onSelectToUse, std::function<void()> onCloseToUse)
    : selectedIndex (juce::jlimit (0, 4, selected)),
      onSelect (std::move (onSelectToUse)),
      onClose (std::move (onCloseToUse))
{
    // Indexed by i below; the selected index was clamped to 0..4 to match these five names.
    static const char* const names[] = { "Sine", "Triangle", "Saw", "Square", "Random" };

    for (int i = 0; i < 5; ++i)
    {
        auto row = std::make_unique<BarButton> (names[i], makeMontserratMediumFontNoFallback (18.0f));
        styleMenuRow (*row, names[i], i == 0, i == 4);
        // Only the selected row is lit; with bright text forced, tile style marks it with a ring
        // in the lit colour.
        row->setActive (i == selectedIndex);
        // Each row passes its own index to the shared handler.
        row->onClick = [this, i] { onItemClicked (i); };
        addAndMakeVisible (*row);
        items.push_back (std::move (row));
    }
}

void WaveformMenu::resized()
{
    std::vector<juce::Component*> rows;
    for (auto& row : items)
        rows.push_back (row.get());
    stackRows (*this, rows);
}

void WaveformMenu::onItemClicked (int index)
{
    juce::Component::SafePointer<WaveformMenu> self (this);

    if (onSelect != nullptr)
    {
        auto select = onSelect;
        select (index);
    }

    // If the selection deleted the menu, nothing more is done.
    if (self == nullptr)
        return;

    if (onClose != nullptr)
    {
        auto close = onClose;
        close();
    }
    else if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
    {
        box->dismiss();
    }
}
} // namespace QorDialog
