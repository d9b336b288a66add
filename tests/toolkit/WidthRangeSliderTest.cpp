/*
 * Tests the width range slider on the "hpf" and "lpf" parameters of a ParameterHost: its axis
 * mapping, the gap it keeps between the edges, thumb hit testing, drags, alt-click reset and
 * painting. RangePanel puts the slider in a 448 x 60 component. RangeStage adds a desktop window,
 * a simulated mouse and a GestureLog, so tests can check which gestures reach the host. In
 * RangeStage the window and mouse refer to the panel and the log to its host, so the panel is
 * declared first.
 */
#include "PresetTestSupport.h"
#include "support/GuiTestKit.h"
#include "toolkit/SliderTestSupport.h"
#include "toolkit/WidthRangeSlider.h"

#include <gtest/gtest.h>

namespace
{
using Slider = DravMOKWidthRangeSlider;

// The range slider in a window, on the real "hpf" and "lpf" parameters. Track: x 24 to 424.
struct RangePanel : juce::Component
{
    dravmok::testing::ParameterHost host;
    // Built from host.state, so host must be declared before it.
    Slider slider { host.state };

    RangePanel()
    {
        setSize (448, 60);
        slider.setBounds (getLocalBounds());
        addAndMakeVisible (slider);
    }

    void set (float hpf, float lpf)
    {
        host.setPlain ("hpf", hpf);
        host.setPlain ("lpf", lpf);
    }

    float hpf() const { return host.plain ("hpf"); }
    float lpf() const { return host.plain ("lpf"); }
    // y = 30 is the vertical middle of the 60 px slider.
    juce::Point<float> at (int x) const { return { (float) x, 30.0f }; }
    // Processor indices, compared with what getParameterIndexAt returns.
    int index (const char* id) { return host.state.getParameter (id)->getParameterIndex(); }
};

struct RangeStage
{
    RangePanel panel;
    testkit::DesktopWindow window { panel };
    testkit::Mouse mouse { window };
    slidertest::GestureLog log { panel.host };
};

// Width in axis units (0 to 1); a whole-range drag is expected to keep it.
double widthOnAxis (double lo, double hi) { return Slider::positionOf (hi) - Slider::positionOf (lo); }
} // namespace

TEST (WidthRangeSlider, AxisRunsLogarithmicallyFromTenHertzToTwentyKilohertz)
{
    // The axis has two logarithmic halves: 10 Hz to 2 kHz fills 0 to 0.5, and 2 kHz to 20 kHz
    // fills 0.5 to 1. For example, 200 Hz maps to 0.5 · log 20 / log 200 ≈ 0.283.
    EXPECT_DOUBLE_EQ (Slider::positionOf (10.0), 0.0);
    EXPECT_DOUBLE_EQ (Slider::positionOf (2000.0), 0.5);
    EXPECT_DOUBLE_EQ (Slider::positionOf (20000.0), 1.0);
    // Frequencies outside 10 Hz to 20 kHz clamp to the ends, including the parameters' off values
    // 0 and 20001.
    EXPECT_DOUBLE_EQ (Slider::positionOf (0.0), 0.0);
    EXPECT_DOUBLE_EQ (Slider::positionOf (20001.0), 1.0);
    EXPECT_NEAR (Slider::positionOf (200.0), 0.5 * std::log (20.0) / std::log (200.0), 1e-12);

    for (const double hz : { 10.0, 37.0, 440.0, 2000.0, 5000.0, 19999.0 })
        EXPECT_NEAR (Slider::frequencyAt (Slider::positionOf (hz)), hz, hz * 1e-12) << hz;
    EXPECT_DOUBLE_EQ (Slider::frequencyAt (-1.0), 10.0);
    EXPECT_DOUBLE_EQ (Slider::frequencyAt (2.0), 20000.0);

    // These values, and 20 Hz at 95 Hz and 90.9 Hz at 909 Hz below, are the least distance kept
    // from the low edge to the high edge.
    EXPECT_DOUBLE_EQ (Slider::gap (100.0), 20.0);
    EXPECT_DOUBLE_EQ (Slider::gap (5000.0), 500.0);
}

TEST (WidthRangeSlider, EdgesFollowTheParametersWithTheGapKept)
{
    RangePanel panel;
    EXPECT_DOUBLE_EQ (panel.slider.getLow(), 10.0);     // high-pass off
    EXPECT_DOUBLE_EQ (panel.slider.getHigh(), 20000.0); // low-pass off

    // With the low-pass off, the high edge is still pushed to 20000 + gap = 22000, past the axis
    // end.
    panel.set (20000.0f, 20001.0f);
    EXPECT_DOUBLE_EQ (panel.slider.getLow(), 20000.0);
    EXPECT_DOUBLE_EQ (panel.slider.getHigh(), 22000.0);

    panel.set (95.0f, 100.0f);
    // The lpf value of 100 lies closer than the gap, so the high edge shows 95 + 20.
    EXPECT_DOUBLE_EQ (panel.slider.getHigh(), 115.0);
}

