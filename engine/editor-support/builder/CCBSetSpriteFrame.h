#pragma once

#include "actions/ActionInstant.h"

namespace kiln {
class SpriteFrame;
}

namespace kilnbuilder {

// A timeline key of a sprite's frame: shows the frame on the target sprite.
class CCBSetSpriteFrame : public kiln::ActionInstant {
public:
    static CCBSetSpriteFrame* create(kiln::SpriteFrame* frame);
    ~CCBSetSpriteFrame() override;

    CCBSetSpriteFrame* clone() const override;
    CCBSetSpriteFrame* reverse() const override { return clone(); }
    void update(float t) override;

private:
    kiln::SpriteFrame* _spriteFrame = nullptr;
};

} // namespace kilnbuilder
