/*
 * Places a bone in its armature each update and drives its display. `update` combines the tween
 * frame with the bone setup data (when the data version is at least `VERSION_COMBINED`) and with
 * the bone node's own position, scale, skew and rotation. It then applies the parent bone's
 * transform, or the armature's parent bone's, builds `_worldTransform`, updates the display, and
 * recurses into child bones. Parent and child links are kept in `_parentBone` and `_children`, and
 * any link that would close a loop is refused. `init` creates the tween, tween data, display
 * manager, world info and bone data that the bone owns, and the destructor releases them. The
 * display calls become no-ops on a bone made without `init`.
 */
#include "editor-support/studio/armature/Bone.h"

#include <algorithm>

#include <new>

#include "core/AffineTransform.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureNumbers.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/DecorativeDisplay.h"
#include "editor-support/studio/armature/DisplayFactory.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/TransformHelp.h"
#include "editor-support/studio/armature/Tween.h"

namespace kilnstudio {

Bone* Bone::create() {
    return kiln::createAutoreleased(new (std::nothrow) Bone(), [&](Bone* bone) {
        return bone->init();
    });
}

Bone* Bone::create(const std::string& name) {
    return kiln::createAutoreleased(new (std::nothrow) Bone(), [&](Bone* bone) {
        return bone->init(name);
    });
}

Bone::Bone() = default;

Bone::~Bone() {
    // Child bones belong to the armature as nodes: the node teardown must
    // not clear their scene parent.
    for (ssize_t i = _children.size() - 1; i >= 0; --i) {
        Node* child = _children.at(i);
        if (auto* childBone = dynamic_cast<Bone*>(child)) {
            if (childBone->_parent != this) {
                childBone->_parentBone = nullptr;
                _children.erase(i);
            }
        }
    }
    KILN_SAFE_RELEASE_NULL(_tweenData);
    KILN_SAFE_RELEASE_NULL(_tween);
    // Taken first: forgetting the bone takes a manager off the list.
    std::vector<DisplayManager*> managers;
    managers.swap(_managers);
    for (DisplayManager* manager : managers) {
        manager->forgetBone();
    }
    KILN_SAFE_RELEASE_NULL(_displayManager);
    KILN_SAFE_RELEASE_NULL(_worldInfo);
    KILN_SAFE_RELEASE_NULL(_boneData);
    KILN_SAFE_RELEASE_NULL(_childArmature);
}

void Bone::removeManager(DisplayManager* manager) {
    auto it = std::find(_managers.begin(), _managers.end(), manager);
    if (it != _managers.end()) {
        _managers.erase(it);
    }
}

bool Bone::init() { return init(""); }

bool Bone::init(const std::string& name) {
    if (!Node::init()) {
        return false;
    }
    setName(name);

    // Each member is released before it is replaced, so calling `init` twice does not leak the
    // first set. The `BoneData` created here is a placeholder until `setBoneData`.
    KILN_SAFE_RELEASE(_tweenData);
    _tweenData = new FrameData();

    KILN_SAFE_RELEASE(_tween);
    _tween = new Tween();
    _tween->init(this);

    KILN_SAFE_RELEASE(_displayManager);
    _displayManager = new DisplayManager();
    _displayManager->init(this);

    KILN_SAFE_RELEASE(_worldInfo);
    _worldInfo = new BaseData();

    KILN_SAFE_RELEASE(_boneData);
    _boneData = new BoneData();
    return true;
}

void Bone::setBoneData(BoneData* boneData) {
    // A null pointer is ignored. The new data is retained before the old is released. The name, z
    // order and display list are taken from the data even when the same object is passed again.
    if (!boneData) {
        return;
    }
    if (_boneData != boneData) {
        boneData->retain();
        KILN_SAFE_RELEASE(_boneData);
        _boneData = boneData;
    }
    setName(_boneData->name);
    _localZOrder = _boneData->zOrder;
    if (_displayManager) {
        _displayManager->initDisplayList(boneData);
    }
}

BoneData* Bone::getBoneData() const { return _boneData; }

void Bone::setArmature(Armature* armature) {
    _armature = armature;
    // The armature's animation, data version and parent bone are cached here. Clearing the
    // armature resets only the parent bone, so `_dataVersion` keeps its last value.
    if (_armature) {
        if (_tween) {
            _tween->setAnimation(_armature->getAnimation());
        }
        if (ArmatureData* data = _armature->getArmatureData()) {
            _dataVersion = data->dataVersion;
        }
        _armatureParentBone = _armature->getParentBone();
    } else {
        _armatureParentBone = nullptr;
    }
}

Armature* Bone::getArmature() const { return _armature; }

void Bone::update(float delta) {
    // A dirty parent makes this bone dirty. This works because a parent clears its own flag only
    // after updating its children.
    if (_parentBone) {
        _boneTransformDirty = _boneTransformDirty || _parentBone->isTransformDirty();
    }
    if (_armatureParentBone && !_boneTransformDirty) {
        _boneTransformDirty = _armatureParentBone->isTransformDirty();
    }

    // A bone made without init has no world or tween record: nothing to place.
    if (_boneTransformDirty && _worldInfo && _tweenData) {
        _worldInfo->copy(_tweenData);
        if (_dataVersion >= VERSION_COMBINED && _boneData) {
            TransformHelp::nodeConcat(*_worldInfo, *_boneData);
            _worldInfo->scaleX -= 1;
            _worldInfo->scaleY -= 1;
        }

        // The bone node's own properties act as an offset.
        constexpr float degreeToRadian = 0.017453292f;
        _worldInfo->x += _position.x;
        _worldInfo->y += _position.y;
        _worldInfo->scaleX *= _scaleX;
        _worldInfo->scaleY *= _scaleY;
        _worldInfo->skewX += Node::getSkewX() + _rotationZ_X * degreeToRadian;
        _worldInfo->skewY += Node::getSkewY() - _rotationZ_Y * degreeToRadian;

        // A parent bone takes precedence over the armature's parent bone.
        if (_parentBone) {
            applyParentTransform(_parentBone);
        } else if (_armatureParentBone) {
            applyParentTransform(_armatureParentBone);
        }

        TransformHelp::nodeToMatrix(*_worldInfo, _worldTransform);
        if (_armatureParentBone) {
            _worldTransform = kiln::TransformConcat(_worldTransform, _armature->getNodeToParentTransform());
        }
    }

    // The display is refreshed even when this bone is clean if the whole armature moved.
    DisplayFactory::updateDisplay(this, delta,
                                  _boneTransformDirty || (_armature && _armature->getArmatureTransformDirty()));

    for (ssize_t i = 0; i < _children.size(); ++i) {
        if (auto* childBone = dynamic_cast<Bone*>(_children.at(i))) {
            childBone->update(delta);
        }
    }
    // The flag is cleared only after the children have run, so they still see this bone as dirty.
    _boneTransformDirty = false;
}

// The position goes through the linear part of the parent's world matrix and is then offset by the
// parent's world position. Scale is multiplied and skew is added. For example, with `m[0]`=0,
// `m[1]`=1, `m[4]`=-1 and `m[5]`=0, a bone at (10, 0) lands at (0, 10) plus the parent's position.
void Bone::applyParentTransform(Bone* parent) {
    if (!parent->_worldInfo) {
        return;
    }
    const float x = _worldInfo->x;
    const float y = _worldInfo->y;
    const kiln::Mat4& m = parent->_worldTransform;
    const BaseData* info = parent->_worldInfo;
    _worldInfo->x = x * m.m[0] + y * m.m[4] + info->x;
    _worldInfo->y = x * m.m[1] + y * m.m[5] + info->y;
    _worldInfo->scaleX *= info->scaleX;
    _worldInfo->scaleY *= info->scaleY;
    _worldInfo->skewX += info->skewX;
    _worldInfo->skewY += info->skewY;
}

void Bone::updateDisplayedColor(const kiln::Color3B& parentColor) {
    // The bone's own colour is forced to white before the base update, which discards any colour
    // set on the bone node.
    _realColor = kiln::Color3B(255, 255, 255);
    Node::updateDisplayedColor(parentColor);
}

void Bone::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The bone's own opacity is forced to 255 before the base update, for the same reason.
    _realOpacity = 255;
    Node::updateDisplayedOpacity(parentOpacity);
}

