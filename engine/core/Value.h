#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kiln {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const ValueMapIntKey ValueMapIntKeyNull;

// A self-contained variant: a scalar, a text, or a tree of sequences and
// maps of further values. Copies are deep; nothing is shared between values.
class Value {
public:
    // The codes are part of the script conversions and must not change.
    enum class Type : int32_t {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        FLOAT = 3,
        DOUBLE = 4,
        BOOLEAN = 5,
        STRING = 6,
        VECTOR = 7,
        MAP = 8,
        INT_KEY_MAP = 9,
    };

    static const Value Null;

    Value();
    Value(unsigned char v);
    Value(int v);
    Value(float v);
    Value(double v);
    Value(bool v);
    Value(const char* v);
    Value(const std::string& v);
    Value(const ValueVector& v);
    Value(ValueVector&& v);
    Value(const ValueMap& v);
    Value(ValueMap&& v);
    Value(const ValueMapIntKey& v);
    Value(ValueMapIntKey&& v);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    Value& operator=(unsigned char v);
    Value& operator=(int v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const ValueMapIntKey& v);
    Value& operator=(ValueMapIntKey&& v);

    // Deep comparison: same kind and equal contents.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::NONE; }

    unsigned char asByte() const;
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // The held container. On another kind the const forms give the shared
    // empty constant and the mutable forms a scratch container emptied on
    // every such call, so a wrong-kind caller never corrupts anything.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    std::string getDescription() const;

    void clear();
    void reset(Type type);

private:
    void describe(std::string& out, int depth) const;

    union Field {
        unsigned char byteVal;
        int intVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
        uint64_t raw;
    } _field;
    Type _type;
};

} // namespace kiln
