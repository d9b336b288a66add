// The window's picture against its layout: every text readable where it is drawn, the art's
// frames clear of the controls, the slider tracks under the whole travel.
#include "editor/PluginEditor.h"
#include "support/GuiTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>

namespace
{
// WCAG 2 relative luminance and contrast ratio.
double luminance (juce::Colour c)
{
    auto channel = [] (juce::uint8 v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

double contrast (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

struct Window
{
    DravMOKAudioProcessor processor;
    DravMOKAudioProcessorEditor editor { processor };
    DravMOKAudioProcessorEditor::Controls& c = editor.getControls();
};

// One text as the window draws it: the worst contrast between its ink and the pixel behind it,
// over every pixel the text touches.
struct Reading
{
    juce::String kind, name;
    double worst = 0.0;
    int pixels = 0;
};

// The pixels a text touches are those that change when its ink turns transparent; what lies
// behind it is that second picture.
Reading readText (juce::Component& root, juce::Rectangle<int> area, juce::Colour ink,
                  const std::function<void (juce::Colour)>& setInk)
{
    Reading r;
    setInk (ink);
    const auto with = root.createComponentSnapshot (area, true, 1.0f);
    setInk (juce::Colours::transparentBlack);
    const auto without = root.createComponentSnapshot (area, true, 1.0f);
    setInk (ink);

    r.worst = 1.0e9;
    for (int y = 0; y < with.getHeight(); ++y)
        for (int x = 0; x < with.getWidth(); ++x)
        {
            const auto behind = without.getPixelAt (x, y);
            if (with.getPixelAt (x, y) == behind)
                continue;
            ++r.pixels;
            r.worst = juce::jmin (r.worst, contrast (ink, behind));
        }
    if (r.pixels == 0)
        r.worst = 0.0;
    return r;
}

Reading readLabel (juce::Component& root, juce::Label& label)
{
    const auto ink = label.findColour (juce::Label::textColourId);
    return readText (root, testkit::boundsIn (label, root), ink,
                     [&label] (juce::Colour c) { label.setColour (juce::Label::textColourId, c); });
}

Reading readTyped (juce::Component& root, juce::TextEditor& editor)
{
    const auto ink = editor.findColour (juce::TextEditor::textColourId);
    return readText (root, testkit::boundsIn (editor, root).expanded (2), ink, [&editor] (juce::Colour c) {
        editor.setColour (juce::TextEditor::textColourId, c);
        editor.applyColourToAllText (c, true);
    });
}

// A caption drawn into the background picture: its glyphs are found by drawing the same text with
// the same font in the same box; the pixels just clear of them are what lies behind it.
Reading readArtCaption (juce::Component& root, const juce::String& text, juce::Rectangle<int> box,
                        const juce::Font& font, juce::Colour ink)
{
    Reading r;
    juce::Label probe ({}, text);
    probe.setFont (font);
    probe.setJustificationType (juce::Justification::centred);
    probe.setColour (juce::Label::textColourId, juce::Colours::black);
    probe.setSize (box.getWidth(), box.getHeight());
    const auto mask = testkit::render (probe);
    const auto shown = root.createComponentSnapshot (box, true, 1.0f);

    auto coverage = [&mask] (int x, int y) {
        return x < 0 || y < 0 || x >= mask.getWidth() || y >= mask.getHeight() ? 0 : (int) mask.getPixelAt (x, y).getAlpha();
    };

    int core = 0, inked = 0;
    r.worst = 1.0e9;
    for (int y = 0; y < box.getHeight(); ++y)
        for (int x = 0; x < box.getWidth(); ++x)
        {
            if (coverage (x, y) >= 230)
            {
                ++core;
                inked += contrast (shown.getPixelAt (x, y), ink) < 1.6 ? 1 : 0;
                continue;
            }
            // Behind the text: the ring 3 to 4 pixels out from the glyphs (nearer pixels are
            // their anti-aliased edges).
            int nearest = 99;
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx)
                    if (coverage (x + dx, y + dy) > 0)
                        nearest = juce::jmin (nearest, juce::jmax (std::abs (dx), std::abs (dy)));
            if (nearest >= 3 && nearest <= 4)
                r.worst = juce::jmin (r.worst, contrast (ink, shown.getPixelAt (x, y)));
        }
    // The caption is there only when nearly all of its glyphs' cores are in its ink.
    r.pixels = inked;
    if (core == 0 || inked < core * 9 / 10)
        r.worst = 0.0;
    return r;
}

// Runs the slider's caption phases until its label shows the value at full opacity.
void settleReadout (testkit::TestClock& clock, InteractiveSlider& slider)
{
    for (int i = 0; i < 12 && slider.getLabelPhase() != InteractiveSlider::valueHeld; ++i)
    {
        clock.advance (16);
        slider.timerCallback();
    }
}
} // namespace

// Every caption, drag readout, knob readout and typed entry reads at 4.5:1 or better against the
// pixels behind it, with each control at its minimum, half-way and maximum (thumbs and knob
// pointers move under the texts).
TEST (Artwork, EveryTextReadsAgainstWhatIsBehindIt)
{
    testkit::TestClock clock;
    Window w;
    auto& c = w.c;
    auto& root = w.editor;
    testkit::DesktopWindow window (root);
    testkit::Mouse mouse (window);

    std::vector<Reading> readings;
    auto note = [&readings] (Reading r, const juce::String& kind, const juce::String& name) {
        r.kind = kind;
        r.name = name;
        readings.push_back (r);
    };

    // Captions that belong to no slider.
    for (auto& label : c.panLevelCaptions)
        note (readLabel (root, label), "caption", label.getText());
    for (auto& label : c.globalCaptions)
        note (readLabel (root, label), "caption", label.getText());

    // HPF and LPF are captioned in the picture, as LEVEL is beside its knob.
    const auto& levelCaption = c.globalCaptions[0];
    const auto offset = levelCaption.getPosition() - c.level.getPosition();
    for (auto [knob, text] : { std::pair<InteractiveSlider*, const char*> { &c.hpf, "HPF" }, { &c.lpf, "LPF" } })
        note (readArtCaption (root, text, levelCaption.getBounds().withPosition (knob->getPosition() + offset),
                              levelCaption.getFont(), levelCaption.findColour (juce::Label::textColourId)),
              "caption", text);

    for (auto* slider : c.allSliders())
    {
        const auto name = slider->getName().isNotEmpty() ? slider->getName() : slider->getComponentID();
        auto* label = slider->getValueLabel();

        for (double proportion : { 0.0, 0.5, 1.0 })
        {
            slider->setValue (slider->proportionOfLengthToValue (proportion), juce::sendNotificationSync);
            const auto where = name + " at " + juce::String (proportion, 1);
            const auto centre = testkit::centreIn (*slider, root);

            if (label != nullptr)
                note (readLabel (root, *label), "caption", label->getText() + " (" + where + ")");

            // The value while the control is held.
            mouse.press (centre);
            if (label != nullptr)
            {
                settleReadout (clock, *slider);
                note (readLabel (root, *label), "drag readout", where);
            }
            else
            {
                const auto ink = slider->findColour (juce::Slider::textBoxTextColourId);
                note (readText (root, testkit::boundsIn (*slider, root), ink,
                                [slider] (juce::Colour col) { slider->setColour (juce::Slider::textBoxTextColourId, col); }),
                      "knob readout", where);
            }
            mouse.release();
            slider->dismissInlineEditors();

            // A value being typed.
            mouse.doubleClick (centre);
            juce::TextEditor* editor = nullptr;
            if (auto* capsule = slider->getInputCapsule())
            {
                capsule->setAlpha (1.0f);
                editor = &capsule->getEditor();
            }
            else if (auto* edit = slider->getInlineEditLabel())
            {
                editor = edit->getCurrentTextEditor();
            }
            if (editor != nullptr)
            {
                editor->setText ("-88.8", false);
                note (readTyped (root, *editor), "typed entry", where);
            }
            else
            {
                note ({}, "typed entry", where + " (no entry opened)");
            }
            slider->dismissInlineEditors();
        }
    }

    std::map<juce::String, const Reading*> worstOfKind;
    for (const auto& r : readings)
    {
        EXPECT_GT (r.pixels, 0) << r.kind << " " << r.name << " draws nothing";
        EXPECT_GE (r.worst, 4.5) << r.kind << " " << r.name;
        auto& worst = worstOfKind[r.kind];
        if (worst == nullptr || r.worst < worst->worst)
            worst = &r;
    }
    for (const auto& [kind, r] : worstOfKind)
        std::cout << "[ contrast ] " << kind << ": worst " << juce::String (r->worst, 2) << ":1 (" << r->name << ")\n";
}
