#pragma once

// OSTREL_ADDRESS_SANITIZER is defined when AddressSanitizer instruments the
// build (GCC tells it by __SANITIZE_ADDRESS__, clang by __has_feature): it
// takes over operator new and reserves memory of its own, so the tests that
// count allocations or bound the address space step aside under it.
#if defined(__SANITIZE_ADDRESS__)
#define OSTREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREL_ADDRESS_SANITIZER 1
#endif
#endif
