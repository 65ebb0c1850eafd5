#include "adapters/posix/HeapSettings.h"

#include <malloc.h>

namespace qc {

void keepFreedHeapForReuse() {
    // Setting either also stops glibc from moving its mapping threshold up to the largest block freed
    // so far, which would put a freed picture's 20 MB in the heap.
    constexpr int kMapFromBytes = 1 << 20;
    constexpr int kKeepTopBytes = 4 << 20;
    ::mallopt(M_MMAP_THRESHOLD, kMapFromBytes);
    ::mallopt(M_TRIM_THRESHOLD, kKeepTopBytes);
}

void releaseFreeHeap() {
    ::malloc_trim(0);
}

} // namespace qc
