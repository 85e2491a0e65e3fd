#include "scene/AnimationFrame.h"

#include <new>

#include "scene/SpriteFrame.h"

namespace kiln {

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits,
                                       const ValueMap& userInfo) {
    AnimationFrame* frame = new (std::nothrow) AnimationFrame();
    if (frame && frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo)) {
        frame->autorelease();
        return frame;
    }
    delete frame;
    return nullptr;
}

AnimationFrame::~AnimationFrame() { KILN_SAFE_RELEASE(_spriteFrame); }

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits,
                                         const ValueMap& userInfo) {
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame) {
    KILN_SAFE_RETAIN(frame);
    KILN_SAFE_RELEASE(_spriteFrame);
    _spriteFrame = frame;
}

AnimationFrame* AnimationFrame::clone() const {
    AnimationFrame* copy = new (std::nothrow) AnimationFrame();
    if (!copy) {
        return nullptr;
    }
    copy->initWithSpriteFrame(_spriteFrame ? _spriteFrame->clone() : nullptr, _delayUnits, _userInfo);
    copy->autorelease();
    return copy;
}

} // namespace kiln
