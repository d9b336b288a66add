/*
 * Tests BarButton: a hover value that follows the mouse on a smoothstep curve over 250 ms,
 * starting from the value shown, using the shared ticker only while it moves. Other checks cover
 * the "menuHoverLock" property, right-click callbacks, and fill and text colours for each style.
 * Rendering checks cover rounded corners, outline and hover ring, the inset text area of a preset
 * display, and leaving the ticker on destruction. Fixture gives an offscreen 100 by 40 button with
 * no text, so its centre pixel shows only the fill.
 */
#include "ButtonWindow.h"
#include "support/GuiTestKit.h"
#include "support/RealWindow.h"
#include "toolkit/BarButton.h"
#include "toolkit/Fonts.h"

#include <gtest/gtest.h>

namespace
{
using testkit::near;
using testkit::pixel;

struct Fixture
{
    testkit::TestClock clock;
    // The clock is declared first so it exists before the button and outlives it.
    BarButton button { "bar", makeMontserratMediumFontNoFallback (15.0f) };

    Fixture()
    {
        button.setButtonText ({});
        button.setSize (100, 40);
    }

    // Runs a full hover animation to `value`.
    void hoverTo (float value)
    {
        // A full animation lasts 250 ms from any start, so advancing 250 ms always lands on
        // `value`.
        button.animateHoverTo (value);
        clock.advance (250);
    }

    juce::Image render() { return testkit::render (button); }
};

bool hasPixel (const juce::Image& image, juce::Colour colour)
{
    // Scans every pixel for one within 1 of the colour, returning on the first match.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (near (image.getPixelAt (x, y), colour, 1))
                return true;
    return false;
}

// Bounds of the light (text) pixels on the dark fill.
juce::Rectangle<int> textBounds (const juce::Image& image)
{
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.4f)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
    return bounds;
}

float measure (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    // The huge width limit keeps the line from being shortened, so the box spans the whole text as
    // the font lays it out.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
    return glyphs.getBoundingBox (0, -1, false).getWidth();
}
using BarWindow = testkit::ButtonWindow<BarButton>;
} // namespace

TEST (BarButton, HoverFollowsTheMouseOnASmoothstepOver250Ms)
{
    BarWindow w ("bar", makeMontserratMediumFontNoFallback (15.0f));
    auto& clock = w.clock;
    auto& button = w.button;
    auto& mouse = *w.mouse;
    auto& ticker = QorUiTicker::getInstance();

    mouse.moveTo ({ 50, 30 });
    EXPECT_TRUE (ticker.hasClient (&button));
    clock.advance (125);
    // smoothstep 3t² − 2t³ at t = 0.5 is 0.75 − 0.25 = 0.5.
    EXPECT_FLOAT_EQ (button.getHover(), 0.5f); // smoothstep (0.5)
    clock.advance (125);
    EXPECT_FLOAT_EQ (button.getHover(), 1.0f);
    // Once settled the button leaves the ticker, so an idle bar button costs nothing per tick.
    EXPECT_FALSE (ticker.hasClient (&button)); // idle buttons cost nothing per tick

    // Leaving half-way back, then returning: the new animation starts from what is shown.
    mouse.moveTo ({ 250, 80 });
    clock.advance (125);
    EXPECT_FLOAT_EQ (button.getHover(), 0.5f);
    mouse.moveTo ({ 50, 30 });
    clock.advance (125);
    // The return runs a full 250 ms from 0.5 to 1, and after 125 ms it is 0.5 + (1 − 0.5) × 0.5 =
    // 0.75.
    EXPECT_FLOAT_EQ (button.getHover(), 0.75f);
    // Lets the return animation finish, so the lock test starts from a hover of 1.
    clock.advance (200);

    // While "menuHoverLock" is set the hover look stays after the mouse leaves.
    button.getProperties().set ("menuHoverLock", true);
    mouse.moveTo ({ 250, 80 });
    clock.advance (300);
    EXPECT_FLOAT_EQ (button.getHover(), 1.0f);

    // fadeOutHover brings the hover down to 0 even while the lock property is still set.
    button.fadeOutHover();
    clock.advance (300);
    EXPECT_FLOAT_EQ (button.getHover(), 0.0f);
}

