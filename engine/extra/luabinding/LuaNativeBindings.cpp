// cc.Native: class functions called on the class table (arguments from the
// second position); nothing raises.
#include <typeinfo>

#include "extra/luabinding/LuaExtraArgs.h"
#include "extra/luabinding/LuaExtraBindings.h"
#include "extra/platform/Native.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace kiln::extra {
namespace {

namespace args = luaargs;

int showActivityIndicator(lua_State*) {
    Native::showActivityIndicator();
    return 0;
}

int hideActivityIndicator(lua_State*) {
    Native::hideActivityIndicator();
    return 0;
}

// Title and texts come from slots 2 to 4, because slot 1 holds the class table. Each is read
// through args::text.
int createAlert(lua_State* L) {
    Native::createAlert(args::text(L, 2), args::text(L, 3), args::text(L, 4));
    return 0;
}

// Pushes whatever addAlertButton returns, so every call reports one result.
int addAlertButton(lua_State* L) {
    bind::push(L, Native::addAlertButton(args::text(L, 2)));
    return 1;
}

int showAlert(lua_State* L) {
    // The function at slot 2 becomes a handle through toluafix_ref_function, and that handle is
    // what showAlertLua receives.
    Native::showAlertLua(toluafix_ref_function(L, 2, 0));
    return 0;
}

int cancelAlert(lua_State*) {
    Native::cancelAlert();
    return 0;
}

int getOpenUDID(lua_State* L) {
    bind::push(L, Native::getOpenUDID());
    return 1;
}

int openURL(lua_State* L) {
    Native::openURL(args::text(L, 2));
    return 0;
}

// Reads three text arguments from slots 2 to 4 and pushes the text returned from the native call
// as one result.
int getInputText(lua_State* L) {
    bind::push(L, Native::getInputText(args::text(L, 2), args::text(L, 3), args::text(L, 4)));
    return 1;
}

int getDeviceName(lua_State* L) {
    bind::push(L, Native::getDeviceName());
    return 1;
}

int vibrate(lua_State*) {
    Native::vibrate();
    return 0;
}

const luaL_Reg kNativeFunctions[] = {
    {"showActivityIndicator", showActivityIndicator},
    {"hideActivityIndicator", hideActivityIndicator},
    {"createAlert", createAlert},
    {"addAlertButton", addAlertButton},
    {"showAlert", showAlert},
    {"cancelAlert", cancelAlert},
    {"getOpenUDID", getOpenUDID},
    {"openURL", openURL},
    {"getInputText", getInputText},
    {"getDeviceName", getDeviceName},
    {"vibrate", vibrate},
    {nullptr, nullptr},
};

} // namespace

void registerNativeClass(lua_State* L) {
    // Registers under the plain name "Native", with no "cc." prefix and an empty base.
    // luaopen_kiln_extra_luabinding calls it while "cc" is open.
    bind::registerClass(L, "Native", "Native", "", kNativeFunctions, typeid(Native).name());
}

} // namespace kiln::extra
