/*
 * Exposes VelkNetDataSend and VelkNetDataReceive to Lua through tolua. Each bound function runs
 * inside kiln::bind::run, which hands it a BindError for reporting argument faults. The
 * constructors build a C++ object, autorelease it and push it as a Lua user object. The methods
 * fetch `self` from stack index 1 and push one result. register_all_VelkNetData declares the types
 * and installs each class's functions between its begin and end module calls.
 */
#include "tarn/gameNet/VelkNetDataBindings.h"

#include <string>

#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "tarn/gameNet/VelkNetDataReceive.h"
#include "tarn/gameNet/VelkNetDataSend.h"

namespace {

using kiln::VelkNetDataReceive;
using kiln::VelkNetDataSend;

// This is the format for err.count: the function name, the count given and the count expected.
const char* kWrongCount = "%s has wrong number of arguments: %d, was expecting %d \n";

// The object at index 1 when it is a live object of `type`, else null.
template <class T>
T* selfOf(lua_State* L, const char* type) {
    // tolua_isusertype checks the Lua-side type name; the dynamic_cast then also answers null when
    // the Ref belongs to another C++ class.
    tolua_Error err;
    if (!tolua_isusertype(L, 1, type, 0, &err)) {
        return nullptr;
    }
    return dynamic_cast<T*>(static_cast<kiln::Ref*>(tolua_tousertype(L, 1, nullptr)));
}

int pushNew(lua_State* L, kiln::Ref* object, const char* type) {
    // The object is autoreleased before the push, which receives its _ID and the address of its
    // _luaID.
    object->autorelease();
    toluafix_pushusertype_ccobject(L, static_cast<int>(object->_ID), &object->_luaID, object, type);
    return 1;
}

// Every function raises its errors through the binding frame, once its C++
// objects are gone.
int send_constructor(lua_State* L) {
    return kiln::bind::run(L, "lua_VelkNetData_VelkNetDataSend_constructor", [&](kiln::bind::BindError& err) -> int {
        // Index 1 holds the receiver of the call, so arguments start at index 2.
        int argc = lua_gettop(L) - 1;
        if (argc != 5) {
            return err.count("VelkNetDataSend:VelkNetDataSend", argc, 5, kWrongCount);
        }
        VelkNetDataSend* object = nullptr;
        {
            std::string first, second, bytes, fourth;
            // Five values are read in stack order 2 to 6: four texts, then an int32.
            int number = 0;
            // The texts are read while others are alive: guarded reads.
            auto text = [&](int index, std::string* out) {
                return kiln::bind::argGuarded(L, err, index,
                                              [&](lua_State* s, int at) { return luaval_to_std_string(s, at, out); });
            };
            // && stops at the first argument that fails to convert, leaving the later ones unread.
            bool ok = text(2, &first) && text(3, &second) && text(4, &bytes) && text(5, &fourth) &&
                      luaval_to_int32(L, 6, &number);
            // A Rethrow from a guarded read returns -1 at once, before anything is constructed.
            if (err.kind == kiln::bind::BindError::Rethrow) {
                return -1;
            }
            if (ok) {
                // The object is built only when all five values converted; the strings leave scope
                // before err.message can raise.
                object = new VelkNetDataSend(first, second, bytes, fourth, number);
            }
        }
        if (!object) {
            return err.message("invalid arguments in function 'lua_VelkNetData_VelkNetDataSend_constructor'");
        }
        return pushNew(L, object, "VelkNetDataSend");
    });
}

// A text with its full length: a payload may hold zero bytes.
void pushBytes(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

int send_convert2chars(lua_State* L) {
    const char* label = "lua_VelkNetData_VelkNetDataSend_convert2chars";
    return kiln::bind::run(L, label, [&](kiln::bind::BindError& err) -> int {
        auto* self = selfOf<VelkNetDataSend>(L, "VelkNetDataSend");
        if (!self) {
            // A `self` that is missing, of another type or of another class ends the call here,
            // before the argument count is checked.
            return err.formatted("invalid 'cobj' in function '%s'", label);
        }
        int argc = lua_gettop(L) - 1;
        // Index 1 is self, so any further argument is a count error.
        if (argc != 0) {
            return err.count("VelkNetDataSend:convert2chars", argc, 0, kWrongCount);
        }
        std::string frame = self->convert2chars();
        return kiln::bind::resultBy<true>(L, err, [&](lua_State* s) { pushBytes(s, frame); });
    });
}

int receive_constructor(lua_State* L) {
    return kiln::bind::run(L, "lua_VelkNetData_VelkNetDataReceive_constructor", [&](kiln::bind::BindError& err) -> int {
        int argc = lua_gettop(L) - 1;
        if (argc != 2) {
            return err.count("VelkNetDataReceive:VelkNetDataReceive", argc, 2, kWrongCount);
        }
        int length = 0;
        // lua_type is tested instead of lua_isstring, so a number is refused rather than converted
        // to text.
        if (lua_type(L, 2) != LUA_TSTRING || !luaval_to_int32(L, 3, &length)) {
            return err.message("invalid arguments in function 'lua_VelkNetData_VelkNetDataReceive_constructor'");
        }
        size_t available = 0;
        // `available` is the Lua string's full byte count, zero bytes included.
        const char* bytes = lua_tolstring(L, 2, &available);
        // A length beyond the string (or below zero) reads only what is there.
        if (length < 0) {
            length = 0;
        }
        // For a 10-byte string, a length of 25 reads 10 bytes, and a length of -4 reads none; the
        // object is still built with default fields.
        if (static_cast<size_t>(length) > available) {
            length = static_cast<int>(available);
        }
        // The constructor copies the parsed fields into its own strings during the call, so it
        // keeps no pointer into the Lua string's buffer.
        auto* object = new VelkNetDataReceive(bytes, length);
        return pushNew(L, object, "VelkNetDataReceive");
    });
}

// The getters share their frame: check self and count, then push one value
// (numbers, or texts the object holds: nothing of the frame's own is alive).
template <class Push>
int receiveGetter(lua_State* L, const char* label, Push push) {
    return kiln::bind::run(L, label, [&](kiln::bind::BindError& err) -> int {
        auto* self = selfOf<VelkNetDataReceive>(L, "VelkNetDataReceive");
        if (!self) {
            return err.formatted("invalid 'cobj' in function '%s'", label);
        }
        int argc = lua_gettop(L) - 1;
        if (argc != 0) {
            return err.count(label, argc, 0, kWrongCount);
        }
        // Each push callback leaves exactly one value, matching the 1 returned.
        push(self);
        return 1;
    });
}

int receive_getCode(lua_State* L) {
    // The int32 code reaches Lua as a number.
    return receiveGetter(L, "VelkNetDataReceive:getCode",
                         [L](VelkNetDataReceive* self) { lua_pushnumber(L, self->getCode()); });
}

int receive_getIsCompress(lua_State* L) {
    return receiveGetter(L, "VelkNetDataReceive:getIsCompress",
                         [L](VelkNetDataReceive* self) { lua_pushboolean(L, self->getIsCompress()); });
}

int receive_getMsg(lua_State* L) {
    return receiveGetter(L, "VelkNetDataReceive:getMsg",
                         [L](VelkNetDataReceive* self) { pushBytes(L, self->getMsg()); });
}

int receive_getCallBack(lua_State* L) {
    return receiveGetter(L, "VelkNetDataReceive:getCallBack",
                         [L](VelkNetDataReceive* self) { pushBytes(L, self->getCallBack()); });
}

int receive_getData(lua_State* L) {
    return receiveGetter(L, "VelkNetDataReceive:getData",
                         [L](VelkNetDataReceive* self) { pushBytes(L, self->getData()); });
}

} // namespace

int register_all_VelkNetData(lua_State* L) {
    tolua_open(L);
    // Each user type is declared before tolua_cclass names it, with "cc.Ref" as the shared base.
    tolua_usertype(L, "cc.Ref");
    tolua_usertype(L, "VelkNetDataSend");
    tolua_usertype(L, "VelkNetDataReceive");
    // A null module name opens the global table, so both classes become globals; the final
    // endmodule closes it.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);

    tolua_cclass(L, "VelkNetDataSend", "VelkNetDataSend", "cc.Ref", nullptr);
    tolua_beginmodule(L, "VelkNetDataSend");
    kiln::bind::function(L, "new", send_constructor);
    kiln::bind::function(L, "convert2chars", send_convert2chars);
    tolua_endmodule(L);
    kiln::registerLuaType<VelkNetDataSend>("VelkNetDataSend", "VelkNetDataSend");

    tolua_cclass(L, "VelkNetDataReceive", "VelkNetDataReceive", "cc.Ref", nullptr);
    tolua_beginmodule(L, "VelkNetDataReceive");
    kiln::bind::function(L, "new", receive_constructor);
    kiln::bind::function(L, "getCode", receive_getCode);
    kiln::bind::function(L, "getIsCompress", receive_getIsCompress);
    kiln::bind::function(L, "getMsg", receive_getMsg);
    kiln::bind::function(L, "getCallBack", receive_getCallBack);
    kiln::bind::function(L, "getData", receive_getData);
    tolua_endmodule(L);
    kiln::registerLuaType<VelkNetDataReceive>("VelkNetDataReceive", "VelkNetDataReceive");

    tolua_endmodule(L);
    return 0;
}
