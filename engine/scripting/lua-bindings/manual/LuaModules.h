#pragma once

struct lua_State;

// Registration entry points of the script modules the Lua state opens with, in
// the order LuaStack::init calls them. Modules that are not built yet register
// nothing (LuaModuleStubs.cpp); each moves to its own binding when it lands.
int register_all_kiln(lua_State* L);
int tolua_opengl_open(lua_State* L);
int register_all_kiln_manual(lua_State* L);
int register_all_kiln_module_manual(lua_State* L);
int register_all_kiln_math_manual(lua_State* L);
int register_all_kiln_experimental(lua_State* L);
int register_all_kiln_experimental_manual(lua_State* L);
int register_glnode_manual(lua_State* L);
int register_all_kiln_physics(lua_State* L);
int register_all_kiln_physics_manual(lua_State* L);
int luaopen_luaoc(lua_State* L);
int register_all_kiln_deprecated(lua_State* L);
int register_all_kiln_manual_deprecated(lua_State* L);
int tolua_script_handler_mgr_open(lua_State* L);
