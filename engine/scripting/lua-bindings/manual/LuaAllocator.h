#pragma once

#include <cstddef>

namespace kiln {

// The memory of a Lua state. Lua frees every block with its exact size, so
// its small blocks (tables, strings, userdata, closures) go through the
// engine's small-block free lists with no header and no search; larger blocks
// use the C heap. A game's steady churn of script objects stays off malloc.
class LuaAllocator {
public:
    // The lua_Alloc interface (`ud` is unused).
    static void* allocate(void* ud, void* block, size_t oldSize, size_t newSize);
};

} // namespace kiln
