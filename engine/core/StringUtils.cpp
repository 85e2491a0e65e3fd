/*
 * Provides printf-style formatting, UTF-8/UTF-16 conversion through the llvm ConvertUTF routines,
 * Unicode space and CJK tests, and scans over trailing runs of UTF-16 units. Each conversion
 * treats an empty input as success with an empty output.
 */
#include "core/StringUtils.h"

#include "core/ConvertUTF.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace kiln {
namespace StringUtils {

std::string format(const char* format, ...)
{
    if (format == nullptr) {
        return std::string();
    }
    // vsnprintf writes at most 102400 bytes, including the terminator, so longer output is cut to
    // 102399 characters. A negative result gives an empty string.
    constexpr size_t kBlockSize = kMaxFormatLength + 1;
    char* block = static_cast<char*>(std::malloc(kBlockSize));
    if (block == nullptr) {
        return std::string();
    }
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(block, kBlockSize, format, args);
    va_end(args);
    std::string result;
    if (n >= 0) {
        result.assign(block);
    }
    std::free(block);
    return result;
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& out)
{
    if (utf8.empty()) {
        out.clear();
        return true;
    }
    // One UTF-16 unit per input byte, plus a terminator, is enough: no UTF-8 sequence is shorter
    // in bytes than its UTF-16 form is in units. The zero fill supplies the terminator that assign
    // stops at.
    std::vector<char16_t> buffer(utf8.size() + 1, u'\0');
    char* cursor = reinterpret_cast<char*>(buffer.data());
    const unsigned char* errorPosition = nullptr;
    if (!llvm::ConvertUTF8toWide(2, utf8, cursor, errorPosition)) {
        return false;
    }
    out.assign(buffer.data());
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& out)
{
    if (utf16.empty()) {
        out.clear();
        return true;
    }
    return llvm::convertUTF16ToUTF8String(utf16, out);
}

int getCharacterCountInUTF8String(const std::string& utf8)
{
    return getUTF8StringLength(reinterpret_cast<const UTF8*>(utf8.c_str()));
}

bool isUnicodeSpace(char16_t ch)
{
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

bool isCJKUnicode(char16_t ch)
{
    return (ch >= 0x4E00 && ch <= 0x9FBF)     // CJK unified ideographs
           || (ch >= 0x2E80 && ch <= 0x2FDF)  // radicals, Kangxi radicals
           || (ch >= 0x2FF0 && ch <= 0x30FF)  // description, symbols, kana
           || (ch >= 0x3100 && ch <= 0x31BF)  // Bopomofo, Hangul compatibility jamo, Kanbun
           || (ch >= 0xAC00 && ch <= 0xD7AF)  // Hangul syllables
           || (ch >= 0xF900 && ch <= 0xFAFF)  // compatibility ideographs
           || (ch >= 0xFE30 && ch <= 0xFE4F)  // compatibility forms
           || (ch >= 0x31C0 && ch <= 0x4DFF); // strokes, katakana extensions, extension A
}

void trimUTF16Vector(std::vector<char16_t>& text)
{
    size_t keep = text.size();
    // Example: for [a, U+3000, ' '], keep falls from 3 to 1, so only 'a' remains.
    while (keep > 0 && isUnicodeSpace(text[keep - 1])) {
        --keep;
    }
    text.erase(text.begin() + static_cast<std::ptrdiff_t>(keep), text.end());
}

int getIndexOfLastNotChar16(const std::vector<char16_t>& text, char16_t ch)
{
    // Example: for {x, y, ch, ch} this returns 1. An empty vector, or one holding only ch, gives
    // -1.
    int i = static_cast<int>(text.size()) - 1;
    while (i >= 0 && text[static_cast<size_t>(i)] == ch) {
        --i;
    }
    return i;
}

} // namespace StringUtils
} // namespace kiln
