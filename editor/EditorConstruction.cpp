/*
 * Builds the editor window's controls and tears them down again, and maps parameter IDs to lookups
 * and attachments. The Controls constructor names every slider after the parameter it drives, and
 * later loops pass those names to makeSliderAttachment as parameter IDs. The editor constructor
 * styles and parents the header, panels, engine buttons, sliders and captions, attaches them to
 * parameters, registers listeners, then starts the poller and calls resized(). The destructor runs
 * in a deliberate order: it stops external callbacks first, then closes menus and overlays, clears
 * callbacks, listeners and attachments, and detaches look-and-feels before releasing Controls.
 * createEditor hands this editor to a rescaling wrapper, which the host receives.
 */
#include "editor/PluginEditor.h"

#include "core/EmbeddedResources.h"
#include "core/Parameters.h"
#include "core/PresetManager.h"
#include "editor/ToggleStyles.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Fonts.h"
#include "toolkit/Rescale.h"

namespace
{
// Returns an invalid, empty Image when the resource is missing. The image is rescaled only when it
// decoded and both sizes are positive. With the defaults of 0, the picture keeps its embedded
// size. JUCE's ImageCache keys images by their data, so loading the same resource again reuses the
// decoded image.
juce::Image loadImage (const char* resourceName, int width = 0, int height = 0)
{
    const auto resource = dravmok::findEmbeddedResource (resourceName);
    if (! resource)
        return {};

    auto image = juce::ImageCache::getFromMemory (resource.data, resource.size);
    if (image.isValid() && width > 0 && height > 0)
        image = image.rescaled (width, height, juce::Graphics::mediumResamplingQuality);
    return image;
}

// Applies the shared caption style. Callers may override the font and colour afterwards, as the
// global, S and W captions do. Clicks pass straight through the label to whatever lies beneath it.
void setUpCaption (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setFont (makeMontserratMediumFontNoFallback (19.0f));
    label.setColour (juce::Label::textColourId, juce::Colour (0xffa3c1e2));
    label.setInterceptsMouseClicks (false, false);
}
} // namespace

DravMOKAudioProcessorEditor::Controls::Controls (DravMOKAudioProcessor& p) : processorRef (p)
{
    // Sliders are named by the parameter they control.
    const char* names[] = { "rateOne", "depthOne", "detuneOne", "reactOne", "spaceOne", "swirlOne",
                            "rateTwo", "depthTwo", "detuneTwo", "reactTwo", "spaceTwo", "swirlTwo",
                            "panOne", "levelOne", "panTwo", "levelTwo",
                            "level", "mix", "depth", "tilt", "hpf", "lpf", "sat", "width" };
    // names[] and allSliders() both hold 24 entries in the same order, so index i gives slider i
    // its parameter ID.
    auto sliders = allSliders();
    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i]->setName (names[i]);
    presetDisplay.setName ("presetDisplay");
}

// Engine 0 gets engine One's six sliders; any other value gets engine Two's. Their order matches
// the caption order, so index i pairs with captionsOne[i] or captionsTwo[i].
std::array<InteractiveSlider*, 6> DravMOKAudioProcessorEditor::Controls::engineSliders (int engine)
{
    if (engine == 0)
        return { &rateOne, &depthOne, &detuneOne, &reactOne, &spaceOne, &swirlOne };
    return { &rateTwo, &depthTwo, &detuneTwo, &reactTwo, &spaceTwo, &swirlTwo };
}

std::array<InteractiveSlider*, 24> DravMOKAudioProcessorEditor::Controls::allSliders()
{
    return { &rateOne, &depthOne, &detuneOne, &reactOne, &spaceOne, &swirlOne,
             &rateTwo, &depthTwo, &detuneTwo, &reactTwo, &spaceTwo, &swirlTwo,
             &panOne, &levelOne, &panTwo, &levelTwo,
             &level, &mix, &depth, &tilt, &hpf, &lpf, &sat, &width };
}

// Five buttons per engine. The constructor and destructor loop over these for look-and-feel, focus
// and listener setup.
std::array<AnimatedDravMOKTextButton*, 10> DravMOKAudioProcessorEditor::Controls::engineButtons()
{
    return { &powerOne, &phaseOne, &timeOne, &waveformOne, &quadOne, &powerTwo, &phaseTwo, &timeTwo, &waveformTwo, &quadTwo };
}

// The destructor uses this list to remove the editor as listener from every header, panel and help
// button.
std::array<BarButton*, 18> DravMOKAudioProcessorEditor::Controls::barButtons()
{
    return { &helpButton, &previousButton, &presetDisplay, &nextButton, &slotAButton, &slotBButton, &infoButton, &bypassButton,
             &lockButton, &randomButton, &vintageButton, &safeButton, &satOneButton, &satTwoButton,
             &filterTopologyButton, &manualButton, &websiteButton, &shortcutsButton };
}

