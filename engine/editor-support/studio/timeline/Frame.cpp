/*
 * Holds the keyframe kinds of a timeline action. Each kind stores one node property and writes it
 * to its bound node in onEnter. Tweened kinds also store deltas to the next frame in onEnter, and
 * apply(percent) scales those deltas, so apply only has an effect after onEnter has run. A frame
 * retains its node through setNode and reaches its ActionTimeline through its Timeline to emit
 * events. clone() builds a new, unbound frame of the same kind: each kind copies its own value,
 * then cloneProperty copies the index and tween flag.
 */
#include "editor-support/studio/timeline/Frame.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"

namespace kilnstudio {
namespace timeline {

// These strings are compared with the frameType read from documents, so changing one stops
// existing files from matching that kind.
const char* const FrameType_VisibleFrame = "VisibleFrame";
const char* const FrameType_PositionFrame = "PositionFrame";
const char* const FrameType_ScaleFrame = "ScaleFrame";
const char* const FrameType_RotationFrame = "RotationFrame";
const char* const FrameType_SkewFrame = "SkewFrame";
const char* const FrameType_RotationSkewFrame = "RotationSkewFrame";
const char* const FrameType_AnchorFrame = "AnchorPointFrame";
const char* const FrameType_InnerActionFrame = "InnerActionFrame";
const char* const FrameType_ColorFrame = "ColorFrame";
const char* const FrameType_TextureFrame = "TextureFrame";
const char* const FrameType_EventFrame = "EventFrame";
const char* const FrameType_ZOrderFrame = "ZOrderFrame";

namespace {

// Kinds without an init of their own.
template <class T>
T* createFrame() {
    // The init passed here always succeeds, so only a failed nothrow allocation can make create
    // return null.
    return kiln::createAutoreleased(new (std::nothrow) T(), [](T*) { return true; });
}

// The next frame as the same kind, or the frame itself when it is of another
// kind (no interpolation then).
template <class T>
const T* sameKind(const T* self, Frame* nextFrame) {
    // Example: a PositionFrame followed by a ScaleFrame gets itself back, so every delta computed
    // from it is 0 and the value holds until the next frame.
    const T* next = dynamic_cast<const T*>(nextFrame);
    return next ? next : self;
}

} // namespace

// ---- Frame ----

Frame::Frame() = default;
// Releases the node retained by setNode.
Frame::~Frame() { KILN_SAFE_RELEASE(_node); }

void Frame::setNode(kiln::Node* node) { kiln::assignRetained(_node, node); }

// A frame not yet attached to a timeline, or to one without an action, drops its event without any
// error.
void Frame::emitEvent() {
    if (_timeline && _timeline->getActionTimeline()) {
        _timeline->getActionTimeline()->emitFrameEvent(this);
    }
}

// Copies only the shared index and tween flag. The node and timeline are not copied, so a clone
// starts unbound until setNode is called.
void Frame::cloneProperty(const Frame* source) {
    _frameIndex = source->_frameIndex;
    _tween = source->_tween;
}

// ---- VisibleFrame ----

VisibleFrame* VisibleFrame::create() { return createFrame<VisibleFrame>(); }

// Visibility is never tweened; it is set once when the frame is entered.
void VisibleFrame::onEnter(Frame*, int) {
    if (_node) {
        _node->setVisible(_visible);
    }
}

Frame* VisibleFrame::clone() const {
    VisibleFrame* frame = create();
    if (frame) {
        frame->setVisible(_visible);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- TextureFrame ----

TextureFrame* TextureFrame::create() { return createFrame<TextureFrame>(); }

void TextureFrame::setNode(kiln::Node* node) {
    Frame::setNode(node);
    // The cast runs on every setNode, so rebinding keeps _sprite current. For a non-sprite node
    // _sprite is null and onEnter does nothing.
    _sprite = dynamic_cast<kiln::Sprite*>(node);
}

void TextureFrame::onEnter(Frame*, int) {
    if (!_sprite) {
        return;
    }
    // The name is tried first as a cached sprite frame name; otherwise it is passed on as a
    // texture file name.
    if (kiln::SpriteFrame* spriteFrame = kiln::SpriteFrameCache::getInstance()->getSpriteFrameByName(_textureName)) {
        _sprite->setSpriteFrame(spriteFrame);
    } else {
        _sprite->setTexture(_textureName);
    }
}

Frame* TextureFrame::clone() const {
    TextureFrame* frame = create();
    if (frame) {
        frame->setTextureName(_textureName);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- RotationFrame ----

RotationFrame* RotationFrame::create() { return createFrame<RotationFrame>(); }

void RotationFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) {
        return;
    }
    _node->setRotation(_rotation);
    // Deltas are computed only for tweened frames. Example: rotation 30 followed by 90 gives a
    // delta of 60, so apply(0.5) sets 60.
    if (_tween) {
        _rotationDelta = sameKind(this, nextFrame)->_rotation - _rotation;
    }
}

void RotationFrame::apply(float percent) {
    // A zero delta skips the write and leaves the value set by onEnter in place.
    if (_node && _tween && _rotationDelta != 0) {
        _node->setRotation(_rotation + _rotationDelta * percent);
    }
}

Frame* RotationFrame::clone() const {
    RotationFrame* frame = create();
    if (frame) {
        frame->setRotation(_rotation);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- SkewFrame ----

SkewFrame* SkewFrame::create() { return createFrame<SkewFrame>(); }

// The cast accepts a SkewFrame or any kind derived from it, which lets RotationSkewFrame reuse
// this step.
void SkewFrame::computeDeltas(Frame* nextFrame) {
    const SkewFrame* next = sameKind<SkewFrame>(this, nextFrame);
    _skewXDelta = next->_skewX - _skewX;
    _skewYDelta = next->_skewY - _skewY;
}

void SkewFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) {
        return;
    }
    _node->setSkewX(_skewX);
    _node->setSkewY(_skewY);
    if (_tween) {
        computeDeltas(nextFrame);
    }
}

void SkewFrame::apply(float percent) {
    if (_node && _tween && (_skewXDelta != 0 || _skewYDelta != 0)) {
        _node->setSkewX(_skewX + _skewXDelta * percent);
        _node->setSkewY(_skewY + _skewYDelta * percent);
    }
}

Frame* SkewFrame::clone() const {
    SkewFrame* frame = create();
    if (frame) {
        frame->setSkewX(_skewX);
        frame->setSkewY(_skewY);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- RotationSkewFrame ----

RotationSkewFrame* RotationSkewFrame::create() { return createFrame<RotationSkewFrame>(); }

void RotationSkewFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) {
        return;
    }
    // Writes the node's rotation skews, not its plain skews, from the same two fields SkewFrame
    // uses.
    _node->setRotationSkewX(_skewX);
    _node->setRotationSkewY(_skewY);
    if (_tween) {
        computeDeltas(nextFrame);
    }
}

void RotationSkewFrame::apply(float percent) {
    if (_node && _tween && (_skewXDelta != 0 || _skewYDelta != 0)) {
        _node->setRotationSkewX(_skewX + _skewXDelta * percent);
        _node->setRotationSkewY(_skewY + _skewYDelta * percent);
    }
}

Frame* RotationSkewFrame::clone() const {
    RotationSkewFrame* frame = create();
    if (frame) {
        frame->setSkewX(_skewX);
        frame->setSkewY(_skewY);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- PositionFrame ----

PositionFrame* PositionFrame::create() { return createFrame<PositionFrame>(); }

void PositionFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) {
        return;
    }
    _node->setPosition(_position);
    if (_tween) {
        const PositionFrame* next = sameKind(this, nextFrame);
        _xDelta = next->_position.x - _position.x;
        _yDelta = next->_position.y - _position.y;
    }
}

void PositionFrame::apply(float percent) {
    if (_node && _tween && (_xDelta != 0 || _yDelta != 0)) {
        _node->setPosition(kiln::Vec2(_position.x + _xDelta * percent, _position.y + _yDelta * percent));
    }
}

Frame* PositionFrame::clone() const {
    PositionFrame* frame = create();
    if (frame) {
        frame->setPosition(_position);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- ScaleFrame ----

ScaleFrame* ScaleFrame::create() { return createFrame<ScaleFrame>(); }

void ScaleFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) {
        return;
    }
    _node->setScaleX(_scaleX);
    _node->setScaleY(_scaleY);
    if (_tween) {
        const ScaleFrame* next = sameKind(this, nextFrame);
        _scaleXDelta = next->_scaleX - _scaleX;
        _scaleYDelta = next->_scaleY - _scaleY;
    }
}

void ScaleFrame::apply(float percent) {
    if (_node && _tween && (_scaleXDelta != 0 || _scaleYDelta != 0)) {
        _node->setScaleX(_scaleX + _scaleXDelta * percent);
        _node->setScaleY(_scaleY + _scaleYDelta * percent);
    }
}

Frame* ScaleFrame::clone() const {
    ScaleFrame* frame = create();
    if (frame) {
        frame->setScaleX(_scaleX);
        frame->setScaleY(_scaleY);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- AnchorPointFrame ----

AnchorPointFrame* AnchorPointFrame::create() { return createFrame<AnchorPointFrame>(); }

void AnchorPointFrame::onEnter(Frame*, int) {
    if (_node) {
        _node->setAnchorPoint(_anchorPoint);
    }
}

Frame* AnchorPointFrame::clone() const {
    AnchorPointFrame* frame = create();
    if (frame) {
        frame->setAnchorPoint(_anchorPoint);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- InnerActionFrame ----

InnerActionFrame* InnerActionFrame::create() { return createFrame<InnerActionFrame>(); }

// Copies the inner action type and start frame index; no onEnter or apply is defined for this kind
// in this code.
Frame* InnerActionFrame::clone() const {
    InnerActionFrame* frame = create();
    if (frame) {
        frame->setInnerActionType(_innerActionType);
        frame->setStartFrameIndex(_startFrameIndex);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- ColorFrame ----

ColorFrame* ColorFrame::create() { return createFrame<ColorFrame>(); }

void ColorFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) {
        return;
    }
    _node->setOpacity(_alpha);
    _node->setColor(_color);
    if (_tween) {
        const ColorFrame* next = sameKind(this, nextFrame);
        // Signed ints let a channel go down: alpha 200 followed by 50 gives a delta of -150.
        _alphaDelta = int(next->_alpha) - int(_alpha);
        _redDelta = int(next->_color.r) - int(_color.r);
        _greenDelta = int(next->_color.g) - int(_color.g);
        _blueDelta = int(next->_color.b) - int(_color.b);
    }
}

namespace {
// Float interpolation truncated toward zero, never rounded.
uint8_t tweenByte(uint8_t value, int delta, float percent) {
    // Example: 200 with delta -150 at 0.5 gives 125.0, so 125; 10 with delta 5 at 0.5 gives 12.5,
    // so 12.
    return static_cast<uint8_t>(static_cast<int>(float(value) + float(delta) * percent));
}
} // namespace

void ColorFrame::apply(float percent) {
    // If all four deltas are zero, the write is skipped and the colour set on enter stays.
    if (!_node || !_tween || (_alphaDelta == 0 && _redDelta == 0 && _greenDelta == 0 && _blueDelta == 0)) {
        return;
    }
    _node->setOpacity(tweenByte(_alpha, _alphaDelta, percent));
    _node->setColor(kiln::Color3B(tweenByte(_color.r, _redDelta, percent), tweenByte(_color.g, _greenDelta, percent),
                                  tweenByte(_color.b, _blueDelta, percent)));
}

Frame* ColorFrame::clone() const {
    ColorFrame* frame = create();
    if (frame) {
        frame->setAlpha(_alpha);
        frame->setColor(_color);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- EventFrame ----

EventFrame* EventFrame::create() { return kiln::createAutoreleased(new (std::nothrow) EventFrame(), &EventFrame::init); }

// This is the only kind here created with its own init, and that init switches _enterWhenPassed
// on.
bool EventFrame::init() {
    _enterWhenPassed = true;
    return true;
}

void EventFrame::onEnter(Frame*, int currentFrameIndex) {
    // Compared unsigned: a negative frame number counts as far beyond.
    if (_node && static_cast<unsigned int>(currentFrameIndex) >= _frameIndex) {
        // Example: an event at frame 10 fires when entered at 10 or at 12, but not at 8. It never
        // fires without a bound node.
        emitEvent();
    }
}

Frame* EventFrame::clone() const {
    EventFrame* frame = create();
    if (frame) {
        frame->setEvent(_event);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- ZOrderFrame ----

ZOrderFrame* ZOrderFrame::create() { return createFrame<ZOrderFrame>(); }

// The z order is applied once on enter and never tweened.
void ZOrderFrame::onEnter(Frame*, int) {
    if (_node) {
        _node->setLocalZOrder(_zOrder);
    }
}

// Copies only the z order value plus the shared index and tween.
Frame* ZOrderFrame::clone() const {
    ZOrderFrame* frame = create();
    if (frame) {
        frame->setZOrder(_zOrder);
        frame->cloneProperty(this);
    }
    return frame;
}

} // namespace timeline
} // namespace kilnstudio
