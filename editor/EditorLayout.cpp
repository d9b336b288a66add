/*
 * Places every control at fixed coordinates, and only the header's right-hand group moves with the
 * window width. Typed-value limits come from the artwork's column frames. refreshLayerOrder() then
 * restacks siblings in a fixed order. Background and dims go lowest, then panels, header tiles,
 * flashes, menu callouts and finally the top dialog. resized() ends by calling it, and it guards
 * against Controls being gone.
 */
#include "editor/PluginEditor.h"

#include "editor/ArtLayout.h"

#include <cmath>

namespace
{
// The whole pixels inside a frame the background picture draws round a column, clear of its
// outline.
juce::Rectangle<int> insideFrame (const dravmok::artwork::Box& frame)
{
    // Rounds inward so the rectangle never touches the outline. For example, x = 10.5, w = 100 and
    // an inset of 1 give left = ceil(11.5) = 12 and right = floor(109.5) = 109, so the width is
    // 97.
    const auto inset = dravmok::artwork::outlineWidth;
    const auto left = (int) std::ceil (frame.x + inset), top = (int) std::ceil (frame.y + inset);
    const auto right = (int) std::floor (frame.x + frame.w - inset), bottom = (int) std::floor (frame.y + frame.h - inset);
    return { left, top, right - left, bottom - top };
}
} // namespace

void DravMOKAudioProcessorEditor::resized()
{
    auto& c = *controls;
    const int W = getWidth(), H = getHeight();

    c.headerUnderlay.setBounds (0, 0, W, H);
    c.headerUnderlay.repaint();
    if (backgroundLayer != nullptr)
        backgroundLayer->setBounds (0, 0, W, H);

    // Header: "<" display ">" | "A" "B" | "+" | "BYP", laid out from the right.
    c.helpButton.setBounds (126, 15, 34, 34);
    c.previousButton.setBounds (172, 15, 34, 34);
    c.bypassButton.setBounds (W - 98, 15, 50, 34);
    c.infoButton.setBounds (c.bypassButton.getX() - 46, 15, 34, 34);
    c.slotBButton.setBounds (c.infoButton.getX() - 46, 15, 34, 34);
    c.slotAButton.setBounds (c.slotBButton.getX() - 34, 15, 34, 34);
    c.nextButton.setBounds (c.slotAButton.getX() - 46, 15, 34, 34);
    c.presetDisplay.setBounds (206, 15, c.nextButton.getX() - 206, 34);

    c.infoPanel.setBounds (W - 232, 72, 224, 216);
    // The developer panel sits 16 pixels left of the info panel, at x = W - 440, and starts 92
    // pixels lower, at y = 164.
    c.developerPanel.setBounds ((int) ((float) W - 232.0f - 192.0f - 16.0f), (int) (72.0f + 92.0f), 192, 192);
    {
        int i = 0;
        // Positions are relative to the info panel: y = 20, 60, 100 and 140 on a 40-pixel pitch.
        for (auto* b : { &c.lockButton, &c.randomButton, &c.vintageButton, &c.safeButton })
            b->setBounds (48, 20 + 40 * i++, 128, 32);
    }
    // 32 pixels above the info panel's 216-pixel bottom edge, at y = 184.
    c.versionLabel.setBounds (16, (int) (216.0f - 32.0f), 192, 16);
    {
        int i = 0;
        for (auto* b : { &c.satOneButton, &c.satTwoButton, &c.filterTopologyButton })
            b->setBounds (32, 24 + 40 * i++, 128, 32);
    }
    c.helpPanel.setBounds (8, 72, 240, 288);
    {
        int i = 0;
        for (auto* b : { &c.manualButton, &c.websiteButton, &c.shortcutsButton })
            b->setBounds (56, 152 + 40 * i++, 128, 32);
    }

    c.powerOne.setBounds (48, 128, 32, 32);
    c.phaseOne.setBounds (256, 128, 32, 32);
    c.timeOne.setBounds (112, 360, 48, 48);
    c.waveformOne.setBounds (176, 360, 48, 48);
    c.quadOne.setBounds (240, 360, 48, 48);
    c.powerTwo.setBounds (560, 128, 32, 32);
    c.phaseTwo.setBounds (768, 128, 32, 32);
    c.timeTwo.setBounds (560, 360, 48, 48);
    c.waveformTwo.setBounds (624, 360, 48, 48);
    c.quadTwo.setBounds (688, 360, 48, 48);

    // Two groups of three rows on a 48-pixel pitch. The gap between 299 and 427 holds the time,
    // waveform and quad row at y = 360.
    const int engineRows[] = { 203, 251, 299, 427, 475, 523 };
    for (size_t i = 0; i < 6; ++i)
    {
        c.engineSliders (0)[i]->setBounds (96, engineRows[i], 224, 48);
        c.engineSliders (1)[i]->setBounds (544, engineRows[i], 224, 48);
    }

    c.sat.setBounds (360, 96, 48, 168);
    c.width.setBounds (440, 96, 48, 168);
    // The width dim covers the width slider exactly, with a radius of half its height (84), so it
    // matches the slider's shape.
    c.widthDimOverlay.setBounds (c.width.getBounds());
    c.widthDimOverlay.setCornerRadius ((float) c.width.getHeight() * 0.5f);
    c.widthDimOverlay.repaint();
    if (c.widthDimOverlay.isVisible())
        c.widthDimOverlay.toFront (false);

    c.panOne.setBounds (96, 112, 64, 64);
    c.levelOne.setBounds (176, 112, 64, 64);
    c.level.setBounds (352, 288, 64, 64);
    c.mix.setBounds (432, 288, 64, 64);
    c.depth.setBounds (352, 400, 64, 64);
    c.tilt.setBounds (432, 400, 64, 64);
    c.hpf.setBounds (352, 512, 64, 64);
    c.lpf.setBounds (432, 512, 64, 64);
    c.panTwo.setBounds (608, 112, 64, 64);
    c.levelTwo.setBounds (688, 112, 64, 64);

    // Engine captions sit beside their sliders, engine Two's over its sliders' last 16 pixels.
    for (size_t i = 0; i < 6; ++i)
    {
        const auto& one = *c.engineSliders (0)[i];
        const auto& two = *c.engineSliders (1)[i];
        // For 48-pixel sliders, (height - 48) / 2 is 0, so each caption sits 7 pixels above its
        // slider's top.
        c.captionsOne[i].setBounds (16, one.getY() + (one.getHeight() - 48) / 2 - 7, 80, 48);
        c.captionsTwo[i].setBounds (752, two.getY() + (two.getHeight() - 48) / 2 - 7, 80, 48);
    }

    // Centres a box of the given width on knob k. For example, level at x = 352 and 64 wide gives
    // an 80-pixel caption at x = 344.
    auto centredUnder = [] (const juce::Component& k, int width, int y, int height) {
        return juce::Rectangle<int> ((int) ((float) k.getX() + (float) (k.getWidth() - width) * 0.5f), y, width, height);
    };
    {
        const juce::Component* knobs[] = { &c.panOne, &c.levelOne, &c.panTwo, &c.levelTwo };
        for (size_t i = 0; i < 4; ++i)
            c.panLevelCaptions[i].setBounds (centredUnder (*knobs[i], 64, 180, 24));
    }
    c.globalCaptions[0].setBounds (centredUnder (c.level, 80, 363, 24));
    c.globalCaptions[1].setBounds (centredUnder (c.mix, 80, 363, 24));
    c.globalCaptions[2].setBounds (centredUnder (c.depth, 80, 475, 24));
    c.globalCaptions[3].setBounds (centredUnder (c.tilt, 80, 475, 24));
    c.satCaption.setBounds (centredUnder (c.sat, 80, 248, 24));
    c.widthCaption.setBounds (centredUnder (c.width, 80, 248, 24));
    // S and W overlap the bottom 16 pixels of their sliders (248 against 96 + 168 = 264), so they
    // are raised above them.
    for (auto* label : { &c.satCaption, &c.widthCaption })
    {
        label->setColour (juce::Label::textColourId, juce::Colour (0xff1d4e89));
        label->toFront (false);
    }

    // A value typed over a caption is wider than the caption: it stays inside its column's frame
    // (frames: header, engine One, centre, engine Two).
    const auto& frames = dravmok::artwork::panels;
    for (size_t i = 0; i < 6; ++i)
    {
        c.engineSliders (0)[i]->entryLimits = insideFrame (frames[1]);
        c.engineSliders (1)[i]->entryLimits = insideFrame (frames[3]);
    }
    c.sat.entryLimits = c.width.entryLimits = insideFrame (frames[2]);

    // The dim leaves the header row free so that "BYP" stays usable.
    c.bypassDimOverlay.setBounds (0, 64, W, juce::jmax (H - 64, 0));

    refreshWidthSection();
    refreshLayerOrder();
}

