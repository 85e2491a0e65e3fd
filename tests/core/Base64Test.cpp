/*
 * Tests base64 decoding in both of its forms: base64Decode, which allocates its output and returns
 * the length, and _base64Decode, which fills a caller buffer and returns an error count. The
 * tables cover padding, skipped noise characters, dangling groups that are dropped, and input
 * after the first pad. Further tests check the two error messages, an input large enough to stress
 * the output size estimate, and seeded random input whose decoded length must stay within bounds.
 */
#include <gtest/gtest.h>

#include "core/Base64.h"

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace kiln {
namespace {

std::string decode(const std::string& text, int* length)
{
    // Seeded with a non-null value so that a null after the call shows base64Decode set it on
    // failure.
    unsigned char* out = reinterpret_cast<unsigned char*>(0x1);
    *length = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                           static_cast<unsigned int>(text.size()), &out);
    if (out == nullptr) {
        return "<null>";
    }
    std::string result(reinterpret_cast<char*>(out), static_cast<size_t>(*length));
    std::free(out);
    return result;
}

TEST(Base64Test, DecodesPaddedUnpaddedAndNoisyText)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"", ""},
        {"SGVsbG8sIHdvcmxkIQ==", "Hello, world!"},
        {"SGVs\nbG8s IHdv\r\ncmxk\tIQ==", "Hello, world!"},
        {std::string("QU\0JD", 5), "ABC"},
        {"QUJD!?*", "ABC"},
        // Without pad characters a dangling group is dropped silently.
        {"QQ", ""},
        {"QUJDRA", "ABC"},
        // Everything after the first "=" is ignored.
        {"QQ==QUJD", "A"},
        {"QUJD=QUJD", "ABC"},
        {"+/+/", "\xfb\xff\xbf"},
    };
    for (const Case& c : cases) {
        int length = -1;
        EXPECT_EQ(c.out, decode(c.in, &length)) << c.in;
        EXPECT_EQ(static_cast<int>(c.out.size()), length) << c.in;
    }
}

TEST(Base64Test, LoneCharacterBeforePadFailsWithBothMessages)
{
    // Each input ends in a group with one character before '=', which carries too few bits for a
    // byte, even when a complete group or a line break comes first.
    for (const std::string in : {"Q===", "QUJDR=", "QUJD\nR=QQ=="}) {
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        int length = -1;
        const std::string result = decode(in, &length);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ("<null>", result) << in;
        EXPECT_EQ(0, length) << in;
        EXPECT_NE(std::string::npos, err.find("base64Decode: encoding incomplete: at least 2 bits missing")) << in;
        EXPECT_NE(std::string::npos, out.find("Base64Utils: error decoding")) << in;
    }
}

TEST(Base64Test, BufferFormReportsLengthAndErrorCount)
{
    unsigned char out[16];
    unsigned int length = 99;
    const char* text = "QUI=";
    // Returns the error count, 0 here, and writes the byte count through the last argument.
    EXPECT_EQ(0, _base64Decode(reinterpret_cast<const unsigned char*>(text), 4, out, &length));
    EXPECT_EQ(2u, length);
    EXPECT_EQ(0, std::memcmp("AB", out, 2));

    ::testing::internal::CaptureStderr();
    const char* bad = "QUJDR=";
    EXPECT_EQ(1, _base64Decode(reinterpret_cast<const unsigned char*>(bad), 6, out, &length));
    ::testing::internal::GetCapturedStderr();
    // The complete QUJD group still decodes to 3 bytes before the failing R=.
    EXPECT_EQ(3u, length);

    // A zero input length decodes nothing and resets length from its earlier 3.
    EXPECT_EQ(0, _base64Decode(reinterpret_cast<const unsigned char*>(text), 0, out, &length));
    EXPECT_EQ(0u, length);
}

TEST(Base64Test, LargeInputFitsTheAllocatedBlock)
{
    // Big enough that a single-precision size estimate would round down.
    std::string text;
    // 4194305 groups make 16777220 characters, plus 4 for the tail, which is above 2^24, where a
    // float stops holding every integer; the expected result is 12582917 bytes.
    const size_t groups = (1u << 22) + 1;
    text.reserve(groups * 4 + 4);
    for (size_t i = 0; i < groups; ++i) {
        text += "QUJD";
    }
    text += "QUI=";
    int length = 0;
    const std::string result = decode(text, &length);
    ASSERT_EQ(static_cast<int>(groups * 3 + 2), length);
    EXPECT_EQ("ABCAB", result.substr(result.size() - 5));
}

TEST(Base64Test, ArbitraryBytesStayInsideTheBlock)
{
    // Seeded; the sanitizer build catches any write past the block.
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> len(0, 40);
    // The pool mixes alphabet letters, pad, whitespace and bytes outside the alphabet; sizeof - 2
    // keeps the terminating null out of the picks.
    const char pool[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\n \x01\xff";
    std::uniform_int_distribution<size_t> pick(0, sizeof(pool) - 2);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const int n = len(rng);
        for (int k = 0; k < n; ++k) {
            text.push_back(pool[pick(rng)]);
        }
        int length = -1;
        const std::string result = decode(text, &length);
        EXPECT_GE(length, 0);
        // The bound is 3 bytes for each full group of 4 plus 2 for a partial one; for example, 40
        // characters allow at most 32.
        EXPECT_LE(static_cast<size_t>(length), text.size() / 4 * 3 + 2);
    }
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
}

} // namespace
} // namespace kiln
