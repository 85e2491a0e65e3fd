#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor-support/dragonbones/core/DataTypes.h"
#include "editor-support/dragonbones/core/GeometryTypes.h"

// Clips, their timelines and key frames. Times are whole milliseconds.
namespace dragonBones {

// A key frame of a clip's own timeline: events, sounds and actions.
class Frame {
public:
    Frame() = default;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    virtual ~Frame();
    virtual void dispose();

    int32_t position = 0;
    int32_t duration = 0;
    FrameType frameType = FrameType::FRAME;
    std::string action;
    std::string event;
    std::string sound;
};

// A key frame of one bone.
class TransformFrame : public Frame {
public:
    TransformFrame();
    ~TransformFrame() override;
    void dispose() override;

    bool visible = true;
    bool tweenScale = true;
    int32_t tweenRotate = 0;
    int32_t displayIndex = 0;
    float zOrder = 0;
    // 10: no easing given; 20: no tween.
    float tweenEasing = 20;
    Transform global;
    Transform transform;
    Point pivot;
    Point scaleOffset;
    ColorTransform* color = nullptr;  // owned
};

class Timeline {
public:
    Timeline() = default;
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;
    virtual ~Timeline();
    virtual void dispose();

    int32_t duration = 0;
    float scale = 1;
    std::vector<Frame*> frameList;  // owned
};

// One bone's track; its frames are TransformFrames.
class TransformTimeline : public Timeline {
public:
    ~TransformTimeline() override;
    void dispose() override;

    bool transformed = false;
    float offset = 0;
    std::string name;
    Transform originTransform;
    Point originPivot;
};

// One clip.
class AnimationData : public Timeline {
public:
    ~AnimationData() override;
    void dispose() override;

    TransformTimeline* getTimeline(const std::string& timelineName) const;

    bool autoTween = true;
    int32_t frameRate = 30;
    // 0 repeats for ever.
    int32_t playTimes = 1;
    float fadeTime = 0;
    // 30: each frame's own easing applies.
    float tweenEasing = 30;
    std::string name;
    std::vector<TransformTimeline*> timelineList;  // owned
    std::vector<std::string> hideTimelineNameList;
};

} // namespace dragonBones
