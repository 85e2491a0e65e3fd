#pragma once

#include "core/Ref.h"

namespace kiln {

class DataVisitor;

// A reference-counted bool, for the legacy containers and scripts.
class __Bool : public Ref, public Clonable {
public:
    explicit __Bool(bool v) : _value(v) {}
    ~__Bool() override;

    // Autoreleased; null when allocation fails.
    static __Bool* create(bool v);

    bool getValue() const { return _value; }

    virtual void acceptVisitor(DataVisitor& visitor);
    __Bool* clone() const override;

private:
    bool _value;
};

} // namespace kiln
