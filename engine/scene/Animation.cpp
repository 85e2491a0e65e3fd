#include "scene/Animation.h"

#include <new>

#include "core/Log.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/AnimationFrame.h"
#include "scene/SceneServices.h"
#include "scene/SpriteFrame.h"

namespace kiln {

Animation* Animation::create() {
    Animation* animation = new (std::nothrow) Animation();
    if (animation && animation->init()) {
        animation->autorelease();
        return animation;
    }
    delete animation;
    return nullptr;
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay,
                                             unsigned int loops) {
    Animation* animation = new (std::nothrow) Animation();
    if (animation && animation->initWithSpriteFrames(frames, delay, loops)) {
        animation->autorelease();
        return animation;
    }
    delete animation;
    return nullptr;
}

Animation* Animation::create(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames,
                             float delayPerUnit, unsigned int loops) {
    Animation* animation = new (std::nothrow) Animation();
    if (animation && animation->initWithAnimationFrames(arrayOfAnimationFrameNames, delayPerUnit, loops)) {
        animation->autorelease();
        return animation;
    }
    delete animation;
    return nullptr;
}

Animation::~Animation() = default;

bool Animation::init() {
    _loops = 1;
    _delayPerUnit = 0.0f;
    return true;
}

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay,
                                     unsigned int loops) {
    _delayPerUnit = delay;
    _loops = loops;
    for (SpriteFrame* spriteFrame : frames) {
        AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
        if (frame) {
            _frames.pushBack(frame);
            _totalDelayUnits += 1.0f;
        }
    }
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& arrayOfAnimationFrames,
                                        float delayPerUnit, unsigned int loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    setFrames(arrayOfAnimationFrames);
    for (AnimationFrame* frame : _frames) {
        _totalDelayUnits += frame->getDelayUnits();
    }
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* spriteFrame) {
    AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
    if (frame) {
        _frames.pushBack(frame);
        _totalDelayUnits += 1.0f;
    }
}

void Animation::addSpriteFrameWithFile(const std::string& filename) {
    Texture2D* texture = SceneServices::get()->getTextureCache()->addImage(filename);
    if (!texture) {
        log("Animation: can't load the image '%s'", filename.c_str());
        return;
    }
    Rect rect;
    rect.size = texture->getContentSize();
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect) {
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

Animation* Animation::clone() const {
    Animation* copy = new (std::nothrow) Animation();
    if (!copy) {
        return nullptr;
    }
    copy->initWithAnimationFrames(_frames, _delayPerUnit, _loops);
    copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    copy->autorelease();
    return copy;
}

} // namespace kiln
