#pragma once

struct lua_State;

// Registration entry points of the script modules the Lua state opens with, in
// the order LuaStack::init calls them.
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

// Modules the game's launch registers after the state exists, in the order
// the launch calls them.
int register_kilnaudio_module(lua_State* L);
int register_network_module(lua_State* L);
int register_kilnbuilder_module(lua_State* L);
int register_kilnstudio_module(lua_State* L);
int register_ui_moudle(lua_State* L);
// Called by register_ui_moudle: the generated widget kit, then the video player.
int register_all_kiln_ui(lua_State* L);
int register_all_kiln_experimental_video(lua_State* L);
int register_extension_module(lua_State* L);
int register_spine_module(lua_State* L);
int register_kiln3d_module(lua_State* L);
// The generated 3D classes; register_kiln3d_module calls it first.
int register_all_kiln_3d(lua_State* L);
int register_audioengine_module(lua_State* L);
int register_all_dragonbones(lua_State* L);
int register_all_Shake(lua_State* L);
int luaopen_lua_extensions_more(lua_State* L);
int register_all_quick_manual(lua_State* L);
int luaopen_kiln_extra_luabinding(lua_State* L);
int register_all_kiln_extension_filter(lua_State* L);
int register_all_kiln_extension_nanovg(lua_State* L);
int register_all_kiln_extension_nanovg_manual(lua_State* L);
int luaopen_HelperFunc_luabinding(lua_State* L);
int luaopen_kiln_extra_ios_iap_luabinding(lua_State* L);

// The studio module's parts, in the order register_kilnstudio_module calls
// them: the generated studio classes, the generated node loader, their
// hand-written additions and the script-defined widget reader class.
int register_all_kiln_studio(lua_State* L);
int register_all_kiln_csloader(lua_State* L);
int register_all_kiln_editor_studio_manual(lua_State* L);
int register_all_kiln_csloader_manual(lua_State* L);
int lua_register_kiln_editor_studio_CustomGUIReader(lua_State* L);
// The generated extension and asset-manager modules and the extension's
// hand-written additions (called by register_extension_module).
int register_all_kiln_extension(lua_State* L);
int register_all_kiln_assetsmanager(lua_State* L);
int register_all_kiln_extension_manual(lua_State* L);
// The video module's addition, and the edit box's handler entries in
// "ccui.EditBox" (run by the widget module's hand-written registration).
int register_all_kiln_experimental_video_manual(lua_State* L);
int register_all_kiln_ui_editbox_manual(lua_State* L);

// The socket library's modules in package.preload (called by register_network_module).
int luaopen_lua_extensions(lua_State* L);