//==============================================================================
DravMOKAudioProcessorEditor::DravMOKAudioProcessorEditor (DravMOKAudioProcessor& p)
    : qorAaxAutomation::Editor (p),
      editorPoller ([this] { handleAsyncUpdate(); }),
      processor (p),
      controls (std::make_unique<Controls> (p))
{
    auto& c = *controls;
    auto& state = processor.getParameterState();

    // The shared keyboard-shortcut preference, read now and followed while the window is open.
    qorUiShortcuts::readPreference (processor.shortcutFlags, "dravMOK");
    // The callback captures a SafePointer, so a notification that arrives after the editor is gone
    // does nothing. The destructor also unsubscribes first.
    shortcutSubscription.subscribe (&processor.shortcutFlags, "dravMOK", (int) processor.wrapperType,
                                    [safe = juce::Component::SafePointer<DravMOKAudioProcessorEditor> (this)] {
                                        if (safe != nullptr)
                                            safe->onShortcutPreferenceChanged();
                                    });

    // safeButton and the two waveform buttons get no attachment in this constructor, so this tag
    // is their only link to a parameter here.
    qorAaxAutomation::tagComponentWithParameter (c.vintageButton, state, "vintage");
    qorAaxAutomation::tagComponentWithParameter (c.safeButton, state, "safeLimiterMode");
    qorAaxAutomation::tagComponentWithParameter (c.waveformOne, state, "waveformOne");
    qorAaxAutomation::tagComponentWithParameter (c.waveformTwo, state, "waveformTwo");

    // Sizes the window before any children are laid out, so getLocalBounds() below returns the
    // base size for the background and underlay.
    setSize (baseWidth, baseHeight);
    // Most children refuse keyboard focus further down, which leaves key presses to the editor as
    // focus container.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);
    // Children without a look-and-feel of their own inherit this one.
    setLookAndFeel (&c.editorLookAndFeel);

    calloutLookAndFeel = std::make_unique<TransparentCalloutLaf_Global>();

    processor.addChangeListener (this);
    // Taken right after registering as a change listener, as the baseline for later comparisons of
    // the processor's state-change count.
    lastStateChangeCount = processor.getStateChangeCount();
    presetManager = processor.getPresetManager();

    // Images and the slider look-and-feels.
    backgroundImage = loadImage ("dravMOK_BG_png");
    // A juce::Image copy shares its pixel data with the original.
    backgroundImageCopy = backgroundImage;
    // The embedded pictures have twice the pixels the controls show at 100 %; the look-and-feels
    // draw them in full where the window is shown larger.
    const auto azureThumb = loadImage ("dravMOK_SLIDER_AZZURRO_png", 40, 40);
    const auto skyThumb = loadImage ("dravMOK_SLIDER_SKYBLUE_png", 40, 40);
    const auto azureThumbFull = loadImage ("dravMOK_SLIDER_AZZURRO_png");
    const auto skyThumbFull = loadImage ("dravMOK_SLIDER_SKYBLUE_png");
    // The thumb look-and-feel gets the whole 40 x 40 image as its source rectangle. The same
    // scaled azure image also feeds the azure dot look-and-feel.
    c.thumbLookAndFeel = std::make_unique<DravMOKThumbLAF> (azureThumb, juce::Rectangle<int> (0, 0, 40, 40), azureThumbFull);
    c.azureDotLookAndFeel = std::make_unique<DravMOKHorizontalDotLAF> (azureThumb, azureThumbFull);
    c.skyDotLookAndFeel = std::make_unique<DravMOKHorizontalDotLAF> (skyThumb, skyThumbFull);
    // Each knob look gets a 64 x 64 picture for normal size plus the full embedded picture.
    auto knobLook = [] (const char* resourceName) {
        return std::make_unique<DravMOKKnobLAF> (loadImage (resourceName, 64, 64), loadImage (resourceName));
    };
    c.skyKnobLookAndFeel = knobLook ("dravMOK_KNOB_SKYBLUE_png");
    c.azureKnobLookAndFeel = knobLook ("dravMOK_KNOB_AZZURRO_png");
    c.blueKnobLookAndFeel = knobLook ("dravMOK_KNOB_BLUE_png");

    // The background layer fills the whole window and stays at the back. refreshLayerOrder()
    // pushes it back again after every layout.
    backgroundLayer = std::make_unique<SoftenBackgroundLayer>();
    backgroundLayer->setImages (backgroundImage, backgroundImageCopy);
    backgroundLayer->setBounds (getLocalBounds());
    addAndMakeVisible (*backgroundLayer);
    backgroundLayer->toBack();

    // Header.
    for (auto* b : { &c.previousButton, &c.nextButton })
    {
        addAndMakeVisible (*b);
        b->addListener (this);
        b->setBrightText (true);
        b->setWantsKeyboardFocus (false);
    }
    addAndMakeVisible (c.presetDisplay);
    c.presetDisplay.setButtonText ("Default");
    c.presetDisplay.addListener (this);
    c.presetDisplay.setJustification (juce::Justification::centred);
    c.presetDisplay.setBrightText (true);
    // All fifteen buttons lose focus first. The loop below then gives five of them focus back, so
    // the two loops must stay in this order.
    for (auto* b : std::initializer_list<juce::Button*> { &c.presetDisplay, &c.slotAButton, &c.slotBButton, &c.infoButton, &c.bypassButton,
                                                          &c.lockButton, &c.randomButton, &c.vintageButton, &c.safeButton,
                                                          &c.satOneButton, &c.satTwoButton, &c.filterTopologyButton,
                                                          &c.manualButton, &c.websiteButton, &c.shortcutsButton })
        b->setWantsKeyboardFocus (false);
    // LOCK, RANDO and the developer buttons keep a button's usual focus behaviour.
    for (auto* b : std::initializer_list<juce::Button*> { &c.lockButton, &c.randomButton, &c.satOneButton, &c.satTwoButton, &c.filterTopologyButton })
        b->setWantsKeyboardFocus (true);
    // The preset display fires its click on mouse press rather than on release.
    c.presetDisplay.setTriggeredOnMouseDown (true);
    c.presetDisplay.getProperties().set ("isPresetDisplay", true);

    for (auto* b : { &c.slotAButton, &c.slotBButton })
    {
        addAndMakeVisible (*b);
        b->addListener (this);
    }
    // A right click on either slot opens the A/B state menu for slot 0 or slot 1.
    c.slotAButton.onRightClick = [this] (const juce::MouseEvent&) { showStateMenu (0); };
    c.slotBButton.onRightClick = [this] (const juce::MouseEvent&) { showStateMenu (1); };
    // Exactly one of the two slots starts lit, taken from the processor's current A/B state.
    c.slotAButton.setActive (processor.isStateA());
    c.slotBButton.setActive (! processor.isStateA());

    for (auto* b : { &c.infoButton, &c.bypassButton })
    {
        addAndMakeVisible (*b);
        b->addListener (this);
        b->setClickingTogglesState (true);
    }

    // All seven header tiles get a 12-pixel radius first. Then previous and next, like A and B,
    // keep it only on complementary corners, and the display between them gets none, so each group
    // joins into one shape.
    for (auto* b : { &c.previousButton, &c.presetDisplay, &c.nextButton, &c.slotAButton, &c.slotBButton, &c.infoButton, &c.bypassButton })
    {
        b->hideOutline();
        b->setTileStyle();
        b->setCornerRadius (12.0f);
    }
    c.previousButton.setCornerRadiusForCorners (12.0f, true, false, true, false);
    c.presetDisplay.setCornerRadius (0.0f);
    c.nextButton.setCornerRadiusForCorners (12.0f, false, true, false, true);
    c.slotAButton.setCornerRadiusForCorners (12.0f, true, false, true, false);
    c.slotBButton.setCornerRadiusForCorners (12.0f, false, true, false, true);

    // The attachment is made after clicking-toggles is set, so each click flips the bypass
    // parameter.
    makeButtonAttachment (c.bypassButton, "bypassOn");

    // Overlays.
    addChildComponent (c.bypassDimOverlay);
    c.bypassDimOverlay.setInterceptsMouseClicks (false, false);
    c.bypassDimOverlay.setFillColour (juce::Colours::black);
    c.bypassDimOverlay.setCornerRadius (0.0f);
    addChildComponent (c.widthDimOverlay);
    c.widthDimOverlay.setFillColour (juce::Colour (0xff808080));
    c.widthDimOverlay.setAlpha (0.0f);
    addChildComponent (c.presetLoadFlash);
    c.presetLoadFlash.setFillColour (juce::Colours::white);
    c.presetLoadFlash.setCornerRadius (0.0f);

    // The "+" panel and the developer panel.
    c.infoButton.onClick = [this] { onInfoToggleClicked(); };
    // Both panels start hidden and non-opaque, so the background shows through their unpainted
    // areas.
    for (auto* panel : { &c.infoPanel, &c.developerPanel })
    {
        addChildComponent (*panel);
        panel->setOpaque (false);
    }
    // These buttons are children of the panels, so the coordinates resized() gives them are
    // relative to their panel.
    for (auto* b : { &c.lockButton, &c.randomButton, &c.vintageButton, &c.safeButton })
        c.infoPanel.addAndMakeVisible (*b);
    for (auto* b : { &c.satOneButton, &c.satTwoButton, &c.filterTopologyButton })
        c.developerPanel.addAndMakeVisible (*b);
    for (auto* b : { &c.lockButton, &c.randomButton, &c.vintageButton, &c.safeButton, &c.satOneButton, &c.satTwoButton, &c.filterTopologyButton })
    {
        b->addListener (this);
        b->hideOutline();
        b->setCornerRadius (12.0f);
        b->setPanelStyle();
    }
    refreshLockAndRandomButtons();

    // The help panel.
    addChildComponent (c.helpPanel);
    c.helpPanel.setOpaque (false);
    const std::pair<BarButton*, const char*> helpButtons[] = { { &c.manualButton, "manual" }, { &c.websiteButton, "website" }, { &c.shortcutsButton, "shortcut" } };
    for (auto [b, role] : helpButtons)
    {
        c.helpPanel.addAndMakeVisible (*b);
        b->addListener (this);
        b->hideOutline();
        b->setCornerRadius (12.0f);
        b->setPanelStyle();
        b->setBrightText (false);
        b->getProperties().set ("role", juce::String (role));
    }
    // Manual and website take the shortcuts toggle's off-state colours. refreshShortcutsButton()
    // styles the shortcuts button itself.
    for (auto* b : { &c.manualButton, &c.websiteButton })
    {
        const auto style = shortcutsToggleStyle (false);
        setCustomPanelColours (*b, style.fill, style.text, style.hover);
    }
    refreshShortcutsButton();

    // Vintage is read as on above 0.5. The safe-limiter mode is truncated to an int. Both
    // saturation buttons start at mode 0, and the developer panel starts hidden.
    showVintage (rawValue ("vintage") > 0.5f ? 1 : 0);
    showSafeLimiterMode ((int) rawValue ("safeLimiterMode"));
    showSaturationMode (c.satOneButton, "ONE", 0);
    showSaturationMode (c.satTwoButton, "TWO", 0);
    showFilterTopology();
    developerPanelShown = false;
    applyDeveloperPanelVisibility();

    c.versionLabel.setText ("dravMOK v" + juce::String ("1.5.4"), juce::dontSendNotification);
    c.versionLabel.setFont (makeMontserratBoldFontNoFallback (16.0f));
    c.versionLabel.setColour (juce::Label::textColourId, juce::Colour (0xffa3c1e2));
    c.versionLabel.setJustificationType (juce::Justification::centred);
    c.versionLabel.setInterceptsMouseClicks (false, false);
    c.infoPanel.addAndMakeVisible (c.versionLabel);

    // Engine buttons.
    for (auto* b : c.engineButtons())
    {
        b->setLookAndFeel (&c.buttonLookAndFeel);
        b->setWantsKeyboardFocus (false);
        addAndMakeVisible (*b);
        b->addListener (this);
        if (b != &c.waveformOne && b != &c.waveformTwo)
            b->setClickingTogglesState (true);
    }
    // Power, phase and quad lose their text and draw the icon named by their "dravMOKIcon"
    // property instead. Time and waveform keep text, with time's text larger.
    for (auto* b : { &c.powerOne, &c.phaseOne, &c.quadOne, &c.powerTwo, &c.phaseTwo, &c.quadTwo })
    {
        b->setColours (juce::Colour (0xff231f20), juce::Colour (0xffa3c1e2), juce::Colour (0xff6a9bd1), juce::Colour (0xffa3c1e2));
        b->setHoverColours (juce::Colour (0xff231f20), juce::Colour (0xffc5d4e5), juce::Colour (0xff6a9bd1), juce::Colour (0xffc5d4e5));
        b->setTextHeight (18.0f);
        b->setButtonText ({});
    }
    for (auto* b : { &c.timeOne, &c.timeTwo, &c.waveformOne, &c.waveformTwo })
    {
        b->setColours (juce::Colour (0xff231f20), juce::Colour (0xffa3c1e2), juce::Colour (0xff231f20), juce::Colour (0xffa3c1e2));
        b->setHoverColours (juce::Colour (0xff231f20), juce::Colour (0xffc5d4e5), juce::Colour (0xff231f20), juce::Colour (0xffc5d4e5));
        b->setTextHeight (b == &c.timeOne || b == &c.timeTwo ? 20.0f : 18.0f);
    }
    c.powerOne.getProperties().set ("dravMOKIcon", "power");
    c.powerTwo.getProperties().set ("dravMOKIcon", "power");
    c.phaseOne.getProperties().set ("dravMOKIcon", "phase");
    c.phaseTwo.getProperties().set ("dravMOKIcon", "phase");
    c.quadOne.getProperties().set ("dravMOKIcon", "quad");
    c.quadTwo.getProperties().set ("dravMOKIcon", "quad");
    c.waveformOne.getProperties().set ("dravMOKIcon", "wave");
    c.waveformTwo.getProperties().set ("dravMOKIcon", "wave");
    refreshTimeCaptions();
    refreshWaveformDisplays();
    c.waveformOne.onRightMouseDown = [this] (const juce::MouseEvent&) { showWaveformMenu (*this, controls->waveformOne, "waveformOne"); };
    c.waveformTwo.onRightMouseDown = [this] (const juce::MouseEvent&) { showWaveformMenu (*this, controls->waveformTwo, "waveformTwo"); };
    // Each button's name is used as its parameter ID. A name with no matching parameter leaves the
    // button without an attachment, but it is still tagged.
    for (auto* b : { &c.powerOne, &c.phaseOne, &c.timeOne, &c.quadOne, &c.powerTwo, &c.phaseTwo, &c.timeTwo, &c.quadTwo })
        makeButtonAttachment (*b, b->getName());
    makeButtonAttachment (c.vintageButton, "vintage");

    // Sliders.
    for (auto* s : c.allSliders())
    {
        s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff1c1c1c));
        s->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
        s->setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        s->setWantsKeyboardFocus (false);
        s->dragScale = 0.5f;
        addAndMakeVisible (*s);
    }
    for (int engine = 0; engine < 2; ++engine)
        for (auto* s : c.engineSliders (engine))
        {
            s->setSliderStyle (juce::Slider::LinearHorizontal);
            s->setLookAndFeel (c.azureDotLookAndFeel.get());
            s->showValue = false;
            s->valueFontHeight = 18.0f;
            s->setSliderSnapsToMousePosition (false);
        }
    for (auto* s : { &c.depthOne, &c.detuneOne, &c.reactOne, &c.swirlOne, &c.depthTwo, &c.detuneTwo, &c.reactTwo, &c.swirlTwo, &c.sat })
    {
        s->percentDisplay = true;
        s->setNumDecimalPlacesToDisplay (0);
    }
    // The processor learns which engine's space or swirl slider is being held. The destructor
    // clears all four flags, because a mouse-up cannot arrive once these callbacks are removed.
    c.spaceOne.setOnMouseDown ([this] (const juce::MouseEvent&) { processor.setSpaceDragging (0, true); });
    c.spaceOne.setOnMouseUp ([this] { processor.setSpaceDragging (0, false); });
    c.spaceTwo.setOnMouseDown ([this] (const juce::MouseEvent&) { processor.setSpaceDragging (1, true); });
    c.spaceTwo.setOnMouseUp ([this] { processor.setSpaceDragging (1, false); });
    c.swirlOne.setOnMouseDown ([this] (const juce::MouseEvent&) { processor.setSwirlDragging (0, true); });
    c.swirlOne.setOnMouseUp ([this] { processor.setSwirlDragging (0, false); });
    c.swirlTwo.setOnMouseDown ([this] (const juce::MouseEvent&) { processor.setSwirlDragging (1, true); });
    c.swirlTwo.setOnMouseUp ([this] { processor.setSwirlDragging (1, false); });
    for (int engine = 0; engine < 2; ++engine)
        for (auto* s : c.engineSliders (engine))
            s->setLookAndFeel (c.skyDotLookAndFeel.get());
    // Sat and width are the two vertical sliders. They share the thumb look-and-feel.
    for (auto* s : { &c.sat, &c.width })
    {
        s->setSliderStyle (juce::Slider::LinearVertical);
        s->setLookAndFeel (c.thumbLookAndFeel.get());
        s->showValue = false;
        s->valueFontHeight = 18.0f;
        s->setSliderSnapsToMousePosition (false);
    }
    for (int engine = 0; engine < 2; ++engine)
        for (auto* s : c.engineSliders (engine))
            s->setFastLabelFades();
    c.sat.setFastLabelFades();
    c.width.setFastLabelFades();

    // Sky knobs are the per-engine pan and level knobs, azure knobs are depth, tilt and the
    // filters, and blue knobs are level and mix.
    const std::pair<InteractiveSlider*, DravMOKKnobLAF*> knobs[] = {
        { &c.panOne, c.skyKnobLookAndFeel.get() }, { &c.levelOne, c.skyKnobLookAndFeel.get() },
        { &c.panTwo, c.skyKnobLookAndFeel.get() }, { &c.levelTwo, c.skyKnobLookAndFeel.get() },
        { &c.depth, c.azureKnobLookAndFeel.get() }, { &c.tilt, c.azureKnobLookAndFeel.get() },
        { &c.hpf, c.azureKnobLookAndFeel.get() }, { &c.lpf, c.azureKnobLookAndFeel.get() },
        { &c.level, c.blueKnobLookAndFeel.get() }, { &c.mix, c.blueKnobLookAndFeel.get() }
    };
    for (auto [s, look] : knobs)
    {
        s->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s->setLookAndFeel (look);
        s->valueFontFamily = "Montserrat";
        s->valueFontStyle = juce::Font::plain;
        s->valueFontHeight = 14.0f;
    }
    installValueTexts();
    c.level.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffa3c1e0));
    c.mix.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffa3c1e0));
    // Marks which filter each knob sets in its component properties. Both filter knobs show whole
    // numbers.
    c.hpf.getProperties().set ("filterParam", "hpf");
    c.lpf.getProperties().set ("filterParam", "lpf");
    c.hpf.setWholeNumberDisplay();
    c.lpf.setWholeNumberDisplay();

    // Attachments: the rate knobs follow their engine's time switch.
    bindRateSlider (0);
    for (auto* s : { &c.depthOne, &c.detuneOne, &c.reactOne, &c.spaceOne, &c.swirlOne, &c.panOne, &c.levelOne })
        makeSliderAttachment (*s, s->getName());
    bindRateSlider (1);
    for (auto* s : { &c.depthTwo, &c.detuneTwo, &c.reactTwo, &c.spaceTwo, &c.swirlTwo, &c.panTwo, &c.levelTwo })
        makeSliderAttachment (*s, s->getName());
    for (auto* s : { &c.level, &c.mix, &c.depth, &c.tilt, &c.sat, &c.width, &c.hpf, &c.lpf })
        makeSliderAttachment (*s, s->getName());
    // JUCE's slider attachments install the parameter's own text conversions on the slider, so the
    // value texts are installed again once the attachments exist.
    installValueTexts();

    // Captions.
    const char* engineCaptionTexts[] = { "rate", "depth", "detune", "weave", "space", "swirl" };
    // Engine One's captions sit left of their sliders and align right. Engine Two's sit right of
    // theirs and align left.
    for (int i = 0; i < 6; ++i)
    {
        setUpCaption (c.captionsOne[(size_t) i], engineCaptionTexts[i], juce::Justification::centredRight);
        setUpCaption (c.captionsTwo[(size_t) i], engineCaptionTexts[i], juce::Justification::centredLeft);
        addAndMakeVisible (c.captionsOne[(size_t) i]);
        addAndMakeVisible (c.captionsTwo[(size_t) i]);
    }
    const char* panLevelTexts[] = { "pan", "level", "pan", "level" };
    for (int i = 0; i < 4; ++i)
    {
        setUpCaption (c.panLevelCaptions[(size_t) i], panLevelTexts[i], juce::Justification::centred);
        addAndMakeVisible (c.panLevelCaptions[(size_t) i]);
    }
    // The global captions take the shared style first, then get their own font and colour.
    const char* globalTexts[] = { "LEVEL", "MIX", "DEPTH", "TILT" };
    for (int i = 0; i < 4; ++i)
    {
        auto& label = c.globalCaptions[(size_t) i];
        setUpCaption (label, globalTexts[i], juce::Justification::centred);
        label.setFont (makeMontserratBoldFontNoFallback (20.0f));
        label.setColour (juce::Label::textColourId, juce::Colour (0xff244f8d));
        addAndMakeVisible (label);
    }
    for (auto [label, text] : { std::pair<juce::Label*, const char*> { &c.satCaption, "S" }, { &c.widthCaption, "W" } })
    {
        setUpCaption (*label, text, juce::Justification::centred);
        label->setFont (makeJostBlackFont (24.0f));
        label->setColour (juce::Label::textColourId, juce::Colour (0xff1d4e89));
        addAndMakeVisible (*label);
    }
    c.sat.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffa3c1e2));
    c.width.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffa3c1e2));
    // Every value shown on a control and every typed entry sits on a plate that suits its ink:
    // the knob faces, the caption tabs and the dark panels could each swallow one ink or the other.
    for (auto* s : c.allSliders())
    {
        // This must run after every text-colour assignment above. For example, the default dark
        // ink 0xff1c1c1c gets the light plate, while sat and width, with their light ink, get the
        // dark one.
        const bool darkInk = s->findColour (juce::Slider::textBoxTextColourId).getPerceivedBrightness() < 0.5f;
        s->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (darkInk ? 0xffc5d4e5 : 0xff101a2a));
    }
    // Index i links each engine slider to the caption in the same row, which the slider then uses
    // as its value label.
    for (int i = 0; i < 6; ++i)
    {
        c.engineSliders (0)[(size_t) i]->setValueLabel (&c.captionsOne[(size_t) i]);
        c.engineSliders (1)[(size_t) i]->setValueLabel (&c.captionsTwo[(size_t) i]);
    }
    c.sat.setValueLabel (&c.satCaption);
    c.width.setValueLabel (&c.widthCaption);

    refreshWidthSection();
    if (! presetListLoaded)
        refreshPresetList();
    updatePresetDisplay();

    // Open dimmed at once when bypassed.
    if (auto* bypass = parameter ("bypassOn"))
    {
        shownBypassState = rawValue ("bypassOn") > 0.5f;
        bypassOnState = shownBypassState;
        if (shownBypassState)
        {
            c.bypassDimOverlay.setAlpha (0.8f);
            c.bypassDimOverlay.setVisible (true);
            c.bypassDimOverlay.toFront (false);
            if (c.infoPanel.isVisible())
                c.infoPanel.toFront (true);
            if (c.helpPanel.isVisible())
                c.helpPanel.toFront (false);
            bringTopOverlayToFront();
        }
        else
        {
            c.bypassDimOverlay.setAlpha (0.0f);
            c.bypassDimOverlay.setVisible (false);
        }
        // The parameter pointer is only tested for existence.
        juce::ignoreUnused (bypass);
    }

    // Only IDs with an existing parameter get a listener. "bypassOn" is added separately and
    // without that check.
    for (auto* id : dravmok::trackedParameterIds)
        if (parameter (id) != nullptr)
            state.addParameterListener (id, this);
    state.addParameterListener ("bypassOn", this);

    backgroundLayer->reset();
    // From here on the poller calls handleAsyncUpdate() repeatedly.
    editorPoller.start();

    c.headerUnderlay.setPairs ({ &c.previousButton, &c.presetDisplay }, { &c.presetDisplay, &c.nextButton },
                               { &c.slotAButton, &c.slotBButton }, juce::Colour (0xff383838));
    addAndMakeVisible (c.headerUnderlay);
    c.headerUnderlay.setBounds (getLocalBounds());
    // The underlay covers the whole window but sits just behind the previous button, so it draws
    // beneath the header tiles it pairs up.
    c.headerUnderlay.toBehind (&c.previousButton);

    addAndMakeVisible (c.helpButton);
    c.helpButton.addListener (this);
    c.helpButton.setWantsKeyboardFocus (false);
    c.helpButton.hideOutline();
    c.helpButton.setTileStyle();
    c.helpButton.setCornerRadius (12.0f);
    c.helpButton.setClickingTogglesState (true);
    // The help button toggles, and its new state decides whether the help panel is shown or
    // hidden.
    c.helpButton.onClick = [this] { showHelpPanel (controls->helpButton.getToggleState()); };
    // Every click in the window passes here first, so one outside the help panel can close it.
    addMouseListener (this, true);

    // Lays out and restacks once every child exists and is configured.
    resized();
}

