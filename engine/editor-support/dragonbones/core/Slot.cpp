/*
 * The base behaviour of a slot: it keeps a list of display entries, shows the one at
 * _displayIndex, and turns each change of index, list or display into calls on the renderer's pure
 * display operations. changeDisplay, setDisplay and setDisplayList all end in updateSlotDisplay,
 * which takes the old display out of the armature's container, picks and checks the new entry,
 * links a child armature through showChildArmature, and applies blend mode, color, visibility and
 * transform again. update places the slot from its parent bone in each frame the bone is flagged.
 * Z-order changes only raise the armature's _slotsZOrderChanged flag, so the armature re-sorts
 * later.
 */
#include "editor-support/dragonbones/core/Slot.h"

#include <algorithm>

#include "core/Log.h"
#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/animation/AnimationState.h"
#include "editor-support/dragonbones/core/Armature.h"
#include "editor-support/dragonbones/core/Bone.h"
#include "editor-support/dragonbones/core/SkeletonData.h"

namespace dragonBones {

// A slot starts out following both its bone's rotation and its bone's scale; update checks these
// two flags.
Slot::Slot(SlotData* slotData) : _slotData(slotData) {
    inheritRotation = true;
    inheritScale = true;
}

// The call is qualified because only Slot's own dispose can run here: a renderer subclass has
// already been destroyed by the time this destructor runs.
Slot::~Slot() { Slot::dispose(); }

void Slot::dispose() {
    // The erase-remove takes every entry that points to this slot out of the bone's slot list, so
    // the bone keeps no dangling pointer.
    if (_parent) {
        auto& siblings = _parent->_slotList;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    Object::dispose();
    _displayList.clear();
    _display = nullptr;
    // This clears the child's back link only if the link still points here.
    showChildArmature(nullptr);
    _slotData = nullptr;
}

void Slot::showChildArmature(Armature* childArmature) {
    // Showing the same armature again changes nothing.
    if (_childArmature == childArmature) {
        return;
    }
    // The old child is unlinked only while it still names this slot, because another slot may have
    // taken it since.
    if (_childArmature && _childArmature->_parentSlot == this) {
        _childArmature->_parentSlot = nullptr;
    }
    _childArmature = childArmature;
    if (_childArmature) {
        _childArmature->_parentSlot = this;
    }
}

void Slot::childArmatureDisposed(Armature* childArmature) {
    // A null armature, or one this slot no longer shows, is ignored.
    if (!childArmature || childArmature != _childArmature) {
        return;
    }
    // The list still owns the armature; only its container is going.
    if (_display) {
        removeDisplayFromContainer();
    }
    _display = nullptr;
    updateDisplay(nullptr);
}

bool Slot::acceptsDisplay(void* display, DisplayType displayType) const {
    // Images, null displays and slots without an armature pass, since only an armature can close a
    // loop.
    if (!display || displayType != DisplayType::ARMATURE || !_armature) {
        return true;
    }
    if (static_cast<const Armature*>(display)->shows(_armature)) {
        kiln::log("Slot \"%s\": the child armature \"%s\" is or shows the slot's own armature; refused",
                  name.c_str(), static_cast<const Armature*>(display)->name.c_str());
        return false;
    }
    return true;
}

void Slot::setZOrder(float zOrder) {
    // Example: with origin 2 and tween 1, setting 5 stores an offset of 2, so getZOrder gives 2 +
    // 1 + 2 = 5.
    if (zOrder == getZOrder()) {
        return;
    }
    _offsetZOrder = zOrder - _originZOrder - _tweenZOrder;
    if (_armature) {
        // The armature re-sorts its slots once it sees this flag.
        _armature->_slotsZOrderChanged = true;
    }
}

void Slot::setVisible(bool visible) {
    if (_visible == visible) {
        return;
    }
    _visible = visible;
    updateDisplayVisible(_visible);
}

// Joining an armature puts the display into the armature's container at -1, which means no known
// place, and flags a re-sort; leaving an armature takes the display out.
void Slot::setArmature(Armature* armature) {
    Object::setArmature(armature);
    if (!_armature) {
        removeDisplayFromContainer();
    } else {
        _armature->_slotsZOrderChanged = true;
        addDisplayToContainer(_armature->_display, -1);
    }
}

void Slot::setDisplay(void* display, DisplayType displayType, bool disposeExisting) {
    if (!acceptsDisplay(display, displayType)) {
        return;
    }
    // A slot that showed nothing (index -1) starts showing entry 0.
    if (_displayIndex < 0) {
        _displayIndex = 0;
        _isShowDisplay = true;
    }
    // Example: index 3 on a list of one entry grows the list to four; entries 1 and 2 become null
    // images.
    if (static_cast<size_t>(_displayIndex) >= _displayList.size()) {
        _displayList.resize(static_cast<size_t>(_displayIndex) + 1, DisplayEntry(nullptr, DisplayType::IMAGE));
    }
    DisplayEntry& entry = _displayList[static_cast<size_t>(_displayIndex)];
    // The same pointer keeps its entry unchanged.
    if (entry.first == display) {
        return;
    }
    entry = DisplayEntry(display, displayType);
    updateSlotDisplay(disposeExisting);
}

void Slot::setChildArmature(Armature* childArmature, bool disposeExisting) {
    setDisplay(childArmature, DisplayType::ARMATURE, disposeExisting);
}

void Slot::setDisplayList(const std::vector<DisplayEntry>& displayList, bool disposeExisting) {
    // Every entry is checked before anything changes, so a refused list leaves the slot as it was.
    for (const DisplayEntry& entry : displayList) {
        if (!acceptsDisplay(entry.first, entry.second)) {
            return;
        }
    }
    if (_displayIndex < 0) {
        _displayIndex = 0;
        _isShowDisplay = true;
    }
    // The renderer disposes the old displays first, so nothing keeps pointing at them.
    if (disposeExisting) {
        disposeDisplayList();
        _display = nullptr;
        showChildArmature(nullptr);
    }
    // The list is copied before the swap, so the swap also works when the argument is this slot's
    // own list.
    std::vector<DisplayEntry> copy = displayList;
    _displayList.swap(copy);
    // Rebuilds the display shown.
    int index = _displayIndex;
    // Setting the index to -1 makes changeDisplay see a new index and rebuild the display. An
    // empty list leaves the index at -1.
    _displayIndex = -1;
    changeDisplay(index);
}

void Slot::update() {
    // Nothing is computed unless the parent bone marked itself as changed.
    if (!_parent || _parent->_needUpdate < 1) {
        return;
    }
    // The local position is the display's origin plus the offset plus the bone's tween pivot.
    float x = origin.x + offset.x + _parent->_tweenPivot.x;
    float y = origin.y + offset.y + _parent->_tweenPivot.y;
    const Matrix& m = _parent->globalTransformMatrix;
    // The bone's matrix maps the local point. Example: with a, d = 1, b, c = 0, tx = 10 and x = 6,
    // global.x is 16.
    global.x = m.tx + x * m.a + y * m.c;
    global.y = m.ty + y * m.d + x * m.b;
    global.skewX = origin.skewX + offset.skewX;
    global.skewY = origin.skewY + offset.skewY;
    if (inheritRotation) {
        global.skewX += _parent->global.skewX;
        global.skewY += _parent->global.skewY;
    }
    // Skews add up and scales multiply; the parent's values join in only when the matching inherit
    // flag is set.
    global.scaleX = origin.scaleX * offset.scaleX;
    global.scaleY = origin.scaleY * offset.scaleY;
    if (inheritScale) {
        global.scaleX *= _parent->global.scaleX;
        global.scaleY *= _parent->global.scaleY;
    }
    global.toMatrix(globalTransformMatrix, true);
    updateDisplayTransform();
}

void Slot::changeDisplay(int displayIndex) {
    // A negative index hides the display without changing which entry is current, and it acts only
    // if the display was shown.
    if (displayIndex < 0) {
        if (_isShowDisplay) {
            _isShowDisplay = false;
            removeDisplayFromContainer();
            updateChildArmatureAnimation();
        }
        return;
    }
    if (_displayList.empty()) {
        return;
    }
    // An index past the end is clamped to the last entry. Example: 5 with three entries gives 2.
    if (static_cast<size_t>(displayIndex) >= _displayList.size()) {
        displayIndex = static_cast<int>(_displayList.size()) - 1;
    }
    if (displayIndex != _displayIndex) {
        _isShowDisplay = true;
        _displayIndex = displayIndex;
        updateSlotDisplay(false);
        // The display's setup transform becomes the new origin, but only where the slot data lists
        // a display at that index.
        if (_slotData && static_cast<size_t>(displayIndex) < _slotData->displayDataList.size()) {
            origin = _slotData->displayDataList[static_cast<size_t>(displayIndex)]->transform;
        }
    } else if (!_isShowDisplay) {
        _isShowDisplay = true;
        if (_armature) {
            _armature->_slotsZOrderChanged = true;
            addDisplayToContainer(_armature->_display, -1);
        }
        updateChildArmatureAnimation();
    }
}

void Slot::updateSlotDisplay(bool disposeExisting) {
    int zIndex = -1;
    // The old display's place in the container is kept, so the new display takes the same place.
    // Without an old display, -1 asks for a re-sort instead.
    if (_display) {
        zIndex = getDisplayZIndex();
        removeDisplayFromContainer();
    }
    if (disposeExisting) {
        // The child is unlinked before it is destroyed, so the destroyed armature no longer counts
        // as this slot's child.
        if (_childArmature) {
            Armature* child = _childArmature;
            showChildArmature(nullptr);
            Armature::destroy(child);
        } else if (_display) {
            disposeDisplay();
        }
        _display = nullptr;
    }
    // Any child armature still linked stops before the new entry is chosen.
    stopChildArmatureAnimation();

    DisplayEntry entry(nullptr, DisplayType::IMAGE);
    // An index outside the list yields a null image entry, so nothing is shown.
    if (_displayIndex >= 0 && static_cast<size_t>(_displayIndex) < _displayList.size()) {
        entry = _displayList[static_cast<size_t>(_displayIndex)];
    }
    // The trees may have changed since the entry was listed: one that holds
    // the slot's own armature now is not shown.
    if (entry.first && !acceptsDisplay(entry.first, entry.second)) {
        entry = DisplayEntry(nullptr, DisplayType::IMAGE);
    }
    if (!entry.first) {
        _display = nullptr;
        showChildArmature(nullptr);
    } else if (entry.second == DisplayType::ARMATURE) {
        showChildArmature(static_cast<Armature*>(entry.first));
        // For an armature entry, the display placed in the container is the child's own display.
        _display = _childArmature->getDisplay();
    } else {
        _display = entry.first;
        showChildArmature(nullptr);
    }
    playChildArmatureAnimation();
    updateDisplay(_display);

    if (_display) {
        if (_armature && _isShowDisplay) {
            if (zIndex < 0) {
                _armature->_slotsZOrderChanged = true;
            }
            addDisplayToContainer(_armature->getDisplay(), zIndex);
        }
        // A blend mode set on the slot wins over the slot data's mode.
        if (_blendMode != BlendMode::NORMAL) {
            updateDisplayBlendMode(_blendMode);
        } else if (_slotData) {
            updateDisplayBlendMode(_slotData->blendMode);
        }
        // The stored color, visibility and transform are applied again because the new display
        // does not carry the old one's settings.
        const ColorTransform& c = _colorTransform;
        updateDisplayColor(c.alphaOffset, c.redOffset, c.greenOffset, c.blueOffset, c.alphaMultiplier,
                           c.redMultiplier, c.greenMultiplier, c.blueMultiplier);
        updateDisplayVisible(_visible);
        updateDisplayTransform();
    }
}

void Slot::updateDisplayColor(int aOffset, int rOffset, int gOffset, int bOffset, float aMultiplier,
                              float rMultiplier, float gMultiplier, float bMultiplier) {
    // The base version only records the values; updateSlotDisplay reads them back for each new
    // display.
    _colorTransform.alphaOffset = aOffset;
    _colorTransform.redOffset = rOffset;
    _colorTransform.greenOffset = gOffset;
    _colorTransform.blueOffset = bOffset;
    _colorTransform.alphaMultiplier = aMultiplier;
    _colorTransform.redMultiplier = rMultiplier;
    _colorTransform.greenMultiplier = gMultiplier;
    _colorTransform.blueMultiplier = bMultiplier;
}

void Slot::updateChildArmatureAnimation() {
    if (_isShowDisplay) {
        playChildArmatureAnimation();
    } else {
        stopChildArmatureAnimation();
    }
}

void Slot::playChildArmatureAnimation() {
    // Only a child armature set to inherit animation follows its parent.
    if (!_childArmature || !_childArmature->isInheritAnimation() || !_childArmature->getAnimation()) {
        return;
    }
    Animation* childAnimation = _childArmature->getAnimation();
    Animation* animation = _armature ? _armature->getAnimation() : nullptr;
    AnimationState* last = animation ? animation->getLastAnimationState() : nullptr;
    // The child plays the animation that its parent armature played last, if the child has one of
    // that name; otherwise it plays its default.
    if (last && childAnimation->hasAnimation(last->getName())) {
        childAnimation->gotoAndPlay(last->getName(), -1, -1, -1, 0, "",
                                    Animation::AnimationFadeOutMode::SAME_LAYER_AND_GROUP, true, true);
    } else {
        childAnimation->play();
    }
}

void Slot::stopChildArmatureAnimation() {
    if (_childArmature && _childArmature->getAnimation()) {
        _childArmature->getAnimation()->stop();
        // The child's record of its last state is cleared together with the stop.
        _childArmature->getAnimation()->_lastAnimationState = nullptr;
    }
}

} // namespace dragonBones
