#pragma once

#include "core/Ref.h"
#include "core/Value.h"

namespace kiln {

class SpriteFrame;

// One step of an animation: a sprite frame shown for a number of delay
// units, with data handed on when it is shown.
class AnimationFrame : public Ref, public Clonable {
public:
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    ~AnimationFrame() override;

    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    void setSpriteFrame(SpriteFrame* frame);
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }
    const ValueMap& getUserInfo() const { return _userInfo; }
    ValueMap& getUserInfo() { return _userInfo; }
    void setUserInfo(const ValueMap& userInfo) { _userInfo = userInfo; }

    // Copies the sprite frame too.
    AnimationFrame* clone() const override;

protected:
    AnimationFrame() = default;

    SpriteFrame* _spriteFrame = nullptr;
    float _delayUnits = 0.0f;
    ValueMap _userInfo;
};

} // namespace kiln
