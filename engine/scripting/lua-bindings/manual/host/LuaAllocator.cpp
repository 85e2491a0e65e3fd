#include "scripting/lua-bindings/manual/host/LuaAllocator.h"

#include <cstdlib>
#include <cstring>

#include "core/MemoryPoisoning.h"

namespace kiln {

LuaAllocator::~LuaAllocator() {
    for (void* slab : _slabs) {
        KILN_UNPOISON_MEMORY(slab, kSlabBytes);
        std::free(slab);
    }
}

void* LuaAllocator::allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
    return static_cast<LuaAllocator*>(ud)->reallocate(block, oldSize, newSize);
}

void* LuaAllocator::take(size_t sizeClass) {
    const size_t bytes = (sizeClass + 1) * kGranule;
    if (FreeBlock* block = _free[sizeClass]) {
        KILN_UNPOISON_MEMORY(block, bytes);
        _free[sizeClass] = block->next;
        return block;
    }
    if (_fresh[sizeClass] == nullptr || _freshEnd[sizeClass] - _fresh[sizeClass] < static_cast<std::ptrdiff_t>(bytes)) {
        _slabs.reserve(_slabs.size() + 1);
        void* slab = std::malloc(kSlabBytes);
        if (!slab) {
            return nullptr;
        }
        _slabs.push_back(slab);
        KILN_POISON_MEMORY(slab, kSlabBytes);
        _fresh[sizeClass] = static_cast<char*>(slab);
        _freshEnd[sizeClass] = static_cast<char*>(slab) + kSlabBytes / bytes * bytes;
    }
    void* block = _fresh[sizeClass];
    _fresh[sizeClass] += bytes;
    KILN_UNPOISON_MEMORY(block, bytes);
    return block;
}

void LuaAllocator::give(void* block, size_t sizeClass) {
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = _free[sizeClass];
    _free[sizeClass] = freed;
    KILN_POISON_MEMORY(block, (sizeClass + 1) * kGranule);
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
        if (wasSmall && classOf(oldSize) == sizeClass) {
            return block;
        }
        void* fresh = take(sizeClass);
        if (fresh && block) {
            std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
            reallocate(block, oldSize, 0);
        }
        return fresh;
    }
    if (block && !wasSmall) {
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
        std::memcpy(fresh, block, oldSize);
        give(block, classOf(oldSize));
    }
    return fresh;
}

} // namespace kiln
