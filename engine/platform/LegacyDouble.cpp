/*
 * Boxed double: create allocates without throwing and autoreleases the box; clone makes a new box
 * holding the same value.
 */
#include "platform/LegacyDouble.h"

#include "platform/DataVisitor.h"

#include <new>

namespace kiln {

LegacyDouble::~LegacyDouble() = default;

LegacyDouble* LegacyDouble::create(double v)
{
    // A nothrow new gives null instead of throwing, so autorelease is skipped.
    LegacyDouble* box = new (std::nothrow) LegacyDouble(v);
    if (box != nullptr) {
        box->autorelease();
    }
    return box;
}

void LegacyDouble::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

LegacyDouble* LegacyDouble::clone() const
{
    return LegacyDouble::create(_value);
}

} // namespace kiln
