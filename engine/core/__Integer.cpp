/*
 * Boxes an int as a Ref: create allocates without throwing and autoreleases, and clone makes a
 * fresh box of the same value.
 */
#include "core/__Integer.h"

#include "core/DataVisitor.h"

#include <new>

namespace kiln {

__Integer::~__Integer() = default;

__Integer* __Integer::create(int v)
{
    __Integer* box = new (std::nothrow) __Integer(v);
    if (box != nullptr) {
        box->autorelease();
    }
    return box;
}

void __Integer::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Integer* __Integer::clone() const
{
    return __Integer::create(_value);
}

} // namespace kiln
