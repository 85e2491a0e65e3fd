#include "scripting/lua-bindings/manual/cc/LuaDirectorHelpers.h"

#include "director/Director.h"

namespace kiln::bind {

void endView(lua_State*, GLView* view) {
    Director::endView(view);
}

} // namespace kiln::bind
