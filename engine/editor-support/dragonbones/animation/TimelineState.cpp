/*
 * Implements the per-bone timeline state that turns one TransformTimeline into the bone's
 * transform, pivot and colour. An AnimationState borrows one from the pool, and fadeIn binds it to
 * a bone and registers it there. Each update maps the state's progress onto this timeline's own
 * time, steps through its frames while reporting each to the bone, and on reaching a new frame
 * works out the deltas to the next frame. updateTween then eases between the two frames and writes
 * the result, and additive blending leaves the bone's origin out of every written value.
 */
#include "editor-support/dragonbones/animation/TimelineState.h"

#include <algorithm>
#include <cmath>

#include "editor-support/dragonbones/animation/AnimationState.h"
#include "editor-support/dragonbones/animation/FrameStepping.h"
#include "editor-support/dragonbones/core/AnimationData.h"
#include "editor-support/dragonbones/core/Bone.h"

namespace dragonBones {

// Same pooling scheme as AnimationState: a vector allocated once on the heap and filled by
// returnObject.
std::vector<TimelineState*>& TimelineState::_pool = *new std::vector<TimelineState*>();

namespace {
// Brings a skew into [-π, π] (remainder taken in double precision).
float normalizeSkew(float skew) {
    // The remainder keeps the sign of skew, so both ends need folding. For example, 4 becomes
    // about -2.28 and -4 becomes about 2.28.
    double a = std::fmod(static_cast<double>(skew), static_cast<double>(kTwoPi));
    if (a > kPi) {
        a -= kTwoPi;
    }
    if (a < -kPi) {
        a += kTwoPi;
    }
    return static_cast<float>(a);
}

void zero(Transform& t) {
    // Zeroes the scales as well, so a zeroed transform is a zero delta or an additive identity,
    // not a unit scale.
    t.x = t.y = t.skewX = t.skewY = t.scaleX = t.scaleY = 0;
}

void zero(ColorTransform& c) {
    c.alphaMultiplier = c.redMultiplier = c.greenMultiplier = c.blueMultiplier = 0;
    c.alphaOffset = c.redOffset = c.greenOffset = c.blueOffset = 0;
}

// Lets updateToNextFrame skip a colour tween when both frames carry equal colours.
bool isZero(const ColorTransform& c) {
    return c.alphaMultiplier == 0 && c.redMultiplier == 0 && c.greenMultiplier == 0 && c.blueMultiplier == 0 &&
           c.alphaOffset == 0 && c.redOffset == 0 && c.greenOffset == 0 && c.blueOffset == 0;
}
} // namespace

// A reused state keeps its old fields until fadeIn overwrites them.
TimelineState* TimelineState::borrowObject() {
    if (_pool.empty()) {
        return new TimelineState();
    }
    TimelineState* state = _pool.back();
    _pool.pop_back();
    return state;
}

void TimelineState::returnObject(TimelineState* timelineState) {
    if (!timelineState) {
        return;
    }
    if (std::find(_pool.begin(), _pool.end(), timelineState) == _pool.end()) {
        _pool.push_back(timelineState);
    }
    // Detaching from the bone and nulling all three pointers makes update return at once for a
    // pooled state. updateSingleFrame relies on this as well.
    if (timelineState->_bone) {
        timelineState->_bone->removeState(timelineState);
        timelineState->_bone = nullptr;
    }
    timelineState->_animationState = nullptr;
    timelineState->_timeline = nullptr;
}

TimelineState::~TimelineState() {
    if (_bone) {
        _bone->removeState(this);
        _bone = nullptr;
    }
}

void TimelineState::fadeIn(Bone* bone, AnimationState* animationState, TransformTimeline* timeline) {
    _bone = bone;
    _animationState = animationState;
    _timeline = timeline;

    _isComplete = false;
    _blendEnabled = false;
    _tweenTransform = false;
    _tweenScale = false;
    _tweenColor = false;
    _currentTime = -1;
    _currentFrameIndex = -1;
    _currentFramePosition = 0;
    _currentFrameDuration = 0;
    _weight = 1;
    // 30 is the starting easing value, and updateToNextFrame replaces it once a tween is worked
    // out.
    _tweenEasing = 30;
    _totalTime = timeline->duration;
    _name = timeline->name;
    zero(_transform);
    zero(_durationTransform);
    _pivot = Point();
    _durationPivot = Point();
    zero(_durationColor);
    _originTransform = timeline->originTransform;
    _originPivot = timeline->originPivot;

    // _updateState 0 steps frames on every update, 1 applies the single frame once and then
    // becomes 2, and 2 does nothing.
    switch (timeline->frameList.size()) {
    case 0:
        _updateState = 2;
        break;
    case 1:
        _updateState = 1;
        break;
    default:
        _updateState = 0;
        break;
    }
    // Registers with the bone only after every field is set.
    bone->addState(this);
}

void TimelineState::fadeOut() {
    _transform.skewX = normalizeSkew(_transform.skewX);
    _transform.skewY = normalizeSkew(_transform.skewY);
}

void TimelineState::update(float progress) {
    if (!_timeline || !_animationState || !_bone) {
        return;
    }
    // The single-frame pose is applied on the first update only. Later updates leave the bone as
    // it was.
    if (_updateState == 1) {
        updateSingleFrame();
        _updateState = 2;
    } else if (_updateState == 0) {
        updateMultipleFrame(progress);
    }
}

void TimelineState::updateMultipleFrame(float progress) {
    // Maps the state's progress onto this timeline. For example, progress 0.5, scale 1, offset
    // 0.25 and _totalTime 1000 give 750 ms, which locatePlayhead then places using the state's
    // play count.
    const int time = truncToInt((progress / _timeline->scale + _timeline->offset) * static_cast<float>(_totalTime));
    const PlayheadPosition at = locatePlayhead(time, _totalTime, _animationState->getPlayTimes());
    const int playCount = at.playCount;
    const int newTime = at.time;
    _isComplete = at.complete;
    if (newTime == _currentTime) {
        return;
    }
    _currentTime = newTime;

    auto* current = static_cast<TransformFrame*>(stepThroughFrames(
        _timeline->frameList, _currentTime, _isComplete, _currentFrameIndex, _currentFramePosition,
        _currentFrameDuration, [&](Frame* frame, bool passed) {
            _bone->arriveAtFrame(static_cast<TransformFrame*>(frame), this, _animationState, passed);
        }));
    // A null frame means the playhead stayed in its frame. _blendEnabled then keeps its earlier
    // value, so the running tween keeps advancing within that frame.
    if (current) {
        _blendEnabled = current->displayIndex >= 0;
        // A negative displayIndex turns off blending and all tweening for this frame.
        if (current->displayIndex < 0) {
            _tweenEasing = 20;
            _tweenTransform = _tweenScale = _tweenColor = false;
        } else {
            updateToNextFrame(playCount);
        }
    }
    if (_blendEnabled) {
        updateTween();
    }
}

void TimelineState::updateToNextFrame(int currentPlayTimes) {
    const auto& frames = _timeline->frameList;
    size_t nextIndex = static_cast<size_t>(_currentFrameIndex) + 1;
    // The last frame's "next" is the first frame.
    if (nextIndex >= frames.size()) {
        nextIndex = 0;
    }
    auto* current = static_cast<TransformFrame*>(frames[static_cast<size_t>(_currentFrameIndex)]);
    auto* next = static_cast<TransformFrame*>(frames[nextIndex]);
    AnimationState* state = _animationState;

    bool tween = true;
    if (nextIndex == 0) {
        if (!state->_lastFrameAutoTween) {
            tween = false;
        } else if (state->getPlayTimes() != 0 && state->getCurrentPlayTimes() >= state->getPlayTimes()) {
            // The last play ends on this frame: no tween back into the first.
            int64_t frameEnd = static_cast<int64_t>(_currentFramePosition) + _currentFrameDuration;
            // For example, a frame ending at 1000 in a 1000 ms timeline gives 1 play. With
            // currentPlayTimes 2, offset 0 and scale 1, end is 3, so no tween is made.
            int64_t plays = _totalTime == 0 ? 0 : frameEnd / _totalTime;
            float end = (static_cast<float>(plays) + static_cast<float>(currentPlayTimes) - _timeline->offset) *
                        _timeline->scale;
            if (end > 0.999999f) {
                tween = false;
            }
        }
    }
    if (current->displayIndex < 0 || next->displayIndex < 0) {
        tween = false;
    }
    if (tween) {
        // With auto tween, the clip's easing wins unless it is 30. In that case the frame's value
        // is used: 20 cancels the tween and 10 becomes 0, which updateTween treats as linear.
        // Without auto tween, a frame value of 20 or 10 cancels the tween.
        if (state->_autoTween) {
            _tweenEasing = state->_clip ? state->_clip->tweenEasing : 30.f;
            if (_tweenEasing == 30) {
                _tweenEasing = current->tweenEasing;
                if (_tweenEasing == 20) {
                    tween = false;
                } else if (_tweenEasing == 10) {
                    _tweenEasing = 0;
                }
            }
        } else {
            _tweenEasing = current->tweenEasing;
            if (_tweenEasing == 20 || _tweenEasing == 10) {
                tween = false;
            }
        }
    }

    if (!tween) {
        _tweenEasing = 20;
        _tweenTransform = _tweenScale = _tweenColor = false;
    } else {
        const Transform& c = current->transform;
        const Transform& x = next->transform;
        _durationTransform.x = x.x - c.x;
        _durationTransform.y = x.y - c.y;
        _durationTransform.skewX = x.skewX - c.skewX;
        _durationTransform.skewY = x.skewY - c.skewY;
        // The next frame's scaleOffset is added into the scale delta.
        _durationTransform.scaleX = x.scaleX - c.scaleX + next->scaleOffset.x;
        _durationTransform.scaleY = x.scaleY - c.scaleY + next->scaleOffset.y;
        // Only the wrap back to the first frame folds the skew deltas into [-π, π], so that loop
        // tween takes the shorter turn.
        if (nextIndex == 0) {
            _durationTransform.skewX = normalizeSkew(_durationTransform.skewX);
            _durationTransform.skewY = normalizeSkew(_durationTransform.skewY);
        }
        _durationPivot.x = next->pivot.x - current->pivot.x;
        _durationPivot.y = next->pivot.y - current->pivot.y;
        const Transform& d = _durationTransform;
        // The transform tweens only when some delta is non-zero. Scale joins the tween only if the
        // current frame's tweenScale is set.
        if (d.x != 0 || d.y != 0 || d.skewX != 0 || d.skewY != 0 || d.scaleX != 0 || d.scaleY != 0 ||
            _durationPivot.x != 0 || _durationPivot.y != 0) {
            _tweenTransform = true;
            _tweenScale = current->tweenScale;
        } else {
            _tweenTransform = false;
            _tweenScale = false;
        }

        const ColorTransform* cc = current->color;
        const ColorTransform* xc = next->color;
        ColorTransform& dc = _durationColor;
        // A frame without colour acts as multipliers 1 and offsets 0. For example, a next
        // alphaMultiplier of 0.5 after a colourless frame gives a delta of -0.5.
        if (!cc && !xc) {
            _tweenColor = false;
        } else if (!cc) {
            dc.alphaOffset = xc->alphaOffset;
            dc.redOffset = xc->redOffset;
            dc.greenOffset = xc->greenOffset;
            dc.blueOffset = xc->blueOffset;
            dc.alphaMultiplier = xc->alphaMultiplier - 1;
            dc.redMultiplier = xc->redMultiplier - 1;
            dc.greenMultiplier = xc->greenMultiplier - 1;
            dc.blueMultiplier = xc->blueMultiplier - 1;
            _tweenColor = true;
        } else if (!xc) {
            dc.alphaOffset = -cc->alphaOffset;
            dc.redOffset = -cc->redOffset;
            dc.greenOffset = -cc->greenOffset;
            dc.blueOffset = -cc->blueOffset;
            dc.alphaMultiplier = 1 - cc->alphaMultiplier;
            dc.redMultiplier = 1 - cc->redMultiplier;
            dc.greenMultiplier = 1 - cc->greenMultiplier;
            dc.blueMultiplier = 1 - cc->blueMultiplier;
            _tweenColor = true;
        } else {
            dc.alphaOffset = xc->alphaOffset - cc->alphaOffset;
            dc.redOffset = xc->redOffset - cc->redOffset;
            dc.greenOffset = xc->greenOffset - cc->greenOffset;
            dc.blueOffset = xc->blueOffset - cc->blueOffset;
            dc.alphaMultiplier = xc->alphaMultiplier - cc->alphaMultiplier;
            dc.redMultiplier = xc->redMultiplier - cc->redMultiplier;
            dc.greenMultiplier = xc->greenMultiplier - cc->greenMultiplier;
            dc.blueMultiplier = xc->blueMultiplier - cc->blueMultiplier;
            // Equal colours on both frames give an all-zero delta, so no colour tween runs.
            _tweenColor = !isZero(dc);
        }
    }

    bool additive = state->_additiveBlending;
    // When scale is not tweened, it is set once here from the current frame, and updateTween
    // leaves it alone.
    if (_tweenTransform) {
        if (!_tweenScale) {
            _transform.scaleX = current->transform.scaleX + (additive ? 0 : _originTransform.scaleX);
            _transform.scaleY = current->transform.scaleY + (additive ? 0 : _originTransform.scaleY);
        }
    } else {
        // With no transform tween, the frame's pose is written in full now and the bone is marked
        // for update. Additive mode uses the frame alone; otherwise the origin is added.
        const Transform& c = current->transform;
        if (additive) {
            _transform = c;
            _pivot = current->pivot;
        } else {
            _transform.x = _originTransform.x + c.x;
            _transform.y = _originTransform.y + c.y;
            _transform.skewX = _originTransform.skewX + c.skewX;
            _transform.skewY = _originTransform.skewY + c.skewY;
            _transform.scaleX = _originTransform.scaleX + c.scaleX;
            _transform.scaleY = _originTransform.scaleY + c.scaleY;
            _pivot.x = _originPivot.x + current->pivot.x;
            _pivot.y = _originPivot.y + current->pivot.y;
        }
        _bone->invalidUpdate();
    }
    // Untweened colour is applied at once, but only while the state controls display, which
    // fadeOut turns off.
    if (!_tweenColor && state->_displayControl) {
        applyFrameColor(current->color != nullptr, current->color);
    }
}

void TimelineState::applyFrameColor(bool hasColor, const ColorTransform* color) {
    // Without a frame colour, the bone is reset to multipliers 1 and offsets 0 only if its colour
    // was changed.
    if (hasColor) {
        _bone->updateColor(color->alphaOffset, color->redOffset, color->greenOffset, color->blueOffset,
                           color->alphaMultiplier, color->redMultiplier, color->greenMultiplier,
                           color->blueMultiplier, true);
    } else if (_bone->_isColorChanged) {
        _bone->updateColor(0, 0, 0, 0, 1, 1, 1, 1, false);
    }
}

void TimelineState::updateTween() {
    auto* current = static_cast<TransformFrame*>(_timeline->frameList[static_cast<size_t>(_currentFrameIndex)]);
    // p is the elapsed fraction of the current frame. For example, position 100, duration 200 and
    // time 150 give 0.25. A zero-length frame gives 0.
    float p = _currentFrameDuration == 0
                  ? 0.f
                  : static_cast<float>(_currentTime - _currentFramePosition) / static_cast<float>(_currentFrameDuration);
    float e = _tweenEasing;
    // Values 0 and 20 leave p linear. Above 1, p is pulled toward a cosine wave by e-1.
    if (e == 0 || e == 20) {
        // linear
    } else if (e > 1) {
        float wave = (1 - static_cast<float>(std::cos(static_cast<double>(kPi * p)))) / 2;
        p = p + (e - 1) * (wave - p);
    } else if (e > 0) {
        float square = static_cast<float>(std::pow(1.0 - static_cast<double>(p), 2.0));
        p = p + e * (1 - square - p);
    } else if (e < 0) {
        p = p + (-e) * (p * p - p);
    }

    bool additive = _animationState->_additiveBlending;
    if (_tweenTransform) {
        const Transform& c = current->transform;
        const Transform& d = _durationTransform;
        const Transform& o = _originTransform;
        _transform.x = c.x + p * d.x + (additive ? 0 : o.x);
        _transform.y = c.y + p * d.y + (additive ? 0 : o.y);
        _transform.skewX = c.skewX + p * d.skewX + (additive ? 0 : o.skewX);
        _transform.skewY = c.skewY + p * d.skewY + (additive ? 0 : o.skewY);
        // Scale is written only when tweened; otherwise updateToNextFrame's value stays.
        if (_tweenScale) {
            _transform.scaleX = c.scaleX + p * d.scaleX + (additive ? 0 : o.scaleX);
            _transform.scaleY = c.scaleY + p * d.scaleY + (additive ? 0 : o.scaleY);
        }
        _pivot.x = current->pivot.x + p * _durationPivot.x + (additive ? 0 : _originPivot.x);
        _pivot.y = current->pivot.y + p * _durationPivot.y + (additive ? 0 : _originPivot.y);
        _bone->invalidUpdate();
    }
    if (_tweenColor && _animationState->_displayControl) {
        static const ColorTransform kIdentity;
        // A colourless current frame falls back to a default-constructed ColorTransform.
        const ColorTransform& c = current->color ? *current->color : kIdentity;
        const ColorTransform& d = _durationColor;
        // Integer offsets are truncated toward zero after interpolation.
        auto offset = [p](int from, int delta) {
            return truncToInt(static_cast<float>(from) + p * static_cast<float>(delta));
        };
        _bone->updateColor(offset(c.alphaOffset, d.alphaOffset), offset(c.redOffset, d.redOffset),
                           offset(c.greenOffset, d.greenOffset), offset(c.blueOffset, d.blueOffset),
                           c.alphaMultiplier + p * d.alphaMultiplier, c.redMultiplier + p * d.redMultiplier,
                           c.greenMultiplier + p * d.greenMultiplier, c.blueMultiplier + p * d.blueMultiplier, true);
    }
}

void TimelineState::updateSingleFrame() {
    // The single frame is reported to the bone as reached, not passed.
    auto* frame = static_cast<TransformFrame*>(_timeline->frameList.front());
    _bone->arriveAtFrame(frame, this, _animationState, false);
    // The bone's slots may have ended this state (an action frame).
    if (!_bone || !_animationState) {
        return;
    }
    _isComplete = true;
    _tweenTransform = _tweenScale = _tweenColor = false;
    _tweenEasing = 20;
    _blendEnabled = frame->displayIndex >= 0;
    if (frame->displayIndex < 0) {
        return;
    }
    // The pose written is the origin alone, or zeros in additive mode; the frame's own transform
    // is not added.
    if (_animationState->_additiveBlending) {
        zero(_transform);
        _pivot = Point();
    } else {
        _transform = _originTransform;
        _pivot = _originPivot;
    }
    _bone->invalidUpdate();
    if (_animationState->_displayControl) {
        applyFrameColor(frame->color != nullptr, frame->color);
    }
}

} // namespace dragonBones