TEST (BarButton, RightPressRunsItsCallbackAndNeverClicks)
{
    BarWindow w ("bar", makeMontserratMediumFontNoFallback (15.0f));
    w.button.setClickingTogglesState (true);

    int clicks = 0, rightClicks = 0;
    w.button.onClick = [&] { ++clicks; };
    w.button.onRightClick = [&] (const juce::MouseEvent& e) {
        ++rightClicks;
        EXPECT_TRUE (e.mods.isRightButtonDown());
    };

    w.mouse->rightClick (w.inside);
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (w.button.getToggleState());
    w.clock.advance (250);
    // The right click leaves the pointer inside, so hover still reaches 1.
    EXPECT_FLOAT_EQ (w.button.getHover(), 1.0f);

    w.mouse->click (w.inside);
    EXPECT_EQ (clicks, 1);
    // A left click afterwards both runs onClick and toggles the state on.
    EXPECT_TRUE (w.button.getToggleState());
}

// With a real pointer the framework sees the pointer over the button during a drag, which is
// where a right press could turn into a click.
TEST (RealWindowButtons, BarButtonRightPressThatMovesIsNoClick)
{
    SKIP_WITHOUT_REAL_DISPLAY();

    BarWindow w ("bar", makeMontserratMediumFontNoFallback (15.0f));
    int clicks = 0, rightClicks = 0;
    w.button.onClick = [&] { ++clicks; };
    w.button.onRightClick = [&] (const juce::MouseEvent&) { ++rightClicks; };

    w.wanderingRightPress();
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    // The button must not stay in the down state after the right press has moved and been
    // released.
    EXPECT_NE (w.button.getState(), juce::Button::buttonDown); // not left looking pressed

    w.mouse->click (w.inside);
    EXPECT_EQ (clicks, 1);
}

TEST (BarButton, FillColoursByStyleAndHover)
{
    struct Case
    {
        const char* name;
        std::function<void (BarButton&)> setUp;
        float hover;
        juce::Colour centre;
    };

    const juce::Colour teal (0xff64c6b1), lightTeal (0xff81d4c3);
    auto customPanel = [=] (BarButton& b) {
        b.setPanelStyle();
        b.customColours = true;
        b.customFill = teal;
        b.customText = juce::Colours::white;
        b.customHover = true;
        b.hoverColour = lightTeal;
        // Panel with a custom fill, text and hover colour, no hover ring; hover mixes the fill
        // toward lightTeal.
        b.hoverRing = false;
    };

    // Fully hovered, plain and panel fills stay the same dark grey at the centre; tint turns it
    // red unless a custom hover colour replaces the tint. A disabled tile shows its resting fill
    // even when hovered.
    const Case cases[] = {
        { "plain", [] (BarButton&) {}, 1.0f, juce::Colour (0xff2d2d2d) },
        { "panel", [] (BarButton& b) { b.setPanelStyle(); }, 1.0f, juce::Colour (0xff2d2d2d) },
        { "panel tint", [] (BarButton& b) { b.setPanelStyle(); b.setHoverTint (true); }, 1.0f, juce::Colour (0xffb84444) },
        { "panel custom hover", [] (BarButton& b) { b.setPanelStyle(); b.setHoverTint (true); b.customHover = true; b.hoverColour = juce::Colour (0xffd368ac); },
          1.0f, juce::Colour (0xffd368ac) },
        { "custom at rest", customPanel, 0.0f, teal },
        { "custom half hovered", customPanel, 0.5f, teal.interpolatedWith (lightTeal, 0.5f) },
        { "tile", [] (BarButton& b) { b.setTileStyle(); }, 0.0f, juce::Colour (0xff383838) },
        { "tile hovered", [] (BarButton& b) { b.setTileStyle(); }, 1.0f, juce::Colour (0xff4c4c4c) },
        { "tile disabled", [] (BarButton& b) { b.setTileStyle(); b.setEnabled (false); }, 1.0f, juce::Colour (0xff383838) },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        c.setUp (f.button);
        // The half case stops a 0-to-1 animation at 125 ms, where the smoothstep gives exactly
        // 0.5.
        if (c.hover == 0.5f)
        {
            f.button.animateHoverTo (1.0f);
            f.clock.advance (125);
        }
        else
        {
            f.hoverTo (c.hover);
        }
        // On failure the message prints the centre colour actually rendered.
        EXPECT_TRUE (near (pixel (f.render(), 50, 20), c.centre, 1)) << c.name << ": " << pixel (f.render(), 50, 20).toDisplayString (true);
    }
}

