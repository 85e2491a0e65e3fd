/*
 * Converts text among UTF-8, UTF-16 and UTF-32 and checks UTF-8 for legality. Both conversions out
 * of UTF-8 share one template loop: it measures a sequence by its lead byte, checks that the
 * sequence is complete and legal, decodes it, and hands the character to a writer for the target
 * format. UTF-16 to UTF-8 has its own loop, which joins surrogate pairs. Every converter works on
 * buffers the caller owns, through cursors it writes back on exit, so after targetExhausted a
 * caller can resume with more room. The llvm functions wrap these converters for whole std::string
 * and std::u16string values.
 */
#include "core/ConvertUTF.h"

#include <cstring>
#include <vector>

namespace kiln {

namespace {

constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxBmp = 0xFFFF;
constexpr UTF32 kMaxLegalUtf32 = 0x10FFFF;
constexpr UTF32 kSurHighStart = 0xD800;
constexpr UTF32 kSurHighEnd = 0xDBFF;
constexpr UTF32 kSurLowStart = 0xDC00;
constexpr UTF32 kSurLowEnd = 0xDFFF;
// These three split a value above the BMP into the two ten-bit halves of a surrogate pair, and
// join them back.
constexpr int kHalfShift = 10;
constexpr UTF32 kHalfBase = 0x10000;
constexpr UTF32 kHalfMask = 0x3FF;

// Continuation bytes announced by a lead byte.
int trailingBytes(UTF8 lead)
{
    // Bytes below 0xC0, stray continuation bytes included, count as one-byte sequences, and
    // isLegalUTF8 then refuses the continuation bytes.
    if (lead < 0xC0) {
        return 0;
    }
    if (lead < 0xE0) {
        return 1;
    }
    if (lead < 0xF0) {
        return 2;
    }
    if (lead < 0xF8) {
        return 3;
    }
    // Leads of 0xF8 and above announce four or five trailing bytes, which isLegalUTF8 refuses
    // because it accepts lengths 1 to 4 only.
    if (lead < 0xFC) {
        return 4;
    }
    return 5;
}

// Subtracted after summing the raw bytes of a sequence to drop the marks.
constexpr UTF32 kOffsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                       0x03C82080UL, 0xFA082080UL, 0x82082080UL};

constexpr UTF8 kFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

UTF32 decodeSequence(const UTF8* source, int extra)
{
    // The caller must pass a legal sequence of extra+1 bytes. The bytes are packed six bits apart
    // with their marker bits still in place.
    UTF32 ch = 0;
    for (int i = 0; i <= extra; ++i) {
        ch += source[i];
        if (i < extra) {
            ch <<= 6;
        }
    }
    return ch - kOffsetsFromUTF8[extra];
}

// Steps `*cursor` over the whole legal sequences before `end`, counting them;
// false, with the cursor on it, at the first truncated or illegal one.
bool stepOverLegalSequences(const UTF8** cursor, const UTF8* end, int* count)
{
    while (*cursor < end) {
        const int length = trailingBytes(**cursor) + 1;
        // The length is tested first, so isLegalUTF8 never reads past end.
        if (length > end - *cursor || !isLegalUTF8(*cursor, length)) {
            return false;
        }
        *cursor += length;
        ++*count;
    }
    return true;
}

// The loop of both conversions from UTF-8: decodes one sequence at a time and
// hands its character to put(ch, target), which writes it and answers false
// when the target has no room for it.
template <class Unit, class Put>
ConversionResult convertFromUTF8(const UTF8** sourceStart, const UTF8* sourceEnd, Unit** targetStart,
                                 Unit* targetEnd, ConversionFlags flags, Put put)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    Unit* target = *targetStart;
    while (source < sourceEnd) {
        const int extra = trailingBytes(*source);
        // The announced trailing bytes run past sourceEnd. Because this is tested before legality,
        // a truncated sequence reports sourceExhausted, not sourceIllegal.
        if (extra >= sourceEnd - source) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8(source, extra + 1)) {
            result = sourceIllegal;
            break;
        }
        UTF32 ch = decodeSequence(source, extra);
        // The target is tested only after decoding, and the source has not moved, so an exhausted
        // target leaves the cursor on the unwritten character.
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        // isLegalUTF8 refuses these already; the check keeps any change there
        // from writing a surrogate or a value past U+10FFFF.
        if (ch > kMaxLegalUtf32 || (ch >= kSurHighStart && ch <= kSurLowEnd)) {
            if (flags == strictConversion) {
                result = sourceIllegal;
                break;
            }
            ch = kReplacementChar;
        }
        // put can still refuse here, when a surrogate pair needs two units and only one is left.
        if (!put(ch, target, targetEnd)) {
            result = targetExhausted;
            break;
        }
        // The source moves on only after the character has been written.
        source += extra + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

} // namespace

