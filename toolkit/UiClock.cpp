/*
 * Reads UI time from an installable function held in a function-local static; while it is empty,
 * both readings use the framework's counters.
 */
#include "toolkit/UiClock.h"

namespace qorNIX::ui
{
namespace
{
std::function<juce::uint32()>& clockSource()
{
    static std::function<juce::uint32()> source;
    return source;
}
} // namespace

juce::uint32 UiClock::nowMs() noexcept
{
    if (auto& source = clockSource())
        return source();
    return juce::Time::getMillisecondCounter();
}

double UiClock::nowHiResMs() noexcept
{
    // An installed source gives only whole-millisecond steps here.
    if (auto& source = clockSource())
        return (double) source();
    return juce::Time::getMillisecondCounterHiRes();
}

void UiClock::setSource (std::function<juce::uint32()> source)
{
    clockSource() = std::move (source);
}
} // namespace qorNIX::ui
