#pragma once

// Counts every malloc, calloc and realloc of the benchmark program that
// includes this header (once, in one source file). Qt's texts and containers
// allocate through malloc, not operator new, so this sees allocations that
// AllocationCounter.h does not (and those too: its operator new calls
// malloc). The calls go on to the C library's allocator.
#include <atomic>
#include <cstddef>
#include <cstdlib>

inline std::atomic<long long> g_heapAllocations{0};

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *p, std::size_t size);

void *malloc(std::size_t size) noexcept
{
    g_heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void *calloc(std::size_t count, std::size_t size) noexcept
{
    g_heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void *realloc(void *p, std::size_t size) noexcept
{
    g_heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}
