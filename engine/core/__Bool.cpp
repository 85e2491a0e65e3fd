/*
 * Boxes a bool in a reference-counted, cloneable object; create autoreleases each new box and
 * returns null if allocation fails.
 */
#include "core/__Bool.h"

#include "core/DataVisitor.h"

#include <new>

namespace kiln {

__Bool::~__Bool() = default;

__Bool* __Bool::create(bool v)
{
    __Bool* box = new (std::nothrow) __Bool(v);
    if (box != nullptr) {
        box->autorelease();
    }
    return box;
}

void __Bool::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Bool* __Bool::clone() const
{
    return __Bool::create(_value);
}

} // namespace kiln
