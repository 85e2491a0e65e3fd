/*
 * Fills the global class-to-Lua-type maps and keeps a generation count, raised on each
 * registration or luaTypesChanged call, that tells caches when to refresh.
 */
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"

#include <atomic>

std::unordered_map<std::string, std::string> g_luaType;
std::unordered_map<std::string, std::string> g_typeCast;

namespace kiln {

namespace {
// Relaxed order makes the count race-free but orders no map writes.
std::atomic<unsigned> s_generation{1};
}

void registerLuaType(const char* typeidName, const char* className, const char* luaTypeName) {
    g_luaType[typeidName] = luaTypeName;
    g_typeCast[className] = luaTypeName;
    luaTypesChanged();
}

unsigned luaTypeGeneration() { return s_generation.load(std::memory_order_relaxed); }

void luaTypesChanged() { s_generation.fetch_add(1, std::memory_order_relaxed); }

} // namespace kiln
