#pragma once

#include "core/Ref.h"

namespace kiln {

class DataVisitor;

// A reference-counted double, for the legacy containers and scripts.
class LegacyDouble : public Ref, public Clonable {
public:
    explicit LegacyDouble(double v) : _value(v) {}
    ~LegacyDouble() override;

    // Autoreleased; null when allocation fails.
    static LegacyDouble* create(double v);

    double getValue() const { return _value; }

    virtual void acceptVisitor(DataVisitor& visitor);
    LegacyDouble* clone() const override;

private:
    double _value;
};

} // namespace kiln
