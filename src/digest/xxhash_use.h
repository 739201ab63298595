#pragma once
#include <cstddef>
// xxHash as this build takes it: linked from the system's library on Linux, where on x86-64 the library
// picks the widest vector instructions the processor has at run time (its *_dispatch calls, four to five
// times the speed of its plain ones on a machine with AVX2); on Windows compiled in from its header alone
// (XXH_INLINE_ALL), so the static programs need nothing beside them. The digests are the same either way.
#ifdef UPGRADE_XXHASH_INLINE
#define XXH_INLINE_ALL
#include <xxhash.h>
#elif defined(__x86_64__)
#include <xxh_x86dispatch.h>
#define UPGRADE_XXHASH_DISPATCH
#else
#include <xxhash.h>
#endif

namespace digest::xxh {

inline void Update(XXH3_state_t* state, const void* data, std::size_t size) {
#ifdef UPGRADE_XXHASH_DISPATCH
  XXH3_128bits_update_dispatch(state, data, size);
#else
  XXH3_128bits_update(state, data, size);
#endif
}

inline XXH128_hash_t Of(const void* data, std::size_t size) {
#ifdef UPGRADE_XXHASH_DISPATCH
  return XXH3_128bits_dispatch(data, size);
#else
  return XXH3_128bits(data, size);
#endif
}

}  // namespace digest::xxh
