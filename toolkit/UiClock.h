#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qorNIX::ui
{
// The one place window animations read the time from. By default the framework's millisecond
// counter; tests install their own source so fades and glides run without waiting.
struct UiClock
{
    static juce::uint32 nowMs() noexcept;

    // The high-resolution counter in milliseconds, for the few animations that need it.
    static double nowHiResMs() noexcept;

    // Installs a source for both readings (hi-res = the source as double); nullptr restores the
    // framework's counters. Message thread only.
    static void setSource (std::function<juce::uint32()> source);
};
} // namespace qorNIX::ui
