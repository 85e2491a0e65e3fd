/*
 * Drives one bone through a movement's key frames. play() picks the first pair of poses from the
 * track length, the key-frame count, the delay and whether the movement changed. updateHandler()
 * runs after each progress change: at the end of a pass it moves the loop type on, and then it
 * either eases the blend-in or asks updateFrameData() for the progress inside the current
 * key-frame span. tweenNodeTo() writes _from + progress × _between into the bone's tween data.
 * _fromIndex, _toIndex, _totalDuration and _betweenDuration cache the current span, so the frame
 * search runs only when the played time leaves it.
 */
#include "editor-support/studio/armature/Tween.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "actions/TweenFunction.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureNumbers.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/TransformHelp.h"

namespace kilnstudio {

// A null bone makes init fail, so no tween is handed out for it.
Tween* Tween::create(Bone* bone) {
    return kiln::createAutoreleased(new (std::nothrow) Tween(), [&](Tween* tween) {
        return tween->init(bone);
    });
}

Tween::Tween() = default;

// Only the two frames made in init are released; _tweenData comes from the bone and is not
// released here.
Tween::~Tween() {
    KILN_SAFE_RELEASE_NULL(_from);
    KILN_SAFE_RELEASE_NULL(_between);
}

bool Tween::init(Bone* bone) {
    if (!bone) {
        return false;
    }
    // Frames left by an earlier init are released before new ones are made.
    KILN_SAFE_RELEASE(_from);
    KILN_SAFE_RELEASE(_between);
    _from = new FrameData();
    _between = new FrameData();
    _bone = bone;
    _tweenData = _bone->getTweenData();
    // A negative display index marks the tween data as showing nothing yet; setBetween then takes
    // the other side's values instead of blending toward an empty display.
    _tweenData->displayIndex = -1;
    // With no armature there is no animation, and updateFrameData then raises no frame events.
    _animation = _bone->getArmature() ? _bone->getArmature()->getAnimation() : nullptr;
    return true;
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                 int tweenEasing) {
    if (!movementBoneData || movementBoneData->frames.empty() || !_bone) {
        kiln::log("Tween: a track without key frames cannot be played");
        return;
    }
    // The base play runs first; the loop type it leaves is then replaced, so a looping play starts
    // in ANIMATION_TO_LOOP_FRONT.
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    _loopType = loop ? ANIMATION_TO_LOOP_FRONT : ANIMATION_NO_LOOP;
    // Clearing the cached span makes the next updateFrameData search again from key frame 0.
    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = _toIndex = 0;

    // Compared before the pointer is replaced; the result decides whether a blend from the current
    // pose is worth running.
    const bool differentMovement = movementBoneData != _movementBoneData;
    _movementBoneData = movementBoneData;
    _rawDuration = truncToInt(_movementBoneData->duration);

    // The empty-track check above guarantees that frame 0 exists.
    FrameData* nextKeyFrame = _movementBoneData->getFrameData(0);
    _tweenData->displayIndex = nextKeyFrame->displayIndex;

    // The tween data already holds the current pose in the key frames' form
    // (relative to the bone's rest transform in combined data): a blend
    // starts from it as it is.

    if (_rawDuration == 0) {
        // A zero-length track is one pose: it is set at once when durationTo is 0, and otherwise
        // it is blended into from the current pose.
        _loopType = SINGLE_FRAME;
        if (durationTo == 0) {
            setBetween(nextKeyFrame, nextKeyFrame);
        } else {
            setBetween(_tweenData, nextKeyFrame);
        }
        _frameTweenEasing = kiln::tweenfunc::Linear;
    } else if (_movementBoneData->frames.size() > 1) {
        // The pass length follows the movement's scale, truncated; for example 30 × 0.5 gives 15
        // frames.
        _durationTween = truncToInt(durationTween * _movementBoneData->scale);
        if (loop && _movementBoneData->delay != 0) {
            // With a delay, the pose at 1 − delay of the track (0.75 for a delay of 0.25) is
            // computed into _between as scratch space, and the blend runs from the current pose
            // toward it.
            setBetween(_tweenData, tweenNodeTo(updateFrameData(1 - _movementBoneData->delay), _between));
        } else if (!differentMovement || durationTo == 0) {
            setBetween(nextKeyFrame, nextKeyFrame);
        } else {
            setBetween(_tweenData, nextKeyFrame);
        }
    } else if (!differentMovement || durationTo == 0) {
        // One key frame: nothing of the previous movement's interpolation may
        // remain; a blend starts from the pose the bone shows now.
        setBetween(nextKeyFrame, nextKeyFrame);
    } else {
        setBetween(_tweenData, nextKeyFrame);
    }
    // Writes _from straight into the tween data, so the bone shows the start pose before the first
    // update.
    tweenNodeTo(0);
}

void Tween::gotoAndPlay(int frameIndex) {
    ProcessBase::gotoFrame(frameIndex);
    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = _toIndex = 0;
    _isPlaying = true;
    _isComplete = _isPause = false;
    // A track one frame long has only frame 0: it stands at its start.
    _currentPercent = _rawDuration > 1 ? float(_curFrameIndex) / float(_rawDuration - 1) : 0.0f;
    _currentFrame = float(_nextFrameIndex) * _currentPercent;
}

void Tween::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    pause();
}

