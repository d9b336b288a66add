/*
 * Replaces every global operator new and delete, except in sanitizer builds. Each allocation is
 * counted in a shared atomic while the enabled flag is set, whichever thread makes it. Both
 * counters are function-local statics, so they exist even when operator new runs during static
 * initialization.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace testsupport
{
std::atomic<long>& allocationCount() noexcept
{
    static std::atomic<long> count { 0 };
    return count;
}

std::atomic<bool>& allocationCountingEnabled() noexcept
{
    static std::atomic<bool> enabled { false };
    return enabled;
}
bool allocationCountingAvailable() noexcept
{
#if DRAVMOK_SANITIZED
    // Without the replacements below, the count would simply stay at zero.
    return false;
#else
    return true;
#endif
}
} // namespace testsupport

#if ! DRAVMOK_SANITIZED
namespace
{
void* countedAllocate (std::size_t size)
{
    // The count is taken before allocating, so a failed allocation is counted too.
    if (testsupport::allocationCountingEnabled().load (std::memory_order_relaxed))
        testsupport::allocationCount().fetch_add (1, std::memory_order_relaxed);

    // A zero size becomes 1 because malloc(0) may return null, which would otherwise throw.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAllocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (testsupport::allocationCountingEnabled().load (std::memory_order_relaxed))
        testsupport::allocationCount().fetch_add (1, std::memory_order_relaxed);

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a size that is a multiple of the alignment. For example, 100 bytes at
    // 64-byte alignment becomes 128.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (auto* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn bad_alloc into a null return.
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return countedAllocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAllocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return countedAllocateAligned (size, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return countedAllocateAligned (size, a); } catch (...) { return nullptr; }
}
// Each delete form can use free, because both malloc and aligned_alloc memory is released by it.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
#endif
