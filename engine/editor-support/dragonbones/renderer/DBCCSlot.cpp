/*
 * Maps a skeleton slot onto engine nodes. The current display node is placed under the armature's
 * container, and nodes that would put the armature below itself are refused. The slot's transform,
 * colour, visibility and blend mode are copied onto that node. Child armatures in the display list
 * are shown through their container node, and their slots take this slot's blend mode. The display
 * list holds one reference per distinct node; disposeDisplayList gives those references back,
 * destroys listed child armatures and clears the current display when it is among them.
 */
#include "editor-support/dragonbones/renderer/DBCCSlot.h"

#include <algorithm>
#include <vector>

#include "core/Log.h"
#include "core/Types.h"
#include "editor-support/dragonbones/core/Bone.h"
#include "editor-support/dragonbones/renderer/DBCCArmature.h"
#include "renderer/Texture2D.h"
#include "scene/Node.h"
#include "scene/Sprite.h"

namespace dragonBones {

namespace {
// GL_ONE for both factors: additive blending of premultiplied colours.
constexpr kiln::BlendFunc kAddPremultiplied{1u, 1u};

// The low 8 bits of a multiplier × 255 truncated toward zero.
uint8_t channel(float multiplier) {
    // A multiplier of 0.5 gives 127.5, truncated to 127; a multiplier of 1 gives 255.
    return static_cast<uint8_t>(static_cast<uint32_t>(truncToInt(multiplier * 255.f)) & 0xFFu);
}
} // namespace

DBCCSlot::DBCCSlot(SlotData* slotData) : Slot(slotData) {}

DBCCSlot::~DBCCSlot() { DBCCSlot::dispose(); }

void DBCCSlot::dispose() {
    disposeDisplayList();
    Slot::dispose();
    _nodeDisplay = nullptr;
}

// Null when there is no child armature or it is not a DBCCArmature.
DBCCArmature* DBCCSlot::getCCChildArmature() const { return dynamic_cast<DBCCArmature*>(_childArmature); }

bool DBCCSlot::acceptsDisplay(void* display, DisplayType displayType) const {
    if (!Slot::acceptsDisplay(display, displayType)) {
        return false;
    }
    // Nothing to check without a display, or before the slot has an armature.
    if (!display || !_armature) {
        return true;
    }
    // A child armature is checked through its container node.
    auto* node = static_cast<const kiln::Node*>(displayType == DisplayType::ARMATURE
                                                     ? static_cast<Armature*>(display)->getDisplay()
                                                     : display);
    const auto* armatureNode = static_cast<const kiln::Node*>(_armature->getDisplay());
    // Drawn below the armature's node, as its child.
    const std::string who = "DBCCSlot \"" + name + "\" display";
    // Accepted when either node is missing. Otherwise the armature's node must be able to take
    // this node below it, with who naming the slot for the check.
    return !node || !armatureNode || armatureNode->canLinkBelow(node, who.c_str(), false);
}

void DBCCSlot::setDisplayImage(kiln::Node* display, bool disposeExisting) {
    if (!acceptsDisplay(display, DisplayType::IMAGE)) {
        return;
    }
    // Retained only when not yet listed, so each listed node carries one reference and setting the
    // same node twice does not retain it twice.
    bool listed = std::any_of(_displayList.begin(), _displayList.end(),
                              [display](const DisplayEntry& e) { return e.first == display; });
    if (display && !listed) {
        // A node a script made is autoreleased: the list keeps it alive.
        display->retain();
    }
    setDisplay(display, DisplayType::IMAGE, disposeExisting);
}

// -1 when there is no display node.
int DBCCSlot::getDisplayZIndex() const { return _nodeDisplay ? _nodeDisplay->getLocalZOrder() : -1; }

void DBCCSlot::addDisplayToContainer(void* container, int zIndex) {
    auto* parent = static_cast<kiln::Node*>(container);
    if (!parent || !_nodeDisplay) {
        return;
    }
    // The tree may have changed since the display was accepted (the slot
    // moved, the armature's node was put under the display).
    const std::string who = "DBCCSlot \"" + name + "\" display";
    // The label names this slot's display for the check.
    if (!parent->canLinkBelow(_nodeDisplay, who.c_str(), false)) {
        return;
    }
    // Detached from any current parent first, since a node has one parent.
    removeDisplayFromContainer();
    // A negative index appends after the current children: with 3 children the node goes in at z
    // 3.
    int z = zIndex < 0 ? static_cast<int>(parent->getChildrenCount()) : zIndex;
    parent->addChild(_nodeDisplay, z);
}

void DBCCSlot::removeDisplayFromContainer() {
    if (_nodeDisplay && _nodeDisplay->getParent()) {
        // The node is only detached; the reference the list holds is kept.
        _nodeDisplay->removeFromParentAndCleanup(false);
    }
}

void DBCCSlot::disposeDisplay() {
    if (_nodeDisplay) {
        // Cleanup comes before release, and the pointer is cleared so a repeat call does nothing.
        _nodeDisplay->cleanup();
        _nodeDisplay->release();
        _nodeDisplay = nullptr;
    }
}

void DBCCSlot::disposeDisplayList() {
    // Tracks nodes already released, so a node listed twice is released only once.
    std::vector<kiln::Node*> released;
    for (DisplayEntry& entry : _displayList) {
        if (!entry.first) {
            continue;
        }
        if (entry.second == DisplayType::ARMATURE) {
            auto* child = static_cast<Armature*>(entry.first);
            if (child == _childArmature) {
                // The slot stops showing the child before it is destroyed, and drops its pointers
                // to the child's container.
                showChildArmature(nullptr);
                _display = nullptr;
                _nodeDisplay = nullptr;
            }
            // The child armature is destroyed whether or not it is the one being shown.
            Armature::destroy(child);
            entry.first = nullptr;
            continue;
        }
        auto* node = static_cast<kiln::Node*>(entry.first);
        if (std::find(released.begin(), released.end(), node) != released.end()) {
            continue;
        }
        released.push_back(node);
        if (node == _nodeDisplay) {
            _nodeDisplay = nullptr;
            _display = nullptr;
        }
        // Out of the container too: a released display must not linger there.
        if (node->getParent()) {
            // Passes true here, unlike removeDisplayFromContainer, since the node is being given
            // up.
            node->removeFromParentAndCleanup(true);
        }
        node->cleanup();
        node->release();
    }
    // The second pass clears every entry, including duplicates skipped above.
    for (DisplayEntry& entry : _displayList) {
        entry.first = nullptr;
    }
}

// Only records the node; addDisplayToContainer places it.
void DBCCSlot::updateDisplay(void* display) { _nodeDisplay = static_cast<kiln::Node*>(display); }

void DBCCSlot::updateDisplayBlendMode(BlendMode blendMode) {
    if (auto* sprite = dynamic_cast<kiln::Sprite*>(_nodeDisplay)) {
        // Only ADD changes the sprite's blend function; other modes leave it as it was.
        if (blendMode == BlendMode::ADD) {
            kiln::Texture2D* texture = sprite->getTexture();
            // Premultiplied textures take ONE, ONE, since their colour already carries alpha.
            sprite->setBlendFunc(texture && texture->hasPremultipliedAlpha() ? kAddPremultiplied
                                                                             : kiln::BlendFunc::ADDITIVE);
        }
    }
    if (_childArmature) {
        // A child armature's slots take this slot's mode, and pass it further down through their
        // own updateDisplayBlendMode.
        for (Slot* slot : _childArmature->getSlots()) {
            slot->_blendMode = blendMode;
            slot->updateDisplayBlendMode(blendMode);
        }
    }
}

void DBCCSlot::updateDisplayColor(int aOffset, int rOffset, int gOffset, int bOffset, float aMultiplier,
                                  float rMultiplier, float gMultiplier, float bMultiplier) {
    if (!_nodeDisplay) {
        return;
    }
    Slot::updateDisplayColor(aOffset, rOffset, gOffset, bOffset, aMultiplier, rMultiplier, gMultiplier, bMultiplier);
    // Only the multipliers reach the node here: alpha as opacity, the rest as its colour.
    _nodeDisplay->setOpacity(channel(aMultiplier));
    _nodeDisplay->setColor(kiln::Color3B(channel(rMultiplier), channel(gMultiplier), channel(bMultiplier)));
}

void DBCCSlot::updateDisplayVisible(bool visible) {
    if (_nodeDisplay && _parent) {
        // Shown only when the bone, the slot and the request all say visible. Without a parent
        // bone, nothing changes.
        _nodeDisplay->setVisible(_parent->getVisible() && _visible && visible);
    }
}

void DBCCSlot::updateDisplayTransform() {
    if (!_nodeDisplay) {
        return;
    }
    _nodeDisplay->setScaleX(global.scaleX);
    _nodeDisplay->setScaleY(global.scaleY);
    // Skew arrives in radians, and the node takes degrees.
    _nodeDisplay->setRotationSkewX(global.skewX * kRadiansToDegrees);
    _nodeDisplay->setRotationSkewY(global.skewY * kRadiansToDegrees);
    // The skeleton's y axis points down, the scene's up.
    _nodeDisplay->setPosition(global.x, -global.y);
}

Rectangle DBCCSlot::getBoundingBox() {
    // A negative or too large index gives an empty rectangle.
    if (_displayIndex >= 0 && static_cast<size_t>(_displayIndex) < _displayList.size()) {
        const DisplayEntry& entry = _displayList[static_cast<size_t>(_displayIndex)];
        if (entry.second == DisplayType::ARMATURE) {
            if (entry.first) {
                // A child armature reports its own box.
                return static_cast<Armature*>(entry.first)->getBoundingBox();
            }
        } else if (_nodeDisplay) {
            kiln::Rect box = _nodeDisplay->getBoundingBox();
            return Rectangle(box.origin.x, box.origin.y, box.size.width, box.size.height);
        }
    }
    return Rectangle();
}

} // namespace dragonBones
