/*
 * Drives EphemeralOverlay through its fade-in, fade-out and flash animations under a test clock,
 * then checks how the overlay, InfoPanel and SoftenBackgroundLayer paint. The fixture registers
 * the overlay with testkit::TestClock, so time moves only when a test advances it, and ticksUntil
 * steps one tick interval at a time and reports how many ticks a condition takes. The asserted
 * tick counts match ceil (ms * 60 / 1000): a 60 ms rise takes 4 ticks, 50 ms takes 3, 260 ms takes
 * 16 and 300 ms takes 18. The paint tests compare pixels with a panel drawn directly by
 * paintPanel, or with known image colours.
 */
#include "core/EmbeddedResources.h"
#include "support/GuiTestKit.h"
#include "toolkit/Overlays.h"
#include "toolkit/PanelStyle.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// An overlay inside a parent, stepped by the test clock.
struct OverlayFixture : ::testing::Test
{
    // The overlay starts as a hidden child in front of other, which covers the whole parent, so
    // getComponentAt shows whether clicks pass through the overlay.
    OverlayFixture()
    {
        parent.setSize (200, 120);
        parent.setVisible (true);
        parent.addAndMakeVisible (other);
        parent.addChildComponent (overlay);
        overlay.setBounds (20, 20, 120, 60);
        other.setBounds (0, 0, 200, 120);
        clock.addTimer (overlay);
    }

    // Ticks (16 ms each) until `done` holds; -1 when it does not within `limit` ticks.
    int ticksUntil (const std::function<bool()>& done, int limit = 200)
    {
        // done is checked after each advance, so a result of 4 means the condition first held
        // after the fourth tick; a condition that never holds uses up all limit ticks, 200 by
        // default.
        for (int n = 1; n <= limit; ++n)
        {
            clock.advance (EphemeralOverlay::tickIntervalMs);
            if (done())
                return n;
        }
        return -1;
    }

    int ticksUntilHidden() { return ticksUntil ([this] { return ! overlay.isVisible(); }); }
    int ticksUntilStopped() { return ticksUntil ([this] { return ! overlay.isAnimating(); }); }

    testkit::TestClock clock;
    juce::Component parent, other;
    EphemeralOverlay overlay;
};

juce::Image imageOfColours (juce::Colour topLeft, juce::Colour topRight, juce::Colour bottomLeft, juce::Colour bottomRight)
{
    // A 2 by 2 image with one colour per corner, so a stretched render can be checked at each
    // corner.
    juce::Image image (juce::Image::ARGB, 2, 2, true);
    image.setPixelAt (0, 0, topLeft);
    image.setPixelAt (1, 0, topRight);
    image.setPixelAt (0, 1, bottomLeft);
    image.setPixelAt (1, 1, bottomRight);
    return image;
}
} // namespace

using EphemeralOverlayTest = OverlayFixture;

TEST_F (EphemeralOverlayTest, StartsHiddenAndLetsClicksThrough)
{
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getAlpha(), 0.0f);
    EXPECT_FALSE (overlay.isAnimating());

    // (60, 40) lies within the overlay's bounds, x 20 to 139 and y 20 to 79.
    overlay.fadeIn (0.5f);
    ASSERT_TRUE (overlay.isVisible());
    // Clicks over the overlay reach what lies under it.
    EXPECT_EQ (parent.getComponentAt (juce::Point<int> (60, 40)), &other);
}

TEST_F (EphemeralOverlayTest, FlashRisesAndFallsForEachCycleThenHides)
{
    parent.addAndMakeVisible (overlay);
    // Adding other again moves it in front of the overlay, so the flash has to raise the overlay
    // itself.
    parent.addAndMakeVisible (other); // now in front of the overlay

    // A peak of 0.4, a 60 ms rise, a 260 ms fall and 2 cycles, starting from alpha 0.
    overlay.flash (0.4f, 60, 260, 2);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getAlpha(), 0.0f);
    EXPECT_EQ (parent.getIndexOfChildComponent (&overlay), parent.getNumChildComponents() - 1); // brought to the front
    EXPECT_TRUE (overlay.isAnimating());

    for (int cycle = 0; cycle < 2; ++cycle)
    {
        SCOPED_TRACE (cycle);
        float lastAlpha = overlay.getAlpha();
        // Every tick of the rise is checked not to lower alpha; the rise ends when isFalling turns
        // true, after 4 ticks for 60 ms.
        EXPECT_EQ (ticksUntil ([&] {
                       EXPECT_GE (overlay.getAlpha(), lastAlpha); // rises steadily
                       lastAlpha = overlay.getAlpha();
                       return overlay.isFalling();
                   }), 4);
        // Within half an 8-bit step of the 0.4 peak.
        EXPECT_NEAR (overlay.getAlpha(), 0.4f, 0.5f / 255.0f);

        // A fall ends either by rising into the next cycle or, after the last cycle, by hiding.
        const auto fallTicks = ticksUntil ([&] { return ! overlay.isFalling() || ! overlay.isVisible(); });
        EXPECT_EQ (fallTicks, 16);
        EXPECT_EQ (overlay.getAlpha(), 0.0f);
    }

    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.isAnimating());
    EXPECT_EQ (overlay.getCyclesLeft(), 0);
}

