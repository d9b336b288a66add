#pragma once

#include "toolkit/ButtonPress.h"
#include "toolkit/UiTicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A toggle button whose background and text colours glide to the colours of its new state
// (toggle on or off, hovered or pressed or not) over 250 ms. DravMOKButtonLAF paints it with
// its current colours. It stays subscribed to the shared ticker for its whole life and polls
// its own state each tick, so a glide starts however the state changed.
class AnimatedDravMOKTextButton : public juce::TextButton, public QorUiTicker::Client
{
public:
    explicit AnimatedDravMOKTextButton (const juce::String& name = {});
    ~AnimatedDravMOKTextButton() override;

    // Called on a right-button press instead of the normal press.
    std::function<void (const juce::MouseEvent&)> onRightMouseDown;

    // Sets the normal colours and shows them at once (no glide).
    void setColours (juce::Colour onText, juce::Colour onBackground, juce::Colour offText, juce::Colour offBackground);
    // Sets the hovered/pressed colours; a visible change glides.
    void setHoverColours (juce::Colour hoverOnText, juce::Colour hoverOnBackground, juce::Colour hoverOffText,
                          juce::Colour hoverOffBackground);
    void setTextHeight (float height);

    juce::Colour getCurrentBackground() const noexcept { return currentBackground; }
    juce::Colour getCurrentText() const noexcept { return currentText; }
    juce::Colour getTargetBackground() const noexcept { return targetBackground; }
    juce::Colour getTargetText() const noexcept { return targetText; }
    float getTextHeight() const noexcept { return textHeight; }
    bool isGliding() const noexcept { return gliding; }

    // Starts a glide from the colours on screen when the state colours changed.
    void updateColourTarget();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void onTick() override;

private:
    bool isHoveredOrPressed() const;
    void stateColours (juce::Colour& background, juce::Colour& text) const;

    juce::Colour currentBackground, currentText;
    juce::Colour fromBackground, fromText;
    juce::Colour targetBackground, targetText;
    juce::uint32 glideStartMs = 0;
    bool gliding = false;
    qorNIX::ui::RightPressFilter rightPress;

    juce::Colour onText { 0xffffffff }, onBackground { 0xff64c6b1 }, offText { 0xff717376 }, offBackground { 0xff414042 };
    juce::Colour hoverOnText { 0xff64c6b1 }, hoverOnBackground { 0xffffffff }, hoverOffText { 0xff1c1c1c },
        hoverOffBackground { 0xffffffff };
    float textHeight = 18.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimatedDravMOKTextButton)
};
