// The counting global operator new behind testing_support::allocationCount().
#include "tests/common/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Atomic, so allocations made from any thread are counted.
std::atomic<long> g_allocations{0};

}  // namespace

namespace testing_support {

long allocationCount() { return g_allocations.load(); }

}  // namespace testing_support

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request asks malloc for one byte, because malloc(0) may return null and would
    // wrongly throw.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Both deletes free, matching the malloc in operator new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