TEST_F (EphemeralOverlayTest, FlashTimingsFromTheEditor)
{
    // Rise and fall counts for the editor's flashes: ticks of 1/60 s until the phase is complete.
    struct Case { int riseMs, fallMs, riseTicks, fallTicks; };
    for (const auto& c : { Case { 60, 260, 4, 16 }, Case { 50, 300, 3, 18 } })
    {
        // One overlay runs both cases in turn, and the first flash has hidden before the second
        // starts.
        overlay.flash (0.4f, c.riseMs, c.fallMs, 1);
        EXPECT_EQ (ticksUntil ([&] { return overlay.isFalling(); }), c.riseTicks);
        EXPECT_EQ (ticksUntilHidden(), c.fallTicks);
    }
}

TEST_F (EphemeralOverlayTest, FadeInHoldsItsTargetAndIsNotRestartedByTheSameRequest)
{
    // A fade-in lasts 15 ticks, 250 ms; after 5 ticks a linear ramp would reach 0.8 * 5 / 15,
    // about 0.27, inside the checked window of 0.2 to 0.35.
    overlay.fadeIn (0.8f);
    EXPECT_EQ (overlay.getMode(), EphemeralOverlay::fadeInMode);
    clock.advance (5 * 16);
    const auto midway = overlay.getAlpha();
    EXPECT_GT (midway, 0.2f);
    EXPECT_LT (midway, 0.35f);

    overlay.fadeIn (0.8f); // the same request again: the running fade goes on
    // 10 ticks is 15 minus the 5 already run, so the repeated request left the running fade's
    // progress alone.
    EXPECT_EQ (ticksUntilStopped(), 10);
    EXPECT_NEAR (overlay.getAlpha(), 0.8f, 0.5f / 255.0f);
    EXPECT_TRUE (overlay.isVisible());

    // A target above 1 holds at fully opaque.
    overlay.fadeIn (1.7f);
    // The target clamps to 1, and rising from 0.8 to 1 still takes the full 15 ticks, whatever the
    // distance.
    EXPECT_EQ (overlay.getTargetAlpha(), 1.0f);
    EXPECT_EQ (ticksUntilStopped(), 15);
    EXPECT_EQ (overlay.getAlpha(), 1.0f);
    overlay.fadeIn (1.7f);
    // Asking again for a target already reached starts no animation.
    EXPECT_FALSE (overlay.isAnimating());

    // A new target fades from the alpha on screen.
    overlay.fadeIn (0.2f);
    clock.advance (16);
    EXPECT_LT (overlay.getAlpha(), 1.0f);
    // After one tick from 1 toward 0.2, a linear step gives 1 - 0.8 / 15, about 0.95, between the
    // checked 0.9 and 1.
    EXPECT_GT (overlay.getAlpha(), 0.9f);
}

TEST_F (EphemeralOverlayTest, FadeOutFromTheAlphaOnScreenThenHides)
{
    // Already hidden: stays hidden without starting the timer.
    overlay.fadeOut();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.isAnimating());

    overlay.fadeIn (0.6f);
    // Fifteen ticks complete the fade-in, so the fade-out starts from 0.6.
    clock.advance (15 * 16);
    overlay.fadeOut();
    EXPECT_EQ (overlay.getMode(), EphemeralOverlay::fadeOutMode);
    EXPECT_TRUE (overlay.isAnimating());

    clock.advance (16);
    // The fade-out also spans 15 ticks: one tick leaves 0.6 * 14 / 15 = 0.56, and 14 more hide the
    // overlay.
    EXPECT_NEAR (overlay.getAlpha(), 0.6f * (1.0f - 1.0f / 15.0f), 1.0f / 255.0f);
    EXPECT_EQ (ticksUntilHidden(), 14);
    EXPECT_EQ (overlay.getAlpha(), 0.0f);
    EXPECT_FALSE (overlay.isAnimating());

    // Visible but already transparent: hidden at once.
    overlay.flash (0.4f, 60, 260, 1);
    // A flash that has just started is visible at alpha 0, so fadeOut hides it at once without
    // running the timer.
    overlay.fadeOut();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.isAnimating());
}