bool isLegalUTF8(const UTF8* source, int length)
{
    if (length < 1 || length > 4) {
        return false;
    }
    UTF8 a;
    // Bytes are checked from the last back to the first, each case falling into the next shorter
    // one.
    const UTF8* srcptr = source + length;
    switch (length) {
    case 4:
        a = *--srcptr;
        if (a < 0x80 || a > 0xBF) {
            return false;
        }
        [[fallthrough]];
    case 3:
        a = *--srcptr;
        if (a < 0x80 || a > 0xBF) {
            return false;
        }
        [[fallthrough]];
    case 2:
        a = *--srcptr;
        if (a > 0xBF) {
            return false;
        }
        // The second byte's range depends on the lead: 0xE0 and 0xF0 raise the lower bound to
        // refuse overlong forms, 0xED lowers the upper bound to refuse surrogates, and 0xF4 lowers
        // it to stay at or below U+10FFFF.
        switch (*source) {
        case 0xE0:
            if (a < 0xA0) {
                return false;
            }
            break;
        case 0xED:
            if (a > 0x9F) {
                return false;
            }
            break;
        case 0xF0:
            if (a < 0x90) {
                return false;
            }
            break;
        case 0xF4:
            if (a > 0x8F) {
                return false;
            }
            break;
        default:
            if (a < 0x80) {
                return false;
            }
            break;
        }
        [[fallthrough]];
    case 1:
        // Leads from 0x80 to 0xC1 are continuation bytes or overlong two-byte leads.
        if (*source >= 0x80 && *source < 0xC2) {
            return false;
        }
        break;
    default:
        return false;
    }
    // Leads above 0xF4 would start values past U+10FFFF.
    return *source <= 0xF4;
}

bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd)
{
    // The count is not needed here and is discarded.
    int count = 0;
    return stepOverLegalSequences(source, sourceEnd, &count);
}

int getUTF8StringLength(const UTF8* utf8)
{
    // Null, empty and illegal input all give 0, so the result alone cannot tell them apart.
    if (utf8 == nullptr) {
        return 0;
    }
    const UTF8* cursor = utf8;
    int count = 0;
    const bool legal =
        stepOverLegalSequences(&cursor, utf8 + std::strlen(reinterpret_cast<const char*>(utf8)), &count);
    // This counts characters, not bytes: "a" followed by the two-byte "é" gives 2.
    return legal ? count : 0;
}

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF16** targetStart, UTF16* targetEnd, ConversionFlags flags)
{
    return convertFromUTF8(sourceStart, sourceEnd, targetStart, targetEnd, flags,
                           [](UTF32 ch, UTF16*& target, UTF16* targetEnd) {
                               if (ch <= kMaxBmp) {
                                   *target++ = static_cast<UTF16>(ch);
                                   return true;
                               }
                               if (targetEnd - target < 2) {
                                   return false;
                               }
                               // For example, U+1F600 gives v = 0xF600, so the high unit is 0x3D +
                               // 0xD800 = 0xD83D and the low unit is 0x200 + 0xDC00 = 0xDE00.
                               const UTF32 v = ch - kHalfBase;
                               *target++ = static_cast<UTF16>((v >> kHalfShift) + kSurHighStart);
                               *target++ = static_cast<UTF16>((v & kHalfMask) + kSurLowStart);
                               return true;
                           });
}

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF32** targetStart, UTF32* targetEnd, ConversionFlags flags)
{
    return convertFromUTF8(sourceStart, sourceEnd, targetStart, targetEnd, flags,
                           [](UTF32 ch, UTF32*& target, UTF32*) {
                               *target++ = ch;
                               return true;
                           });
}

ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd,
                                    UTF8** targetStart, UTF8* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd) {
        const UTF16* oldSource = source;
        UTF32 ch = *source++;
        if (ch >= kSurHighStart && ch <= kSurHighEnd) {
            if (source < sourceEnd) {
                const UTF32 ch2 = *source;
                if (ch2 >= kSurLowStart && ch2 <= kSurLowEnd) {
                    // For example, 0xD83D with 0xDE00 gives (0x3D << 10) + 0x200 + 0x10000 =
                    // 0x1F600, which takes four bytes.
                    ch = ((ch - kSurHighStart) << kHalfShift) + (ch2 - kSurLowStart) + kHalfBase;
                    ++source;
                } else if (flags == strictConversion) {
                    source = oldSource;
                    result = sourceIllegal;
                    break;
                }
            } else {
                // More input could complete a high surrogate that ends the source, so this reports
                // sourceExhausted in either mode.
                source = oldSource;
                result = sourceExhausted;
                break;
            }
        } else if (flags == strictConversion && ch >= kSurLowStart && ch <= kSurLowEnd) {
            source = oldSource;
            result = sourceIllegal;
            break;
        }
        int bytesToWrite;
        if (ch < 0x80) {
            bytesToWrite = 1;
        } else if (ch < 0x800) {
            bytesToWrite = 2;
        } else if (ch < 0x10000) {
            bytesToWrite = 3;
        } else if (ch <= kMaxLegalUtf32) {
            bytesToWrite = 4;
        } else {
            // Joined pairs reach at most U+10FFFF and single units at most 0xFFFF, so this branch
            // is never taken from UTF-16 input.
            bytesToWrite = 3;
            ch = kReplacementChar;
        }
        if (targetEnd - target < bytesToWrite) {
            // The source is rewound so that the whole character can be retried with more room.
            source = oldSource;
            result = targetExhausted;
            break;
        }
        // The trailing bytes are filled from the back. Each takes the low six bits of ch, with bit
        // 7 set and bit 6 cleared.
        for (int i = bytesToWrite - 1; i > 0; --i) {
            target[i] = static_cast<UTF8>((ch | 0x80) & 0xBF);
            ch >>= 6;
        }
        // The lead byte takes the mark for its length from kFirstByteMark.
        target[0] = static_cast<UTF8>(ch | kFirstByteMark[bytesToWrite]);
        target += bytesToWrite;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

} // namespace kiln

