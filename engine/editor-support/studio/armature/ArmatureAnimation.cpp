/*
 * Drives one armature's playback: play() picks a movement from the animation record and hands each
 * bone's key frames to that bone's Tween, and update() advances the ProcessBase clock and then
 * every listed tween. When the clock's percent reaches 1, updateHandler() moves the loop state
 * along: blend-in, then the main pass, then looping or completion. Movement and frame events are
 * only queued while the update runs and are delivered at the end of update(). Named lists of
 * movements are chained by updateMovementList(), which plays the next entry whenever a movement
 * completes.
 */
#include "editor-support/studio/armature/ArmatureAnimation.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/Tween.h"

namespace kilnstudio {

ArmatureAnimation* ArmatureAnimation::create(Armature* armature) {
    // init only stores the armature, so creation fails only if the allocation does.
    return kiln::createAutoreleased(new (std::nothrow) ArmatureAnimation(), [&](ArmatureAnimation* animation) {
        return animation->init(armature);
    });
}

ArmatureAnimation::ArmatureAnimation() = default;

ArmatureAnimation::~ArmatureAnimation() {
    // Events still queued here were never delivered; they are heap records and are freed now.
    KILN_SAFE_RELEASE_NULL(_animationData);
    KILN_SAFE_RELEASE_NULL(_userObject);
    while (!_frameEventQueue.empty()) {
        delete _frameEventQueue.front();
        _frameEventQueue.pop();
    }
    while (!_movementEventQueue.empty()) {
        delete _movementEventQueue.front();
        _movementEventQueue.pop();
    }
}

bool ArmatureAnimation::init(Armature* armature) {
    // The armature is not retained: it holds this animation, so retaining it back would form a
    // reference cycle.
    _armature = armature;
    _tweenList.clear();
    return true;
}

void ArmatureAnimation::pause() {
    // Tweens are paused before the base clock so that the bones and the movement stop together.
    for (Tween* tween : _tweenList) {
        tween->pause();
    }
    ProcessBase::pause();
}

void ArmatureAnimation::resume() {
    for (Tween* tween : _tweenList) {
        tween->resume();
    }
    ProcessBase::resume();
}

void ArmatureAnimation::stop() {
    for (Tween* tween : _tweenList) {
        tween->stop();
    }
    // Emptying the list means update() no longer advances any bone until the next play().
    _tweenList.clear();
    ProcessBase::stop();
}

void ArmatureAnimation::setAnimationScale(float animationScale) { setSpeedScale(animationScale); }

float ArmatureAnimation::getAnimationScale() const { return getSpeedScale(); }

void ArmatureAnimation::setSpeedScale(float speedScale) {
    // An unchanged value skips re-scaling every bone and child armature.
    if (speedScale == _speedScale) {
        return;
    }
    _speedScale = speedScale;
    // Scaled by the movement's own speed: a speed of 2 on a movement with scale 0.5 gives 1. With
    // no movement yet, the speed scale is used alone.
    _processScale = _movementData ? _speedScale * _movementData->scale : _speedScale;
    if (!_armature) {
        return;
    }
    for (const auto& entry : _armature->getBoneDic()) {
        Bone* bone = entry.second;
        bone->getTween()->setProcessScale(_processScale);
        if (Armature* child = bone->getChildArmature()) {
            // A child armature receives the combined scale as its own speed, so nested armatures
            // multiply their scales down the tree.
            child->getAnimation()->setSpeedScale(_processScale);
        }
    }
}

float ArmatureAnimation::getSpeedScale() const { return _speedScale; }

void ArmatureAnimation::setAnimationInternal(float /*animationInternal*/) {}

void ArmatureAnimation::play(const std::string& animationName, int durationTo, int loop) {
    MovementData* movementData = _animationData ? _animationData->getMovement(animationName) : nullptr;
    // Playback needs both the movement and an armature whose bones it can drive.
    if (!movementData || !_armature) {
        kiln::log("ArmatureAnimation: no movement named '%s' in '%s'", animationName.c_str(),
                  _animationData ? _animationData->name.c_str() : "");
        return;
    }
    _movementData = movementData;
    _rawDuration = _movementData->duration;
    _movementID = animationName;
    _processScale = _speedScale * _movementData->scale;

    // Example: play("walk") passes -1, so a movement with 5 fadeInFrames blends in over 5 frames.
    durationTo = durationTo == -1 ? _movementData->fadeInFrames : durationTo;
    // A tweenDuration of 0 falls back to the movement's full length.
    const int durationTween =
        _movementData->tweenDuration == 0 ? _rawDuration : _movementData->tweenDuration;
    const int tweenEasing = _movementData->easing;
    loop = loop < 0 ? int(_movementData->loop) : loop;

    // Cleared so that a direct play() leaves any list; updateMovementList sets it again after its
    // own play().
    _onMovementList = false;
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);

