/*
 * Makes autoreleased PointObjects holding a ratio and an offset; init always succeeds and leaves
 * the child null until the parallax node sets it.
 */
#include "scene/PointObject.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

PointObject* PointObject::create(const Vec2& ratio, const Vec2& offset) {
    return createAutoreleased(new (std::nothrow) PointObject(), [&](PointObject* object) {
        return object->initWithPoint(ratio, offset);
    });
}

bool PointObject::initWithPoint(const Vec2& ratio, const Vec2& offset) {
    _ratio = ratio;
    _offset = offset;
    _child = nullptr;
    return true;
}

}  // namespace kiln
