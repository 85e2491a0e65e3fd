// Entry point of the hand-written additions to the "cc" class tables, and the
// file and user-default additions.
#include <string>

#include "platform/FileUtils.h"
#include "platform/LegacyString.h"
#include "platform/UserDefault.h"
#include "scripting/lua-bindings/manual/cc/LuaActionsManual.h"
#include "scripting/lua-bindings/manual/cc/LuaCoreManual.h"
#include "scripting/lua-bindings/manual/cc/LuaLabelManual.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"

namespace {

using kiln::bind::BindError;
using kiln::bind::kCountManual;

// The whole text of a file (resolved through the search paths), up to its
// first zero byte; the empty string for a file that cannot be read.
int fileUtilsGetStringFromFile(lua_State* L) {
    return kiln::bind::framed(L, [&](BindError& err) -> int {
        int argc = lua_gettop(L) - 1;
        kiln::LegacyString* text = nullptr;
        {
            // The name is gone before the text is pushed.
            std::string name;
            if (argc != 1 || !luaval_to_std_string(L, 2, &name)) {
                return err.count("cc.FileUtils:getStringFromFile", argc, 1, kCountManual);
            }
            auto* files = kiln::FileUtils::getInstance();
            text = kiln::LegacyString::createWithContentsOfFile(files->fullPathForFilename(name));
        }
        lua_pushstring(L, text ? text->getCString() : "");
        return 1;
    });
}

// The user defaults as a plain typed object: they are not reference counted.
int userDefaultGetInstance(lua_State* L) {
    return kiln::bind::framed(L, [&](BindError& err) -> int {
        int argc = lua_gettop(L) - 1;
        if (argc != 0) {
            return err.count("cc.UserDefault:getInstance", argc, 0, kCountManual);
        }
        kiln::bind::pushObject<kiln::UserDefault>(L, "cc.UserDefault", kiln::UserDefault::getInstance());
        return 1;
    });
}

const luaL_Reg kFileUtilsAdditions[] = {{"getStringFromFile", fileUtilsGetStringFromFile}, {nullptr, nullptr}};
const luaL_Reg kUserDefaultAdditions[] = {{"getInstance", userDefaultGetInstance}, {nullptr, nullptr}};

} // namespace

namespace kiln::manual {

void registerFileAdditions(lua_State* L) {
    bind::addFunctions(L, "cc.FileUtils", kFileUtilsAdditions);
    bind::addFunctions(L, "cc.UserDefault", kUserDefaultAdditions);
}

} // namespace kiln::manual

// Runs once per Lua state, after the generated "cc" module: a class table
// that is missing is skipped, the others still get their additions.
int register_all_kiln_manual(lua_State* L) {
    if (!L) {
        return 0;
    }
    int top = lua_gettop(L);
    kiln::manual::registerNodeAdditions(L);
    kiln::manual::registerLayerAdditions(L);
    kiln::manual::registerFileAdditions(L);
    kiln::manual::registerListenerAdditions(L);
    kiln::manual::registerActionAdditions(L);
    kiln::manual::registerMenuAdditions(L);
    kiln::manual::registerSchedulerAdditions(L);
    kiln::manual::registerDrawingAdditions(L);
    kiln::manual::registerCoreAdditions(L);
    kiln::manual::registerLabelAdditions(L);
    kiln::manual::registerParticleAdditions(L);
    kiln::manual::registerTileMapAdditions(L);
    lua_settop(L, top);
    return 0;
}
