/*
 * Renders the toolkit's look-and-feels into images through the testkit helpers, then checks
 * pixels, ink bounds and counts of differing pixels. The expected values are either hand-computed
 * geometry or a reference drawn directly. The tests cover mapping text onto the embedded faces,
 * the callout look-and-feel that paints nothing, the vector icons from drawDravMOKIcon and the
 * button property that selects them, and the button's fill, text colour and face. They also cover
 * the image-based slider look-and-feels, their placement, and their sharper pictures at higher
 * scales. Every component given a look-and-feel by pointer is detached with setLookAndFeel
 * (nullptr) before that look-and-feel is destroyed.
 */
#include "support/GuiTestKit.h"
#include "toolkit/AnimatedTextButton.h"
#include "toolkit/LookAndFeels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testkit::near;
using testkit::pixel;

// Icons are drawn in ink on paper, so a checked pixel is near black on a stroke and white off it.
const juce::Colour ink = juce::Colours::black;
const juce::Colour paper = juce::Colours::white;

// Rounds the float point to the nearest pixel and passes when that pixel is within 40 of ink as
// testkit::near measures it, so the antialiased middle of a stroke counts while white paper fails;
// for example (75.8, 52.06) is checked at pixel (76, 52).
bool inked (const juce::Image& image, float x, float y)
{
    return near (pixel (image, juce::roundToInt (x), juce::roundToInt (y)), ink, 40);
}

// Renders one named icon filling a size by size square of paper; the wave tests pass waveformIndex
// to pick the shape.
juce::Image icon (const juce::String& name, int waveformIndex = 0, int size = 100)
{
    return testkit::renderWith (size, size, [&] (juce::Graphics& g) {
        drawDravMOKIcon (g, name, (float) size, (float) size, waveformIndex, ink);
    }, paper);
}

// A button painted by the button look-and-feel, as the window would show it.
struct ButtonOnLaf
{
    // Declared before button, so the look-and-feel outlives the button when the struct is
    // destroyed; the destructor still detaches it first.
    DravMOKButtonLAF laf;
    juce::TextButton button;

    // The default 100 by 40 matches the canvas expectedText draws on, so the two renders can be
    // compared pixel for pixel.
    explicit ButtonOnLaf (const juce::String& text, int w = 100, int h = 40)
    {
        button.setButtonText (text);
        button.setLookAndFeel (&laf);
        button.setSize (w, h);
    }
    ~ButtonOnLaf() { button.setLookAndFeel (nullptr); }

    juce::Image render() { return testkit::render (button); }
};

// Text as drawButtonText lays it out, drawn directly with `font`, over the same background.
juce::Image expectedText (const juce::String& text, const juce::Font& font, juce::Colour background, juce::Colour colour)
{
    // Rebuilds the button's resting layout by hand: a rounded rectangle inset one pixel with
    // radius 12, and one line of text centred in the box inset 6 horizontally and 1 vertically.
    // Comparisons against it use tolerance 0, so a change to any of these numbers in the button
    // look-and-feel shows up as differing pixels.
    return testkit::renderWith (100, 40, [&] (juce::Graphics& g) {
        g.setColour (background);
        g.fillRoundedRectangle (1.0f, 1.0f, 98.0f, 38.0f, 12.0f);
        g.setColour (colour);
        g.setFont (font);
        g.drawFittedText (text, 6, 1, 88, 36, juce::Justification::centred, 1);
    });
}

// Cleared to an opaque colour, so its ink bounds against transparent black are exactly where a
// look-and-feel placed it.
juce::Image solidImage (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// Calls drawLinearSlider directly with all three positions at zero and the vertical style,
// whatever slider is passed; because the expected positions in the tests still change with the
// slider's value, the look-and-feels under test must take the position from slider itself.
juce::Image drawLinear (juce::LookAndFeel& laf, juce::Slider& slider, int w, int h, juce::Rectangle<int> area)
{
    return testkit::renderWith (w, h, [&] (juce::Graphics& g) {
        laf.drawLinearSlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0.0f, 0.0f, 0.0f,
                              juce::Slider::LinearVertical, slider);
    });
}
} // namespace

