/*
 * Handles the editor's commands: button clicks, key presses, numbered command messages, and
 * notifications from the parameters, the processor and the callouts, all of which end in redrawing
 * controls. Clicks and keys change parameters through toggleParameterGesture, then redraw from the
 * stored value. parameterChanged only records the bypass value and a changed flag and calls
 * editorPoller.request(). handleAsyncUpdate uses up that flag and redraws the dependent controls.
 * The shown* fields remember what is on screen, so a fade or toggle runs only when the value
 * really changes. isClosing stops every entry point once it is set.
 */
#include "editor/PluginEditor.h"

#include "core/PresetManager.h"
#include "core/Randomiser.h"
#include "editor/ToggleStyles.h"
#include "toolkit/Palette.h"
#include "toolkit/Platform.h"
#include "toolkit/UiClock.h"

namespace
{
const juce::Colour& panelFill = Palette::panel;
const juce::Colour white { 0xffffffff };
const juce::Colour teal { 0xff64c6b1 };
const juce::Colour tealHover { 0xff81d4c3 };
const juce::Colour& raised = Palette::raised;
const juce::Colour& pinkFill = Palette::pink;
const juce::Colour pinkHover { 0xffe88aa1 };
const juce::Colour& greyText = Palette::disabledText;
} // namespace

//==============================================================================
void DravMOKAudioProcessorEditor::setCustomPanelColours (BarButton& button, juce::Colour fill, juce::Colour text, juce::Colour hover)
{
    // Turns on every custom colour at once and switches the hover ring off. The repaint shows the
    // new colours straight away instead of at the next hover.
    button.customColours = true;
    button.customFill = fill;
    button.customText = text;
    button.customHover = true;
    button.hoverColour = hover;
    button.hoverRing = false;
    button.repaint();
}

void DravMOKAudioProcessorEditor::flashButton (BarButton& button)
{
    // The window shares a single flash overlay, so each click moves it to the button just clicked,
    // including its corner rounding.
    auto& flash = controls->clickFlashOverlay;
    flash.setFillColour (white);
    flash.repaint();
    flash.setCornerRadiusForCorners (button.cornerRadius, button.roundTopLeft, button.roundTopRight,
                                     button.roundBottomLeft, button.roundBottomRight);

    // getBounds() uses the parent's coordinates, so the overlay must be a child of the button's
    // own parent before setBounds can place it exactly over the button.
    if (auto* parent = button.getParentComponent(); parent != nullptr && flash.getParentComponent() != parent)
    {
        if (auto* old = flash.getParentComponent())
            old->removeChildComponent (&flash);
        parent->addAndMakeVisible (flash);
    }

    flash.setBounds (button.getBounds());
    flash.toFront (false);
    flash.flash (0.4f, 60, 260, 1);
}

void DravMOKAudioProcessorEditor::toggleParameterGesture (const juce::String& parameterId, float newValue)
{
    if (auto* p = parameter (parameterId))
    {
        // The begin and end calls wrap the change so a host records it as one gesture.
        // convertTo0to1 maps the plain value to the parameter's normalised range before it is set.
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (newValue));
        p->endChangeGesture();
    }
}

void DravMOKAudioProcessorEditor::bringTopOverlayToFront()
{
    // Focus already inside the dialog (its name field) stays there.
    if (openOverlayCount.load() > 0)
        if (auto* top = topOverlay.getComponent())
            top->toFront (! top->hasKeyboardFocus (true));
}

