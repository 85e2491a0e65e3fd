#pragma once

namespace kiln {

class Ref;
class LegacyBool;
class LegacyInteger;
class LegacyFloat;
class LegacyDouble;
class LegacyString;
class LegacyArray;
class LegacyDictionary;

// Double dispatch over the legacy value classes: each class's acceptVisitor
// calls the operation for its own type. Unhandled types fall back to
// visitObject.
class DataVisitor {
public:
    virtual ~DataVisitor() = default;

    virtual void visitObject(const Ref* p) = 0;

    virtual void visit(const LegacyBool* p);
    virtual void visit(const LegacyInteger* p);
    virtual void visit(const LegacyFloat* p);
    virtual void visit(const LegacyDouble* p);
    virtual void visit(const LegacyString* p);
    virtual void visit(const LegacyArray* p);
    virtual void visit(const LegacyDictionary* p);
};

} // namespace kiln