void Tween::updateHandler() {
    // A pass has ended; what follows depends on the phase that ended.
    if (_currentPercent >= 1) {
        auto complete = [this]() {
            _currentPercent = 1;
            _isComplete = true;
            _isPlaying = false;
        };
        switch (_loopType) {
        case SINGLE_FRAME:
        case ANIMATION_MAX:
            complete();
            break;
        // In the first NO_LOOP pass the track plays once over _durationTween frames, and the
        // overshoot carries over: percent 1.2 with a pass of 10 and _durationTween 40 gives 0.2 ×
        // 10 / 40 = 0.05, that is frame 2 of 40.
        case ANIMATION_NO_LOOP:
            _loopType = ANIMATION_MAX;
            if (_durationTween <= 0) {
                complete();
            } else {
                _currentPercent = (_currentPercent - 1) * float(_nextFrameIndex) / float(_durationTween);
                if (_currentPercent >= 1) {
                    complete();
                } else {
                    _nextFrameIndex = _durationTween;
                    _currentFrame = _currentPercent * float(_nextFrameIndex);
                    _totalDuration = 0;
                    _betweenDuration = 0;
                    _fromIndex = _toIndex = 0;
                }
            }
            break;
        case ANIMATION_TO_LOOP_FRONT:
            _loopType = ANIMATION_LOOP_FRONT;
            // A pass of 1 frame stands in when _durationTween is not positive, which keeps the
            // divisions that use this length off zero; with delay 0.25 and 40 frames the loop
            // starts at frame 30 (percent 0.75).
            _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
            if (_movementBoneData->delay != 0) {
                _currentFrame = (1 - _movementBoneData->delay) * float(_nextFrameIndex);
                _currentPercent = _currentFrame / float(_nextFrameIndex);
            } else {
                _currentPercent = 0;
                _currentFrame = 0;
            }
            _totalDuration = 0;
            _betweenDuration = 0;
            _fromIndex = _toIndex = 0;
            break;
        default:
            // Later loop passes only wrap the frame counter into the pass length.
            _currentFrame = std::fmod(_currentFrame, float(_nextFrameIndex));
            break;
        }
    }

    float percent = _currentPercent;
    // While the loop type is negative, the pass is eased out by sin(p·π/2), so 0.5 becomes about
    // 0.707, and the eased value is stored back.
    if (percent < 1 && _loopType < 0) {
        // The blend from the previous pose eases out.
        percent = static_cast<float>(std::sin(double(percent) * M_PI / 2));
        _currentPercent = percent;
    } else if (_loopType >= 0) {
        percent = updateFrameData(percent);
    }
    // A span whose easing is TWEEN_EASING_MAX is not interpolated, and the tween data keeps what
    // it holds.
    if (_frameTweenEasing != kiln::tweenfunc::TWEEN_EASING_MAX) {
        tweenNodeTo(percent);
    }
}

