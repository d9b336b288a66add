/*
 * Saves the tuning values as attributes of one XML child and reads them back. A single table
 * drives both sides, so the attribute names written and read cannot drift apart. Values coming in
 * are clamped to each field's range.
 */
#include "core/DeveloperState.h"
#include "core/SafeText.h"

#include <cmath>
#include <cstdlib>

namespace dravmok
{
namespace
{
struct FloatField
{
    const char* name;
    float DeveloperState::*member;
    float low, high;
};

// Each row pairs an attribute name with a pointer to its member and the inclusive range applied on
// load; silkMode and silkContain are handled apart from the table.
const FloatField floatFields[] = {
    { "attackMs", &DeveloperState::attackMs, 0.05f, 50.0f },
    { "ratio", &DeveloperState::ratio, 1.0f, 30.0f },
    { "kneeDb", &DeveloperState::kneeDb, 0.0f, 30.0f },
    { "rmsBlend", &DeveloperState::rmsBlend, 0.0f, 1.0f },
    { "outputTrimDb", &DeveloperState::outputTrimDb, -24.0f, 24.0f },
    { "tamerAmount", &DeveloperState::tamerAmount, 0.0f, 100.0f },
    { "tamerSpeed", &DeveloperState::tamerSpeed, 0.0f, 100.0f },
    { "tamerSharpness", &DeveloperState::tamerSharpness, 0.0f, 100.0f },
    { "silkDriveDb", &DeveloperState::silkDriveDb, 0.0f, 24.0f },
    { "silkMix", &DeveloperState::silkMix, 0.0f, 100.0f },
};

int readInteger (const juce::XmlElement& e, const char* name, int current)
{
    if (! e.hasAttribute (name))
        return current;
    // Read like atoi, but saturating instead of overflowing on absurd input.
    const long long v = std::strtoll (e.getStringAttribute (name).toRawUTF8(), nullptr, 10);
    // Text that is not a number yields 0, while "99999999999" saturates to the int maximum, which
    // the caller may clamp further.
    return (int) juce::jlimit ((long long) std::numeric_limits<int>::min(), (long long) std::numeric_limits<int>::max(), v);
}
} // namespace

void writeDeveloperState (const DeveloperState& state, juce::XmlElement& root)
{
    auto* dev = new juce::XmlElement ("DEV_STATE");
    for (const auto& f : floatFields)
        dev->setAttribute (f.name, (double) (state.*(f.member)));
    dev->setAttribute ("silkMode", state.silkMode);
    dev->setAttribute ("silkContain", state.silkContain ? "1" : "0");
    // The root takes ownership of the new element; writing twice adds a second child, and only the
    // first is ever read back.
    root.addChildElement (dev);
}

void applyDeveloperState (DeveloperState& state, const juce::XmlElement& root)
{
    const juce::XmlElement* dev = nullptr;
    for (auto* child : root.getChildIterator())
    {
        if (child->hasTagName ("DEV_STATE"))
        {
            dev = child;
            break;
        }
    }
    if (dev == nullptr)
        return;

    for (const auto& f : floatFields)
    {
        auto& member = state.*(f.member);
        // A missing attribute keeps the current value. A NaN or infinite reading is dropped, and a
        // finite one is clamped, so a ratio of 100 becomes 30.
        const float v = dev->hasAttribute (f.name) ? (float) readDoubleValue (dev->getStringAttribute (f.name)) : member;
        if (std::isfinite (v))
            member = juce::jlimit (f.low, f.high, v);
    }

    state.silkMode = juce::jlimit (0, 1, readInteger (*dev, "silkMode", state.silkMode));
    // Any nonzero integer counts as true; a missing attribute keeps the current flag.
    state.silkContain = readInteger (*dev, "silkContain", state.silkContain ? 1 : 0) != 0;
}
} // namespace dravmok
