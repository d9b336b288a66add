// Draws the plug-in's bitmap artwork with the framework's software renderer and writes it as
// PNG files. Everything is deterministic, so running it again gives the same files.
#include "editor/ArtLayout.h"
#include "toolkit/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
using juce::Colour;

constexpr int backgroundWidth = 1696;  // the 848 x 640 layout at twice its size
constexpr int backgroundHeight = 1280;
constexpr int knobSize = 128;
constexpr int thumbSize = 80;

// The window's layout as the picture follows it (base-canvas pixels).
constexpr float engineSliderX[] = { 96.0f, 544.0f };
constexpr float engineSliderRows[] = { 203.0f, 251.0f, 299.0f, 427.0f, 475.0f, 523.0f };
constexpr float engineSliderWidth = 224.0f, engineSliderHeight = 48.0f;
constexpr float faderX[] = { 360.0f, 440.0f }; // sat and width
constexpr float faderY = 96.0f, faderWidth = 48.0f, faderHeight = 168.0f;
// A thumb's centre stops this far in from either end of its slider: the framework keeps the
// drawing area 12 pixels in from the ends, and the 40-pixel thumb stops half its size further in.
constexpr float thumbTravelInset = 12.0f + 20.0f;
constexpr float captionWidth = 80.0f, captionHeight = 24.0f;

struct Caption
{
    float x, y;
    const char* artText; // drawn into the picture; null where a label of the window draws the text
};
// LEVEL, MIX, DEPTH, TILT, S, W sit on these tabs as labels; HPF and LPF are captioned here.
constexpr Caption captionTabs[] = {
    { 344.0f, 248.0f, nullptr }, { 424.0f, 248.0f, nullptr },
    { 344.0f, 363.0f, nullptr }, { 424.0f, 363.0f, nullptr },
    { 344.0f, 475.0f, nullptr }, { 424.0f, 475.0f, nullptr },
    { 344.0f, 587.0f, "HPF" }, { 424.0f, 587.0f, "LPF" },
};

// The light fill of the engine buttons under the mouse: dark captions read on it at over 5:1.
const Colour tabColour (0xffc5d4e5);
const Colour captionInk (0xff244f8d);
const Colour frameLine (0x389cc4ee);
const Colour grooveColour (0xff34485f);
const Colour trackEndColour (0xc08fb0d6);