//==============================================================================
TEST (LookAndFeels, TextDrawnThroughTheLookAndFeelsComesOutInTheEmbeddedFace)
{
    // Renders a 200 by 30 label in white through laf, and detaches the look-and-feel before the
    // image is returned so the label never points at it afterwards.
    auto renderLabel = [] (juce::LookAndFeel& laf, const juce::Font& font) {
        juce::Label label ({}, "Rag Wiggle 0123");
        label.setLookAndFeel (&laf);
        label.setFont (font);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setSize (200, 30);
        auto image = testkit::render (label);
        label.setLookAndFeel (nullptr);
        return image;
    };

    DravMOKLookAndFeel ours;
    TransparentCalloutLaf_Global callout;
    juce::LookAndFeel_V4 plain;
    // A font given only a height names no face, so it is the one the look-and-feels are expected
    // to replace.
    const juce::Font frameworkDefault (16.0f);

    const auto mapped = renderLabel (ours, frameworkDefault);
    const auto mappedInCallout = renderLabel (callout, frameworkDefault);
    const auto medium = renderLabel (plain, makeMontserratMediumFontNoFallback (16.0f));
    const auto system = renderLabel (plain, frameworkDefault);

    // Zero differing pixels against a label drawn plainly in Montserrat Medium shows that both
    // look-and-feels swap the default face for that face at the same height; the system rendering
    // differing by more than 50 pixels shows the comparison can tell the faces apart.
    EXPECT_EQ (testkit::countDifferentPixels (mapped, medium, 0), 0);
    EXPECT_EQ (testkit::countDifferentPixels (mappedInCallout, medium, 0), 0);
    EXPECT_GT (testkit::countDifferentPixels (mapped, system), 50);

    // Fonts that already carry an embedded face keep it.
    EXPECT_EQ (ours.getLabelFont (*std::make_unique<juce::Label>()).getTypefacePtr().get(), getMontserratMediumTypeface().get());
    // A label whose font already uses Jost Black gets that typeface back, and its 20 height
    // unchanged.
    juce::Label jost;
    jost.setFont (makeJostBlackFont (20.0f));
    EXPECT_EQ (ours.getLabelFont (jost).getTypefacePtr().get(), getJostBlackTypeface().get());
    EXPECT_FLOAT_EQ (ours.getLabelFont (jost).getHeight(), 20.0f);

    // Even a named system face such as Arial maps to Medium, while the callout look-and-feel
    // resolves a lowercase Montserrat Light name to the Light typeface.
    EXPECT_EQ (ours.getTypefaceForFont (juce::Font ("Arial", 12.0f, juce::Font::plain)).get(), getMontserratMediumTypeface().get());
    EXPECT_EQ (callout.getTypefaceForFont (juce::Font ("montserrat light", 12.0f, juce::Font::plain)).get(),
               getMontserratLightTypeface().get());
}

TEST (LookAndFeels, CalloutLookAndFeelDrawsNoPanelAndNoBorder)
{
    TransparentCalloutLaf_Global laf;
    juce::Component parent, content;
    parent.setSize (300, 300);
    content.setSize (50, 50);
    // A CallOutBox needs content and a parent; the target area 100, 100, 20, 20 lies inside the
    // 300 by 300 parent.
    juce::CallOutBox box (content, { 100, 100, 20, 20 }, &parent);

    EXPECT_EQ (laf.getCallOutBoxBorderSize (box), 0);

    juce::Path outline;
    outline.addRectangle (0.0f, 0.0f, 80.0f, 80.0f);
    juce::Image cache;
    const auto image = testkit::renderWith (80, 80, [&] (juce::Graphics& g) { laf.drawCallOutBoxBackground (box, g, outline, cache); });
    // Tolerance 0 against transparent black means a single faint pixel from the background drawing
    // would make the bounds non-empty.
    EXPECT_TRUE (testkit::inkBounds (image, juce::Colours::transparentBlack, 0).isEmpty());
}

