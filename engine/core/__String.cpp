/*
 * Wraps a std::string as a Ref. Every factory, clone included, ends in create, which allocates
 * without throwing and autoreleases, so any of them yields null when allocation fails. The numeric
 * readers return zero for an empty string and hand everything else to textnum.
 */
#include "core/__String.h"

#include "core/DataVisitor.h"
#include "core/StringUtils.h"
#include "core/TextNumbers.h"
#include "platform/FileUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kiln {

__String::__String() = default;

// A null pointer becomes the empty string.
__String::__String(const char* text) : _string(text ? text : "") {}

__String::__String(const std::string& text) : _string(text) {}

__String::~__String() = default;

__String* __String::create(const std::string& text)
{
    __String* s = new (std::nothrow) __String(text);
    if (s != nullptr) {
        s->autorelease();
    }
    return s;
}

__String* __String::createWithData(const unsigned char* bytes, unsigned long length)
{
    // The bytes are copied into a zero-terminated buffer so create can read them as C text, which
    // means the text ends at the first zero byte; a null bytes pointer gives null.
    if (bytes == nullptr) {
        return nullptr;
    }
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (copy == nullptr) {
        return nullptr;
    }
    if (length > 0) {
        std::memcpy(copy, bytes, static_cast<size_t>(length));
    }
    copy[length] = '\0';
    __String* s = create(copy);
    std::free(copy);
    return s;
}

__String* __String::createWithContentsOfFile(const std::string& filename)
{
    return create(FileUtils::getInstance()->getStringFromFile(filename));
}

__String* __String::createWithFormat(const char* format, ...)
{
    if (format == nullptr) {
        return create(std::string());
    }
    // vsnprintf writes at most kBlockSize - 1 characters plus the terminator, so longer output is
    // cut to kMaxFormatLength characters.
    constexpr size_t kBlockSize = StringUtils::kMaxFormatLength + 1;
    char* block = static_cast<char*>(std::malloc(kBlockSize));
    if (block == nullptr) {
        return nullptr;
    }
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(block, kBlockSize, format, args);
    va_end(args);
    // A negative return means an encoding error; the block is then not read and the result is
    // empty.
    __String* s = create(n >= 0 ? std::string(block) : std::string());
    std::free(block);
    return s;
}

int __String::compare(const char* text) const
{
    // Null compares as the empty string, so compare(nullptr) is 0 on an empty string.
    return std::strcmp(_string.c_str(), text ? text : "");
}

int __String::intValue() const
{
    if (_string.empty()) {
        return 0;
    }
    return textnum::readInt(_string.c_str());
}

unsigned int __String::uintValue() const
{
    // Negative values wrap: -1 becomes the largest unsigned int.
    return static_cast<unsigned int>(intValue());
}

float __String::floatValue() const
{
    if (_string.empty()) {
        return 0.0f;
    }
    return textnum::narrowToFloat(textnum::readDouble(_string.c_str()));
}

double __String::doubleValue() const
{
    if (_string.empty()) {
        return 0.0;
    }
    return textnum::readDouble(_string.c_str());
}

bool __String::boolValue() const
{
    // Only exact text counts as false, so "False" or "0.0" are true.
    return !(_string.empty() || _string == "0" || _string == "false");
}

bool __String::isEqual(const Ref* other)
{
    const __String* s = dynamic_cast<const __String*>(other);
    return s != nullptr && s->_string == _string;
}

void __String::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__String* __String::clone() const
{
    return create(_string);
}

} // namespace kiln
