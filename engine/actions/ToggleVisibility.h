/*
 * Declares an instant action that flips a node's visibility; the protected constructor leaves
 * create as the only way to build one.
 */
#pragma once

#include "actions/ActionInstant.h"

namespace kiln {

// Flips its target's visibility.
class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();

    void update(float time) override;
    ToggleVisibility* clone() const override;
    ActionInstant* reverse() const override;

protected:
    ToggleVisibility() = default;
};

}  // namespace kiln
