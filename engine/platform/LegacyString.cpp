/*
 * Reference-counted text around a std::string. The create family builds autoreleased instances
 * from bytes, files or printf formats. The numeric getters parse the text and return zero for
 * empty text without parsing it.
 */
#include "platform/LegacyString.h"

#include "core/StringUtils.h"
#include "core/TextNumbers.h"
#include "platform/DataVisitor.h"
#include "platform/FileUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kiln {

LegacyString::LegacyString() = default;

// A null pointer becomes the empty text rather than being passed to std::string.
LegacyString::LegacyString(const char* text) : _string(text ? text : "") {}

LegacyString::LegacyString(const std::string& text) : _string(text) {}

LegacyString::~LegacyString() = default;

LegacyString* LegacyString::create(const std::string& text)
{
    LegacyString* s = new (std::nothrow) LegacyString(text);
    if (s != nullptr) {
        s->autorelease();
    }
    return s;
}

LegacyString* LegacyString::createWithData(const unsigned char* bytes, unsigned long length)
{
    if (bytes == nullptr) {
        return nullptr;
    }
    // One extra byte holds the terminator. Turning copy into std::string stops at the first zero
    // byte, so the four bytes a, b, zero, c give "ab".
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (copy == nullptr) {
        return nullptr;
    }
    if (length > 0) {
        std::memcpy(copy, bytes, static_cast<size_t>(length));
    }
    copy[length] = '\0';
    LegacyString* s = create(copy);
    std::free(copy);
    return s;
}

LegacyString* LegacyString::createWithContentsOfFile(const std::string& filename)
{
    return create(FileUtils::getInstance()->getStringFromFile(filename));
}

LegacyString* LegacyString::createWithFormat(const char* format, ...)
{
    if (format == nullptr) {
        return create(std::string());
    }
    // vsnprintf cuts output longer than kMaxFormatLength characters to fit the block, and a
    // negative result (an encoding error) gives empty text.
    constexpr size_t kBlockSize = StringUtils::kMaxFormatLength + 1;
    char* block = static_cast<char*>(std::malloc(kBlockSize));
    if (block == nullptr) {
        return nullptr;
    }
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(block, kBlockSize, format, args);
    va_end(args);
    LegacyString* s = create(n >= 0 ? std::string(block) : std::string());
    std::free(block);
    return s;
}

int LegacyString::compare(const char* text) const
{
    // A null argument compares as the empty text.
    return std::strcmp(_string.c_str(), text ? text : "");
}

int LegacyString::intValue() const
{
    if (_string.empty()) {
        return 0;
    }
    return textnum::readInt(_string.c_str());
}

unsigned int LegacyString::uintValue() const
{
    // A negative value wraps around: -1 becomes 4294967295 with a 32-bit unsigned int.
    return static_cast<unsigned int>(intValue());
}

float LegacyString::floatValue() const
{
    if (_string.empty()) {
        return 0.0f;
    }
    // The text is parsed as a double and then narrowed, not read as a float directly.
    return textnum::narrowToFloat(textnum::readDouble(_string.c_str()));
}

double LegacyString::doubleValue() const
{
    if (_string.empty()) {
        return 0.0;
    }
    return textnum::readDouble(_string.c_str());
}

bool LegacyString::boolValue() const
{
    // The matches are exact and case-sensitive, so "FALSE", "00" and "0.0" are all true.
    return !(_string.empty() || _string == "0" || _string == "false");
}

bool LegacyString::isEqual(const Ref* other)
{
    // A null or non-string other fails the cast and compares unequal.
    const LegacyString* s = dynamic_cast<const LegacyString*>(other);
    return s != nullptr && s->_string == _string;
}

void LegacyString::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

LegacyString* LegacyString::clone() const
{
    return create(_string);
}

} // namespace kiln
