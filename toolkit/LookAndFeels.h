#pragma once

#include "toolkit/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The look-and-feel family of the window. Everything a class here does not draw itself comes
// from juce::LookAndFeel_V4 with its default dark scheme.
//
// Text: this framework version asks only the default look-and-feel for typefaces, so a
// component's own look-and-feel cannot steer fonts through getTypefaceForFont alone. Every font
// getter these classes answer (and the toggle-button text they draw) is therefore mapped onto
// the embedded face that pickEmbeddedTypeface chooses, so text drawn through them really comes
// out in one of the four embedded faces.
template <class Base>
class EmbeddedFaceFonts : public Base
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        if (auto face = pickEmbeddedTypeface (font))
            return face;
        return getMontserratMediumTypeface();
    }

    juce::Font getLabelFont (juce::Label& label) override { return withEmbeddedTypeface (Base::getLabelFont (label)); }
    juce::Font getTextButtonFont (juce::TextButton& b, int h) override { return withEmbeddedTypeface (Base::getTextButtonFont (b, h)); }
    juce::Font getComboBoxFont (juce::ComboBox& box) override { return withEmbeddedTypeface (Base::getComboBoxFont (box)); }
    juce::Font getPopupMenuFont() override { return withEmbeddedTypeface (Base::getPopupMenuFont()); }
    juce::Font getSliderPopupFont (juce::Slider& s) override { return withEmbeddedTypeface (Base::getSliderPopupFont (s)); }
    juce::Font getAlertWindowTitleFont() override { return withEmbeddedTypeface (Base::getAlertWindowTitleFont()); }
    juce::Font getAlertWindowMessageFont() override { return withEmbeddedTypeface (Base::getAlertWindowMessageFont()); }
    juce::Font getAlertWindowFont() override { return withEmbeddedTypeface (Base::getAlertWindowFont()); }
    juce::Font getTabButtonFont (juce::TabBarButton& b, float h) override { return withEmbeddedTypeface (Base::getTabButtonFont (b, h)); }
    juce::Font getSidePanelTitleFont (juce::SidePanel& p) override { return withEmbeddedTypeface (Base::getSidePanelTitleFont (p)); }
    juce::Font getMenuBarFont (juce::MenuBarComponent& m, int i, const juce::String& t) override
    {
        return withEmbeddedTypeface (Base::getMenuBarFont (m, i, t));
    }

    // The framework's toggle button builds its font inline; this is its drawing with the face mapped.
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override
    {
        const auto fontSize = juce::jmin (15.0f, (float) button.getHeight() * 0.75f);
        const auto tickWidth = fontSize * 1.1f;

        Base::drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                           button.getToggleState(), button.isEnabled(), highlighted, down);

        g.setColour (button.findColour (juce::ToggleButton::textColourId));
        g.setFont (withEmbeddedTypeface (juce::Font (fontSize)));
        if (! button.isEnabled())
            g.setOpacity (0.5f);

        g.drawFittedText (button.getButtonText(),
                          button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2),
                          juce::Justification::centredLeft, 10);
    }
};

class DravMOKLookAndFeel : public EmbeddedFaceFonts<juce::LookAndFeel_V4>
{
public:
    DravMOKLookAndFeel() = default;
};

// Draws the button icon named `icon` ("power", "phase", "quad" or "wave"; exact, case-sensitive)
// for a button of size w x h in `colour`. Returns false, drawing nothing, for any other name.
// `waveformIndex` picks the wave shape: 0 sine, 1 triangle, 2 saw, 3 square, anything else the
// stepped random shape.
bool drawDravMOKIcon (juce::Graphics& g, const juce::String& icon, float w, float h, int waveformIndex, juce::Colour colour);

// The engine buttons: rounded fills that turn white under the mouse, text or a vector icon
// (component property "dravMOKIcon", wave shape from "waveformIndex").
class DravMOKButtonLAF : public DravMOKLookAndFeel
{
public:
    DravMOKButtonLAF() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
};

// The slider look-and-feels below place and size everything by their image. Each may also hold
// the same picture at a higher resolution: where the display has more pixels than the image
// (a window above 100 %, a high-density screen) that one is drawn in the image's place, so the
// picture stays as sharp as the text beside it.

// A vertical slider drawn as an unscaled thumb image: at the bottom for the minimum, at the top
// for the maximum.
class DravMOKThumbLAF : public DravMOKLookAndFeel
{
public:
    // Only the size of `thumbBounds` is used.
    DravMOKThumbLAF (juce::Image image, juce::Rectangle<int> thumbBounds, juce::Image sharperImage = {});

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

private:
    juce::Image thumbImage, sharperThumb;
    int thumbWidth = 0, thumbHeight = 0;
};

// A horizontal slider drawn as a dot image moving along the middle (a white 48-pixel dot when
// there is no image).
class DravMOKHorizontalDotLAF : public DravMOKLookAndFeel
{
public:
    explicit DravMOKHorizontalDotLAF (juce::Image image, juce::Image sharperImage = {});

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

private:
    juce::Image dotImage, sharperDot;
};

// A rotary slider drawn as a knob image turned about its own centre, kept square and centred.
class DravMOKKnobLAF : public DravMOKLookAndFeel
{
public:
    explicit DravMOKKnobLAF (juce::Image image, juce::Image sharperImage = {});

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float proportion,
                           float startAngle, float endAngle, juce::Slider&) override;

    // The knob drawing shared with the small white knob; false when the image is unusable.
    static bool drawKnobImage (juce::Graphics&, const juce::Image&, int x, int y, int width, int height,
                               float proportion, float startAngle, float endAngle, const juce::Image& sharperImage = {});

private:
    juce::Image knobImage, sharperKnob;
};

// The knob drawing with the embedded white knob ("ZUNK_KNOB_WHITE_png"); the framework's rotary
// slider when that image cannot be had.
class DravMOKSmallWhiteKnobLAF : public DravMOKLookAndFeel
{
public:
    DravMOKSmallWhiteKnobLAF();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float proportion,
                           float startAngle, float endAngle, juce::Slider&) override;

    const juce::Image& getImage() const noexcept { return whiteKnob; }

private:
    juce::Image whiteKnob;
};

// Base of the look-and-feels that are not tied to this product.
class QorGlobalLNF : public juce::LookAndFeel_V4
{
public:
    QorGlobalLNF() = default;
};

// For call-out boxes whose content paints its own panel: no background, no arrow, no border.
class TransparentCalloutLaf_Global : public EmbeddedFaceFonts<QorGlobalLNF>
{
public:
    TransparentCalloutLaf_Global() = default;

    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override {}
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 0; }
};
