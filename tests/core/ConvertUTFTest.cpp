/*
 * Tests the UTF conversion routines on hand-made byte sequences. For each conversion it checks the
 * result code and how far the source and target cursors moved, which shows where conversion
 * stopped on truncated, illegal or oversized input. UTF-8 to UTF-16 and UTF-32 run through one
 * table-driven helper. Separate tests cover UTF-16 to UTF-8, the width-dispatching
 * ConvertUTF8toWide, and the single-sequence and whole-string validators together with the
 * character count.
 */
#include <gtest/gtest.h>

#include "core/ConvertUTF.h"

#include <string>
#include <vector>

namespace kiln {
namespace {

// Views char text as the converter's byte type.
const UTF8* bytes(const char* s)
{
    return reinterpret_cast<const UTF8*>(s);
}

// A conversion from UTF-8 into a target of `room` units: the result code,
// how much of the source it took and what it wrote.
template <class Unit>
struct FromUtf8Case {
    const char* label;
    std::string in;
    // room is the target capacity in units; consumed is the number of bytes the source cursor
    // advanced.
    size_t room;
    ConversionFlags flags;
    ConversionResult result;
    size_t consumed;
    std::basic_string<Unit> written;
};

template <class Unit, size_t N>
void expectFromUtf8(ConversionResult (*convert)(const UTF8**, const UTF8*, Unit**, Unit*, ConversionFlags),
                    const FromUtf8Case<Unit> (&cases)[N])
{
    for (const FromUtf8Case<Unit>& c : cases) {
        // One extra unit keeps data() a valid pointer when room is 0, while the target end passed
        // is still dst + room.
        std::vector<Unit> out(c.room + 1);
        const UTF8* src = bytes(c.in.data());
        Unit* dst = out.data();
        // Both cursors advance in place, so after the call src minus the start gives the bytes
        // taken and dst minus out.data() the units written.
        EXPECT_EQ(c.result, convert(&src, src + c.in.size(), &dst, dst + c.room, c.flags)) << c.label;
        EXPECT_EQ(c.consumed, static_cast<size_t>(src - bytes(c.in.data()))) << c.label;
        EXPECT_EQ(c.written, std::basic_string<Unit>(out.data(), dst)) << c.label;
    }
}

TEST(ConvertUTFTest, Utf8ToUtf16ResultCodesAndCursors)
{
    // On failure the source cursor stays at the start of the offending character, so "truncated
    // tail" stops at 1, after 'a'; in "no room for pair" only one unit is left after 'a', but a
    // four-byte character needs two, so none of it is taken.
    const FromUtf8Case<UTF16> cases[] = {
        {"all", "a\xc3\xa9", 8, strictConversion, conversionOK, 3, u"a\u00e9"},
        {"truncated tail", "a\xe4\xb8", 8, strictConversion, sourceExhausted, 1, u"a"},
        {"illegal", "ab\xc0\xaf", 8, strictConversion, sourceIllegal, 2, u"ab"},
        {"target full", "abc", 2, strictConversion, targetExhausted, 2, u"ab"},
        {"no room for pair", "a\xf0\x9f\x98\x80", 2, strictConversion, targetExhausted, 1, u"a"},
    };
    expectFromUtf8(ConvertUTF8toUTF16, cases);
}

// The same inputs to UTF-32: the same codes and cursors; lenient conversion
// does not let an illegal sequence through either.
TEST(ConvertUTFTest, Utf8ToUtf32ResultCodesAndCursors)
{
    // The first input is 1 + 2 + 4 = 7 bytes and gives three code points.
    const FromUtf8Case<UTF32> cases[] = {
        {"all", "a\xc3\xa9\xf0\x9f\x98\x80", 8, strictConversion, conversionOK, 7, U"a\u00e9\U0001F600"},
        {"empty", "", 8, strictConversion, conversionOK, 0, U""},
        {"truncated tail", "a\xe4\xb8", 8, strictConversion, sourceExhausted, 1, U"a"},
        {"truncated four", "\xf0\x9f\x98", 8, lenientConversion, sourceExhausted, 0, U""},
        {"illegal", "ab\xc0\xaf", 8, strictConversion, sourceIllegal, 2, U"ab"},
        {"illegal lenient", "ab\xc0\xaf", 8, lenientConversion, sourceIllegal, 2, U"ab"},
        {"surrogate", "a\xed\xa0\x80z", 8, lenientConversion, sourceIllegal, 1, U"a"},
        {"past U+10FFFF", "a\xf4\x90\x80\x80", 8, lenientConversion, sourceIllegal, 1, U"a"},
        {"target full", "abc", 2, strictConversion, targetExhausted, 2, U"ab"},
        {"no room for the last", "a\xf0\x9f\x98\x80", 1, strictConversion, targetExhausted, 1, U"a"},
        {"no room at all", "a", 0, strictConversion, targetExhausted, 0, U""},
    };
    expectFromUtf8(ConvertUTF8toUTF32, cases);
}

// UTF-8 to UTF-16 refuses what UTF-32 refuses, whatever the flags; four-byte
// characters become surrogate pairs.
TEST(ConvertUTFTest, Utf8ToUtf16RefusesIllegalSequencesEvenWhenLenient)
{
    // The "last of the planes" case maps to the highest pair, 0xDBFF then 0xDFFF.
    const FromUtf8Case<UTF16> cases[] = {
        {"pair", "\xf0\x9f\x98\x80" "b", 8, lenientConversion, conversionOK, 5, u"\U0001F600b"},
        {"last of the planes", "\xf4\x8f\xbf\xbf", 8, lenientConversion, conversionOK, 4,
         std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)}},
        {"surrogate", "a\xed\xa0\x80z", 8, lenientConversion, sourceIllegal, 1, u"a"},
        {"past U+10FFFF", "a\xf4\x90\x80\x80", 8, lenientConversion, sourceIllegal, 1, u"a"},
        {"five bytes", "a\xf8\x88\x80\x80\x80", 8, lenientConversion, sourceIllegal, 1, u"a"},
    };
    expectFromUtf8(ConvertUTF8toUTF16, cases);
}

