// Modules whose bindings are not built yet: they register nothing.
#include "scripting/lua-bindings/manual/LuaModules.h"

int register_all_kiln(lua_State*) { return 0; }
int tolua_opengl_open(lua_State*) { return 0; }
int register_all_kiln_manual(lua_State*) { return 0; }
int register_all_kiln_module_manual(lua_State*) { return 0; }
int register_all_kiln_math_manual(lua_State*) { return 0; }
int register_all_kiln_experimental(lua_State*) { return 0; }
int register_all_kiln_experimental_manual(lua_State*) { return 0; }
int register_glnode_manual(lua_State*) { return 0; }
int register_all_kiln_physics(lua_State*) { return 0; }
int register_all_kiln_physics_manual(lua_State*) { return 0; }
int luaopen_luaoc(lua_State*) { return 0; }
int register_all_kiln_deprecated(lua_State*) { return 0; }
int register_all_kiln_manual_deprecated(lua_State*) { return 0; }
