#pragma once

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace ostrel {

// A hint that `p` will be read soon. Walks over the rows in a sorted order
// visit rows that lie anywhere in memory; asking for the rows a few steps
// ahead overlaps those waits instead of taking them one after another.
inline void PrefetchForRead(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p, 0, 3);
#elif defined(_MSC_VER)
  _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0);
#else
  (void)p;
#endif
}

}  // namespace ostrel
