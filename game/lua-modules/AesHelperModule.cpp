/*
 * Exposes the shared AesHelper to Lua as a class with getInstance, aesEncrypt and aesUncrypt. Each
 * entry point runs inside kiln::bind::run, which hands it the error object, and argument checks
 * use tolua++ error records. The two cipher directions share one body: it checks self and the
 * text, calls the helper, and pushes the helper's output back as a string.
 */
#include "tarn/lua-modules/AesHelperModule.h"

#include <string>

extern "C" {
#include <lua.h>
#include <lauxlib.h>
}
#include <tolua++.h>

#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "tarn/common/AesHelper.h"

namespace {

using kiln::AesHelper;

// The error of a refused input.
const char* kTooLongPlain = "AesHelper: the text is longer than 4096 bytes";
const char* kTooLongCipher = "AesHelper: the cipher text decodes to more than 10240 bytes";

// Both functions raise their errors through the binding frame, once the
// texts they made are gone; tolua++'s argument errors keep their texts.
int getInstance(lua_State* L) {
    return kiln::bind::run(L, "getInstance", [&](kiln::bind::BindError& err) -> int {
        tolua_Error record;
        // Called as AesHelper:getInstance(), so position 1 must be the class table itself and
        // nothing may follow it.
        if (!tolua_isusertable(L, 1, "AesHelper", 0, &record) || !tolua_isnoobj(L, 2, &record)) {
            return err.toluaError("#ferror in function 'getInstance'.", record);
        }
        tolua_pushusertype(L, AesHelper::getInstance(), "AesHelper");
        return 1;
    });
}

// Shared body of the two methods: `encrypt` picks the direction.
int transform(lua_State* L, bool encrypt) {
    const char* name = encrypt ? "aesEncrypt" : "aesUncrypt";
    return kiln::bind::run(L, name, [&](kiln::bind::BindError& err) -> int {
        tolua_Error record;
        if (!tolua_isusertype(L, 1, "AesHelper", 0, &record) || !tolua_isstring(L, 2, 0, &record) ||
            !tolua_isnoobj(L, 3, &record)) {
            return err.toluaError(encrypt ? "#ferror in function 'aesEncrypt'." : "#ferror in function 'aesUncrypt'.",
                                  record);
        }
        auto* helper = static_cast<AesHelper*>(tolua_tousertype(L, 1, nullptr));
        if (!helper) {
            // A null self pointer is reported as a bad self rather than used.
            return err.badSelf(name);
        }
        const char* input = tolua_tostring(L, 2, nullptr);
        std::string result;
        // A null text from tolua_tostring, as for a nil argument, reaches the helper as the empty
        // text.
        bool ok = encrypt ? helper->aesEncrypt(input ? input : "", &result)
                          : helper->aesUncrypt(input ? input : "", &result);
        // When the helper answers false, the script gets the error text for that direction and no
        // partial result.
        if (!ok) {
            return err.message(encrypt ? kTooLongPlain : kTooLongCipher);
        }
        // Texts reach the script as zero-terminated texts.
        return kiln::bind::resultBy<true>(L, err, [&](lua_State* s) { lua_pushstring(s, result.c_str()); });
    });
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
    // The outer module opens the global table and the inner one, under the class name, receives
    // the three functions; the two endmodule calls close them in reverse order.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "AesHelper", "AesHelper", "", nullptr);
    tolua_beginmodule(L, "AesHelper");
    kiln::bind::function(L, "getInstance", getInstance);
    kiln::bind::function(L, "aesEncrypt", aesEncrypt);
    kiln::bind::function(L, "aesUncrypt", aesUncrypt);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
