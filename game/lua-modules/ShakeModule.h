#pragma once

struct lua_State;

// Registers the global script class "Shake" (derived from "cc.ActionInterval")
// with "new", "initWithDuration", "create" and "createWithStrength". The
// launch's `register_all_Shake` hands the state to it. Answers 1.
int lua_register_Shake(lua_State* L);
