/*
 * Hands out heap blocks whose size sits in a header before the data; the handle is the header's
 * address, from which lock, size and free all work.
 */
#include "global_memory.h"

#include "test_seams.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

// A block is one allocation: this header, then the data, aligned for any
// sample type.
struct GlobalBlock {
    size_t size;
};

namespace {

std::atomic<size_t> g_blocksInUse{0};

// The header's size rounded up to the strictest alignment: 8 bytes with an alignment of 16 give
// 16.
constexpr size_t kDataOffset =
    (sizeof(GlobalBlock) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

}  // namespace

HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes)
{
    if (bytes > (test_seams::Used() ? test_seams::BlockLimit() : kMaxGlobalBlockBytes))
        return nullptr;
    void* memory = (flags & GMEM_ZEROINIT) ? std::calloc(1, kDataOffset + bytes) : std::malloc(kDataOffset + bytes);
    if (!memory)
        return nullptr;
    auto* block = static_cast<GlobalBlock*>(memory);
    block->size = bytes;
    ++g_blocksInUse;
    return block;
}

void* GlobalLock(HGLOBAL block)
{
    return block ? reinterpret_cast<unsigned char*>(block) + kDataOffset : nullptr;
}

size_t GlobalSize(HGLOBAL block)
{
    return block ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    // A null handle was never counted, so it must not lower the count.
    if (block)
        --g_blocksInUse;
    std::free(block);
    return nullptr;
}

size_t GlobalBlocksInUse()
{
    return g_blocksInUse;
}
