#pragma once

// The reliability tests replace the global operator new, so that a test can
// make one chosen allocation fail, as an allocation that fails part way
// through an operation does. Not under AddressSanitizer, which brings its
// own operator new: there kFailingAllocations is false and nothing fails.

namespace ostrel::testing {

extern const bool kFailingAllocations;

// The nth allocation from now on (1: the next one) throws std::bad_alloc;
// every other one succeeds.
void FailAllocation(long nth);
// Whether the chosen allocation has failed since FailAllocation; from now
// on none fails.
bool AllocationFailed();

}  // namespace ostrel::testing