TEST(ConvertUTFTest, Utf16ToUtf8StrictAndLenient)
{
    // A low surrogate with no high one before it.
    const std::u16string loneLow{u'a', char16_t(0xDC00), u'b'};
    UTF8 out[16];
    {
        const UTF16* src = loneLow.data();
        UTF8* dst = out;
        // Strict mode refuses it, leaving both cursors just past 'a'.
        EXPECT_EQ(sourceIllegal, ConvertUTF16toUTF8(&src, src + loneLow.size(), &dst, out + 16, strictConversion));
        EXPECT_EQ(1, src - loneLow.data());
        EXPECT_EQ(1, dst - out);
    }
    {
        const UTF16* src = loneLow.data();
        UTF8* dst = out;
        // Lenient mode passes the lone unit through as a three-byte sequence.
        EXPECT_EQ(conversionOK, ConvertUTF16toUTF8(&src, src + loneLow.size(), &dst, out + 16, lenientConversion));
        EXPECT_EQ(std::string("a\xed\xb0\x80" "b"), std::string(reinterpret_cast<char*>(out), dst - out));
    }
    {
        // A character that does not fit leaves the cursor on its first unit.
        const std::u16string text{u'a', char16_t(0xD83D), char16_t(0xDE00)};
        const UTF16* src = text.data();
        UTF8* dst = out;
        // The target holds 4 bytes: 'a' uses 1, and the pair needs 4 more, so the pair is left
        // whole.
        EXPECT_EQ(targetExhausted, ConvertUTF16toUTF8(&src, src + text.size(), &dst, out + 4, strictConversion));
        EXPECT_EQ(1, src - text.data());
        EXPECT_EQ(1, dst - out);
    }
    {
        const std::u16string text{char16_t(0xD83D)};
        const UTF16* src = text.data();
        UTF8* dst = out;
        // A high surrogate with nothing after it reports sourceExhausted even in lenient mode, and
        // nothing is consumed.
        EXPECT_EQ(sourceExhausted, ConvertUTF16toUTF8(&src, src + 1, &dst, out + 16, lenientConversion));
        EXPECT_EQ(0, src - text.data());
    }
}

