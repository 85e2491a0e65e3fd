/*
 * Checks nesting depth with a cheap text scan before handing the text to rapidjson's iterative
 * parser. This keeps recursive readers from getting values nested deeper than they can follow. A
 * leading byte order mark is stripped first.
 */
#include "core/JsonParsing.h"

#include <cstring>

#include "core/Log.h"

namespace kiln {

// The scan tracks strings only well enough to ignore brackets inside them. For example, {"a":"]["}
// has depth 1.
size_t jsonNestingDepth(const char* text, size_t length, size_t limit) {
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                // Returns as soon as the limit is passed, so a huge, deep text is not scanned to
                // its end.
                if (deepest > limit) {
                    return deepest;
                }
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

namespace {
bool hasByteOrderMark(const char* text, size_t length) {
    return length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0;
}

// Refuses text that nests too deeply; an empty parse leaves a null document
// that reports an error, as callers that ask the document itself expect.
bool withinDepth(rapidjson::Document& document, const char* text, size_t length, const char* what,
                 size_t maxDepth) {
    // kJsonAnyDepth skips the scan entirely.
    if (maxDepth == kJsonAnyDepth || jsonNestingDepth(text, length, maxDepth) <= maxDepth) {
        return true;
    }
    // Parsing empty text leaves the document in an error state, so callers that check
    // HasParseError still see a failure.
    document.Parse<rapidjson::kParseIterativeFlag>("", 0);
    log("%s: JSON nested deeper than %zu levels is refused", what, maxDepth);
    return false;
}
} // namespace

bool parseJson(rapidjson::Document& document, const char* text, size_t length, const char* what,
               size_t maxDepth) {
    // A null pointer is parsed as empty text, which fails as a parse error rather than crashing.
    if (!text) {
        text = "";
        length = 0;
    }
    if (hasByteOrderMark(text, length)) {
        text += 3;
        length -= 3;
    }
    if (!withinDepth(document, text, length, what, maxDepth)) {
        return false;
    }
    document.Parse<rapidjson::kParseIterativeFlag>(text, length);
    return !document.HasParseError();
}

// Needs non-null, zero-terminated text, because strlen runs on it first.
bool parseJsonInPlace(rapidjson::Document& document, char* text, const char* what) {
    size_t length = std::strlen(text);
    if (hasByteOrderMark(text, length)) {
        text += 3;
        length -= 3;
    }
    if (!withinDepth(document, text, length, what, kJsonMaxDepth)) {
        return false;
    }
    document.ParseInsitu<rapidjson::kParseIterativeFlag>(text);
    return !document.HasParseError();
}

bool parseJson(rapidjson::Document& document, const std::string& text, const char* what, size_t maxDepth) {
    return parseJson(document, text.data(), text.size(), what, maxDepth);
}

bool parseJson(rapidjson::Document& document, const char* text, const char* what, size_t maxDepth) {
    return parseJson(document, text, text ? std::strlen(text) : 0, what, maxDepth);
}

} // namespace kiln
