// The window's picture against its layout: every text readable where it is drawn, the art's
// frames clear of the controls, the slider tracks under the whole travel.
#include "editor/PluginEditor.h"
#include "support/GuiTestKit.h"
#include "editor/ArtLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <typeinfo>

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

SoftenBackgroundLayer& backgroundOf (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* layer = dynamic_cast<SoftenBackgroundLayer*> (child))
            return *layer;
    throw std::runtime_error ("no background layer");
}

// Where HPF and LPF are captioned in the picture: as LEVEL is beside its knob.
juce::Rectangle<int> artCaptionBox (DravMOKAudioProcessorEditor::Controls& c, const InteractiveSlider& knob)
{
    const auto& levelCaption = c.globalCaptions[0];
    return levelCaption.getBounds().withPosition (knob.getPosition() + levelCaption.getPosition() - c.level.getPosition());
}

// The picture's frame outlines and the centre column's dividers, as bands of the base canvas.
struct Line
{
    juce::String name;
    juce::Rectangle<float> band;
};

std::vector<Line> frameLines()
{
    std::vector<Line> lines;
    const auto t = dravmok::artwork::outlineWidth;
    for (const auto& p : dravmok::artwork::panels)
    {
        const juce::Rectangle<float> r (p.x, p.y, p.w, p.h);
        lines.push_back ({ juce::String (p.name) + " left", r.withWidth (t) });
        lines.push_back ({ juce::String (p.name) + " right", r.withLeft (r.getRight() - t) });
        lines.push_back ({ juce::String (p.name) + " top", r.withHeight (t) });
        lines.push_back ({ juce::String (p.name) + " bottom", r.withTop (r.getBottom() - t) });
    }
    for (const auto& d : dravmok::artwork::centreDividers)
        lines.push_back ({ "divider at " + juce::String (d.y), { d.x1, d.y - 0.5f, d.x2 - d.x1, 1.0f } });
    return lines;
}

// The sliders that run on a track in the picture: the engines' and sat and width.
std::vector<InteractiveSlider*> linearSliders (DravMOKAudioProcessorEditor::Controls& c)
{
    std::vector<InteractiveSlider*> linear;
    for (int engine = 0; engine < 2; ++engine)
        for (auto* s : c.engineSliders (engine))
            linear.push_back (s);
    linear.push_back (&c.sat);
    linear.push_back (&c.width);
    return linear;
}

// Where the look-and-feel puts a slider's thumb at its minimum and at its maximum (the centres of
// the thumb's ink, in the window's coordinates), and the thumb's half size across its track.
struct Travel
{
    juce::Point<float> from, to, along, across;
    float length = 0.0f, thumbHalf = 0.0f;
};

