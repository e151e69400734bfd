/*
 * Replaces the global operator new and delete with malloc-backed versions; while counting is on
 * for the calling thread, each new bumps a thread-local counter, which start resets and stop
 * returns.
 */
#include "support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool counting = false;
thread_local int counted = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++counted;
    // A zero-size request is turned into one byte so that new still gets a distinct, non-null
    // pointer.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace testsupport {

void startCountingAllocations() {
    counted = 0;
    counting = true;
}

int stopCountingAllocations() {
    counting = false;
    return counted;
}

}  // namespace testsupport
