#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the keyboard focus with an open text entry (a value typed over a control, a dialog's name
// field). Under some hosts the window manager moves the system focus to the host's window on
// every click and the plug-in's window takes it back; the framework then hands the returning
// focus to the component that had it before the click (the window itself), silently, even when an
// entry opened or was clicked during that click. While a keeper lives, focus that lands on an
// ancestor of its entry goes back to the entry, as long as the entry is showing and enabled (a
// dialog disables its card while it fades out).
class EntryFocusKeeper : private juce::FocusChangeListener
{
public:
    explicit EntryFocusKeeper (juce::Component& entry);
    ~EntryFocusKeeper() override;

private:
    void globalFocusChanged (juce::Component* focusedComponent) override;

    juce::Component::SafePointer<juce::Component> entry;

    JUCE_DECLARE_NON_COPYABLE (EntryFocusKeeper)
};
