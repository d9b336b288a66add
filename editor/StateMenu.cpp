// The A/B state menu, the process-wide state clipboard and the slot flash.
#include "editor/StateMenu.h"

#include "core/ParameterDocument.h"
#include "core/SafeText.h"
#include "editor/PluginEditor.h"
#include "toolkit/CalloutMenus.h"

namespace
{
// Every slot index is forced into 0..1: -1 becomes 0, 5 becomes 1.
int clampSlot (int slot) noexcept { return juce::jlimit (0, 1, slot); }

const juce::String defaultPresetPath ("Factory/Default");

juce::String pathOrDefault (const juce::String& path)
{
    const auto trimmed = path.trim();
    // Whitespace-only paths count as empty and map to the default preset.
    return trimmed.isEmpty() ? defaultPresetPath : trimmed;
}

// Copy-assigning an empty block hands memcpy a null pointer; copy construction does not.
juce::MemoryBlock copyOf (const juce::MemoryBlock& block) { return juce::MemoryBlock (block); }

// Fixed pixel size of the state menu, and the fade length used when it closes.
constexpr int stateMenuWidth = 160;
constexpr int stateMenuHeight = 128;
constexpr int menuFadeMs = 250;
} // namespace

//==============================================================================
StateClipboard& StateClipboard::get()
{
    // One clipboard for the whole process, created on first call, so every editor in the process
    // copies and pastes through the same state; C++ initialises a function-local static once even
    // under concurrent calls.
    static StateClipboard clipboard;
    return clipboard;
}

bool StateClipboard::isPasteable (DravMOKAudioProcessor& processor, const juce::MemoryBlock& bytes)
{
    // Empty bytes never paste.
    if (bytes.isEmpty())
        return false;

    // Callers that already hold the slot lock take it again here, which the re-entrant lock
    // allows.
    const juce::ScopedLock slotLock (processor.getSlotLock());
    if (! processor.isValidSlotState (bytes))
        return false;

    // The type alone lets a document with unreadable values through, which would land in the
    // slot as silent zeros; refuse it as the host-state and preset readers do.
    const auto xml = dravmok::parseXmlFromBinary (bytes.getData(), bytes.getSize());
    return xml != nullptr && dravmok::isValidParameterXml (*xml, processor.getParameterState());
}

bool StateClipboard::copyFrom (DravMOKAudioProcessor& processor, int slot)
{
    const int a = clampSlot (slot);

    // One snapshot under the slot lock, so a host restoring its state in between cannot pair one
    // state's parameters with another's path or baseline.
    juce::MemoryBlock block;
    juce::String path;
    bool slotDirty = false, slotHasBaseline = false;
    juce::Array<float> values;
    {
        const juce::ScopedLock slotLock (processor.getSlotLock());
        // A slot that cannot produce its state leaves the clipboard untouched.
        if (! processor.getSlotState (a, block))
            return false;
        path = processor.getSlotPresetPath (a);
        slotDirty = processor.getDirtyMask (a) != 0;
        slotHasBaseline = processor.slotHasBaseline (a);
        processor.getSlotBaseline (a, values);
    }

    // The clipboard lock is taken only after the slot lock is released, so the two are never
    // nested here.
    const juce::ScopedLock clipboardLock (lock);
    state = std::move (block);
    // An empty path is stored as the default preset's path.
    presetPath = pathOrDefault (path);
    dirty = slotDirty;
    hasBaseline = slotHasBaseline;
    baseline.assign (values.begin(), values.end());
    return true;
}

