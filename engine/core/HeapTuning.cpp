#include "core/HeapTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kiln {

bool HeapTuning::keepFreedMemoryForFrames() {
#if defined(__GLIBC__)
    // Setting either also stops glibc from moving them itself.
    return mallopt(M_MMAP_THRESHOLD, static_cast<int>(MMAP_THRESHOLD)) == 1 &&
           mallopt(M_TRIM_THRESHOLD, static_cast<int>(TRIM_THRESHOLD)) == 1;
#else
    return false;
#endif
}

} // namespace kiln
