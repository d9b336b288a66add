/*
 * Builds one fixed page of the window's controls so that snapshots show the same picture every
 * time. The constructor loads embedded images into the look-and-feels, and each build method then
 * adds a captioned group of labels, bar buttons, engine buttons or sliders at fixed pixel
 * positions. The parts vector owns every child, and paint only draws the caption text over the
 * background. While the page is built, UiClock reads clockMs instead of real time, and
 * settleAnimations advances that clock by hand. The destructor detaches look-and-feels before the
 * children and the look-and-feel members go away.
 */
#include "Gallery.h"

#include "core/EmbeddedResources.h"
#include "toolkit/Fonts.h"
#include "toolkit/Palette.h"
#include "toolkit/UiClock.h"
#include "toolkit/UiTicker.h"

namespace dravmok::snapshot
{
namespace
{
// Returns an empty image if the resource is missing. A size above 0 rescales a valid image to a
// size × size square, and a size of 0 keeps its original size for drawing at large scales.
juce::Image loadImage (const char* resourceName, int size)
{
    const auto resource = dravmok::findEmbeddedResource (resourceName);
    if (! resource)
        return {};
    auto image = juce::ImageCache::getFromMemory (resource.data, resource.size);
    return size > 0 && image.isValid() ? image.rescaled (size, size, juce::Graphics::mediumResamplingQuality) : image;
}
} // namespace

Gallery::Gallery()
{
    const auto azureThumb = loadImage ("dravMOK_SLIDER_AZZURRO_png", 40);
    const auto skyThumb = loadImage ("dravMOK_SLIDER_SKYBLUE_png", 40);
    // As the window makes them: shown at 40 and 64 pixels, with the full pictures for larger sizes.
    thumbLaf = std::make_unique<DravMOKThumbLAF> (azureThumb, juce::Rectangle<int> (0, 0, 40, 40),
                                                  loadImage ("dravMOK_SLIDER_AZZURRO_png", 0));
    dotLaf = std::make_unique<DravMOKHorizontalDotLAF> (skyThumb, loadImage ("dravMOK_SLIDER_SKYBLUE_png", 0));
    // Built without an image, for the "no image" dot case.
    plainDotLaf = std::make_unique<DravMOKHorizontalDotLAF> (juce::Image());
    blueKnobLaf = std::make_unique<DravMOKKnobLAF> (loadImage ("dravMOK_KNOB_BLUE_png", 64), loadImage ("dravMOK_KNOB_BLUE_png", 0));
    azureKnobLaf = std::make_unique<DravMOKKnobLAF> (loadImage ("dravMOK_KNOB_AZZURRO_png", 64), loadImage ("dravMOK_KNOB_AZZURRO_png", 0));
    skyKnobLaf = std::make_unique<DravMOKKnobLAF> (loadImage ("dravMOK_KNOB_SKYBLUE_png", 64), loadImage ("dravMOK_KNOB_SKYBLUE_png", 0));

    // Hover fades and glides run on a clock of our own while the page is built.
    qorNIX::ui::UiClock::setSource ([this] { return clockMs; });

    // Set before any child is added, so children that set no look-and-feel of their own draw with
    // the base one.
    setLookAndFeel (&baseLaf);
    buildFaces();
    buildBarButtons();
    buildEngineButtons();
    buildSliders();
    // Must run after every build method, because it finishes the hover animations they start and
    // reads the halfHovered list filled by buildBarButtons.
    settleAnimations();
    setSize (848, 640);
}

Gallery::~Gallery()
{
    // JUCE's LookAndFeel checks when it is destroyed that no component still uses it, so every
    // child drops its pointer first.
    for (auto& part : parts)
        part->setLookAndFeel (nullptr);
    parts.clear();
    setLookAndFeel (nullptr);
}

void Gallery::paint (juce::Graphics& g)
{
    // Only the background and captions are drawn here; each control paints itself.
    g.fillAll (juce::Colour (0xff1e1f22));
    g.setColour (Palette::mutedText);
    g.setFont (makeMontserratLightFont (12.0f));
    // The true argument shortens any text that overflows its area with an ellipsis.
    for (const auto& c : captions)
        g.drawText (c.text, c.area, juce::Justification::centredLeft, true);
}

void Gallery::caption (const juce::String& text, int x, int y, int w)
{
    captions.push_back ({ text, { x, y, w, 14 } });
}

// The returned reference stays valid after the move, because the button lives on the heap owned by
// parts.
BarButton& Gallery::addBar (const juce::String& text, juce::Rectangle<int> bounds, float fontHeight)
{
    auto button = std::make_unique<BarButton> (text, makeMontserratMediumFontNoFallback (fontHeight));
    button->setBounds (bounds);
    addAndMakeVisible (*button);
    auto& ref = *button;
    parts.push_back (std::move (button));
    return ref;
}

AnimatedDravMOKTextButton& Gallery::addEngineButton (const juce::String& text, juce::Rectangle<int> bounds)
{
    auto button = std::make_unique<AnimatedDravMOKTextButton> (text);
    button->setLookAndFeel (&buttonLaf);
    button->setBounds (bounds);
    addAndMakeVisible (*button);
    auto& ref = *button;
    parts.push_back (std::move (button));
    return ref;
}

// The range is 0 to 1, and the value is set without notification so nothing reacts while the page
// is built.
juce::Slider& Gallery::addSlider (juce::Slider::SliderStyle style, juce::LookAndFeel& laf, juce::Rectangle<int> bounds, double value)
{
    auto slider = std::make_unique<juce::Slider> (style, juce::Slider::NoTextBox);
    slider->setLookAndFeel (&laf);
    slider->setRange (0.0, 1.0);
    slider->setValue (value, juce::dontSendNotification);
    slider->setBounds (bounds);
    addAndMakeVisible (*slider);
    auto& ref = *slider;
    parts.push_back (std::move (slider));
    return ref;
}

void Gallery::buildFaces()
{
    struct Face { const char* name; juce::Font font; };
    const Face faces[] = {
        { "Montserrat Medium", makeMontserratMediumFontNoFallback (18.0f) },
        { "Montserrat Bold", makeMontserratBoldFont (18.0f) },
        { "Montserrat Light", makeMontserratLightFont (18.0f) },
        { "Jost Black", makeJostBlackFont (18.0f) },
    };

    caption ("FACES", 16, 8);
    // Rows sit 24 px apart from y 24, so the plain default-font label lands at y 120.
    int y = 24;
    for (const auto& face : faces)
    {
        auto label = std::make_unique<juce::Label> (face.name, juce::String (face.name) + "  Rag Wiggle 0123 Hz BPM %");
        label->setFont (face.font);
        label->setColour (juce::Label::textColourId, Palette::brightText);
        label->setBounds (16, y, 400, 24);
        addAndMakeVisible (*label);
        parts.push_back (std::move (label));
        y += 24;
    }

    // The framework's default font through the look-and-feel comes out in Montserrat Medium.
    auto plain = std::make_unique<juce::Label> ("default", "Default font via look-and-feel  Rag Wiggle 0123");
    plain->setFont (juce::Font (18.0f));
    plain->setColour (juce::Label::textColourId, Palette::brightText);
    plain->setBounds (16, y, 400, 24);
    addAndMakeVisible (*plain);
    parts.push_back (std::move (plain));
}

void Gallery::buildBarButtons()
{
    caption ("HEADER  (plain; hovered shows the ring)", 440, 8, 400);
    const char* header[] = { "<", "Default", ">", "A", "B", "+", "BYP" };
    const int widths[] = { 32, 150, 32, 36, 36, 36, 50 };
    // Header widths add to 372 px, plus seven 4 px gaps, so the row runs from x 440 to 840, inside
    // the 848 px page.
    int x = 440;
    for (int i = 0; i < 7; ++i)
    {
        auto& b = addBar (header[i], { x, 26, widths[i], 32 }, 15.0f);
        // "Default" becomes the preset display, "A" is lit, and "<" and "B" are shown hovered.
        if (i == 1)
            b.getProperties().set ("isPresetDisplay", true);
        if (i == 3)
            b.setActive (true);
        if (i == 0 || i == 4)
            b.animateHoverTo (1.0f);
        x += widths[i] + 4;
    }

    auto& longName = addBar ("Studio Doublers / Wide Stereo Double", { 440, 66, 180, 32 });
    longName.getProperties().set ("isPresetDisplay", true);
    auto& outlined = addBar ("OUTLINE", { 630, 66, 90, 32 });
    outlined.outline = true;
    auto& square = addBar ("SQUARE", { 730, 66, 90, 32 });
    square.setCornerRadius (0.0f);
    square.animateHoverTo (1.0f);

    caption ("PANEL STYLE  rest / tint hover / confirm hover / custom rest, half, full / disabled", 440, 108, 400);
    // Kind 0 is plain, 1 tints on hover, 2 uses the confirm hover colour, 3 uses custom colours at
    // three hover levels, and 4 is disabled.
    struct Panel { const char* text; int kind; float hover; };
    const Panel panels[] = { { "LOCK", 0, 0.0f }, { "CANCEL", 1, 1.0f }, { "OK", 2, 1.0f },
                             { "SAFE", 3, 0.0f }, { "SAFE", 3, 0.5f }, { "SAFE", 3, 1.0f }, { "MANUAL", 4, 0.0f } };
    x = 440;
    for (const auto& p : panels)
    {
        auto& b = addBar (p.text, { x, 126, 52, 30 }, 12.0f);
        b.setPanelStyle();
        b.setBrightText (true);
        if (p.kind == 1)
            b.setHoverTint (true);
        if (p.kind == 2)
        {
            b.customHover = true;
            b.hoverColour = Palette::confirmHover;
        }
        if (p.kind == 3)
        {
            b.customColours = true;
            b.customFill = juce::Colour (0xff64c6b1);
            b.customText = juce::Colours::white;
            b.customHover = true;
            b.hoverColour = juce::Colour (0xff81d4c3);
            b.hoverRing = false;
        }
        if (p.kind == 4)
        {
            b.setBrightText (false);
            b.setEnabled (false);
        }
        // Half-hovered buttons are set aside until the first settling pass has finished, so that
        // their fade is stopped midway instead of completing.
        if (p.hover == 0.5f)
            halfHovered.push_back (&b);
        else
            b.animateHoverTo (p.hover);
        // Each panel is 52 px wide with a 6 px gap; the seventh ends at 440 + 6·58 + 52 = 840.
        x += 58;
    }

    caption ("TILE MENU  (row 2 lit, row 4 hovered)", 440, 166, 400);
    const char* rows[] = { "Sine", "Triangle", "Saw", "Square", "Random" };
    for (int i = 0; i < 5; ++i)
    {
        auto& b = addBar (rows[i], { 440, 184 + i * 32, 160, 32 }, 18.0f);
        b.hideOutline();
        b.setBrightText (true);
        b.setJustification (juce::Justification::centredLeft);
        b.textInset = 16;
        b.setTileStyle();
        // Only the first and last rows get rounded corners, so the stacked 32 px tiles read as one
        // menu.
        b.setCornerRadiusForCorners (12.0f, i == 0, i == 0, i == 4, i == 4);
        b.setActive (i == 1);
        if (i == 3)
            b.animateHoverTo (1.0f);
    }

    const char* stateRows[] = { "A", "Copy to B", "Paste", "Reset" };
    for (int i = 0; i < 4; ++i)
    {
        auto& b = addBar (stateRows[i], { 620, 184 + i * 32, 160, 32 }, 18.0f);
        b.hideOutline();
        b.setJustification (juce::Justification::centredLeft);
        b.textInset = 16;
        b.setTileStyle();
        b.setCornerRadiusForCorners (12.0f, i == 0, i == 0, i == 3, i == 3);
        // "Paste" is shown disabled.
        b.setEnabled (i != 2);
    }
}

void Gallery::buildEngineButtons()
{
    caption ("ENGINE BUTTONS  off / on / pressed", 16, 160, 400);
    const char* icons[] = { "power", "phase", "quad" };
    // Each row is one icon, and the columns are off, on, and on with the button held down for the
    // pressed look.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
        {
            auto& b = addEngineButton ({}, { 16 + col * 64, 178 + row * 52, 56, 44 });
            b.getProperties().set ("dravMOKIcon", icons[row]);
            b.setToggleState (col >= 1, juce::dontSendNotification);
            if (col == 2)
                b.setState (juce::Button::buttonDown);
        }

    const char* texts[] = { "Hz", "BPM", "hz" };
    // Only "BPM" is toggled on.
    for (int i = 0; i < 3; ++i)
    {
        auto& b = addEngineButton (texts[i], { 216, 178 + i * 52, 72, 44 });
        b.setToggleState (i == 1, juce::dontSendNotification);
    }

    caption ("WAVE SHAPES  0 sine, 1 triangle, 2 saw, 3 square, 4 random", 16, 336, 400);
    // waveformIndex runs 0 to 4, with the even shapes toggled on.
    for (int i = 0; i < 5; ++i)
    {
        auto& b = addEngineButton ({}, { 16 + i * 76, 354, 68, 44 });
        b.getProperties().set ("dravMOKIcon", "wave");
        b.getProperties().set ("waveformIndex", i);
        b.setToggleState (i % 2 == 0, juce::dontSendNotification);
    }
}

void Gallery::buildSliders()
{
    caption ("KNOBS  blue / azure / sky-blue at 0, 0.5, 1; small white knob", 16, 410, 500);
    DravMOKKnobLAF* knobs[] = { blueKnobLaf.get(), azureKnobLaf.get(), skyKnobLaf.get() };
    // Nine knobs step 68 px from x 16, placed by k·3 + v. The small white knob follows at x 628,
    // 32 px tall and centred in the same 64 px row.
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 3; ++v)
            addSlider (juce::Slider::RotaryHorizontalVerticalDrag, *knobs[k], { 16 + (k * 3 + v) * 68, 428, 64, 64 }, v * 0.5);
    addSlider (juce::Slider::RotaryHorizontalVerticalDrag, whiteKnobLaf, { 16 + 9 * 68, 444, 32, 32 }, 0.7);

