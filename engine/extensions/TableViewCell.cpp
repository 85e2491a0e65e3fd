/*
 * Builds a table cell through createAutoreleased, which gets the new cell and a callback running
 * init.
 */
#include "extensions/TableViewCell.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln::extension {

TableViewCell* TableViewCell::create() {
    return createAutoreleased(new (std::nothrow) TableViewCell(), [&](TableViewCell* cell) { return cell->init(); });
}

} // namespace kiln::extension