TEST (WidthRangeSlider, HitTestPicksTheNearerThumbWithinReach)
{
    RangePanel panel;
    panel.set (1000.0f, 1300.0f);
    const int lowX = panel.slider.xOf (1000.0);
    const int highX = panel.slider.xOf (1300.0);
    // An even distance makes the midpoint an exact tie; under 36 px, the two 18 px reaches
    // overlap.
    ASSERT_EQ ((highX - lowX) % 2, 0);
    ASSERT_LT (highX - lowX, 36);
    const int hpf = panel.index ("hpf"), lpf = panel.index ("lpf");

    const struct { int x; int expected; } cases[] = {
        { lowX, hpf }, { lowX - 18, hpf }, { lowX - 19, -1 }, { (lowX + highX) / 2, hpf },
        { (lowX + highX) / 2 + 1, lpf }, { highX + 18, lpf }, { highX + 19, -1 }, { 440, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (panel.slider.getParameterIndexAt ({ c.x, 5 }), c.expected) << c.x;

    // A press on the tie picks the low thumb too.
    testkit::DesktopWindow window (panel);
    testkit::Mouse mouse (window);
    mouse.press (panel.at ((lowX + highX) / 2));
    EXPECT_EQ (panel.slider.getDragMode(), Slider::lowThumb);
    mouse.release();
    EXPECT_EQ (panel.slider.getDragMode(), Slider::none);
}

TEST (WidthRangeSlider, ThumbDragsStopAtTheGapAndAreOneGestureEach)
{
    RangeStage stage;
    auto& [panel, window, mouse, log] = stage;
    panel.set (100.0f, 1000.0f);
    log.clear();

    const int lowX = panel.slider.xOf (100.0);
    mouse.press (panel.at (lowX));
    ASSERT_EQ (panel.slider.getDragMode(), Slider::lowThumb);
    mouse.dragTo (panel.at (lowX + 40)); // 40 px = 0.05 of the axis
    // The expected frequency is rounded to whole hertz, so a tolerance of half a hertz is allowed.
    EXPECT_NEAR (panel.hpf(), std::round (Slider::frequencyAt (Slider::positionOf (100.0) + 0.05)), 0.5);
    for (const int far : { 300, 420, 900 })
    {
        mouse.dragTo (panel.at (lowX + far));
        EXPECT_FLOAT_EQ (panel.hpf(), 909.0f) << far; // 909 + 90.9 <= 1000, and it stays there
    }
    mouse.release();
    EXPECT_FLOAT_EQ (panel.lpf(), 1000.0f);
    // Expects one gesture: begin first, end last, and at least one set in between.
    EXPECT_TRUE (log.events[0] == "begin hpf" && log.events.size() > 2 && log.events[log.events.size() - 1] == "end hpf")
        << log.joined();
    EXPECT_FALSE (log.joined().contains ("lpf"));

    log.clear();
    panel.set (100.0f, 1000.0f);
    // panel.set writes set events to the log, so the log is cleared again after it.
    log.clear();
    const int highX = panel.slider.xOf (1000.0);
    mouse.press (panel.at (highX));
    ASSERT_EQ (panel.slider.getDragMode(), Slider::highThumb);
    // 400 px to the left would go far below 100 Hz, so the high edge stops at the gap above the
    // low edge.
    mouse.dragTo (panel.at (highX - 400));
    mouse.release();
    EXPECT_FLOAT_EQ (panel.lpf(), 120.0f); // low + gap
    EXPECT_FLOAT_EQ (panel.hpf(), 100.0f);
    EXPECT_EQ (log.events[0], "begin lpf");
    EXPECT_EQ (log.events.strings.getLast(), "end lpf");
    EXPECT_FALSE (log.joined().contains ("hpf"));

    // Dragged to the top, the high edge stops at 20 kHz.
    mouse.press (panel.at (panel.slider.xOf (120.0)) + juce::Point<float> (1, 0));
    // x = 2000 lies far past the window's right edge.
    mouse.dragTo (panel.at (2000));
    mouse.release();
    EXPECT_FLOAT_EQ (panel.lpf(), 20000.0f);
}

TEST (WidthRangeSlider, RangeDragKeepsItsWidthAtTheEndsAndRespectsTheGap)
{
    RangeStage stage;
    auto& [panel, window, mouse, log] = stage;

    for (const int direction : { -1, 1 })
    {
        panel.set (1000.0f, 4000.0f);
        const auto width = widthOnAxis (1000.0, 4000.0);
        // The middle of this range is about 43 px from each thumb, beyond their 18 px reach, so
        // the press drags the whole range.
        const int middle = (panel.slider.xOf (1000.0) + panel.slider.xOf (4000.0)) / 2;
        log.clear();

        mouse.press (panel.at (middle));
        ASSERT_EQ (panel.slider.getDragMode(), Slider::wholeRange);
        // 900 px pushes either way past an axis end, so one edge stops there and the range's width
        // is kept to 0.002 axis units.
        mouse.dragTo (panel.at (middle + direction * 900));
        mouse.release();

        if (direction < 0)
            EXPECT_FLOAT_EQ (panel.hpf(), 10.0f);
        else
            EXPECT_FLOAT_EQ (panel.lpf(), 20000.0f);
        EXPECT_NEAR (widthOnAxis (panel.hpf(), panel.lpf()), width, 0.002);
        // A range drag opens both gestures, hpf first, and closes with lpf.
        EXPECT_EQ (log.events[0], "begin hpf");
        EXPECT_EQ (log.events[1], "begin lpf");
        EXPECT_EQ (log.events.strings.getLast(), "end lpf");
    }

    // A narrow range near the bottom: shifted onto 10 Hz it would be closer than 20 Hz, so it
    // does not move; a shorter shift still does.
    panel.set (100.0f, 289.0f);
    const int lowX = panel.slider.xOf (100.0), highX = panel.slider.xOf (289.0);
    // Leaves the middle outside both thumbs' reach, so the press is a whole-range drag.
    ASSERT_GT (highX - lowX, 2 * 18);
    const int middle = (lowX + highX) / 2;
    mouse.press (panel.at (middle));
    ASSERT_EQ (panel.slider.getDragMode(), Slider::wholeRange);
    mouse.dragTo (panel.at (middle - 200));
    EXPECT_FLOAT_EQ (panel.hpf(), 100.0f);
    EXPECT_FLOAT_EQ (panel.lpf(), 289.0f);
    // 40 px left of the press point; the high edge must still keep the 20 Hz gap here.
    mouse.dragTo (panel.at (middle - 40));
    EXPECT_LT (panel.hpf(), 100.0f);
    EXPECT_GE (panel.lpf(), panel.hpf() + 20.0f);
    mouse.release();
}

TEST (WidthRangeSlider, AltClickResetsBothParametersAsTwoCompleteGestures)
{
    RangeStage stage;
    auto& [panel, window, mouse, log] = stage;
    panel.set (500.0f, 5000.0f);
    log.clear();

    // Left button and Alt together, as a real alt-click would report them.
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    mouse.press (panel.at (panel.slider.xOf (500.0)), alt);
    mouse.dragTo (panel.at (300), alt); // nothing more happens until the release
    mouse.release();

    EXPECT_FLOAT_EQ (panel.hpf(), 0.0f);     // off
    EXPECT_FLOAT_EQ (panel.lpf(), 20001.0f); // off
    // Both parameters are reset to their off values, 0 and 20001. Both gestures open before either
    // value is set and close after both are.
    EXPECT_EQ (log.joined(), "begin hpf, begin lpf, set hpf, set lpf, end hpf, end lpf");
}

TEST (WidthRangeSlider, PaintsTheOuterHalfOfEachThumb)
{
    RangePanel panel;
    panel.set (100.0f, 1000.0f);
    // Renders the slider alone, so its pixels can be checked without the window.
    const auto image = testkit::render (panel.slider);
    const int lowX = panel.slider.xOf (100.0), highX = panel.slider.xOf (1000.0);
    const auto white = juce::Colours::white;
    const auto clear = juce::Colours::transparentBlack;

    // Left of the low thumb is painted and right of it is clear; the high thumb mirrors this.
    EXPECT_TRUE (testkit::near (testkit::pixel (image, lowX - 10, 30), white));
    EXPECT_TRUE (testkit::near (testkit::pixel (image, lowX + 10, 30), clear));
    EXPECT_TRUE (testkit::near (testkit::pixel (image, highX + 10, 30), white));
    EXPECT_TRUE (testkit::near (testkit::pixel (image, highX - 10, 30), clear));
    EXPECT_TRUE (testkit::near (testkit::pixel (image, (lowX + highX) / 2, 30), clear)); // no track line
    // All ink lies in two 24 x 48 boxes from y = 6: one ends at lowX and the other starts at
    // highX.
    EXPECT_EQ (testkit::inkBounds (image, clear), juce::Rectangle<int> (lowX - 24, 6, 24, 48).getUnion ({ highX, 6, 24, 48 }));
}