bool StateClipboard::pasteInto (DravMOKAudioProcessor& processor, int slot)
{
    const int b = clampSlot (slot);

    juce::MemoryBlock bytes;
    juce::String path;
    bool copiedDirty = false, copiedHasBaseline = false;
    juce::Array<float> values;
    {
        // Everything is copied out under the clipboard lock, so the slot work below runs on a
        // private copy.
        const juce::ScopedLock clipboardLock (lock);
        bytes = copyOf (state);
        path = presetPath;
        copiedDirty = dirty;
        copiedHasBaseline = hasBaseline;
        values.addArray (baseline.data(), (int) baseline.size());
    }

    // The clipboard lock is released before the slot lock is taken. The slot lock is then held
    // over the whole paste, so the slot never shows the new sound with the old path.
    const juce::ScopedLock slotLock (processor.getSlotLock());
    // Both checks run under the slot lock; either failing returns false before the slot info is
    // touched.
    if (! isPasteable (processor, bytes) || ! processor.setSlotState (b, bytes))
        return false;

    // Only whether the slot was dirty crosses over, not which parameters were.
    processor.setSlotInfo (b, pathOrDefault (path), copiedDirty ? 1u : 0u, copiedHasBaseline, values);
    return true;
}

bool StateClipboard::holdsStateFor (DravMOKAudioProcessor& processor)
{
    juce::MemoryBlock bytes;
    {
        const juce::ScopedLock clipboardLock (lock);
        // Only the bytes are copied; path and baseline play no part in whether paste is offered.
        bytes = copyOf (state);
    }
    return isPasteable (processor, bytes);
}

void StateClipboard::clear()
{
    const juce::ScopedLock clipboardLock (lock);
    // The emptied block makes isPasteable reject the clipboard until the next copy.
    state.reset();
    presetPath = {};
    dirty = hasBaseline = false;
    baseline.clear();
}

//==============================================================================
bool DravMOKAudioProcessorEditor::copySlotToClipboard (int slot)
{
    return StateClipboard::get().copyFrom (processor, slot);
}

bool DravMOKAudioProcessorEditor::pasteSlotFromClipboard (int slot)
{
    if (! StateClipboard::get().pasteInto (processor, slot))
        return false;

    // A paste can change the active slot's path and dirty flag, so the display is refreshed.
    updatePresetDisplay();
    repaint();
    return true;
}

void DravMOKAudioProcessorEditor::onStateMenuCopyAcross (int slot)
{
    const int s = clampSlot (slot);
    // Slot s is copied over the other slot, so slot 0 copies A into B and flashes B.
    if (! processor.copySlot (s, 1 - s))
        return;

    updatePresetDisplay();
    repaint();
    playSlotFlash (1 - s);
}

void DravMOKAudioProcessorEditor::onStateMenuCopy (int slot)
{
    if (copySlotToClipboard (slot))
        playSlotFlash (clampSlot (slot));
}

void DravMOKAudioProcessorEditor::onStateMenuPaste (int slot)
{
    if (pasteSlotFromClipboard (slot))
        playSlotFlash (clampSlot (slot));
}

void DravMOKAudioProcessorEditor::onStateMenuReset (int slot)
{
    const int s = clampSlot (slot);
    // The current sound replaces what slot s held; the display and flash follow only on success.
    if (! processor.storeCurrentStateInSlot (s))
        return;

    updatePresetDisplay();
    repaint();
    playSlotFlash (s);
}

//==============================================================================
void DravMOKAudioProcessorEditor::showStateMenu (int slot)
{
    auto& c = *controls;
    // The anchor is chosen from the clamped slot, so out-of-range indices anchor on A or B the way
    // clampSlot maps them.
    showStateMenu (slot, clampSlot (slot) == 0 ? c.slotAButton : c.slotBButton);
}

