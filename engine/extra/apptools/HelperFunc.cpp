/*
 * Reads whole files for the Lua host, deciphering them with XXTEA when they start with the script
 * sign. The native getFileData loads the file through FileUtils, takes the key and sign from the
 * running Lua stack, and then either copies the bytes or strips the sign and deciphers the rest.
 * The Lua overload wraps it, pushes the result as one string and frees the buffer.
 */
#include "extra/apptools/HelperFunc.h"

#include <cstring>
#include <new>

extern "C" {
#include <lua.h>
}

#include "core/Data.h"
#include "platform/FileUtils.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/xxtea.h"

namespace kiln {

unsigned char* HelperFunc::getFileData(const char* fileName, const char* mode, unsigned long* size) {
    if (size) {
        *size = 0;
    }
    if (!fileName || !*fileName) {
        return nullptr;
    }
    // The key and sign live on the Lua stack, so without an engine nothing is read at all, not
    // even a file that is not ciphered.
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack) {
        return nullptr;
    }
    Data data = FileUtils::getInstance()->getDataFromFile(fileName);
    if (data.isNull() || data.getSize() <= 0) {
        return nullptr;
    }
    const auto length = static_cast<size_t>(data.getSize());
    int keyLength = 0;
    int signLength = 0;
    const char* key = stack->getXXTEAKey(&keyLength);
    const char* sign = stack->getXXTEASign(&signLength);
    size_t skip = 0;
    bool decipher = key && sign;
    // With a non-empty sign, only files starting with it are deciphered, and the sign is skipped:
    // a 4-byte sign on a 100-byte file leaves 96 bytes for XXTEA. A key with an empty sign
    // deciphers every file from its first byte.
    if (decipher && signLength > 0) {
        decipher = length >= static_cast<size_t>(signLength) &&
                   std::memcmp(data.getBytes(), sign, static_cast<size_t>(signLength)) == 0;
        skip = static_cast<size_t>(signLength);
    }
    if (!decipher) {
        // A plain file is still copied into a new buffer, so callers delete[] every result the
        // same way.
        auto* copy = new (std::nothrow) unsigned char[length];
        if (!copy) {
            return nullptr;
        }
        std::memcpy(copy, data.getBytes(), length);
        if (size) {
            *size = length;
        }
        return copy;
    }
    uint32_t plainLength = 0;
    unsigned char* plain = xxtea_decrypt(data.getBytes() + skip, static_cast<uint32_t>(length - skip),
                                         reinterpret_cast<const unsigned char*>(key),
                                         static_cast<uint32_t>(keyLength), &plainLength);
    if (!plain || plainLength == 0) {
        delete[] plain;
        return nullptr;
    }
    if (size) {
        *size = plainLength;
    }
    return plain;
}

void HelperFunc::getFileData(lua_State* L, const char* fileName) {
    unsigned long size = 0;
    unsigned char* bytes = getFileData(fileName, "rb", &size);
    // Clears the stack first so the caller sees exactly one value.
    lua_settop(L, 0);
    if (bytes && size > 0) {
        lua_pushlstring(L, reinterpret_cast<const char*>(bytes), size);
    } else {
        lua_pushnil(L);
    }
    delete[] bytes;
}

} // namespace kiln
