/*
 * The replaced operators new share Allocate, which counts down to the one allocation that throws
 * and takes other memory from malloc, hence free in the deletes.
 */
#include "failing_allocations.hpp"

#include <cstdlib>
#include <new>

#include "address_sanitizer.hpp"

namespace ostrel::testing {
namespace {

long countdown = 0;  // allocations until the one that fails; 0: none armed
bool failed = false;

}  // namespace

#ifdef OSTREL_ADDRESS_SANITIZER
const bool kFailingAllocations = false;
#else
const bool kFailingAllocations = true;
#endif

void FailAllocation(long nth) {
  failed = false;
  countdown = nth;
}

bool AllocationFailed() {
  // Disarms a count not yet run out, so the test's later allocations succeed.
  countdown = 0;
  return failed;
}

}  // namespace ostrel::testing

#ifndef OSTREL_ADDRESS_SANITIZER

namespace {

void* Allocate(std::size_t size) {
  using namespace ostrel::testing;
  // After FailAllocation(3) the count goes 2, 1, 0 and the third call throws; at 0 counting stops.
  if (countdown > 0 && --countdown == 0) {
    failed = true;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would pass for exhausted memory.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#endif
