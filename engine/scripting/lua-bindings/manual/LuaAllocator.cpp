/*
 * Holds the slab allocator behind a Lua state's lua_Alloc function. Small requests go to
 * per-size-class slabs, each aligned to its own size, with intrusive free lists. Larger requests
 * go to malloc and realloc and are counted in _largeBytes. take serves from the class's current
 * slab, then the class's partial list, then a new slab. give pushes a block onto its slab's free
 * list and lists that slab as partial. reallocate picks a path from the old and new sizes, copying
 * between the small and large paths when a block crosses between them.
 */
#include "scripting/lua-bindings/manual/LuaAllocator.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/MemoryPoisoning.h"

namespace kiln {

// slabOf depends on this: a block's slab is found by masking its address, which only works for a
// power-of-two size.
static_assert((LuaAllocator::kSlabBytes & (LuaAllocator::kSlabBytes - 1)) == 0,
              "a block's slab is found by rounding its address down to the slab size");

// Every slab goes back to the C heap, whether or not Lua has freed its blocks.
LuaAllocator::~LuaAllocator() {
    for (void* slab : _slabs) {
        KILN_UNPOISON_MEMORY(slab, kSlabBytes);
        std::free(slab);
    }
}

void* LuaAllocator::allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
    return static_cast<LuaAllocator*>(ud)->reallocate(block, oldSize, newSize);
}

LuaAllocator::Slab* LuaAllocator::newSlab() {
    // Reserving first means push_back cannot reallocate and throw once the memory is held.
    _slabs.reserve(_slabs.size() + 1);
    void* memory = std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (!memory) {
        return nullptr;
    }
    _slabs.push_back(memory);
    auto* slab = new (memory) Slab();
    slab->free = nullptr;
    // Untouched memory begins right after the header and is carved off from the front.
    slab->fresh = static_cast<char*>(memory) + sizeof(Slab);
    slab->nextPartial = nullptr;
    slab->listed = false;
    KILN_POISON_MEMORY(slab->fresh, kSlabBytes - sizeof(Slab));
    return slab;
}

void* LuaAllocator::take(size_t sizeClass) {
    // Class k serves blocks of k + 1 granules.
    const size_t bytes = (sizeClass + 1) * kGranule;
    Slab* slab = _current[sizeClass];
    if (slab == nullptr || (slab->free == nullptr && !hasFreshRoom(slab, bytes))) {
        // This slab is used up: the next one with freed blocks, else a new one.
        slab = _partial[sizeClass];
        if (slab) {
            _partial[sizeClass] = slab->nextPartial;
            slab->nextPartial = nullptr;
            slab->listed = false;
        } else {
            slab = newSlab();
            if (!slab) {
                return nullptr;
            }
        }
        // The chosen slab becomes current, so later requests of this class go to it first.
        _current[sizeClass] = slab;
    }
    if (FreeBlock* block = slab->free) {
        KILN_UNPOISON_MEMORY(block, bytes);
        slab->free = block->next;
        // The next block this class hands out, on its way while the caller
        // fills this one.
        __builtin_prefetch(slab->free, 1);
        return block;
    }
    void* block = slab->fresh;
    // This assumes hasFreshRoom has passed for this slab, or that the slab is new.
    slab->fresh += bytes;
    KILN_UNPOISON_MEMORY(block, bytes);
    return block;
}

// The block is pushed onto its own slab's free list, found by address and not by class.
void LuaAllocator::give(void* block, size_t sizeClass) {
    Slab* slab = slabOf(block);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = slab->free;
    slab->free = freed;
    KILN_POISON_MEMORY(block, (sizeClass + 1) * kGranule);
    // The listed flag keeps a slab from being pushed twice, and the current slab is never listed
    // because take already uses it.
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
        // Same class: the block is returned unchanged, whether it grows or shrinks within its
        // class.
        if (wasSmall && classOf(oldSize) == sizeClass) {
            return block;
        }
        void* fresh = take(sizeClass);
        if (fresh && block) {
            // Only the bytes both sizes share are copied; the old block is then released through
            // the free path.
            std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
            reallocate(block, oldSize, 0);
        }
        return fresh;
    }
    if (block && !wasSmall) {
        // On failure the old block and _largeBytes stay as they were, and null goes back to Lua.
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
        // Moving from small to large, the whole old block fits, since newSize is above kLargest.
        std::memcpy(fresh, block, oldSize);
        give(block, classOf(oldSize));
    }
    return fresh;
}

} // namespace kiln
