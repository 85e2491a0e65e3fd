/*
 * Checks the digest, Base64, AES-256 and XXTEA helpers against known vectors, both through the
 * plain C++ calls and through the Lua variants that push their one result onto a lua_State. Raw
 * digests and ciphertexts are compared as lowercase hex made by Crypto::bin2hex. LuaState::result
 * reads the single pushed value and returns "<nil>" for nil. Between Lua calls, lua_settop(L, 0)
 * empties the stack so each result is checked alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "extra/crypto/Base64Codec.h"
#include "extra/crypto/Crypto.h"

namespace kiln::extra {
namespace {

// bin2hex returns a new[] buffer, which the unique_ptr<char[]> frees after it is copied into the
// string.
std::string hex(const unsigned char* bytes, size_t n) {
    std::unique_ptr<char[]> text(Crypto::bin2hex(bytes, static_cast<int>(n)));
    return text.get();
}

std::string hex(const std::string& bytes) {
    return hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Reads two hex digits per byte; a trailing odd digit is dropped, so "abc" gives one byte.
std::string unhex(const std::string& text) {
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// A Lua state for the functions that leave their result on the stack.
struct LuaState {
    lua_State* L = luaL_newstate();
    ~LuaState() { lua_close(L); }
    // The one result as bytes; "<nil>" for nil.
    std::string result() const {
        // Fails the test unless exactly one value is on the stack, so a call that pushes nothing
        // or pushes twice is caught.
        EXPECT_EQ(1, lua_gettop(L));
        if (lua_isnil(L, -1)) {
            return "<nil>";
        }
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        return std::string(s, n);
    }
};

TEST(CryptoTest, Md5MatchesPublishedDigestsOverWholeData) {
    struct Case { std::string input; const char* digest; };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    LuaState lua;
    for (const Case& c : cases) {
        unsigned char digest[16];
        // The length is passed explicitly, so the empty case digests zero bytes.
        Crypto::MD5(c.input.data(), static_cast<int>(c.input.size()), digest);
        EXPECT_EQ(c.digest, hex(digest, 16)) << c.input;
        Crypto::MD5Lua(lua.L, c.input.data(), static_cast<int>(c.input.size()), false);
        EXPECT_EQ(c.digest, lua.result());
        Crypto::MD5Lua(lua.L, c.input.data(), static_cast<int>(c.input.size()), true);
        EXPECT_EQ(c.digest, hex(lua.result()));
    }
    // Bytes after a zero byte count: "a\0b" is not "a".
    unsigned char withZero[16];
    unsigned char plainA[16];
    Crypto::MD5("a\0b", 3, withZero);
    Crypto::MD5("a", 1, plainA);
    EXPECT_NE(hex(withZero, 16), hex(plainA, 16));
}

TEST(CryptoTest, Md5FileDigestsFilesAndReportsUnreadableOnes) {
    char path[] = "/tmp/kiln-md5-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // More than one read block, with zero bytes inside.
    std::string content(3000, 'q');
    content[10] = '\0';
    ASSERT_EQ(static_cast<ssize_t>(content.size()), write(fd, content.data(), content.size()));
    close(fd);
    unsigned char fromFile[16];
    unsigned char fromMemory[16];
    ASSERT_TRUE(Crypto::MD5File(path, fromFile));
    Crypto::MD5(content.data(), static_cast<int>(content.size()), fromMemory);
    EXPECT_EQ(hex(fromMemory, 16), hex(fromFile, 16));

    LuaState lua;
    Crypto::MD5FileLua(lua.L, path);
    EXPECT_EQ(hex(fromMemory, 16), lua.result());
    std::remove(path);

    unsigned char untouched[16];
    // The 0xAB fill proves that a failed MD5File writes nothing into the output buffer.
    std::memset(untouched, 0xAB, sizeof(untouched));
    EXPECT_FALSE(Crypto::MD5File(path, untouched));
    EXPECT_FALSE(Crypto::MD5File("/tmp", untouched)) << "a folder is no file";
    EXPECT_FALSE(Crypto::MD5File(nullptr, untouched));
    EXPECT_EQ(std::string(16, '\xAB'), std::string(reinterpret_cast<char*>(untouched), 16));
    // Drops the previous result so result() sees only what the next call pushes.
    lua_settop(lua.L, 0);
    Crypto::MD5FileLua(lua.L, path);
    EXPECT_EQ("<nil>", lua.result()) << "no digest of an uninitialised buffer";
}

TEST(CryptoTest, Base64FollowsTheStandardVectorsAndStopsAtForeignBytes) {
    struct Case { std::string plain; std::string text; };
    const Case cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const Case& c : cases) {
        int size = Base64encode_len(static_cast<int>(c.plain.size()));
        // Four characters per started group of three bytes plus a terminating zero, e.g. "fooba":
        // (5 + 2) / 3 * 4 + 1 = 9.
        EXPECT_EQ(static_cast<int>((c.plain.size() + 2) / 3 * 4 + 1), size);
        std::vector<char> out(static_cast<size_t>(size));
        // The count Base64encode returns includes the terminating zero, hence the text length plus
        // one.
        EXPECT_EQ(static_cast<int>(c.text.size()) + 1, Base64encode(out.data(), c.plain.data(),
                                                                    static_cast<int>(c.plain.size())));
        EXPECT_EQ(c.text, std::string(out.data()));
        std::vector<char> back(static_cast<size_t>(Base64decode_len(c.text.c_str())));
        int n = Base64decode(back.data(), c.text.c_str());
        EXPECT_EQ(c.plain, std::string(back.data(), static_cast<size_t>(n)));
        // The decoder writes a zero byte after the decoded data, so back must have room for it.
        EXPECT_EQ(0, back[static_cast<size_t>(n)]);
    }
    EXPECT_EQ(1, Base64encode_len(0));
    EXPECT_EQ(1, Base64decode_len(""));
    // A line break ends the input.
    char out[16];
    // Decoding stops at the line break, so only "Zm9v" is decoded and the result is three bytes.
    EXPECT_EQ(3, Base64decode(out, "Zm9v\nYmFy"));
    EXPECT_EQ("foo", std::string(out, 3));

    LuaState lua;
    // Empty input gives nil rather than an empty string.
    Crypto::encodingBase64Lua(lua.L, false, "", 0);
    EXPECT_EQ("<nil>", lua.result());
    lua_settop(lua.L, 0);
    // "!!!" holds no Base64 characters and gives nil.
    Crypto::encodingBase64Lua(lua.L, true, "!!!", 3);
    EXPECT_EQ("<nil>", lua.result());
    lua_settop(lua.L, 0);
    // The length is passed, so the zero byte inside is encoded and decoded like any other.
    Crypto::encodingBase64Lua(lua.L, false, "a\0b", 3);
    EXPECT_EQ("YQBi", lua.result());
    lua_settop(lua.L, 0);
    Crypto::encodingBase64Lua(lua.L, true, "YQBi", 4);
    EXPECT_EQ(std::string("a\0b", 3), lua.result());
}

TEST(CryptoTest, Aes256MatchesTheStandardVectorWithPadding) {
    // FIPS-197, appendix C.3: one block under a 256-bit key.
    const std::string key = unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const std::string plain = unhex("00112233445566778899aabbccddeeff");
    unsigned char out[64];
    int n = Crypto::cryptAES256(false, reinterpret_cast<const unsigned char*>(plain.data()), 16, out, sizeof(out),
                                reinterpret_cast<const unsigned char*>(key.data()), 32);
    ASSERT_EQ(32, n) << "a whole block gains a block of padding";
    EXPECT_EQ("8ea2b7ca516745bfeafc49904b496089", hex(out, 16));
    unsigned char back[64];
    EXPECT_EQ(16, Crypto::cryptAES256(true, out, n, back, sizeof(back),
                                      reinterpret_cast<const unsigned char*>(key.data()), 32));
    EXPECT_EQ(plain, std::string(reinterpret_cast<char*>(back), 16));

    // Lengths by input size; short keys pad with zeros, long keys are cut.
    LuaState lua;
    for (int length : {0, 1, 15, 16, 17, 31, 32}) {
        std::string input(static_cast<size_t>(length), 'x');
        Crypto::cryptAES256Lua(lua.L, false, input.data(), length, "0123456789", 10);
        std::string cipher = lua.result();
        // A whole block of padding is always added: 0 gives 16, 15 gives 16, 16 gives 32, 17 gives
        // 32.
        EXPECT_EQ(static_cast<size_t>((length / 16 + 1) * 16), cipher.size()) << length;
        // The ten-character key padded by hand to 32 bytes must give the same ciphertext as the
        // short key.
        std::string padded = std::string("0123456789") + std::string(22, '\0');
        lua_settop(lua.L, 0);
        Crypto::cryptAES256Lua(lua.L, false, input.data(), length, padded.data(), 32);
        EXPECT_EQ(cipher, lua.result());
        lua_settop(lua.L, 0);
        // 40 bytes, of which the last 8 must be ignored, since decryption with it still recovers
        // the input.
        std::string longKey = padded + "ignored!";
        Crypto::cryptAES256Lua(lua.L, true, cipher.data(), static_cast<int>(cipher.size()), longKey.data(), 40);
        EXPECT_EQ(length == 0 ? "<nil>" : input, lua.result()) << "empty plaintext gives nil";
        lua_settop(lua.L, 0);
    }
    // Ciphertext that is not whole blocks, or a buffer too small: 0.
    EXPECT_EQ(0, Crypto::cryptAES256(true, out, 15, back, sizeof(back),
                                     reinterpret_cast<const unsigned char*>(key.data()), 32));
    EXPECT_EQ(0, Crypto::cryptAES256(false, out, 16, back, 32, reinterpret_cast<const unsigned char*>(key.data()), 32));
}

// The published block cipher, word by word (Wheeler and Needham's corrected
// block TEA), to check the engine's byte layout against.
void referenceXxtea(std::vector<uint32_t>& v, const uint32_t k[4]) {
    const uint32_t delta = 0x9E3779B9u;
    const uint32_t n = static_cast<uint32_t>(v.size());
    uint32_t z = v[n - 1];
    uint32_t sum = 0;
    for (uint32_t q = 6 + 52 / n; q > 0; --q) {
        sum += delta;
        uint32_t e = (sum >> 2) & 3;
        for (uint32_t p = 0; p < n; ++p) {
            uint32_t y = v[(p + 1) % n];
            uint32_t mx = (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
            z = v[p] += mx;
        }
    }
}

TEST(CryptoTest, XxteaMatchesThePublishedCipherInTheEngineLayout) {
    // The reference reproduces the published vector for zero key and data.
    std::vector<uint32_t> zero = {0, 0};
    const uint32_t zeroKey[4] = {0, 0, 0, 0};
    referenceXxtea(zero, zeroKey);
    std::string bytes(8, '\0');
    // memcpy copies the words in host byte order, so the expected hex holds on a little-endian
    // host.
    std::memcpy(bytes.data(), zero.data(), 8);
    ASSERT_EQ("ab043705808c5d57", hex(bytes));

    // The engine packs little-endian words, appends the byte count as a word
    // and zero-pads the key to 16 bytes.
    const std::string plain = "Kiln!";
    const uint32_t key[4] = {0x6b6c6174u, 0x00000065u, 0, 0};  // "talke"
    // Five data bytes fill two words, the second zero-padded, and the third word is the byte count
    // 5.
    std::vector<uint32_t> words = {0x6e6c694bu, 0x00000021u, 5u};
    referenceXxtea(words, key);
    std::string expected(12, '\0');
    std::memcpy(expected.data(), words.data(), 12);

    LuaState lua;
    Crypto::encryptXXTEALua(lua.L, plain.data(), 5, "talke", 5);
    std::string cipher = lua.result();
    EXPECT_EQ(hex(expected), hex(cipher));
    lua_settop(lua.L, 0);
    Crypto::decryptXXTEALua(lua.L, cipher.data(), static_cast<int>(cipher.size()), "talke", 5);
    EXPECT_EQ(plain, lua.result());
    lua_settop(lua.L, 0);
    // A wrong key fails the check on the deciphered data and gives nil, not garbled bytes.
    Crypto::decryptXXTEALua(lua.L, cipher.data(), static_cast<int>(cipher.size()), "wrong", 5);
    EXPECT_EQ("<nil>", lua.result());
    lua_settop(lua.L, 0);
    Crypto::encryptXXTEALua(lua.L, nullptr, 4, "talke", 5);
    EXPECT_EQ("<nil>", lua.result()) << "null data is refused";
}

} // namespace
} // namespace kiln::extra
