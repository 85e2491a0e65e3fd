/*
 * Value is a tagged union: _type says which member of _field is live, scalars sit in it directly,
 * and strings, vectors and both map kinds are heap objects the Value owns and frees in clear. Each
 * assignment first copies or takes the incoming payload and only then frees the old one, because
 * the source may live inside the value being overwritten. The as... accessors report no errors:
 * they convert between kinds or fall back to zero, an empty string or an empty container.
 * getDescription walks nested values through describe, indenting one tab per level.
 */
#include "core/Value.h"

#include "core/TextNumbers.h"

#include <cmath>
#include <climits>
#include <cstdio>

namespace kiln {

// Shared empty objects: const accessors return them on a kind mismatch, and copy assignment uses
// them when a heap pointer is null.
const Value Value::Null;
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;

namespace {

// Truncates toward zero; out-of-range numbers give the nearest int limit and
// NaN gives 0, instead of the undefined behaviour of a plain cast.
int toIntClamped(double d)
{
    // NaN is tested first because every comparison with it is false, so it would otherwise reach
    // the cast.
    if (std::isnan(d)) {
        return 0;
    }
    // For example, 3e9 gives INT_MAX, -3e9 gives INT_MIN and -2.7 gives -2.
    if (d >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (d <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(d);
}

std::string fixedText(double d, int digits)
{
    // A null buffer of size 0 makes snprintf return the length it would write, without the
    // terminator.
    int n = std::snprintf(nullptr, 0, "%.*f", digits, d);
    if (n <= 0) {
        return std::string();
    }
    // One extra byte for the terminator snprintf writes, trimmed afterwards; fixedText(1.5, 2)
    // measures 4, writes "1.50" into 5 bytes and keeps 4.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(&out[0], out.size(), "%.*f", digits, d);
    out.resize(static_cast<size_t>(n));
    return out;
}

template <typename M>
M& scratch()
{
    // One object per thread and container type, emptied on every call: a reference handed out
    // earlier is cleared by the next call of the same type on that thread, and writes to it never
    // reach any Value.
    thread_local M s;
    s.clear();
    return s;
}

} // namespace

Value::Value() : _type(Type::NONE)
{
    // Zeroing the whole 64-bit slot first means later raw copies and moves carry no leftover bytes
    // from a narrower member.
    _field.raw = 0;
}

Value::Value(unsigned char v) : _type(Type::BYTE)
{
    _field.raw = 0;
    _field.byteVal = v;
}

Value::Value(int v) : _type(Type::INTEGER)
{
    _field.raw = 0;
    _field.intVal = v;
}

Value::Value(float v) : _type(Type::FLOAT)
{
    _field.raw = 0;
    _field.floatVal = v;
}

Value::Value(double v) : _type(Type::DOUBLE)
{
    _field.raw = 0;
    _field.doubleVal = v;
}

Value::Value(bool v) : _type(Type::BOOLEAN)
{
    _field.raw = 0;
    _field.boolVal = v;
}

Value::Value(const char* v) : _type(Type::STRING)
{
    _field.raw = 0;
    _field.strVal = new std::string(v ? v : "");
}

Value::Value(const std::string& v) : _type(Type::STRING)
{
    _field.raw = 0;
    _field.strVal = new std::string(v);
}

Value::Value(const ValueVector& v) : _type(Type::VECTOR)
{
    _field.raw = 0;
    _field.vectorVal = new ValueVector(v);
}

Value::Value(ValueVector&& v) : _type(Type::VECTOR)
{
    _field.raw = 0;
    _field.vectorVal = new ValueVector(std::move(v));
}

Value::Value(const ValueMap& v) : _type(Type::MAP)
{
    _field.raw = 0;
    _field.mapVal = new ValueMap();
    // The new map takes the source's max_load_factor before the elements are copied in.
    _field.mapVal->max_load_factor(v.max_load_factor());
    *_field.mapVal = v;
}

Value::Value(ValueMap&& v) : _type(Type::MAP)
{
    _field.raw = 0;
    _field.mapVal = new ValueMap(std::move(v));
    // The moved-from map is emptied, so the caller is left with an empty map rather than an
    // unspecified one.
    v.clear();
}

Value::Value(const ValueMapIntKey& v) : _type(Type::INT_KEY_MAP)
{
    _field.raw = 0;
    _field.intKeyMapVal = new ValueMapIntKey();
    _field.intKeyMapVal->max_load_factor(v.max_load_factor());
    *_field.intKeyMapVal = v;
}

Value::Value(ValueMapIntKey&& v) : _type(Type::INT_KEY_MAP)
{
    _field.raw = 0;
    _field.intKeyMapVal = new ValueMapIntKey(std::move(v));
    v.clear();
}

Value::Value(const Value& other) : _type(Type::NONE)
{
    // Starting as NONE with a zero slot gives the assignment nothing to free.
    _field.raw = 0;
    *this = other;
}

Value::Value(Value&& other) noexcept : _type(Type::NONE)
{
    _field.raw = 0;
    *this = std::move(other);
}

Value::~Value()
{
    clear();
}

void Value::clear()
{
    // Scalar kinds just zero their member; heap kinds delete their object and null the pointer.
    // Every path ends as NONE.
    switch (_type) {
    case Type::BYTE:
        _field.byteVal = 0;
        break;
    case Type::INTEGER:
        _field.intVal = 0;
        break;
    case Type::FLOAT:
        _field.floatVal = 0.0f;
        break;
    case Type::DOUBLE:
        _field.doubleVal = 0.0;
        break;
    case Type::BOOLEAN:
        _field.boolVal = false;
        break;
    case Type::STRING:
        delete _field.strVal;
        _field.strVal = nullptr;
        break;
    case Type::VECTOR:
        delete _field.vectorVal;
        _field.vectorVal = nullptr;
        break;
    case Type::MAP:
        delete _field.mapVal;
        _field.mapVal = nullptr;
        break;
    case Type::INT_KEY_MAP:
        delete _field.intKeyMapVal;
        _field.intKeyMapVal = nullptr;
        break;
    default:
        break;
    }
    _type = Type::NONE;
}

void Value::reset(Type type)
{
    // The same kind keeps its current payload, so reset(STRING) on a string leaves the text for
    // the caller to overwrite; a changed kind gets a fresh empty object, with maps at
    // max_load_factor 1.
    if (_type == type) {
        return;
    }
    clear();
    _field.raw = 0;
    switch (type) {
    case Type::STRING:
        _field.strVal = new std::string();
        break;
    case Type::VECTOR:
        _field.vectorVal = new ValueVector();
        break;
    case Type::MAP:
        _field.mapVal = new ValueMap();
        _field.mapVal->max_load_factor(1.0f);
        break;
    case Type::INT_KEY_MAP:
        _field.intKeyMapVal = new ValueMapIntKey();
        _field.intKeyMapVal->max_load_factor(1.0f);
        break;
    default:
        break;
    }
    _type = type;
}

Value& Value::operator=(const Value& other)
{
    if (this == &other) {
        return *this;
    }
    // Heap kinds go through the typed assignments below, which copy before freeing.
    switch (other._type) {
    case Type::STRING:
        // The source may sit inside this value's own tree, which reset or
        // an element-wise assignment would free under it: copy it first,
        // then move into the held object (reused when the kind matches).
        return *this = other._field.strVal ? *other._field.strVal : std::string();
    case Type::VECTOR:
        return *this = other._field.vectorVal ? *other._field.vectorVal : ValueVectorNull;
    case Type::MAP:
        return *this = other._field.mapVal ? *other._field.mapVal : ValueMapNull;
    case Type::INT_KEY_MAP:
        return *this = other._field.intKeyMapVal ? *other._field.intKeyMapVal : ValueMapIntKeyNull;
    default:
        break;
    }
    // Scalar kinds: the whole slot is copied as raw bits after reset has freed any heap payload of
    // the old kind.
    const Type type = other._type;
    const uint64_t raw = other._field.raw;
    reset(type);
    _field.raw = raw;
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this == &other) {
        return *this;
    }
    // Take the payload before clearing: the source may be nested in this
    // value, and its slot must already be empty when that tree is freed.
    const uint64_t raw = other._field.raw;
    const Type type = other._type;
    // The source becomes NONE with an empty slot, so its destructor frees nothing and any heap
    // object it held now belongs to this value.
    other._field.raw = 0;
    other._type = Type::NONE;
    clear();
    _field.raw = raw;
    _type = type;
    return *this;
}

Value& Value::operator=(unsigned char v)
{
    // The kind changes only when it differs, and clear frees any heap payload of the old kind
    // first; int, float, double and bool follow the same pattern.
    if (_type != Type::BYTE) {
        clear();
        _field.raw = 0;
        _type = Type::BYTE;
    }
    _field.byteVal = v;
    return *this;
}

Value& Value::operator=(int v)
{
    if (_type != Type::INTEGER) {
        clear();
        _field.raw = 0;
        _type = Type::INTEGER;
    }
    _field.intVal = v;
    return *this;
}

Value& Value::operator=(float v)
{
    if (_type != Type::FLOAT) {
        clear();
        _field.raw = 0;
        _type = Type::FLOAT;
    }
    _field.floatVal = v;
    return *this;
}

Value& Value::operator=(double v)
{
    if (_type != Type::DOUBLE) {
        clear();
        _field.raw = 0;
        _type = Type::DOUBLE;
    }
    _field.doubleVal = v;
    return *this;
}

Value& Value::operator=(bool v)
{
    if (_type != Type::BOOLEAN) {
        clear();
        _field.raw = 0;
        _type = Type::BOOLEAN;
    }
    _field.boolVal = v;
    return *this;
}

Value& Value::operator=(const char* v)
{
    // A null pointer is stored as an empty string.
    return *this = std::string(v ? v : "");
}

Value& Value::operator=(const std::string& v)
{
    // Assigning a value's own string to it does nothing.
    if (_type == Type::STRING && _field.strVal == &v) {
        return *this;
    }
    // Copy first: v may live inside this value's own tree.
    std::string copy(v);
    reset(Type::STRING);
    *_field.strVal = std::move(copy);
    return *this;
}

Value& Value::operator=(const ValueVector& v)
{
    if (_type == Type::VECTOR && _field.vectorVal == &v) {
        return *this;
    }
    ValueVector copy(v);
    reset(Type::VECTOR);
    *_field.vectorVal = std::move(copy);
    return *this;
}

Value& Value::operator=(ValueVector&& v)
{
    if (_type == Type::VECTOR && _field.vectorVal == &v) {
        return *this;
    }
    // Moved out before reset, since v may sit inside the payload that reset frees.
    ValueVector taken(std::move(v));
    reset(Type::VECTOR);
    *_field.vectorVal = std::move(taken);
    return *this;
}

Value& Value::operator=(const ValueMap& v)
{
    if (_type == Type::MAP && _field.mapVal == &v) {
        return *this;
    }
    ValueMap copy;
    copy.max_load_factor(v.max_load_factor());
    copy = v;
    reset(Type::MAP);
    *_field.mapVal = std::move(copy);
    return *this;
}

Value& Value::operator=(ValueMap&& v)
{
    if (_type == Type::MAP && _field.mapVal == &v) {
        return *this;
    }
    ValueMap taken(std::move(v));
    // As in the move constructor, the source map is left empty.
    v.clear();
    reset(Type::MAP);
    *_field.mapVal = std::move(taken);
    return *this;
}

Value& Value::operator=(const ValueMapIntKey& v)
{
    if (_type == Type::INT_KEY_MAP && _field.intKeyMapVal == &v) {
        return *this;
    }
    ValueMapIntKey copy;
    copy.max_load_factor(v.max_load_factor());
    copy = v;
    reset(Type::INT_KEY_MAP);
    *_field.intKeyMapVal = std::move(copy);
    return *this;
}

Value& Value::operator=(ValueMapIntKey&& v)
{
    if (_type == Type::INT_KEY_MAP && _field.intKeyMapVal == &v) {
        return *this;
    }
    ValueMapIntKey taken(std::move(v));
    v.clear();
    reset(Type::INT_KEY_MAP);
    *_field.intKeyMapVal = std::move(taken);
    return *this;
}

bool Value::operator==(const Value& other) const
{
    if (this == &other) {
        return true;
    }
    if (_type != other._type) {
        return false;
    }
    // Containers compare element by element through this operator. FLOAT and DOUBLE use ==, so a
    // NaN value is equal only to the same object, which the address check above catches.
    switch (_type) {
    case Type::NONE:
        return true;
    case Type::BYTE:
        return _field.byteVal == other._field.byteVal;
    case Type::INTEGER:
        return _field.intVal == other._field.intVal;
    case Type::FLOAT:
        return _field.floatVal == other._field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal == other._field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal == other._field.boolVal;
    case Type::STRING:
        return asString() == other.asString();
    case Type::VECTOR:
        return asValueVector() == other.asValueVector();
    case Type::MAP:
        return asValueMap() == other.asValueMap();
    case Type::INT_KEY_MAP:
        return asIntKeyMap() == other.asIntKeyMap();
    }
    return false;
}

unsigned char Value::asByte() const
{
    // Keeps the low eight bits of asInt: 300 gives 44 and -1 gives 255.
    return static_cast<unsigned char>(static_cast<unsigned int>(asInt()) & 0xFFu);
}

int Value::asInt() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::FLOAT:
        // Floats truncate toward zero with clamping: 2.9f gives 2.
        return toIntClamped(_field.floatVal);
    case Type::DOUBLE:
        return toIntClamped(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1 : 0;
    case Type::STRING:
        // A null string pointer reads as 0.
        return _field.strVal ? textnum::readInt(_field.strVal->c_str()) : 0;
    default:
        return 0;
    }
}

float Value::asFloat() const
{
    switch (_type) {
    case Type::BYTE:
        return static_cast<float>(_field.byteVal);
    case Type::INTEGER:
        return static_cast<float>(_field.intVal);
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        return textnum::narrowToFloat(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0f : 0.0f;
    case Type::STRING:
        // Parsed as a double, then narrowed to float.
        return _field.strVal ? textnum::narrowToFloat(textnum::readDouble(_field.strVal->c_str())) : 0.0f;
    default:
        return 0.0f;
    }
}

double Value::asDouble() const
{
    switch (_type) {
    case Type::BYTE:
        return static_cast<double>(_field.byteVal);
    case Type::INTEGER:
        return static_cast<double>(_field.intVal);
    case Type::FLOAT:
        return static_cast<double>(_field.floatVal);
    case Type::DOUBLE:
        return _field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0 : 0.0;
    case Type::STRING:
        return _field.strVal ? textnum::readDouble(_field.strVal->c_str()) : 0.0;
    default:
        return 0.0;
    }
}

bool Value::asBool() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal != 0;
    case Type::INTEGER:
        return _field.intVal != 0;
    case Type::FLOAT:
        return _field.floatVal != 0.0f;
    case Type::DOUBLE:
        return _field.doubleVal != 0.0;
    case Type::BOOLEAN:
        return _field.boolVal;
    case Type::STRING:
        if (_field.strVal == nullptr) {
            return true;
        }
        // Only exactly "0" and "false" are false; "", "0.0" and "False" are all true.
        return !(*_field.strVal == "0" || *_field.strVal == "false");
    default:
        return false;
    }
}

