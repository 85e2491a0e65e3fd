#pragma once

#include "actions/ActionInstant.h"

namespace kiln {

// Sets a sprite's y flip; no effect on other nodes.
class FlipY : public ActionInstant {
public:
    static FlipY* create(bool flip);

    bool initWithFlipY(bool flip);

    void update(float time) override;
    FlipY* clone() const override;
    FlipY* reverse() const override;

protected:
    FlipY() = default;

    bool _flipY = false;
};

}  // namespace kiln
