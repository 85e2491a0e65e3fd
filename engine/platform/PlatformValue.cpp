/*
 * Builds tagged values through static factories and prints them. Every number is held as a double
 * beside its type code, so any accessor reads the same stored value. Dictionaries are ordered
 * key-value vectors searched linearly, and arrays are plain item vectors.
 */
#include "platform/PlatformValue.h"

#include <cstdio>

namespace kiln {

PlatformValue PlatformValue::boolean(bool value) {
    PlatformValue v;
    v._kind = Kind::NUMBER;
    v._numberType = 'B';
    // Booleans are stored as 1 or 0, so description prints them as digits.
    v._number = value ? 1 : 0;
    return v;
}

PlatformValue PlatformValue::integer(int value) {
    PlatformValue v;
    v._kind = Kind::NUMBER;
    v._numberType = 'i';
    v._number = value;
    return v;
}

PlatformValue PlatformValue::number(float value) {
    PlatformValue v;
    v._kind = Kind::NUMBER;
    v._numberType = 'f';
    v._number = value;
    return v;
}

PlatformValue PlatformValue::doubleNumber(double value) {
    PlatformValue v;
    v._kind = Kind::NUMBER;
    v._numberType = 'd';
    v._number = value;
    return v;
}

PlatformValue PlatformValue::string(const std::string& text) {
    PlatformValue v;
    v._kind = Kind::STRING;
    v._text = text;
    return v;
}

PlatformValue PlatformValue::dictionary() {
    PlatformValue v;
    v._kind = Kind::DICTIONARY;
    return v;
}

PlatformValue PlatformValue::array() {
    PlatformValue v;
    v._kind = Kind::ARRAY;
    return v;
}

// A replaced value keeps the slot of the key's first insertion.
void PlatformValue::set(const std::string& key, const PlatformValue& value) {
    for (auto& entry : _entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    _entries.emplace_back(key, value);
}

// The returned pointer points into _entries, so a later set that appends can invalidate it.
const PlatformValue* PlatformValue::get(const std::string& key) const {
    for (const auto& entry : _entries) {
        if (entry.first == key) {
            return &entry.second;
        }
    }
    return nullptr;
}

std::string PlatformValue::description() const {
    switch (_kind) {
    case Kind::NIL: return "(null)";
    case Kind::NUMBER: {
        char text[64];
        // Floats and doubles use %g, so 0.5 prints as 0.5 and 1e20 as 1e+20.
        if (_numberType == 'B' || _numberType == 'i') {
            std::snprintf(text, sizeof(text), "%d", static_cast<int>(_number));
        } else {
            std::snprintf(text, sizeof(text), "%g", _number);
        }
        return text;
    }
    case Kind::STRING: return _text;
    case Kind::DICTIONARY: {
        // Keys a = 1 and b = x print as { a = 1; b = x; }, and an empty dictionary prints as { }.
        std::string text = "{";
        for (const auto& entry : _entries) {
            text += " " + entry.first + " = " + entry.second.description() + ";";
        }
        return text + " }";
    }
    case Kind::ARRAY: {
        // Items 1 and 2 print as (1, 2), and an empty array prints as ().
        std::string text = "(";
        for (size_t i = 0; i < _items.size(); ++i) {
            text += (i ? ", " : "") + _items[i].description();
        }
        return text + ")";
    }
    }
    return "";
}

} // namespace kiln
