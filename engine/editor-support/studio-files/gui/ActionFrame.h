#pragma once

#include <vector>

#include "core/Ref.h"
#include "core/Types.h"
#include "core/math/Vec2.h"

namespace kiln {
class ActionInterval;
}

namespace kilnstudio {

// Frame kinds of a UI action track, also the index of the track's frame list.
enum FrameType {
    kKeyframeMove = 0,
    kKeyframeScale,
    kKeyframeRotate,
    kKeyframeTint,
    kKeyframeFade,
    kKeyframeMax
};

// A key frame of a UI action track: an index on the timeline, an easing type
// and, in each kind, the value the widget takes at that frame. The base kind
// builds no action.
class ActionFrame : public kiln::Ref {
public:
    ActionFrame();
    ~ActionFrame() override;

    void setFrameIndex(int index) { _frameIndex = index; }
    int getFrameIndex() const { return _frameIndex; }
    void setFrameTime(float time) { _frameTime = time; }
    float getFrameTime() const { return _frameTime; }
    void setFrameType(int type) { _frameType = type; }
    int getFrameType() const { return _frameType; }
    void setEasingType(int type) { _easingType = type; }
    int getEasingType() const { return _easingType; }
    const std::vector<float>& getEasingParameters() const { return _easingParameters; }

    // The frame's eased action towards its value, or null.
    virtual kiln::ActionInterval* getAction(float duration);
    // The action from a source frame of the same track; by default the
    // one-argument form.
    virtual kiln::ActionInterval* getAction(float duration, ActionFrame* srcFrame);
    virtual void setEasingParameter(const std::vector<float>& parameters);

protected:
    // The action wrapped in the easing of `_easingType` (null stays null).
    virtual kiln::ActionInterval* getEasingAction(kiln::ActionInterval* action);

    int _frameType = 0;
    int _frameIndex = 0;
    float _frameTime = 0;
    int _easingType = 0;
    std::vector<float> _easingParameters;
};

class ActionMoveFrame : public ActionFrame {
public:
    ActionMoveFrame();
    void setPosition(const kiln::Vec2& position) { _position = position; }
    kiln::Vec2 getPosition() const { return _position; }
    kiln::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

protected:
    kiln::Vec2 _position;
};

class ActionScaleFrame : public ActionFrame {
public:
    ActionScaleFrame();
    void setScaleX(float scale) { _scaleX = scale; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scale) { _scaleY = scale; }
    float getScaleY() const { return _scaleY; }
    kiln::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

protected:
    float _scaleX = 1;
    float _scaleY = 1;
};

class ActionRotationFrame : public ActionFrame {
public:
    ActionRotationFrame();
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }
    kiln::ActionInterval* getAction(float duration) override;
    // From a source frame the widget turns by the difference of the two
    // angles, from wherever it stands.
    kiln::ActionInterval* getAction(float duration, ActionFrame* srcFrame) override;

protected:
    float _rotation = 0;
};

class ActionFadeFrame : public ActionFrame {
public:
    ActionFadeFrame();
    void setOpacity(int opacity) { _opacity = static_cast<float>(opacity); }
    int getOpacity() const { return static_cast<int>(_opacity); }
    kiln::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

protected:
    float _opacity = 255;
};

class ActionTintFrame : public ActionFrame {
public:
    ActionTintFrame();
    void setColor(const kiln::Color3B& color) { _color = color; }
    kiln::Color3B getColor() const { return _color; }
    kiln::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

protected:
    kiln::Color3B _color{255, 255, 255};
};

} // namespace kilnstudio