//==============================================================================
void DravMOKAudioProcessorEditor::buttonClicked (juce::Button* b)
{
    if (isClosing || b == nullptr)
        return;

    auto& c = *controls;

    // Every bar button flashes on click except the preset display, which opens the preset menu
    // instead.
    if (auto* bar = dynamic_cast<BarButton*> (b); bar != nullptr && bar != &c.presetDisplay)
        flashButton (*bar);

    if (b == &c.randomButton)
    {
        dravmok::randomiseParameters (processor, juce::Random::getSystemRandom());
    }
    else if (b == &c.lockButton)
    {
        if (presetManager != nullptr)
            presetManager->setControlsLocked (! presetManager->isControlsLocked());
        // The buttons are redrawn even when there is no preset manager, so they match the current
        // lock state.
        refreshLockAndRandomButtons();
    }
    else if (b == &c.slotAButton)
    {
        processor.selectSlotA();
        c.slotAButton.setActive (true);
        c.slotBButton.setActive (false);
        updatePresetDisplay();
    }
    else if (b == &c.slotBButton)
    {
        processor.selectSlotB();
        c.slotAButton.setActive (false);
        c.slotBButton.setActive (true);
        updatePresetDisplay();
    }
    else if (b == &c.previousButton || b == &c.nextButton)
    {
        // Previous steps by -1 and next by +1 through stepPreset, which wraps around at both ends
        // of the list.
        stepPreset (b == &c.previousButton ? -1 : 1);
    }
    else if (b == &c.presetDisplay)
    {
        togglePresetMenu();
    }
    else if (b == &c.manualButton)
    {
        qorNIX::ui::platform::openWebPage (getManualAddress());
    }
    else if (b == &c.websiteButton)
    {
        qorNIX::ui::platform::openWebPage (getWebsiteAddress());
    }
    else if (b == &c.shortcutsButton)
    {
        // Bit 1 of shortcutFlags means shortcuts are on. The new value is the opposite of the
        // current bit. It is saved as a preference, and outside the standalone app it is also
        // broadcast with the wrapper type.
        const bool on = (processor.shortcutFlags.load() & 1) == 0;
        qorUiShortcuts::writePreference (processor.shortcutFlags, qorUiShortcuts::getPreferenceFile ("dravMOK"), on);
        if (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
            qorUiShortcuts::broadcast (&processor.shortcutFlags, "dravMOK", (int) processor.wrapperType, on);
        refreshShortcutsButton();
    }
    else if (b == &c.satOneButton)
    {
        // A click always shows mode 1, for engine ONE and engine TWO alike.
        showSaturationMode (c.satOneButton, "ONE", 1);
    }
    else if (b == &c.satTwoButton)
    {
        showSaturationMode (c.satTwoButton, "TWO", 1);
    }
    else if (b == &c.filterTopologyButton)
    {
        showFilterTopology();
    }
    else if (b == &c.waveformOne || b == &c.waveformTwo)
    {
        stepWaveform (b == &c.waveformOne ? "waveformOne" : "waveformTwo");
    }
    else if (b == &c.vintageButton)
    {
        // The button attachment answers every vintage change by setting the toggle state, which
        // also arrives here: only a click that left the toggle as shown is the user's.
        const bool shownOn = rawValue ("vintage") > 0.5f;
        // A toggle that no longer matches shownVintageToggle was changed by the attachment. The
        // button is redrawn from the parameter, and the parameter itself is left unchanged.
        if (c.vintageButton.getToggleState() != shownVintageToggle)
        {
            showVintage (shownOn ? 1 : 0);
            return;
        }
        if (parameter ("vintage") == nullptr)
            return;
        // The new value is the opposite of the shown state. The button is then redrawn from the
        // value read back, not from the value just requested.
        toggleParameterGesture ("vintage", shownOn ? 0.0f : 1.0f);
        showVintage (rawValue ("vintage") > 0.5f ? 1 : 0);
    }
    else if (b == &c.safeButton)
    {
        if (parameter ("safeLimiterMode") == nullptr)
            return;
        const int mode = (int) rawValue ("safeLimiterMode");
        // Cycles through three modes: 0 to 1, 1 to 2, 2 back to 0.
        toggleParameterGesture ("safeLimiterMode", (float) ((mode + 1) % 3));
        showSafeLimiterMode ((int) rawValue ("safeLimiterMode"));
    }
    else if (b == &c.timeOne || b == &c.timeTwo)
    {
        const bool engineOne = b == &c.timeOne;
        // The time-mode change runs one millisecond later, after the click has been handled. The
        // SafePointer makes the callback do nothing if the editor has been deleted by then.
        juce::Timer::callAfterDelay (1, [safe = juce::Component::SafePointer<DravMOKAudioProcessorEditor> (this), engineOne] {
            if (safe != nullptr)
                safe->onTimeModeToggled (engineOne ? "timeOne" : "timeTwo", engineOne);
        });
    }
}

void DravMOKAudioProcessorEditor::stepPreset (int delta)
{
    // The preset list is loaded on first use, so stepping works before the menu has ever been
    // opened.
    if (! presetListLoaded)
        refreshPresetList();
    if (presetManager == nullptr || presetList.empty())
        return;

    const auto order = buildPresetNavigationOrder (*this);
    if (order.isEmpty())
        return;

    juce::String current;
    {
        // The slot lock is held only while the active slot's path is read. An empty path counts as
        // "Factory/Default".
        const juce::ScopedLock lock (processor.getSlotLock());
        current = processor.getSlotPresetPath (processor.isStateA() ? 0 : 1).trim();
    }
    if (current.isEmpty())
        current = "Factory/Default";

    const int index = findPresetPath (order, current);
    const int n = order.size();
    // Adding n keeps the index from going negative before the modulo. With n = 5, stepping -1 from
    // index 0 gives 4, and +1 from index 4 gives 0. A path not found in the list is treated as
    // index 0.
    loadPreset (order[(juce::jmax (index, 0) + delta + n) % n]);
}

void DravMOKAudioProcessorEditor::stepWaveform (const juce::String& parameterId)
{
    if (parameter (parameterId) == nullptr)
        return;
    // The rounded value is clamped to 0–4, then moves on by one and wraps, so 4 goes to 0.
    const int v = juce::jlimit (0, 4, (int) std::lround (rawValue (parameterId)));
    toggleParameterGesture (parameterId, (float) ((v + 1) % 5));
}

//==============================================================================
bool DravMOKAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // A focused text field gets every key, so typing in a dialog's name field never triggers a
    // shortcut.
    if (isTextEditorFocused())
        return false;

    const int code = key.getKeyCode();
    // Space and Return are not handled here, so other handlers can still use them.
    if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::returnKey)
        return false;

    const auto text = key.getTextCharacter();
    // G toggles the developer panel before the shortcut and dialog checks, so it works even when
    // shortcuts are off or a dialog is open.
    if (text == 'g' || text == 'G')
    {
        developerPanelShown = ! developerPanelShown;
        applyDeveloperPanelVisibility();
        return true;
    }

    if ((processor.shortcutFlags.load() & 1) == 0)
        return false;

    // Keys must not act behind a dialog: the question stays the only thing the keys answer.
    if (openOverlayCount.load() > 0)
        return false;

    const auto mods = key.getModifiers();
    // N randomises only without Ctrl or Alt. Shift+N still randomises.
    if ((text == 'n' || text == 'N') && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        buttonClicked (&controls->randomButton);
        return true;
    }

    // Ctrl+letter arrives as a control character; the key code still names the letter.
    auto letter = juce::CharacterFunctions::toLowerCase (text);
    // For example, Ctrl+B gives the text character 2. The key code gives 'B', which is lower-cased
    // to 'b'. The same letter therefore works with or without Ctrl.
    if (letter < ' ' && code < 256)
        letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code);

    int command = 0;
    switch (letter)
    {
        case 'i': command = commandToggleInfoPanel; break;
        case 'a': command = commandSwitchSlot; break;
        case 'b': command = commandToggleBypass; break;
        case 'c': command = commandCopySlotAcross; break;
        case 'p': command = commandOpenPresetBrowser; break;
        case 'm': command = commandManual; break;
        default: break;
    }

    if (command == 0)
    {
        // The preset-stepping arrow keys work only with Shift. A plain arrow key is not handled
        // here.
        if (! mods.isShiftDown())
            return false;
        if (code == juce::KeyPress::rightKey)
            command = commandNextPreset;
        else if (code == juce::KeyPress::leftKey)
            command = commandPreviousPreset;
        else
            return false;
    }

    handleCommandMessage (command);
    return true;
}

