// Replaces the global allocator with one that counts: include it in exactly one file of a test
// program of its own, and compare CountedAllocations() before and after the work that must not
// allocate.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace kavrik::testing {

inline std::atomic<long> countedAllocations{0};

inline long CountedAllocations() { return countedAllocations.load(); }

}  // namespace kavrik::testing

void* operator new(std::size_t size) {
    ++kavrik::testing::countedAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
