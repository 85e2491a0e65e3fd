/*
 * Checks the xxtea_encrypt and xxtea_decrypt pair through two wrappers that pass std::string data
 * in and hand the returned array and its reported length to a Buffer. The tests pin the cipher
 * length for several plain lengths. They cover round trips, including embedded zero bytes, and a
 * null result on a damaged cipher or a wrong key. They also show how keys shorter or longer than
 * 16 bytes are treated.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scripting/lua-bindings/manual/host/xxtea.h"

namespace kiln {
namespace {

struct Buffer {
    std::unique_ptr<unsigned char[]> bytes;
    uint32_t length = 0;
    // Builds the string from the counted length, not up to a zero byte, so plain texts with
    // embedded zeros compare whole.
    std::string str() const { return std::string(reinterpret_cast<char*>(bytes.get()), length); }
};

Buffer encrypt(const std::string& plain, const std::string& key) {
    Buffer b;
    b.bytes.reset(xxtea_encrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<uint32_t>(plain.size()),
                                reinterpret_cast<const unsigned char*>(key.data()),
                                static_cast<uint32_t>(key.size()), &b.length));
    return b;
}

Buffer decrypt(const std::string& cipher, const std::string& key) {
    Buffer b;
    b.bytes.reset(xxtea_decrypt(reinterpret_cast<const unsigned char*>(cipher.data()),
                                static_cast<uint32_t>(cipher.size()),
                                reinterpret_cast<const unsigned char*>(key.data()),
                                static_cast<uint32_t>(key.size()), &b.length));
    return b;
}

TEST(XxteaTest, CipherLengthsFollowTheWordLayout) {
    struct Case { size_t plain; uint32_t cipher; };
    // The expected length is the plain length rounded up to whole 4-byte words plus one more word:
    // 5 bytes take 2 words, plus 1, giving 12, and even empty input gives 4.
    for (Case c : {Case{0, 4}, Case{1, 8}, Case{4, 8}, Case{5, 12}, Case{8, 12}, Case{100, 104}}) {
        Buffer b = encrypt(std::string(c.plain, 'a'), "key123");
        EXPECT_EQ(c.cipher, b.length) << "plain length " << c.plain;
        ASSERT_NE(nullptr, b.bytes);
        EXPECT_EQ(0, b.bytes[b.length]) << "a zero byte follows the counted bytes";
    }
}

TEST(XxteaTest, RoundTripsAndRejectsDamage) {
    const std::string key = "abcdef";
    for (std::string plain : {std::string("x"), std::string("hello"), std::string(1000, 'z'),
                              std::string("\0\1\2\3\4\5\6", 7)}) {
        std::string cipher = encrypt(plain, key).str();
        Buffer back = decrypt(cipher, key);
        ASSERT_NE(nullptr, back.bytes);
        EXPECT_EQ(plain, back.str());
    }
    std::string cipher = encrypt("return 1", key).str();
    // Flipping one bit inside the cipher must make decryption fail outright rather than return
    // altered text.
    cipher[2] ^= 0x40;
    EXPECT_EQ(nullptr, decrypt(cipher, key).bytes);
    EXPECT_EQ(nullptr, decrypt(encrypt("return 1", key).str(), "other!").bytes);
}

TEST(XxteaTest, ShortInputsFailAndShortKeysArePaddedWithZeros) {
    // Four bytes is too short a cipher to decrypt, and the reported length stays 0.
    Buffer tooShort = decrypt(std::string(4, '\0'), "k");
    EXPECT_EQ(nullptr, tooShort.bytes);
    EXPECT_EQ(0u, tooShort.length);
    std::string cipher = encrypt("padding test", "secret").str();
    Buffer a = decrypt(cipher, "secret");
    // Key bytes past 16 are ignored and a shorter key acts as if padded with zeros: "secret" plus
    // 10 zeros is exactly 16 bytes, so all three keys decrypt alike.
    Buffer b = decrypt(cipher, std::string("secret") + std::string(10, '\0'));
    Buffer c = decrypt(cipher, std::string("secret") + std::string(10, '\0') + "ignored");
    EXPECT_EQ("padding test", a.str());
    EXPECT_EQ(a.str(), b.str());
    EXPECT_EQ(a.str(), c.str());
}

} // namespace
} // namespace kiln