void DravMOKAudioProcessorEditor::handleCommandMessage (int id)
{
    if (isClosing || isTextEditorFocused())
        return;

    auto& c = *controls;

    switch (id)
    {
        case commandToggleInfoPanel:
        {
            // The button's new state and caption come from its state before this call, so each
            // press flips the info panel.
            const bool was = c.infoButton.getToggleState();
            c.infoButton.setToggleState (! was, juce::sendNotificationSync);
            c.infoButton.setButtonText (was ? "+" : "-");
            fadeInfoPanel (! was);
            bringTopOverlayToFront();
            break;
        }
        case commandSwitchSlot:
            // Switches to whichever slot is not active now and lights its button.
            if (processor.isStateA())
            {
                processor.selectSlotB();
                c.slotAButton.setActive (false);
                c.slotBButton.setActive (true);
            }
            else
            {
                processor.selectSlotA();
                c.slotAButton.setActive (true);
                c.slotBButton.setActive (false);
            }
            updatePresetDisplay();
            break;
        case commandToggleBypass:
            if (parameter ("bypassOn") != nullptr)
                toggleParameterGesture ("bypassOn", rawValue ("bypassOn") < 0.5f ? 1.0f : 0.0f);
            break;
        case commandCopySlotAcross:
        {
            const int active = processor.isStateA() ? 0 : 1;
            bool copied = false;
            {
                // Only the copy itself runs under the slot lock. The redraw and flash happen after
                // the lock is released. The flash shows the slot that was copied into, or -1 when
                // the copy failed.
                const juce::ScopedLock lock (processor.getSlotLock());
                copied = processor.copySlot (active, 1 - active);
            }
            if (copied)
            {
                updatePresetDisplay();
                repaint();
                playSlotFlash (1 - active);
            }
            else
            {
                playSlotFlash (-1);
            }
            break;
        }
        case commandOpenPresetBrowser: togglePresetMenu(); break;
        // These commands go through buttonClicked, so the preset buttons flash just as they do on
        // a click.
        case commandNextPreset: buttonClicked (&c.nextButton); break;
        case commandPreviousPreset: buttonClicked (&c.previousButton); break;
        default: break;
    }
}