DravMOKAudioProcessorEditor::~DravMOKAudioProcessorEditor()
{
    auto& c = *controls;
    auto& state = processor.getParameterState();

    // External callbacks stop first, so nothing re-enters the editor while it is being dismantled.
    // isClosing is set before any menus close.
    shortcutSubscription.unsubscribe();
    editorPoller.stopTimer();
    isClosing = true;

    processor.setSpaceDragging (0, false);
    processor.setSpaceDragging (1, false);
    processor.setSwirlDragging (0, false);
    processor.setSwirlDragging (1, false);

    closePresetMenu();
    closeStateMenu();

    // Each overlay host loses its look-and-feel and its dialog result callback before removal, so
    // a closing dialog cannot call back into this editor.
    for (auto& host : overlayStack)
    {
        host->setLookAndFeel (nullptr);
        if (auto* dialogHost = dynamic_cast<QorDialog::EmbeddedDialogHost*> (host.get()))
            dialogHost->setResultCallback (nullptr);
        removeChildComponent (host.get());
    }
    overlayStack.clear();
    topOverlay = nullptr;
    openOverlayCount = 0;

    // The preset and A/B boxes were closed above; the waveform box goes the same way. Only this
    // window's boxes: the desktop's animator is shared by every window in the process, and another
    // instance may be fading one of its menus in right now.
    if (auto* box = waveformCallout.getComponent())
        dismissMenuCallout (*box);
    waveformCallout = nullptr;
    // Cancels only this window's panel animations and drops any queued async update.
    c.panelAnimator.cancelAllAnimations (false);
    cancelPendingUpdate();

    // These lambdas capture this, so they are cleared while the editor still exists.
    c.slotAButton.onRightClick = nullptr;
    c.slotBButton.onRightClick = nullptr;
    c.waveformOne.onRightMouseDown = nullptr;
    c.waveformTwo.onRightMouseDown = nullptr;
    c.infoButton.onClick = nullptr;
    c.helpButton.onClick = nullptr;
    removeMouseListener (this);
    for (auto* s : { &c.spaceOne, &c.spaceTwo, &c.swirlOne, &c.swirlTwo })
    {
        s->setOnMouseDown (nullptr);
        s->setOnMouseUp (nullptr);
    }
    for (auto* b : c.barButtons())
        b->removeListener (this);
    for (auto* b : c.engineButtons())
        b->removeListener (this);

    // Attachments go before the controls they bind. The three rate arrays are emptied along with
    // the rate IDs bound by bindRateSlider().
    c.sliderAttachments.clear();
    c.buttonAttachments.clear();
    for (auto& a : rateAttachments)
        a.reset();
    for (auto& a : rateBpmAttachments)
        a.reset();
    for (auto& id : boundRateIds)
        id.clear();

    // Value labels live in the same Controls as the sliders, so the sliders' pointers to them are
    // dropped before Controls is released.
    for (auto* s : c.allSliders())
    {
        s->dismissInlineEditors();
        s->setValueLabel (nullptr);
    }

    calloutLookAndFeel.reset();
    processor.removeChangeListener (this);
    for (auto* id : dravmok::trackedParameterIds)
        state.removeParameterListener (id, this);
    state.removeParameterListener ("bypassOn", this);

    // The look-and-feel objects are owned by Controls, and JUCE asserts when a LookAndFeel is
    // deleted while a component still uses it. Every user is detached first, the editor included.
    for (auto* b : c.engineButtons())
        b->setLookAndFeel (nullptr);
    for (auto* s : c.allSliders())
        s->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);

    // Controls goes before the background layer, explicitly and in this order.
    controls.reset();
    backgroundLayer.reset();
}

