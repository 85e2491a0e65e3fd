/*
 * Registers a script class "Shake" that derives from cc.ActionInterval and binds its constructor,
 * initWithDuration and two static creators. Every entry counts arguments as the stack size minus
 * one, because position 1 holds the class table or the instance. Numeric arguments are read
 * through the shared numbers helper, and count or type failures are reported through the binding
 * error object.
 */
#include "tarn/lua-modules/ShakeModule.h"

#include <new>
#include <typeinfo>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "tarn/common/Shake.h"

namespace {

namespace bind = kiln::bind;

const char* const kType = "Shake";

// Reads `count` numbers from stack position `first` on.
bool numbers(lua_State* L, int first, int count, float* out) {
    // Stops at the first argument that is not a number, so `out` may be partly filled when this
    // answers false.
    for (int i = 0; i < count; ++i) {
        if (!bind::arg(L, first + i, &out[i])) {
            return false;
        }
    }
    return true;
}

int lua_Shake_Shake_constructor(lua_State* L) {
    bind::BindError err;
    int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        err.count("Shake:Shake", argc, 0, bind::kCountInstance);
        return bind::raise(L, err);
    }
    return bind::pushNew(L, new (std::nothrow) Shake(), kType);
}

int lua_Shake_Shake_initWithDuration(lua_State* L) {
    return bind::withSelf<Shake>(L, kType, "lua_Shake_Shake_initWithDuration",
                                 [L](Shake* shake, int argc, bind::BindError& err) -> int {
                                     // Exactly three numbers must follow self; the answer of
                                     // initWithDuration is pushed back as the single result.
                                     if (argc != 3) {
                                         return err.count("Shake:initWithDuration", argc, 3, bind::kCountInstance);
                                     }
                                     float values[3];
                                     if (!numbers(L, 2, 3, values)) {
                                         return err.invalid("lua_Shake_Shake_initWithDuration");
                                     }
                                     bind::push(L, shake->initWithDuration(values[0], values[1], values[2]));
                                     return 1;
                                 });
}

// Shared body of the two creators: `given` numbers after the class table.
int create(lua_State* L, int wanted, const char* label, const char* function) {
    bind::BindError err;
    int argc = lua_gettop(L) - 1;
    // Zeroed so the third slot has a value even for the two-number creator, which reads only the
    // first two.
    float values[3] = {0, 0, 0};
    if (argc != wanted) {
        err.count(label, argc, wanted, bind::kCountStatic);
        return bind::raise(L, err);
    }
    if (!numbers(L, 2, wanted, values)) {
        err.invalid(function);
        return bind::raise(L, err);
    }
    // The wanted count picks the creator: 2 calls Shake::create with two numbers, and any other
    // count calls createWithStrength with three. The wrappers below pass only 2 or 3.
    Shake* shake = wanted == 2 ? Shake::create(values[0], values[1])
                               : Shake::createWithStrength(values[0], values[1], values[2]);
    bind::pushObject<Shake>(L, kType, shake);
    return 1;
}

int lua_Shake_Shake_create(lua_State* L) { return create(L, 2, "Shake:create", "lua_Shake_Shake_create"); }

int lua_Shake_Shake_createWithStrength(lua_State* L) {
    return create(L, 3, "Shake:createWithStrength", "lua_Shake_Shake_createWithStrength");
}

}  // namespace

int lua_register_Shake(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"new", lua_Shake_Shake_constructor},
        {"initWithDuration", lua_Shake_Shake_initWithDuration},
        {"create", lua_Shake_Shake_create},
        {"createWithStrength", lua_Shake_Shake_createWithStrength},
        {nullptr, nullptr},
    };
    // Opens the global module and registers the class under its parent name, with the C++ type's
    // typeid name and the null-terminated function table above.
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    bind::registerClass(L, "Shake", kType, "cc.ActionInterval", functions, typeid(Shake).name());
    tolua_endmodule(L);
    return 1;
}
