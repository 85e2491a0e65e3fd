// Modules whose bindings are not built yet: they register nothing.
#include "scripting/lua-bindings/manual/LuaModules.h"

int tolua_opengl_open(lua_State*) { return 0; }
int register_all_kiln_experimental(lua_State*) { return 0; }
int register_all_kiln_experimental_manual(lua_State*) { return 0; }
int register_glnode_manual(lua_State*) { return 0; }
int register_all_kiln_physics(lua_State*) { return 0; }
int register_all_kiln_physics_manual(lua_State*) { return 0; }

// Modules of the game's launch whose bindings are not built yet.
int register_kilnaudio_module(lua_State*) { return 0; }
int register_network_module(lua_State*) { return 0; }
int register_kilnbuilder_module(lua_State*) { return 0; }
int register_kilnstudio_module(lua_State*) { return 0; }
int register_ui_moudle(lua_State*) { return 0; }
int register_extension_module(lua_State*) { return 0; }
int register_spine_module(lua_State*) { return 0; }
int register_kiln3d_module(lua_State*) { return 0; }
int register_audioengine_module(lua_State*) { return 0; }
int register_all_dragonbones(lua_State*) { return 0; }
int register_all_quick_manual(lua_State*) { return 0; }
