#pragma once

#include "core/Ref.h"

namespace kiln {

class DataVisitor;

// A reference-counted int, for the legacy containers and scripts.
class __Integer : public Ref, public Clonable {
public:
    explicit __Integer(int v) : _value(v) {}
    ~__Integer() override;

    // Autoreleased; null when allocation fails.
    static __Integer* create(int v);

    int getValue() const { return _value; }

    virtual void acceptVisitor(DataVisitor& visitor);
    __Integer* clone() const override;

private:
    int _value;
};

} // namespace kiln
