#pragma once

#include "core/Ref.h"

namespace kiln {

class DataVisitor;

// A reference-counted float, for the legacy containers and scripts.
class LegacyFloat : public Ref, public Clonable {
public:
    explicit LegacyFloat(float v) : _value(v) {}
    ~LegacyFloat() override;

    // Autoreleased; null when allocation fails.
    static LegacyFloat* create(float v);

    float getValue() const { return _value; }

    virtual void acceptVisitor(DataVisitor& visitor);
    LegacyFloat* clone() const override;

private:
    float _value;
};

} // namespace kiln
