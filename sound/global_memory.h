#pragma once

// Zero-filled heap blocks with a stable address.
//
// Any thread (the count of blocks is atomic); a block is its holder's. The
// sound state's block is the event thread's, and the server's thread reads it
// while a sound plays from it.

#include "mm_types.h"

// The largest block handed out. A sound file that declares more is refused
// like any failed allocation, whatever the machine could give.
inline constexpr size_t kMaxGlobalBlockBytes = size_t{1} << 30;

// A block of `bytes` bytes, or null when it cannot be had. With
// GMEM_ZEROINIT in `flags` its bytes are zero: a large block comes as fresh
// pages of the system, whose zeros cost no write. Without, they are whatever
// the heap held, for a caller that is about to fill the block itself.
HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes);

// The block's first byte, or null for a null handle.
void* GlobalLock(HGLOBAL block);

// The block's size in bytes; 0 for a null handle.
size_t GlobalSize(HGLOBAL block);

// Releases the block; returns null.
HGLOBAL GlobalFree(HGLOBAL block);

// The number of blocks handed out and not yet released.
size_t GlobalBlocksInUse();