void DravMOKAudioProcessorEditor::showStateMenu (int slot, juce::Component& anchor)
{
    if (isClosing)
        return;

    const int s = clampSlot (slot);

    // A box that is fading out is already hidden; only an open one is replaced.
    if (auto* open = stateCallout.getComponent(); open != nullptr && open->isVisible())
        closeStateMenu();

    if (presetCallout != nullptr)
    {
        // The preset browser is closed and its pointer cleared, so only this callout stays open.
        closePresetMenu();
        presetCallout = nullptr;
    }

    // Paste is offered only when the clipboard holds bytes this processor accepts.
    const bool pasteEnabled = StateClipboard::get().holdsStateFor (processor);

    using Safe = juce::Component::SafePointer<DravMOKAudioProcessorEditor>;
    const Safe safe (this);
    // Each callback binds the clamped slot and a SafePointer, and does nothing once the editor is
    // gone.
    auto forSlot = [safe, s] (void (DravMOKAudioProcessorEditor::*action) (int)) {
        return [safe, s, action] {
            if (auto* editor = safe.getComponent())
                (editor->*action) (s);
        };
    };

    auto menu = std::make_unique<QorDialog::QorStateMenu> (
        s == 0 ? "Copy A to B" : "Copy B to A", pasteEnabled,
        forSlot (&DravMOKAudioProcessorEditor::onStateMenuCopyAcross),
        forSlot (&DravMOKAudioProcessorEditor::onStateMenuCopy),
        forSlot (&DravMOKAudioProcessorEditor::onStateMenuPaste),
        forSlot (&DravMOKAudioProcessorEditor::onStateMenuReset),
        [safe] {
            if (auto* editor = safe.getComponent())
                editor->closeStateMenu();
        });
    menu->setSize (stateMenuWidth, stateMenuHeight);

    // The anchor's bounds in editor coordinates, moved up 12 pixels, become the callout's target.
    const auto area = getLocalArea (&anchor, anchor.getLocalBounds()).translated (0, -12);
    // Kept so closeStateMenu can find and dismiss this box.
    stateCallout = &launchMenuCallout (std::move (menu), area);
    refreshLayerOrder();
}

void DravMOKAudioProcessorEditor::closeStateMenu()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr)
        return;

    if (! messageManager->isThisTheMessageThread())
    {
        // Off the message thread the close is posted to it, unless the editor is closing.
        if (! isClosing)
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<DravMOKAudioProcessorEditor> (this)] {
                if (auto* editor = safe.getComponent())
                    editor->closeStateMenu();
            });
        return;
    }

    auto& animator = juce::Desktop::getInstance().getAnimator();

    if (auto* box = stateCallout.getComponent())
    {
        // Any running fade is cancelled, and the box stops listening and taking clicks before it
        // goes.
        animator.cancelAnimation (box, false);
        box->removeComponentListener (this);
        box->setInterceptsMouseClicks (false, false);

        // During shutdown the box is dismissed at once, its look-and-feel detached first.
        if (isClosing)
        {
            box->setLookAndFeel (nullptr);
            box->dismiss();
        }
        else
        {
            if (box->isShowing())
                animator.animateComponent (box, box->getBounds(), 0.0f, menuFadeMs, true, 1.0, 1.0);
            // Hidden at once while the fade plays, so showStateMenu treats it as closed and can
            // open a new one.
            box->setVisible (false);

            // Dismissed after the fade; the SafePointer skips a box already destroyed by then.
            juce::Timer::callAfterDelay (menuFadeMs, [fading = juce::Component::SafePointer<juce::CallOutBox> (box)] {
                if (auto* b = fading.getComponent())
                {
                    b->setLookAndFeel (nullptr);
                    b->dismiss();
                }
            });
        }
    }

    // Cleared at once, even while the old box is still fading.
    stateCallout = nullptr;
}

void DravMOKAudioProcessorEditor::playSlotFlash (int slot)
{
    // Anything but 0 or 1 (read unsigned, so -1 too) means the slot not in use.
    int s = slot;
    if (static_cast<juce::uint32> (slot) > 1u)
        s = processor.isStateA() ? 1 : 0;

    auto& c = *controls;
    auto& button = s == 0 ? c.slotAButton : c.slotBButton;
    auto& overlay = c.clickFlashOverlay;

    overlay.setFillColour (juce::Colour (0xffffffff));
    overlay.setCornerRadiusForCorners (button.cornerRadius, button.roundTopLeft, button.roundTopRight,
                                       button.roundBottomLeft, button.roundBottomRight);
    // The overlay takes the button's bounds and corner rounding, so the flash covers that button's
    // shape.
    overlay.setBounds (button.getBounds());

    // A click flash may have moved the overlay into a panel.
    if (overlay.getParentComponent() != this)
    {
        if (auto* parent = overlay.getParentComponent())
            parent->removeChildComponent (&overlay);
        addAndMakeVisible (overlay);
    }

    // Brought to the front without taking focus, then flashed.
    overlay.toFront (false);
    overlay.flash (0.4f, 60, 260, 2);
}
