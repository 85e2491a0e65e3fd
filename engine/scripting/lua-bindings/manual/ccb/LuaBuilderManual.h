#pragma once

struct lua_State;

// The builder module: the generated reader and animation manager
// (register_all_kiln_kilnbuilder), then the hand-written additions: the
// class cc.CCBProxy, "load" on cc.CCBReader and
// "setCallFuncForLuaCallbackNamed" on cc.CCBAnimationManager.
int register_all_kiln_kilnbuilder(lua_State* L);
int register_all_kiln_kilnbuilder_manual(lua_State* L);
int register_kiln_extension_CCBProxy(lua_State* L);