//==============================================================================
TEST (LookAndFeelIcons, PowerPhaseAndQuadGeometry)
{
    // 100 x 100: icon area (20, 20, 60, 60), centre (50, 50), m = 60, thick stroke 6.5, thin 6.5.
    {
        const auto image = icon ("power");
        // With r = 0.43 * 60 = 25.8 the ring centre sits 0.08 * r, about 2.06 pixels, below the
        // icon centre, at y about 52.06.
        const float r = 0.43f * 60.0f, cy = 50.0f + 0.08f * r;
        EXPECT_TRUE (inked (image, 50.0f + r, cy));                 // right of the ring
        EXPECT_TRUE (inked (image, 50.0f, cy + r));                 // bottom of the ring
        EXPECT_TRUE (inked (image, 50.0f, 22.0f));                  // the stem from the top...
        EXPECT_TRUE (inked (image, 50.0f, 48.0f));                  // ...to the centre
        EXPECT_FALSE (inked (image, 50.0f, 60.0f));                 // stem ends at the centre
        const float gap = 0.1f * juce::MathConstants<float>::pi;    // inside the opening at the top
        // Points 0.1 pi, or 18 degrees, either side of the top of the ring lie about 7.97 pixels
        // left and right of 50 at y about 27.5; pixels (58, 28) and (42, 28) must be blank, which
        // keeps the opening at least that wide.
        EXPECT_FALSE (inked (image, 50.0f + r * std::sin (gap), cy - r * std::cos (gap)));
        EXPECT_FALSE (inked (image, 50.0f - r * std::sin (gap), cy - r * std::cos (gap)));
    }
    {
        const auto image = icon ("phase");
        // r = 0.42 * 60 = 25.2, so the left of the ring is checked at (25, 50), and the slash end
        // at 1.05 * r, about 26.5 pixels up and right of centre, lands at (76, 24), just outside
        // the ring.
        const float r = 0.42f * 60.0f;
        EXPECT_TRUE (inked (image, 50.0f - r, 50.0f));
        EXPECT_TRUE (inked (image, 50.0f, 50.0f));                  // the slash crosses the centre
        EXPECT_TRUE (inked (image, 50.0f + 1.05f * r, 50.0f - 1.05f * r)); // and reaches past the ring
        // The slash runs from upper right through the centre, so (37, 37), halfway to the ring at
        // upper left, lies off it.
        EXPECT_FALSE (inked (image, 50.0f - 0.5f * r, 50.0f - 0.5f * r));  // off the slash, inside the ring
    }
    {
        const auto image = icon ("quad");
        // s = 25.2: each circle centre lies s / 2 = 12.6 from the icon centre on both axes, so the
        // top-left circle is checked blank at (37, 37) and inked on its left edge at (25, 37).
        const float s = 0.42f * 60.0f;
        for (auto [dx, dy] : { std::pair { -1, -1 }, { 1, -1 }, { -1, 1 }, { 1, 1 } })
        {
            const float ccx = 50.0f + (float) dx * s / 2.0f, ccy = 50.0f + (float) dy * s / 2.0f;
            EXPECT_FALSE (inked (image, ccx, ccy));                 // hollow circles...
            EXPECT_TRUE (inked (image, ccx + (float) dx * s / 2.0f, ccy)); // ...outlined at their outer edge
        }
    }
}

TEST (LookAndFeelIcons, WaveShapes)
{
    // Wave area: left 20, right 80, mid 50, amp 0.35 * 60 = 21.
    const float amp = 21.0f;
    {
        const auto sine = icon ("wave", 0);
        // Across x 20 to 80 a quarter falls at 35 and three quarters at 65; with amp 21 the crest
        // is at y 29 and the trough at y 71.
        EXPECT_TRUE (inked (sine, 35.0f, 50.0f - amp));  // crest at a quarter
        EXPECT_TRUE (inked (sine, 65.0f, 50.0f + amp));  // trough at three quarters
        EXPECT_TRUE (inked (sine, 50.0f, 50.0f));
        EXPECT_FALSE (inked (sine, 35.0f, 50.0f + amp));
    }
    {
        const auto triangle = icon ("wave", 1);
        EXPECT_TRUE (inked (triangle, 50.0f, 50.0f - amp));
        // The triangle peaks in the middle; near the left edge it is checked at (21, 69), two
        // pixels above the low extreme.
        EXPECT_TRUE (inked (triangle, 21.0f, 50.0f + amp - 2.0f));
        EXPECT_FALSE (inked (triangle, 50.0f, 50.0f + amp));
    }
    {
        const auto saw = icon ("wave", 2);
        EXPECT_TRUE (inked (saw, 50.0f, 50.0f));
        // The saw passes through the centre and drops at the right edge, x 80, checked at y 69;
        // (50, 29) must stay blank.
        EXPECT_TRUE (inked (saw, 80.0f, 50.0f + amp - 2.0f)); // the drop at the right edge
        EXPECT_FALSE (inked (saw, 50.0f, 50.0f - amp));
    }
    {
        const auto square = icon ("wave", 3);
        // The square is high for the first half and low for the second, joined by an edge through
        // the centre.
        EXPECT_TRUE (inked (square, 35.0f, 50.0f - amp));
        EXPECT_TRUE (inked (square, 65.0f, 50.0f + amp));
        EXPECT_TRUE (inked (square, 50.0f, 50.0f)); // the edge in the middle
        EXPECT_FALSE (inked (square, 35.0f, 50.0f + amp));
    }
    {
        const auto random = icon ("wave", 4);
        // Fixed checks at (25, 34.25), (45, 54.2) and (75, 45.8) only hold if the random shape is
        // drawn the same on every render; indices 7 and -1 render identically to 4, so
        // out-of-range indices show that shape too.
        EXPECT_TRUE (inked (random, 25.0f, 50.0f - 0.75f * amp));
        EXPECT_TRUE (inked (random, 45.0f, 50.0f + 0.2f * amp));
        EXPECT_TRUE (inked (random, 75.0f, 50.0f - 0.2f * amp));
        EXPECT_EQ (testkit::countDifferentPixels (random, icon ("wave", 7), 0), 0); // out of range: random too
        EXPECT_EQ (testkit::countDifferentPixels (random, icon ("wave", -1), 0), 0);
    }
}

