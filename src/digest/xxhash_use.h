#pragma once
// xxHash as this build takes it: linked from the system's library on Linux; on Windows compiled in from its
// header alone (XXH_INLINE_ALL), so the static programs need nothing beside them.
#ifdef UPGRADE_XXHASH_INLINE
#define XXH_INLINE_ALL
#endif
#include <xxhash.h>
