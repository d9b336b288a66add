#pragma once

#include <atomic>

// Counts heap allocations made by any thread while a scope is active. The test binary replaces
// the global operator new, so nothing can allocate behind the counter's back.
namespace testsupport
{
// False in sanitizer builds, where the sanitizer owns operator new; allocation tests skip there
// (they run in the plain build).
bool allocationCountingAvailable() noexcept;

std::atomic<long>& allocationCount() noexcept;
std::atomic<bool>& allocationCountingEnabled() noexcept;

class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept
    {
        allocationCount().store (0);
        allocationCountingEnabled().store (true);
    }

    ~ScopedAllocationCounter() noexcept { allocationCountingEnabled().store (false); }

    long count() const noexcept { return allocationCount().load(); }
};
} // namespace testsupport
