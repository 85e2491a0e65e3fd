#pragma once

struct lua_State;

// Registers the global script classes "VelkNetDataSend" and
// "VelkNetDataReceive" (both derived from "cc.Ref"). Answers 0.
int register_all_VelkNetData(lua_State* L);
