#pragma once

#include "core/MessageThreadPoller.h"
#include "toolkit/AaxAutomation.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A two-thumb frequency range over a pair of parameters (a low edge and a high edge, by default
// the high-pass "hpf" and the low-pass "lpf") on a logarithmic axis from 10 Hz to 20 kHz.
// Dragging a thumb moves one edge, dragging between the thumbs moves both, Alt-click resets
// both. Parameter changes from any thread only raise a flag; a message-thread poller repaints.
class DravMOKWidthRangeSlider : public juce::Component,
                                public qorAaxAutomation::ParameterHitTest,
                                private juce::AudioProcessorValueTreeState::Listener,
                                private juce::AsyncUpdater,
                                private juce::Timer
{
public:
    DravMOKWidthRangeSlider (juce::AudioProcessorValueTreeState& state,
                             const juce::String& lowId = "hpf",
                             const juce::String& highId = "lpf");
    ~DravMOKWidthRangeSlider() override;

    enum DragMode { none = 0, lowThumb = 1, highThumb = 2, wholeRange = 3 };

    // Axis: 10 Hz at 0, 2 kHz at 0.5, 20 kHz at 1.
    static double positionOf (double hz) noexcept;
    static double frequencyAt (double position) noexcept;
    // Smallest distance between the edges above a low edge.
    static double gap (double low) noexcept;

    // Edges as shown (refreshed from the parameters).
    double getLow() noexcept { refresh(); return low; }
    double getHigh() noexcept { refresh(); return high; }
    int getDragMode() const noexcept { return dragMode; }

    juce::Rectangle<int> getTrackBounds() const noexcept;
    int xOf (double hz) const noexcept;

    // Called by the poller after a parameter changed.
    void handleAsyncUpdate() override;
    qorNIX::rt::MessageThreadPoller& getPoller() noexcept { return poller; }

    int getParameterIndexAt (juce::Point<int> point) override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;

    void refresh() noexcept;
    juce::RangedAudioParameter* parameter (const juce::String& id) const;
    double snapped (const juce::String& id, double hz) const;
    void writeEdge (const juce::String& id, double hz);
    void changeGestures (bool begin);

    qorNIX::rt::MessageThreadPoller poller { [this] { handleAsyncUpdate(); } };
    juce::AudioProcessorValueTreeState* state;
    juce::String lowId, highId;
    int dragMode = none;
    double low = 4500.0, high = 9500.0;
    double dragStartLow = 4500.0, dragStartHigh = 9500.0;
    int dragStartX = 0;
    bool mouseIsDown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DravMOKWidthRangeSlider)
};
