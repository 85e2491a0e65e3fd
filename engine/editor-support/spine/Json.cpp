/*
 * Parses JSON text into a tree of Json nodes by recursive descent and answers key lookups on that
 * tree. Json_create skips leading white space and calls parseValue, which picks the literal,
 * number, string, array or object reader from the first character; arrays and objects link each
 * child to the previous one through next and count them in size. Every reader returns the position
 * just past what it consumed, or null after fail records the position in s_error, and callers pass
 * that null straight up. The getters search an object's children linearly through Json_getItem.
 */
#include "editor-support/spine/Json.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "editor-support/spine/Extension.h"

namespace spine {

namespace {

// Real files nest a handful of levels; the limit keeps a hostile text from
// exhausting the stack.
constexpr int kMaxDepth = 200;

// Shared by every parse. Each Json_create resets it to null, and fail sets it to the text position
// where parsing stopped.
const char* s_error = nullptr;

Json* newNode() { return SP_NEW(Json); }

// Bytes up to 32 count as white space, so control characters are skipped too. The unsigned cast
// stops UTF-8 bytes above 127 from reading as negative and being skipped. A null position passes
// straight through, so callers can wrap a failed parse in skip.
const char* skip(const char* in) {
    if (!in) {
        return nullptr;
    }
    while (*in && static_cast<unsigned char>(*in) <= 32) {
        ++in;
    }
    return in;
}

const char* fail(const char* at) {
    s_error = at;
    return nullptr;
}

// Declared here because the array and object readers call back into it.
const char* parseValue(Json* item, const char* value, int depth);

const char* parseNumber(Json* item, const char* number) {
    char* end = nullptr;
    // strtod reads the longest number it can and sets end past it. When there are no digits, end
    // stays at the start and the parse fails.
    const double result = std::strtod(number, &end);
    if (end == number) {
        return fail(number);
    }
    // Converting a double outside float's range is undefined in C++, so values beyond FLT_MAX
    // become infinity explicitly. For example, 1e39 stores +infinity, while valueInt is still
    // derived from the double.
    if (result > FLT_MAX) {
        item->valueFloat = std::numeric_limits<float>::infinity();
    } else if (result < -FLT_MAX) {
        item->valueFloat = -std::numeric_limits<float>::infinity();
    } else {
        item->valueFloat = static_cast<float>(result);
    }
    item->valueInt = _spToInt(result);
    item->type = Json_Number;
    return end;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Up to four hexadecimal digits; stops at the first other character (the end
// of the text included).
unsigned readHex4(const char** cursor) {
    unsigned value = 0;
    const char* p = *cursor;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(*p);
        if (digit < 0) {
            break;
        }
        // For the digits 00e9 the value goes 0, 0, 14, 233, which is 0xE9.
        value = value * 16 + static_cast<unsigned>(digit);
        ++p;
    }
    *cursor = p;
    return value;
}

// Writes one to four bytes, chosen by code point range, and returns the position after the last
// byte. For example, 0xE9 becomes 0xC3 (0xC0 | 0xE9 >> 6) followed by 0xA9 (0x80 | the low six
// bits, 0x29).
char* putUtf8(char* out, unsigned codePoint) {
    if (codePoint < 0x80) {
        *out++ = static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

// A string runs to the next unescaped quote or to the end of the text; an
// escape cut off by the end of the text ends the string there.
const char* parseString(Json* item, const char* str) {
    const char* begin = str + 1;
    const char* end = begin;
    // This first pass only finds the closing quote. It steps over the character after each
    // backslash, so an escaped quote does not end the string.
    while (*end && *end != '"') {
        if (*end == '\\') {
            ++end;
            if (!*end) {
                break;
            }
        }
        ++end;
    }
    // No escape decodes to more bytes than it is written with.
    char* out = SP_CALLOC(char, end - begin + 1);
    char* o = out;
    const char* p = begin;
    while (p < end) {
        if (*p != '\\') {
            *o++ = *p++;
            continue;
        }
        ++p;
        if (p >= end) {
            break;
        }
        const char c = *p++;
        switch (c) {
        case 'b':
            *o++ = '\b';
            break;
        case 'f':
            *o++ = '\f';
            break;
        case 'n':
            *o++ = '\n';
            break;
        case 'r':
            *o++ = '\r';
            break;
        case 't':
            *o++ = '\t';
            break;
        case 'u': {
            unsigned codePoint = readHex4(&p);
            if (codePoint == 0 || (codePoint >= 0xDC00 && codePoint <= 0xDFFF)) {
                break;
            }
            if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
                if (p + 1 >= end || p[0] != '\\' || p[1] != 'u') {
                    break;
                }
                p += 2;
                const unsigned low = readHex4(&p);
                if (low < 0xDC00 || low > 0xDFFF) {
                    break;
                }
                codePoint = 0x10000 + (((codePoint & 0x3FF) << 10) | (low & 0x3FF));
            }
            o = putUtf8(o, codePoint);
            break;
        }
        // Any other escaped character, such as a quote, a backslash or a slash, is copied as
        // itself.
        default:
            *o++ = c;
            break;
        }
    }
    *o = 0;
    item->valueString = out;
    item->type = Json_String;
    // An unterminated string is still accepted as a string. It ends at the end of the text, and
    // the returned position points at the terminator.
    return *end == '"' ? end + 1 : end;
}

// Elements are parsed one level deeper than the array. When an element fails, the nodes built so
// far stay linked under item and are freed with the root by Json_create. A trailing comma fails
// because a value must follow every comma.
const char* parseArray(Json* item, const char* value, int depth) {
    item->type = Json_Array;
    value = skip(value + 1);
    if (*value == ']') {
        return value + 1;
    }
    Json* child = newNode();
    item->child = child;
    value = skip(parseValue(child, skip(value), depth + 1));
    if (!value) {
        return nullptr;
    }
    // size is set only once the first element has parsed, so an empty array keeps its initial
    // size.
    item->size = 1;
    while (*value == ',') {
        Json* next = newNode();
        child->next = next;
        child = next;
        value = skip(parseValue(child, skip(value + 1), depth + 1));
        if (!value) {
            return nullptr;
        }
        ++item->size;
    }
    if (*value == ']') {
        return value + 1;
    }
    return fail(value);
}

// One member: its key, a colon and its value.
const char* parseMember(Json* child, const char* value, int depth) {
    value = skip(value);
    if (*value != '"') {
        return fail(value);
    }
    value = skip(parseString(child, value));
    // The key moves from valueString to name, and valueString is cleared. Otherwise a non-string
    // value would leave the key owned by both fields, and Json_dispose would free it twice.
    child->name = child->valueString;
    child->valueString = nullptr;
    if (*value != ':') {
        return fail(value);
    }
    // The member's value is one level deeper, so parseObject passes its own depth unchanged.
    return skip(parseValue(child, skip(value + 1), depth + 1));
}

// As with arrays, a failure leaves the partial member list under item for the caller to dispose. A
// trailing comma fails because parseMember then finds no opening quote.
const char* parseObject(Json* item, const char* value, int depth) {
    item->type = Json_Object;
    value = skip(value + 1);
    if (*value == '}') {
        return value + 1;
    }
    Json* child = newNode();
    item->child = child;
    value = parseMember(child, value, depth);
    if (!value) {
        return nullptr;
    }
    item->size = 1;
    while (*value == ',') {
        Json* next = newNode();
        child->next = next;
        child = next;
        value = parseMember(child, value + 1, depth);
        if (!value) {
            return nullptr;
        }
        ++item->size;
    }
    if (*value == '}') {
        return value + 1;
    }
    return fail(value);
}

const char* parseValue(Json* item, const char* value, int depth) {
    if (!value) {
        return nullptr;
    }
    // The root is depth 0. A value nested more than 200 levels below it fails before any reader
    // goes deeper, which also limits how deep Json_dispose recurses.
    if (depth > kMaxDepth) {
        return fail(value);
    }
    switch (*value) {
    case 'n':
        // Literals must be spelled exactly in lowercase. A near miss such as nul breaks out of the
        // switch and fails.
        if (std::strncmp(value + 1, "ull", 3) == 0) {
            item->type = Json_NULL;
            return value + 4;
        }
        break;
    case 'f':
        if (std::strncmp(value + 1, "alse", 4) == 0) {
            item->type = Json_False;
            return value + 5;
        }
        break;
    case 't':
        if (std::strncmp(value + 1, "rue", 3) == 0) {
            item->type = Json_True;
            item->valueInt = 1;
            return value + 4;
        }
        break;
    case '"':
        return parseString(item, value);
    case '[':
        return parseArray(item, value, depth);
    case '{':
        return parseObject(item, value, depth);
    default:
        // A number must start with a minus sign or a digit; strtod decides where it ends.
        if (*value == '-' || (*value >= '0' && *value <= '9')) {
            return parseNumber(item, value);
        }
        break;
    }
    return fail(value);
}

// Compares ASCII letters without regard to case. Two null texts count as equal, and a null against
// any text does not, so a null name matches an unnamed child such as an array element.
bool sameIgnoringCase(const char* a, const char* b) {
    if (!a || !b) {
        return a == b;
    }
    for (;; ++a, ++b) {
        char x = *a;
        char y = *b;
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
        if (!x) {
            return true;
        }
    }
}

} // namespace

Json* Json_create(const char* text) {
    s_error = nullptr;
    // A null text returns null but leaves the error position null as well.
    if (!text) {
        return nullptr;
    }
    Json* root = newNode();
    if (!parseValue(root, skip(text), 0)) {
        // A failed parse may already have built part of the tree, so the whole root is disposed.
        Json_dispose(root);
        return nullptr;
    }
    return root;
}

// Siblings are walked in a loop and only children are recursed into, so recursion depth follows
// nesting, not list length.
void Json_dispose(Json* node) {
    while (node) {
        Json* next = node->next;
        Json_dispose(node->child);
        SP_FREE(node->valueString);
        SP_FREE(node->name);
        SP_FREE(node);
        node = next;
    }
}

Json* Json_getItem(const Json* object, const char* name) {
    if (!object) {
        return nullptr;
    }
    for (Json* child = object->child; child; child = child->next) {
        if (sameIgnoringCase(child->name, name)) {
            return child;
        }
    }
    return nullptr;
}

const char* Json_getString(const Json* object, const char* name, const char* defaultValue) {
    const Json* item = Json_getItem(object, name);
    return item ? item->valueString : defaultValue;
}

float Json_getFloat(const Json* object, const char* name, float defaultValue) {
    const Json* item = Json_getItem(object, name);
    return item ? item->valueFloat : defaultValue;
}

int Json_getInt(const Json* object, const char* name, int defaultValue) {
    const Json* item = Json_getItem(object, name);
    return item ? item->valueInt : defaultValue;
}

const char* Json_getError() { return s_error; }

} // namespace spine
