/*
 * Builds and copies animation frames: create and clone each allocate a frame and pass
 * createAutoreleased a lambda that calls initWithSpriteFrame. That method sets the sprite frame
 * through setSpriteFrame, so the frame holds its own reference, which the destructor releases.
 */
#include "scene/AnimationFrame.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/SpriteFrame.h"

namespace kiln {

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits,
                                       const ValueMap& userInfo) {
    return createAutoreleased(new (std::nothrow) AnimationFrame(), [&](AnimationFrame* frame) {
        return frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    });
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
    // Retaining before releasing means setting the frame that is already held never drops it to
    // zero in between.
    KILN_SAFE_RETAIN(frame);
    KILN_SAFE_RELEASE(_spriteFrame);
    _spriteFrame = frame;
}

AnimationFrame* AnimationFrame::clone() const {
    return createAutoreleased(
        new (std::nothrow) AnimationFrame(), [&](AnimationFrame* copy) {
            // The copy gets a clone of the sprite frame instead of sharing it, and a null sprite
            // frame stays null.
            return copy->initWithSpriteFrame(_spriteFrame ? _spriteFrame->clone() : nullptr, _delayUnits, _userInfo);
        });
}

} // namespace kiln