void Bone::updateColor() {
    kiln::Node* display = _displayManager ? _displayManager->getDisplayRenderNode() : nullptr;
    if (!display || !_tweenData) {
        return;
    }
    // Integer arithmetic, keeping the low eight bits as the editor does.
    auto channel = [](int displayed, int tween) {
        return static_cast<uint8_t>(static_cast<long long>(displayed) * tween / 255);
    };
    display->setColor(kiln::Color3B(channel(_displayedColor.r, _tweenData->r),
                                    channel(_displayedColor.g, _tweenData->g),
                                    channel(_displayedColor.b, _tweenData->b)));
    display->setOpacity(channel(_displayedOpacity, _tweenData->a));
}

void Bone::updateZOrder() {
    // A bone made without init has no tween record (scripts can make one).
    if (!_tweenData) {
        return;
    }
    if (_dataVersion >= VERSION_COMBINED && _boneData) {
        // Tween z 2 and setup z 3 give 5. The clamped add keeps extreme file values within int
        // range.
        setLocalZOrder(addClamped(_tweenData->zOrder, _boneData->zOrder));
    } else {
        setLocalZOrder(_tweenData->zOrder);
    }
}

void Bone::setLocalZOrder(int zOrder) {
    // The base call is skipped when the order is unchanged.
    if (_localZOrder != zOrder) {
        Node::setLocalZOrder(zOrder);
    }
}

