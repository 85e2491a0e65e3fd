/*
 * Wraps OpenSSL for AES-256-ECB and MD5, and the local base64 and XXTEA code, for native callers
 * and Lua bindings. The native functions check their buffers and answer 0 or false on failure.
 * Each Lua wrapper sizes its own buffer, calls the native function and ends in pushResult, which
 * leaves exactly one string or nil on the stack. Key copies and cipher buffers are wiped with
 * OPENSSL_cleanse once used.
 */
#include "extra/crypto/Crypto.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <openssl/evp.h>

extern "C" {
#include <lua.h>
}

#include "extra/crypto/Base64Codec.h"
#include "scripting/lua-bindings/manual/host/xxtea.h"

namespace kiln::extra {
namespace {

// Lets unique_ptr free the OpenSSL contexts on every return path.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Replaces the binding's values with one result.
void pushResult(lua_State* L, const void* bytes, size_t length) {
    // Drops all arguments first, so the binding returns one value whatever was passed in.
    lua_settop(L, 0);
    if (bytes) {
        lua_pushlstring(L, static_cast<const char*>(bytes), length);
    } else {
        lua_pushnil(L);
    }
}

} // namespace

int Crypto::cryptAES256(bool isDecrypt, const unsigned char* input, int inputLength, unsigned char* output,
                        int outputBufferLength, const unsigned char* key, int keyLength) {
    if (inputLength < 0 || (inputLength > 0 && !input) || !output || outputBufferLength <= 0) {
        return 0;
    }
    // Any key becomes exactly 32 bytes: a 5-byte key is followed by 27 zeros, a 40-byte key loses
    // its last 8, and a null key gives all zeros.
    unsigned char keyBuffer[32] = {};
    if (key && keyLength > 0) {
        std::memcpy(keyBuffer, key, static_cast<size_t>(keyLength < 32 ? keyLength : 32));
    }
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    // Sized for the input plus one 16-byte padding block.
    std::vector<unsigned char> buffer(static_cast<size_t>(inputLength) + 16);
    int produced = 0;
    int last = 0;
    // The chain stops at the first failing step; encrypting 5 bytes yields one 16-byte block, and
    // encrypting 32 bytes yields 48.
    bool ok = context &&
              EVP_CipherInit_ex(context.get(), EVP_aes_256_ecb(), nullptr, keyBuffer, nullptr, isDecrypt ? 0 : 1) == 1 &&
              EVP_CIPHER_CTX_set_padding(context.get(), 1) == 1 &&
              EVP_CipherUpdate(context.get(), buffer.data(), &produced, input, inputLength) == 1 &&
              EVP_CipherFinal_ex(context.get(), buffer.data() + produced, &last) == 1;
    OPENSSL_cleanse(keyBuffer, sizeof(keyBuffer));
    int length = produced + last;
    // One spare byte is demanded so that the zero fill below leaves a terminator after the result:
    // 16 result bytes need a buffer of 17.
    if (!ok || length + 1 > outputBufferLength) {
        OPENSSL_cleanse(buffer.data(), buffer.size());
        return 0;
    }
    // Zeroes the whole buffer before copying, so stale bytes never follow the result.
    std::memset(output, 0, static_cast<size_t>(outputBufferLength));
    std::memcpy(output, buffer.data(), static_cast<size_t>(length));
    OPENSSL_cleanse(buffer.data(), buffer.size());
    return length;
}

int Crypto::encodeBase64(const char* input, int inputLength, char* output, int outputBufferLength) {
    if (inputLength < 0 || (inputLength > 0 && !input) || !output ||
        outputBufferLength < Base64encode_len(inputLength)) {
        return 0;
    }
    return Base64encode(output, input, inputLength);
}

void Crypto::MD5(const void* input, int inputLength, unsigned char* output) {
    unsigned int size = 0;
    // A non-positive length digests the empty input instead of reading through the pointer; output
    // must hold 16 bytes.
    EVP_Digest(inputLength > 0 ? input : "", static_cast<size_t>(inputLength > 0 ? inputLength : 0), output, &size,
               EVP_md5(), nullptr);
}

bool Crypto::MD5File(const char* path, unsigned char* output) {
    if (!path || !output) {
        return false;
    }
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) == 1;
    unsigned char block[1024];
    // Reads 1024-byte blocks until a short read, which marks either end of file or an error.
    while (ok) {
        size_t n = std::fread(block, 1, sizeof(block), file);
        if (n > 0 && EVP_DigestUpdate(context.get(), block, n) != 1) {
            ok = false;
        }
        if (n < sizeof(block)) {
            // A read error (a folder, a vanished device) is no digest.
            ok = ok && !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    unsigned char digest[16];
    unsigned int size = 0;
    // When creating or initialising the context failed, ok is already false, so the digest is
    // never finished on a null context.
    if (!ok || EVP_DigestFinal_ex(context.get(), digest, &size) != 1) {
        return false;
    }
    std::memcpy(output, digest, sizeof(digest));
    return true;
}

char* Crypto::bin2hex(const unsigned char* input, int inputLength) {
    static const char kDigits[] = "0123456789abcdef";
    if (inputLength < 0) {
        inputLength = 0;
    }
    // The trailing () zero-fills the text, which leaves the terminator in place; each byte gives
    // two digits, high nibble first, so 0xA3 becomes "a3".
    char* text = new char[static_cast<size_t>(inputLength) * 2 + 1]();
    for (int i = 0; i < inputLength; ++i) {
        text[i * 2] = kDigits[input[i] >> 4];
        text[i * 2 + 1] = kDigits[input[i] & 0x0F];
    }
    return text;
}

void Crypto::cryptAES256Lua(lua_State* L, bool isDecrypt, const char* input, int inputLength, const char* key,
                            int keyLength) {
    if (inputLength < 0) {
        inputLength = 0;
    }
    // Room for the input, one padding block and the spare byte that cryptAES256 demands.
    std::vector<unsigned char> output(static_cast<size_t>(inputLength) + 32);
    int length = cryptAES256(isDecrypt, reinterpret_cast<const unsigned char*>(input), inputLength, output.data(),
                             static_cast<int>(output.size()), reinterpret_cast<const unsigned char*>(key),
                             keyLength);
    // A zero length, from a failure or an empty result, becomes nil.
    pushResult(L, length >= 1 ? output.data() : nullptr, static_cast<size_t>(length));
    OPENSSL_cleanse(output.data(), output.size());
}

static void xxteaLua(lua_State* L, bool decrypt, const char* data, int dataLength, const char* key, int keyLength) {
    // Empty data or an empty key gives nil without calling XXTEA.
    if (!data || dataLength <= 0 || !key || keyLength <= 0) {
        pushResult(L, nullptr, 0);
        return;
    }
    uint32_t length = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key);
    unsigned char* result =
        decrypt ? xxtea_decrypt(bytes, static_cast<uint32_t>(dataLength), keyBytes, static_cast<uint32_t>(keyLength),
                                &length)
                : xxtea_encrypt(bytes, static_cast<uint32_t>(dataLength), keyBytes, static_cast<uint32_t>(keyLength),
                                &length);
    pushResult(L, result && length > 0 ? result : nullptr, length);
    // The XXTEA result is a new buffer owned here; it is freed once lua_pushlstring has copied it.
    delete[] result;
}

void Crypto::encryptXXTEALua(lua_State* L, const char* plaintext, int plaintextLength, const char* key,
                             int keyLength) {
    xxteaLua(L, false, plaintext, plaintextLength, key, keyLength);
}

void Crypto::decryptXXTEALua(lua_State* L, const char* ciphertext, int ciphertextLength, const char* key,
                             int keyLength) {
    xxteaLua(L, true, ciphertext, ciphertextLength, key, keyLength);
}

void Crypto::encodingBase64Lua(lua_State* L, bool isDecoding, const char* input, int inputLength) {
    if (!input || inputLength < 0) {
        inputLength = 0;
    }
    int size = isDecoding ? Base64decode_len(input, inputLength) : Base64encode_len(inputLength);
    std::vector<char> buffer(static_cast<size_t>(size));
    int length = isDecoding ? Base64decode(buffer.data(), input, inputLength)
                            : Base64encode(buffer.data(), input ? input : "", inputLength) - 1;
    // An empty result, for example from empty input, becomes nil rather than an empty string.
    pushResult(L, length > 0 ? buffer.data() : nullptr, static_cast<size_t>(length > 0 ? length : 0));
}

void Crypto::MD5Lua(lua_State* L, const char* input, int inputLength, bool isRawOutput) {
    unsigned char digest[16];
    // Null input is digested as empty, whatever length was given.
    MD5(input ? input : "", input ? inputLength : 0, digest);
    if (isRawOutput) {
        pushResult(L, digest, sizeof(digest));
        return;
    }
    std::unique_ptr<char[]> hex(bin2hex(digest, sizeof(digest)));
    // Only the 32 digits are pushed, not the terminator from bin2hex.
    pushResult(L, hex.get(), 32);
}

void Crypto::MD5FileLua(lua_State* L, const char* path) {
    unsigned char digest[16];
    if (!MD5File(path, digest)) {
        pushResult(L, nullptr, 0);
        return;
    }
    std::unique_ptr<char[]> hex(bin2hex(digest, sizeof(digest)));
    pushResult(L, hex.get(), 32);
}

} // namespace kiln::extra
