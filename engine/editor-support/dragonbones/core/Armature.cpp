/*
 * Owns an armature's bones, slots, animation, event dispatcher and queued frame events, and counts
 * itself as a user of its data. advanceTime advances the animation, then updates bones and then
 * slots, advancing child armatures with the scaled step. It then re-sorts slots if their z-order
 * changed, dispatches the queued events and returns them to their pool. While an update runs,
 * _lockDispose is set. dispose then only sets _delayDispose and runs again after the pass, and
 * destroy also sets _deleteAfterUpdate, so the armature deletes itself at the end of advanceTime.
 */
#include "editor-support/dragonbones/core/Armature.h"

#include <algorithm>
#include <unordered_map>

#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/animation/AnimationState.h"
#include "editor-support/dragonbones/core/AnimationData.h"
#include "editor-support/dragonbones/core/Bone.h"
#include "editor-support/dragonbones/core/BoneVisitCounter.h"
#include "editor-support/dragonbones/core/ObjectLifetime.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "editor-support/dragonbones/core/Slot.h"
#include "editor-support/dragonbones/events/EventData.h"
#include "editor-support/dragonbones/events/IEventDispatcher.h"

namespace dragonBones {

// Shared by every armature; sound events go out through it at once instead of being queued.
IEventDispatcher* Armature::soundEventDispatcher = nullptr;

Armature::Armature(ArmatureData* armatureData, Animation* animation, IEventDispatcher* eventDispatcher, void* display)
    : _armatureData(armatureData), _animation(animation), _eventDispatcher(eventDispatcher), _display(display) {
    if (_animation) {
        _animation->_armature = this;
    }
    if (_armatureData) {
        // The armature counts as a user of its data's parent; addDataInUse adds each piece of data
        // once.
        addDataInUse(_armatureData->parentData);
    }
}

Armature::~Armature() {
    // Deletion cannot wait for a running update any more.
    _lockDispose = false;
    leaveParentSlot();
    Armature::dispose();
    objectGone(this);
}

void Armature::leaveParentSlot() {
    if (Slot* slot = _parentSlot) {
        // The link is cleared before the slot is told, so a call back into leaveParentSlot finds
        // nothing and returns.
        _parentSlot = nullptr;
        slot->childArmatureDisposed(this);
    }
}

// True for this armature itself, or for any armature reached through ARMATURE entries of a slot's
// display list, searched in depth.
bool Armature::shows(const Armature* armature) const {
    if (armature == this) {
        return true;
    }
    for (const Slot* slot : _slotList) {
        for (const Slot::DisplayEntry& entry : slot->getDisplayList()) {
            if (entry.second == DisplayType::ARMATURE && entry.first &&
                static_cast<const Armature*>(entry.first)->shows(armature)) {
                return true;
            }
        }
    }
    return false;
}

void Armature::destroy(Armature* armature) {
    if (!armature) {
        return;
    }
    // Deleting in the middle of advanceTime would free an object still in use. Since the lock is
    // set, dispose only sets _delayDispose, and advanceTime deletes the armature when its pass
    // ends.
    if (armature->_lockDispose) {
        armature->dispose();
        armature->_deleteAfterUpdate = true;
    } else {
        delete armature;
    }
}

void Armature::addDataInUse(DragonBonesData* data) {
    if (data && std::find(_dataInUse.begin(), _dataInUse.end(), data) == _dataInUse.end()) {
        data->addUser();
        _dataInUse.push_back(data);
    }
}

void Armature::dispose() {
    _delayDispose = true;
    // A null animation means the armature is already disposed; under the lock only the flag is
    // set, and advanceTime calls dispose again once unlocked.
    if (!_animation || _lockDispose) {
        return;
    }
    leaveParentSlot();
    Animation* animation = _animation;
    // The member is nulled before the animation is disposed, so any re-entry into dispose returns
    // at once.
    _animation = nullptr;
    animation->dispose();
    delete animation;

    // The lists are taken out before anything is deleted, so code that reads them during the
    // deletes finds them empty.
    std::vector<Bone*> bones;
    bones.swap(_boneList);
    std::vector<Slot*> slots;
    slots.swap(_slotList);
    for (Bone* bone : bones) {
        bone->dispose();
        delete bone;
    }
    for (Slot* slot : slots) {
        slot->dispose();
        delete slot;
    }
    for (EventData* event : _eventDataList) {
        EventData::returnObject(event);
    }
    _eventDataList.clear();
    if (_eventDispatcher) {
        _eventDispatcher->dispose();
        delete _eventDispatcher;
        _eventDispatcher = nullptr;
    }
    _display = nullptr;
    // The data may go with its last user: nothing here points into it after.
    _armatureData = nullptr;
    // Dropping the uses comes last because a piece of data may be freed with its last user.
    std::vector<DragonBonesData*> data;
    data.swap(_dataInUse);
    for (DragonBonesData* d : data) {
        d->removeUser();
    }
}

void Armature::advanceTime(float passedTime) {
    if (!_animation) {
        return;
    }
    _lockDispose = true;
    _animation->advanceTime(passedTime);
    // Child armatures get the step scaled by this animation's time scale, e.g. 0.02 at scale 2
    // gives 0.04.
    float scaledTime = passedTime * _animation->getTimeScale();
    bool fading = _animation->_isFading;

    // sortBones puts the deepest bones first, so walking from the end updates roots before their
    // children. The size check allows an update to shrink the list.
    for (size_t i = _boneList.size(); i-- > 0;) {
        if (i < _boneList.size()) {
            _boneList[i]->update(fading);
        }
    }
    // Slots are walked from the end as well, skipping indices the list no longer has.
    for (size_t i = _slotList.size(); i-- > 0;) {
        if (i >= _slotList.size()) {
            continue;
        }
        Slot* slot = _slotList[i];
        slot->update();
        if (Armature* child = slot->getChildArmature()) {
            child->advanceTime(scaledTime);
        }
    }
    // Re-sorting waits until every slot has updated its z-order.
    if (_slotsZOrderChanged) {
        sortSlotsByZOrder();
    }
    // Handlers may queue or dispatch nothing new here, but read the list afresh.
    for (size_t i = 0; i < _eventDataList.size(); ++i) {
        if (_eventDispatcher) {
            _eventDispatcher->dispatchEvent(_eventDataList[i]);
        }
    }
    for (EventData* event : _eventDataList) {
        EventData::returnObject(event);
    }
    _eventDataList.clear();

    _lockDispose = false;
    // Nothing of the object is touched after delete this; the function returns at once.
    if (_deleteAfterUpdate) {
        delete this;
        return;
    }
    if (_delayDispose) {
        dispose();
    }
}

Bone* Armature::getBone(const std::string& boneName) const {
    return BoneVisitCounter::findByName(_boneList, boneName);
}

Bone* Armature::getBoneByDisplay(const void* display) const {
    Slot* slot = getSlotByDisplay(display);
    // The bone of the slot showing this display, or null if no slot shows it.
    return slot ? slot->getParent() : nullptr;
}

void Armature::addBone(Bone* bone) {
    if (!bone) {
        return;
    }
    // The bone leaves its old parent first and then joins this armature through setArmature.
    if (bone->getParent()) {
        bone->getParent()->removeChild(bone);
    }
    bone->setArmature(this);
}

void Armature::addBone(Bone* bone, const std::string& parentName) {
    // Nothing happens if no bone has that name.
    if (Bone* parent = getBone(parentName)) {
        parent->addChild(bone);
    }
}

void Armature::removeBone(Bone* bone) {
    if (!bone || bone->getArmature() != this) {
        return;
    }
    // A child bone leaves through its parent's removeChild, and a root bone by clearing its
    // armature; bones of other armatures are ignored.
    if (bone->getParent()) {
        bone->getParent()->removeChild(bone);
    } else {
        bone->setArmature(nullptr);
    }
}

Bone* Armature::removeBone(const std::string& boneName) {
    Bone* bone = getBone(boneName);
    if (bone) {
        removeBone(bone);
    }
    return bone;
}

Slot* Armature::getSlot(const std::string& slotName) const {
    for (Slot* slot : _slotList) {
        if (slot->name == slotName) {
            return slot;
        }
    }
    return nullptr;
}

Slot* Armature::getSlotByDisplay(const void* display) const {
    if (!display) {
        return nullptr;
    }
    for (Slot* slot : _slotList) {
        if (slot->getDisplay() == display) {
            return slot;
        }
    }
    return nullptr;
}

void Armature::addSlot(Slot* slot, const std::string& boneName) {
    if (Bone* bone = getBone(boneName)) {
        bone->addChild(slot);
    }
}

void Armature::removeSlot(Slot* slot) {
    // A slot with no parent bone, or one that belongs to another armature, is left as it is.
    if (slot && slot->getArmature() == this && slot->getParent()) {
        slot->getParent()->removeChild(slot);
    }
}

Slot* Armature::removeSlot(const std::string& slotName) {
    Slot* slot = getSlot(slotName);
    if (slot) {
        removeSlot(slot);
    }
    return slot;
}

void Armature::replaceSlot(const std::string& boneName, const std::string& oldSlotName, Slot* newSlot) {
    Bone* bone = getBone(boneName);
    if (!bone || !newSlot) {
        return;
    }
    // The copy is needed because removeSlot changes the bone's slot list during the loop.
    for (Slot* slot : std::vector<Slot*>(bone->getSlots())) {
        if (slot->name == oldSlotName) {
            // The new slot takes the old one's z-order values and blend mode; if no slot has the
            // old name, it is still added under that name with its own values.
            newSlot->_originZOrder = slot->_originZOrder;
            newSlot->_tweenZOrder = slot->_tweenZOrder;
            newSlot->_offsetZOrder = slot->_offsetZOrder;
            newSlot->_blendMode = slot->_blendMode;
            removeSlot(slot);
            break;
        }
    }
    newSlot->name = oldSlotName;
    bone->addChild(newSlot);
}

void Armature::sortSlotsByZOrder() {
    // A stable sort keeps the current order among slots with the same z-order.
    std::stable_sort(_slotList.begin(), _slotList.end(),
                     [](const Slot* a, const Slot* b) { return a->getZOrder() < b->getZOrder(); });
    // Every shown display is taken out and then put back in sorted order, so the container ends in
    // list order.
    for (Slot* slot : _slotList) {
        if (slot->isShowDisplay()) {
            slot->removeDisplayFromContainer();
        }
    }
    for (Slot* slot : _slotList) {
        if (slot->isShowDisplay()) {
            slot->addDisplayToContainer(_display, -1);
        }
    }
    _slotsZOrderChanged = false;
}

void Armature::invalidUpdate() {
    for (Bone* bone : _boneList) {
        bone->invalidUpdate();
    }
}

void Armature::invalidUpdate(const std::string& boneName) {
    if (Bone* bone = getBone(boneName)) {
        bone->invalidUpdate();
    }
}

void Armature::addObject(Object* object) {
    // The dynamic type picks the list, and duplicates are ignored; other objects change nothing.
    if (auto* bone = dynamic_cast<Bone*>(object)) {
        if (std::find(_boneList.begin(), _boneList.end(), bone) == _boneList.end()) {
            _boneList.push_back(bone);
            // Re-sorting and refreshing animation states happen only when a bone is new.
            if (_sortBonesOnAdd) {
                sortBones();
            }
            if (_animation) {
                _animation->updateAnimationStates();
            }
        }
    } else if (auto* slot = dynamic_cast<Slot*>(object)) {
        if (std::find(_slotList.begin(), _slotList.end(), slot) == _slotList.end()) {
            _slotList.push_back(slot);
        }
    }
}

void Armature::removeObject(Object* object) {
    if (auto* bone = dynamic_cast<Bone*>(object)) {
        auto it = std::find(_boneList.begin(), _boneList.end(), bone);
        if (it != _boneList.end()) {
            _boneList.erase(it);
            if (_animation) {
                _animation->updateAnimationStates();
            }
        }
    } else if (auto* slot = dynamic_cast<Slot*>(object)) {
        auto it = std::find(_slotList.begin(), _slotList.end(), slot);
        if (it != _slotList.end()) {
            _slotList.erase(it);
        }
    }
}

void Armature::sortBones() {
    if (_boneList.size() < 2) {
        return;
    }
    // Each bone's depth counted once: a walk up stops at a bone already
    // counted (long chains would make it quadratic).
    std::unordered_map<const Bone*, int> depth;
    depth.reserve(_boneList.size());
    std::vector<const Bone*> path;
    for (const Bone* bone : _boneList) {
        path.clear();
        int d = 0;
        // For a chain R, then A, then B, starting at B gives path B, A, R, and the loop below sets
        // R=1, A=2, B=3. Starting at A then stops at once with d=2 and an empty path.
        for (const Bone* b = bone; b; b = b->getParent()) {
            BoneVisitCounter::add(1);
            auto known = depth.find(b);
            if (known != depth.end()) {
                d = known->second;
                break;
            }
            path.push_back(b);
        }
        for (size_t i = path.size(); i-- > 0;) {
            depth[path[i]] = ++d;
        }
    }
    // The deepest bones come first (B, A, R), and bones of equal depth keep their order.
    std::stable_sort(_boneList.begin(), _boneList.end(),
                     [&](const Bone* a, const Bone* b) { return depth[a] > depth[b]; });
}

void Armature::arriveAtFrame(Frame* frame, AnimationState* animationState, bool) {
    if (!frame) {
        return;
    }
    // Frame events are queued only if the dispatcher listens for them, and they are sent at the
    // end of advanceTime.
    if (!frame->event.empty() && _eventDispatcher &&
        _eventDispatcher->hasEvent(EventData::EventType::ANIMATION_FRAME_EVENT)) {
        EventData* event = EventData::borrowObject(EventData::EventType::ANIMATION_FRAME_EVENT);
        event->armature = this;
        event->animationState = animationState;
        event->frameLabel = frame->event;
        event->frame = frame;
        _eventDataList.push_back(event);
    }
    if (!frame->sound.empty() && soundEventDispatcher &&
        soundEventDispatcher->hasEvent(EventData::EventType::SOUND)) {
        // A sound event is sent at once and returned straight after.
        EventData* event = EventData::borrowObject(EventData::EventType::SOUND);
        event->armature = this;
        event->animationState = animationState;
        event->sound = frame->sound;
        soundEventDispatcher->dispatchEvent(event);
        EventData::returnObject(event);
    }
    // A frame action switches animation only when the state reaching the frame has display
    // control.
    if (!frame->action.empty() && animationState && animationState->_displayControl && _animation) {
        _animation->gotoAndPlay(frame->action, -1, -1, -1, 0, "",
                                Animation::AnimationFadeOutMode::SAME_LAYER_AND_GROUP, true, true);
    }
}

} // namespace dragonBones
