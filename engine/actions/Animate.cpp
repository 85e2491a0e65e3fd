/*
 * Plays an animation's frames on a Sprite target. Init turns each frame's delay units into a split
 * time, the fraction of one loop at which that frame begins. Update scales progress by the loop
 * count, keeps the part within the current loop, and shows every frame from _nextFrame whose split
 * time has passed. Frames that carry user info are announced with an event. Update uses _runSerial
 * and runLeft to notice when a listener stops or restarts the action during the walk. If the
 * animation asks for it, stop puts back the frame the sprite had at start.
 */
#include "actions/Animate.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/EventCustom.h"
#include "core/Log.h"
#include "core/Vector.h"
#include "scene/Animation.h"
#include "scene/AnimationFrame.h"
#include "scene/EventDispatcher.h"
#include "scene/SceneServices.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

namespace kiln {

const char* const Animate::FRAME_DISPLAYED_EVENT = "CCAnimationFrameDisplayedNotification";

Animate* Animate::create(Animation* animation) {
    if (!animation) {
        log("Animate::create: no animation");
        return nullptr;
    }
    return createAutoreleased(new (std::nothrow) Animate(), [&](Animate* animate) {
        return animate->initWithAnimation(animation);
    });
}

Animate::~Animate() {
    KILN_SAFE_RELEASE(_animation);
    KILN_SAFE_RELEASE(_origFrame);
    KILN_SAFE_RELEASE(_frameDisplayedEvent);
}

bool Animate::initWithAnimation(Animation* animation) {
    if (!animation) {
        return false;
    }
    float singleDuration = animation->getDuration();
    // The action's duration is one loop's duration times the loop count: 1 s with 3 loops gives 3
    // s.
    initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));
    _nextFrame = 0;
    setAnimation(animation);
    KILN_SAFE_RELEASE_NULL(_origFrame);
    _executedLoops = 0;

    const Vector<AnimationFrame*>& frames = animation->getFrames();
    _splitTimes.clear();
    _splitTimes.reserve(static_cast<size_t>(frames.size()));
    float accumulated = 0.0f;
    // Each split time equals the delay units before that frame divided by the total units. For
    // example, frames of 1, 2 and 1 units over a 2 s loop give a unit of 0.5 s and splits of 0,
    // 0.25 and 0.75.
    float unit = singleDuration / animation->getTotalDelayUnits();
    for (AnimationFrame* frame : frames) {
        _splitTimes.push_back((accumulated * unit) / singleDuration);
        accumulated += frame->getDelayUnits();
    }
    return true;
}

void Animate::setAnimation(Animation* animation) {
    if (animation != _animation) {
        KILN_SAFE_RETAIN(animation);
        KILN_SAFE_RELEASE(_animation);
        _animation = animation;
    }
}

// Built from the animation's clone; null when there is no animation.
Animate* Animate::clone() const { return _animation ? create(_animation->clone()) : nullptr; }

Animate* Animate::reverse() const {
    if (!_animation) {
        return nullptr;
    }
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (!*it) {
            break;
        }
        reversed.pushBack((*it)->clone());
    }
    // The reversed animation keeps the delay per unit and the loop count, and the restore flag is
    // copied onto it next.
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (!animation) {
        return nullptr;
    }
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(animation);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // A frame captured by an earlier run is released before a new one is captured.
    KILN_SAFE_RELEASE_NULL(_origFrame);
    if (_animation && _animation->getRestoreOriginalFrame()) {
        if (auto* sprite = dynamic_cast<Sprite*>(target)) {
            // A frame is captured only for a Sprite target whose animation has the restore flag
            // set. It stays retained until the next start or destruction.
            _origFrame = sprite->getSpriteFrame();
            KILN_SAFE_RETAIN(_origFrame);
        }
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop() {
    // The frame is put back only when a frame was captured and the target is still bound.
    if (_animation && _animation->getRestoreOriginalFrame() && _target && _origFrame) {
        if (auto* sprite = dynamic_cast<Sprite*>(_target)) {
            sprite->setSpriteFrame(_origFrame);
        }
    }
    ActionInterval::stop();
}

void Animate::update(float t) {
    if (!_animation) {
        return;
    }
    if (t < 1.0f) {
        // With 3 loops, t=0.5 becomes 1.5: loop 1 exceeds the 0 loops counted, so frames restart,
        // and the loop progress is 0.5. At t=1 no scaling is done, so every remaining frame of the
        // last loop is shown.
        t *= static_cast<float>(_animation->getLoops());
        unsigned int loopNumber = t > 0.0f ? static_cast<unsigned int>(t) : 0u;
        // At most one loop is counted per update.
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            _executedLoops++;
        }
        t = std::fmod(t, 1.0f);
    }
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (!sprite) {
        return;
    }
    // The serial is read before any dispatch, and runLeft compares against it after each frame.
    const unsigned int run = _runSerial;
    // A snapshot that holds every frame, so listeners changing the animation
    // do not disturb the walk; frames beyond the split times are not shown.
    Vector<AnimationFrame*> frames = _animation->getFrames();
    size_t count = std::min(static_cast<size_t>(frames.size()), _splitTimes.size());
    // Keeps the sprite alive while listeners run during the walk; the matching release is at the
    // end.
    sprite->retain();
    for (size_t i = static_cast<size_t>(_nextFrame < 0 ? 0 : _nextFrame); i < count; ++i) {
        // Frames are walked in order, so the first split time beyond t ends the walk.
        if (_splitTimes[i] > t) {
            break;
        }
        AnimationFrame* frame = frames.at(static_cast<ssize_t>(i));
        sprite->setSpriteFrame(frame->getSpriteFrame());
        const ValueMap& userInfo = frame->getUserInfo();
        if (!userInfo.empty()) {
            if (!_frameDisplayedEvent) {
                // The event is created once on first need, reused for every later frame, and
                // released in the destructor.
                _frameDisplayedEvent = new (std::nothrow) EventCustom(FRAME_DISPLAYED_EVENT);
            }
            EventDispatcher* dispatcher = SceneServices::get()->getEventDispatcher();
            if (_frameDisplayedEvent && dispatcher) {
                _frameDisplayedEventInfo.target = sprite;
                _frameDisplayedEventInfo.userInfo = &userInfo;
                _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
                dispatcher->dispatchEvent(_frameDisplayedEvent);
            }
        }
        if (runLeft(run)) {
            // A listener stopped this action, or started it anew.
            break;
        }
        // Advanced only after the run check. If a listener restarted the action, the walk breaks
        // before this line, so the 0 set by startWithTarget is kept.
        _nextFrame = static_cast<int>(i) + 1;
        if (_target != sprite) {
            // A listener called its stop.
            break;
        }
    }
    sprite->release();
}

}  // namespace kiln
