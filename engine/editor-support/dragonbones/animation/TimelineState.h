#pragma once

#include <string>
#include <vector>

#include "editor-support/dragonbones/core/GeometryTypes.h"

namespace dragonBones {

class AnimationState;
class Bone;
class TransformTimeline;

// Plays one bone's timeline inside one animation state: finds the current
// frame, reports reached frames to the bone and computes the bone's
// transform, pivot and colour with the easing of the frame pair.
class TimelineState {
public:
    static TimelineState* borrowObject();
    static void returnObject(TimelineState* timelineState);
    // The free states; never trimmed, and never destroyed (states may be
    // returned while the program's statics are torn down).
    static std::vector<TimelineState*>& _pool;

    TimelineState() = default;
    TimelineState(const TimelineState&) = delete;
    TimelineState& operator=(const TimelineState&) = delete;
    virtual ~TimelineState();

    void fadeIn(Bone* bone, AnimationState* animationState, TransformTimeline* timeline);
    void fadeOut();
    // progress: the animation state's playhead over its total time, not wrapped.
    void update(float progress);

    // Runtime state shared with the bone and the animation state.
    std::string _name;
    bool _blendEnabled = false;
    bool _isComplete = false;
    bool _tweenTransform = false;
    bool _tweenScale = false;
    bool _tweenColor = false;
    int _currentTime = -1;
    int _currentFrameIndex = -1;
    int _currentFramePosition = 0;
    int _currentFrameDuration = 0;
    int _totalTime = 0;
    float _weight = 1;
    float _tweenEasing = 30;
    // 0: several frames; 1: one frame not yet applied; 2: nothing to update.
    int _updateState = 0;
    Transform _transform;
    Transform _durationTransform;
    Transform _originTransform;
    Point _pivot;
    Point _durationPivot;
    Point _originPivot;
    ColorTransform _durationColor;
    Bone* _bone = nullptr;
    AnimationState* _animationState = nullptr;
    TransformTimeline* _timeline = nullptr;

private:
    void updateMultipleFrame(float progress);
    void updateToNextFrame(int currentPlayTimes);
    void updateTween();
    void updateSingleFrame();
    void applyFrameColor(bool hasColor, const ColorTransform* color);
};

} // namespace dragonBones
