#pragma once

#include "core/Ref.h"

namespace kiln {

class DataVisitor;

// A reference-counted double, for the legacy containers and scripts.
class __Double : public Ref, public Clonable {
public:
    explicit __Double(double v) : _value(v) {}
    ~__Double() override;

    // Autoreleased; null when allocation fails.
    static __Double* create(double v);

    double getValue() const { return _value; }

    virtual void acceptVisitor(DataVisitor& visitor);
    __Double* clone() const override;

private:
    double _value;
};

} // namespace kiln
