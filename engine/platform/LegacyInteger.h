#pragma once

#include "core/Ref.h"

namespace kiln {

class DataVisitor;

// A reference-counted int, for the legacy containers and scripts.
class LegacyInteger : public Ref, public Clonable {
public:
    explicit LegacyInteger(int v) : _value(v) {}
    ~LegacyInteger() override;

    // Autoreleased; null when allocation fails.
    static LegacyInteger* create(int v);

    int getValue() const { return _value; }

    virtual void acceptVisitor(DataVisitor& visitor);
    LegacyInteger* clone() const override;

private:
    int _value;
};

} // namespace kiln
