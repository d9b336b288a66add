#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace qorNIX::rt
{
// Runs a callback on the message thread within 16 ms of a request raised from any thread.
// request() is lock-free and allocation-free, so the audio thread may call it.
class MessageThreadPoller : public juce::Timer
{
public:
    explicit MessageThreadPoller (std::function<void()> callbackToUse)
        : callback (std::move (callbackToUse))
    {
    }

    ~MessageThreadPoller() override
    {
        stopTimer();
        pending.store (false, std::memory_order_relaxed);
        callback = nullptr;
    }

    void start() { startTimer (16); }

    void request() noexcept { pending.store (true, std::memory_order_release); }

    void timerCallback() override
    {
        if (pending.exchange (false, std::memory_order_acq_rel))
        {
            jassert (callback != nullptr);
            if (callback != nullptr)
                callback();
        }
    }

private:
    std::function<void()> callback;
    std::atomic<bool> pending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadPoller)
};
} // namespace qorNIX::rt
