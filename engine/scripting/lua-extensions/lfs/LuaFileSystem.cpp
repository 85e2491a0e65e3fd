#include "scripting/lua-extensions/lfs/LuaFileSystem.h"

#include <sys/stat.h>

#include <cstring>

extern "C" {
#include <lua.h>

int luaopen_lfs(lua_State* L);
}

#include "scripting/lua-bindings/manual/host/LuaProtectedCalls.h"

// In Lua 5.1 the collector runs finalizers at any allocation, a push's too,
// and a finalizer may call lfs. Two things lfs reads across its own pushes
// are not its call's own: the permissions text, which it prints into one
// static buffer and pushes (the collector runs before the push copies it),
// and errno, which a failure reads a second time for its code after pushing
// the message. The functions below run the library's and then put back what
// a finalizer may have changed, from this call's own state.

namespace {

// Whether `message` names the error `code` as lfs words a failure: its
// strerror text alone, or at the end after ": ".
bool namesError(const char* message, size_t length, int code) {
    char buffer[256];
    const char* text = strerror_r(code, buffer, sizeof(buffer));
    const size_t size = std::strlen(text);
    if (size > length || std::memcmp(message + length - size, text, size) != 0) {
        return false;
    }
    return size == length || (length - size >= 2 && std::memcmp(message + length - size - 2, ": ", 2) == 0);
}

// A failure's answer (nil, message, code), the top `results` values: the
// message was made from the failure's errno before any push, the code read
// after them. A code the message does not name is a finalizer's: it is
// replaced by the one the message names.
void settleErrorCode(lua_State* L, int results) {
    if (results != 3 || !lua_isnil(L, -3) || lua_type(L, -2) != LUA_TSTRING || lua_type(L, -1) != LUA_TNUMBER) {
        return;
    }
    size_t length = 0;
    const char* message = lua_tolstring(L, -2, &length);
    if (namesError(message, length, static_cast<int>(lua_tointeger(L, -1)))) {
        return;
    }
    // glibc's error numbers stay below 256.
    for (int code = 1; code < 256; ++code) {
        if (namesError(message, length, code)) {
            lua_pop(L, 1);
            lua_pushinteger(L, code);
            return;
        }
    }
}

// The functions whose failures answer a code.
int settledFailure(lua_State* L) {
    const int results = kiln::bind::runUpvalueFunction(L, 1);
    settleErrorCode(L, results);
    return results;
}

// lfs's permissions text: read, write and execute for the owner, the group
// and others.
void permissionText(mode_t mode, char (&text)[10]) {
    static const mode_t kBits[9] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP, S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
    static const char kLetters[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i) {
        text[i] = (mode & kBits[i]) != 0 ? kLetters[i] : '-';
    }
    text[9] = '\0';
}

// attributes and symlinkattributes (upvalue 2: whether a link is stat'ed as
// itself): the permissions they answer, in the table or asked for alone,
// come from this call's own stat of the same path; everything else is the
// library's answer.
int settledAttributes(lua_State* L) {
    const int results = kiln::bind::runUpvalueFunction(L, 1);
    settleErrorCode(L, results);
    if (results != 1) {
        return results;
    }
    const bool table = lua_istable(L, -1);
    const bool alone = lua_type(L, 2) == LUA_TSTRING && std::strcmp(lua_tostring(L, 2), "permissions") == 0;
    const char* path = lua_tostring(L, 1);
    if ((!table && !alone) || !path) {
        return results;
    }
    struct stat info;
    const bool link = lua_toboolean(L, lua_upvalueindex(2)) != 0;
    if ((link ? lstat(path, &info) : stat(path, &info)) != 0) {
        // Gone since the library's stat: its answer stands.
        return results;
    }
    char text[10];
    permissionText(info.st_mode, text);
    if (table) {
        lua_pushliteral(L, "permissions");
        lua_pushstring(L, text);
        lua_rawset(L, -3);
    } else {
        lua_pop(L, 1);
        lua_pushstring(L, text);
    }
    return results;
}

} // namespace

int luaopen_file_system(lua_State* L) {
    luaopen_lfs(L);
    if (!lua_istable(L, -1)) {
        return 1;
    }
    const struct {
        const char* name;
        bool link;
    } attributes[] = {{"attributes", false}, {"symlinkattributes", true}};
    for (const auto& entry : attributes) {
        lua_getfield(L, -1, entry.name);
        if (lua_iscfunction(L, -1)) {
            lua_pushboolean(L, entry.link);
            lua_pushcclosure(L, settledAttributes, 2);
            lua_setfield(L, -2, entry.name);
        } else {
            lua_pop(L, 1);
        }
    }
    for (const char* name : {"currentdir", "link", "lock", "mkdir", "rmdir", "touch", "unlock"}) {
        lua_getfield(L, -1, name);
        if (lua_iscfunction(L, -1)) {
            lua_pushcclosure(L, settledFailure, 1);
            lua_setfield(L, -2, name);
        } else {
            lua_pop(L, 1);
        }
    }
    return 1;
}
