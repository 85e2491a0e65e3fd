/*
 * Finds, deciphers and compiles Lua scripts. kiln_lua_loader turns a required module name into a
 * relative path, tries each package.path entry for a .luac and then a .lua file, and passes the
 * bytes to LuaStack::luaLoadBuffer. That function deciphers a buffer with xxtea only when
 * deciphering is on and the buffer starts with the stack's sign, then compiles it through
 * LuaChunkFormat. luaLoadChunksFromZIP reads an archive the same way and stores each compiled
 * entry in package.preload.
 */
#include "scripting/lua-bindings/manual/host/LuaLoader.h"

#include <cstring>
#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/Data.h"
#include "core/Log.h"
#include "platform/FileUtils.h"
#include "platform/ZipFile.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaChunkFormat.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/xxtea.h"

namespace kiln {

namespace {

const char* BYTECODE_FILE_EXT = ".luac";
const char* NOT_BYTECODE_FILE_EXT = ".lua";

// The module name as a relative file name without extension.
std::string moduleFileName(std::string name) {
    // The last ".luac" anywhere in the name cuts off the rest, while ".lua" is removed only as a
    // suffix. Dots become slashes only afterwards, so the extension's dot is never converted.
    // Example: "ui.main.lua" gives "ui/main".
    size_t luac = name.rfind(BYTECODE_FILE_EXT);
    if (luac != std::string::npos) {
        name = name.substr(0, luac);
    } else if (name.size() >= 4 && name.compare(name.size() - 4, 4, NOT_BYTECODE_FILE_EXT) == 0) {
        name.resize(name.size() - 4);
    }
    for (char& c : name) {
        if (c == '.') {
            c = '/';
        }
    }
    return name;
}

// Finds and reads the module's file; answers false when no candidate exists.
bool findModule(const std::string& name, const std::string& searchPath, std::string* chunkName, Data* data) {
    FileUtils* utils = FileUtils::getInstance();
    size_t begin = 0;
    // The ';'-separated entries are tried in order. Each drops a leading "./", and everything from
    // "?.lua" on is replaced by the name plus an extension. The first file that exists wins, and
    // .luac is tried before .lua. Example: "./?.lua;scripts/?.lua" with "ui/main" tries
    // ui/main.luac, ui/main.lua, then scripts/ui/main.luac and scripts/ui/main.lua.
    do {
        size_t next = searchPath.find(';', begin);
        std::string entry = searchPath.substr(begin, next == std::string::npos ? std::string::npos : next - begin);
        if (entry.compare(0, 2, "./") == 0) {
            entry = entry.substr(2);
        }
        size_t mark = entry.find("?.lua");
        std::string prefix = mark == std::string::npos ? entry : entry.substr(0, mark);
        for (const char* ext : {BYTECODE_FILE_EXT, NOT_BYTECODE_FILE_EXT}) {
            std::string candidate = prefix + name + ext;
            if (utils->isFileExist(candidate)) {
                *chunkName = candidate;
                *data = utils->getDataFromFile(candidate);
                return true;
            }
        }
        // An empty path still makes one pass with an empty prefix, trying the bare name; a
        // trailing ';' ends the loop without an extra empty entry.
        if (next == std::string::npos) {
            break;
        }
        begin = next + 1;
    } while (begin < searchPath.size());
    return false;
}

// False when there is no sign, its length is not positive or the buffer is shorter than it, so
// memcmp never reads past either buffer.
bool startsWithSign(const unsigned char* bytes, size_t size, const char* sign, int signLength) {
    return sign && signLength > 0 && size >= static_cast<size_t>(signLength) &&
           std::memcmp(bytes, sign, static_cast<size_t>(signLength)) == 0;
}

} // namespace

// Loading itself is protected inside Lua (a failure is a status and a
// message, never a jump), so it may run while C++ objects live; the other
// messages are pushed once they are gone.
int LuaStack::luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(chunk);
    size_t size = chunkSize > 0 ? static_cast<size_t>(chunkSize) : 0;
    // Unsigned buffers, and all buffers while deciphering is off, are compiled as they are; a
    // negative size counts as zero bytes.
    if (!_decipherEnabled || !startsWithSign(bytes, size, _sign, _signLength)) {
        return LuaChunkFormat::load(L, chunk, size, chunkName);
    }
    int status = 0;
    bool deciphered = false;
    {
        uint32_t plainLength = 0;
        std::unique_ptr<unsigned char[]> plain(
            xxtea_decrypt(bytes + _signLength, static_cast<uint32_t>(size - static_cast<size_t>(_signLength)),
                          reinterpret_cast<const unsigned char*>(_scriptKey),
                          static_cast<uint32_t>(_scriptKeyLength), &plainLength));
        if (plain) {
            deciphered = true;
            status = LuaChunkFormat::load(L, reinterpret_cast<const char*>(plain.get()), plainLength, chunkName);
        }
    }
    if (!deciphered) {
        // A damaged or wrongly keyed script must not pass as an empty one.
        log("cannot decipher script %s", chunkName ? chunkName : "?");
        lua_pushfstring(L, "%s: cannot decipher script", chunkName ? chunkName : "?");
        // Reported like a syntax error from a Lua load, with the message on the stack, so
        // require's loader returns that message as its result.
        return LUA_ERRSYNTAX;
    }
    return status;
}

