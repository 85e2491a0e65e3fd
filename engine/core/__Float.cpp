/*
 * Boxes a float as a Ref: create allocates without throwing and autoreleases, clone makes a fresh
 * box of the same value, and visitors receive the box.
 */
#include "core/__Float.h"

#include "core/DataVisitor.h"

#include <new>

namespace kiln {

__Float::~__Float() = default;

__Float* __Float::create(float v)
{
    __Float* box = new (std::nothrow) __Float(v);
    if (box != nullptr) {
        box->autorelease();
    }
    return box;
}

void __Float::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Float* __Float::clone() const
{
    return __Float::create(_value);
}

} // namespace kiln
