/*
 * Runs a frame clock that turns elapsed seconds into frames. play resets the flags and the frame
 * and sets the phase length. update advances _currentFrame, derives _currentPercent and wraps the
 * frame, then calls updateHandler. pause, resume and stop only set the flags that update tests.
 */
#include "editor-support/studio/armature/ProcessBase.h"

#include <cmath>

#include "editor-support/studio/armature/ArmatureNumbers.h"

namespace kilnstudio {

ProcessBase::ProcessBase() = default;
ProcessBase::~ProcessBase() = default;

void ProcessBase::play(int durationTo, int /*durationTween*/, int /*loop*/, int tweenEasing) {
    _isComplete = false;
    _isPause = false;
    _isPlaying = true;
    _currentFrame = 0;
    _nextFrameIndex = durationTo;
    _tweenEasing = tweenEasing;
}

void ProcessBase::pause() {
    _isPause = true;
    _isPlaying = false;
}

void ProcessBase::resume() {
    _isPause = false;
    _isPlaying = true;
}

void ProcessBase::stop() {
    _isComplete = true;
    _isPlaying = false;
}

void ProcessBase::update(float dt) {
    if (_isComplete || _isPause) {
        return;
    }
    // A stall of more than a second is skipped, not played.
    if (_rawDuration <= 0 || dt > 1) {
        return;
    }
    // A phase length of zero or less counts as complete at once.
    if (_nextFrameIndex <= 0) {
        _currentPercent = 1;
        _currentFrame = 0;
    } else {
        // At 1/60 s per frame and scale 1, dt 0.05 adds 3 frames. With a length of 10 and the
        // frame at 9, that gives 12, so the percent is 1.2 and the frame wraps to 2; the percent
        // itself is not wrapped.
        _currentFrame += _processScale * (dt / _animationInternal);
        _currentPercent = _currentFrame / float(_nextFrameIndex);
        _currentFrame = std::fmod(_currentFrame, float(_nextFrameIndex));
    }
    updateHandler();
}

void ProcessBase::gotoFrame(int frameIndex) {
    if (_loopType == ANIMATION_NO_LOOP) {
        _loopType = ANIMATION_MAX;
    } else if (_loopType == ANIMATION_TO_LOOP_FRONT) {
        _loopType = ANIMATION_LOOP_FRONT;
    }
    _curFrameIndex = frameIndex;
    _nextFrameIndex = _durationTween;
}

int ProcessBase::getCurrentFrameIndex() {
    // The percent is mapped onto frames 0 to _rawDuration - 1; for example, 11 frames at 0.5 gives
    // frame 5.
    _curFrameIndex = truncToInt((float(_rawDuration) - 1) * _currentPercent);
    return _curFrameIndex;
}

} // namespace kilnstudio