void DravMOKAudioProcessorEditor::fadeInfoPanel (bool show)
{
    auto& c = *controls;
    if (show)
    {
        c.infoPanel.toFront (false);
        c.infoPanel.setVisible (true);
        c.panelAnimator.fadeIn (&c.infoPanel, 250);
    }
    else
    {
        if (c.infoPanel.isShowing())
            c.panelAnimator.animateComponent (&c.infoPanel, c.infoPanel.getBounds(), 0.0f, 250, true, 1.0, 1.0);
        c.infoPanel.setVisible (false);
    }
}

void DravMOKAudioProcessorEditor::showHelpPanel (bool show)
{
    if (isClosing)
        return;
    auto& c = *controls;
    // The toggle is set without notification, so a call from code does not start another click.
    c.helpButton.setToggleState (show, juce::dontSendNotification);
    c.helpButton.setActive (show);
    c.helpPanel.setVisible (show);
    refreshLayerOrder();
}

void DravMOKAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (isClosing || controls == nullptr)
        return;

    auto& c = *controls;
    auto* clicked = e.eventComponent;
    // A click anywhere except the help button or inside the panel closes the panel. The button is
    // left out so its own click can toggle the panel.
    if (c.helpPanel.isVisible() && clicked != &c.helpButton && clicked != &c.helpPanel && ! c.helpPanel.isParentOf (clicked))
        showHelpPanel (false);
}

void DravMOKAudioProcessorEditor::onInfoToggleClicked()
{
    if (isClosing)
        return;
    auto& c = *controls;
    // The button's state has already changed when this runs, so the caption and fade follow the
    // new state.
    const bool on = c.infoButton.getToggleState();
    c.infoButton.setButtonText (on ? "-" : "+");
    fadeInfoPanel (on);
    refreshLayerOrder();
}

//==============================================================================
void DravMOKAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (isClosing)
        return;

    if (parameterID == "bypassOn")
    {
        // The bypass value and a changed flag are stored for handleAsyncUpdate to use. No
        // component is touched here.
        bypassOnState = newValue > 0.5f;
        bypassChanged = true;
        editorPoller.request();
        return;
    }

    // Only these parameters ask for a redraw. Other parameter changes are ignored here.
    if (parameterID == "timeOne" || parameterID == "timeTwo" || parameterID == "waveformOne"
        || parameterID == "waveformTwo" || parameterID == "vintage" || parameterID == "safeLimiterMode")
        editorPoller.request();
}

void DravMOKAudioProcessorEditor::handleAsyncUpdate()
{
    if (isClosing)
        return;

    auto& c = *controls;

    // exchange(false) reads the flag and clears it in one step. A change stored while this runs is
    // therefore kept for the next pass.
    if (bypassChanged.exchange (false))
    {
        const bool on = bypassOnState.load();
        // Comparing with shownBypassState means a repeated value does not fade the dim overlay
        // again.
        if (on != shownBypassState)
        {
            shownBypassState = on;
            if (on)
            {
                c.bypassDimOverlay.toFront (false);
                c.bypassDimOverlay.fadeIn (0.8f);
                // Open info and help panels are raised above the dim overlay so they stay readable
                // while bypassed. An open dialog is then raised above all of them.
                if (c.infoPanel.isVisible())
                    c.infoPanel.toFront (true);
                if (c.helpPanel.isVisible())
                    c.helpPanel.toFront (false);
            }
            else
            {
                c.bypassDimOverlay.fadeOut();
            }
            bringTopOverlayToFront();
        }
    }

    // Every dependent control is redrawn from its current value, whichever parameter caused the
    // call.
    refreshTimeCaptions();
    bindRateSlider (0);
    bindRateSlider (1);
    refreshWaveformDisplays();
    showVintage (rawValue ("vintage") > 0.5f ? 1 : 0);
    showSafeLimiterMode ((int) rawValue ("safeLimiterMode"));
    refreshWidthSection();
    refreshLayerOrder();
}

void DravMOKAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &processor || isClosing)
        return;

    // The lock and random buttons are redrawn on every broadcast from the processor. The slots and
    // preset display are redrawn only when the state change count has moved.
    refreshLockAndRandomButtons();

    const int count = processor.getStateChangeCount();
    if (count == lastStateChangeCount)
        return;

    lastStateChangeCount = count;
    controls->slotAButton.setActive (processor.isStateA());
    controls->slotBButton.setActive (! processor.isStateA());
    updatePresetDisplay();
    refreshLayerOrder();
    repaint();
}

void DravMOKAudioProcessorEditor::componentVisibilityChanged (juce::Component& component)
{
    // Only callout boxes matter here. The hover lock is released one millisecond later, and the
    // SafePointer skips this if the editor is deleted first.
    if (isClosing || dynamic_cast<juce::CallOutBox*> (&component) == nullptr)
        return;

    juce::Timer::callAfterDelay (1, [safe = juce::Component::SafePointer<DravMOKAudioProcessorEditor> (this)] {
        if (safe != nullptr)
            safe->releaseMenuHoverLock();
    });
}

void DravMOKAudioProcessorEditor::componentBeingDeleted (juce::Component& component)
{
    if (isClosing)
        return;

    // Each stored callout that matches the component being deleted is cleared, so it is never used
    // after deletion.
    if (&component == presetCallout.getComponent())
        presetCallout = nullptr;
    if (&component == stateCallout.getComponent())
        stateCallout = nullptr;
    if (&component == waveformCallout.getComponent())
        waveformCallout = nullptr;
    releaseMenuHoverLock();
}

void DravMOKAudioProcessorEditor::releaseMenuHoverLock()
{
    // While the preset callout is still showing, the preset bar keeps its hover lock.
    if (auto* box = presetCallout.getComponent(); box != nullptr && box->isShowing())
        return;

    auto& c = *controls;
    for (auto* b : { &c.previousButton, &c.presetDisplay, &c.nextButton })
        b->getProperties().set ("menuHoverLock", false);
    refreshPresetBarHover();
}

void DravMOKAudioProcessorEditor::refreshPresetBarHover()
{
    auto& c = *controls;
    const auto mouse = juce::Desktop::getMousePosition();
    // Hover fades only on the buttons the mouse is not over. This uses screen coordinates on both
    // sides.
    for (auto* b : { &c.previousButton, &c.presetDisplay, &c.nextButton })
        if (! b->getScreenBounds().contains (mouse))
            b->fadeOutHover();
}

bool DravMOKAudioProcessorEditor::isTextEditorFocused() const
{
    // The check walks up from the focused component through its parents, so focus on any child of
    // a text editor also counts.
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return true;
    return false;
}

//==============================================================================
void DravMOKAudioProcessorEditor::refreshLockAndRandomButtons()
{
    auto& c = *controls;
    const bool locked = presetManager != nullptr && presetManager->isControlsLocked();

    c.lockButton.setActive (true);
    c.lockButton.setToggleState (locked, juce::dontSendNotification);
    if (locked)
        setCustomPanelColours (c.lockButton, teal, white, tealHover);
    else
        setCustomPanelColours (c.lockButton, panelFill, white, panelFill.interpolatedWith (white, 0.2f));

    c.randomButton.setActive (true);
    setCustomPanelColours (c.randomButton, panelFill, white, raised);
}

void DravMOKAudioProcessorEditor::showVintage (int on)
{
    auto& c = *controls;
    const bool lit = juce::jlimit (0, 1, on) == 1;
    c.vintageButton.setActive (true);
    c.vintageButton.setToggleState (lit, juce::dontSendNotification);
    // Records the state shown on screen, which buttonClicked compares against to tell the
    // attachment's updates from clicks.
    shownVintageToggle = lit;
    c.vintageButton.setButtonText ("VINTAGE");
    const auto style = vintageToggleStyle (lit);
    setCustomPanelColours (c.vintageButton, style.fill, style.text, style.hover);
}