void Tween::setBetween(FrameData* from, FrameData* to, bool limit) {
    if (!from || !to) {
        return;
    }
    // When one side has no display, the other side is held still: subtract(to, to) leaves no
    // motion.
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        _from->copy(to);
        _between->subtract(to, to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        _from->copy(from);
        _between->subtract(to, to, limit);
    } else {
        _from->copy(from);
        _between->subtract(from, to, limit);
    }
    // A key frame with tweening off is copied into the tween data at once; because _from copies
    // it, tweenNodeTo then pins the progress to 0.
    if (!from->tweenEnabled) {
        _tweenData->copy(from);
        _tweenData->tweenEnabled = true;
    }
    arriveKeyFrame(from);
}

void Tween::arriveKeyFrame(FrameData* keyFrame) {
    if (!keyFrame || !_bone) {
        return;
    }
    DisplayManager* displayManager = _bone->getDisplayManager();
    // A display forced by the display manager is left alone.
    if (!displayManager->isForceChangeDisplay()) {
        displayManager->changeDisplayWithIndex(keyFrame->displayIndex, false);
    }
    _tweenData->zOrder = keyFrame->zOrder;
    _bone->updateZOrder();
    _bone->setBlendFunc(keyFrame->blendFunc);
    Armature* childArmature = _bone->getChildArmature();
    // A child armature switches to the movement named in the key frame; an empty name leaves it as
    // it is.
    if (childArmature && !keyFrame->movementName.empty()) {
        childArmature->getAnimation()->play(keyFrame->movementName);
    }
}

FrameData* Tween::tweenNodeTo(float percent, FrameData* node) {
    if (!node) {
        node = _tweenData;
    }
    // With tweening off on the start frame, the pose stays at _from whatever the progress is.
    if (!_from->tweenEnabled) {
        percent = 0;
    }
    // Example: from x 10, between x 20 and percent 0.25 give x 15.
    node->x = _from->x + percent * _between->x;
    node->y = _from->y + percent * _between->y;
    node->scaleX = _from->scaleX + percent * _between->scaleX;
    node->scaleY = _from->scaleY + percent * _between->scaleY;
    node->skewX = _from->skewX + percent * _between->skewX;
    node->skewY = _from->skewY + percent * _between->skewY;
    _bone->setTransformDirty(true);
    if (_between->hasColor) {
        tweenColorTo(percent, node);
    }
    return node;
}

void Tween::tweenColorTo(float percent, FrameData* node) {
    // Channels are truncated: alpha 255 with a between of −255 at 0.5 gives 127.5, which becomes
    // 127.
    node->a = truncToInt(float(_from->a) + percent * float(_between->a));
    node->r = truncToInt(float(_from->r) + percent * float(_between->r));
    node->g = truncToInt(float(_from->g) + percent * float(_between->g));
    node->b = truncToInt(float(_from->b) + percent * float(_between->b));
    _bone->updateColor();
}