TEST (LookAndFeelIcons, ButtonPropertyPicksTheIconExactlyOrFallsBackToText)
{
    // Sets the icon and waveform properties on a 60 by 60 button only when they are given, so a
    // void var leaves the property unset.
    auto renderWithIcon = [] (const juce::var& property, const juce::String& text, const juce::var& waveform = {}) {
        ButtonOnLaf b (text, 60, 60);
        if (! property.isVoid())
            b.button.getProperties().set ("dravMOKIcon", property);
        if (! waveform.isVoid())
            b.button.getProperties().set ("waveformIndex", waveform);
        return b.render();
    };

    const auto textOnly = renderWithIcon ({}, "X");
    const auto power = renderWithIcon ("power", "X");
    // The icon must change more than 50 pixels, while "Power" and "knob" render exactly like plain
    // text: the icon name is matched case-sensitively, and unknown names fall back to the text.
    EXPECT_GT (testkit::countDifferentPixels (textOnly, power), 50);
    EXPECT_EQ (testkit::countDifferentPixels (textOnly, renderWithIcon ("Power", "X"), 0), 0);
    EXPECT_EQ (testkit::countDifferentPixels (textOnly, renderWithIcon ("knob", "X"), 0), 0);

    // No text is drawn under an icon; a missing index shows the sine.
    EXPECT_EQ (testkit::countDifferentPixels (power, renderWithIcon ("power", ""), 0), 0);
    EXPECT_EQ (testkit::countDifferentPixels (renderWithIcon ("wave", ""), renderWithIcon ("wave", "", 0), 0), 0);
    // The square, index 3, must differ by more than 10 pixels, which shows that the waveformIndex
    // property reaches the icon.
    EXPECT_GT (testkit::countDifferentPixels (renderWithIcon ("wave", ""), renderWithIcon ("wave", "", 3)), 10);
}

//==============================================================================
TEST (ButtonLookAndFeel, FillAndTextColoursFollowToggleAndPress)
{
    // Empty text, so the centre pixel (50, 20) shows only the fill.
    ButtonOnLaf b ("");
    // Each render reflects the button's state at that moment: a resting fill of 0xff414042, then
    // 0xff64c6b1 once toggled on, then white while held down.
    EXPECT_TRUE (near (pixel (b.render(), 50, 20), juce::Colour (0xff414042)));
    EXPECT_EQ (pixel (b.render(), 0, 0).getAlpha(), 0); // rounded corner, inset by one pixel

    b.button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (near (pixel (b.render(), 50, 20), juce::Colour (0xff64c6b1)));

    // The button stays toggled on here, so the white shows the pressed colour wins over the toggle
    // colour.
    b.button.setState (juce::Button::buttonDown);
    EXPECT_TRUE (near (pixel (b.render(), 50, 20), juce::Colours::white));

    // An animated button is painted in its own current colours.
    DravMOKButtonLAF laf;
    AnimatedDravMOKTextButton animated ("display");
    animated.setButtonText ({});
    animated.setLookAndFeel (&laf);
    animated.setSize (100, 40);
    // The centre takes the fourth colour passed to setColours, 0xff102030, rather than the
    // look-and-feel's resting fill, although the button is neither toggled nor pressed.
    animated.setColours (juce::Colours::red, juce::Colours::green, juce::Colours::yellow, juce::Colour (0xff102030));
    EXPECT_TRUE (near (pixel (testkit::render (animated), 50, 20), juce::Colour (0xff102030)));
    animated.setLookAndFeel (nullptr);
}

