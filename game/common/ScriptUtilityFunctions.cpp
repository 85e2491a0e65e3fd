/*
 * Gives Lua three global functions for the download folder and search paths, plus the path check
 * that guards removals. createDownloadDir makes the folder that GameCommon names.
 * deleteDownloadDir removes a tree only when isInsideWritableFolder accepts the path.
 * addSearchPath adds a relative path under FileServer's write path to the file utilities. Each
 * function returns no value to a script that passes the wrong count or kind of arguments.
 */
#include "tarn/common/ScriptUtilityFunctions.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/Log.h"
#include "platform/FileUtils.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "tarn/common/FileServer.h"
#include "tarn/common/GameCommon.h"

namespace kiln {

namespace {

namespace fs = std::filesystem;

bool hasParentStep(const std::string& path) {
    // Whole path elements are compared: "a/../b" has a parent step, while "..b" and "a..b" do not.
    for (const auto& part : fs::path(path)) {
        if (part == "..") {
            return true;
        }
    }
    return false;
}

} // namespace

bool isInsideWritableFolder(const std::string& path) {
    std::string writable = FileUtils::getInstance()->getWritablePath();
    // Only absolute paths are considered; weakly_canonical would resolve a relative one against
    // the current directory.
    if (path.empty() || writable.empty() || path[0] != '/') {
        return false;
    }
    std::error_code error;
    // weakly_canonical resolves symbolic links, "." and ".." in the part that exists, so a link
    // inside the folder that points outside gives a target outside it.
    fs::path root = fs::weakly_canonical(fs::path(writable), error);
    if (error) {
        return false;
    }
    fs::path target = fs::weakly_canonical(fs::path(path), error);
    if (error) {
        return false;
    }
    root = root.lexically_normal();
    target = target.lexically_normal();
    auto rootIt = root.begin();
    auto targetIt = target.begin();
    // All of the folder's elements must match the start of the target: with folder "/data/app/",
    // "/data/app/tmpdir" passes, while "/data/apple/x" fails on "apple".
    for (; rootIt != root.end(); ++rootIt) {
        if (rootIt->empty()) {
            continue;  // the trailing separator of the folder
        }
        if (targetIt == target.end() || *rootIt != *targetIt) {
            return false;
        }
        ++targetIt;
    }
    // Something must remain below the folder itself.
    for (; targetIt != target.end(); ++targetIt) {
        if (!targetIt->empty()) {
            return true;
        }
    }
    // This is reached when the target is the folder itself, such as "/data/app", which is refused.
    return false;
}

} // namespace kiln

namespace {

int createDownloadDir(lua_State* L) {
    // Any argument makes the call return no value.
    if (lua_gettop(L) != 0) {
        return 0;
    }
    {
        std::string path = kiln::GameCommon::downloadDir();
        struct stat info;
        // The folder is created only when stat fails or finds something other than a folder; the
        // path is pushed whether or not mkdir succeeds.
        if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            // Owner-writable only: other users of the machine have no business here.
            mkdir(path.c_str(), 0755);
        }
        lua_pushstring(L, path.c_str());
    }
    return 1;
}

int deleteDownloadDir(lua_State* L) {
    if (lua_gettop(L) != 1 || !lua_isstring(L, 1)) {
        return 0;
    }
    std::string path = lua_tostring(L, 1);
    if (!kiln::isInsideWritableFolder(path)) {
        kiln::log("deleteDownloadDir: %s is not inside the writable folder; nothing removed", path.c_str());
        return 0;
    }
    std::error_code error;
    // Errors land in `error` and are ignored, so a failed removal ends silently.
    std::filesystem::remove_all(path, error);
    return 0;
}

int addSearchPath(lua_State* L) {
    if (lua_gettop(L) != 2 || !lua_isstring(L, 1)) {
        return 0;
    }
    std::string path = lua_tostring(L, 1);
    bool front = lua_toboolean(L, 2) != 0;
    // Absolute paths are dropped without a log line, unlike paths with "..".
    if (!path.empty() && path[0] == '/') {
        return 0;
    }
    if (kiln::hasParentStep(path)) {
        kiln::log("addSearchPath: %s leaves the writable folder; not added", path.c_str());
        return 0;
    }
    std::string writePath = kiln::FileServer::getShareInstance()->getWritePath();
    kiln::log("----writepath:%s--argo:%s---", writePath.c_str(), path.c_str());
    // The write path always ends in "/", so "res" becomes the writable folder followed by "res".
    kiln::FileUtils::getInstance()->addSearchPath(writePath + path, front);
    return 0;
}

} // namespace

int register_assetsmanager_test_sample(lua_State* L) {
    // Each function is pushed through the binding frame and then stored as a global under its own
    // name.
    for (const luaL_Reg& f : {luaL_Reg{"createDownloadDir", createDownloadDir},
                              luaL_Reg{"deleteDownloadDir", deleteDownloadDir},
                              luaL_Reg{"addSearchPath", addSearchPath}}) {
        kiln::bind::pushFunction(L, f.name, f.func);
        lua_setglobal(L, f.name);
    }
    return 0;
}
