/*
 * Boxed float: create allocates without throwing and autoreleases the box; clone makes a new box
 * holding the same value.
 */
#include "platform/LegacyFloat.h"

#include "platform/DataVisitor.h"

#include <new>

namespace kiln {

LegacyFloat::~LegacyFloat() = default;

LegacyFloat* LegacyFloat::create(float v)
{
    // Null on failure, which skips autorelease.
    LegacyFloat* box = new (std::nothrow) LegacyFloat(v);
    if (box != nullptr) {
        box->autorelease();
    }
    return box;
}

void LegacyFloat::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

LegacyFloat* LegacyFloat::clone() const
{
    return LegacyFloat::create(_value);
}

} // namespace kiln
