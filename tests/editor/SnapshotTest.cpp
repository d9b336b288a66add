// The snapshot tool's whole-window target, which makes the README's picture: the window as a user
// sees it once it is open.
#include "support/GuiTestKit.h"
#include "tools/snapshot/Targets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

TEST (SnapshotTool, EditorTargetIsTheSettledWindowWithItsSizeButton)
{
    const juce::String configured (std::getenv ("XDG_CONFIG_HOME"));
    const auto* target = dravmok::snapshot::findTarget ("editor");
    ASSERT_NE (target, nullptr);
    auto window = target->make();
    const auto picture = testkit::render (*window);

    // Every animation run on to its end changes nothing: the toggles show their states.
    {
        testkit::TestClock clock;
        clock.advance (1000);
    }
    EXPECT_EQ (testkit::countDifferentPixels (picture, testkit::render (*window), 2), 0);

    // The size button is in the corner: without it the picture differs.
    juce::Button* sizeButton = nullptr;
    std::function<void (juce::Component&)> find = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getTooltip() == "Interface size")
                sizeButton = button;
            find (*child);
        }
    };
    find (*window);
    ASSERT_NE (sizeButton, nullptr);
    const auto corner = testkit::boundsIn (*sizeButton, *window);
    EXPECT_TRUE (window->getLocalBounds().reduced (4).contains (corner));
    EXPECT_GT (corner.getX(), window->getWidth() * 9 / 10);
    EXPECT_GT (corner.getY(), window->getHeight() * 9 / 10);
    sizeButton->setVisible (false);
    EXPECT_GT (testkit::countDifferentPixels (picture, testkit::render (*window)), 20);

    // The tool's own configuration folder is gone with the window, and the one before is back.
    window.reset();
    EXPECT_EQ (juce::String (std::getenv ("XDG_CONFIG_HOME")), configured);
}