Travel travelOf (InteractiveSlider& slider)
{
    auto thumbAt = [&slider] (double proportion) {
        slider.setValue (slider.proportionOfLengthToValue (proportion), juce::sendNotificationSync);
        return testkit::inkBounds (testkit::render (slider), juce::Colours::transparentBlack, 128).toFloat()
            + slider.getPosition().toFloat();
    };
    const auto atMin = thumbAt (0.0), atMax = thumbAt (1.0);
    Travel t;
    if (atMin.isEmpty() || atMax.isEmpty())
        return t;
    t.from = atMin.getCentre();
    t.to = atMax.getCentre();
    t.length = t.from.getDistanceFrom (t.to);
    if (t.length <= 0.0f)
        return t;
    t.along = (t.to - t.from) / t.length;
    t.across = { -t.along.y, t.along.x };
    t.thumbHalf = 0.5f * (t.along.x != 0.0f ? atMin.getHeight() : atMin.getWidth());
    return t;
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

    // HPF and LPF, captioned in the picture in the ink and font of the other global captions.
    const auto& levelCaption = c.globalCaptions[0];
    for (auto [knob, text] : { std::pair<InteractiveSlider*, const char*> { &c.hpf, "HPF" }, { &c.lpf, "LPF" } })
        note (readArtCaption (root, text, artCaptionBox (c, *knob), levelCaption.getFont(),
                              levelCaption.findColour (juce::Label::textColourId)),
              "caption", text);

    for (auto* slider : c.allSliders())
    {
        const auto name = slider->getName();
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


// The picture's frames and the centre column's dividers run clear of every control and caption,
// each frame really is in the picture where the layout table says, and each caption of the
// centre column shares its stretch between dividers with its own control and no other control
// above or below it.
TEST (Artwork, FramesRunClearOfTheControlsAndGroupEachCaptionWithItsControl)
{
    Window w;
    auto& c = w.c;
    auto outer = std::unique_ptr<juce::AudioProcessorEditor> (w.processor.createEditor());

    struct Item { juce::String name; juce::Rectangle<float> bounds; };
    std::vector<Item> items;
    for (auto* child : w.editor.getChildren())
        if (child->isVisible() && child->getBounds() != w.editor.getLocalBounds())
            items.push_back ({ child->getName().isNotEmpty() ? child->getName() : juce::String (typeid (*child).name()),
                               child->getBounds().toFloat() });
    items.push_back ({ "HPF caption", artCaptionBox (c, c.hpf).toFloat() });
    items.push_back ({ "LPF caption", artCaptionBox (c, c.lpf).toFloat() });
    // The size button sits in the window's corner, over the picture.
    std::function<void (juce::Component&)> findSizeButton = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getTooltip() == "Interface size")
                items.push_back ({ "size button", testkit::boundsIn (*button, *outer).toFloat() });
            findSizeButton (*child);
        }
    };
    findSizeButton (*outer);
    ASSERT_EQ (items.back().name, "size button");

    const auto lines = frameLines();

    for (const auto& line : lines)
        for (const auto& item : items)
            EXPECT_TRUE (line.band.getIntersection (item.bounds).isEmpty()) << line.name << " crosses " << item.name;

    // Each line is drawn: lighter than the picture on either side of it.
    const auto picture = testkit::render (backgroundOf (w.editor));
    for (const auto& line : lines)
    {
        const auto centre = line.band.getCentre();
        const bool vertical = line.band.getHeight() > line.band.getWidth();
        const juce::Point<float> across = vertical ? juce::Point<float> (4.0f, 0.0f) : juce::Point<float> (0.0f, 4.0f);
        auto at = [&picture] (juce::Point<float> p) { return picture.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y)); };
        const auto onLine = at (centre);
        for (auto side : { centre - across, centre + across })
            EXPECT_GT (luminance (onLine), luminance (at (side)) * 1.15) << line.name << " is not in the picture";
    }

    // Captions of the centre column and their controls.
    auto section = [] (juce::Rectangle<float> r) {
        int index = 0;
        for (const auto& d : dravmok::artwork::centreDividers)
            index += r.getCentreY() > d.y ? 1 : 0;
        return index;
    };
    const auto& centre = dravmok::artwork::panels[2];
    const juce::Rectangle<float> centreColumn (centre.x, centre.y, centre.w, centre.h);
    const std::pair<juce::Rectangle<int>, InteractiveSlider*> captioned[] = {
        { c.satCaption.getBounds(), &c.sat }, { c.widthCaption.getBounds(), &c.width },
        { c.globalCaptions[0].getBounds(), &c.level }, { c.globalCaptions[1].getBounds(), &c.mix },
        { c.globalCaptions[2].getBounds(), &c.depth }, { c.globalCaptions[3].getBounds(), &c.tilt },
        { artCaptionBox (c, c.hpf), &c.hpf }, { artCaptionBox (c, c.lpf), &c.lpf },
    };
    for (const auto& [captionBounds, own] : captioned)
    {
        const auto caption = captionBounds.toFloat();
        const auto name = own->getName();
        EXPECT_TRUE (centreColumn.contains (caption) && centreColumn.contains (own->getBounds().toFloat())) << name;
        EXPECT_EQ (section (caption), section (own->getBounds().toFloat())) << name << "'s caption is parted from it";
        for (auto* other : c.allSliders())
        {
            const auto bounds = other->getBounds().toFloat();
            if (other == own || ! centreColumn.intersects (bounds) || section (bounds) != section (caption))
                continue;
            EXPECT_FALSE (bounds.getX() < caption.getRight() && caption.getX() < bounds.getRight())
                << name << "'s caption also sits above or below " << other->getName();
        }
    }
}

