/*
 * Builds animations from sprite frames or animation frames and keeps `_totalDelayUnits` equal to
 * the sum of the frames' delay units whenever frames arrive through these methods. The static
 * creators allocate an animation and hand it to `createAutoreleased` with the matching init.
 */
#include "scene/Animation.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/AnimationFrame.h"
#include "scene/SceneServices.h"
#include "scene/SpriteFrame.h"

namespace kiln {

Animation* Animation::create() {
    return createAutoreleased(new (std::nothrow) Animation(),
                              [](Animation* animation) { return animation->init(); });
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay,
                                             unsigned int loops) {
    return createAutoreleased(new (std::nothrow) Animation(), [&](Animation* animation) {
        return animation->initWithSpriteFrames(frames, delay, loops);
    });
}

Animation* Animation::create(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames,
                             float delayPerUnit, unsigned int loops) {
    return createAutoreleased(new (std::nothrow) Animation(), [&](Animation* animation) {
        return animation->initWithAnimationFrames(arrayOfAnimationFrameNames, delayPerUnit, loops);
    });
}

Animation::~Animation() = default;

// Sets one loop; the member default is 0.
bool Animation::init() {
    _loops = 1;
    _delayPerUnit = 0.0f;
    return true;
}

// Each sprite frame becomes a frame of one delay unit; one whose frame cannot be created is
// neither added nor counted. Example: three frames with a delay of 0.1 give 3 units and a duration
// of 0.3 seconds.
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
    // `setFrames` leaves the total alone, so the units are summed here from the stored frames.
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
    // The rect takes the texture's full content size with a default-constructed origin.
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
    // The copy shares the frame objects and re-sums its total from them; like the creators, it is
    // returned autoreleased.
    copy->initWithAnimationFrames(_frames, _delayPerUnit, _loops);
    copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    copy->autorelease();
    return copy;
}

} // namespace kiln
