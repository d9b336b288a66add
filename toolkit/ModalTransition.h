#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qorNIX::ui
{
// Holds one dialog content over a dimmed backdrop and fades both in and out (250 ms,
// smoothstep). Hosts stacked in the same parent share one backdrop: only one of them paints it
// at a time, so the darkness never doubles and never flashes between dialogs.
class ModalTransitionHost : public juce::Component, public juce::Timer
{
public:
    explicit ModalTransitionHost (std::unique_ptr<juce::Component> content);
    ~ModalTransitionHost() override;

    // Takes the dim over from a sibling host that paints it, then fades the content in.
    void beginShowTransition();

    // Fades the content and the dim out; onHidden runs once at the end (the owner usually deletes
    // the host there). A second call while hiding is ignored, its callback dropped.
    void beginHideTransition (std::function<void()> onHidden);

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    juce::Component* getContent() const noexcept { return content.get(); }
    bool isHiding() const noexcept { return hiding; }
    bool isDimming() const noexcept { return dimming; }
    float getDim() const noexcept { return dim; }

    static constexpr double transitionMs = 250.0;
    static constexpr float backdropOpacity = 0.55f;

protected:
    std::unique_ptr<juce::Component> content;

private:
    void startTransitionClock();

    std::function<void()> onHidden;
    double startMs = 0.0;
    float contentAlphaFrom = 0.0f;
    float dimFrom = 0.0f;
    float dim = 0.0f;
    bool hiding = false;
    bool dimming = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalTransitionHost)
};

// The message text of a dialog: centred, wrapped, and scrollable (wheel or a slim bar on the
// right) when it does not fit. Not editable and never takes the keyboard focus.
class ModalMessageLabel : public juce::Label, private juce::ScrollBar::Listener
{
public:
    ModalMessageLabel();
    ~ModalMessageLabel() override;

    // Height the text needs when laid out for a label of the given width (4 pixels of air).
    int computeTextHeight (int width) const;

    // Lays the text out again, e.g. after a font change.
    void refreshLayout();

    bool isScrollBarShown() const noexcept { return scrollBar.isVisible(); }
    juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }
    float getTextHeight() const noexcept { return layout.getHeight(); }

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    static constexpr int scrollBarGap = 14;

protected:
    void textWasChanged() override;
    void colourChanged() override;

private:
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    juce::TextLayout makeLayout (int width) const;

    juce::TextLayout layout;
    juce::ScrollBar scrollBar { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalMessageLabel)
};
} // namespace qorNIX::ui
