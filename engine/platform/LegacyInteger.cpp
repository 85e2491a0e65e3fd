/*
 * Boxed int: create allocates without throwing and autoreleases the box; clone makes a new box
 * holding the same value.
 */
#include "platform/LegacyInteger.h"

#include "platform/DataVisitor.h"

#include <new>

namespace kiln {

LegacyInteger::~LegacyInteger() = default;

LegacyInteger* LegacyInteger::create(int v)
{
    // A failed allocation gives null, so autorelease is skipped.
    LegacyInteger* box = new (std::nothrow) LegacyInteger(v);
    if (box != nullptr) {
        box->autorelease();
    }
    return box;
}

void LegacyInteger::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

LegacyInteger* LegacyInteger::clone() const
{
    return LegacyInteger::create(_value);
}

} // namespace kiln
