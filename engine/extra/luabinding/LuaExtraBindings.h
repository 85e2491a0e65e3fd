#pragma once

struct lua_State;

// Class registrations of the extras' script module; each expects the module
// table "cc" to be open (tolua_beginmodule).
namespace kiln::extra {

void registerCryptoClass(lua_State* L);
void registerHelperFuncClass(lua_State* L);
void registerNativeClass(lua_State* L);
void registerNetworkConstants(lua_State* L);
void registerHTTPRequestClass(lua_State* L);
void registerNetworkClass(lua_State* L);
void registerStoreConstants(lua_State* L);
void registerStoreClass(lua_State* L);

// Opens the module "cc" in the table on top of the stack (the globals when
// there is none), runs `body` and restores the stack.
void inModuleCC(lua_State* L, void (*body)(lua_State*));

} // namespace kiln::extra
