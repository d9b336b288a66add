#pragma once

#include "core/MessageThreadPoller.h"
#include "core/PluginProcessor.h"
#include "toolkit/AaxAutomation.h"
#include "toolkit/AnimatedTextButton.h"
#include "toolkit/BarButton.h"
#include "toolkit/BpmAttachment.h"
#include "toolkit/InteractiveSlider.h"
#include "toolkit/LookAndFeels.h"
#include "toolkit/Overlays.h"
#include "toolkit/PresetCallout.h"
#include "toolkit/Rescale.h"
#include "toolkit/ShortcutPreference.h"
#include "toolkit/WidthRangeSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace dravmok
{
class PresetManager;
}

// One preset the window knows of.
struct PresetListEntry
{
    juce::String path;
    juce::String name;
    bool isFactory = false;
};

class DravMOKAudioProcessorEditor;

// The order in which "<" and ">" step through the presets.
juce::StringArray buildPresetNavigationOrder (DravMOKAudioProcessorEditor& editor);

// Where a preset path stands among `paths`: the exact path first (names that differ only in
// letter case are two presets on a case-sensitive file system), else one that differs only in
// case; -1 when neither is there.
int findPresetPath (const juce::StringArray& paths, const juce::String& path);

//== Preset browser: grouping and paths ========================================================
// The flat list grouped by folder for the browser and the stepping order.
struct PresetFolderGroups
{
    std::map<juce::String, std::vector<PresetListEntry>> folders; // case-sensitive keys
    std::vector<PresetListEntry> folderless;
};

// True for a path with a folder that is not the user's ("User/..." ignoring case).
bool isFactoryPresetPath (const juce::String& path);
bool isFactoryPresetPath (const PresetListEntry& entry);

// Splits "Folder/.../Leaf" into its first folder and its last part; false without both.
bool splitPresetPath (const juce::String& path, juce::String& folder, juce::String& leaf);

// Order inside a folder: "Factory/Default" first in the factory folder, then by name.
bool presetOrderLess (bool isFactoryFolder, const PresetListEntry& a, const PresetListEntry& b);

// What the window's own functions compute from its flat list, for any list.
PresetFolderGroups groupPresetEntries (const std::vector<PresetListEntry>& list);
juce::StringArray presetNavigationOrder (const PresetFolderGroups& groups);
std::vector<PresetMenuRow> makePresetMenuRows (const PresetFolderGroups& groups, const juce::String& activePresetPath);

// What the save flow carries from the name check to the save.
struct PresetSaveRequest
{
    juce::Component::SafePointer<DravMOKAudioProcessorEditor> editor;
    juce::String name; // cleaned, without folder and extension
};

// Answers of the preset flows' dialogs; each does nothing once the window is gone.
void onPresetNameEntered (juce::Component::SafePointer<DravMOKAudioProcessorEditor> editor, int result, const juce::String& text);
void onOverwriteAnswered (const PresetSaveRequest& request, int result);
void commitPresetSave (const PresetSaveRequest& request);
// presetPath is the preset the question named: exactly that one is deleted.
void deleteCurrentPresetConfirmed (juce::Component::SafePointer<DravMOKAudioProcessorEditor> editor,
                                   const juce::String& presetPath, int result);
//== end of preset browser declarations ==========================================================

