#pragma once

#include "core/Ref.h"

namespace kiln {

class DataVisitor;

// A reference-counted float, for the legacy containers and scripts.
class __Float : public Ref, public Clonable {
public:
    explicit __Float(float v) : _value(v) {}
    ~__Float() override;

    // Autoreleased; null when allocation fails.
    static __Float* create(float v);

    float getValue() const { return _value; }

    virtual void acceptVisitor(DataVisitor& visitor);
    __Float* clone() const override;

private:
    float _value;
};

} // namespace kiln
