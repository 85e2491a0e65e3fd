/*
 * Looks up a group's properties and objects by name, returning copies; entries in the object list
 * that are not maps are skipped.
 */
#include "tilemaps/TMXObjectGroup.h"

namespace kiln {

Value TMXObjectGroup::getProperty(const std::string& propertyName) const {
    auto it = _properties.find(propertyName);
    return it == _properties.end() ? Value() : it->second;
}

ValueMap TMXObjectGroup::getObject(const std::string& objectName) const {
    for (const Value& object : _objects) {
        if (object.getType() != Value::Type::MAP) {
            continue;
        }
        const ValueMap& dictionary = object.asValueMap();
        auto name = dictionary.find("name");
        // The first object whose name matches wins.
        if (name != dictionary.end() && name->second.asString() == objectName) {
            return dictionary;
        }
    }
    return ValueMap();
}

} // namespace kiln