//==============================================================================
juce::RangedAudioParameter* DravMOKAudioProcessorEditor::parameter (const juce::String& id) const
{
    // Returns nullptr for an ID the parameter state does not know.
    return processor.getParameterState().getParameter (id);
}

float DravMOKAudioProcessorEditor::rawValue (const juce::String& id, float fallback) const
{
    // The raw value is an atomic, read with load(). An unknown ID returns fallback instead.
    if (auto* raw = processor.getParameterState().getRawParameterValue (id))
        return raw->load();
    return fallback;
}

void DravMOKAudioProcessorEditor::makeSliderAttachment (InteractiveSlider& slider, const juce::String& parameterId)
{
    auto& state = processor.getParameterState();
    // Keyed by the slider's address. Any previous attachment for this slider is destroyed before a
    // new one is made, so a slider is never bound twice at once. An unknown ID leaves the slot
    // empty.
    auto& slot = controls->sliderAttachments[&slider];
    slot.reset();
    if (state.getParameter (parameterId) != nullptr)
        slot = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);
    qorAaxAutomation::tagComponentWithParameter (slider, state, parameterId);
}

void DravMOKAudioProcessorEditor::makeButtonAttachment (juce::Button& button, const juce::String& parameterId)
{
    auto& state = processor.getParameterState();
    // Same rule as for sliders: one attachment per button, the old one removed first, none for an
    // unknown ID, and the tag applied either way.
    auto& slot = controls->buttonAttachments[&button];
    slot.reset();
    if (state.getParameter (parameterId) != nullptr)
        slot = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterId, button);
    qorAaxAutomation::tagComponentWithParameter (button, state, parameterId);
}

//==============================================================================
// The processor's window is built here, so the sound's own files need none of the window's.
juce::AudioProcessorEditor* DravMOKAudioProcessor::createEditor()
{
    // The host sees the rescaling editor; it owns and scales the plug-in window.
    const auto rowFont = makeMontserratMediumFontNoFallback (18.0f);
    return new qorRescale::Editor (*this, std::make_unique<DravMOKAudioProcessorEditor> (*this), "dravMOK", rowFont);
}
