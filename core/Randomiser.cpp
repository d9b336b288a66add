/*
 * Gives the plugin's parameters random values, drawing from the caller's generator in a fixed
 * order. For each engine, with suffixes "One" and "Two", it sets sync mode and rate, depth,
 * waveform, quad, detune, phase, level, swirl and space. Then, unless the preset manager's
 * controls are locked, it sets mix, depth and tilt. After that come pans, saturation, width,
 * vintage and the filter pair, and finally the dirty mask for the active A/B state. Every write
 * goes through setWithGesture, so each value is snapped to its legal range and reported to the
 * host as one gesture.
 */
#include "core/Randomiser.h"

#include "core/PluginProcessor.h"

#include <cmath>

namespace dravmok
{
namespace
{
class Randomiser
{
public:
    Randomiser (DravMOKAudioProcessor& p, juce::Random& r) : processor (p), state (p.getParameterState()), random (r) {}

    void run()
    {
        const bool locked = processor.getPresetManager()->isControlsLocked();

        for (const char* suffix : { "One", "Two" })
        {
            auto id = [suffix] (const char* stem) { return juce::String (stem) + suffix; };

            const bool time = random.nextBool();
            setWithGesture (id ("time"), time ? 1.0f : 0.0f);
            // Slow is chosen with odds of 6 in 10.
            const bool slow = random.nextInt (10) < 6;
            if (! time)
            {
                setWithGesture (id ("rate"), random.nextFloat() * (slow ? rateHzToNorm (1.0f) : 1.0f));
            }
            else
            {
                const int lower = slow ? 12 : 0;
                // Fast picks a step from 0 to 18, slow from 12 to 18, so step 12 gives 12/18 =
                // 0.667.
                const int index = lower + random.nextInt (19 - lower);
                setWithGesture (id ("rateBpm"), (float) index / 18.0f);
            }

            randomiseByType (id ("depth"));
            randomiseByType (id ("waveform"));
            randomiseByType (id ("quad"));

            const bool wideDetune = random.nextInt (5) == 4;
            // Four times in five this draws 0 to 600, giving 0 to 0.6. Otherwise it draws 601 to
            // 1000, giving 0.601 to 1.0.
            const int detune = wideDetune ? 601 + random.nextInt (400) : random.nextInt (601);
            setWithGesture (id ("detune"), (float) detune * 0.001f);

            setWithGesture (id ("phase"), random.nextInt (10) == 0 ? 1.0f : 0.0f);
            // Level is uniform from -6 to +1.
            setWithGesture (id ("level"), random.nextFloat() * 7.0f - 6.0f);

            const bool wideSwirl = random.nextInt (5) == 4;
            // Most draws give 0 to 0.5. One in five gives 0.501 to 0.75.
            const int swirl = wideSwirl ? 501 + random.nextInt (250) : random.nextInt (501);
            setWithGesture (id ("swirl"), (float) swirl * 0.001f);

            randomiseSpace (id ("space"));
        }

        // Locked controls keep their mix, depth and tilt.
        if (! locked)
        {
            randomiseByType ("mix");
            setWithGesture ("depth", random.nextFloat() * 6.0f - 3.0f);
            setWithGesture ("tilt", random.nextFloat() * 6.0f - 3.0f);
        }

        const bool mirror = random.nextBool();
        randomiseByType ("panOne");
        if (mirror)
        {
            // This reads panOne's value as just set, so a pan of -0.4 sends 0.4 to panTwo.
            if (auto* panOne = state.getParameter ("panOne"))
                setWithGesture ("panTwo", -panOne->convertFrom0to1 (panOne->getValue()));
        }
        else
        {
            randomiseByType ("panTwo");
        }

        const int h = random.nextInt (10);
        // Half the time this gives 0, four in ten up to 0.3, and one in ten up to 1.
        const float sat = h < 5 ? 0.0f : (h < 9 ? random.nextFloat() * 0.3f : random.nextFloat());
        setWithGesture ("sat", sat);

        // Width is set only with more than one output, from 0 to 2 in steps of 0.01.
        if (processor.getTotalNumOutputChannels() > 1)
            setWithGesture ("width", (float) random.nextInt (201) * 0.01f);

        randomiseByType ("vintage");
        randomiseFilters();

        processor.updateDirtyMask (processor.isStateA() ? 0 : 1);
    }

private:
    // An unknown id is skipped silently. The plain value is snapped and normalised before the host
    // hears it.
    void setWithGesture (const juce::String& id, float plainValue)
    {
        if (auto* p = state.getParameter (id))
        {
            const auto& range = p->getNormalisableRange();
            p->beginChangeGesture();
            p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
            p->endChangeGesture();
        }
    }