TEST_F (EphemeralOverlayTest, FlashAfterFadeInUsesItsOwnTimes)
{
    overlay.fadeIn (0.5f);
    clock.advance (15 * 16);
    // After a fade-in the overlay reports a 250 ms rise and no fall.
    EXPECT_EQ (overlay.getRiseMs(), 250);
    EXPECT_EQ (overlay.getFallMs(), 0);

    overlay.flash (0.4f, 60, 260, 1);
    // flash replaces the rise and fall times with its own and restarts from 0, even though 0.5 was
    // showing.
    EXPECT_EQ (overlay.getAlpha(), 0.0f); // flashes start from 0
    EXPECT_EQ (overlay.getRiseMs(), 60);
    EXPECT_EQ (overlay.getFallMs(), 260);
    EXPECT_EQ (ticksUntil ([&] { return overlay.isFalling(); }), 4);
    EXPECT_EQ (ticksUntilHidden(), 16);
}

TEST (EphemeralOverlayPaint, FillsTheFlaggedCornersOrAPanel)
{
    EphemeralOverlay overlay;
    overlay.setBounds (0, 0, 120, 60);
    // A fill at alpha 0x80, so the checks see this colour rather than any opaque default.
    const auto fill = juce::Colour (0x80ff8000);
    overlay.setFillColour (fill);

    const auto centreAndCorners = [&]
    {
        const auto image = testkit::render (overlay);
        // Samples the centre, the top-left corner and the bottom-left corner.
        return std::array<juce::Colour, 3> { image.getPixelAt (60, 30), image.getPixelAt (0, 0), image.getPixelAt (0, 59) };
    };

    // All corners rounded (the default radius 12).
    auto px = centreAndCorners();
    EXPECT_TRUE (testkit::near (px[0], fill)) << px[0].toString();
    EXPECT_TRUE (px[1].isTransparent());
    EXPECT_TRUE (px[2].isTransparent());

    // Only the top corners rounded.
    overlay.setCornerRadiusForCorners (12.0f, true, true, false, false);
    px = centreAndCorners();
    EXPECT_TRUE (px[1].isTransparent());
    EXPECT_TRUE (testkit::near (px[2], fill)) << px[2].toString();

    // No radius: a plain rectangle.
    overlay.setCornerRadius (0.0f);
    px = centreAndCorners();
    EXPECT_TRUE (testkit::near (px[1], fill));
    EXPECT_TRUE (testkit::near (px[2], fill));

    // Panel mode with every corner rounded paints the raised panel at the overlay's radius.
    overlay.usePanelStyle();
    overlay.setCornerRadius (10.0f);
    const auto panel = testkit::render (overlay);
    auto style = defaultPanelStyle();
    style.cornerRadius = 10.0f;
    const auto expected = testkit::renderWith (120, 60, [&] (juce::Graphics& g) { paintPanel (g, { 0, 0, 120, 60 }, style); });
    // Tolerance 0: panel mode with four rounded corners draws exactly what paintPanel draws with
    // the default style at radius 10.
    EXPECT_EQ (testkit::countDifferentPixels (panel, expected, 0), 0);

    // Panel mode with a square corner falls back to the plain fill.
    overlay.setCornerRadiusForCorners (10.0f, true, true, true, false);
    // With a corner square, panel mode gives way to the plain fill, whose rounded top-left corner
    // stays transparent.
    px = centreAndCorners();
    EXPECT_TRUE (testkit::near (px[0], fill)) << px[0].toString();
    EXPECT_TRUE (px[1].isTransparent());
}

