/*
 * Keeps the dialog hosts layered over the editor. pushOverlay takes ownership of a host, closes
 * any open preset browser, sizes the host to the whole window, makes it the top overlay and gives
 * it keyboard focus. removeOverlay undoes this only for hosts found in the stack and promotes the
 * newest remaining one. Once none is left, it fades the bypass dim back in if bypass is shown.
 */
#include "editor/PluginEditor.h"

#include "toolkit/Dialogs.h"

juce::Component* DravMOKAudioProcessorEditor::pushOverlay (std::unique_ptr<juce::Component> host)
{
    if (host == nullptr)
        return nullptr;

    if (presetCallout != nullptr)
        closePresetMenu();

    auto* raw = host.get();
    overlayStack.push_back (std::move (host));
    addAndMakeVisible (raw, -1);
    raw->setBounds (getLocalBounds());
    topOverlay = raw;
    ++openOverlayCount;
    refreshLayerOrder();
    raw->grabKeyboardFocus();
    return raw;
}

void DravMOKAudioProcessorEditor::removeOverlay (juce::Component* host)
{
    if (host == nullptr)
        return;

    const auto it = std::find_if (overlayStack.begin(), overlayStack.end(), [host] (const auto& h) { return h.get() == host; });
    // A host not in the stack is ignored, so a second removal does nothing.
    if (it == overlayStack.end())
        return;

    host->setLookAndFeel (nullptr);
    // No key may produce a result while the host goes.
    if (auto* dialogHost = dynamic_cast<QorDialog::EmbeddedDialogHost*> (host))
        dialogHost->setResultCallback (nullptr);

    removeChildComponent (host);
    overlayStack.erase (it);

    const int before = openOverlayCount.load();
    // The count never drops below zero.
    openOverlayCount = before <= 1 ? 0 : before - 1;
    topOverlay = overlayStack.empty() ? nullptr : overlayStack.back().get();
    refreshLayerOrder();

    // A dialog hides the bypass dim while it is shown; the last one to go brings it back.
    if (openOverlayCount.load() == 0 && shownBypassState && ! isClosing)
    {
        auto& dim = controls->bypassDimOverlay;
        dim.toFront (false);
        dim.fadeIn (0.8f);
        refreshLayerOrder();
    }
}
