#pragma once

#include "toolkit/AnimatedTextButton.h"
#include "toolkit/BarButton.h"
#include "toolkit/LookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace dravmok::snapshot
{
// One page showing the window parts for review: the four faces, bar buttons in their styles and
// hover states, engine buttons with their icons and wave shapes, and the knob, thumb and dot
// sliders with the embedded images. 848 x 640 like the window, so it is reviewed at the same sizes.
class Gallery : public juce::Component
{
public:
    Gallery();
    ~Gallery() override;

    void paint (juce::Graphics&) override;

private:
    struct Caption
    {
        juce::String text;
        juce::Rectangle<int> area;
    };

    BarButton& addBar (const juce::String& text, juce::Rectangle<int> bounds, float fontHeight = 15.0f);
    AnimatedDravMOKTextButton& addEngineButton (const juce::String& text, juce::Rectangle<int> bounds);
    juce::Slider& addSlider (juce::Slider::SliderStyle, juce::LookAndFeel&, juce::Rectangle<int> bounds, double value);
    void caption (const juce::String& text, int x, int y, int w = 200);

    void buildFaces();
    void buildBarButtons();
    void buildEngineButtons();
    void buildSliders();

    // Runs every hover fade and colour glide to its end (the half-hovered ones to half-way).
    void settleAnimations();

    DravMOKLookAndFeel baseLaf;
    DravMOKButtonLAF buttonLaf;
    std::unique_ptr<DravMOKThumbLAF> thumbLaf;
    std::unique_ptr<DravMOKHorizontalDotLAF> dotLaf, plainDotLaf;
    std::unique_ptr<DravMOKKnobLAF> blueKnobLaf, azureKnobLaf, skyKnobLaf;
    DravMOKSmallWhiteKnobLAF whiteKnobLaf;

    std::vector<std::unique_ptr<juce::Component>> parts;
    std::vector<Caption> captions;
    std::vector<BarButton*> halfHovered;
    juce::uint32 clockMs = 1000;
};
} // namespace dravmok::snapshot