void DravMOKAudioProcessorEditor::refreshLayerOrder()
{
    // Returns early once the destructor has released Controls.
    if (controls == nullptr)
        return;

    auto& c = *controls;

    if (openOverlayCount.load() > 0)
    {
        // A dialog brings its own backdrop.
        c.bypassDimOverlay.stopTimer();
        c.bypassDimOverlay.setAlpha (0.0f);
        c.bypassDimOverlay.setVisible (false);
    }

    // Each toFront() lifts a child above all its siblings, so the later a call comes, the higher
    // that child ends up.
    if (backgroundLayer != nullptr)
        backgroundLayer->toBack();
    if (c.widthDimOverlay.isVisible())
        c.widthDimOverlay.toFront (false);
    // Raised only while it is still a direct child of this editor and visible.
    if (c.bypassDimOverlay.getParentComponent() == this && c.bypassDimOverlay.isVisible())
        c.bypassDimOverlay.toFront (false);
    if (c.helpPanel.isVisible())
        c.helpPanel.toFront (false);
    if (c.infoPanel.isVisible())
        c.infoPanel.toFront (false);
    if (c.developerPanel.isVisible())
        c.developerPanel.toFront (false);

    for (auto* b : { &c.helpButton, &c.previousButton, &c.presetDisplay, &c.nextButton, &c.slotAButton, &c.slotBButton, &c.infoButton, &c.bypassButton })
        b->toFront (false);

    // Raised a second time so the help panel ends above the header tiles as well.
    if (c.helpPanel.isVisible())
        c.helpPanel.toFront (false);
    if (c.presetLoadFlash.getParentComponent() == this)
        c.presetLoadFlash.toFront (false);
    if (c.clickFlashOverlay.getParentComponent() == this)
        c.clickFlashOverlay.toFront (false);

    // A callout is raised only while it is visible and actually showing.
    for (auto* box : { presetCallout.getComponent(), stateCallout.getComponent() })
        if (box != nullptr && box->isVisible() && box->isShowing())
            box->toFront (false);

    if (auto* top = topOverlay.getComponent())
    {
        // Re-sized to the whole window on every refresh, so it follows window size changes.
        top->setBounds (getLocalBounds());
        // Any refresh (a host change, a slot change) must not pull the focus out of the
        // dialog's name field while the user types.
        top->toFront (! top->hasKeyboardFocus (true));
    }
}
