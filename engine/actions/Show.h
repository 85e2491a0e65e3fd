/*
 * Declares the instant Show action, which can only be made through create because its constructor
 * is protected.
 */
#pragma once

#include "actions/ActionInstant.h"

namespace kiln {

// Makes its target visible.
class Show : public ActionInstant {
public:
    static Show* create();

    void update(float time) override;
    Show* clone() const override;
    ActionInstant* reverse() const override;

protected:
    Show() = default;
};

}  // namespace kiln
