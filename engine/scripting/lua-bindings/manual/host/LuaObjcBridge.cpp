/*
 * Gives scripts a global table LuaObjcBridge whose callStaticMethod takes a class name, a method
 * name and an optional argument table, looks the pair up in the ClassMethodRegistry and calls the
 * registered method. The argument table is turned into a PlatformValue dictionary inside a guarded
 * step, since reading it may run metamethods. The method's result is pushed back according to its
 * signature's return type code. A success answers true plus one value, and each failure answers
 * false plus a negative Error code. luaopen_luaoc must run first: it records the state in
 * s_luaState and installs the table.
 */
#include "scripting/lua-bindings/manual/host/LuaObjcBridge.h"

#include <exception>
#include <string>

extern "C" {
#include <lua.h>
}

#include "core/Log.h"
#include "platform/ClassMethodRegistry.h"
#include "platform/PlatformValue.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"

namespace kiln {

namespace {

// The failure shape shared by every error path: false, then one of the negative Error codes, two
// results in all.
int answerError(lua_State* L, int code) {
    lua_pushboolean(L, 0);
    lua_pushinteger(L, code);
    return 2;
}

// The argument table at `table` as a dictionary. Keys that are neither
// strings nor numbers are left out, as are values of other types.
PlatformValue tableToDictionary(lua_State* L, int table) {
    PlatformValue dict = PlatformValue::dictionary();
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        int keyType = lua_type(L, -2);
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
            // Read a copy of the key: converting it in place would break lua_next.
            lua_pushvalue(L, -2);
            // Only the copy becomes text, so a numeric key 1 is stored as "1" while the key
            // lua_next walks stays a number.
            std::string key = lua_tostring(L, -1);
            lua_pop(L, 1);
            switch (lua_type(L, -1)) {
            case LUA_TBOOLEAN: dict.set(key, PlatformValue::boolean(lua_toboolean(L, -1) != 0)); break;
            // Numbers pass through float, so an integer such as 16777217 arrives as 16777216.
            case LUA_TNUMBER: dict.set(key, PlatformValue::number(static_cast<float>(lua_tonumber(L, -1)))); break;
            case LUA_TSTRING: dict.set(key, PlatformValue::string(lua_tostring(L, -1))); break;
            case LUA_TFUNCTION: {
                int retainCount = 0;
                // Only the function's integer id goes into the dictionary; the function itself is
                // retained by the bridge.
                int functionId = LuaBridge::retainLuaFunction(L, -1, &retainCount);
                dict.set(key, PlatformValue::integer(functionId));
                break;
            }
            default: break;
            }
        }
        // Pops the value and leaves the key for the next lua_next step; entries of unlisted types
        // are dropped here as well.
        lua_pop(L, 1);
    }
    return dict;
}

} // namespace

void LuaObjcBridge::luaopen_luaoc(lua_State* L) {
    s_luaState = L;
    lua_newtable(L);
    kiln::bind::function(L, "callStaticMethod", LuaObjcBridge::callObjcStaticMethod);
    lua_setglobal(L, "LuaObjcBridge");
}