    // A movement of zero length is shown once and then completes.
    if (_rawDuration == 0) {
        _loopType = SINGLE_FRAME;
    } else {
        _loopType = loop ? ANIMATION_TO_LOOP_FRONT : ANIMATION_NO_LOOP;
        _durationTween = durationTween;
    }

    // Rebuilt from scratch: only bones with key frames in this movement are advanced by update().
    _tweenList.clear();
    for (const auto& entry : _armature->getBoneDic()) {
        Bone* bone = entry.second;
        MovementBoneData* movBoneData = _movementData->getMovementBoneData(bone->getName());
        Tween* tween = bone->getTween();
        if (movBoneData && !movBoneData->frames.empty()) {
            _tweenList.pushBack(tween);
            // Every bone's track is stretched to the whole movement's length.
            movBoneData->duration = float(_movementData->duration);
            tween->play(movBoneData, durationTo, durationTween, loop, tweenEasing);
            tween->setProcessScale(_processScale);
            if (Armature* child = bone->getChildArmature()) {
                child->getAnimation()->setSpeedScale(_processScale);
            }
        } else {
            if (!bone->isIgnoreMovementBoneData()) {
                // Bones absent from the movement are hidden and halted, unless a bone is marked to
                // ignore movement data.
                bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
                tween->stop();
            }
        }
    }
    // A zero-time update applies the new pose at once, inside this call.
    _armature->update(0);
}

void ArmatureAnimation::playByIndex(int animationIndex, int durationTo, int loop) {
    playWithIndex(animationIndex, durationTo, loop);
}

void ArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int loop) {
    if (!_animationData || animationIndex < 0 ||
        size_t(animationIndex) >= _animationData->movementOrder.size()) {
        kiln::log("ArmatureAnimation: no movement at index %d", animationIndex);
        return;
    }
    // Indexes follow the record's movementOrder, not the order of the map.
    play(_animationData->movementOrder[size_t(animationIndex)], durationTo, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo,
                                      bool loop) {
    _movementList.clear();
    _movementListLoop = loop;
    _movementListDurationTo = durationTo;
    _onMovementList = true;
    _movementIndex = 0;
    // Each entry plays once with loop 0; looping over the list is done by updateMovementList.
    _movementList = movementNames;
    updateMovementList();
}

void ArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo,
                                        bool loop) {
    _movementList.clear();
    _movementListLoop = loop;
    _movementListDurationTo = durationTo;
    _onMovementList = true;
    _movementIndex = 0;
    if (_animationData) {
        const std::vector<std::string>& order = _animationData->movementOrder;
        for (int index : movementIndexes) {
            // Out-of-range indexes are dropped: {0, 5, 1} on three movements plays movements 0 and
            // 1.
            if (index >= 0 && size_t(index) < order.size()) {
                _movementList.push_back(order[size_t(index)]);
            }
        }
    }
    updateMovementList();
}

