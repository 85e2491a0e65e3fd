// cc.Crypto and cc.HelperFunc: class functions called on the class table, so
// their own arguments start at the second position.
#include <typeinfo>

#include "extra/apptools/HelperFunc.h"
#include "extra/crypto/Crypto.h"
#include "extra/luabinding/LuaExtraArgs.h"
#include "extra/luabinding/LuaExtraBindings.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

namespace kiln::extra {
namespace {

namespace args = luaargs;

int getAES256KeyLength(lua_State* L) {
    // One return value: the key length.
    lua_pushinteger(L, Crypto::getAES256KeyLength());
    return 1;
}

// (data, dataLength, key, keyLength): the lengths stay within their strings.
struct CipherArgs {
    const char* data;
    int dataLength;
    const char* key;
    int keyLength;
};

// Reads positions 2 to 5, since position 1 is the class table. Each length is clipped to its
// string: for the 6-byte "abcdef", a length of 10 gives 6, -3 gives 0 and a non-number gives 0, so
// the crypto calls never read past the Lua strings.
CipherArgs cipherArgs(lua_State* L) {
    size_t dataSize = 0;
    size_t keySize = 0;
    CipherArgs a{};
    a.data = args::text(L, 2, &dataSize);
    a.dataLength = args::lengthWithin(L, 3, dataSize);
    a.key = args::text(L, 4, &keySize);
    a.keyLength = args::lengthWithin(L, 5, keySize);
    return a;
}

int encryptAES256(lua_State* L) {
    CipherArgs a = cipherArgs(L);
    // The flag is false to encrypt and true to decrypt; the function returns the top of the stack,
    // which the crypto call is left to push.
    Crypto::cryptAES256Lua(L, false, a.data, a.dataLength, a.key, a.keyLength);
    return 1;
}

int decryptAES256(lua_State* L) {
    CipherArgs a = cipherArgs(L);
    Crypto::cryptAES256Lua(L, true, a.data, a.dataLength, a.key, a.keyLength);
    return 1;
}

int encryptXXTEA(lua_State* L) {
    CipherArgs a = cipherArgs(L);
    Crypto::encryptXXTEALua(L, a.data, a.dataLength, a.key, a.keyLength);
    return 1;
}

int decryptXXTEA(lua_State* L) {
    CipherArgs a = cipherArgs(L);
    Crypto::decryptXXTEALua(L, a.data, a.dataLength, a.key, a.keyLength);
    return 1;
}

int encodeBase64(lua_State* L) {
    size_t size = 0;
    const char* data = args::text(L, 2, &size);
    Crypto::encodingBase64Lua(L, false, data, args::lengthWithin(L, 3, size));
    return 1;
}

int decodeBase64(lua_State* L) {
    size_t size = 0;
    const char* text = args::text(L, 2, &size);
    // Decoding takes the whole string, with no length argument, unlike encodeBase64.
    Crypto::encodingBase64Lua(L, true, text, static_cast<int>(size));
    return 1;
}

int md5(lua_State* L) {
    size_t size = 0;
    const char* data = args::text(L, 2, &size);
    // The third argument is read as a boolean that defaults to false when absent.
    Crypto::MD5Lua(L, data, static_cast<int>(size), args::boolean(L, 3));
    return 1;
}

int md5File(lua_State* L) {
    Crypto::MD5FileLua(L, args::text(L, 2));
    return 1;
}

int getFileData(lua_State* L) {
    HelperFunc::getFileData(L, args::text(L, 2));
    return 1;
}

// Maps the Lua names to the functions above; the null pair ends the table, and the upper-case MD5
// names map to md5 and md5File.
const luaL_Reg kCryptoFunctions[] = {
    {"getAES256KeyLength", getAES256KeyLength},
    {"encryptAES256", encryptAES256},
    {"decryptAES256", decryptAES256},
    {"encryptXXTEA", encryptXXTEA},
    {"decryptXXTEA", decryptXXTEA},
    {"encodeBase64", encodeBase64},
    {"decodeBase64", decodeBase64},
    {"MD5", md5},
    {"MD5File", md5File},
    {nullptr, nullptr},
};

const luaL_Reg kHelperFunctions[] = {
    {"getFileData", getFileData},
    {nullptr, nullptr},
};

} // namespace

void registerCryptoClass(lua_State* L) {
    // Registers the table under "Crypto", keyed by the type name typeid gives for Crypto.
    bind::registerClass(L, "Crypto", "Crypto", "", kCryptoFunctions, typeid(Crypto).name());
}

void registerHelperFuncClass(lua_State* L) {
    bind::registerClass(L, "HelperFunc", "HelperFunc", "", kHelperFunctions, typeid(HelperFunc).name());
}

} // namespace kiln::extra
