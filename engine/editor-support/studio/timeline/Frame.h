/*
 * Declares the key frames a Timeline steps through. The reference-counted Frame base keeps a frame
 * index, a back pointer to its timeline, its node and a tween flag, and each subclass stores the
 * value of one node property. Timeline calls onEnter on the key frame its play head lands in,
 * passing the next key frame (or the frame itself), then calls apply with how far the play head
 * has moved through the span, from 0 towards 1. The kinds with delta fields override apply; the
 * others leave it empty. Each kind has a static create and a clone.
 */
#pragma once

#include <cstdint>
#include <string>

#include "core/Ref.h"
#include "core/Types.h"
#include "core/math/Vec2.h"

namespace kiln {
class Node;
class Sprite;
} // namespace kiln

namespace kilnstudio {
namespace timeline {

// Frames point back at their timeline without holding it.
class Timeline;

// The names under which timelines and files name the frame kinds.
extern const char* const FrameType_VisibleFrame;
extern const char* const FrameType_PositionFrame;
extern const char* const FrameType_ScaleFrame;
extern const char* const FrameType_RotationFrame;
extern const char* const FrameType_SkewFrame;
extern const char* const FrameType_RotationSkewFrame;
extern const char* const FrameType_AnchorFrame;
extern const char* const FrameType_InnerActionFrame;
extern const char* const FrameType_ColorFrame;
extern const char* const FrameType_TextureFrame;
extern const char* const FrameType_EventFrame;
extern const char* const FrameType_ZOrderFrame;

// A key frame: sets one property of its node when entered and, when tweened,
// interpolates it towards the next key frame of its timeline.
class Frame : public kiln::Ref {
public:
    ~Frame() override;

    // Timeline orders its frames by this value; changing it after the frame is in a timeline puts
    // the list out of order, and Timeline::sortFramesIfNeeded re-sorts it before the next search.
    virtual void setFrameIndex(unsigned int frameIndex) { _frameIndex = frameIndex; }
    virtual unsigned int getFrameIndex() const { return _frameIndex; }
    // Not retained: Timeline sets it in addFrame and insertFrame and clears it to null in
    // removeFrame and in its own destructor.
    virtual void setTimeline(Timeline* timeline) { _timeline = timeline; }
    virtual Timeline* getTimeline() const { return _timeline; }
    // The frame holds its node: a timeline stepped after the node left its
    // tree still reaches a live node.
    virtual void setNode(kiln::Node* node);
    virtual kiln::Node* getNode() const { return _node; }
    virtual void setTween(bool tween) { _tween = tween; }
    virtual bool isTween() const { return _tween; }
    // Read by Timeline::updateCurrentKeyFrame: when a step skips past a frame that answers true,
    // that frame still gets onEnter with its own frame index. Nothing here sets the flag; only
    // subclasses can.
    virtual bool isEnterWhenPassed() const { return _enterWhenPassed; }

    // Sets the frame's value on its node; `nextFrame` is a frame of the same
    // kind (the frame itself when there is no later one).
    virtual void onEnter(Frame* nextFrame, int currentFrameIndex) = 0;
    // Receives (frameIndex - key frame index) / span from Timeline::apply, or 0 when the span is
    // 0, so the empty default leaves the node as onEnter set it.
    virtual void apply(float percent) {}
    // Timeline::clone fills its copy with the result of this, one frame at a time.
    virtual Frame* clone() const = 0;
    // Hands the frame to the frame-event callback of its timeline's action.
    virtual void emitEvent();

protected:
    // Protected: only subclasses construct a Frame.
    Frame();

    virtual void cloneProperty(const Frame* source);

    // Position on the timeline, counted in frames; the searches compare it as unsigned.
    unsigned int _frameIndex = 0;
    // On by default.
    bool _tween = true;
    bool _enterWhenPassed = false;
    Timeline* _timeline = nullptr;
    // Kept by setNode (see its comment); Timeline::setNode passes the same node to every frame it
    // holds.
    kiln::Node* _node = nullptr;
};

class VisibleFrame : public Frame {
public:
    static VisibleFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() const override;
    bool isVisible() const { return _visible; }
    void setVisible(bool visible) { _visible = visible; }

protected:
    bool _visible = true;
};

class TextureFrame : public Frame {
public:
    static TextureFrame* create();
    void setNode(kiln::Node* node) override;
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() const override;
    const std::string& getTextureName() const { return _textureName; }
    void setTextureName(const std::string& textureName) { _textureName = textureName; }

protected:
    kiln::Sprite* _sprite = nullptr;
    std::string _textureName;
};

class RotationFrame : public Frame {
public:
    static RotationFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() const override;
    float getRotation() const { return _rotation; }
    void setRotation(float rotation) { _rotation = rotation; }

protected:
    float _rotation = 0;
    // The part of the change towards the next frame that apply scales by its percent.
    float _rotationDelta = 0;
};

class SkewFrame : public Frame {
public:
    static SkewFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() const override;
    float getSkewX() const { return _skewX; }
    void setSkewX(float skewX) { _skewX = skewX; }
    float getSkewY() const { return _skewY; }
    void setSkewY(float skewY) { _skewY = skewY; }

protected:
    // Computes the deltas towards `nextFrame` (a skew or rotation skew frame).
    void computeDeltas(Frame* nextFrame);

