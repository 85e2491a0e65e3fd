#pragma once

#include <string>
#include <vector>

namespace kiln {
namespace StringUtils {

// Longest text `format` produces; longer output is cut there.
constexpr int kMaxFormatLength = 100 * 1024 - 1;

// printf-style formatting into a string.
std::string format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// False on illegal UTF-8, leaving `out` as it was. Text after a zero
// character is dropped.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& out);
// False on illegal UTF-16, with `out` cleared. A leading byte-order mark is
// honoured and dropped.
bool UTF16ToUTF8(const std::u16string& utf16, std::string& out);

// Characters up to the first zero byte; 0 for illegal text.
int getCharacterCountInUTF8String(const std::string& utf8);

bool isUnicodeSpace(char16_t ch);
bool isCJKUnicode(char16_t ch);

// Removes the trailing run of Unicode spaces in place.
void trimUTF16Vector(std::vector<char16_t>& text);

// Index of the last unit that differs from ch, or -1.
int getIndexOfLastNotChar16(const std::vector<char16_t>& text, char16_t ch);

} // namespace StringUtils
} // namespace kiln