namespace {
// One script of a zip going into package.preload, run guarded (the archive's
// C++ objects are alive meanwhile).
struct PreloadEntry {
    LuaStack* stack;
    const std::string* name;
    const unsigned char* bytes;
    ssize_t size;
};

// Stores the compiled chunk in package.preload under the archive's file name exactly as listed,
// and drops the message of a failed load. The stack returns to its starting height before the
// single true is pushed.
void preloadEntry(lua_State* L, const PreloadEntry& entry) {
    int top = lua_gettop(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    if (entry.stack->luaLoadBuffer(L, reinterpret_cast<const char*>(entry.bytes), static_cast<int>(entry.size),
                                   entry.name->c_str()) == 0) {
        lua_setfield(L, -2, entry.name->c_str());
    }
    lua_settop(L, top);
    // The guarded run's one value.
    lua_pushboolean(L, 1);
}
} // namespace

int LuaStack::luaLoadChunksFromZIP(lua_State* L) {
    if (lua_gettop(L) < 1) {
        return 0;
    }
    // Numbers pass this test too, since lua_isstring accepts them.
    if (!lua_isstring(L, -1)) {
        // A value without a string form names no archive.
        lua_settop(L, 0);
        lua_pushboolean(L, 0);
        return 1;
    }
    // The name stays on the stack (the C++ side reads it from there).
    lua_pushvalue(L, -1);
    lua_replace(L, 1);
    lua_settop(L, 1);
    const char* zipName = lua_tostring(L, 1);
    return kiln::bind::run(L, "LuaLoadChunksFromZIP", [&](kiln::bind::BindError& err) -> int {
        bool loaded = false;
        {
            FileUtils* utils = FileUtils::getInstance();
            Data file = utils->getDataFromFile(utils->fullPathForFilename(zipName));
            std::unique_ptr<unsigned char[]> plain;
            const unsigned char* archive = file.getBytes();
            size_t archiveSize = file.getSize();
            // A failed decipher leaves archive null, so no zip is created and the file is logged
            // as not an archive.
            if (!file.isNull() && archiveSize > 0 && _decipherEnabled &&
                startsWithSign(archive, archiveSize, _sign, _signLength)) {
                uint32_t plainLength = 0;
                plain.reset(xxtea_decrypt(archive + _signLength,
                                          static_cast<uint32_t>(archiveSize - static_cast<size_t>(_signLength)),
                                          reinterpret_cast<const unsigned char*>(_scriptKey),
                                          static_cast<uint32_t>(_scriptKeyLength), &plainLength));
                archive = plain.get();
                archiveSize = plainLength;
            }
            // Declared after file and plain, so it is destroyed before the buffers it was built
            // from.
            std::unique_ptr<ZipFile> zip(
                !file.isNull() && archive && archiveSize > 0
                    ? ZipFile::createWithBuffer(archive, static_cast<unsigned long>(archiveSize))
                    : nullptr);
            if (zip) {
                // True once the archive opens, even if every entry is then skipped.
                loaded = true;
                for (std::string entry = zip->getFirstFilename(); !entry.empty(); entry = zip->getNextFilename()) {
                    ssize_t entrySize = 0;
                    std::unique_ptr<unsigned char[], void (*)(unsigned char*)> bytes(
                        zip->getFileData(entry, &entrySize), [](unsigned char* p) { std::free(p); });
                    if (!bytes || entrySize <= 0) {
                        continue;
                    }
                    PreloadEntry job{this, &entry, bytes.get(), entrySize};
                    if (!kiln::bind::pushGuardedBy(L, err, [&](lua_State* s) { preloadEntry(s, job); })) {
                        // A failed guarded run ends the whole load with -1 and leaves the later
                        // entries unloaded.
                        return -1;
                    }
                    // Removes the true that preloadEntry pushed.
                    lua_pop(L, 1);
                }
            } else if (!file.isNull() && file.getSize() > 0) {
                log("LuaLoadChunksFromZIP: %s is not a script archive", zipName);
            }
        }
        lua_pushboolean(L, loaded ? 1 : 0);
        return 1;
    });
}

} // namespace kiln

extern "C" int kiln_lua_loader(lua_State* L) {
    const char* requested = luaL_checkstring(L, 1);
    // package.path is read before any C++ object exists (reading a global
    // may run the globals' metamethods); it stays on the stack meanwhile.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    // A non-string path gives null, which becomes an empty search path.
    const char* path = lua_tostring(L, -1);
    int top = lua_gettop(L);
    int status = -1;
    {
        std::string name = kiln::moduleFileName(requested);
        std::string searchPath = path ? path : "";
        std::string chunkName;
        kiln::Data data;
        if (kiln::findModule(name, searchPath, &chunkName, &data)) {
            status = kiln::LuaEngine::getInstance()->getLuaStack()->luaLoadBuffer(
                L, reinterpret_cast<const char*>(data.getBytes()), static_cast<int>(data.getSize()),
                chunkName.c_str());
        }
    }
    if (status == -1) {
        // Drops package and path, leaving the stack as it was on entry, and returns nothing.
        lua_settop(L, top - 2);
        return 0;
    }
    // The loaded chunk (or the load error) is the result.
    lua_replace(L, top - 1);
    lua_settop(L, top - 1);
    return 1;
}