// Whether `bone` is this bone or one of its parent bones. The chain ends:
// no bone is given a parent that would close a loop.
bool Bone::isSelfOrParentBone(const Bone* bone) const {
    // The walk goes upward along `_parentBone` from this bone.
    for (const Bone* b = this; b; b = b->_parentBone) {
        if (b == bone) {
            return true;
        }
    }
    return false;
}

void Bone::addChildBone(Bone* child) {
    // Null, this bone itself, and any of its parent bones are refused. The children storage is
    // allocated only on the first child, and a bone already in the list is not added twice.
    if (!child || child == this) {
        return;
    }
    if (isSelfOrParentBone(child)) {
        kiln::log("Bone: '%s' cannot take its own parent bone '%s' as a child", getName().c_str(),
                  child->getName().c_str());
        return;
    }
    if (_children.empty()) {
        childrenAlloc();
    }
    if (_children.getIndex(child) == -1) {
        _children.pushBack(child);
        child->setParentBone(this);
    }
}

void Bone::removeChildBone(Bone* bone, bool recursion) {
    if (!bone || _children.getIndex(bone) == -1) {
        return;
    }
    if (recursion) {
        // The grandchildren are copied because each recursive call erases entries from
        // `bone->_children` while the loop runs.
        kiln::Vector<Node*> grandChildren = bone->_children;
        for (Node* node : grandChildren) {
            if (auto* grandChild = dynamic_cast<Bone*>(node)) {
                bone->removeChildBone(grandChild, recursion);
            }
        }
    }
    bone->setParentBone(nullptr);
    // A detached bone also loses its current display.
    bone->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
    _children.eraseObject(bone);
}

void Bone::removeFromParent(bool recursion) {
    if (_parentBone) {
        _parentBone->removeChildBone(this, recursion);
    }
}

void Bone::setParentBone(Bone* parent) {
    // A parent is refused if this bone is that parent or any bone above it.
    if (parent && parent->isSelfOrParentBone(this)) {
        kiln::log("Bone: '%s' cannot take itself or one of its child bones '%s' as its parent", getName().c_str(),
                  parent->getName().c_str());
        return;
    }
    _parentBone = parent;
}

Bone* Bone::getParentBone() { return _parentBone; }

void Bone::setChildArmature(Armature* childArmature) {
    if (_childArmature == childArmature) {
        return;
    }
    // Clearing the child armature also clears that armature's parent bone. The new armature is
    // retained before the old one is released.
    if (!childArmature && _childArmature) {
        _childArmature->setParentBone(nullptr);
    }
    KILN_SAFE_RETAIN(childArmature);
    KILN_SAFE_RELEASE(_childArmature);
    _childArmature = childArmature;
}

Armature* Bone::getChildArmature() const { return _childArmature; }

Tween* Bone::getTween() { return _tween; }

void Bone::setBlendFunc(const kiln::BlendFunc& blendFunc) {
    // The blend flag is raised only when the source or destination factor actually changes.
    if (_blendFunc.src != blendFunc.src || _blendFunc.dst != blendFunc.dst) {
        _blendFunc = blendFunc;
        _blendDirty = true;
    }
}

kiln::Mat4 Bone::getNodeToArmatureTransform() const { return _worldTransform; }

// The world transform is the armature's world transform followed by the bone's armature-space
// transform. Without an armature, the armature-space transform is returned as it is.
kiln::Mat4 Bone::getNodeToWorldTransform() const {
    if (!_armature) {
        return _worldTransform;
    }
    return kiln::TransformConcat(_armature->getNodeToWorldTransform(), _worldTransform);
}

// The display calls below find no display manager on a bone made without
// init: they do nothing and answer no display.
kiln::Node* Bone::getDisplayRenderNode() {
    return _displayManager ? _displayManager->getDisplayRenderNode() : nullptr;
}

int Bone::getDisplayRenderNodeType() {
    return _displayManager ? _displayManager->getDisplayRenderNodeType() : CS_DISPLAY_MAX;
}

void Bone::addDisplay(DisplayData* displayData, int index) {
    if (_displayManager) {
        _displayManager->addDisplay(displayData, index);
    }
}

void Bone::addDisplay(kiln::Node* display, int index) {
    if (_displayManager) {
        _displayManager->addDisplay(display, index);
    }
}

void Bone::removeDisplay(int index) {
    if (_displayManager) {
        _displayManager->removeDisplay(index);
    }
}

void Bone::changeDisplayWithIndex(int index, bool force) {
    if (_displayManager) {
        _displayManager->changeDisplayWithIndex(index, force);
    }
}

void Bone::changeDisplayWithName(const std::string& name, bool force) {
    if (_displayManager) {
        _displayManager->changeDisplayWithName(name, force);
    }
}

ColliderDetector* Bone::getColliderDetector() const {
    if (!_displayManager) {
        return nullptr;
    }
    // The collider comes from the current decorative display, so it is null whenever no display is
    // current.
    DecorativeDisplay* current = _displayManager->getCurrentDecorativeDisplay();
    return current ? current->getColliderDetector() : nullptr;
}

} // namespace kilnstudio