TEST (ButtonLookAndFeel, HzAndBpmInJostEverythingElseInMontserrat)
{
    // These are the same fill and text colours the fill test expects; passing them to expectedText
    // leaves the face as the only thing that can differ.
    const juce::Colour restingBackground (0xff414042), restingText (0xff717376);

    struct Case { const char* text; juce::Font font; };
    // "hz" is lowercase: the Jost face goes only to the exact texts "Hz" and "BPM", while other
    // text, including "Sync", gets Montserrat Medium at the same 18 height.
    const Case cases[] = {
        { "Hz", makeJostBlackFont (18.0f) },
        { "BPM", makeJostBlackFont (18.0f) },
        { "hz", makeMontserratMediumFontNoFallback (18.0f) },
        { "Sync", makeMontserratMediumFontNoFallback (18.0f) },
    };

    for (const auto& c : cases)
    {
        ButtonOnLaf b (c.text);
        const auto actual = b.render();
        // Tolerance 0 against the hand-drawn layout also pins the font height, the text box and
        // both colours.
        EXPECT_EQ (testkit::countDifferentPixels (actual, expectedText (c.text, c.font, restingBackground, restingText), 0), 0) << c.text;
    }

    // And the two faces really differ on the same text.
    EXPECT_GT (testkit::countDifferentPixels (expectedText ("Hz", makeJostBlackFont (18.0f), restingBackground, restingText),
                                              expectedText ("Hz", makeMontserratMediumFontNoFallback (18.0f), restingBackground, restingText)),
               20);
}

//==============================================================================
TEST (SliderLookAndFeels, ThumbSitsFlushAtTheEndsOfItsTrack)
{
    // A 40 by 40 red thumb is drawn in the area (10, 20, 60, 200), centred across its width at x =
    // 10 + (60 - 40) / 2 = 20.
    DravMOKThumbLAF laf (solidImage (40, 40, juce::Colours::red), { 5, 7, 40, 40 });
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);

    const juce::Rectangle<int> area (10, 20, 60, 200);
    struct Case { double value; juce::Rectangle<int> expected; };
    // The thumb travels the area height minus its own, 200 - 40 = 160 pixels: value 0 puts its top
    // at 20 + 160 = 180, value 1 at 20, and value 0.5 at 20 + 80 = 100.
    const Case cases[] = {
        { 0.0, { 20, 180, 40, 40 } },  // flush with the bottom
        { 1.0, { 20, 20, 40, 40 } },   // flush with the top
        { 0.5, { 20, 100, 40, 40 } },
    };

    for (const auto& c : cases)
    {
        slider.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (testkit::inkBounds (drawLinear (laf, slider, 80, 240, area), juce::Colours::transparentBlack), c.expected) << c.value;
    }

    // No image: nothing drawn.
    DravMOKThumbLAF empty ({}, { 0, 0, 40, 40 });
    EXPECT_TRUE (testkit::inkBounds (drawLinear (empty, slider, 80, 240, area), juce::Colours::transparentBlack).isEmpty());
}

