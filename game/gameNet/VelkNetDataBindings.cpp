#include "tarn/gameNet/VelkNetDataBindings.h"

#include <string>

#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "tarn/gameNet/VelkNetDataReceive.h"
#include "tarn/gameNet/VelkNetDataSend.h"

namespace {

using kiln::VelkNetDataReceive;
using kiln::VelkNetDataSend;

const char* kWrongCount = "%s has wrong number of arguments: %d, was expecting %d \n";

// The object at index 1 when it is a live object of `type`, else null.
template <class T>
T* selfOf(lua_State* L, const char* type) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, type, 0, &err)) {
        return nullptr;
    }
    return dynamic_cast<T*>(static_cast<kiln::Ref*>(tolua_tousertype(L, 1, nullptr)));
}

int pushNew(lua_State* L, kiln::Ref* object, const char* type) {
    object->autorelease();
    toluafix_pushusertype_ccobject(L, static_cast<int>(object->_ID), &object->_luaID, object, type);
    return 1;
}

int send_constructor(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    if (argc != 5) {
        return luaL_error(L, kWrongCount, "VelkNetDataSend:VelkNetDataSend", argc, 5);
    }
    VelkNetDataSend* object = nullptr;
    {
        std::string first, second, bytes, fourth;
        int number = 0;
        bool ok = luaval_to_std_string(L, 2, &first) && luaval_to_std_string(L, 3, &second) &&
                  luaval_to_std_string(L, 4, &bytes) && luaval_to_std_string(L, 5, &fourth) &&
                  luaval_to_int32(L, 6, &number);
        if (ok) {
            object = new VelkNetDataSend(first, second, bytes, fourth, number);
        }
    }
    if (!object) {
        return luaL_error(L, "invalid arguments in function 'lua_VelkNetData_VelkNetDataSend_constructor'");
    }
    return pushNew(L, object, "VelkNetDataSend");
}

int send_convert2chars(lua_State* L) {
    auto* self = selfOf<VelkNetDataSend>(L, "VelkNetDataSend");
    if (!self) {
        return luaL_error(L, "invalid 'cobj' in function 'lua_VelkNetData_VelkNetDataSend_convert2chars'");
    }
    int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        return luaL_error(L, kWrongCount, "VelkNetDataSend:convert2chars", argc, 0);
    }
    {
        std::string frame = self->convert2chars();
        lua_pushlstring(L, frame.data(), frame.size());
    }
    return 1;
}

int receive_constructor(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        return luaL_error(L, kWrongCount, "VelkNetDataReceive:VelkNetDataReceive", argc, 2);
    }
    int length = 0;
    if (lua_type(L, 2) != LUA_TSTRING || !luaval_to_int32(L, 3, &length)) {
        return luaL_error(L, "invalid arguments in function 'lua_VelkNetData_VelkNetDataReceive_constructor'");
    }
    size_t available = 0;
    const char* bytes = lua_tolstring(L, 2, &available);
    // A length beyond the string (or below zero) reads only what is there.
    if (length < 0) {
        length = 0;
    }
    if (static_cast<size_t>(length) > available) {
        length = static_cast<int>(available);
    }
    auto* object = new VelkNetDataReceive(bytes, length);
    return pushNew(L, object, "VelkNetDataReceive");
}

// The getters share their frame: check self and count, then push one value.
template <class Push>
int receiveGetter(lua_State* L, const char* label, Push push) {
    auto* self = selfOf<VelkNetDataReceive>(L, "VelkNetDataReceive");
    if (!self) {
        return luaL_error(L, "invalid 'cobj' in function '%s'", label);
    }
    int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        return luaL_error(L, kWrongCount, label, argc, 0);
    }
    push(self);
    return 1;
}

int receive_getCode(lua_State* L) {
    return receiveGetter(L, "VelkNetDataReceive:getCode",
                         [L](VelkNetDataReceive* self) { lua_pushnumber(L, self->getCode()); });
}

int receive_getIsCompress(lua_State* L) {
    return receiveGetter(L, "VelkNetDataReceive:getIsCompress",
                         [L](VelkNetDataReceive* self) { lua_pushboolean(L, self->getIsCompress()); });
}

// Texts go out with their full length: a payload may hold zero bytes.
int receive_getMsg(lua_State* L) {
    return receiveGetter(L, "VelkNetDataReceive:getMsg", [L](VelkNetDataReceive* self) {
        lua_pushlstring(L, self->getMsg().data(), self->getMsg().size());
    });
}

int receive_getCallBack(lua_State* L) {
    return receiveGetter(L, "VelkNetDataReceive:getCallBack", [L](VelkNetDataReceive* self) {
        lua_pushlstring(L, self->getCallBack().data(), self->getCallBack().size());
    });
}

int receive_getData(lua_State* L) {
    return receiveGetter(L, "VelkNetDataReceive:getData", [L](VelkNetDataReceive* self) {
        lua_pushlstring(L, self->getData().data(), self->getData().size());
    });
}

} // namespace

int register_all_VelkNetData(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "cc.Ref");
    tolua_usertype(L, "VelkNetDataSend");
    tolua_usertype(L, "VelkNetDataReceive");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);

    tolua_cclass(L, "VelkNetDataSend", "VelkNetDataSend", "cc.Ref", nullptr);
    tolua_beginmodule(L, "VelkNetDataSend");
    tolua_function(L, "new", send_constructor);
    tolua_function(L, "convert2chars", send_convert2chars);
    tolua_endmodule(L);
    kiln::registerLuaType<VelkNetDataSend>("VelkNetDataSend", "VelkNetDataSend");

    tolua_cclass(L, "VelkNetDataReceive", "VelkNetDataReceive", "cc.Ref", nullptr);
    tolua_beginmodule(L, "VelkNetDataReceive");
    tolua_function(L, "new", receive_constructor);
    tolua_function(L, "getCode", receive_getCode);
    tolua_function(L, "getIsCompress", receive_getIsCompress);
    tolua_function(L, "getMsg", receive_getMsg);
    tolua_function(L, "getCallBack", receive_getCallBack);
    tolua_function(L, "getData", receive_getData);
    tolua_endmodule(L);
    kiln::registerLuaType<VelkNetDataReceive>("VelkNetDataReceive", "VelkNetDataReceive");

    tolua_endmodule(L);
    return 0;
}
