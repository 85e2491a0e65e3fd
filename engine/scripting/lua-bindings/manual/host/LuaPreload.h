#pragma once

#include <initializer_list>

extern "C" {
#include <lua.h>
}

namespace kiln::bind {

// Puts the library that `open` opens into package.preload under each of
// `names`, every name a script may require it by. The first require, by any
// of them, opens it; every later one answers the same value, whichever name
// it asks by and whatever the scripts did to package.loaded since. Nothing
// then reaches the search paths' loaders for those names: no copy of the
// library's C module, without what the engine settles in its own, is
// loaded behind the engine's back.
void preloadLibrary(lua_State* L, std::initializer_list<const char*> names, lua_CFunction open);

} // namespace kiln::bind
