#pragma once

#include <juce_core/juce_core.h>

namespace dravmok
{
// Change-tracking suppression windows on the 32-bit millisecond counter. Windows are short, so
// bounding them keeps the test right across the counter's wrap: a deadline long past never looks
// pending again, and 0 means no window at all.
inline constexpr juce::uint32 longestSuppressionMs = 60000;

inline bool suppressionWindowIsOpen (juce::uint32 deadline, juce::uint32 now) noexcept
{
    const juce::uint32 remaining = deadline - now;
    return deadline != 0 && remaining != 0 && remaining <= longestSuppressionMs;
}

// The deadline after asking for a window of the given length now: never shortens an open window.
inline juce::uint32 raisedSuppressionDeadline (juce::uint32 current, juce::uint32 now, juce::uint32 windowMs) noexcept
{
    juce::uint32 target = now + juce::jmin (windowMs, longestSuppressionMs);
    if (target == 0)
        target = 1;
    if (suppressionWindowIsOpen (current, now) && current - now >= target - now)
        return current;
    return target;
}
} // namespace dravmok
