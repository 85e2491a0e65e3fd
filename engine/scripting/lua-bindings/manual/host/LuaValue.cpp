/*
 * Builds tagged values and manages what they own: copies duplicate a held dict or array and retain
 * a held object, and reset deletes and releases them on reassignment and destruction.
 */
#include "scripting/lua-bindings/manual/host/LuaValue.h"

#include "core/Ref.h"

namespace kiln {

LuaValue LuaValue::intValue(int value) {
    LuaValue v;
    v._type = LuaValueType::INT;
    v._int = value;
    return v;
}

LuaValue LuaValue::floatValue(float value) {
    LuaValue v;
    v._type = LuaValueType::FLOAT;
    v._float = value;
    return v;
}

LuaValue LuaValue::booleanValue(bool value) {
    LuaValue v;
    v._type = LuaValueType::BOOLEAN;
    v._bool = value;
    return v;
}

LuaValue LuaValue::stringValue(const char* value) {
    LuaValue v;
    v._type = LuaValueType::STRING;
    // A null text becomes an empty string rather than being read.
    v._string = value ? value : "";
    return v;
}

LuaValue LuaValue::stringValue(const std::string& value) { return stringValue(value.c_str()); }

LuaValue LuaValue::dictValue(const LuaValueDict& dict) {
    LuaValue v;
    v._type = LuaValueType::DICT;
    // Owned heap copy of the dict; reset deletes it.
    v._dict = new LuaValueDict(dict);
    return v;
}

LuaValue LuaValue::arrayValue(const LuaValueArray& array) {
    LuaValue v;
    v._type = LuaValueType::ARRAY;
    v._array = new LuaValueArray(array);
    return v;
}

LuaValue LuaValue::ccobjectValue(Ref* object, const char* objectTypename) {
    LuaValue v;
    v._type = LuaValueType::OBJECT;
    v._object = object;
    if (object) {
        // This retain is matched by the release in reset.
        object->retain();
    }
    v._objectTypename = objectTypename ? objectTypename : "";
    return v;
}

LuaValue LuaValue::ccobjectValue(Ref* object, const std::string& objectTypename) {
    return ccobjectValue(object, objectTypename.c_str());
}

LuaValue::LuaValue(const LuaValue& rhs) { copy(rhs); }

LuaValue& LuaValue::operator=(const LuaValue& rhs) {
    // Self-assignment must skip reset, which would clear the very fields copy then reads and leave
    // the value empty.
    if (this != &rhs) {
        reset();
        copy(rhs);
    }
    return *this;
}

LuaValue::~LuaValue() { reset(); }

void LuaValue::copy(const LuaValue& rhs) {
    _type = rhs._type;
    _int = rhs._int;
    _float = rhs._float;
    _bool = rhs._bool;
    _string = rhs._string;
    _objectTypename = rhs._objectTypename;
    // Each holder gets its own nested container, so the two values free theirs independently.
    _dict = rhs._dict ? new LuaValueDict(*rhs._dict) : nullptr;
    _array = rhs._array ? new LuaValueArray(*rhs._array) : nullptr;
    _object = rhs._object;
    if (_object) {
        _object->retain();
    }
}

// Leaves the tag and scalar fields as they were; only owned and string parts are dropped.
void LuaValue::reset() {
    delete _dict;
    _dict = nullptr;
    delete _array;
    _array = nullptr;
    if (_object) {
        _object->release();
        _object = nullptr;
    }
    _string.clear();
    _objectTypename.clear();
}

} // namespace kiln
