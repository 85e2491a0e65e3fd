#include "tarn/lua-modules/AesHelperModule.h"

#include <string>

extern "C" {
#include <lua.h>
#include <lauxlib.h>
}
#include <tolua++.h>

#include "tarn/common/AesHelper.h"

namespace {

using kiln::AesHelper;

// The error of a refused input, raised after every C++ object is gone.
const char* kTooLongPlain = "AesHelper: the text is longer than 4096 bytes";
const char* kTooLongCipher = "AesHelper: the cipher text decodes to more than 10240 bytes";

int getInstance(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "AesHelper", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'getInstance'.", &err);
        return 0;
    }
    tolua_pushusertype(L, AesHelper::getInstance(), "AesHelper");
    return 1;
}

// Shared body of the two methods: `encrypt` picks the direction.
int transform(lua_State* L, bool encrypt) {
    const char* name = encrypt ? "aesEncrypt" : "aesUncrypt";
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "AesHelper", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err)) {
        lua_pushfstring(L, "#ferror in function '%s'.", name);
        // tolua_error keeps the message pointer only while it raises.
        const char* message = lua_tostring(L, -1);
        tolua_error(L, message, &err);
        return 0;
    }
    auto* helper = static_cast<AesHelper*>(tolua_tousertype(L, 1, nullptr));
    if (!helper) {
        return luaL_error(L, "invalid 'self' in function '%s'", name);
    }
    const char* input = tolua_tostring(L, 2, nullptr);
    bool ok = false;
    {
        std::string result;
        ok = encrypt ? helper->aesEncrypt(input ? input : "", &result)
                     : helper->aesUncrypt(input ? input : "", &result);
        if (ok) {
            // Texts reach the script as zero-terminated texts.
            lua_pushstring(L, result.c_str());
        }
    }
    if (!ok) {
        return luaL_error(L, "%s", encrypt ? kTooLongPlain : kTooLongCipher);
    }
    return 1;
}

int aesEncrypt(lua_State* L) {
    return transform(L, true);
}

int aesUncrypt(lua_State* L) {
    return transform(L, false);
}

} // namespace

int tolua_MyLuaModule_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "AesHelper");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "AesHelper", "AesHelper", "", nullptr);
    tolua_beginmodule(L, "AesHelper");
    tolua_function(L, "getInstance", getInstance);
    tolua_function(L, "aesEncrypt", aesEncrypt);
    tolua_function(L, "aesUncrypt", aesUncrypt);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
