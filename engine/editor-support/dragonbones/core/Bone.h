#pragma once

#include <string>
#include <vector>

#include "editor-support/dragonbones/core/Object.h"

namespace dragonBones {

class AnimationState;
class Slot;
class TimelineState;
class TransformFrame;

// A node of the armature's bone tree. Its world transform is its setup pose
// plus the blended tween of the timeline states that drive it plus a user
// offset, placed in its parent's world.
class Bone : public Object {
public:
    Bone();
    ~Bone() override;

    void setVisible(bool visible) override;
    // As Object, then for every child bone and slot.
    void setArmature(Armature* armature) override;
    void dispose() override;

    virtual Slot* getSlot() const { return _slotList.empty() ? nullptr : _slotList.front(); }
    virtual const std::vector<Slot*>& getSlots() const { return _slotList; }
    virtual const std::vector<Bone*>& getBones() const { return _boneList; }
    virtual void invalidUpdate() { _needUpdate = 2; }
    // True when this bone is an ancestor of the object.
    virtual bool contains(const Object* object) const;
    // Takes a bone or slot from its current parent (nothing for itself or
    // one of its ancestors).
    virtual void addChild(Object* object);
    virtual void removeChild(Object* object);
    virtual void update(bool needUpdate);
    virtual void updateColor(int aOffset, int rOffset, int gOffset, int bOffset, float aMultiplier,
                             float rMultiplier, float gMultiplier, float bMultiplier, bool colorChanged);
    virtual void hideSlots();
    // A key frame of one of its timelines was reached.
    virtual void arriveAtFrame(TransformFrame* frame, TimelineState* timelineState, AnimationState* animationState,
                               bool isCross);
    // Kept sorted by the layer of the states' animation states.
    virtual void addState(TimelineState* timelineState);
    virtual void removeState(TimelineState* timelineState);
    virtual void blendingTimeline();

    // When not empty, only the animation state of this name changes the
    // bone's slots at key frames.
    std::string displayController;

    // Runtime state shared with the armature and animation classes.
    bool _isColorChanged = false;
    // 2 after invalidUpdate; 1 while (and after) the bone is updated in a
    // pass; 0 when a pass left it alone.
    int _needUpdate = 2;
    Point _tweenPivot;
    Transform _tween;
    std::vector<Bone*> _boneList;
    std::vector<Slot*> _slotList;
    std::vector<TimelineState*> _timelineStateList;
};

} // namespace dragonBones
