/*
 * Boxes a double in a reference-counted object; create autoreleases each new box, and clone
 * returns a fresh autoreleased box with the same value.
 */
#include "core/__Double.h"

#include "core/DataVisitor.h"

#include <new>

namespace kiln {

__Double::~__Double() = default;

__Double* __Double::create(double v)
{
    __Double* box = new (std::nothrow) __Double(v);
    if (box != nullptr) {
        box->autorelease();
    }
    return box;
}

void __Double::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Double* __Double::clone() const
{
    return __Double::create(_value);
}

} // namespace kiln
