#pragma once

struct lua_State;

namespace kiln {

class LuaStack;

// Retain-counted ids for script functions handed to platform classes through
// the class-method bridge.
class LuaBridge {
public:
    static LuaStack* getStack();
    // `functionIndex` is a negative stack index; answers the id and writes the new retain count.
    static int retainLuaFunction(lua_State* L, int functionIndex, int* retainCountOut);
    // Pushes the function (with the id table below it) and answers -1, or
    // answers 0. Engine code calls it inside an entry (LuaStack::enter): it
    // allocates in the state.
    static int pushLuaFunctionById(int functionId);
    // The remaining retain count; 0 once the function is released.
    static int releaseLuaFunctionById(int functionId);

    static lua_State* s_luaState;
    static int s_newFunctionId;

private:
    static int releaseHere(lua_State* L, int functionId);
};

} // namespace kiln