TEST(ConvertUTFTest, Utf8ToUtf32AndWideWidths)
{
    // 1 + 3 + 4 bytes: three characters, the last of them outside the 16-bit range.
    const std::string text = "a\xe4\xb8\xad\xf0\x9f\x98\x80";
    std::vector<UTF32> out(text.size());
    const UTF8* src = bytes(text.data());
    UTF32* dst = out.data();
    EXPECT_EQ(conversionOK, ConvertUTF8toUTF32(&src, src + text.size(), &dst, dst + out.size(), strictConversion));
    EXPECT_EQ((std::u32string{U'a', U'\u4e2d', U'\U0001F600'}), std::u32string(out.data(), dst));

    for (unsigned width : {1u, 2u, 4u}) {
        std::vector<char> buffer(text.size() * 4 + 4);
        char* cursor = buffer.data();
        const unsigned char* error = nullptr;
        EXPECT_TRUE(llvm::ConvertUTF8toWide(width, text, cursor, error)) << width;
        // Width 1 copies the 8 bytes; width 2 gives 1 + 1 units plus 2 for the pair; width 4 gives
        // one unit per character.
        const size_t units = width == 1 ? text.size() : width == 2 ? 4 : 3;
        EXPECT_EQ(units * width, static_cast<size_t>(cursor - buffer.data())) << width;

        const std::string bad = "ok\xed\xa0\x80";
        cursor = buffer.data();
        EXPECT_FALSE(llvm::ConvertUTF8toWide(width, bad, cursor, error)) << width;
        // error points at the first byte after "ok", and the output cursor is back at the buffer
        // start, so no partial output is kept.
        EXPECT_EQ(bytes(bad.data()) + 2, error) << width;
        EXPECT_EQ(buffer.data(), cursor) << width;
    }
}

TEST(ConvertUTFTest, Validators)
{
    struct Case {
        const char* seq;
        int length;
        bool legal;
    };
    // Each length matches its lead byte's sequence length, so legality rests on the byte values:
    // overlong forms, surrogates, values past the top code point and bad continuation bytes are
    // refused.
    const Case cases[] = {
        {"a", 1, true},          {"\x80", 1, false},         {"\xc1\xbf", 2, false},
        {"\xc2\x80", 2, true},   {"\xe0\x9f\x80", 3, false}, {"\xe0\xa0\x80", 3, true},
        {"\xed\x9f\xbf", 3, true}, {"\xed\xa0\x80", 3, false}, {"\xf0\x8f\x80\x80", 4, false},
        {"\xf0\x90\x80\x80", 4, true}, {"\xf4\x8f\xbf\xbf", 4, true}, {"\xf4\x90\x80\x80", 4, false},
        {"\xf5\x80\x80\x80", 4, false}, {"\xe4\x41\x80", 3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.legal, isLegalUTF8(bytes(c.seq), c.length)) << c.seq;
    }
    const std::string text = "ab\xc3\xa9\xe4\xb8";
    const UTF8* cursor = bytes(text.data());
    // The string fails at the truncated three-byte character after four bytes, and the cursor is
    // left there.
    EXPECT_FALSE(isLegalUTF8String(&cursor, cursor + text.size()));
    EXPECT_EQ(4, cursor - bytes(text.data()));
    // Counts characters, not bytes: 'a', 'b' and one two-byte character make 3.
    EXPECT_EQ(3, getUTF8StringLength(bytes("ab\xc3\xa9")));
    EXPECT_EQ(0, getUTF8StringLength(nullptr));
}

// The string validator and the length agree on where a text stops being
// legal: the length is 0 for any text the validator refuses.
TEST(ConvertUTFTest, StringValidatorAndLengthAgree)
{
    struct Case {
        const char* label;
        std::string text;
        bool legal;
        size_t stop;  // where the validator's cursor ends
        int length;
    };
    // The mixed text is 1 + 2 + 3 + 4 = 10 bytes and 4 characters; on refusal the cursor stops
    // before the first bad character and the length is 0.
    const Case cases[] = {
        {"empty", "", true, 0, 0},
        {"ascii", "abc", true, 3, 3},
        {"mixed widths", "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80", true, 10, 4},
        {"truncated at the end", "ab\xc3", false, 2, 0},
        {"illegal in the middle", "ab\xc0\xafzz", false, 2, 0},
        {"surrogate", "\xed\xa0\x80", false, 0, 0},
        {"lone continuation", "a\x80", false, 1, 0},
    };
    for (const Case& c : cases) {
        const UTF8* cursor = bytes(c.text.c_str());
        EXPECT_EQ(c.legal, isLegalUTF8String(&cursor, cursor + c.text.size())) << c.label;
        EXPECT_EQ(c.stop, static_cast<size_t>(cursor - bytes(c.text.c_str()))) << c.label;
        // getUTF8StringLength takes no end pointer, so it relies on the terminator that c_str
        // supplies.
        EXPECT_EQ(c.length, getUTF8StringLength(bytes(c.text.c_str()))) << c.label;
    }
}

} // namespace
} // namespace kiln
