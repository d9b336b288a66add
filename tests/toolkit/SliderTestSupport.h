/*
 * Records, in arrival order, what a host would hear from a processor: "begin", "set" and "end"
 * strings followed by the parameter's identifier. GestureLog registers itself as a listener on
 * construction and removes itself on destruction, so the processor must outlive it. joined gives
 * the whole log as one comma-separated line for failure messages.
 */
#pragma once

// Shared by the slider tests: a log of what a processor's host would see (gestures and value
// changes, by parameter identifier).
#include <juce_audio_processors/juce_audio_processors.h>

namespace slidertest
{
class GestureLog : private juce::AudioProcessorListener
{
public:
    explicit GestureLog (juce::AudioProcessor& processorToWatch) : processor (processorToWatch) { processor.addListener (this); }
    ~GestureLog() override { processor.removeListener (this); }

    // Tests read the first and last entries to check that a drag is a single gesture.
    juce::StringArray events;

    juce::String joined() const { return events.joinIntoString (", "); }
    void clear() { events.clear(); }

private:
    juce::String idOf (int index) const
    {
        // Parameters that carry an ID are named by it; any other parameter is named by its index
        // as text.
        if (auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (processor.getParameters()[index]))
            return p->getParameterID();
        return juce::String (index);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.add ("set " + idOf (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + idOf (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + idOf (index)); }

    juce::AudioProcessor& processor;
};
} // namespace slidertest