// The plug-in window: an 848 x 640 canvas that the rescaling editor scales. It reaches the
// processor only through its public operations and the parameter state.
class DravMOKAudioProcessorEditor : public qorAaxAutomation::Editor,
                                    public juce::ComponentListener,
                                    public juce::Button::Listener,
                                    public juce::ChangeListener,
                                    public juce::AudioProcessorValueTreeState::Listener,
                                    public juce::AsyncUpdater
{
public:
    static constexpr int baseWidth = 848;
    static constexpr int baseHeight = 640;

    enum CommandIds
    {
        commandToggleInfoPanel = 65233,
        commandSwitchSlot = 65234,
        commandToggleBypass = 65235,
        commandCopySlotAcross = 65236,
        commandOpenPresetBrowser = 65242,
        commandNextPreset = 65243,
        commandPreviousPreset = 65244,
        commandManual = 65245
    };

    explicit DravMOKAudioProcessorEditor (DravMOKAudioProcessor&);
    ~DravMOKAudioProcessorEditor() override;

    void paint (juce::Graphics&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics&) override {}
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;

    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    // Refresh functions.
    void refreshLockAndRandomButtons();
    void showVintage (int on);
    void showSafeLimiterMode (int mode);
    void showSaturationMode (BarButton& button, const juce::String& prefix, int mode);
    void showFilterTopology();
    void applyDeveloperPanelVisibility();
    void refreshTimeCaptions();
    void showWaveformCaption (AnimatedDravMOKTextButton& display, float value);
    void refreshWaveformDisplays();
    void refreshWidthSection();
    void refreshLayerOrder();
    void releaseMenuHoverLock();
    void refreshPresetBarHover();
    bool isTextEditorFocused() const;
    void onInfoToggleClicked();
    void showHelpPanel (bool show);
    void refreshShortcutsButton();
    void onShortcutPreferenceChanged() { refreshShortcutsButton(); }

    // Rate binding between the free and the tempo-locked rate parameters.
    juce::String getRateParameterId (int engine) const;
    void bindRateSlider (int engine);
    void onTimeModeToggled (const juce::String& timeParameterId, bool engineOne);

    // Preset browser, preset flows and the A/B menu (editor/PresetBrowser.cpp, PresetFlows.cpp,
    // StateMenu.cpp).
    void refreshPresetList();
    void updatePresetDisplay();
    void togglePresetMenu();
    void showPresetMenu();
    void closePresetMenu();
    void closeStateMenu();
    void showStateMenu (int slot);
    void loadPreset (const juce::String& path);
    void playSlotFlash (int slot);

    //== Preset browser and preset flows ==========================================================
    PresetFolderGroups groupPresetsByFolder() const;
    // The browser's rows for the current list and active slot (what showPresetMenu shows).
    std::vector<PresetMenuRow> buildPresetMenuRows() const;
    // Height of the browser for these rows: 28-pixel rows that show under the folds, plus 8,
    // at most 400.
    static int presetMenuHeight (const std::vector<PresetMenuRow>& rows, const std::map<juce::String, bool>& expanded);
    void askSavePreset();
    void savePresetAs (const juce::String& name);
    void askDeleteCurrentPreset();
    const std::vector<PresetListEntry>& getPresetList() const noexcept { return presetList; }
    juce::CallOutBox* getPresetCallout() const noexcept { return presetCallout.getComponent(); }
    juce::Component* getTopOverlay() const noexcept { return topOverlay.getComponent(); }
    //== end of preset browser and preset flows ===================================================

    //== A/B state menu and the state clipboard (editor/StateMenu.cpp) ===========================
    // Opens the menu for the slot (clamped to 0..1) above the anchor; showStateMenu (slot) anchors
    // it at that slot's button.
    void showStateMenu (int slot, juce::Component& anchor);
    bool copySlotToClipboard (int slot);
    bool pasteSlotFromClipboard (int slot);
    // The menu's four rows.
    void onStateMenuCopyAcross (int slot);
    void onStateMenuCopy (int slot);
    void onStateMenuPaste (int slot);
    void onStateMenuReset (int slot);
    juce::CallOutBox* getStateMenuBox() const noexcept { return stateCallout.getComponent(); }
    //== end of the A/B state menu block ========================================================

    // The dialog hosts shown over the window, oldest first; the window owns them while shown.
    juce::Component* pushOverlay (std::unique_ptr<juce::Component> host);
    void removeOverlay (juce::Component* host);

    // Where the MANUAL and WEBSITE buttons lead (set from the build).
    static juce::String getManualAddress();
    static juce::String getWebsiteAddress();

    //==============================================================================
    // Read by tests and the snapshot tool.
    bool isClosingNow() const noexcept { return isClosing; }
    int getOpenOverlayCount() const noexcept { return openOverlayCount.load(); }
    DravMOKAudioProcessor& getProcessor() noexcept { return processor; }

    struct Controls;
    Controls& getControls() noexcept { return *controls; }

    // The output level meter and the two gain-reduction meters (owned, never shown).
    class DravMOKLEDBar;
    class DravMOKGRBar;

private:
    friend struct Controls;
    friend void showWaveformMenu (DravMOKAudioProcessorEditor&, AnimatedDravMOKTextButton&, const juce::String&);
    //== Preset flows: the answers of their dialogs ===============================================
    friend void onPresetNameEntered (juce::Component::SafePointer<DravMOKAudioProcessorEditor>, int, const juce::String&);
    friend void commitPresetSave (const PresetSaveRequest&);
    friend void deleteCurrentPresetConfirmed (juce::Component::SafePointer<DravMOKAudioProcessorEditor>, const juce::String&, int);
    //== end of preset flows ======================================================================

    // Opens a small menu in a call-out box over `area`: the window's call-out look, no arrow,
    // watched by the window, faded in over 250 ms. With `above`, the box sits centred above the
    // area (inside the window) rather than on the side the framework picks.
    juce::CallOutBox& launchMenuCallout (std::unique_ptr<juce::Component> menu, juce::Rectangle<int> area, bool above = false);
    // Closes such a box at once: its fade stops, the window stops watching it, it lets go of the
    // window's look-and-feel and is dismissed.
    void dismissMenuCallout (juce::CallOutBox& box);

    void makeSliderAttachment (InteractiveSlider& slider, const juce::String& parameterId);
    void makeButtonAttachment (juce::Button& button, const juce::String& parameterId);
    void installValueTexts();
    void stepPreset (int delta);
    void stepWaveform (const juce::String& parameterId);
    void toggleParameterGesture (const juce::String& parameterId, float newValue);
    void flashButton (BarButton& button);
    void setCustomPanelColours (BarButton& button, juce::Colour fill, juce::Colour text, juce::Colour hover);
    void fadeInfoPanel (bool show);
    void bringTopOverlayToFront();
    juce::RangedAudioParameter* parameter (const juce::String& id) const;
    float rawValue (const juce::String& id, float fallback = 0.0f) const;

    //==============================================================================
    qorNIX::rt::MessageThreadPoller editorPoller;
    std::vector<std::unique_ptr<juce::Component>> overlayStack;
    std::atomic<int> openOverlayCount { 0 };
    juce::Component::SafePointer<juce::Component> topOverlay;
    dravmok::PresetManager* presetManager = nullptr;
    std::vector<PresetListEntry> presetList;
    bool presetListLoaded = false;
    std::map<juce::String, bool> presetFolderExpanded;
    juce::uint32 presetMenuReopenTime = 0;
    juce::Component::SafePointer<juce::CallOutBox> presetCallout;
    juce::Component::SafePointer<juce::CallOutBox> stateCallout;
    juce::Component::SafePointer<juce::CallOutBox> waveformCallout;
    std::unique_ptr<juce::LookAndFeel> calloutLookAndFeel;
    // Read by parameterChanged on the host's threads while the destructor sets it.
    std::atomic<bool> isClosing { false };
    DravMOKAudioProcessor& processor;
    juce::Image backgroundImage, backgroundImageCopy;
    std::unique_ptr<SoftenBackgroundLayer> backgroundLayer;
    qorUiShortcuts::Subscription shortcutSubscription;
    std::atomic<bool> bypassChanged { false };
    std::atomic<bool> bypassOnState { false };
    int lastStateChangeCount = 0;

    std::unique_ptr<Controls> controls;

    bool developerPanelShown = false;
    bool shownMonoState = false;
    bool shownBypassState = false;
    bool shownVintageToggle = false;

    // Rate binding per engine.
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, 2> rateAttachments;
    std::array<std::unique_ptr<DravBpmAttachment>, 2> rateBpmAttachments;
    std::array<juce::String, 2> boundRateIds;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DravMOKAudioProcessorEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DravMOKAudioProcessorEditor)
};