void DravMOKAudioProcessorEditor::showSafeLimiterMode (int mode)
{
    auto& c = *controls;
    // The mode is clamped before it indexes the names, so 5 shows "AGGRO" and -1 shows "OFF".
    const int m = juce::jlimit (0, 2, mode);
    c.safeButton.setActive (true);
    const char* names[] = { "OFF", "SAFE", "AGGRO" };
    c.safeButton.setButtonText (names[m]);
    const auto style = limiterModeStyle (m);
    setCustomPanelColours (c.safeButton, style.fill, style.text, style.hover);
}

void DravMOKAudioProcessorEditor::showSaturationMode (BarButton& button, const juce::String& prefix, int mode)
{
    const int m = juce::jlimit (0, 2, mode);
    const char* names[] = { "OFF", "SOFT", "ROUND" };
    button.setActive (true);
    button.setButtonText (prefix + " " + names[m]);
    // A mode above zero shows pink with panel-coloured text. Mode zero shows the panel fill with
    // grey text.
    if (m > 0)
        setCustomPanelColours (button, pinkFill, panelFill, pinkHover);
    else
        setCustomPanelColours (button, panelFill, greyText, juce::Colour (0x262d2d2d));
    button.setToggleState (m > 0, juce::dontSendNotification);
}

void DravMOKAudioProcessorEditor::showFilterTopology()
{
    auto& b = controls->filterTopologyButton;
    b.setActive (true);
    // The caption and on state are always the same, whatever the current filter setting.
    b.setButtonText ("SV TPT");
    b.setToggleState (true, juce::dontSendNotification);
    setCustomPanelColours (b, pinkFill, panelFill, pinkHover);
}

void DravMOKAudioProcessorEditor::applyDeveloperPanelVisibility()
{
    controls->developerPanel.setVisible (developerPanelShown);
    refreshLayerOrder();
}

void DravMOKAudioProcessorEditor::refreshTimeCaptions()
{
    auto& c = *controls;
    if (parameter ("timeOne") != nullptr)
        c.timeOne.setButtonText (rawValue ("timeOne") > 0.5f ? "BPM" : "Hz");
    if (parameter ("timeTwo") != nullptr)
        c.timeTwo.setButtonText (rawValue ("timeTwo") > 0.5f ? "BPM" : "Hz");
}

void DravMOKAudioProcessorEditor::refreshWidthSection()
{
    auto& c = *controls;
    const bool mono = processor.isMonoLayout();

    // Width is blocked from input when the layout is mono, but its alpha stays at 1. The mono look
    // comes from the dim overlay and the caption.
    c.width.setEnabled (! mono);
    c.width.setInterceptsMouseClicks (! mono, false);
    c.width.setAlpha (1.0f);

    // The overlay fades in or out only when the mono state changes. The other settings below are
    // applied on every call.
    if (mono != shownMonoState)
    {
        shownMonoState = mono;
        if (mono)
        {
            // Closing an entry restores the caption, so it goes before the caption's mono look.
            c.width.dismissInlineEditors();
            c.widthDimOverlay.fadeIn (0.38f);
        }
        else
        {
            c.widthDimOverlay.fadeOut();
        }
    }

    c.widthCaption.setAlpha (mono ? 0.7f : 1.0f);
    c.widthCaption.setText ("W", juce::dontSendNotification);
    c.widthCaption.setColour (juce::Label::textColourId, juce::Colour (mono ? 0xff6a9bd1 : 0xff1d4e89));

    // A visible overlay is raised again each time, so it stays above the width control.
    if (c.widthDimOverlay.isVisible())
        c.widthDimOverlay.toFront (false);
}

void DravMOKAudioProcessorEditor::refreshShortcutsButton()
{
    auto& b = controls->shortcutsButton;
    // Shows bit 1 of shortcutFlags, which is the same bit the shortcuts button click flips.
    const bool on = (processor.shortcutFlags.load() & 1) != 0;
    const auto style = shortcutsToggleStyle (on);
    setCustomPanelColours (b, style.fill, style.text, style.hover);
    b.setToggleState (on, juce::dontSendNotification);
    b.repaint();
}
