#include "MemoryReuse.h"

#include <malloc.h>

void KeepFreedMemoryForReuse()
{
    // Blocks up to 64 MB come from the heap, which keeps up to 128 MB it no longer uses.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

void GiveBackFreedMemory()
{
    malloc_trim(0);
}
