// Until the generated "sp" module is described, its two classes are
// registered here without entries, so that the hand-written additions and
// the inherited cc.Node functions reach skeleton nodes. The generated
// registration replaces this file.
#include <typeinfo>

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "editor-support/spine/SkeletonAnimation.h"
#include "editor-support/spine/SkeletonRenderer.h"
#include "scripting/lua-bindings/manual/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/LuaSpineManual.h"

int register_all_kiln_spine(lua_State* L) {
    if (!L) {
        return 0;
    }
    const int top = lua_gettop(L);
    if (!lua_istable(L, -1)) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    tolua_open(L);
    tolua_module(L, "sp", 0);
    tolua_beginmodule(L, "sp");
    kiln::bind::registerClass(L, "SkeletonRenderer", "sp.SkeletonRenderer", "cc.Node", nullptr,
                              typeid(spine::SkeletonRenderer).name());
    kiln::bind::registerClass(L, "SkeletonAnimation", "sp.SkeletonAnimation", "sp.SkeletonRenderer", nullptr,
                              typeid(spine::SkeletonAnimation).name());
    tolua_endmodule(L);
    lua_settop(L, top);
    return 1;
}
