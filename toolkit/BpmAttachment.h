#pragma once

#include "core/MessageThreadPoller.h"
#include "toolkit/InteractiveSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

// The 19 tempo divisions are stored in their own order ("1/64", "1/64D", "1/32T", "1/32", ...)
// but a knob shows them by note length, so dotted and triplet values sit between their
// neighbours: knob position i shows stored index divisionDisplayOrder[i]. The table only swaps
// pairs, so it also maps a stored index to its position.
inline constexpr std::array<int, 19> divisionDisplayOrder { 0, 2, 1, 3, 5, 4, 6, 8, 7, 9, 11, 10, 12, 14, 13, 15, 16, 17, 18 };

// Knob position of a stored division index; "1/4" (position 12) for an index outside the table.
int divisionPositionOfStoredIndex (int storedIndex) noexcept;

// Ties a control to a parameter like the framework's parameter attachment, with one difference:
// a change made on another thread (a host automating from its audio thread) only raises a flag,
// and the message-thread poller delivers the value. The framework's attachment would post a
// message from that thread, which takes a lock and makes a system call there.
class QorPolledParameterAttachment : private juce::AudioProcessorParameter::Listener
{
public:
    // onChange gets the parameter's real (denormalised) value, on the message thread.
    QorPolledParameterAttachment (juce::RangedAudioParameter& parameter, std::function<void (float)> onChange);
    ~QorPolledParameterAttachment() override;

    void sendInitialUpdate();

    // Values are real (denormalised); nothing is sent when the parameter already holds the value.
    void setValueAsCompleteGesture (float newValue);
    void beginGesture();
    void setValueAsPartOfGesture (float newValue);
    void endGesture();

    qorNIX::rt::MessageThreadPoller& getPoller() noexcept { return poller; }

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void deliver();

    juce::RangedAudioParameter& parameter;
    std::function<void (float)> onChange;
    qorNIX::rt::MessageThreadPoller poller;

    JUCE_DECLARE_NON_COPYABLE (QorPolledParameterAttachment)
};

// Attaches a rate knob to a tempo-division parameter (stored as index / 18), showing the
// divisions in order of note length. Alt-click returns the knob to the parameter's default.
class DravBpmAttachment : private juce::Slider::Listener
{
public:
    DravBpmAttachment (juce::RangedAudioParameter& parameter, InteractiveSlider& slider);
    ~DravBpmAttachment() override;

    QorPolledParameterAttachment& getParameterAttachment() noexcept { return attachment; }

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    void parameterChanged (float value);

    InteractiveSlider& slider;
    QorPolledParameterAttachment attachment;
    bool inGesture = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DravBpmAttachment)
};
