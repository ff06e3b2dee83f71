#pragma once

// Makes the allocator keep the memory a capture frees for its next page instead of
// giving it back to the system: a page's buffers (its text, its links, the rewritten
// copy) are allocated again for the next one, and each page of memory handed back and
// asked again costs a fault. Process-wide; the peak stays what the capture needs.
void KeepFreedMemoryForReuse();
