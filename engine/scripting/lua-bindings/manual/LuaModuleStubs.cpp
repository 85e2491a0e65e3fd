// Modules whose bindings are not built yet: they register nothing and say so
// once. A module moves out of this file when its registration is built (a
// generated module's file then defines it).
#include "scripting/lua-bindings/manual/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

int register_all_kiln_deprecated(lua_State* L) { return kiln::bind::moduleMissing(L, "register_all_kiln_deprecated"); }
int register_all_kiln_manual_deprecated(lua_State* L) { return kiln::bind::moduleMissing(L, "register_all_kiln_manual_deprecated"); }

// Modules of the game's launch whose bindings are not built yet.
int register_kilnbuilder_module(lua_State* L) { return kiln::bind::moduleMissing(L, "register_kilnbuilder_module"); }
int luaopen_lua_extensions_more(lua_State* L) { return kiln::bind::moduleMissing(L, "luaopen_lua_extensions_more"); }
int luaopen_kiln_extra_luabinding(lua_State* L) { return kiln::bind::moduleMissing(L, "luaopen_kiln_extra_luabinding"); }
int register_all_kiln_extension_filter(lua_State* L) { return kiln::bind::moduleMissing(L, "register_all_kiln_extension_filter"); }
int register_all_kiln_extension_nanovg(lua_State* L) { return kiln::bind::moduleMissing(L, "register_all_kiln_extension_nanovg"); }
int register_all_kiln_extension_nanovg_manual(lua_State* L) { return kiln::bind::moduleMissing(L, "register_all_kiln_extension_nanovg_manual"); }
int luaopen_HelperFunc_luabinding(lua_State* L) { return kiln::bind::moduleMissing(L, "luaopen_HelperFunc_luabinding"); }
int luaopen_kiln_extra_ios_iap_luabinding(lua_State* L) { return kiln::bind::moduleMissing(L, "luaopen_kiln_extra_ios_iap_luabinding"); }
