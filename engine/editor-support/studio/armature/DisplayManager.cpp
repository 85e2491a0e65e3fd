/*
 * Manages a bone's display list, where each DecorativeDisplay entry pairs a display record with
 * its node and the entry at _displayIndex is the one shown. init registers with the bone and
 * builds the list from the bone record through DisplayFactory. addDisplay replaces or appends
 * entries, and the change calls pick one by index or name. setCurrentDecorativeDisplay then swaps
 * the shown node: it moves collider activity across, detaches the old node, holds the new one and
 * copies colour, opacity and visibility onto it. With a bone, the shown node is held and dropped
 * through Bone::holdDisplay and dropDisplay; without one, it is retained directly.
 */
#include "editor-support/studio/armature/DisplayManager.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/DecorativeDisplay.h"
#include "editor-support/studio/armature/DisplayFactory.h"
#include "editor-support/studio/armature/Skin.h"
#include "editor-support/studio/armature/TransformHelp.h"
#include "particles/ParticleSystemQuad.h"

namespace kilnstudio {

// The lambda runs init on the new manager, and init returns true in every case.
DisplayManager* DisplayManager::create(Bone* bone) {
    return kiln::createAutoreleased(new (std::nothrow) DisplayManager(), [&](DisplayManager* manager) {
        return manager->init(bone);
    });
}

DisplayManager::DisplayManager() = default;

// The list is cleared first, then the shown node is detached, cleaned up and let go through
// releaseShown, and only then does the manager unregister from the bone.
DisplayManager::~DisplayManager() {
    _decoDisplayList.clear();
    if (_displayRenderNode) {
        _displayRenderNode->removeFromParentAndCleanup(true);
        releaseShown();
    }
    if (_bone) {
        _bone->removeManager(this);
    }
}

// The extra retain keeps the shown node alive after the bone drops its hold. _displayRenderNode
// still points at it once _bone is null, so a later releaseShown takes the no-bone path and
// releases that reference.
void DisplayManager::forgetBone() {
    if (!_bone) {
        return;
    }
    if (_displayRenderNode) {
        _displayRenderNode->retain();
        kiln::Node* shown = _displayRenderNode;
        _bone->dropDisplay(shown);
    }
    _bone->removeManager(this);
    _bone = nullptr;
}

// With no bone, the node, which may be null, is retained and stored here. With a bone, storing and
// holding are left to Bone::holdDisplay, which gets the current node, the new one and a label
// naming the bone, and its answer is returned.
bool DisplayManager::holdShown(kiln::Node* display) {
    if (!_bone) {
        KILN_SAFE_RETAIN(display);
        _displayRenderNode = display;
        return true;
    }
    const std::string who = "Bone \"" + _bone->getName() + "\" display";
    return _bone->holdDisplay(_displayRenderNode, display, who.c_str());
}

// The counterpart of holdShown: it goes through the bone when one is set, otherwise it releases
// the direct reference and nulls the field.
void DisplayManager::releaseShown() {
    if (_bone) {
        _bone->dropDisplay(_displayRenderNode);
    } else {
        KILN_SAFE_RELEASE_NULL(_displayRenderNode);
    }
}

// Moving to another bone first calls forgetBone so the old bone stops listing this manager. A null
// bone is accepted and leaves an empty list.
bool DisplayManager::init(Bone* bone) {
    if (_bone) {
        forgetBone();
    }
    _bone = bone;
    if (_bone) {
        _bone->addManager(this);
    }
    initDisplayList(bone ? bone->getBoneData() : nullptr);
    return true;
}

void DisplayManager::initDisplayList(BoneData* boneData) {
    // The shown entry belongs to the list being rebuilt.
    if (_currentDecoDisplay || _displayRenderNode) {
        setCurrentDecorativeDisplay(nullptr);
        _displayIndex = -1;
    }
    _decoDisplayList.clear();
    if (!boneData) {
        return;
    }
    // One entry is made per record, in record order, so list indexes match the positions in
    // boneData->displays.
    for (DisplayData* displayData : boneData->displays) {
        DecorativeDisplay* decoDisplay = DecorativeDisplay::create();
        decoDisplay->setDisplayData(displayData);
        DisplayFactory::createDisplay(_bone, decoDisplay);
        _decoDisplayList.pushBack(decoDisplay);
    }
}

// Only the first bad index is logged, whatever the operation; nothing in this file clears the flag
// again.
void DisplayManager::logBadIndex(const char* operation, int index) {
    if (!_loggedBadIndex) {
        _loggedBadIndex = true;
        kiln::log("DisplayManager: %s of display %d on bone '%s', which has %zd displays; ignored",
                  operation, index, _bone ? _bone->getName().c_str() : "", _decoDisplayList.size());
    }
}

// An index inside the list reuses that entry, and any other index appends one. For example, index
// 7 on a two-entry list fills slot 2, not 7.
DecorativeDisplay* DisplayManager::entryForAdding(int index) {
    if (index >= 0 && index < _decoDisplayList.size()) {
        return _decoDisplayList.at(index);
    }
    DecorativeDisplay* decoDisplay = DecorativeDisplay::create();
    _decoDisplayList.pushBack(decoDisplay);
    return decoDisplay;
}

// When the filled entry is the shown one, _displayIndex is set to -1 first so
// changeDisplayWithIndex does not stop at its equality test. For example, with entry 1 shown,
// addDisplay(data, 1) resets the index and then shows entry 1 again with its new node.
void DisplayManager::addDisplay(DisplayData* displayData, int index) {
    if (!displayData) {
        return;
    }
    DecorativeDisplay* decoDisplay = entryForAdding(index);
    DisplayFactory::addDisplay(_bone, decoDisplay, displayData);
    if (index == _displayIndex) {
        _displayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

// It checks at most kMaxNestingDepth + 1 armatures: the bone's own, then the armature of the bone
// that shows it, and so on. A refusal from any of them rejects the node, and with no bone nothing
// is checked and the answer is true.
bool DisplayManager::acceptsDisplay(const kiln::Node* display) const {
    const std::string who = "Bone \"" + (_bone ? _bone->getName() : std::string()) + "\" display";
    Armature* armature = _bone ? _bone->getArmature() : nullptr;
    for (int depth = 0; armature && depth <= Armature::kMaxNestingDepth; ++depth) {
        if (!armature->canLinkBelow(display, who.c_str(), false)) {
            return false;
        }
        Bone* shownBy = armature->getParentBone();
        armature = shownBy ? shownBy->getArmature() : nullptr;
    }
    return true;
}

void DisplayManager::addDisplay(kiln::Node* display, int index) {
    if (!display || !acceptsDisplay(display)) {
        return;
    }
    DecorativeDisplay* decoDisplay = entryForAdding(index);
    DisplayData* displayData = nullptr;
    // Each node kind gets its matching record type, and skins and armatures are also told their
    // bone.
    if (auto* skin = dynamic_cast<Skin*>(display)) {
        skin->setBone(_bone);
        auto* spriteData = SpriteDisplayData::create();
        displayData = spriteData;
        // This runs before setDisplayData below, so the entry's getDisplayData still returns the
        // record being replaced, which the search then reads.
        DisplayFactory::initSpriteDisplay(_bone, decoDisplay, skin->getDisplayName(), skin);

        // The skin takes the transform of the sprite record it replaces, or
        // of the nearest earlier one.
        auto* current = dynamic_cast<SpriteDisplayData*>(decoDisplay->getDisplayData());
        // Starting at size - 2 skips the last entry, which is the new one when the index fell
        // outside the list; with four entries it checks 2, 1 and 0.
        for (ssize_t i = _decoDisplayList.size() - 2; !current && i >= 0; --i) {
            current = dynamic_cast<SpriteDisplayData*>(_decoDisplayList.at(i)->getDisplayData());
        }
        if (current) {
            skin->setSkinData(current->skinData);
            spriteData->skinData.copy(&current->skinData);
        } else {
            // With no sprite record anywhere, the skin takes a default-constructed record's
            // transform.
            skin->setSkinData(BaseData());
        }
    } else if (dynamic_cast<kiln::ParticleSystemQuad*>(display)) {
        displayData = ParticleDisplayData::create();
        // Drawn and advanced by its bone, never a child of the armature.
        display->removeFromParent();
        display->cleanup();
    } else if (auto* armature = dynamic_cast<Armature*>(display)) {
        displayData = ArmatureDisplayData::create();
        displayData->displayName = armature->getName();
        armature->setParentBone(_bone);
    } else {
        displayData = DisplayData::create();
    }
    // The node and record are stored only after the set-up for their kind, and the shown entry is
    // refreshed as in the record overload.
    decoDisplay->setDisplay(display);
    decoDisplay->setDisplayData(displayData);
    if (index == _displayIndex) {
        _displayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

// Erasing the shown entry first clears the shown node and resets _displayIndex to -1.
void DisplayManager::removeDisplay(int index) {
    if (index < 0 || index >= _decoDisplayList.size()) {
        logBadIndex("removal", index);
        return;
    }
    if (index == _displayIndex) {
        setCurrentDecorativeDisplay(nullptr);
        _displayIndex = -1;
    }
    _decoDisplayList.erase(index);
}

// Only the upper bound is checked, and any negative index means hide. force is stored even when
// the index is unchanged. For example, with entry 2 shown, a call with -1 detaches the node and
// clears the current entry, and a second call with -1 stops at the equality test.
void DisplayManager::changeDisplayWithIndex(int index, bool force) {
    if (index >= _decoDisplayList.size()) {
        logBadIndex("a change", index);
        return;
    }
    _forceChangeDisplay = force;
    if (_displayIndex == index) {
        return;
    }
    _displayIndex = index;
    if (_displayIndex < 0) {
        if (_displayRenderNode) {
            _displayRenderNode->removeFromParentAndCleanup(true);
            setCurrentDecorativeDisplay(nullptr);
        }
        return;
    }
    setCurrentDecorativeDisplay(_decoDisplayList.at(_displayIndex));
}

// The first entry whose record's displayName matches wins; with no match, nothing changes and
// nothing is logged.
void DisplayManager::changeDisplayWithName(const std::string& name, bool force) {
    for (ssize_t i = 0; i < _decoDisplayList.size(); ++i) {
        DisplayData* data = _decoDisplayList.at(i)->getDisplayData();
        if (data && data->displayName == name) {
            changeDisplayWithIndex(int(i), force);
            return;
        }
    }
}

void DisplayManager::setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay) {
    // The tree may have changed since the display was added (the armature
    // put below it): one that would close a loop is not shown.
    kiln::Node* shown = decoDisplay ? decoDisplay->getDisplay() : nullptr;
    // The check is skipped when the entry's node is already the one shown.
    if (shown && _bone && shown != _displayRenderNode) {
        const std::string who = "Bone \"" + _bone->getName() + "\" display";
        if (!_bone->canLinkBelow(shown, who.c_str(), false)) {
            decoDisplay = nullptr;
        }
    }
    // The old detector is switched off before the new one is switched on, so re-selecting the same
    // entry leaves its detector active.
    if (_currentDecoDisplay && _currentDecoDisplay->getColliderDetector()) {
        _currentDecoDisplay->getColliderDetector()->setActive(false);
    }
    _currentDecoDisplay = decoDisplay;
    if (_currentDecoDisplay && _currentDecoDisplay->getColliderDetector()) {
        _currentDecoDisplay->getColliderDetector()->setActive(true);
    }

    kiln::Node* displayRenderNode = _currentDecoDisplay ? _currentDecoDisplay->getDisplay() : nullptr;
    // The bone's child-armature link is cleared before the old node is detached, and the old node
    // is let go before the new one is held.
    if (_displayRenderNode) {
        if (dynamic_cast<Armature*>(_displayRenderNode) && _bone) {
            _bone->setChildArmature(nullptr);
        }
        _displayRenderNode->removeFromParentAndCleanup(true);
        releaseShown();
    }
    // This is also called with null, so on the no-bone path the field is cleared when nothing is
    // to be shown.
    holdShown(displayRenderNode);

    // The new node takes the bone's displayed colour and opacity and the manager's stored
    // visibility, and resetSystem is called on a particle system each time it is shown.
    if (_displayRenderNode) {
        if (auto* armature = dynamic_cast<Armature*>(_displayRenderNode)) {
            if (_bone) {
                _bone->setChildArmature(armature);
            }
            armature->setParentBone(_bone);
        } else if (auto* particles = dynamic_cast<kiln::ParticleSystemQuad*>(_displayRenderNode)) {
            particles->resetSystem();
        }
        if (_bone) {
            _displayRenderNode->setColor(_bone->getDisplayedColor());
            _displayRenderNode->setOpacity(_bone->getDisplayedOpacity());
        }
        _displayRenderNode->setVisible(_visible);
        DisplayData* data = _currentDecoDisplay->getDisplayData();
        _displayType = data ? data->displayType : CS_DISPLAY_MAX;
    } else {
        _displayType = CS_DISPLAY_MAX;
    }
}

DecorativeDisplay* DisplayManager::getDecorativeDisplayByIndex(int index) const {
    return _decoDisplayList.at(index);
}

void DisplayManager::setVisible(bool visible) {
    if (!_displayRenderNode) {
        return;
    }
    _visible = visible;
    _displayRenderNode->setVisible(visible);
}

// Each geometry getter reports on the shown node, or zero when nothing is shown.
kiln::Size DisplayManager::getContentSize() const {
    return _displayRenderNode ? _displayRenderNode->getContentSize() : kiln::Size::ZERO;
}

kiln::Rect DisplayManager::getBoundingBox() const {
    return _displayRenderNode ? _displayRenderNode->getBoundingBox() : kiln::Rect(0, 0, 0, 0);
}

kiln::Vec2 DisplayManager::getAnchorPoint() const {
    return _displayRenderNode ? _displayRenderNode->getAnchorPoint() : kiln::Vec2(0, 0);
}

kiln::Vec2 DisplayManager::getAnchorPointInPoints() const {
    return _displayRenderNode ? _displayRenderNode->getAnchorPointInPoints() : kiln::Vec2(0, 0);
}

// Only a visible, selected sprite display can be hit. isSpriteContainPoint tests the point against
// the sprite's content rectangle in the sprite's own space.
bool DisplayManager::containPoint(kiln::Vec2& point) {
    if (!_visible || _displayIndex < 0 || !_currentDecoDisplay) {
        return false;
    }
    DisplayData* data = _currentDecoDisplay->getDisplayData();
    if (!data || data->displayType != CS_DISPLAY_SPRITE || !_displayRenderNode) {
        return false;
    }
    // The sprite child tagged 0 when there is one, else the skin itself.
    auto* sprite = dynamic_cast<kiln::Sprite*>(_displayRenderNode->getChildByTag(0));
    if (!sprite) {
        sprite = dynamic_cast<kiln::Sprite*>(_displayRenderNode);
    }
    kiln::Vec2 outPoint;
    return sprite && isSpriteContainPoint(sprite, point, outPoint);
}

bool DisplayManager::containPoint(float x, float y) {
    kiln::Vec2 point(x, y);
    return containPoint(point);
}

} // namespace kilnstudio
