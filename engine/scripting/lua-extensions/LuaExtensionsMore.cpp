// The script libraries that `require` finds in package.preload: Debian's
// lua-cjson (its safe variant), lua-zlib and LuaFileSystem, and our own
// packing library and SQLite module.
extern "C" {
#include <lua.h>
}

#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-extensions/lpack/LuaPack.h"
#include "scripting/lua-extensions/lsqlite3/LuaSqlite3.h"

extern "C" {
int luaopen_cjson_safe(lua_State* L);
int luaopen_zlib(lua_State* L);
int luaopen_lfs(lua_State* L);
}

namespace {

struct Preload {
    const char* name;
    lua_CFunction open;
};

const Preload kPreloads[] = {
    {"cjson", luaopen_cjson_safe},
    {"zlib", luaopen_zlib},
    {"pack", luaopen_pack},
    {"lfs", luaopen_lfs},
    {"lsqlite3", luaopen_lsqlite3},
};

} // namespace

int luaopen_lua_extensions_more(lua_State* L) {
    if (!L) {
        return 0;
    }
    const int top = lua_gettop(L);
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "preload");
        if (lua_istable(L, -1)) {
            for (const Preload& preload : kPreloads) {
                lua_pushcfunction(L, preload.open);
                lua_setfield(L, -2, preload.name);
            }
        }
    }
    lua_settop(L, top);
    return 1;
}