TEST (BarButton, CornersOutlineAndHoverRing)
{
    Fixture f;
    auto image = f.render();
    // The top-left corner is transparent, so corners are rounded by default.
    EXPECT_EQ (pixel (image, 0, 0).getAlpha(), 0);
    EXPECT_TRUE (near (pixel (image, 0, 20), juce::Colour (0xff2d2d2d))); // no ring at rest

    f.hoverTo (1.0f);
    // At full hover the edge pixel is the white ring.
    EXPECT_TRUE (near (pixel (f.render(), 0, 20), juce::Colours::white, 3)); // full ring
    f.button.animateHoverTo (0.0f);
    f.clock.advance (125);
    const auto half = pixel (f.render(), 0, 20);
    // Half way back to rest the ring is partly faded, so the edge's red channel lies between 0x80
    // and 0xc0.
    EXPECT_GT (half.getRed(), 0x80);
    EXPECT_LT (half.getRed(), 0xc0);
    f.hoverTo (0.0f);

    // Only the flagged corners are rounded.
    f.button.setCornerRadiusForCorners (12.0f, true, false, false, true);
    image = f.render();
    EXPECT_EQ (pixel (image, 0, 0).getAlpha(), 0);
    EXPECT_GT (pixel (image, 99, 0).getAlpha(), 250);
    EXPECT_GT (pixel (image, 0, 39).getAlpha(), 250);
    EXPECT_EQ (pixel (image, 99, 39).getAlpha(), 0);

    f.button.setCornerRadius (0.0f);
    // A zero radius clears all four corner flags, leaving even (0,0) fully opaque.
    EXPECT_FALSE (f.button.roundTopLeft || f.button.roundTopRight || f.button.roundBottomLeft || f.button.roundBottomRight);
    EXPECT_EQ (pixel (f.render(), 0, 0).getAlpha(), 255);

    f.button.outline = true;
    // The outline draws a 0xff1c1c1c edge one pixel in; hideOutline restores the fill there.
    EXPECT_TRUE (near (pixel (f.render(), 1, 20), juce::Colour (0xff1c1c1c)));
    f.button.hideOutline();
    EXPECT_TRUE (near (pixel (f.render(), 1, 20), juce::Colour (0xff2d2d2d)));
}

