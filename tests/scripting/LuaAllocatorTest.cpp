#include "scripting/lua-bindings/manual/host/LuaAllocator.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace kiln {
namespace {

// Fills a block with a pattern that depends on its first size, so a move
// between size classes (or to and from the C heap) shows lost bytes.
void fill(void* block, size_t size) {
    auto* bytes = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7 + size);
    }
}

bool holds(const void* block, size_t size, size_t filledWith) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != static_cast<unsigned char>(i * 7 + filledWith)) {
            return false;
        }
    }
    return true;
}

TEST(LuaAllocator, ResizingKeepsTheBytesAcrossClassesAndTheHeap) {
    struct Case {
        size_t from;
        size_t to;
    };
    // Within a class, between classes, small to large and back, large to large.
    const Case cases[] = {{1, 16},     {16, 17},   {40, 24},   {100, 512}, {512, 513},
                          {300, 4096}, {4096, 64}, {600, 9000}, {9000, 700}, {513, 512}};
    LuaAllocator allocator;
    for (const Case& c : cases) {
        void* block = allocator.reallocate(nullptr, 0, c.from);
        ASSERT_NE(block, nullptr);
        fill(block, c.from);
        void* moved = allocator.reallocate(block, c.from, c.to);
        ASSERT_NE(moved, nullptr) << c.from << " -> " << c.to;
        EXPECT_TRUE(holds(moved, c.from < c.to ? c.from : c.to, c.from)) << c.from << " -> " << c.to;
        EXPECT_EQ(allocator.reallocate(moved, c.to, 0), nullptr);
    }
    EXPECT_EQ(allocator.largeBytes(), 0u);
}

TEST(LuaAllocator, LiveSmallBlocksNeverOverlapAndFreedOnesAreReused) {
    LuaAllocator allocator;
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (size_t i = 0; i < 3000; ++i) {
        size_t size = 1 + (i * 37) % LuaAllocator::kLargest;
        auto* block = static_cast<unsigned char*>(allocator.reallocate(nullptr, 0, size));
        ASSERT_NE(block, nullptr);
        std::memset(block, static_cast<int>(i & 0xff), size);
        blocks.emplace_back(block, size);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (size_t j = 0; j < blocks[i].second; ++j) {
            ASSERT_EQ(blocks[i].first[j], static_cast<unsigned char>(i & 0xff)) << "block " << i << " was overwritten";
        }
    }
    size_t slabs = allocator.slabBytes();
    for (auto& [block, size] : blocks) {
        allocator.reallocate(block, size, 0);
    }
    // The same blocks again come from the free lists: no new slab.
    for (auto& [block, size] : blocks) {
        block = static_cast<unsigned char*>(allocator.reallocate(nullptr, 0, size));
        ASSERT_NE(block, nullptr);
    }
    EXPECT_EQ(allocator.slabBytes(), slabs);
    for (auto& [block, size] : blocks) {
        allocator.reallocate(block, size, 0);
    }
}

// Freed blocks are handed out again slab by slab, whatever order they were
// freed in (a collector's sweep frees in list order, which mixes the heap),
// and a 64-byte block (a table) sits on one cache line.
TEST(LuaAllocator, HandsOutFreedBlocksSlabBySlab) {
    const size_t sizes[] = {64, 80, 16, 512};
    for (size_t size : sizes) {
        LuaAllocator allocator;
        std::vector<void*> blocks;
        const size_t count = 8 * LuaAllocator::kSlabBytes / size;
        size_t offLine = 0;
        for (size_t i = 0; i < count; ++i) {
            blocks.push_back(allocator.reallocate(nullptr, 0, size));
            ASSERT_NE(blocks.back(), nullptr);
            offLine += reinterpret_cast<uintptr_t>(blocks.back()) % 64 != 0 ? 1 : 0;
        }
        if (size == 64) {
            EXPECT_EQ(offLine, 0u) << "64-byte blocks across two cache lines";
        }
        const size_t slabs = allocator.slabBytes() / LuaAllocator::kSlabBytes;
        // Freed round-robin over the slabs: consecutive frees are never close.
        for (size_t stride = 0; stride < 7; ++stride) {
            for (size_t i = stride; i < blocks.size(); i += 7) {
                allocator.reallocate(blocks[i], size, 0);
            }
        }
        auto slabOf = [](void* block) { return reinterpret_cast<uintptr_t>(block) / LuaAllocator::kSlabBytes; };
        size_t changes = 0;
        uintptr_t last = 0;
        for (size_t i = 0; i < count; ++i) {
            blocks[i] = allocator.reallocate(nullptr, 0, size);
            ASSERT_NE(blocks[i], nullptr);
            changes += slabOf(blocks[i]) != last ? 1 : 0;
            last = slabOf(blocks[i]);
        }
        // One move per slab.
        EXPECT_LE(changes, slabs) << size << "-byte blocks";
        EXPECT_EQ(allocator.slabBytes(), slabs * LuaAllocator::kSlabBytes) << "freed blocks are reused first";
        for (void* block : blocks) {
            allocator.reallocate(block, size, 0);
        }
    }
}

// A state on the allocator runs a churn of strings, tables, closures and
// coroutines, collects, and closes with every large block returned.
TEST(LuaAllocator, CarriesALuaStateThroughChurnAndClose) {
    LuaAllocator allocator;
    lua_State* L = lua_newstate(&LuaAllocator::allocate, &allocator);
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    const char* script = R"(
        local keep = {}
        for i = 1, 20000 do
            local t = { x = i, y = i * 2, name = "n" .. i, list = { i, i + 1, i + 2 } }
            t.f = function() return t.x end
            if i % 7 == 0 then keep[#keep + 1] = t end
        end
        local big = {}
        for i = 1, 50000 do big[i] = i end
        local text = string.rep("abc", 10000)
        local co = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end)
        assert(co(1) == 2 and co(5) == 10)
        collectgarbage("collect")
        local sum = 0
        for _, t in ipairs(keep) do sum = sum + t.f() + #t.list end
        return sum, #text, #big
    )";
    ASSERT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_tointeger(L, -3), 28578571 + 3 * 2857);
    EXPECT_EQ(lua_tointeger(L, -2), 30000);
    EXPECT_EQ(lua_tointeger(L, -1), 50000);
    lua_close(L);
    EXPECT_EQ(allocator.largeBytes(), 0u);
}

} // namespace
} // namespace kiln
