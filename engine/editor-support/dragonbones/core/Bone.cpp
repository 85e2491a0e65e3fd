/*
 * Keeps one node of an armature's bone tree: its child bones and slots, the timeline states that
 * animate it, and the world transform it recomputes each pass. addChild and removeChild keep the
 * parent links and the armature membership of a whole subtree in step. In an update,
 * blendingTimeline first mixes the layered timeline states into _tween; then update adds setup
 * pose, tween and offset and places the result in the parent's world matrix. Key frames reach
 * arriveAtFrame, which switches slot displays and queues or sends frame, sound and child-armature
 * actions.
 */
#include "editor-support/dragonbones/core/Bone.h"

#include <algorithm>

#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/animation/AnimationState.h"
#include "editor-support/dragonbones/animation/TimelineState.h"
#include "editor-support/dragonbones/core/AnimationData.h"
#include "editor-support/dragonbones/core/Armature.h"
#include "editor-support/dragonbones/core/Slot.h"
#include "editor-support/dragonbones/events/EventData.h"
#include "editor-support/dragonbones/events/IEventDispatcher.h"

namespace dragonBones {

// Tween scales start at 0, not Transform's 1, because update adds them to the setup scale:
// (origin.scaleX + 0) * offset.scaleX leaves the setup scale alone. Bones also start without
// inheriting their parent's scale.
Bone::Bone() {
    inheritRotation = true;
    inheritScale = false;
    _tween.scaleX = 0;
    _tween.scaleY = 0;
}

// A dispose made earlier leaves the lists empty and _parent null, so running it again here does
// nothing more.
Bone::~Bone() { Bone::dispose(); }

void Bone::dispose() {
    // Timeline states driving the bone leave their animation states: they
    // must not keep pointing at it.
    while (!_timelineStateList.empty()) {
        // The list shrinks by one each pass through removeState below, whatever the animation
        // state or pool does with the state; addState admits no duplicates, so one removal takes
        // it out.
        TimelineState* state = _timelineStateList.back();
        if (state->_animationState) {
            state->_animationState->removeTimelineState(state);
        } else {
            TimelineState::returnObject(state);
        }
        // Neither path left it here if it was listed once; make sure.
        removeState(state);
    }
    // Out of the parent's list: bones and slots that scripts own may go in
    // any order.
    if (_parent) {
        auto& siblings = _parent->_boneList;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    for (Bone* child : _boneList) {
        // A child whose _parent already points elsewhere keeps it; only links back to this bone
        // are cut, and no child is deleted.
        if (child->_parent == this) {
            child->_parent = nullptr;
        }
    }
    for (Slot* slot : _slotList) {
        if (slot->_parent == this) {
            slot->_parent = nullptr;
        }
    }
    _boneList.clear();
    _slotList.clear();
    Object::dispose();
}

void Bone::setVisible(bool visible) {
    if (_visible == visible) {
        return;
    }
    _visible = visible;
    for (Slot* slot : _slotList) {
        slot->updateDisplayVisible(_visible);
    }
}

void Bone::setArmature(Armature* armature) {
    Object::setArmature(armature);
    // Walks copies of the child lists so the loop stays valid if a child's setArmature changes
    // this bone's lists; the call recurses through the whole subtree.
    for (Bone* child : std::vector<Bone*>(_boneList)) {
        child->setArmature(armature);
    }
    for (Slot* slot : std::vector<Slot*>(_slotList)) {
        slot->setArmature(armature);
    }
}

bool Bone::contains(const Object* object) const {
    if (!object) {
        return false;
    }
    // Starts at the object's parent, so a bone does not contain itself; with A over B over C,
    // A.contains(C) climbs C, B, A and returns true.
    for (const Bone* ancestor = object->_parent; ancestor; ancestor = ancestor->_parent) {
        if (ancestor == this) {
            return true;
        }
    }
    return false;
}

void Bone::addChild(Object* object) {
    if (!object || object == this) {
        return;
    }
    // A bone that is already an ancestor of this one would close a loop in the tree, so it is
    // refused.
    auto* bone = dynamic_cast<Bone*>(object);
    if (bone && bone->contains(this)) {
        return;
    }
    if (object->_parent) {
        // The old parent unlists it and clears its parent and armature; an object already under
        // this bone is taken out too and re-added at the end of the list.
        object->_parent->removeChild(object);
    }
    if (bone) {
        _boneList.push_back(bone);
        bone->setParent(this);
    } else if (auto* slot = dynamic_cast<Slot*>(object)) {
        _slotList.push_back(slot);
        slot->setParent(this);
    }
    object->setArmature(_armature);
}

void Bone::removeChild(Object* object) {
    if (!object) {
        return;
    }
    bool found = false;
    if (auto* bone = dynamic_cast<Bone*>(object)) {
        auto it = std::find(_boneList.begin(), _boneList.end(), bone);
        if (it != _boneList.end()) {
            _boneList.erase(it);
            found = true;
        }
    } else if (auto* slot = dynamic_cast<Slot*>(object)) {
        auto it = std::find(_slotList.begin(), _slotList.end(), slot);
        if (it != _slotList.end()) {
            _slotList.erase(it);
            found = true;
        }
    }
    if (found) {
        object->setParent(nullptr);
        object->setArmature(nullptr);
    }
}

void Bone::update(bool needUpdate) {
    // The counter decides whether this pass recomputes the bone. After invalidUpdate it is 2: old
    // is 2, so the bone updates and is left at 1. Next pass old is 1, the counter drops to 0, and
    // unless needUpdate is passed or the parent's counter is still at least 1, the bone returns
    // early and keeps its last world transform.
    int old = _needUpdate;
    if (_needUpdate > 0) {
        --_needUpdate;
    }
    if (old <= 1 && !needUpdate && !(_parent && _parent->_needUpdate >= 1)) {
        return;
    }
    _needUpdate = 1;
    blendingTimeline();

    float scaleX = (origin.scaleX + _tween.scaleX) * offset.scaleX;
    float scaleY = (origin.scaleY + _tween.scaleY) * offset.scaleY;
    float x = origin.x + offset.x + _tween.x;
    float y = origin.y + offset.y + _tween.y;
    float skewX = origin.skewX + offset.skewX + _tween.skewX;
    float skewY = origin.skewY + offset.skewY + _tween.skewY;
    if (_parent) {
        const Matrix& m = _parent->globalTransformMatrix;
        // Local position goes through the parent's world matrix: with a = d = 2, b = c = 0, tx =
        // 10, ty = 0, a local (3, 1) lands at (16, 2).
        float worldX = m.tx + x * m.a + y * m.c;
        float worldY = m.ty + y * m.d + x * m.b;
        x = worldX;
        y = worldY;
        if (inheritRotation) {
            skewX += _parent->global.skewX;
            skewY += _parent->global.skewY;
        }
        if (inheritScale) {
            scaleX *= _parent->global.scaleX;
            scaleY *= _parent->global.scaleY;
        }
    }
    global.x = x;
    global.y = y;
    global.skewX = skewX;
    global.skewY = skewY;
    global.scaleX = scaleX;
    global.scaleY = scaleY;
    global.toMatrix(globalTransformMatrix, true);
}

void Bone::updateColor(int aOffset, int rOffset, int gOffset, int bOffset, float aMultiplier, float rMultiplier,
                       float gMultiplier, float bMultiplier, bool colorChanged) {
    for (Slot* slot : _slotList) {
        slot->updateDisplayColor(aOffset, rOffset, gOffset, bOffset, aMultiplier, rMultiplier, gMultiplier,
                                 bMultiplier);
    }
    _isColorChanged = colorChanged;
}

void Bone::hideSlots() {
    for (Slot* slot : std::vector<Slot*>(_slotList)) {
        slot->changeDisplay(-1);
    }
}

void Bone::arriveAtFrame(TransformFrame* frame, TimelineState*, AnimationState* animationState, bool) {
    if (!frame || !animationState || !animationState->_displayControl) {
        return;
    }
    if (!displayController.empty() && displayController != animationState->getName()) {
        return;
    }
    for (Slot* slot : std::vector<Slot*>(_slotList)) {
        slot->changeDisplay(frame->displayIndex);
        slot->updateDisplayVisible(frame->visible);
        // Only a nonnegative display index updates the z-order; a changed one sets
        // _slotsZOrderChanged so the armature re-sorts its slots.
        if (frame->displayIndex >= 0 && frame->zOrder != slot->_tweenZOrder) {
            slot->_tweenZOrder = frame->zOrder;
            if (_armature) {
                _armature->_slotsZOrderChanged = true;
            }
        }
    }
    // The bone event is built only when a listener for its type exists, and it is queued on the
    // armature rather than sent, to be dispatched when the armature's advance empties the queue.
    if (!frame->event.empty() && _armature && _armature->_eventDispatcher &&
        _armature->_eventDispatcher->hasEvent(EventData::EventType::BONE_FRAME_EVENT)) {
        EventData* event = EventData::borrowObject(EventData::EventType::BONE_FRAME_EVENT);
        event->armature = _armature;
        event->bone = this;
        event->animationState = animationState;
        event->frameLabel = frame->event;
        event->frame = frame;
        _armature->_eventDataList.push_back(event);
    }
    // Sound events go at once to the static dispatcher and return to the pool as soon as
    // dispatchEvent returns, so a listener must not keep the pointer.
    if (!frame->sound.empty() && Armature::soundEventDispatcher &&
        Armature::soundEventDispatcher->hasEvent(EventData::EventType::SOUND)) {
        EventData* event = EventData::borrowObject(EventData::EventType::SOUND);
        event->armature = _armature;
        event->bone = this;
        event->animationState = animationState;
        event->sound = frame->sound;
        Armature::soundEventDispatcher->dispatchEvent(event);
        EventData::returnObject(event);
    }
    if (!frame->action.empty()) {
        for (Slot* slot : std::vector<Slot*>(_slotList)) {
            Armature* child = slot->getChildArmature();
            if (child && child->getAnimation()) {
                child->getAnimation()->gotoAndPlay(frame->action, -1, -1, -1, 0, "",
                                                   Animation::AnimationFadeOutMode::SAME_LAYER_AND_GROUP, true, true);
            }
        }
    }
}

void Bone::addState(TimelineState* timelineState) {
    if (std::find(_timelineStateList.begin(), _timelineStateList.end(), timelineState) != _timelineStateList.end()) {
        return;
    }
    _timelineStateList.push_back(timelineState);
    // Stable sort by ascending layer: states of one layer keep the order they were added in, and
    // blendingTimeline walks from the back, highest layer first. Every state here must have an
    // animation state.
    std::stable_sort(_timelineStateList.begin(), _timelineStateList.end(),
                     [](const TimelineState* a, const TimelineState* b) {
                         return a->_animationState->getLayer() < b->_animationState->getLayer();
                     });
}

void Bone::removeState(TimelineState* timelineState) {
    auto it = std::find(_timelineStateList.begin(), _timelineStateList.end(), timelineState);
    if (it != _timelineStateList.end()) {
        _timelineStateList.erase(it);
    }
}

void Bone::blendingTimeline() {
    size_t count = _timelineStateList.size();
    if (count == 1) {
        TimelineState* state = _timelineStateList.front();
        float weight = state->_animationState->getCurrentWeight();
        state->_weight = weight;
        const Transform& t = state->_transform;
        _tween.x = t.x * weight;
        _tween.y = t.y * weight;
        _tween.skewX = t.skewX * weight;
        _tween.skewY = t.skewY * weight;
        _tween.scaleX = t.scaleX * weight;
        _tween.scaleY = t.scaleY * weight;
        _tweenPivot.x = state->_pivot.x * weight;
        _tweenPivot.y = state->_pivot.y * weight;
    } else if (count > 1) {
        // Weight is handed out from the highest layer down; at each layer change what upper layers
        // used is taken from what is left. A layer-1 state at weight 0.6 over a layer-0 state at
        // weight 1: the first gets 1 × 0.6, then weightLeft becomes 0.4 and the second gets 0.4 ×
        // 1.
        float weightLeft = 1;
        float layerTotal = 0;
        Transform sum;
        sum.scaleX = sum.scaleY = 0;
        Point pivotSum;
        int previousLayer = _timelineStateList.back()->_animationState->getLayer();
        for (size_t i = count; i-- > 0;) {
            TimelineState* state = _timelineStateList[i];
            int layer = state->_animationState->getLayer();
            if (layer != previousLayer) {
                // Once upper layers used all that is left, this state gets weight 0 and the walk
                // ends; states further down keep the weight from their last blend.
                if (layerTotal >= weightLeft) {
                    state->_weight = 0;
                    break;
                }
                weightLeft -= layerTotal;
            }
            previousLayer = layer;
            float weight = weightLeft * state->_animationState->getCurrentWeight();
            state->_weight = weight;
            if (weight != 0 && state->_blendEnabled) {
                const Transform& t = state->_transform;
                sum.x += t.x * weight;
                sum.y += t.y * weight;
                sum.skewX += t.skewX * weight;
                sum.skewY += t.skewY * weight;
                sum.scaleX += t.scaleX * weight;
                sum.scaleY += t.scaleY * weight;
                pivotSum.x += state->_pivot.x * weight;
                pivotSum.y += state->_pivot.y * weight;
                layerTotal += weight;
            }
        }
        _tween = sum;
        _tweenPivot = pivotSum;
    }
}

} // namespace dragonBones
