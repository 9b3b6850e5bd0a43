#include "imaging/Memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace imaging {

void KeepFreedPictureMemory()
{
#if defined(__GLIBC__)
    // Blocks up to 32 MB (the most glibc allows) come from the heap rather
    // than from their own mappings, and up to 256 MB of freed heap stays.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

void ReleaseFreedPictureMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace imaging
