#include "scripting/lua-bindings/manual/LuaAllocator.h"

#include <cstdlib>
#include <cstring>

#include "core/SmallBlockPool.h"

namespace kiln {

void* LuaAllocator::allocate(void*, void* block, size_t oldSize, size_t newSize) {
    // Lua passes 0 as the old size of a new block and the exact size it
    // asked for otherwise, so the old size names the block's home.
    if (newSize == 0) {
        SmallBlockPool::deallocate(block, oldSize);
        return nullptr;
    }
    if (!block) {
        return SmallBlockPool::allocate(newSize);
    }
    const size_t oldBlock = SmallBlockPool::blockSize(oldSize);
    const size_t newBlock = SmallBlockPool::blockSize(newSize);
    if (oldSize <= SmallBlockPool::MAX_BLOCK && newSize <= SmallBlockPool::MAX_BLOCK && oldBlock == newBlock) {
        return block;
    }
    if (oldSize > SmallBlockPool::MAX_BLOCK && newSize > SmallBlockPool::MAX_BLOCK) {
        return std::realloc(block, newSize);
    }
    void* moved = SmallBlockPool::allocate(newSize);
    if (moved) {
        std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
        SmallBlockPool::deallocate(block, oldSize);
    }
    return moved;
}

} // namespace kiln
