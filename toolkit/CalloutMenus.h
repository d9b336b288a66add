#pragma once

#include "toolkit/BarButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The small menus the window shows in call-out boxes. They report choices through the functions
// they are given and ask to be closed through onClose; they never delete themselves.
namespace QorDialog
{
// The A/B menu: a title row (copies this slot across) and "Copy state", "Paste state",
// "Reset to default". Any function may be empty.
class QorStateMenu : public juce::Component
{
public:
    QorStateMenu (const juce::String& title, bool pasteEnabled,
                  std::function<void()> onTitle, std::function<void()> onCopy,
                  std::function<void()> onPaste, std::function<void()> onReset,
                  std::function<void()> onClose);

    void resized() override;

    BarButton titleButton { "title", juce::Font() };
    BarButton copyButton { "copy", juce::Font() };
    BarButton pasteButton { "paste", juce::Font() };
    BarButton resetButton { "reset", juce::Font() };
    std::function<void()> onClose;

private:
    void onItemClicked (const std::function<void()>& action);

    std::function<void()> onTitle, onCopy, onPaste, onReset;
};

// The five LFO shapes, the current one lit. Without onClose a choice dismisses the call-out box
// the menu sits in.
class WaveformMenu : public juce::Component
{
public:
    WaveformMenu (int selectedIndex, std::function<void (int)> onSelect, std::function<void()> onClose);

    void resized() override;

    int getSelectedIndex() const noexcept { return selectedIndex; }
    BarButton& getItem (int index) { return *items[(size_t) index]; }
    int getNumItems() const noexcept { return (int) items.size(); }

private:
    void onItemClicked (int index);

    int selectedIndex = 0;
    std::function<void (int)> onSelect;
    std::function<void()> onClose;
    std::vector<std::unique_ptr<BarButton>> items;
};
} // namespace QorDialog