void drawPanel (juce::Graphics& g, juce::Rectangle<float> r)
{
    const auto radius = dravmok::artwork::panelRadius;
    g.setColour (Colour (0x26000000));
    g.fillRoundedRectangle (r.translated (0.0f, 3.0f), radius);
    g.setGradientFill (juce::ColourGradient (Colour (0x1c9cc4ee), r.getX(), r.getY(),
                                             Colour (0x0c5f86b8), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, radius);
    g.setColour (frameLine);
    const auto w = dravmok::artwork::outlineWidth;
    g.drawRoundedRectangle (r.reduced (w * 0.5f), radius, w);
}

// A groove that widens from the minimum end to the maximum end, so the direction reads at a
// glance, with a tick across each end that shows past the thumb sitting there. The groove ends
// square on the ticks' centre lines, so the ticks cover its ends and nothing of it stands past.
void drawTrack (juce::Graphics& g, juce::Point<float> minEnd, juce::Point<float> maxEnd)
{
    const auto along = maxEnd - minEnd;
    const auto length = along.getDistanceFromOrigin();
    if (length <= 0.0f)
        return;
    const auto unit = along / length;
    const juce::Point<float> across { -unit.y, unit.x };
    const float thin = 1.5f, wide = 3.5f;

    juce::Path groove;
    groove.startNewSubPath (minEnd + across * thin);
    groove.lineTo (maxEnd + across * wide);
    groove.lineTo (maxEnd - across * wide);
    groove.lineTo (minEnd - across * thin);
    groove.closeSubPath();
    g.setColour (grooveColour);
    g.fillPath (groove);

    g.setColour (trackEndColour);
    for (auto end : { minEnd, maxEnd })
    {
        juce::Path tick;
        tick.startNewSubPath (end + across * 17.0f);
        tick.lineTo (end - across * 17.0f);
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

juce::Image drawBackground()
{
    juce::Image image (juce::Image::RGB, backgroundWidth, backgroundHeight, true);
    {
        juce::Graphics g (image);
        // Drawn in the window's own pixels at twice the size.
        g.addTransform (juce::AffineTransform::scale ((float) backgroundWidth / 848.0f));
        const juce::Rectangle<float> bounds (0.0f, 0.0f, 848.0f, 640.0f);

        // Deep blue-grey base with a soft lift in the upper middle, darker towards the edges.
        g.setGradientFill (juce::ColourGradient (Colour (0xff1b2433), bounds.getCentreX(), bounds.getHeight() * 0.35f,
                                                 Colour (0xff090c12), 0.0f, bounds.getHeight(), true));
        g.fillAll();

        // Two faint, wide glows behind the engine columns.
        for (auto [cx, colour] : { std::pair { 0.27f, Colour (0x1a3c78c8) }, std::pair { 0.73f, Colour (0x1a2f9ad6) } })
        {
            const float x = bounds.getWidth() * cx, y = bounds.getHeight() * 0.52f;
            g.setGradientFill (juce::ColourGradient (colour, x, y, colour.withAlpha (0.0f), x + 310.0f, y, true));
            g.fillEllipse (x - 310.0f, y - 260.0f, 620.0f, 520.0f);
        }

        // A darker header row.
        g.setColour (Colour (0x66060910));
        g.fillRect (0.0f, 0.0f, bounds.getWidth(), 64.0f);

        for (const auto& p : dravmok::artwork::panels)
            drawPanel (g, { p.x, p.y, p.w, p.h });

        g.setColour (frameLine);
        for (const auto& d : dravmok::artwork::centreDividers)
            g.fillRect (juce::Rectangle<float> (d.x1, d.y - 0.5f, d.x2 - d.x1, 1.0f));

        // Tracks under the whole travel of every thumb: left to right for the engine sliders,
        // bottom to top for sat and width.
        for (auto x : engineSliderX)
            for (auto y : engineSliderRows)
            {
                const auto cy = y + engineSliderHeight * 0.5f;
                drawTrack (g, { x + thumbTravelInset, cy }, { x + engineSliderWidth - thumbTravelInset, cy });
            }
        for (auto x : faderX)
        {
            const auto cx = x + faderWidth * 0.5f;
            drawTrack (g, { cx, faderY + faderHeight - thumbTravelInset }, { cx, faderY + thumbTravelInset });
        }

        // Light tabs under the centre column's captions, and the filter knobs' captions.
        const auto font = makeMontserratBoldFontNoFallback (20.0f);
        for (const auto& c : captionTabs)
        {
            const juce::Rectangle<float> box (c.x, c.y, captionWidth, captionHeight);
            g.setColour (Colour (0x40000000));
            g.fillRoundedRectangle (box.reduced (2.0f, 1.0f).translated (0.0f, 1.0f), 6.0f);
            g.setColour (tabColour);
            g.fillRoundedRectangle (box.reduced (2.0f, 1.0f), 6.0f);
            if (c.artText != nullptr)
            {
                // Placed as the window's labels place their text (a 5 by 1 pixel border).
                g.setColour (captionInk);
                g.setFont (font);
                g.drawFittedText (c.artText, box.toNearestInt().reduced (5, 1), juce::Justification::centred, 1);
            }
        }
    }

    // Fine grain so the gradients do not band on 8-bit displays.
    juce::Random random (0x5eed);
    for (int y = 0; y < backgroundHeight; ++y)
        for (int x = 0; x < backgroundWidth; ++x)
        {
            const int r = random.nextInt (6);
            if (r > 1)
                continue;
            const int n = r == 0 ? -1 : 1;
            const auto c = image.getPixelAt (x, y);
            auto shift = [n] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) v + n); };
            image.setPixelAt (x, y, Colour (shift (c.getRed()), shift (c.getGreen()), shift (c.getBlue())));
        }
    return image;
}

// A round face lit from the upper left over a soft drop shadow.
void drawLitDisc (juce::Graphics& g, juce::Rectangle<float> disc, Colour base, Colour highlight, float darkening,
                  juce::uint32 shadowArgb, float shadowDrop, float shadowSpread)
{
    g.setGradientFill (juce::ColourGradient (Colour (shadowArgb), disc.getCentreX(), disc.getCentreY() + shadowDrop,
                                             Colour (0x00000000), disc.getCentreX(), disc.getBottom() + shadowSpread, true));
    g.fillEllipse (disc.expanded (shadowSpread - 1.0f).translated (0.0f, shadowDrop));

    g.setGradientFill (juce::ColourGradient (highlight, disc.getX(), disc.getY(),
                                             base.darker (darkening), disc.getRight(), disc.getBottom(), false));
    g.fillEllipse (disc);
}