TEST (BarButton, TextColours)
{
    struct Case
    {
        const char* name;
        // The parent is passed in so a case can disable the button through its parent rather than
        // directly.
        std::function<void (BarButton&, juce::Component& parent)> setUp;
        juce::Colour text;
    };

    const Case cases[] = {
        { "plain", [] (BarButton&, juce::Component&) {}, juce::Colours::white },
        { "panel disabled by its parent", [] (BarButton& b, juce::Component& p) { b.setPanelStyle(); b.setBrightText (true); p.setEnabled (false); },
          juce::Colour (0xff6d6e71) },
        { "panel disabled, custom colours", [] (BarButton& b, juce::Component&) {
              b.setPanelStyle(); b.customColours = true; b.customText = juce::Colour (0xff102030); b.setEnabled (false); },
          juce::Colour (0xff102030) },
        { "tile", [] (BarButton& b, juce::Component&) { b.setTileStyle(); }, juce::Colour (0xff1c1c1c) },
        { "tile active", [] (BarButton& b, juce::Component&) { b.setTileStyle(); b.setActive (true); }, juce::Colour (0xfff2f0e9) },
        { "tile toggled", [] (BarButton& b, juce::Component&) { b.setTileStyle(); b.setToggleState (true, juce::dontSendNotification); },
          juce::Colour (0xfff2f0e9) },
        { "tile bright", [] (BarButton& b, juce::Component&) { b.setTileStyle(); b.setBrightText (true); }, juce::Colour (0xfff2f0e9) },
    };

    for (const auto& c : cases)
    {
        juce::Component parent;
        parent.setSize (200, 80);
        // Large bold "HHH" gives solid glyph interiors, so the exact text colour appears in some
        // pixel despite antialiasing.
        BarButton button ("HHH", makeMontserratBoldFont (40.0f));
        button.setBounds (0, 0, 200, 80);
        parent.addAndMakeVisible (button);
        c.setUp (button, parent);
        EXPECT_TRUE (hasPixel (testkit::render (button), c.text)) << c.name;
    }
}

TEST (BarButton, PresetDisplayKeepsALongNameClearOfTheEnds)
{
    const auto font = makeMontserratMediumFontNoFallback (15.0f);
    BarButton button ("display", font);
    button.setSize (100, 30);
    button.setJustification (juce::Justification::centredLeft);

    const juce::String longName ("Studio Doublers Wide");
    // These bounds make the name wider than the 100-pixel button but not so wide that it cannot
    // fit the ink checks below.
    ASSERT_GT (measure (font, longName), 104.0f);
    ASSERT_LT (measure (font, longName), 140.0f);

    button.setButtonText (longName);
    // Without the preset-display property the text area is the whole button and the requested
    // justification stands.
    EXPECT_EQ (button.getTextArea(), juce::Rectangle<float> (0, 0, 100, 30)); // not a preset display yet
    EXPECT_EQ (button.getTextJustification().getFlags(), juce::Justification::centredLeft);

    button.getProperties().set ("isPresetDisplay", true);
    // As a preset display with a long name, the area is inset 8 pixels at each side (100 − 16 = 84
    // wide) and the text is centred.
    EXPECT_EQ (button.getTextArea(), juce::Rectangle<float> (8, 0, 84, 30));
    EXPECT_EQ (button.getTextJustification().getFlags(), juce::Justification::centred);
    const auto ink = textBounds (testkit::render (button));
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_GE (ink.getX(), 8);
    // The rendered text stays inside the inset, between x 8 and 92.
    EXPECT_LE (ink.getRight(), 92);

    button.setButtonText ("Default");
    // A short name gets the full width back, so the 8-pixel inset depends on the name's length.
    EXPECT_EQ (button.getTextArea(), juce::Rectangle<float> (0, 0, 100, 30));
    button.textInset = 16;
    // An explicit textInset of 16 narrows the area to 100 − 32 = 68 even for the short name.
    EXPECT_EQ (button.getTextArea(), juce::Rectangle<float> (16, 0, 68, 30));
}

TEST (BarButton, LeavesTheTickerWhenDestroyedMidAnimation)
{
    testkit::TestClock clock;
    auto button = std::make_unique<BarButton> ("bar", makeMontserratMediumFontNoFallback (15.0f));
    auto* address = button.get();
    button->animateHoverTo (1.0f);
    // The button joins the ticker as soon as an animation starts.
    EXPECT_TRUE (QorUiTicker::getInstance().hasClient (address));
    button.reset();
    EXPECT_FALSE (QorUiTicker::getInstance().hasClient (address));
    // Ticks after destruction run with the button gone from the ticker's client list.
    clock.advance (32);
}
