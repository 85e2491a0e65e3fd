/*
 * Default visit overloads. Each one forwards to visitObject, so a subclass overrides only the
 * value types it handles and gets every other type through its one visitObject.
 */
#include "core/DataVisitor.h"

#include "core/__Array.h"
#include "core/__Bool.h"
#include "core/__Dictionary.h"
#include "core/__Double.h"
#include "core/__Float.h"
#include "core/__Integer.h"
#include "core/__String.h"

namespace kiln {

void DataVisitor::visit(const __Bool* p) { visitObject(p); }
void DataVisitor::visit(const __Integer* p) { visitObject(p); }
void DataVisitor::visit(const __Float* p) { visitObject(p); }
void DataVisitor::visit(const __Double* p) { visitObject(p); }
void DataVisitor::visit(const __String* p) { visitObject(p); }
void DataVisitor::visit(const __Array* p) { visitObject(p); }
void DataVisitor::visit(const __Dictionary* p) { visitObject(p); }

} // namespace kiln