TEST (SliderLookAndFeels, DotMovesAlongTheMiddleEvenOnATrackNarrowerThanItself)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 10.0);

    // A 40 by 40 dot in a 100-high area is centred vertically at y = (100 - 40) / 2 = 30.
    DravMOKHorizontalDotLAF laf (solidImage (40, 40, juce::Colours::red));
    struct Case { int width; double value; juce::Rectangle<int> expected; };
    // On a 200-wide area the dot travels 200 - 40 = 160 pixels, so value 5 of 10 lands at 80. On a
    // 30-wide area, 30 - 40 is negative, yet value 10 lands at 1, so the travel never drops below
    // one pixel.
    const Case cases[] = {
        { 200, 0.0, { 0, 30, 40, 40 } },
        { 200, 10.0, { 160, 30, 40, 40 } },
        { 200, 5.0, { 80, 30, 40, 40 } },
        { 30, 0.0, { 0, 30, 40, 40 } },  // track of one pixel
        { 30, 10.0, { 1, 30, 40, 40 } },
    };

    for (const auto& c : cases)
    {
        slider.setValue (c.value, juce::dontSendNotification);
        const auto image = drawLinear (laf, slider, 240, 100, { 0, 0, c.width, 100 });
        EXPECT_EQ (testkit::inkBounds (image, juce::Colours::transparentBlack), c.expected) << c.width << " " << c.value;
    }

    // Without an image: a white dot of 48 pixels on a track of width - 48.
    DravMOKHorizontalDotLAF fallback ({});
    slider.setValue (10.0, juce::dontSendNotification);
    const auto image = drawLinear (fallback, slider, 240, 100, { 0, 0, 200, 100 });
    EXPECT_EQ (testkit::inkBounds (image, juce::Colours::transparentBlack, 128), juce::Rectangle<int> (152, 26, 48, 48));
    EXPECT_TRUE (near (pixel (image, 176, 50), juce::Colours::white));
}

TEST (SliderLookAndFeels, KnobKeepsItsAspectCentredAndTurnsAboutItsCentre)
{
    // A 64 x 64 knob with a marker in its top-middle.
    auto knob = solidImage (64, 64, juce::Colours::blue);
    // The red marker covers x 28 to 35 and y 0 to 15, marking the top middle of the knob.
    knob.clear ({ 28, 0, 8, 16 }, juce::Colours::red);
    DravMOKKnobLAF laf (knob);
    juce::Slider slider;

    // Draws into a 100 by 50 box with a rotary range of 0 to pi, so proportion 0.5 turns the knob
    // by pi / 2.
    auto draw = [&] (float proportion) {
        return testkit::renderWith (100, 50, [&] (juce::Graphics& g) {
            laf.drawRotarySlider (g, 0, 0, 100, 50, proportion, 0.0f, juce::MathConstants<float>::pi, slider);
        });
    };

    const auto atStart = draw (0.0f);
    // The square knob keeps its aspect: scaled to the 50-pixel height and centred across 100, it
    // covers x 25 to 74.
    EXPECT_EQ (testkit::inkBounds (atStart, juce::Colours::transparentBlack, 128), juce::Rectangle<int> (25, 0, 50, 50));
    EXPECT_TRUE (near (pixel (atStart, 50, 3), juce::Colours::red, 60));

    const auto quarterTurn = draw (0.5f); // pi/2 clockwise: marker at the right
    // A square turned a quarter about its centre covers the same square, so the bounds stay put
    // while the marker moves to the right side near (71, 25) and the top middle turns blue.
    EXPECT_EQ (testkit::inkBounds (quarterTurn, juce::Colours::transparentBlack, 128), juce::Rectangle<int> (25, 0, 50, 50));
    EXPECT_TRUE (near (pixel (quarterTurn, 71, 25), juce::Colours::red, 60));
    EXPECT_TRUE (near (pixel (quarterTurn, 50, 3), juce::Colours::blue, 60));

    DravMOKKnobLAF empty ({});
    const auto nothing = testkit::renderWith (100, 50, [&] (juce::Graphics& g) {
        empty.drawRotarySlider (g, 0, 0, 100, 50, 0.0f, 0.0f, 1.0f, slider);
    });
    EXPECT_TRUE (testkit::inkBounds (nothing, juce::Colours::transparentBlack).isEmpty());
}

TEST (SliderLookAndFeels, SmallWhiteKnobUsesTheEmbeddedImage)
{
    // The look-and-feel built with no argument carries its own 128 by 128 embedded image.
    DravMOKSmallWhiteKnobLAF laf;
    ASSERT_TRUE (laf.getImage().isValid());
    EXPECT_EQ (laf.getImage().getWidth(), 128);
    EXPECT_EQ (laf.getImage().getHeight(), 128);

    juce::Slider slider;
    const auto image = testkit::renderWith (64, 64, [&] (juce::Graphics& g) {
        laf.drawRotarySlider (g, 0, 0, 64, 64, 0.3f, -2.0f, 2.0f, slider);
    });
    const auto direct = testkit::renderWith (64, 64, [&] (juce::Graphics& g) {
        DravMOKKnobLAF::drawKnobImage (g, laf.getImage(), 0, 0, 64, 64, 0.3f, -2.0f, 2.0f);
    });
    EXPECT_FALSE (testkit::inkBounds (image, juce::Colours::transparentBlack).isEmpty());
    // Zero differing pixels against drawKnobImage with the same box and angles shows that
    // drawRotarySlider draws exactly what that static call draws.
    EXPECT_EQ (testkit::countDifferentPixels (image, direct, 0), 0);
}

