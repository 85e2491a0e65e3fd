/*
 * Maps a class's typeid name and its class name each to its Lua type name; registering a key again
 * overwrites its entry.
 */
#include "scripting/lua-bindings/manual/LuaTypeRegistry.h"

std::unordered_map<std::string, std::string> g_luaType;
std::unordered_map<std::string, std::string> g_typeCast;

namespace kiln {

void registerLuaType(const char* typeidName, const char* className, const char* luaTypeName) {
    g_luaType[typeidName] = luaTypeName;
    g_typeCast[className] = luaTypeName;
}

} // namespace kiln