    caption ("THUMB  0, 0.5, 1", 680, 410, 160);
    for (int v = 0; v < 3; ++v)
        addSlider (juce::Slider::LinearVertical, *thumbLaf, { 680 + v * 50, 428, 40, 190 }, v * 0.5);

    caption ("DOTS  0, 0.5, 1; no image", 16, 500, 400);
    for (int v = 0; v < 3; ++v)
        addSlider (juce::Slider::LinearHorizontal, *dotLaf, { 16, 518 + v * 36, 220, 36 }, v * 0.5);
    addSlider (juce::Slider::LinearHorizontal, *plainDotLaf, { 260, 560, 220, 60 }, 0.3);

    caption ("ICONS", 500, 500, 120);
    const char* icons[] = { "power", "phase", "quad", "wave" };
    // i % 2 gives the column and i / 2 the row of a 2 × 2 grid.
    for (int i = 0; i < 4; ++i)
    {
        auto& b = addEngineButton ({}, { 500 + (i % 2) * 84, 518 + (i / 2) * 60, 80, 56 });
        b.getProperties().set ("dravMOKIcon", icons[i]);
        b.getProperties().set ("waveformIndex", 3);
    }
}

void Gallery::settleAnimations()
{
    // The shared ticker is driven by direct calls, so the outcome depends only on clockMs and not
    // on elapsed time.
    auto& ticker = QorUiTicker::getInstance();
    ticker.timerCallback(); // colour glides begin
    // The clock moves from 1000 to 1400 ms between ticks, which is long enough for every fade
    // started at the first tick to end.
    clockMs += 400;
    ticker.timerCallback(); // everything reaches its end

    // These fades start at 1400 ms, so the next tick at 1525 ms catches them halfway.
    for (auto* b : halfHovered)
        b->animateHoverTo (1.0f);
    clockMs += 125; // half of a 250 ms smoothstep
    ticker.timerCallback();

    // Releases the source, whose lambda captures this, before the page can outlive it.
    qorNIX::ui::UiClock::setSource (nullptr);
}
} // namespace dravmok::snapshot
