#pragma once

struct lua_State;

namespace kiln::extra {

// Base64, MD5, AES-256 (ECB, PKCS#7) and XXTEA for native code and scripts.
// The functions ending in Lua replace the values of the calling binding on
// `L` with exactly one result (a string, or nil). Keys are never logged.
class Crypto {
public:
    static int getAES256KeyLength() { return 32; }

    // Encrypts (isDecrypt false) or decrypts with a 32-byte key buffer into
    // which `key` is copied (zero-padded, cut after 32 bytes). Answers the
    // result length, or 0 when the cipher fails or the result plus one byte
    // does not fit into `outputBufferLength` (the buffer is then left alone).
    static int cryptAES256(bool isDecrypt, const unsigned char* input, int inputLength, unsigned char* output,
                           int outputBufferLength, const unsigned char* key, int keyLength);

    // Writes base64 text and a zero; `outputBufferLength` must hold
    // Base64encode_len(inputLength) bytes (0 is answered otherwise).
    static int encodeBase64(const char* input, int inputLength, char* output, int outputBufferLength);

    // The 16-byte digest of all `inputLength` bytes.
    static void MD5(const void* input, int inputLength, unsigned char* output);
    // The digest of a file read in blocks; false (output untouched) when the
    // file cannot be opened or read.
    static bool MD5File(const char* path, unsigned char* output);

    // A new zero-terminated lower-case hex text of the bytes; delete[] it.
    static char* bin2hex(const unsigned char* input, int inputLength);

    static void cryptAES256Lua(lua_State* L, bool isDecrypt, const char* input, int inputLength, const char* key,
                               int keyLength);
    static void encryptXXTEALua(lua_State* L, const char* plaintext, int plaintextLength, const char* key,
                                int keyLength);
    static void decryptXXTEALua(lua_State* L, const char* ciphertext, int ciphertextLength, const char* key,
                                int keyLength);
    static void encodingBase64Lua(lua_State* L, bool isDecoding, const char* input, int inputLength);
    // Digests all `inputLength` bytes: raw 16 bytes or 32 hex digits.
    static void MD5Lua(lua_State* L, const char* input, int inputLength, bool isRawOutput);
    // The hex digest of a file; nil when it cannot be read.
    static void MD5FileLua(lua_State* L, const char* path);
};

} // namespace kiln::extra
