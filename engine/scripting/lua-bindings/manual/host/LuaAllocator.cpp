/*
 * Implements a Lua state's memory function. Requests of up to kLargest bytes are served from 16
 * KiB slabs, one set per size class; larger requests go to malloc, realloc and free. Slabs are cut
 * from chunks aligned to the slab size, so give finds a block's slab by masking its address. Each
 * class has a current slab that take draws from, using its free list first and then its unused
 * tail, plus a list of other slabs that hold freed blocks. Chunks are released only by the
 * destructor.
 */
#include "scripting/lua-bindings/manual/host/LuaAllocator.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/MemoryPoisoning.h"

namespace kiln {

// slabOf clears the low bits of a block's address with kSlabBytes - 1. For 16384 that mask is
// 0x3FFF, which only works when the size is a power of two.
static_assert((LuaAllocator::kSlabBytes & (LuaAllocator::kSlabBytes - 1)) == 0,
              "a block's slab is found by rounding its address down to the slab size");

// Every slab, with every small block in it, goes back to the C heap here along with its chunk.
LuaAllocator::~LuaAllocator() {
    for (void* chunk : _chunks) {
        KILN_UNPOISON_MEMORY(chunk, kChunkBytes);
        std::free(chunk);
    }
}

// `ud` must be the LuaAllocator registered with the state; the call is forwarded unchanged.
void* LuaAllocator::allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
    return static_cast<LuaAllocator*>(ud)->reallocate(block, oldSize, newSize);
}

LuaAllocator::Slab* LuaAllocator::newSlab() {
    if (_chunkNext == _chunkEnd) {
        // Slabs come in chunks: one aligned allocation per slab would leave
        // a gap of up to a slab before each.
        _chunks.reserve(_chunks.size() + 1);
        void* chunk = std::aligned_alloc(kSlabBytes, kChunkBytes);
        if (!chunk) {
            return nullptr;
        }
        _chunks.push_back(chunk);
        // The whole chunk starts poisoned; newSlab unpoisons only a slab's header, and take
        // unpoisons each block as it hands it out.
        KILN_POISON_MEMORY(chunk, kChunkBytes);
        _chunkNext = static_cast<char*>(chunk);
        _chunkEnd = _chunkNext + kChunkBytes;
    }
    char* memory = _chunkNext;
    _chunkNext += kSlabBytes;
    ++_slabCount;
    KILN_UNPOISON_MEMORY(memory, sizeof(Slab));
    auto* slab = new (memory) Slab();
    slab->free = nullptr;
    // The header is 64 bytes, so blocks start at memory + 64; with 64-byte blocks a slab holds
    // (16384 - 64) / 64 = 255 of them.
    slab->fresh = memory + sizeof(Slab);
    slab->nextPartial = nullptr;
    slab->listed = false;
    return slab;
}

void* LuaAllocator::take(size_t sizeClass) {
    // Class c holds blocks of (c + 1) * 16 bytes; class 3, for example, holds 64-byte blocks.
    const size_t bytes = (sizeClass + 1) * kGranule;
    Slab* slab = _current[sizeClass];
    if (slab == nullptr || (slab->free == nullptr && !hasFreshRoom(slab, bytes))) {
        // This slab is used up: the next one with freed blocks, else a new one.
        slab = _partial[sizeClass];
        if (slab) {
            // The slab is unmarked so that later frees into it, now that it is current, do not
            // list it a second time.
            _partial[sizeClass] = slab->nextPartial;
            slab->nextPartial = nullptr;
            slab->listed = false;
        } else {
            slab = newSlab();
            if (!slab) {
                return nullptr;
            }
        }
        _current[sizeClass] = slab;
    }
    // Freed blocks are reused before the tail, so the tail only advances once the slab's free list
    // is empty.
    if (FreeBlock* block = slab->free) {
        KILN_UNPOISON_MEMORY(block, bytes);
        slab->free = block->next;
        return block;
    }
    void* block = slab->fresh;
    slab->fresh += bytes;
    KILN_UNPOISON_MEMORY(block, bytes);
    return block;
}

void LuaAllocator::give(void* block, size_t sizeClass) {
    Slab* slab = slabOf(block);
    auto* freed = static_cast<FreeBlock*>(block);
    // The link is stored inside the freed block itself, which works because the smallest block (16
    // bytes) holds a pointer.
    freed->next = slab->free;
    slab->free = freed;
    KILN_POISON_MEMORY(block, (sizeClass + 1) * kGranule);
    // The current slab stays off the list because take already draws from its free list. A slab
    // that stopped being current after running out is listed at its first free.
    if (!slab->listed && slab != _current[sizeClass]) {
        slab->listed = true;
        slab->nextPartial = _partial[sizeClass];
        _partial[sizeClass] = slab;
    }
}

void* LuaAllocator::reallocate(void* block, size_t oldSize, size_t newSize) {
    // Lua passes 0 as the old size of a new block and the exact size it
    // asked for otherwise, so the old size names the block's home.
    const bool wasSmall = block != nullptr && oldSize <= kLargest;
    if (newSize == 0) {
        if (block) {
            if (wasSmall) {
                give(block, classOf(oldSize));
            } else {
                _largeBytes -= oldSize;
                std::free(block);
            }
        }
        return nullptr;
    }
    if (newSize <= kLargest) {
        const size_t sizeClass = classOf(newSize);
        // Sizes in the same class keep the block where it is; 40 and 48 bytes are both class 2, so
        // growing from 40 to 48 returns `block`.
        if (wasSmall && classOf(oldSize) == sizeClass) {
            return block;
        }
        void* fresh = take(sizeClass);
        if (fresh && block) {
            // Only the smaller size is copied. The old block is then released through the newSize
            // == 0 path, which chooses slab or heap by oldSize.
            std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
            reallocate(block, oldSize, 0);
        }
        return fresh;
    }
    if (block && !wasSmall) {
        // If realloc fails, the old block and _largeBytes stay as they were.
        void* grown = std::realloc(block, newSize);
        if (grown) {
            _largeBytes = _largeBytes - oldSize + newSize;
        }
        return grown;
    }
    void* fresh = std::malloc(newSize);
    if (!fresh) {
        return nullptr;
    }
    _largeBytes += newSize;
    if (block) {
        // The old block is small here and smaller than newSize, so all oldSize bytes fit.
        std::memcpy(fresh, block, oldSize);
        give(block, classOf(oldSize));
    }
    return fresh;
}

} // namespace kiln
