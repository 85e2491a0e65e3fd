#pragma once

#include "scripting/lua-bindings/manual/host/LuaBridge.h"

struct lua_State;

namespace kiln {

class PlatformValue;

// The script table "LuaObjcBridge": "callStaticMethod(className, methodName,
// args)" calls a class method registered with the ClassMethodRegistry and
// answers true and the converted result, or false and an error code.
class LuaObjcBridge : public LuaBridge {
public:
    enum Error {
        INVALID_PARAMETERS = -1,
        CLASS_NOT_FOUND = -2,
        METHOD_NOT_FOUND = -3,
        EXCEPTION_OCCURRED = -4,
        METHOD_SIGNATURE_NOT_FOUND = -5,
    };

    static void luaopen_luaoc(lua_State* L);
    static int callObjcStaticMethod(lua_State* L);
    static void pushValue(lua_State* L, const PlatformValue& value);
};

} // namespace kiln