TEST (InfoPanelPaint, IsTheDefaultPanelWithRadiusTwelve)
{
    InfoPanel panel;
    panel.setBounds (0, 0, 180, 90);
    auto style = defaultPanelStyle();
    style.cornerRadius = 12.0f;
    const auto expected = testkit::renderWith (180, 90, [&] (juce::Graphics& g) { paintPanel (g, { 0, 0, 180, 90 }, style); });
    const auto image = testkit::render (panel);

    // The panel matches the default style at radius 12 pixel for pixel; its corner is transparent,
    // and a centre alpha above 0xd0 shows a nearly opaque body.
    EXPECT_EQ (testkit::countDifferentPixels (image, expected, 0), 0);
    EXPECT_TRUE (image.getPixelAt (0, 0).isTransparent());
    EXPECT_GT (image.getPixelAt (90, 45).getAlpha(), 0xd0);
}

TEST (SoftenBackgroundLayerTest, PaintsTheBackgroundStretchedOrAPlainFill)
{
    SoftenBackgroundLayer layer;
    EXPECT_TRUE (layer.isOpaque());
    // Both flags start true, so the checks prove the layer writes them false.
    bool self = true, children = true;
    layer.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    layer.setBounds (0, 0, 100, 80);

    // No image: the plain dark fill everywhere.
    auto image = testkit::render (layer);
    // Empty ink bounds against 0xff1c1c1c at tolerance 0 mean every pixel is exactly that colour.
    EXPECT_EQ (testkit::inkBounds (image, juce::Colour (0xff1c1c1c), 0), juce::Rectangle<int>());
    EXPECT_EQ (image.getPixelAt (50, 40), juce::Colour (0xff1c1c1c));

    // An image is stretched over the whole bounds, whatever its aspect.
    const auto base = imageOfColours (juce::Colours::red, juce::Colours::lime, juce::Colours::blue, juce::Colours::white);
    layer.setImages (base, base);
    image = testkit::render (layer);
    // Each sampled corner, (5, 5), (94, 5), (5, 74) and (94, 74), shows its own source pixel of
    // the 2 by 2 image stretched over 100 by 80.
    EXPECT_TRUE (testkit::near (image.getPixelAt (5, 5), juce::Colours::red));
    EXPECT_TRUE (testkit::near (image.getPixelAt (94, 5), juce::Colours::lime));
    EXPECT_TRUE (testkit::near (image.getPixelAt (5, 74), juce::Colours::blue));
    EXPECT_TRUE (testkit::near (image.getPixelAt (94, 74), juce::Colours::white));

    // The soft image shows at its opacity until reset.
    const auto soft = imageOfColours (juce::Colours::black, juce::Colours::black, juce::Colours::black, juce::Colours::black);
    layer.setImages (base, soft);
    layer.setSoftOpacity (0.5f);
    image = testkit::render (layer);
    // A black soft image at opacity 0.5 over the white corner gives about 0xff808080.
    EXPECT_TRUE (testkit::near (image.getPixelAt (94, 74), juce::Colour (0xff808080), 3)) << image.getPixelAt (94, 74).toString();

    // reset returns the soft opacity to 0, so the base shows alone again.
    layer.reset();
    EXPECT_EQ (layer.getSoftOpacity(), 0.0f);
    image = testkit::render (layer);
    EXPECT_TRUE (testkit::near (image.getPixelAt (94, 74), juce::Colours::white));
}

TEST (SoftenBackgroundLayerTest, ShowsTheEmbeddedBackgroundAtWindowSize)
{
    const auto resource = dravmok::findEmbeddedResource ("dravMOK_BG_png");
    ASSERT_TRUE (resource);
    const auto background = juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
    ASSERT_TRUE (background.isValid());

    SoftenBackgroundLayer layer;
    layer.setImages (background, background);
    // reset after setImages, so only the base picture shows.
    layer.reset();
    layer.setBounds (0, 0, 848, 640);
    const auto image = testkit::render (layer);

    // The double-size picture is halved onto the window: a window pixel shows its 2 x 2 source.
    for (const auto point : { juce::Point<int> { 100, 100 }, { 424, 320 }, { 800, 600 } })
    {
        // The source is read at twice the window coordinate, so window (800, 600) is compared with
        // source (1600, 1200), within a tolerance of 24.
        const auto source = background.getPixelAt (point.x * 2, point.y * 2);
        EXPECT_TRUE (testkit::near (image.getPixelAt (point.x, point.y), source, 24))
            << point.toString() << " " << image.getPixelAt (point.x, point.y).toString() << " vs " << source.toString();
    }
}
