#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kiln {

// A value of the platform-class side of the class-method bridge: what native
// helper classes take as arguments and give back. Numbers keep the type code
// they were made with ('B' boolean, 'i' int, 'f' float, 'd' double).
class PlatformValue {
public:
    enum class Kind { NIL, NUMBER, STRING, DICTIONARY, ARRAY };
    using Entries = std::vector<std::pair<std::string, PlatformValue>>;

    PlatformValue() = default;
    static PlatformValue boolean(bool value);
    static PlatformValue integer(int value);
    static PlatformValue number(float value);
    static PlatformValue doubleNumber(double value);
    static PlatformValue string(const std::string& text);
    static PlatformValue dictionary();
    static PlatformValue array();

    Kind kind() const { return _kind; }
    bool isNil() const { return _kind == Kind::NIL; }
    char numberType() const { return _numberType; }
    bool boolValue() const { return _number != 0; }
    int intValue() const { return static_cast<int>(_number); }
    float floatValue() const { return static_cast<float>(_number); }
    double doubleValue() const { return _number; }
    const std::string& text() const { return _text; }

    // Dictionaries keep their keys in insertion order; setting an existing key replaces it.
    void set(const std::string& key, const PlatformValue& value);
    // The entry under key, or null.
    const PlatformValue* get(const std::string& key) const;
    const Entries& entries() const { return _entries; }

    void append(const PlatformValue& value) { _items.push_back(value); }
    const std::vector<PlatformValue>& items() const { return _items; }

    // One-line text of the value, as the platform prints objects.
    std::string description() const;

private:
    Kind _kind = Kind::NIL;
    char _numberType = 0;
    double _number = 0;
    std::string _text;
    Entries _entries;
    std::vector<PlatformValue> _items;
};

} // namespace kiln
