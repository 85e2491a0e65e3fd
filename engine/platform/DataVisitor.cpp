/*
 * Gives every visit overload a default that forwards to visitObject, so a subclass overrides only
 * the types it treats specially and all the others reach its one catch-all as a plain Ref pointer.
 */
#include "platform/DataVisitor.h"

#include "platform/LegacyArray.h"
#include "platform/LegacyBool.h"
#include "platform/LegacyDictionary.h"
#include "platform/LegacyDouble.h"
#include "platform/LegacyFloat.h"
#include "platform/LegacyInteger.h"
#include "platform/LegacyString.h"

namespace kiln {

void DataVisitor::visit(const LegacyBool* p) { visitObject(p); }
void DataVisitor::visit(const LegacyInteger* p) { visitObject(p); }
void DataVisitor::visit(const LegacyFloat* p) { visitObject(p); }
void DataVisitor::visit(const LegacyDouble* p) { visitObject(p); }
void DataVisitor::visit(const LegacyString* p) { visitObject(p); }
void DataVisitor::visit(const LegacyArray* p) { visitObject(p); }
void DataVisitor::visit(const LegacyDictionary* p) { visitObject(p); }

} // namespace kiln