void ArmatureAnimation::gotoAndPlay(int frameIndex) {
    // Valid frames run from 0 to duration - 1.
    if (!_movementData || frameIndex < 0 || frameIndex >= _movementData->duration) {
        kiln::log("ArmatureAnimation: frame %d is outside the movement '%s'", frameIndex,
                  _movementID.c_str());
        return;
    }
    const bool ignoreFrameEvent = _ignoreFrameEvent;
    // Set while jumping so that skipped frames do not raise frame events; the previous value is
    // restored at the end.
    _ignoreFrameEvent = true;
    _isPlaying = true;
    _isComplete = _isPause = false;

    ProcessBase::gotoFrame(frameIndex);
    // A movement one frame long has only frame 0: it stands at its start.
    const int lastFrame = _movementData->duration - 1;
    // Example: duration 11 gives lastFrame 10, so frame 5 becomes percent 0.5.
    _currentPercent = lastFrame > 0 ? float(_curFrameIndex) / float(lastFrame) : 0.0f;
    _currentFrame = float(_nextFrameIndex) * _currentPercent;

    for (ssize_t i = 0; i < _tweenList.size(); ++i) {
        // Only bones playing in this movement are moved to the frame.
        _tweenList.at(i)->gotoAndPlay(frameIndex);
    }
    _armature->update(0);
    _ignoreFrameEvent = ignoreFrameEvent;
}

void ArmatureAnimation::gotoAndPause(int frameIndex) {
    // Pausing after the jump also pauses the tweens, so the pose stays on that frame.
    gotoAndPlay(frameIndex);
    pause();
}

ssize_t ArmatureAnimation::getMovementCount() const {
    return _animationData ? _animationData->getMovementCount() : 0;
}

std::string ArmatureAnimation::getCurrentMovementID() const {
    // Once complete, the movement no longer counts as current.
    return _isComplete ? std::string() : _movementID;
}

void ArmatureAnimation::update(float dt) {
    ProcessBase::update(dt);
    for (ssize_t i = 0; i < _tweenList.size(); ++i) {
        _tweenList.at(i)->update(dt);
    }

    // Nothing is retained when there is nothing to deliver.
    if (_frameEventQueue.empty() && _movementEventQueue.empty()) {
        return;
    }
    // A listener may remove the armature or rebuild it: both stay alive
    // until the frame ends.
    if (_armature) {
        _armature->retain();
        _armature->autorelease();
    }
    retain();
    autorelease();

    while (!_frameEventQueue.empty()) {
        FrameEvent* event = _frameEventQueue.front();
        _frameEventQueue.pop();
        _ignoreFrameEvent = true;
        // The listener is copied first, so a listener that replaces itself does not destroy the
        // function that is running.
        if (FrameEventListener listener = _frameEventListener) {
            listener(event->bone, event->frameEventName, event->originFrameIndex,
                     event->currentFrameIndex);
        }
        // Reset to false, not to its value before the loop.
        _ignoreFrameEvent = false;
        delete event;
    }
    while (!_movementEventQueue.empty()) {
        MovementEvent* event = _movementEventQueue.front();
        _movementEventQueue.pop();
        if (MovementEventListener listener = _movementEventListener) {
            listener(event->armature, event->movementType, event->movementID);
        }
        delete event;
    }
}

