#pragma once

#include <string>

namespace kiln {

using UTF8 = unsigned char;
using UTF16 = char16_t;
using UTF32 = char32_t;

// Results of the converters; the numbers are part of the interface.
enum ConversionResult {
    conversionOK = 0,
    sourceExhausted = 1, // the source ends inside a character
    targetExhausted = 2, // no room for the next character
    sourceIllegal = 3,   // an illegal sequence at the source cursor
};

enum ConversionFlags {
    strictConversion = 0,
    lenientConversion = 1, // U+FFFD in place of what strict mode rejects
};

// Each converter advances both cursors over what it converted. On a result
// other than conversionOK the source cursor stays at the start of the
// character that stopped it.
ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF16** targetStart, UTF16* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF32** targetStart, UTF32* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd,
                                    UTF8** targetStart, UTF8* targetEnd, ConversionFlags flags);

// One sequence of `length` bytes (the length its lead byte announces).
bool isLegalUTF8(const UTF8* source, int length);
// True when every sequence up to sourceEnd is legal; otherwise false with the
// cursor at the first illegal or truncated sequence.
bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd);
// Characters up to the terminating zero, or 0 when any sequence is illegal.
int getUTF8StringLength(const UTF8* utf8);

} // namespace kiln

namespace llvm {

// Converts a whole UTF-8 text strictly into units of `width` bytes (1, 2 or
// 4) at resultCursor, whose buffer holds one unit per source byte. True with
// the cursor past the output, or false with errorPosition where it stopped.
bool ConvertUTF8toWide(unsigned width, const std::string& source, char*& resultCursor,
                       const unsigned char*& errorPosition);

// Strict UTF-16 to UTF-8, honouring a leading byte-order mark. False, with
// the output cleared, on illegal input.
bool convertUTF16ToUTF8String(const std::u16string& source, std::string& out);

} // namespace llvm
