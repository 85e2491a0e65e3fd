/*
 * Binds one armature to one scene node: init claims the armature, adds its container node as a
 * child and starts it ticking, either through the node's own scheduled update or through a world
 * clock that the node joins and holds. Each tick reaches the armature through advanceTime, and the
 * other methods forward to the armature, returning null or an empty rect when there is none. The
 * destructor undoes whichever ticking source init chose and deletes the armature.
 */
#include "editor-support/dragonbones/renderer/DBCCArmatureNode.h"

#include <new>

#include "core/AffineTransform.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "editor-support/dragonbones/animation/WorldClock.h"
#include "editor-support/dragonbones/renderer/DBCCSlot.h"

namespace dragonBones {

DBCCArmatureNode* DBCCArmatureNode::create(DBCCArmature* armature) {
    // A null clock makes init schedule the node's own update.
    return kiln::createAutoreleased(new (std::nothrow) DBCCArmatureNode(), [&](DBCCArmatureNode* node) {
        return node->initWithDBCCArmature(armature, nullptr);
    });
}

DBCCArmatureNode* DBCCArmatureNode::createWithWorldClock(DBCCArmature* armature, WorldClock* clock) {
    return kiln::createAutoreleased(new (std::nothrow) DBCCArmatureNode(), [&](DBCCArmatureNode* node) {
        return node->initWithDBCCArmature(armature, clock ? clock : WorldClock::getInstance());
    });
}

DBCCArmatureNode::~DBCCArmatureNode() {
    if (_clock) {
        _clock->remove(this);
        // Copied and cleared before removeHolder, since the clock may not outlive that call.
        WorldClock* clock = _clock;
        _clock = nullptr;
        clock->removeHolder();
    } else {
        unscheduleUpdate();
    }
    if (_armature) {
        DBCCArmature* armature = _armature;
        // The back pointer is cleared before the delete, so the armature's teardown does not reach
        // this node.
        _armature = nullptr;
        armature->setArmatureNode(nullptr);
        delete armature;
    }
}

bool DBCCArmatureNode::initWithDBCCArmature(DBCCArmature* armature, WorldClock* clock) {
    if (!armature) {
        return false;
    }
    // One owner per armature, one armature per node.
    if (_armature || armature->getArmatureNode()) {
        kiln::log("DBCCArmatureNode: the armature \"%s\" is shown by another node, or this node shows one already",
                  armature->name.c_str());
        return false;
    }
    _armature = armature;
    armature->setArmatureNode(this);
    _clock = clock;
    if (_clock) {
        _clock->addHolder();
        _clock->add(this);
    } else {
        scheduleUpdate();
    }
    if (kiln::Node* container = armature->getCCDisplay()) {
        // As a child, the container follows this node's transform; the cascade flags below also
        // pass opacity and color down to it and its slot nodes.
        addChild(container);
    }
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

void DBCCArmatureNode::update(float dt) { advanceTime(dt); }

void DBCCArmatureNode::advanceTime(float passedTime) {
    if (!_armature) {
        return;
    }
    // Handlers may drop the last reference to this node while it advances.
    retain();
    _armature->advanceTime(passedTime);
    release();
}

DBCCSlot* DBCCArmatureNode::getCCSlot(const std::string& slotName) const {
    return _armature ? _armature->getCCSlot(slotName) : nullptr;
}

kiln::Node* DBCCArmatureNode::getCCDisplay() const { return _armature ? _armature->getCCDisplay() : nullptr; }

kiln::EventDispatcher* DBCCArmatureNode::getCCEventDispatcher() const {
    return _armature ? _armature->getCCEventDispatcher() : nullptr;
}

kiln::Rect DBCCArmatureNode::getInnerBoundingBox() const {
    return _armature ? _armature->getCCBoundingBox() : kiln::Rect();
}

kiln::Rect DBCCArmatureNode::getBoundingBox() const {
    // The inner box is in this node's space; the node-to-parent transform moves it into the
    // parent's space.
    return kiln::RectApplyTransform(getInnerBoundingBox(), getNodeToParentTransform());
}

void DBCCArmatureNode::registerFrameEventHandler(int handler) {
    if (_armature) {
        _armature->registerFrameEventHandler(handler);
    }
}

void DBCCArmatureNode::registerAnimationEventHandler(int handler) {
    if (_armature) {
        _armature->registerAnimationEventHandler(handler);
    }
}

void DBCCArmatureNode::unregisterFrameEventHandler() {
    if (_armature) {
        _armature->unregisterFrameEventHandler();
    }
}

void DBCCArmatureNode::unregisterAnimationEventHandler() {
    if (_armature) {
        _armature->unregisterAnimationEventHandler();
    }
}

} // namespace dragonBones