// A value typed over a caption sits inside the frame of the caption's column: centred on the
// caption where that fits, moved in where centring would cross the frame.
TEST (Artwork, TypedEntriesStayInsideTheirColumnsFrame)
{
    Window w;
    auto& root = w.editor;
    testkit::DesktopWindow window (root);
    testkit::Mouse mouse (window);
    const auto lines = frameLines();
    auto crossed = [&lines] (juce::Rectangle<float> r) {
        for (const auto& line : lines)
            if (! line.band.getIntersection (r).isEmpty())
                return line.name;
        return juce::String();
    };

    int opened = 0;
    for (auto* slider : w.c.allSliders())
    {
        auto* caption = slider->getValueLabel();
        if (caption == nullptr)
            continue;
        const auto name = slider->getName();
        const auto captionBounds = testkit::boundsIn (*caption, root).toFloat();
        juce::Rectangle<float> frame;
        for (const auto& p : dravmok::artwork::panels)
            if (juce::Rectangle<float> (p.x, p.y, p.w, p.h).contains (captionBounds))
                frame = { p.x, p.y, p.w, p.h };
        ASSERT_FALSE (frame.isEmpty()) << name << "'s caption lies in no column";

        mouse.doubleClick (testkit::centreIn (*slider, root));
        auto* capsule = slider->getInputCapsule();
        ASSERT_NE (capsule, nullptr) << name;
        ++opened;
        const auto entry = testkit::boundsIn (*capsule, root).toFloat();

        EXPECT_TRUE (frame.contains (entry)) << name << "'s entry " << entry.toString() << " leaves its column";
        EXPECT_TRUE (crossed (entry).isEmpty()) << crossed (entry) << " crosses " << name << "'s entry";
        const auto centred = entry.withCentre ({ captionBounds.getCentreX(), entry.getCentreY() });
        if (frame.contains (centred) && crossed (centred).isEmpty())
            EXPECT_NEAR (entry.getCentreX(), captionBounds.getCentreX(), 1.0f) << name << "'s entry is moved needlessly";
        slider->dismissInlineEditors();
    }
    EXPECT_EQ (opened, 14); // the engines' twelve sliders, sat and width
}

// Every thumb runs on a track drawn under its whole travel (where the look-and-feel puts the
// thumb's centre at the minimum and at the maximum), and both ends are marked where the thumb
// sitting there does not hide them.
TEST (Artwork, TracksRunUnderEachThumbsWholeTravelWithBothEndsMarked)
{
    Window w;
    auto& c = w.c;
    const auto picture = testkit::render (backgroundOf (w.editor));
    auto at = [&picture] (juce::Point<float> p) { return picture.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y)); };

    for (auto* slider : linearSliders (c))
    {
        const auto name = slider->getName();
        const auto travel = travelOf (*slider);
        const auto from = travel.from, to = travel.to, along = travel.along, across = travel.across;
        const auto length = travel.length, thumbHalf = travel.thumbHalf;
        ASSERT_GT (length, 50.0f) << name;

        // Beside the track, clear of it and of its end marks.
        auto panelBeside = [&] (juce::Point<float> p) { return at (p + across * (thumbHalf + 8.0f)); };

        int missing = 0;
        for (float d = 0.0f; d <= length; d += 1.0f)
        {
            const auto p = from + along * d;
            missing += contrast (at (p), panelBeside (p)) < 1.3 ? 1 : 0;
        }
        EXPECT_EQ (missing, 0) << name << ": the track is missing under part of the travel";

        for (auto end : { from, to })
            for (float side : { -1.0f, 1.0f })
            {
                const auto mark = end + across * side * (thumbHalf + 2.0f);
                EXPECT_GE (contrast (at (mark), panelBeside (end)), 1.3) << name << ": an end is not marked past the thumb";
            }
    }
}

// Each track stops at its end ticks: past either tick, along the track, lies only the panel, at
// 100 % and at 200 % (where the window draws the picture at its full size).
TEST (Artwork, TracksStopAtTheirEndTicks)
{
    Window w;
    auto& background = backgroundOf (w.editor);
    std::vector<std::pair<juce::String, Travel>> travels;
    for (auto* slider : linearSliders (w.c))
    {
        travels.emplace_back (slider->getName(), travelOf (*slider));
        ASSERT_GT (travels.back().second.length, 50.0f) << slider->getName();
    }

    for (float scale : { 1.0f, 2.0f })
    {
        const auto picture = testkit::render (background, scale);
        auto at = [&picture, scale] (juce::Point<float> p) {
            return picture.getPixelAt ((int) std::floor (p.x * scale), (int) std::floor (p.y * scale));
        };
        for (const auto& [name, t] : travels)
            for (auto [end, outward] : { std::pair { t.from, -t.along }, std::pair { t.to, t.along } })
            {
                // A tick is 2 pixels wide: from 2 pixels past its centre on there is only panel.
                double worst = 1.0;
                for (float d : { 2.0f, 2.5f, 3.0f })
                {
                    const auto p = end + outward * d;
                    worst = juce::jmax (worst, contrast (at (p), at (p + t.across * (t.thumbHalf + 8.0f))));
                }
                EXPECT_LT (worst, 1.1) << name << " at " << scale * 100.0f << " %: the track stands past its "
                                       << (end == t.to ? "maximum" : "minimum") << " tick";
            }
    }
}