juce::Image drawKnob (Colour base, Colour highlight, Colour pointer, float faceScale)
{
    juce::Image image (juce::Image::ARGB, knobSize, knobSize, true);
    juce::Graphics g (image);
    const float size = (float) knobSize;
    const float d = size * faceScale;
    const auto face = juce::Rectangle<float> (d, d).withCentre ({ size * 0.5f, size * 0.5f });

    drawLitDisc (g, face, base, highlight, 0.8f, 0x70000000, 5.0f, 9.0f);
    const auto inner = face.reduced (d * 0.07f);
    g.setGradientFill (juce::ColourGradient (base.brighter (0.35f), inner.getCentreX(), inner.getY(),
                                             base.darker (0.35f), inner.getCentreX(), inner.getBottom(), false));
    g.fillEllipse (inner);
    g.setGradientFill (juce::ColourGradient (Colour (0x38ffffff), inner.getCentreX(), inner.getY() + inner.getHeight() * 0.2f,
                                             Colour (0x00ffffff), inner.getCentreX(), inner.getY() + inner.getHeight() * 0.75f, true));
    g.fillEllipse (inner.reduced (inner.getWidth() * 0.12f).translated (0.0f, -inner.getHeight() * 0.1f));
    g.setColour (Colour (0x40000000));
    g.drawEllipse (inner, 1.2f);

    // Pointer mark at twelve o'clock; the knob image is rotated by the slider.
    const float w = juce::jmax (4.0f, d * 0.075f);
    const auto mark = juce::Rectangle<float> (w, inner.getHeight() * 0.34f)
                          .withCentre ({ inner.getCentreX(), inner.getY() + inner.getHeight() * 0.23f });
    g.setColour (Colour (0x50000000));
    g.fillRoundedRectangle (mark.translated (0.0f, 1.5f), w * 0.5f);
    g.setColour (pointer);
    g.fillRoundedRectangle (mark, w * 0.5f);
    return image;
}

juce::Image drawThumb (Colour base, Colour highlight)
{
    juce::Image image (juce::Image::ARGB, thumbSize, thumbSize, true);
    juce::Graphics g (image);
    const float size = (float) thumbSize;
    const auto body = juce::Rectangle<float> (size * 0.62f, size * 0.62f).withCentre ({ size * 0.5f, size * 0.5f });

    drawLitDisc (g, body, base, highlight, 0.6f, 0x66000000, 4.0f, 10.0f);
    const auto core = body.reduced (body.getWidth() * 0.22f);
    g.setGradientFill (juce::ColourGradient (base.darker (0.25f), core.getCentreX(), core.getY(),
                                             base.brighter (0.3f), core.getCentreX(), core.getBottom(), false));
    g.fillEllipse (core);
    g.setColour (Colour (0xf0ffffff));
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (core.getCentre()));
    g.setColour (Colour (0x50000000));
    g.drawEllipse (body, 1.0f);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
        return 1;

    const std::pair<const char*, juce::Image> images[] = {
        { "dravMOK_BG.png", drawBackground() },
        { "dravMOK_KNOB_BLUE.png", drawKnob (Colour (0xff1f4fa8), Colour (0xff6f9be8), Colour (0xffeaf3ff), 0.8f) },
        { "dravMOK_KNOB_AZZURRO.png", drawKnob (Colour (0xff1a86d0), Colour (0xff7cc6f5), Colour (0xfff2f9ff), 0.8f) },
        { "dravMOK_KNOB_SKYBLUE.png", drawKnob (Colour (0xff5aaee0), Colour (0xffc4e7fb), Colour (0xff10263d), 0.8f) },
        { "dravMOK_SLIDER_AZZURRO.png", drawThumb (Colour (0xff1a86d0), Colour (0xff8fd0f7)) },
        { "dravMOK_SLIDER_SKYBLUE.png", drawThumb (Colour (0xff5aaee0), Colour (0xffd2edfc)) },
        { "ZUNK_KNOB_WHITE.png", drawKnob (Colour (0xffd9dde3), Colour (0xffffffff), Colour (0xff39414d), 0.56f) },
    };

    int failures = 0;
    for (const auto& [name, image] : images)
        if (! writePng (image, folder.getChildFile (name)))
        {
            std::fprintf (stderr, "could not write %s\n", name);
            ++failures;
        }
    return failures == 0 ? 0 : 1;
}
