// Modules whose bindings are not built yet: they register nothing and say so
// once. A module moves out of this file when its registration is built (a
// generated module's file then defines it).
#include "scripting/lua-bindings/manual/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

// Parts of the studio module's registration still to be built: the node
// loader's generated class with its createTimeline.
int register_all_kiln_csloader(lua_State* L) { return kiln::bind::moduleMissing(L, "register_all_kiln_csloader"); }
int register_all_kiln_csloader_manual(lua_State* L) {
    return kiln::bind::moduleMissing(L, "register_all_kiln_csloader_manual");
}