    // A choice gets a random index and a bool gets 0 or 1. Anything else is uniform in its
    // normalised position.
    void randomiseByType (const juce::String& id)
    {
        auto* p = state.getParameter (id);
        if (p == nullptr)
            return;

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
            setWithGesture (id, (float) random.nextInt (choice->choices.size()));
        else if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
            setWithGesture (id, random.nextBool() ? 1.0f : 0.0f);
        else
            setWithGesture (id, p->getNormalisableRange().convertFrom0to1 (random.nextFloat()));
    }

    // Uniform in the knob's position, not in milliseconds, so short times stay likely.
    void randomiseSpace (const juce::String& id)
    {
        auto* p = state.getParameter (id);
        if (p == nullptr)
            return;

        const auto& range = p->getNormalisableRange();
        // One in five draws falls in 60.1 to 500 ms, the rest in 0.1 to 60 ms.
        const bool wide = random.nextInt (5) == 4;
        const float lowMs = wide ? 60.1f : 0.1f, highMs = wide ? 500.0f : 60.0f;
        const float low = range.convertTo0to1 (range.snapToLegalValue (lowMs));
        const float high = range.convertTo0to1 (range.snapToLegalValue (highMs));
        const float v = low + random.nextFloat() * (high - low);
        setWithGesture (id, range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v))));
    }

    void randomiseFilters()
    {
        const bool hpfOn = random.nextInt (8) != 0;
        const bool lpfOn = random.nextInt (8) != 0;
        // This equals 10·300^u, log-uniform from 10 to 3000 Hz. It is 0 when off, which happens
        // one time in eight.
        const float hpf = hpfOn ? std::round (std::exp (std::log (300.0f) * random.nextFloat() + std::log (10.0f))) : 0.0f;
        const bool narrow = random.nextInt (20) > 18;
        // The low-pass floor sits 2500 Hz above the high-pass, or 500 Hz one time in twenty, and
        // is 50 Hz with the high-pass off.
        const float lower = hpfOn ? hpf + (narrow ? 500.0f : 2500.0f) : 50.0f;
        const float lpf = lpfOn ? std::round (std::exp (std::log (20000.0f / lower) * random.nextFloat() + std::log (lower)))
                                : 20001.0f;

        // Set the pair in the order that never crosses the high-pass over the low-pass.
        float currentLpf = 20001.0f;
        if (auto* p = state.getParameter ("lpf"))
            currentLpf = p->convertFrom0to1 (p->getValue());

        // If the current low-pass is 1000 and the new high-pass is 2000, the low-pass is moved
        // first.
        if (hpf <= currentLpf - 500.0f || currentLpf > 20000.0f)
        {
            setWithGesture ("hpf", hpf);
            setWithGesture ("lpf", lpf);
        }
        else
        {
            setWithGesture ("lpf", lpf);
            setWithGesture ("hpf", hpf);
        }
    }

    DravMOKAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& state;
    juce::Random& random;
};
} // namespace

void randomiseParameters (DravMOKAudioProcessor& processor, juce::Random& random)
{
    Randomiser (processor, random).run();
}
} // namespace dravmok