namespace llvm {

namespace {

// Converts `source` into units of `Unit` at resultCursor, which then stands
// past them; on failure errorPosition is where the source stopped.
template <class Unit>
bool convertToUnits(kiln::ConversionResult (*convert)(const kiln::UTF8**, const kiln::UTF8*, Unit**, Unit*,
                                                      kiln::ConversionFlags),
                    const std::string& source, char*& resultCursor, const unsigned char*& errorPosition)
{
    const kiln::UTF8* pos = reinterpret_cast<const kiln::UTF8*>(source.data());
    Unit* target = reinterpret_cast<Unit*>(resultCursor);
    // The end allows one unit per source byte, which is always enough: a four-byte sequence gives
    // two UTF-16 units or one UTF-32 unit, and every shorter sequence gives one unit.
    if (convert(&pos, pos + source.size(), &target, target + source.size(), kiln::strictConversion) !=
        kiln::conversionOK) {
        // The converter left pos at the start of the failing character. resultCursor stays
        // unmoved, even over units already written.
        errorPosition = pos;
        return false;
    }
    resultCursor = reinterpret_cast<char*>(target);
    return true;
}

} // namespace

bool ConvertUTF8toWide(unsigned width, const std::string& source, char*& resultCursor,
                       const unsigned char*& errorPosition)
{
    using namespace kiln;
    const UTF8* pos = reinterpret_cast<const UTF8*>(source.data());
    const UTF8* end = pos + source.size();
    // Width 1 only validates, then copies the bytes unchanged.
    if (width == 1) {
        const UTF8* cursor = pos;
        if (!isLegalUTF8String(&cursor, end)) {
            errorPosition = cursor;
            return false;
        }
        std::memcpy(resultCursor, source.data(), source.size());
        resultCursor += source.size();
        return true;
    }
    if (width == 2) {
        return convertToUnits<UTF16>(ConvertUTF8toUTF16, source, resultCursor, errorPosition);
    }
    if (width == 4) {
        return convertToUnits<UTF32>(ConvertUTF8toUTF32, source, resultCursor, errorPosition);
    }
    // Any other width fails, with errorPosition at the start of the source.
    errorPosition = pos;
    return false;
}

bool convertUTF16ToUTF8String(const std::u16string& source, std::string& out)
{
    using namespace kiln;
    // Empty input is handled first because source[0] is read below.
    if (source.empty()) {
        out.clear();
        return true;
    }
    const UTF16* start = source.data();
    const UTF16* end = start + source.size();
    std::vector<UTF16> swapped;
    // A leading 0xFFFE is a byte-reversed mark, so every unit is swapped in a copy, and that copy
    // must outlive the conversion. The mark itself becomes 0xFEFF and is skipped next.
    if (source[0] == 0xFFFE) {
        swapped.assign(start, end);
        for (UTF16& unit : swapped) {
            unit = static_cast<UTF16>(((unit & 0xFF) << 8) | ((unit >> 8) & 0xFF));
        }
        start = swapped.data();
        end = start + swapped.size();
    }
    if (*start == 0xFEFF) {
        ++start;
    }
    // A unit needs at most three bytes and a pair four bytes for two units, so four bytes per unit
    // leaves room to spare.
    out.resize(source.size() * 4 + 1);
    UTF8* dst = reinterpret_cast<UTF8*>(&out[0]);
    UTF8* dstStart = dst;
    ConversionResult r = ConvertUTF16toUTF8(&start, end, &dst, dstStart + out.size(), strictConversion);
    if (r != conversionOK) {
        out.clear();
        return false;
    }
    // The string is trimmed to the bytes actually written. An input holding only a mark gives an
    // empty string.
    out.resize(static_cast<size_t>(dst - dstStart));
    return true;
}

} // namespace llvm