float Tween::updateFrameData(float currentPercent) {
    // With a delay the percent can pass 1; only its fractional part is used then.
    if (currentPercent > 1 && _movementBoneData->delay != 0) {
        currentPercent = std::fmod(currentPercent, 1.0f);
    }
    // Time on the key-frame scale: _rawDuration 21 at percent 0.5 gives frame 10.
    const float playedTime = float(_rawDuration - 1) * currentPercent;

    // Searches only when the played time leaves the cached span [_totalDuration, _totalDuration +
    // _betweenDuration).
    if (playedTime >= float(_totalDuration) + float(_betweenDuration) ||
        playedTime < float(_totalDuration)) {
        const kiln::Vector<FrameData*>& frames = _movementBoneData->frames;
        const int length = int(frames.size());
        FrameData* from = nullptr;
        FrameData* to = nullptr;

        // Before the first key frame that frame is held, and the raw percent is returned as the
        // progress.
        if (playedTime < float(frames.at(0)->frameIndex)) {
            from = to = frames.at(0);
            setBetween(from, to);
            return _currentPercent;
        }
        // The first time the last key frame is reached, the walk below runs once so that its event
        // fires; after that the last frame is held.
        if (playedTime >= float(frames.at(length - 1)->frameIndex)) {
            if (_passLastFrame) {
                from = to = frames.at(length - 1);
                setBetween(from, to);
                return _currentPercent;
            }
            _passLastFrame = true;
        } else {
            _passLastFrame = false;
        }

        // Frames out of order in a damaged file must not keep the walk going.
        int steps = 2 * length + 1;
        // Each pass moves one span forward from the cached _toIndex and wraps to frame 0 after the
        // last; every key frame passed raises its event.
        do {
            // Keeps the start index inside the frame list.
            _fromIndex = std::min(std::max(_toIndex, 0), length - 1);
            from = frames.at(_fromIndex);
            _totalDuration = from->frameIndex;
            _toIndex = _fromIndex + 1;
            if (_toIndex >= length) {
                _toIndex = 0;
            }
            to = frames.at(_toIndex);

            if (!from->eventName.empty() && _animation && !_animation->isIgnoreFrameEvent()) {
                _animation->frameEvent(_bone, from->eventName, from->frameIndex, truncToInt(playedTime));
            }
            // Stops on an exact key-frame time, or on the last frame once it has been passed.
            if (playedTime == float(from->frameIndex) || (_passLastFrame && _fromIndex == length - 1)) {
                break;
            }
        } while ((playedTime < float(from->frameIndex) || playedTime >= float(to->frameIndex)) &&
                 --steps > 0);

        _betweenDuration = subtractClamped(to->frameIndex, from->frameIndex);
        // The span takes the easing of its starting key frame.
        _frameTweenEasing = from->easing;
        setBetween(from, to, false);
    }

    // Example: span start 10, length 5 and played time 12 give 0.4; a zero-length span gives 0.
    float progress = _betweenDuration == 0
                         ? 0.0f
                         : (playedTime - float(_totalDuration)) / float(_betweenDuration);

    // A key frame's own non-linear easing takes precedence over the easing given to play.
    int easing = _frameTweenEasing != kiln::tweenfunc::Linear ? _frameTweenEasing : _tweenEasing;
    // File numbers beyond the curve table stay inside the type's range
    // (the table eases those as its fallback curve).
    easing = std::min(std::max(easing, int(kiln::tweenfunc::CustomEase)),
                      int(kiln::tweenfunc::TWEEN_EASING_MAX));
    // Linear, TWEEN_EASING_MAX and a passed last frame all skip the curve.
    if (easing != kiln::tweenfunc::Linear && easing != kiln::tweenfunc::TWEEN_EASING_MAX &&
        !_passLastFrame) {
        // The curves read up to eight parameters: a shorter list is padded
        // with zeros rather than read past its end.
        float params[8] = {};
        float* easingParams = nullptr;
        // The parameters come from _from, the copy of the span's starting key frame; with no list
        // a null pointer is passed.
        if (_from->easingParams && _from->easingParamCount > 0) {
            std::memcpy(params, _from->easingParams,
                        sizeof(float) * size_t(std::min(_from->easingParamCount, 8)));
            easingParams = params;
        }
        progress = kiln::tweenfunc::tweenTo(progress, static_cast<kiln::tweenfunc::TweenType>(easing),
                                            easingParams);
    }
    return progress;
}

} // namespace kilnstudio
