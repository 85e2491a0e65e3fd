/*
 * Declares the value kinds and their containers: a dict maps string keys and an array orders
 * values, both holding LuaValue, whose factories set a tag and one field that the matching getter
 * reads back.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kiln {

class Ref;
class LuaValue;

using LuaValueDict = std::map<std::string, LuaValue>;
using LuaValueArray = std::vector<LuaValue>;

enum class LuaValueType {
    INT = 0,
    FLOAT = 1,
    BOOLEAN = 2,
    STRING = 3,
    DICT = 4,
    ARRAY = 5,
    OBJECT = 6,
};

// A tagged value that native code fills to hand nested data to a script in one
// push. Copies are deep; an object is retained while a value holds it.
class LuaValue {
public:
    static LuaValue intValue(int value);
    static LuaValue floatValue(float value);
    static LuaValue booleanValue(bool value);
    static LuaValue stringValue(const char* value);
    static LuaValue stringValue(const std::string& value);
    static LuaValue dictValue(const LuaValueDict& dict);
    static LuaValue arrayValue(const LuaValueArray& array);
    static LuaValue ccobjectValue(Ref* object, const char* objectTypename);
    static LuaValue ccobjectValue(Ref* object, const std::string& objectTypename);

    LuaValue() = default;
    LuaValue(const LuaValue& rhs);
    LuaValue& operator=(const LuaValue& rhs);
    ~LuaValue();

    LuaValueType getType() const { return _type; }
    const std::string& getObjectTypename() const { return _objectTypename; }
    // Getters read their field whatever the tag, so a mismatched one answers the field's default.
    int intValue() const { return _int; }
    float floatValue() const { return _float; }
    bool booleanValue() const { return _bool; }
    const std::string& stringValue() const { return _string; }
    // Only for DICT values: any other kind holds a null dict pointer here.
    const LuaValueDict& dictValue() const { return *_dict; }
    const LuaValueArray& arrayValue() const { return *_array; }
    Ref* ccobjectValue() const { return _object; }

private:
    void copy(const LuaValue& rhs);
    void reset();

    // A default value is an INT of 0.
    LuaValueType _type = LuaValueType::INT;
    int _int = 0;
    float _float = 0.0f;
    bool _bool = false;
    std::string _string;
    // Owned heap containers, null unless the tag is DICT or ARRAY.
    LuaValueDict* _dict = nullptr;
    LuaValueArray* _array = nullptr;
    // Not owned like the containers: counted through retain and release.
    Ref* _object = nullptr;
    std::string _objectTypename;
};

} // namespace kiln
