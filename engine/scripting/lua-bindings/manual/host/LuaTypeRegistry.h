#pragma once

#include <string>
#include <typeinfo>
#include <unordered_map>

// Maps native classes to the Lua type names their bindings registered, so that
// an object reaches scripts typed by its most derived bound class.

// typeid(T).name() of the class -> Lua type name ("N4kiln4NodeE" -> "cc.Node").
extern std::unordered_map<std::string, std::string> g_luaType;
// Class name without namespace -> Lua type name ("Node" -> "cc.Node").
extern std::unordered_map<std::string, std::string> g_typeCast;

namespace kiln {

// The Lua type name registered for the dynamic class of `object`, else the
// fallback; null for a null object.
template <class T>
const char* getLuaTypeName(T* object, const char* fallback) {
    if (!object) {
        return nullptr;
    }
    auto it = g_luaType.find(typeid(*object).name());
    return it != g_luaType.end() ? it->second.c_str() : fallback;
}

// Records a class registration in both maps (later registrations win).
void registerLuaType(const char* typeidName, const char* className, const char* luaTypeName);

// Counts changes to g_luaType made through registerLuaType and
// luaTypesChanged (call it after writing the map directly): caches of its
// answers are valid while the count stays.
unsigned luaTypeGeneration();
void luaTypesChanged();

template <class T>
void registerLuaType(const char* className, const char* luaTypeName) {
    registerLuaType(typeid(T).name(), className, luaTypeName);
}

} // namespace kiln
