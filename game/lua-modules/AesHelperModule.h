#pragma once

struct lua_State;

// Registers the global script class "AesHelper" (getInstance, aesEncrypt,
// aesUncrypt). Answers 1.
int tolua_MyLuaModule_open(lua_State* L);