    float _skewX = 0;
    float _skewY = 0;
    // Deltas for the two axes, scaled by apply's percent.
    float _skewXDelta = 0;
    float _skewYDelta = 0;
};

// Reuses the skew fields and deltas; only entering and applying differ.
class RotationSkewFrame : public SkewFrame {
public:
    static RotationSkewFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() const override;
};

class PositionFrame : public Frame {
public:
    static PositionFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() const override;
    const kiln::Vec2& getPosition() const { return _position; }
    void setPosition(const kiln::Vec2& position) { _position = position; }
    float getX() const { return _position.x; }
    void setX(float x) { _position.x = x; }
    float getY() const { return _position.y; }
    void setY(float y) { _position.y = y; }

protected:
    kiln::Vec2 _position;
    // Per-axis deltas towards the next position, scaled in apply.
    float _xDelta = 0;
    float _yDelta = 0;
};

class ScaleFrame : public Frame {
public:
    static ScaleFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() const override;
    // Sets both axes to the same value.
    void setScale(float scale) { _scaleX = _scaleY = scale; }
    float getScaleX() const { return _scaleX; }
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleY() const { return _scaleY; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }

protected:
    float _scaleX = 1;
    float _scaleY = 1;
    // Per-axis deltas of the scale, scaled in apply.
    float _scaleXDelta = 0;
    float _scaleYDelta = 0;
};

class AnchorPointFrame : public Frame {
public:
    static AnchorPointFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() const override;
    const kiln::Vec2& getAnchorPoint() const { return _anchorPoint; }
    void setAnchorPoint(const kiln::Vec2& anchorPoint) { _anchorPoint = anchorPoint; }

protected:
    // Starts at the node's centre.
    kiln::Vec2 _anchorPoint{0.5f, 0.5f};
};

// Marks where a nested document's own animation starts; it drives nothing.
class InnerActionFrame : public Frame {
public:
    static InnerActionFrame* create();
    // Entering does nothing.
    void onEnter(Frame* nextFrame, int currentFrameIndex) override {}
    Frame* clone() const override;
    int getInnerActionType() const { return _innerActionType; }
    void setInnerActionType(int type) { _innerActionType = type; }
    int getStartFrameIndex() const { return _startFrameIndex; }
    void setStartFrameIndex(int frameIndex) { _startFrameIndex = frameIndex; }

protected:
    // Stored and copied as given; nothing here reads its meaning.
    int _innerActionType = 0;
    int _startFrameIndex = 0;
};

class ColorFrame : public Frame {
public:
    static ColorFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() const override;
    uint8_t getAlpha() const { return _alpha; }
    void setAlpha(uint8_t alpha) { _alpha = alpha; }
    const kiln::Color3B& getColor() const { return _color; }
    void setColor(const kiln::Color3B& color) { _color = color; }

protected:
    uint8_t _alpha = 255;
    kiln::Color3B _color{255, 255, 255};
    // Signed and wider than the channels, since a change between two 0..255 values runs from -255
    // to 255: alpha 255 to 0 needs -255, which uint8_t cannot hold.
    int _alphaDelta = 0;
    int _redDelta = 0;
    int _greenDelta = 0;
    int _blueDelta = 0;
};

// Reports itself to the timeline action's frame-event callback, also when the
// play head passes over it.
class EventFrame : public Frame {
public:
    static EventFrame* create();
    // Public, unlike the other kinds.
    bool init();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() const override;
    const std::string& getEvent() const { return _event; }
    void setEvent(const std::string& event) { _event = event; }

protected:
    // The event name handed to the frame-event callback.
    std::string _event;
};

class ZOrderFrame : public Frame {
public:
    static ZOrderFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() const override;
    int getZOrder() const { return _zOrder; }
    void setZOrder(int zOrder) { _zOrder = zOrder; }

protected:
    // Set on the node when the frame is entered.
    int _zOrder = 0;
};

} // namespace timeline
} // namespace kilnstudio
