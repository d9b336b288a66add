#pragma once

#include "toolkit/ButtonPress.h"
#include "toolkit/UiTicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The flat push button of the header, the dialogs and the menus. Three looks: plain (dark fill,
// white hover ring), panel style (fill that can blend toward a hover colour) and tile style
// (menu rows that light up). Corners can be rounded one by one. Hovering animates a hover
// amount from 0 to 1 over 250 ms on the shared ticker; the button is subscribed only while that
// animation runs.
//
// Component properties read: "menuHoverLock" (bool: the hover look stays when the mouse leaves)
// and "isPresetDisplay" (bool: the preset-name text layout).
class BarButton : public juce::Button, public QorUiTicker::Client
{
public:
    BarButton (const juce::String& name, const juce::Font& font);
    ~BarButton() override;

    // Called when the right mouse button is pressed on the button; a right press never clicks.
    std::function<void (const juce::MouseEvent&)> onRightClick;

    // Look settings. Dialogs, menus and the window set several of these directly, then repaint.
    juce::Font font;
    bool active = false;         // lit state of the tile style
    bool outline = false;        // 2-pixel inner outline
    bool brightText = false;     // force the bright text colour
    float cornerRadius = 12.0f;
    bool roundTopLeft = true, roundTopRight = true, roundBottomLeft = true, roundBottomRight = true;
    bool panelStyle = false;
    bool tileStyle = false;
    bool hoverTint = false;      // panel style: blend toward the danger colour on hover
    bool customHover = false;    // panel style: blend toward hoverColour on hover (wins over hoverTint)
    juce::Colour hoverColour { 0x00000000 };
    bool customColours = false;  // panel style: customFill and customText instead of the defaults
    juce::Colour customFill { 0xff2d2d2d };
    juce::Colour customText { 0xffffffff };
    bool hoverRing = true;       // plain style: white ring while hovered
    int justification = juce::Justification::centred;
    int textInset = 0;           // pixels taken off the left and the right of the text area

    void setBrightText (bool shouldBeBright);
    void setFont (const juce::Font& newFont);
    void setJustification (int justificationFlags);
    void setPanelStyle();
    void setTileStyle();
    void hideOutline();
    void setHoverTint (bool shouldTint);
    void setCornerRadius (float radius);
    void setCornerRadiusForCorners (float radius, bool topLeft, bool topRight, bool bottomLeft, bool bottomRight);
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    // Animates the hover amount from where it is now to `target` (clamped to 0..1) over 250 ms.
    void animateHoverTo (float target);
    void fadeOutHover() { animateHoverTo (0.0f); }

    float getHover() const noexcept { return hover; }
    bool isHoverAnimating() const noexcept { return hoverAnimating; }

    // Where the text goes and how it is justified, as paintButton draws it.
    juce::Rectangle<float> getTextArea() const;
    juce::Justification getTextJustification() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void onTick() override;

private:
    bool isPresetDisplay() const;
    juce::Path cornerPath (juce::Rectangle<float> area, float radius) const;
    void strokeWithCornerRule (juce::Graphics&, juce::Rectangle<float> area, float radius, float lineWidth) const;

    float hover = 0.0f, hoverFrom = 0.0f, hoverTo = 0.0f;
    juce::uint32 hoverStartMs = 0;
    bool hoverAnimating = false;
    qorNIX::ui::RightPressFilter rightPress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarButton)
};