#include "editor/Meters.h"

// The window's children, in declaration order; named as the window shows them.
struct DravMOKAudioProcessorEditor::Controls
{
    explicit Controls (DravMOKAudioProcessor& processor);
    DravMOKAudioProcessor& processorRef;

    BarButton previousButton { "<", makeMontserratMediumFontNoFallback (18.0f) };
    BarButton presetDisplay { "presetDisplay", makeMontserratMediumFontNoFallback (17.0f) };
    BarButton nextButton { ">", makeMontserratMediumFontNoFallback (18.0f) };
    BarButton slotAButton { "A", makeMontserratMediumFontNoFallback (18.0f) };
    BarButton slotBButton { "B", makeMontserratMediumFontNoFallback (18.0f) };
    BarButton infoButton { "+", makeMontserratMediumFontNoFallback (23.0f) };
    BarButton bypassButton { "BYP", makeMontserratMediumFontNoFallback (18.0f) };

    InfoPanel infoPanel;
    InfoPanel developerPanel;
    BarButton lockButton { "LOCK", makeMontserratMediumFontNoFallback (15.0f) };
    BarButton randomButton { "RANDO", makeMontserratMediumFontNoFallback (15.0f) };
    BarButton vintageButton { "VINTAGE", makeMontserratMediumFontNoFallback (15.0f) };
    BarButton safeButton { "SAFE", makeMontserratMediumFontNoFallback (15.0f) };
    BarButton satOneButton { "ONE", makeMontserratMediumFontNoFallback (15.0f) };
    BarButton satTwoButton { "TWO", makeMontserratMediumFontNoFallback (15.0f) };
    BarButton filterTopologyButton { "SV TPT", makeMontserratMediumFontNoFallback (15.0f) };
    BarButton manualButton { "MANUAL", makeMontserratMediumFontNoFallback (15.0f) };
    BarButton websiteButton { "WEBSITE", makeMontserratMediumFontNoFallback (15.0f) };
    BarButton shortcutsButton { "SHORTCUTS", makeMontserratMediumFontNoFallback (15.0f) };
    juce::Label versionLabel;
    juce::ComponentAnimator panelAnimator;
    InfoPanel helpPanel;

