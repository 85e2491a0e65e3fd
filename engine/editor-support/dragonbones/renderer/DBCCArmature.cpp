/*
 * Ties an armature to engine nodes and engine events: the container node given to the constructor
 * holds the slots' display nodes, which sortSlotsByZOrder orders and getCCBoundingBox measures.
 * Teardown runs through dispose, which detaches, cleans up and releases the container before the
 * base armature's own disposal. Script handlers are ids kept in two fields; registering and
 * unregistering go through a pair of helpers that add or remove custom listeners on the engine
 * event dispatcher, and those listeners pass events on through one process-wide call pointer that
 * the script host sets.
 */
#include "editor-support/dragonbones/renderer/DBCCArmature.h"

#include <algorithm>

#include "core/AffineTransform.h"
#include "core/EventCustom.h"
#include "core/ScriptEngineManager.h"
#include "editor-support/dragonbones/core/Slot.h"
#include "editor-support/dragonbones/events/EventData.h"
#include "editor-support/dragonbones/renderer/DBCCEventDispatcher.h"
#include "editor-support/dragonbones/renderer/DBCCSlot.h"
#include "scene/EventDispatcher.h"
#include "scene/Node.h"

namespace dragonBones {

DBCCArmature::DBCCArmature(ArmatureData* armatureData, Animation* animation, IEventDispatcher* eventDispatcher,
                           kiln::Node* display)
    : Armature(armatureData, animation, eventDispatcher, display) {}

// Handlers go first so that no listener capturing this armature stays on the dispatcher; clearing
// _lockDispose keeps the dispose call below from returning early.
DBCCArmature::~DBCCArmature() {
    unregisterFrameEventHandler();
    unregisterAnimationEventHandler();
    _lockDispose = false;
    DBCCArmature::dispose();
}

kiln::EventDispatcher* DBCCArmature::getCCEventDispatcher() const {
    auto* dispatcher = dynamic_cast<DBCCEventDispatcher*>(_eventDispatcher);
    return dispatcher ? dispatcher->eventDispatcher : nullptr;
}

void DBCCArmature::dispose() {
    // Set even on the early return, which happens without an animation or while _lockDispose is
    // held.
    _delayDispose = true;
    if (!_animation || _lockDispose) {
        return;
    }
    // The slot showing the armature lets go of the container first.
    leaveParentSlot();
    if (kiln::Node* container = getCCDisplay()) {
        // Disposed means gone from the screen as well.
        if (container->getParent()) {
            container->removeFromParentAndCleanup(true);
        }
        container->cleanup();
        // Drops the armature's reference; the container may be freed here, so it is not touched
        // again.
        container->release();
    }
    Armature::dispose();
}

void DBCCArmature::sortSlotsByZOrder() {
    // A stable sort keeps the list order of slots with equal z-orders.
    std::stable_sort(_slotList.begin(), _slotList.end(),
                     [](const Slot* a, const Slot* b) { return a->getZOrder() < b->getZOrder(); });
    kiln::Node* container = getCCDisplay();
    int count = container ? static_cast<int>(container->getChildrenCount()) : 0;
    int i = 0;
    for (Slot* slot : _slotList) {
        if (!slot->isShowDisplay()) {
            continue;
        }
        if (auto* node = static_cast<kiln::Node*>(slot->getDisplay())) {
            // Numbers start after the container's child count: with 5 children and three shown
            // slots the nodes get 5, 6 and 7, and hidden slots take no number.
            node->setLocalZOrder(count + i);
        }
        ++i;
    }
    _slotsZOrderChanged = false;
}

Rectangle DBCCArmature::getBoundingBox() {
    kiln::Rect box = getCCBoundingBox();
    return Rectangle(box.origin.x, box.origin.y, box.size.width, box.size.height);
}

// With no visible shown slot the box is a zero rect at the origin; boxes (0,0,10,10) and
// (5,-2,10,4) unite into (0,-2,15,12).
kiln::Rect DBCCArmature::getCCBoundingBox() {
    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (Slot* slot : _slotList) {
        if (!slot->getVisible() || !slot->isShowDisplay()) {
            continue;
        }
        Rectangle r = slot->getBoundingBox();
        if (!any) {
            minX = r.x;
            minY = r.y;
            maxX = r.x + r.width;
            maxY = r.y + r.height;
            any = true;
        } else {
            minX = std::min(minX, r.x);
            minY = std::min(minY, r.y);
            maxX = std::max(maxX, r.x + r.width);
            maxY = std::max(maxY, r.y + r.height);
        }
    }
    kiln::Rect rect(minX, minY, maxX - minX, maxY - minY);
    kiln::Node* container = getCCDisplay();
    return container ? kiln::RectApplyTransform(rect, container->getNodeToParentTransform()) : rect;
}

DBCCSlot* DBCCArmature::getCCSlot(const std::string& slotName) const {
    return dynamic_cast<DBCCSlot*>(getSlot(slotName));
}

namespace {
DBCCArmature::ScriptHandlerCall& scriptHandlerCall() {
    // Null until setScriptHandlerCall runs; shared by every armature.
    static DBCCArmature::ScriptHandlerCall call = nullptr;
    return call;
}
} // namespace

void DBCCArmature::setScriptHandlerCall(ScriptHandlerCall call) { scriptHandlerCall() = call; }

void DBCCArmature::addScriptListeners(const std::string& first, const std::string& second, const int* handler) {
    kiln::EventDispatcher* dispatcher = getCCEventDispatcher();
    if (!dispatcher) {
        return;
    }
    // Captures the address of the handler field, not its id, so the current id is read at event
    // time and a zeroed id silences the listener.
    auto call = [this, handler](kiln::EventCustom* event) {
        if (*handler != 0) {
            if (ScriptHandlerCall call = scriptHandlerCall()) {
                call(*handler, static_cast<EventData*>(event->getUserData()), _armatureNode);
            }
        }
    };
    // One callback serves both event names; with no engine dispatcher the id stays stored but
    // nothing listens.
    dispatcher->addCustomEventListener(first, call);
    dispatcher->addCustomEventListener(second, call);
}

void DBCCArmature::removeScriptListeners(const std::string& first, const std::string& second, int* handler) {
    // A zero id means nothing is registered, so a second unregister does nothing.
    if (*handler == 0) {
        return;
    }
    if (kiln::EventDispatcher* dispatcher = getCCEventDispatcher()) {
        // Removes every custom listener under these names on that dispatcher, not only the ones
        // added here.
        dispatcher->removeCustomEventListeners(first);
        dispatcher->removeCustomEventListeners(second);
    }
    if (kiln::ScriptEngineManager* manager = kiln::ScriptEngineManager::getInstance()) {
        if (kiln::ScriptEngineProtocol* engine = manager->getScriptEngine()) {
            engine->removeScriptHandler(*handler);
        }
    }
    *handler = 0;
}

void DBCCArmature::registerFrameEventHandler(int handler) {
    // Without this the old listeners would stay, and since they read the same field they would
    // call the new id a second time.
    unregisterFrameEventHandler();
    _frameEventHandler = handler;
    addScriptListeners(EventData::ANIMATION_FRAME_EVENT, EventData::BONE_FRAME_EVENT, &_frameEventHandler);
}

void DBCCArmature::registerAnimationEventHandler(int handler) {
    unregisterAnimationEventHandler();
    _animationEventHandler = handler;
    addScriptListeners(EventData::COMPLETE, EventData::LOOP_COMPLETE, &_animationEventHandler);
}

void DBCCArmature::unregisterFrameEventHandler() {
    removeScriptListeners(EventData::ANIMATION_FRAME_EVENT, EventData::BONE_FRAME_EVENT, &_frameEventHandler);
}

void DBCCArmature::unregisterAnimationEventHandler() {
    removeScriptListeners(EventData::COMPLETE, EventData::LOOP_COMPLETE, &_animationEventHandler);
}

} // namespace dragonBones
