#pragma once

// Helpers shared by the files of the deprecated script API: tolua++-style
// argument checks and errors raised through the binding frame.
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

#define KILN_FERROR(name) "#ferror in function '" name "'."

namespace kiln::deprecated {

using bind::framed;

inline bool isNumber(lua_State* L, int index) {
    tolua_Error e;
    return tolua_isnumber(L, index, 0, &e) != 0;
}

inline bool noMore(lua_State* L, int index) {
    tolua_Error e;
    return tolua_isnoobj(L, index, &e) != 0;
}

inline bool isType(lua_State* L, int index, const char* type) {
    tolua_Error e;
    return tolua_isusertype(L, index, type, 0, &e) != 0;
}

// CCArray's functions; the cast that replaces tolua.cast.
const luaL_Reg* arrayFunctions();
int castDeprecated(lua_State* L);
// cc.LabelBMFont and cc.LabelTTF, in the "cc" table (with their entries in
// g_luaType and g_typeCast).
void registerLegacyLabels(lua_State* L);

} // namespace kiln::deprecated
