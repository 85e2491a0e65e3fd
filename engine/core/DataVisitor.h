#pragma once

namespace kiln {

class Ref;
class __Bool;
class __Integer;
class __Float;
class __Double;
class __String;
class __Array;
class __Dictionary;

// Double dispatch over the legacy value classes: each class's acceptVisitor
// calls the operation for its own type. Unhandled types fall back to
// visitObject.
class DataVisitor {
public:
    virtual ~DataVisitor() = default;

    virtual void visitObject(const Ref* p) = 0;

    virtual void visit(const __Bool* p);
    virtual void visit(const __Integer* p);
    virtual void visit(const __Float* p);
    virtual void visit(const __Double* p);
    virtual void visit(const __String* p);
    virtual void visit(const __Array* p);
    virtual void visit(const __Dictionary* p);
};

} // namespace kiln
