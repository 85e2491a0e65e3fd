#pragma once

#include "actions/ActionInstant.h"

namespace kiln {

// Sets a sprite's x flip; no effect on other nodes.
class FlipX : public ActionInstant {
public:
    static FlipX* create(bool flip);

    bool initWithFlipX(bool flip);

    void update(float time) override;
    FlipX* clone() const override;
    FlipX* reverse() const override;

protected:
    FlipX() = default;

    bool _flipX = false;
};

}  // namespace kiln
