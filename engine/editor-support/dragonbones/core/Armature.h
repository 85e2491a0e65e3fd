#pragma once

#include <string>
#include <vector>

#include "editor-support/dragonbones/animation/IAnimatable.h"
#include "editor-support/dragonbones/core/GeometryTypes.h"

namespace dragonBones {

class Animation;
class AnimationState;
class ArmatureData;
class Bone;
class DragonBonesData;
class EventData;
class Frame;
class IEventDispatcher;
class Object;
class Slot;

// A running skeleton: a tree of bones carrying slots, its animation
// controller and the events queued while it advances. It owns its bones,
// slots, animation and event dispatcher.
class Armature : public IAnimatable {
public:
    // Events of sound frames go here at once when a host sets it.
    static IEventDispatcher* soundEventDispatcher;

    Armature(ArmatureData* armatureData, Animation* animation, IEventDispatcher* eventDispatcher, void* display);
    ~Armature() override;

    // Advances the animation, updates bones and slots (and child armatures),
    // re-sorts the slots when needed and dispatches the queued events. Does
    // nothing once disposed.
    void advanceTime(float passedTime) override;
    virtual Rectangle getBoundingBox() = 0;
    virtual const std::vector<Bone*>& getBones() const { return _boneList; }
    virtual const std::vector<Slot*>& getSlots() const { return _slotList; }
    // Null once disposed: the data may be gone by then.
    virtual ArmatureData* getArmatureData() const { return _armatureData; }
    virtual Animation* getAnimation() const { return _animation; }
    virtual void* getDisplay() const { return _display; }
    virtual IEventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    // Releases everything owned and lets go of the skeleton data; while an
    // update runs, at its end. The slot that shows the armature stops
    // showing its display (it still lists, and owns, the armature).
    virtual void dispose();
    virtual bool isInheritAnimation() const { return _isInheritAnimation; }
    virtual void setInheritAnimation(bool value) { _isInheritAnimation = value; }
    virtual Bone* getBone(const std::string& boneName) const;
    virtual Bone* getBoneByDisplay(const void* display) const;
    virtual void addBone(Bone* bone);
    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone);
    virtual Bone* removeBone(const std::string& boneName);
    virtual Slot* getSlot(const std::string& slotName) const;
    virtual Slot* getSlotByDisplay(const void* display) const;
    virtual void addSlot(Slot* slot, const std::string& boneName);
    virtual void removeSlot(Slot* slot);
    virtual Slot* removeSlot(const std::string& slotName);
    virtual void replaceSlot(const std::string& boneName, const std::string& oldSlotName, Slot* newSlot);
    virtual void sortSlotsByZOrder();
    virtual void invalidUpdate();
    virtual void invalidUpdate(const std::string& boneName);
    virtual void addObject(Object* object);
    virtual void removeObject(Object* object);
    virtual void sortBones();
    virtual void arriveAtFrame(Frame* frame, AnimationState* animationState, bool isCross);

    bool isDisposed() const { return _animation == nullptr; }
    // The armature keeps the skeleton data it points into alive until it is
    // disposed: the data of its armature data from the start, and whatever
    // else the factory borrows clips from.
    void addDataInUse(DragonBonesData* data);
    // True when `armature` is this one or shows up anywhere below its slots'
    // display lists.
    bool shows(const Armature* armature) const;
    // Deletes the armature now, or at the end of the update that is running.
    static void destroy(Armature* armature);

    std::string name;

    // Runtime state shared with the animation and renderer classes.
    bool _slotsZOrderChanged = false;
    bool _delayDispose = false;
    bool _lockDispose = false;
    bool _deleteAfterUpdate = false;
    bool _isInheritAnimation = true;
    // Off while a factory adds a whole bone tree, which it sorts once after.
    bool _sortBonesOnAdd = true;
    std::vector<Bone*> _boneList;
    std::vector<Slot*> _slotList;
    std::vector<EventData*> _eventDataList;
    ArmatureData* _armatureData = nullptr;
    Animation* _animation = nullptr;
    IEventDispatcher* _eventDispatcher = nullptr;
    void* _display = nullptr;
    std::vector<DragonBonesData*> _dataInUse;
    // The slot that shows this armature as its child (Slot::showChildArmature
    // keeps it): told when the armature is disposed.
    Slot* _parentSlot = nullptr;

protected:
    // Tells the slot that shows the armature that its display goes.
    void leaveParentSlot();
};

} // namespace dragonBones
