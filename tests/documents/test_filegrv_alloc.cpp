/*
 * Replaces the global operator new and delete, so that requests made through them pass through
 * Note before malloc or aligned_alloc serves them. Note raises a shared atomic maximum, but only
 * while at least one AllocationProbe is alive. A size is noted as it was asked for, before the
 * memory is obtained, so a request that then fails counts too. Both allocators return memory that
 * free accepts, so every delete form ends there.
 */
#include "test_filegrv_alloc.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// A count and not a flag: when two probes overlap, the end of one leaves recording on for the
// other.
std::atomic<int> g_armed{0};
std::atomic<std::size_t> g_largest{0};

void Note(std::size_t n)
{
    if (g_armed.load(std::memory_order_relaxed) > 0) {
        std::size_t seen = g_largest.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once n is stored or another thread has
        // stored something at least as large.
        while (n > seen && !g_largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
        }
    }
}

void* Allocate(std::size_t n)
{
    Note(n);
    // malloc(0) may return null, which would look like a failure here.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

// Picture buffers come through the aligned forms.
void* AllocateAligned(std::size_t n, std::align_val_t al)
{
    Note(n);
    const std::size_t a = std::max(static_cast<std::size_t>(al), sizeof(void*));
    // The size is rounded up to a multiple of the alignment: 100 bytes at 64 become (100 + 63) /
    // 64 * 64 = 128.
    if (void* p = std::aligned_alloc(a, (std::max<std::size_t>(n, 1) + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

} // namespace

AllocationProbe::AllocationProbe()
{
    // Cleared before arming, so earlier allocations do not count. A probe made while another is
    // alive clears that one's figure as well.
    g_largest.store(0);
    g_armed.fetch_add(1);
}

AllocationProbe::~AllocationProbe() { g_armed.fetch_sub(1); }

std::size_t AllocationProbe::largest() const { return g_largest.load(); }

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    // This form is noexcept: an exception leaving it would end the program, so failure becomes
    // null.
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void* operator new(std::size_t n, std::align_val_t al) { return AllocateAligned(n, al); }
void* operator new[](std::size_t n, std::align_val_t al) { return AllocateAligned(n, al); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
