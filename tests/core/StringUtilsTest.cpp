/*
 * Checks the string helpers with table-driven cases: printf-style formatting capped at
 * kMaxFormatLength, UTF-8 and UTF-16 conversion in both directions, counting code points, the
 * Unicode space and CJK range tests, and trimming trailing spaces from UTF-16 vectors. The
 * conversion tables also pin down what is left in the output argument on failure. A seeded random
 * run feeds arbitrary bytes and code units to the same functions and checks that they agree with
 * each other.
 */
#include <gtest/gtest.h>

#include "core/StringUtils.h"

#include <random>
#include <string>
#include <vector>

namespace kiln {
namespace {

TEST(StringUtilsTest, FormatsAndCutsAtTheLimit)
{
    EXPECT_EQ("<Layer | Tag = 7>", StringUtils::format("<Layer | Tag = %d>", 7));
    EXPECT_EQ("1.50 x", StringUtils::format("%.2f %s", 1.5, "x"));
    EXPECT_EQ("", StringUtils::format("%s", ""));

    const std::string longText(150000, 'z');
    const std::string cut = StringUtils::format("%s", longText.c_str());
    // A 150000-character argument is cut to kMaxFormatLength, which the next line fixes at 102399.
    EXPECT_EQ(static_cast<size_t>(StringUtils::kMaxFormatLength), cut.size());
    EXPECT_EQ(102399u, cut.size());
}

TEST(StringUtilsTest, Utf8ToUtf16)
{
    struct Case {
        const char* label;
        std::string in;
        bool ok;
        std::u16string out;
    };
    // Failing cases expect the output still to hold u"unchanged", so UTF8ToUTF16 leaves its
    // destination alone when it returns false. Input is read only up to the first zero byte, and
    // that still counts as success.
    const Case cases[] = {
        {"empty", "", true, u""},
        {"ascii", "abc", true, u"abc"},
        {"two and three bytes", "\xc3\xa9\xe4\xb8\xad", true, u"\u00e9\u4e2d"},
        {"astral", "\xf0\x9f\x98\x80", true, std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
        {"stops at zero", std::string("ab\0cd", 5), true, u"ab"},
        {"truncated", "\xe4\xb8", false, u"unchanged"},
        {"overlong", "\xc0\xaf", false, u"unchanged"},
        {"surrogate", "\xed\xa0\x80", false, u"unchanged"},
        {"stray continuation", "a\x80", false, u"unchanged"},
        {"five byte lead", "\xf8\x88\x80\x80\x80", false, u"unchanged"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", false, u"unchanged"},
    };
    for (const Case& c : cases) {
        std::u16string out = u"unchanged";
        EXPECT_EQ(c.ok, StringUtils::UTF8ToUTF16(c.in, out)) << c.label;
        EXPECT_EQ(c.out, out) << c.label;
    }
}

TEST(StringUtilsTest, Utf16ToUtf8)
{
    struct Case {
        const char* label;
        std::u16string in;
        bool ok;
        std::string out;
    };
    // Unlike the UTF-8 direction, a failed conversion here leaves the output empty rather than
    // untouched, since each failing case expects "" after starting from "previous". A leading
    // 0xFEFF is dropped, and a leading 0xFFFE makes the remaining units read byte-swapped, so
    // 0x6800 is read as 0x0068.
    const Case cases[] = {
        {"empty", u"", true, ""},
        {"ascii and bmp", u"a\u00e9\u4e2d", true, "a\xc3\xa9\xe4\xb8\xad"},
        {"pair", std::u16string{char16_t(0xD83D), char16_t(0xDE00)}, true, "\xf0\x9f\x98\x80"},
        {"bom dropped", std::u16string{char16_t(0xFEFF), u'h', u'i'}, true, "hi"},
        {"only bom", std::u16string{char16_t(0xFEFF)}, true, ""},
        {"swapped", std::u16string{char16_t(0xFFFE), char16_t(0x6800), char16_t(0x2D4E)}, true, "h\xe4\xb8\xad"},
        {"lone high at end", std::u16string{u'a', char16_t(0xD83D)}, false, ""},
        {"high then letter", std::u16string{char16_t(0xD83D), u'a'}, false, ""},
        {"lone low", std::u16string{char16_t(0xDE00)}, false, ""},
    };
    for (const Case& c : cases) {
        std::string out = "previous";
        EXPECT_EQ(c.ok, StringUtils::UTF16ToUTF8(c.in, out)) << c.label;
        EXPECT_EQ(c.out, out) << c.label;
    }
}

TEST(StringUtilsTest, CharacterCount)
{
    // An invalid sequence anywhere makes the count 0, not the count of the valid prefix. The
    // four-byte string with a zero byte counts only the two characters before the zero.
    EXPECT_EQ(0, StringUtils::getCharacterCountInUTF8String(""));
    EXPECT_EQ(3, StringUtils::getCharacterCountInUTF8String("abc"));
    EXPECT_EQ(3, StringUtils::getCharacterCountInUTF8String("a\xc3\xa9\xe4\xb8\xad"));
    EXPECT_EQ(1, StringUtils::getCharacterCountInUTF8String("\xf0\x9f\x98\x80"));
    EXPECT_EQ(2, StringUtils::getCharacterCountInUTF8String(std::string("ab\0\xff", 4)));
    EXPECT_EQ(0, StringUtils::getCharacterCountInUTF8String("ab\xc0\xaf"));
    EXPECT_EQ(0, StringUtils::getCharacterCountInUTF8String("ab\xe4\xb8"));
}

TEST(StringUtilsTest, CharacterClasses)
{
    // Range ends are probed from both sides: 0x0009 and 0x000D are spaces, while 0x0008 and 0x000E
    // in the next list are not.
    for (char16_t ch : {0x0009, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F,
                        0x205F, 0x3000}) {
        EXPECT_TRUE(StringUtils::isUnicodeSpace(ch)) << std::hex << int(ch);
    }
    for (char16_t ch : {0x0008, 0x000E, 0x0041, 0x200B, 0x180E, 0xFEFF}) {
        EXPECT_FALSE(StringUtils::isUnicodeSpace(ch)) << std::hex << int(ch);
    }
    // Range ends are probed from both sides: 0x9FBF is CJK and 0x9FC0 is not, and 0xD7AF is CJK
    // while 0xD7B0 is not.
    for (char16_t ch : {0x3042, 0xAC00, 0x4E00, 0x9FBF, 0x2E80, 0x30FF, 0x3100, 0xD7AF, 0xF900, 0xFE4F, 0x31C0,
                        0x4DFF}) {
        EXPECT_TRUE(StringUtils::isCJKUnicode(ch)) << std::hex << int(ch);
    }
    for (char16_t ch : {0x0041, 0x9FC0, 0x2FE0, 0xD7B0, 0xFE50, 0xFB00}) {
        EXPECT_FALSE(StringUtils::isCJKUnicode(ch)) << std::hex << int(ch);
    }
}

TEST(StringUtilsTest, TrimAndLastNotChar)
{
    struct TrimCase {
        std::vector<char16_t> in;
        std::vector<char16_t> out;
    };
    // Only trailing spaces are trimmed, including non-ASCII ones. Leading and inner spaces stay,
    // and an all-space or empty vector ends up empty.
    const TrimCase trims[] = {
        {{u'a', u'b', u' ', char16_t(0x3000)}, {u'a', u'b'}},
        {{u' ', u'a', u' ', u'b'}, {u' ', u'a', u' ', u'b'}},
        {{u' ', u'\t', char16_t(0x00A0)}, {}},
        {{}, {}},
    };
    for (const TrimCase& c : trims) {
        std::vector<char16_t> text = c.in;
        StringUtils::trimUTF16Vector(text);
        EXPECT_EQ(c.out, text);
    }

    // The function returns the index of the last element that differs from the given character, or
    // -1 when every element equals it or the vector is empty; {a,b,c,c} with c gives 1.
    EXPECT_EQ(1, StringUtils::getIndexOfLastNotChar16({u'a', u'b', u'c', u'c'}, u'c'));
    EXPECT_EQ(3, StringUtils::getIndexOfLastNotChar16({u'a', u'b', u'c', u'c'}, u'x'));
    EXPECT_EQ(-1, StringUtils::getIndexOfLastNotChar16({u'c', u'c'}, u'c'));
    EXPECT_EQ(-1, StringUtils::getIndexOfLastNotChar16({}, u'c'));
}

TEST(StringUtilsTest, ArbitraryBytesNeverCrashAndLegalTextRoundTrips)
{
    // Seeded, so a failure reproduces; the sanitizer build checks the reads.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> len(0, 12);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> unit(0, 0xFFFF);
    for (int i = 0; i < 3000; ++i) {
        std::string utf8;
        const int n = len(rng);
        for (int k = 0; k < n; ++k) {
            utf8.push_back(static_cast<char>(byte(rng)));
        }
        std::u16string utf16 = u"keep";
        const bool ok = StringUtils::UTF8ToUTF16(utf8, utf16);
        const bool counted = StringUtils::getCharacterCountInUTF8String(utf8) > 0;
        // A zero byte ends the conversion early, so round trips are compared only for inputs
        // without one.
        if (ok && utf8.find('\0') == std::string::npos) {
            std::string back;
            EXPECT_TRUE(StringUtils::UTF16ToUTF8(utf16, back));
            // A leading 0xFEFF unit would be dropped by UTF16ToUTF8, so such inputs are not
            // compared byte for byte.
            if (utf16.empty() || utf16[0] != 0xFEFF) {
                EXPECT_EQ(utf8, back);
            }
            // For valid input, the count is positive exactly when the input is non-empty.
            EXPECT_EQ(!utf8.empty(), counted);
        } else if (!ok) {
            // A failed UTF-8 conversion must leave the destination as it was.
            EXPECT_EQ(u"keep", utf16);
        }

        std::u16string units;
        for (int k = 0; k < n; ++k) {
            units.push_back(static_cast<char16_t>(unit(rng)));
        }
        std::string out = "x";
        if (!StringUtils::UTF16ToUTF8(units, out)) {
            // A failed UTF-16 conversion always empties the destination, whatever it held before.
            EXPECT_EQ("", out);
        }
    }
}

} // namespace
} // namespace kiln
