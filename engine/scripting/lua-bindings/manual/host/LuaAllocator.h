#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiln {

// The memory of one Lua state. Lua frees every block with its exact size, so
// small blocks (tables, strings, userdata, closures) come from slabs per size
// class with no header per block and no search; larger blocks go to the C
// heap. A state's allocator is used on the state's thread only, like the
// state. Freed small blocks stay with the allocator for reuse until it is
// destroyed (after lua_close), which keeps a game's steady churn of objects
// off malloc.
//
// Each slab keeps its own free list, and blocks are taken from one slab until
// it has none left. With a live heap of megabytes (the bound classes) each
// collection cycle frees about as much as it keeps, so the blocks a script's
// short-lived tables get have long left the caches: taken slab by slab they
// are close together (the prefetcher sees a stream, a slab's lines stay in the
// cache while it is used), where one free list per class handed out blocks
// from all over the heap once the order of frees had mixed it.
// Unlike core's SmallBlockPool, whose blocks are single mallocs so that a
// leaked C++ object stays visible, blocks here are carved from slabs: every
// one is freed by lua_close.
class LuaAllocator {
public:
    static constexpr size_t kGranule = 16;
    static constexpr size_t kLargest = 512;  // larger blocks use the C heap
    static constexpr size_t kSlabBytes = 16384;

    LuaAllocator() = default;
    ~LuaAllocator();
    LuaAllocator(const LuaAllocator&) = delete;
    LuaAllocator& operator=(const LuaAllocator&) = delete;

    // The lua_Alloc interface: `ud` is the allocator.
    static void* allocate(void* ud, void* block, size_t oldSize, size_t newSize);

    void* reallocate(void* block, size_t oldSize, size_t newSize);

    // Bytes held in slabs (in use or free) and in large blocks, for tests
    // and diagnostics.
    size_t slabBytes() const { return _slabCount * kSlabBytes; }
    size_t largeBytes() const { return _largeBytes; }

private:
    static constexpr size_t kClasses = kLargest / kGranule;
    static constexpr size_t kChunkBytes = 16 * kSlabBytes;

    struct FreeBlock {
        FreeBlock* next;
    };

    // At the start of each slab (slabs are aligned to their size, so a
    // block's slab is its address rounded down). One cache line: the blocks
    // after it start on a line, and a 64-byte block (a table) fills one.
    struct alignas(64) Slab {
        FreeBlock* free;      // freed blocks of this slab
        char* fresh;          // the start of its never-used tail
        Slab* nextPartial;    // the class's next slab with freed blocks
        bool listed;          // on its class's list of slabs with freed blocks
    };

    static size_t classOf(size_t size) { return (size - 1) / kGranule; }
    static Slab* slabOf(void* block) {
        return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kSlabBytes} - 1));
    }
    void* take(size_t sizeClass);
    void give(void* block, size_t sizeClass);
    static bool hasFreshRoom(const Slab* slab, size_t bytes) {
        return reinterpret_cast<const char*>(slab) + kSlabBytes - slab->fresh >= static_cast<std::ptrdiff_t>(bytes);
    }
    Slab* newSlab();

    // The slab each class takes blocks from, and the class's other slabs
    // that have freed blocks (most recently freed into first).
    Slab* _current[kClasses] = {};
    Slab* _partial[kClasses] = {};
    std::vector<void*> _chunks;
    char* _chunkNext = nullptr;  // the chunk's slabs not yet used
    char* _chunkEnd = nullptr;
    size_t _slabCount = 0;
    size_t _largeBytes = 0;
};

} // namespace kiln