std::string Value::asString() const
{
    switch (_type) {
    case Type::BYTE:
        // A byte becomes one character with that code, not its digits: byte 55 gives "7", not
        // "55".
        return std::string(1, static_cast<char>(_field.byteVal));
    case Type::INTEGER:
        return std::to_string(_field.intVal);
    case Type::FLOAT:
        // Fixed notation: float 1.5 gives "1.5000000" with 7 decimals, and a double gets 16
        // decimals.
        return fixedText(static_cast<double>(_field.floatVal), 7);
    case Type::DOUBLE:
        return fixedText(_field.doubleVal, 16);
    case Type::BOOLEAN:
        return _field.boolVal ? "true" : "false";
    case Type::STRING:
        return _field.strVal ? *_field.strVal : std::string();
    default:
        return std::string();
    }
}

ValueVector& Value::asValueVector()
{
    // Non-const access to the held vector lets callers edit it in place.
    if (_type == Type::VECTOR && _field.vectorVal != nullptr) {
        return *_field.vectorVal;
    }
    // Wrong kind: a thread-local scratch vector rather than this value's storage, so writes to it
    // are lost.
    return scratch<ValueVector>();
}

const ValueVector& Value::asValueVector() const
{
    if (_type == Type::VECTOR && _field.vectorVal != nullptr) {
        return *_field.vectorVal;
    }
    // Wrong kind: the shared empty ValueVectorNull.
    return ValueVectorNull;
}

