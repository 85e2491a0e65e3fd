#pragma once

#include <string>

#include "core/Ref.h"
#include "core/Value.h"
#include "core/math/Vec2.h"

namespace kiln {

// A named group of objects (rectangles, polygons, polylines) with properties.
class TMXObjectGroup : public Ref {
public:
    TMXObjectGroup() = default;
    ~TMXObjectGroup() override = default;

    const std::string& getGroupName() const { return _groupName; }
    void setGroupName(const std::string& name) { _groupName = name; }
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    const ValueVector& getObjects() const { return _objects; }
    ValueVector& getObjects() { return _objects; }
    void setObjects(const ValueVector& objects) { _objects = objects; }

    // A copy of the group property, or a Value of kind none.
    Value getProperty(const std::string& propertyName) const;
    // A copy of the first object whose "name" reads as objectName; empty when none.
    ValueMap getObject(const std::string& objectName) const;

protected:
    std::string _groupName;
    Vec2 _positionOffset;
    ValueMap _properties;
    ValueVector _objects;
};

} // namespace kiln