void ArmatureAnimation::updateHandler() {
    // Acts only once the clock has passed the end of its current span.
    if (_currentPercent < 1) {
        return;
    }
    switch (_loopType) {
    case ANIMATION_NO_LOOP:
        _loopType = ANIMATION_MAX;
        // Overshoot is carried into the main pass: percent 1.2 over 10 blend frames gives frame 2;
        // with durationTween 20 the percent becomes 0.1.
        _currentFrame = (_currentPercent - 1) * float(_nextFrameIndex);
        _currentPercent = _durationTween > 0 ? _currentFrame / float(_durationTween) : 1.0f;
        // If the overshoot already covers the whole pass, START is skipped and the next call
        // completes the movement.
        if (_currentPercent < 1.0f) {
            _nextFrameIndex = _durationTween;
            movementEvent(_armature, START, _movementID);
        }
        break;
    case ANIMATION_MAX:
    case SINGLE_FRAME:
        _currentPercent = 1;
        _isComplete = true;
        _isPlaying = false;
        movementEvent(_armature, COMPLETE, _movementID);
        // A chained list starts its next entry as soon as one movement completes.
        updateMovementList();
        break;
    case ANIMATION_TO_LOOP_FRONT:
        _loopType = ANIMATION_LOOP_FRONT;
        // Example: percent 1.25 becomes 0.25 in the first loop.
        _currentPercent = std::fmod(_currentPercent, 1.0f);
        _currentFrame = _nextFrameIndex == 0 ? 0 : std::fmod(_currentFrame, float(_nextFrameIndex));
        // A durationTween of 0 becomes 1, which keeps the frame wrap away from a zero divisor.
        _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
        movementEvent(_armature, START, _movementID);
        break;
    default:
        // Later loops wrap the frame and report each completed loop.
        _currentFrame = std::fmod(_currentFrame, float(_nextFrameIndex));
        movementEvent(_armature, LOOP_COMPLETE, _movementID);
        break;
    }
}

void ArmatureAnimation::updateMovementList() {
    if (!_onMovementList) {
        return;
    }
    if (_movementListLoop) {
        if (_movementList.empty()) {
            return;
        }
        // Wraps when the list is replayed or shortened: with three entries it plays 0, 1, 2, 0 and
        // so on.
        if (_movementIndex >= _movementList.size()) {
            _movementIndex = 0;
        }
        play(_movementList[_movementIndex], _movementListDurationTo, 0);
        ++_movementIndex;
        if (_movementIndex >= _movementList.size()) {
            _movementIndex = 0;
        }
    } else {
        // Without looping, the list stops after its last entry and that movement stays complete.
        if (_movementIndex < _movementList.size()) {
            play(_movementList[_movementIndex], _movementListDurationTo, 0);
            ++_movementIndex;
        }
    }
    // play() cleared the flag, so it is set again; otherwise the next COMPLETE would not advance
    // the list.
    _onMovementList = true;
}

void ArmatureAnimation::setMovementEventCallFunc(MovementEventListener listener) {
    _movementEventListener = std::move(listener);
}

void ArmatureAnimation::setFrameEventCallFunc(FrameEventListener listener) {
    _frameEventListener = std::move(listener);
}

void ArmatureAnimation::movementEvent(Armature* armature, MovementEventType movementType,
                                      const std::string& movementID) {
    if (_movementEventListener) {
        // Heap records are queued here and freed in update() once delivered.
        _movementEventQueue.push(new MovementEvent{armature, movementType, movementID});
    }
}

void ArmatureAnimation::frameEvent(Bone* bone, const std::string& frameEventName,
                                   int originFrameIndex, int currentFrameIndex) {
    if (_frameEventListener) {
        _frameEventQueue.push(new FrameEvent{bone, frameEventName, originFrameIndex, currentFrameIndex});
    }
}

void ArmatureAnimation::setAnimationData(AnimationData* data) {
    if (_animationData != data) {
        // The playing movement's key frames belong to the old record.
        if (_movementData) {
            // The playing movement's key frames belong to the old record, so playback stops before
            // that record is released.
            stop();
            _movementData = nullptr;
        }
        KILN_SAFE_RETAIN(data);
        KILN_SAFE_RELEASE(_animationData);
        _animationData = data;
    }
}

void ArmatureAnimation::setUserObject(kiln::Ref* userObject) {
    // Retained before the old one is released, so passing the current object again does not free
    // it.
    KILN_SAFE_RETAIN(userObject);
    KILN_SAFE_RELEASE(_userObject);
    _userObject = userObject;
}

} // namespace kilnstudio
