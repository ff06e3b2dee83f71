#pragma once

// Makes the allocator keep the memory a capture frees for its next page instead of
// giving it back to the system: a page's buffers (its text, its links, the rewritten
// copy) are allocated again for the next one, and each page of memory handed back and
// asked again costs a fault. Process-wide; the peak stays what the capture needs.
void KeepFreedMemoryForReuse();

// Gives back to the system what the calling thread's allocations freed so far. The
// capture runs on a thread of its own, whose allocations come from another pool than the
// main thread's: what the main thread read before it (the list of a large capture's
// files) would otherwise stay unused beside it.
void GiveBackFreedMemory();
