#pragma once

#include "core/Ref.h"

namespace kiln {

class DataVisitor;

// A reference-counted bool, for the legacy containers and scripts.
class LegacyBool : public Ref, public Clonable {
public:
    explicit LegacyBool(bool v) : _value(v) {}
    ~LegacyBool() override;

    // Autoreleased; null when allocation fails.
    static LegacyBool* create(bool v);

    bool getValue() const { return _value; }

    virtual void acceptVisitor(DataVisitor& visitor);
    LegacyBool* clone() const override;

private:
    bool _value;
};

} // namespace kiln
