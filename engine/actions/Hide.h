/*
 * Declares Hide, the instant action that sets its target invisible and reverses to Show.
 */
#pragma once

#include "actions/ActionInstant.h"

namespace kiln {

// Makes its target invisible.
class Hide : public ActionInstant {
public:
    static Hide* create();

    void update(float time) override;
    Hide* clone() const override;
    ActionInstant* reverse() const override;

protected:
    Hide() = default;
};

}  // namespace kiln