TEST (SliderLookAndFeels, LargerDisplaysDrawTheSharperPictureInTheImagesPlace)
{
    // The image is plain blue; the sharper one a one-pixel red and green checkerboard with twice
    // the pixels, so each picture shows in the output by its colours.
    auto checker = [] (int size) {
        // (x + y) & 1 alternates at every pixel, with odd sums red and even sums lime, so any
        // resampling blends them into colours near neither.
        juce::Image image (juce::Image::ARGB, size, size, true);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                image.setPixelAt (x, y, ((x + y) & 1) != 0 ? juce::Colours::red : juce::Colours::lime);
        return image;
    };
    // Each look-and-feel gets a plain blue image plus a checkerboard of twice its width and height
    // as the sharper picture.
    DravMOKThumbLAF thumb (solidImage (40, 40, juce::Colours::blue), { 0, 0, 40, 40 }, checker (80));
    DravMOKHorizontalDotLAF dot (solidImage (40, 40, juce::Colours::blue), checker (80));
    DravMOKKnobLAF knob (solidImage (64, 64, juce::Colours::blue), checker (128));

    struct Case { const char* name; juce::LookAndFeel* laf; juce::Slider::SliderStyle style; int w, h; };
    const Case cases[] = {
        { "thumb", &thumb, juce::Slider::LinearVertical, 60, 200 },
        { "dot", &dot, juce::Slider::LinearHorizontal, 200, 60 },
        { "knob", &knob, juce::Slider::RotaryHorizontalVerticalDrag, 64, 64 },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.3, juce::dontSendNotification);
        slider.setLookAndFeel (c.laf);
        slider.setSize (c.w, c.h);
        // The bounds at the default scale are the reference that each scale's ink is compared
        // with.
        const auto placed = testkit::inkBounds (testkit::render (slider), juce::Colours::transparentBlack, 128);

        for (float scale : { 0.75f, 1.0f, 1.5f, 2.0f })
        {
            const auto image = testkit::render (slider, scale);
            int blue = 0, checkered = 0, crisp = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto p = image.getPixelAt (x, y);
                    blue += near (p, juce::Colours::blue, 60) ? 1 : 0;
                    // Blue pixels have no red or green, so they never count as checkered, while
                    // blended checkerboard pixels still do; crisp needs a colour within 4 of pure
                    // red or pure lime.
                    checkered += p.getAlpha() > 128 && (p.getRed() > 60 || p.getGreen() > 60) ? 1 : 0;
                    crisp += near (p, juce::Colours::red, 4) || near (p, juce::Colours::lime, 4) ? 1 : 0;
                }

            const auto where = juce::String (c.name) + " at " + juce::String (scale);
            // At 75 % and 100 % only the plain picture may appear, and above that only the sharper
            // one.
            if (scale <= 1.0f)
            {
                EXPECT_GT (blue, 0) << where;
                EXPECT_EQ (checkered, 0) << where;
            }
            else
            {
                EXPECT_EQ (blue, 0) << where;
                EXPECT_GT (checkered, 0) << where;
            }

            // Same place and size whichever picture is drawn.
            const auto ink = testkit::inkBounds (image, juce::Colours::transparentBlack, 128).toFloat() / scale;
            EXPECT_NEAR (ink.getX(), (float) placed.getX(), 1.5f) << where;
            EXPECT_NEAR (ink.getY(), (float) placed.getY(), 1.5f) << where;
            // At 200 % the image holds four times placed's pixel count, so more than three times
            // that count being crisp means over three quarters of the picture landed unblended;
            // the knob is left out because its picture is drawn turned.
            EXPECT_NEAR (ink.getWidth(), (float) placed.getWidth(), 2.0f) << where;

            // At 200 % an unturned picture lands pixel for pixel: the checkerboard survives.
            if (scale == 2.0f && c.laf != &knob)
                EXPECT_GT (crisp, placed.getWidth() * placed.getHeight() * 3) << where;
        }
        slider.setLookAndFeel (nullptr);
    }
}
