/*
 * Two director frame helpers: ending a GL view is left to Director::endView, and a script's call
 * to init on the director is refused with a Lua error, returning false.
 */
#include "scripting/lua-bindings/manual/cc/LuaDirectorHelpers.h"

#include "director/Director.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

namespace kiln::bind {

void endView(lua_State*, GLView* view) {
    Director::endView(view);
}

bool initDirector(lua_State* L, Director*) {
    deferAssert(L, "init: the director is made once, with its services: a script cannot make them again");
    return false;
}

} // namespace kiln::bind