int LuaObjcBridge::callObjcStaticMethod(lua_State* L) {
    // Exactly three arguments are required, and lua_isstring accepts numbers too. The third
    // argument may be anything, but only a table counts as arguments.
    if (lua_gettop(L) != 3 || !lua_isstring(L, -3) || !lua_isstring(L, -2)) {
        return answerError(L, INVALID_PARAMETERS);
    }
    const char* classText = lua_tostring(L, -3);
    const char* methodText = lua_tostring(L, -2);
    if (!classText || !methodText) {
        return answerError(L, INVALID_PARAMETERS);
    }
    bool hasArgs = lua_istable(L, -1);
    // The lambda answers -1 when a guarded step reports a failure in err; otherwise it answers two
    // results.
    return kiln::bind::run(L, "callStaticMethod", [&](kiln::bind::BindError& err) -> int {
        int code = 0;
        std::string returnType;
        PlatformValue result;
        {
            PlatformValue args;
            if (hasArgs) {
                // The table is read guarded: its values may run metamethods.
                kiln::bind::argGuarded(L, err, lua_gettop(L), [&](lua_State* s, int at) {
                    args = tableToDictionary(s, at);
                    return true;
                });
                if (err.kind == kiln::bind::BindError::Rethrow) {
                    return -1;
                }
            }
            std::string className = classText;
            // A table of arguments adds a colon: method "show" with a table looks up selector
            // "show:", and without one it looks up plain "show".
            std::string selector = std::string(methodText) + (hasArgs ? ":" : "");
            ClassMethodRegistry* registry = ClassMethodRegistry::getInstance();
            const ClassMethodRegistry::Signature* signature = nullptr;
            // The checks run in order, so the first missing piece picks the code: an unknown class
            // gives -2, then an unknown selector -3, then a pair without a signature -5.
            if (!registry->hasClass(className)) {
                code = CLASS_NOT_FOUND;
            } else if (!registry->hasSelector(selector)) {
                code = METHOD_NOT_FOUND;
            } else if (!(signature = registry->classMethodSignature(className, selector))) {
                code = METHOD_SIGNATURE_NOT_FOUND;
            } else {
                returnType = signature->returnType;
                // C++ exceptions thrown by the method are logged and become code -4 instead of
                // crossing into Lua.
                try {
                    result = signature->method(hasArgs ? &args : nullptr);
                } catch (const std::exception& e) {
                    log("EXCEPTION THROW: %s", e.what());
                    code = EXCEPTION_OCCURRED;
                } catch (...) {
                    log("EXCEPTION THROW: %s", "unknown exception");
                    code = EXCEPTION_OCCURRED;
                }
            }
        }
        if (code != 0) {
            return answerError(L, code);
        }
        // The true flag goes first, so together with the result value the call answers 2.
        lua_pushboolean(L, 1);
        // The result is alive while it goes in: a guarded push.
        int pushed = kiln::bind::resultBy<true>(L, err, [&](lua_State* state) {
            // Return codes: empty pushes nil, "@" a converted PlatformValue, "c" a boolean, "i" an
            // integer and "f" a number. Any other code is logged and gives nil.
            if (returnType.empty()) {
                lua_pushnil(state);
            } else if (returnType == "@") {
                pushValue(state, result);
            } else if (returnType == "c") {
                lua_pushboolean(state, result.boolValue() ? 1 : 0);
            } else if (returnType == "i") {
                lua_pushinteger(state, result.intValue());
            } else if (returnType == "f") {
                lua_pushnumber(state, result.floatValue());
            } else {
                log("not support return type = %s", returnType.c_str());
                lua_pushnil(state);
            }
        });
        return pushed < 0 ? -1 : 2;
    });
}

// Converts recursively: a dictionary becomes a table keyed by its string keys, and a number
// becomes a boolean, an integer or a float by its numberType ('B', 'i', anything else). Other
// kinds are pushed as their description text.
void LuaObjcBridge::pushValue(lua_State* L, const PlatformValue& value) {
    switch (value.kind()) {
    case PlatformValue::Kind::NIL: lua_pushnil(L); break;
    case PlatformValue::Kind::NUMBER:
        if (value.numberType() == 'B') {
            lua_pushboolean(L, value.boolValue() ? 1 : 0);
        } else if (value.numberType() == 'i') {
            lua_pushinteger(L, value.intValue());
        } else {
            lua_pushnumber(L, value.floatValue());
        }
        break;
    case PlatformValue::Kind::STRING: lua_pushstring(L, value.text().c_str()); break;
    case PlatformValue::Kind::DICTIONARY:
        lua_newtable(L);
        for (const auto& entry : value.entries()) {
            lua_pushstring(L, entry.first.c_str());
            pushValue(L, entry.second);
            lua_rawset(L, -3);
        }
        break;
    default: lua_pushstring(L, value.description().c_str()); break;
    }
}

} // namespace kiln

int luaopen_luaoc(lua_State* L) {
    kiln::LuaObjcBridge::luaopen_luaoc(L);
    return 0;
}
