#pragma once

#include <cstddef>
#include <vector>

namespace kiln {

// The memory of one Lua state. Lua frees every block with its exact size, so
// small blocks (tables, strings, userdata, closures) come from free lists per
// size class with no header and no search; larger blocks go to the C heap.
// A state's allocator is used on the state's thread only, like the state.
// Freed small blocks stay with the allocator for reuse until it is destroyed
// (after lua_close), which keeps a game's steady churn of objects off malloc.
// Unlike core's SmallBlockPool, whose blocks are single mallocs so that a
// leaked C++ object stays visible, blocks here are carved from slabs: every
// one is freed by lua_close, and dense slabs reuse faster (tables by ~8%).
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
    size_t slabBytes() const { return _slabs.size() * kSlabBytes; }
    size_t largeBytes() const { return _largeBytes; }

private:
    static constexpr size_t kClasses = kLargest / kGranule;

    struct FreeBlock {
        FreeBlock* next;
    };

    static size_t classOf(size_t size) { return (size - 1) / kGranule; }
    void* take(size_t sizeClass);
    void give(void* block, size_t sizeClass);

    FreeBlock* _free[kClasses] = {};
    // The unused tail of each class's newest slab.
    char* _fresh[kClasses] = {};
    char* _freshEnd[kClasses] = {};
    std::vector<void*> _slabs;
    size_t _largeBytes = 0;
};

} // namespace kiln
