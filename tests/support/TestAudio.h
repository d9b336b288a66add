#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace testsupport
{
// A host play head the test steers: no position at all, or a play state with an optional tempo.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setIsPlaying (playing);
        if (bpm.hasValue())
            info.setBpm (*bpm);
        return info;
    }

    bool hasPosition = true;
    bool playing = false;
    juce::Optional<double> bpm;
};

inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}
} // namespace testsupport
