#pragma once

#include "editor-support/studio/armature/ProcessBase.h"

namespace kilnstudio {

class ArmatureAnimation;
class Bone;
class FrameData;
class MovementBoneData;

// Interpolates one bone between its key frames in the playing movement and
// writes the pose into the bone's tween data; reaching a key frame switches
// the display, order and blending and raises the frame's event.
class Tween : public ProcessBase {
public:
    static Tween* create(Bone* bone);

    Tween();
    ~Tween() override;

    virtual bool init(Bone* bone);

    using ProcessBase::play;
    virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    virtual void setMovementBoneData(MovementBoneData* data) { _movementBoneData = data; }
    virtual MovementBoneData* getMovementBoneData() const { return _movementBoneData; }

    virtual void setAnimation(ArmatureAnimation* animation) { _animation = animation; }
    virtual ArmatureAnimation* getAnimation() const { return _animation; }

protected:
    void updateHandler() override;
    // The eased progress between the key frames around the current time.
    virtual float updateFrameData(float currentPercent);
    virtual void setBetween(FrameData* from, FrameData* to, bool limit = true);
    // Writes from + percent x between into `node` (the tween data when null).
    virtual FrameData* tweenNodeTo(float percent, FrameData* node = nullptr);
    virtual void tweenColorTo(float percent, FrameData* node);
    virtual void arriveKeyFrame(FrameData* keyFrame);

    MovementBoneData* _movementBoneData = nullptr;
    FrameData* _tweenData = nullptr;
    FrameData* _from = nullptr;
    FrameData* _between = nullptr;
    Bone* _bone = nullptr;
    int _frameTweenEasing = 0;
    int _betweenDuration = 0;
    int _totalDuration = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    ArmatureAnimation* _animation = nullptr;
    bool _passLastFrame = false;
};

} // namespace kilnstudio
