/*
 * Connects tempo-division knobs to their parameters in two layers. QorPolledParameterAttachment
 * listens to a parameter and delivers its value on the message thread, either at once or through
 * its poller. It also writes control changes back inside host gestures, skipping writes that would
 * not change the value. DravBpmAttachment sits on top and converts, in both directions, between
 * the stored division index (value times 18) and the knob position via divisionDisplayOrder. It
 * turns a drag into one open gesture and any other change into a complete gesture of its own.
 */
#include "toolkit/BpmAttachment.h"

#include <cmath>

namespace
{
// Used for any stored index not in the table, such as a negative one or one above 18.
constexpr int fallbackPosition = 12; // "1/4"
// The 19 divisions leave 18 gaps, so index i is stored as i / 18.
constexpr double steps = 18.0;

// Nearest integer, ties to even, whatever the floating-point rounding mode.
int roundHalfEven (double x)
{
    const double lower = std::floor (x);
    const double diff = x - lower;
    double result = lower;
    // Rounds up past half, and at exactly half only when the lower neighbour is odd: 2.5 gives 2,
    // 3.5 gives 4, and -0.5 gives 0, since fmod(-1, 2) is -1.
    if (diff > 0.5 || (diff == 0.5 && std::fmod (lower, 2.0) != 0.0))
        result = lower + 1.0;
    // Clamping to ±1e6 before the cast keeps a huge or infinite input from overflowing the int.
    return (int) juce::jlimit (-1.0e6, 1.0e6, result);
}
} // namespace

int divisionPositionOfStoredIndex (int storedIndex) noexcept
{
    // A linear search over the table; since the table only swaps pairs, stored index 1 is found at
    // position 2 and stored 2 at position 1.
    for (size_t i = 0; i < divisionDisplayOrder.size(); ++i)
        if (divisionDisplayOrder[i] == storedIndex)
            return (int) i;
    return fallbackPosition;
}

//==============================================================================
QorPolledParameterAttachment::QorPolledParameterAttachment (juce::RangedAudioParameter& p, std::function<void (float)> callback)
    : parameter (p), onChange (std::move (callback)), poller ([this] { deliver(); })
{
    parameter.addListener (this);
    poller.start();
}

QorPolledParameterAttachment::~QorPolledParameterAttachment()
{
    // The listener is removed first, so a change on another thread can no longer request a
    // delivery while the poller stops.
    parameter.removeListener (this);
    poller.stopTimer();
}

void QorPolledParameterAttachment::sendInitialUpdate() { deliver(); }

void QorPolledParameterAttachment::deliver()
{
    // The value is read from the parameter at delivery time, so several changes before one poll
    // produce a single delivery of the latest value.
    if (onChange != nullptr)
        onChange (parameter.convertFrom0to1 (parameter.getValue()));
}

void QorPolledParameterAttachment::parameterValueChanged (int, float)
{
    // Any thread. On the message thread the control follows at once; elsewhere only the
    // poller's flag is raised (lock-free, no allocation).
    if (juce::MessageManager::existsAndIsCurrentThread())
        deliver();
    else
        poller.request();
}

void QorPolledParameterAttachment::setValueAsCompleteGesture (float newValue)
{
    const auto normalised = parameter.convertTo0to1 (newValue);
    // Normalised values are compared exactly, so a knob move that lands on the step already held
    // sends no gesture.
    if (parameter.getValue() == normalised)
        return;

    // The single write is wrapped in begin and end so the host records it as one gesture.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

void QorPolledParameterAttachment::beginGesture() { parameter.beginChangeGesture(); }

void QorPolledParameterAttachment::setValueAsPartOfGesture (float newValue)
{
    const auto normalised = parameter.convertTo0to1 (newValue);
    // Inside an open gesture only changed values are written; begin and end come from beginGesture
    // and endGesture.
    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
}

void QorPolledParameterAttachment::endGesture() { parameter.endChangeGesture(); }

//==============================================================================
DravBpmAttachment::DravBpmAttachment (juce::RangedAudioParameter& parameter, InteractiveSlider& sliderToUse)
    : slider (sliderToUse), attachment (parameter, [this] (float value) { parameterChanged (value); })
{
    // The slider works in knob positions from 0 to 1 in steps of 1/18, with position i at i / 18.
    slider.setRange (0.0, 1.0, 1.0 / steps);

    const auto& range = parameter.getNormalisableRange();
    // The default is clamped to 0..1, converted to a real value and snapped to the range, then
    // turned into a position. Example: a default of 12/18 gives index 12 and position 12, so the
    // slider's reset returns it to 12/18.
    const auto defaultValue = range.snapToLegalValue (parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getDefaultValue())));
    const auto defaultPosition = divisionPositionOfStoredIndex (roundHalfEven (defaultValue * steps));
    slider.setDoubleClickReturnValue (true, defaultPosition / steps, juce::ModifierKeys::altModifier);

    // parameterChanged sets the slider with dontSendNotification, so parameter updates never come
    // back as writes; the listener is added only after the first update.
    attachment.sendInitialUpdate();
    slider.addListener (this);
}

DravBpmAttachment::~DravBpmAttachment()
{
    slider.removeListener (this);
}

void DravBpmAttachment::parameterChanged (float value)
{
    // Converts a stored value to a knob position: 1/18 rounds to stored index 1, which sits at
    // position 2, so the slider shows 2/18.
    const auto position = divisionPositionOfStoredIndex (roundHalfEven (value * steps));
    slider.setValue (position / steps, juce::dontSendNotification);
}

void DravBpmAttachment::sliderValueChanged (juce::Slider*)
{
    // Clamped to the table's 19 positions before indexing: slider 2/18 gives position 2, stored
    // index 1, written as 1/18.
    const auto position = juce::jlimit (0, 18, roundHalfEven (slider.getValue() * steps));
    const auto stored = (float) divisionDisplayOrder[(size_t) position] / (float) steps;

    // During a drag each step joins the open gesture; a change outside a drag is wrapped in a
    // gesture of its own.
    if (inGesture)
        attachment.setValueAsPartOfGesture (stored);
    else
        attachment.setValueAsCompleteGesture (stored);
}

void DravBpmAttachment::sliderDragStarted (juce::Slider*)
{
    inGesture = true;
    attachment.beginGesture();
}

void DravBpmAttachment::sliderDragEnded (juce::Slider*)
{
    inGesture = false;
    attachment.endGesture();
}
