/*
 * Boxes a bool in a reference-counted object; create allocates without throwing and autoreleases,
 * and clone makes a new box with the same value.
 */
#include "platform/LegacyBool.h"

#include "platform/DataVisitor.h"

#include <new>

namespace kiln {

LegacyBool::~LegacyBool() = default;

LegacyBool* LegacyBool::create(bool v)
{
    LegacyBool* box = new (std::nothrow) LegacyBool(v);
    if (box != nullptr) {
        box->autorelease();
    }
    return box;
}

void LegacyBool::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

LegacyBool* LegacyBool::clone() const
{
    return LegacyBool::create(_value);
}

} // namespace kiln
