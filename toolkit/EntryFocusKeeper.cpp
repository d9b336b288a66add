/*
 * Watches every focus change on the desktop for the keeper's lifetime and sends focus that lands
 * on an ancestor back to the kept entry.
 */
#include "toolkit/EntryFocusKeeper.h"

EntryFocusKeeper::EntryFocusKeeper (juce::Component& entryToKeep) : entry (&entryToKeep)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

EntryFocusKeeper::~EntryFocusKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void EntryFocusKeeper::globalFocusChanged (juce::Component* focusedComponent)
{
    auto* kept = entry.getComponent();
    // A destroyed entry, lost focus or focus already on the entry needs nothing.
    if (kept == nullptr || focusedComponent == nullptr || focusedComponent == kept)
        return;

    if (focusedComponent->isParentOf (kept) && kept->isShowing() && kept->isEnabled())
        kept->grabKeyboardFocus();
}
