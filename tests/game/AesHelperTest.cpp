/*
 * Tests the AES block cipher against standard vectors and its whole-block encryption, the base64
 * coder and where its decoding stops, and AesHelper. AesHelper turns text of up to 4096 bytes into
 * base64 of a fixed-size cipher and back, and refuses decoded input over 10240 bytes. The fixtures
 * reset the game settings and drop the helper singleton before and after each test, so a key set
 * in one test never reaches another. The Lua fixture adds the script engine and the helper's
 * bindings on top.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/ScriptEngineManager.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "support/LuaTestState.h"
#include "tarn/common/AES.h"
#include "tarn/common/AesHelper.h"
#include "tarn/common/Base64Text.h"
#include "tarn/common/GameSettings.h"
#include "tarn/lua-modules/AesHelperModule.h"

namespace kiln {
namespace {

// Reads two hex digits per byte. An odd trailing digit is dropped, and a pair that is not hex
// makes std::stoi throw.
std::vector<unsigned char> fromHex(const std::string& hex) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// One case per key size. Each checks the round count (10, 12, 14), the cipher of the shared plain
// block, and that InvCipher restores that block.
TEST(AESTest, StandardVectorsForEveryKeySize) {
    struct Case {
        int keySize;
        const char* key;
        const char* cipher;
        int rounds;
    } cases[] = {
        {AES::BIT128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
        {AES::BIT192, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
        {7, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089",
         14},
    };
    std::vector<unsigned char> plain = fromHex("00112233445566778899aabbccddeeff");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        AES aes(c.keySize, fromHex(c.key).data());
        EXPECT_EQ(aes.rounds(), c.rounds);
        unsigned char out[16];
        unsigned char back[16];
        aes.Cipher(plain.data(), out);
        EXPECT_EQ(std::vector<unsigned char>(out, out + 16), fromHex(c.cipher));
        aes.InvCipher(out, back);
        EXPECT_EQ(std::vector<unsigned char>(back, back + 16), plain);
    }
}

TEST(AESTest, EncryptWorksOnWholeBlocksOnly) {
    std::vector<unsigned char> key = fromHex("000102030405060708090a0b0c0d0e0f");
    AES aes(AES::BIT128, key.data());
    unsigned char input[40];
    for (int i = 0; i < 40; ++i) {
        input[i] = static_cast<unsigned char>(i);
    }
    unsigned char output[40];
    std::fill(output, output + 40, 0xEE);
    // 15 bytes are less than one 16-byte block, so Encrypt returns false, and the 0xEE fill shows
    // nothing was written.
    EXPECT_FALSE(aes.Encrypt(input, 15, output));
    EXPECT_EQ(output[0], 0xEE) << "nothing written for a short input";

    // Two whole blocks, each on its own (no chaining); the partial tail is left alone.
    EXPECT_TRUE(aes.Encrypt(input, 40, output));
    unsigned char single[16];
    // Ciphering the second block on its own must give output bytes 16 to 31, which shows the
    // blocks are not chained.
    aes.Cipher(input + 16, single);
    EXPECT_TRUE(std::equal(single, single + 16, output + 16));
    // 40 = 2 × 16 + 8, so bytes 32 to 39 keep their 0xEE fill.
    EXPECT_EQ(output[32], 0xEE);
    unsigned char back[32];
    EXPECT_TRUE(aes.Decrypt(output, 32, back));
    EXPECT_TRUE(std::equal(back, back + 32, input));
}

// Round trips over every padding length, then the stop rules: decoding ends at a line break, a
// space, '=' or '-', and keeps the whole bytes read before it.
TEST(Base64TextTest, EncodesAndDecodesWithItsStopRules) {
    struct Case {
        std::string bytes;
        const char* text;
    } encodeCases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
                       {std::string("\0\xff\xfe", 3), "AP/+"}};
    for (const Case& c : encodeCases) {
        EXPECT_EQ(base64_encode(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.text);
        EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
    }
    struct DecodeCase {
        const char* text;
        const char* bytes;
    } decodeCases[] = {
        {"Zm9v\nYmFy", "foo"},  // a line break ends the decoding
        {"Zm9v YmFy", "foo"},   {"Zm9vYg", "foob"}, {"Zm9vYmE", "fooba"},
        {"Zm9vY", "foo"},       // a single leftover character gives nothing
        {"Zm9v=YmFy", "foo"},   {"Zm-9", "f"},      {"", ""},
    };
    // For "Zm-9" only "Zm" is read, and two characters give one byte, "f". base64_decodedLength
    // must agree with each result's size.
    for (const DecodeCase& c : decodeCases) {
        EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
        EXPECT_EQ(base64_decodedLength(c.text), std::string(c.bytes).size()) << c.text;
    }
}

class AesHelperTest : public ::testing::Test {
protected:
    // Reset on both sides, so a stored key, and a helper built from it, are gone before the next
    // test.
    void SetUp() override {
        GameSettings::getInstance()->reset();
        AesHelper::destroyInstance();
    }
    void TearDown() override {
        GameSettings::getInstance()->reset();
        AesHelper::destroyInstance();
    }
};

TEST_F(AesHelperTest, EmptyTextGivesRepeatingBlocks) {
    std::string out;
    ASSERT_TRUE(AesHelper::getInstance()->aesEncrypt("", &out));
    // 5464 is the base64 length of 4096 bytes: 4096 / 3 rounds up to 1366 groups of four
    // characters, and 4096 mod 3 = 1 leaves the "==" padding.
    ASSERT_EQ(out.size(), 5464u);
    EXPECT_EQ(out.substr(out.size() - 2), "==");
    // 48 bytes (three equal blocks) are 64 characters.
    for (size_t i = 64; i + 4 < out.size(); ++i) {
        ASSERT_EQ(out[i], out[i - 64]) << i;
    }
}

TEST_F(AesHelperTest, RoundTripsTextsWithinTheLimits) {
    std::string json = R"({"uid":1234,"name":"tarn","items":[1,2,3]})";
    // 4095 'a' and a closing brace make 4096 bytes, the longest text accepted, and it ends in '}',
    // so nothing is cut.
    std::string longest(4095, 'a');
    longest += '}';
    struct Case {
        const char* name;
        std::string text;
        std::string expected;  // up to the last "}", padding cut by the first zero byte
    } cases[] = {
        {"json object", json, json},
        {"no brace", "plain words", "plain words"},
        {"text after the last brace is cut", "{a}tail", "{a}"},
        {"4096 bytes", longest, longest},
    };
    // Every cipher has the same 5464 characters whatever the text's length. The deciphered text is
    // compared only up to its first zero byte.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cipher;
        ASSERT_TRUE(AesHelper::getInstance()->aesEncrypt(c.text, &cipher));
        EXPECT_EQ(cipher.size(), 5464u);
        std::string plain;
        ASSERT_TRUE(AesHelper::getInstance()->aesUncrypt(cipher, &plain));
        EXPECT_EQ(std::string(plain.c_str()), c.expected);
    }
}

TEST_F(AesHelperTest, RefusesInputBeyondTheLimits) {
    std::string out = "unchanged";
    // 4097 bytes is one over the limit. The call fails and leaves the output string as it was.
    EXPECT_FALSE(AesHelper::getInstance()->aesEncrypt(std::string(4097, 'a'), &out));
    EXPECT_EQ(out, "unchanged");

    // 10240 decoded bytes is the most aesUncrypt accepts; one byte more is refused, again without
    // touching the output.
    std::vector<unsigned char> bytes(10240, 7);
    std::string fits = base64_encode(bytes.data(), bytes.size());
    EXPECT_TRUE(AesHelper::getInstance()->aesUncrypt(fits, &out));
    bytes.push_back(7);
    std::string tooLong = base64_encode(bytes.data(), bytes.size());
    out = "unchanged";
    EXPECT_FALSE(AesHelper::getInstance()->aesUncrypt(tooLong, &out));
    EXPECT_EQ(out, "unchanged");
    // Foreign characters end the text before the limit is reached.
    EXPECT_TRUE(AesHelper::getInstance()->aesUncrypt(fits.substr(0, 100) + "\n" + tooLong, &out));
}

// A key that is not 16 characters long is refused with exactly one log line, and the key never
// appears in it. A 16-character key takes effect once the helper is rebuilt.
TEST_F(AesHelperTest, KeyIsASettingOfSixteenCharacters) {
    std::string withDefault;
    ASSERT_TRUE(AesHelper::getInstance()->aesEncrypt("{}", &withDefault));

    test::LogCapture capture;
    EXPECT_FALSE(GameSettings::getInstance()->setAesKey("short-secret"));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].find("short-secret"), std::string::npos) << "a key never reaches the log";

    ASSERT_TRUE(GameSettings::getInstance()->setAesKey("0123456789abcdef"));
    // Dropped so the next getInstance builds a helper from the new setting.
    AesHelper::destroyInstance();
    std::string withOther;
    ASSERT_TRUE(AesHelper::getInstance()->aesEncrypt("{}", &withOther));
    EXPECT_NE(withOther, withDefault);
    std::string plain;
    ASSERT_TRUE(AesHelper::getInstance()->aesUncrypt(withOther, &plain));
    EXPECT_EQ(plain, "{}");
}

class AesHelperLuaTest : public AesHelperTest {
protected:
    // Installs the Lua engine as the script engine and registers the helper's bindings on its
    // state.
    void SetUp() override {
        AesHelperTest::SetUp();
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        tolua_MyLuaModule_open(L);
    }
    void TearDown() override {
        // Each test must leave the Lua stack empty; a leftover value fails here.
        EXPECT_EQ(lua_gettop(L), 0);
        ScriptEngineManager::destroyInstance();
        AesHelperTest::TearDown();
    }
    // Returns the error message from loading or running the code, popped off the stack, or an
    // empty string if it ran cleanly.
    std::string errorOf(const std::string& code) {
        std::string message;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            message = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        return message;
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

// Scripts share one helper instance. A number is enciphered as its text, and a zero byte cuts the
// deciphered text short.
TEST_F(AesHelperLuaTest, ScriptsEncipherAndDecipher) {
    test::runLua(L, R"(
        local helper = AesHelper:getInstance()
        assert(helper == AesHelper:getInstance())
        local cipher = helper:aesEncrypt('{"gold":99}')
        assert(#cipher == 5464, #cipher)
        assert(helper:aesUncrypt(cipher) == '{"gold":99}')
        assert(helper:aesUncrypt(helper:aesEncrypt(12345)) == '12345')
        assert(helper:aesUncrypt(helper:aesEncrypt('cut\0hidden}')) == 'cut'))");
    // Wrong argument counts or types, and calls made with '.' instead of ':', are refused by the
    // binding checks. 13660 'A's decode to 13660 / 4 × 3 = 10245 bytes, which is over the 10240
    // limit.
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"AesHelper:getInstance(1)", "error in function 'getInstance'"},
        {"AesHelper.getInstance()", "error in function 'getInstance'"},
        {"AesHelper:getInstance():aesEncrypt({})", "error in function 'aesEncrypt'"},
        {"AesHelper:getInstance():aesEncrypt('a', 'b')", "error in function 'aesEncrypt'"},
        {"AesHelper:getInstance():aesUncrypt()", "error in function 'aesUncrypt'"},
        {"AesHelper.aesEncrypt(AesHelper, 'a')", "error in function 'aesEncrypt'"},
        {"AesHelper:getInstance():aesEncrypt(string.rep('a', 4097))", "longer than 4096 bytes"},
        {"AesHelper:getInstance():aesUncrypt(string.rep('A', 13660))", "more than 10240 bytes"},
    };
    for (const Case& c : cases) {
        std::string message = errorOf(c.code);
        EXPECT_NE(message.find(c.error), std::string::npos) << c.code << " raised: " << message;
    }
}

} // namespace
} // namespace kiln