    // Attachments, one slot per attached control; released before the controls go.
    std::map<juce::Component*, std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::map<juce::Component*, std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

    DravMOKButtonLAF buttonLookAndFeel;

    // Kept unseen: the window owns them but never shows them.
    DravMOKWidthRangeSlider widthRangeOne { processorRef.getParameterState(), "hpf", "lpf" };
    DravMOKWidthRangeSlider widthRangeTwo { processorRef.getParameterState(), "hpf", "lpf" };
    DravMOKWidthRangeSlider widthRangeThree { processorRef.getParameterState(), "hpf", "lpf" };

    InteractiveSlider rateOne, depthOne, detuneOne, reactOne, spaceOne, swirlOne;
    InteractiveSlider rateTwo, depthTwo, detuneTwo, reactTwo, spaceTwo, swirlTwo;
    InteractiveSlider panOne, levelOne, panTwo, levelTwo;
    InteractiveSlider level, mix, depth, tilt, hpf, lpf, sat, width;

    AnimatedDravMOKTextButton powerOne { "powerOne" }, phaseOne { "phaseOne" }, timeOne { "timeOne" },
        waveformOne { "waveformOne" }, quadOne { "quadOne" };
    AnimatedDravMOKTextButton powerTwo { "powerTwo" }, phaseTwo { "phaseTwo" }, timeTwo { "timeTwo" },
        waveformTwo { "waveformTwo" }, quadTwo { "quadTwo" };

    // Captions: six per engine, the four pan/level captions, LEVEL MIX DEPTH TILT, S and W.
    std::array<juce::Label, 6> captionsOne, captionsTwo;
    std::array<juce::Label, 4> panLevelCaptions;
    std::array<juce::Label, 4> globalCaptions;
    juce::Label satCaption, widthCaption;

    // Unseen meters.
    DravMOKAudioProcessorEditor::DravMOKLEDBar outputMeter { processorRef };
    DravMOKAudioProcessorEditor::DravMOKGRBar gainReductionOne { processorRef, 1 }, gainReductionTwo { processorRef, 2 };

    std::unique_ptr<DravMOKThumbLAF> thumbLookAndFeel;
    std::unique_ptr<DravMOKHorizontalDotLAF> azureDotLookAndFeel, skyDotLookAndFeel;
    std::unique_ptr<DravMOKKnobLAF> skyKnobLookAndFeel, azureKnobLookAndFeel, blueKnobLookAndFeel;

    DravMOKLookAndFeel editorLookAndFeel;

    EphemeralOverlay bypassDimOverlay, presetLoadFlash, clickFlashOverlay, widthDimOverlay;

    qorRescale::JoinedUnderlay headerUnderlay;

    // Opens and closes the help panel (MANUAL, WEBSITE, SHORTCUTS); a click elsewhere closes it.
    BarButton helpButton { "?", makeMontserratMediumFontNoFallback (20.0f) };

    std::array<InteractiveSlider*, 6> engineSliders (int engine);
    std::array<InteractiveSlider*, 24> allSliders();
    std::array<AnimatedDravMOKTextButton*, 10> engineButtons();
    std::array<BarButton*, 18> barButtons();
};
