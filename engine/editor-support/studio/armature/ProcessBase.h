#pragma once

#include "core/Ref.h"

namespace kilnstudio {

// Phase and loop state of a movement or tween; negative values mark the
// blend-in from the previous pose.
enum AnimationType {
    SINGLE_FRAME = -4,
    ANIMATION_NO_LOOP,
    ANIMATION_TO_LOOP_FRONT,
    ANIMATION_TO_LOOP_BACK,
    ANIMATION_LOOP_FRONT,
    ANIMATION_LOOP_BACK,
    ANIMATION_MAX,
};

// The frame clock of armature animations and bone tweens: elapsed seconds
// become frames and a completion percentage of the current phase.
class ProcessBase : public kiln::Ref {
public:
    ProcessBase();
    ~ProcessBase() override;

    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    virtual void update(float dt);
    virtual int getCurrentFrameIndex();

    virtual void setProcessScale(float processScale) { _processScale = processScale; }
    virtual float getProcessScale() const { return _processScale; }
    virtual void setIsPause(bool pause) { _isPause = pause; }
    virtual bool isPause() const { return _isPause; }
    virtual void setIsComplete(bool complete) { _isComplete = complete; }
    virtual bool isComplete() const { return _isComplete; }
    virtual void setIsPlaying(bool playing) { _isPlaying = playing; }
    virtual bool isPlaying() const { return _isPlaying; }
    virtual float getCurrentPercent() const { return _currentPercent; }
    virtual int getRawDuration() const { return _rawDuration; }

protected:
    virtual void gotoFrame(int frameIndex);
    // Called after each clock step.
    virtual void updateHandler() {}

    float _processScale = 1;
    bool _isPause = true;
    bool _isComplete = true;
    bool _isPlaying = false;
    float _currentPercent = 0;
    int _rawDuration = 0;
    AnimationType _loopType = ANIMATION_LOOP_BACK;
    int _tweenEasing = 0;
    // Seconds per frame.
    float _animationInternal = 1.0f / 60;
    int _durationTween = 0;
    float _currentFrame = 0;
    int _curFrameIndex = 0;
    int _nextFrameIndex = 0;
};

} // namespace kilnstudio