ValueMap& Value::asValueMap()
{
    if (_type == Type::MAP && _field.mapVal != nullptr) {
        return *_field.mapVal;
    }
    return scratch<ValueMap>();
}

const ValueMap& Value::asValueMap() const
{
    if (_type == Type::MAP && _field.mapVal != nullptr) {
        return *_field.mapVal;
    }
    return ValueMapNull;
}

ValueMapIntKey& Value::asIntKeyMap()
{
    if (_type == Type::INT_KEY_MAP && _field.intKeyMapVal != nullptr) {
        return *_field.intKeyMapVal;
    }
    return scratch<ValueMapIntKey>();
}

const ValueMapIntKey& Value::asIntKeyMap() const
{
    if (_type == Type::INT_KEY_MAP && _field.intKeyMapVal != nullptr) {
        return *_field.intKeyMapVal;
    }
    return ValueMapIntKeyNull;
}

std::string Value::getDescription() const
{
    std::string out = "\n";
    // For a vector holding 1 and "a", the result is "\n[\n\t0: 1\n\t1: a\n]\n".
    describe(out, 0);
    return out;
}

void Value::describe(std::string& out, int depth) const
{
    // tabs indents this level's brackets, and inner indents its entries one tab deeper.
    const std::string tabs(static_cast<size_t>(depth), '\t');
    const std::string inner(static_cast<size_t>(depth) + 1, '\t');
    switch (_type) {
    case Type::NONE:
    case Type::BYTE:
    case Type::INTEGER:
    case Type::FLOAT:
    case Type::DOUBLE:
    case Type::BOOLEAN:
    case Type::STRING:
        out += asString();
        out += "\n";
        break;
    case Type::VECTOR: {
        // Nested containers start on a fresh line after their "key: " label; the top level needs
        // none, since getDescription already began with a newline.
        if (depth > 0) {
            out += "\n";
        }
        out += tabs + "[\n";
        size_t i = 0;
        for (const Value& v : asValueVector()) {
            out += inner + std::to_string(i) + ": ";
            v.describe(out, depth + 1);
            ++i;
        }
        out += tabs + "]\n";
        break;
    }
    case Type::MAP:
        if (depth > 0) {
            out += "\n";
        }
        out += tabs + "{\n";
        // Entries come out in the hash map's iteration order, not sorted by key.
        for (const auto& entry : asValueMap()) {
            out += inner + entry.first + ": ";
            entry.second.describe(out, depth + 1);
        }
        out += tabs + "}\n";
        break;
    case Type::INT_KEY_MAP:
        if (depth > 0) {
            out += "\n";
        }
        out += tabs + "{\n";
        for (const auto& entry : asIntKeyMap()) {
            out += inner + std::to_string(entry.first) + ": ";
            entry.second.describe(out, depth + 1);
        }
        out += tabs + "}\n";
        break;
    }
}

} // namespace kiln
