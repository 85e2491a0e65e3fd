/*
 * Base behaviour for the extension controls. init sets the state flags and registers a swallowing
 * one-by-one touch listener that forwards to the virtual touch handlers. Target-action pairs are
 * kept in a table keyed by a single event bit, each key mapping to a list allocated on first use
 * and deleted in the destructor. sendActionsForControlEvents splits a mask into its bits, calls
 * the pairs registered under each bit, then sends one script event with the whole mask. cleanup
 * drops the pairs that retain their targets before the layer is torn down.
 */
#include "extensions/Control.h"

#include <algorithm>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/ScriptEngineManager.h"
#include "core/SenderGuard.h"
#include "core/Touch.h"
#include "extensions/Invocation.h"
#include "scene/EventDispatcher.h"

namespace kiln::extension {

Control::Control() = default;

Control::~Control() {
    // The table owns the lists allocated in dispatchListforControlEvent.
    for (auto& entry : _dispatchTable) {
        delete entry.second;
    }
}

Control* Control::create() {
    // Fails when Layer::init fails.
    return createAutoreleased(new (std::nothrow) Control(), [&](Control* control) { return control->init(); });
}

bool Control::init() {
    if (!Layer::init()) {
        return false;
    }
    // Each setter below calls needsLayout; that is empty here, and ControlButton's returns early
    // until its own init has marked the button ready.
    _state = State::NORMAL;
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);

    auto* listener = EventListenerTouchOneByOne::create();
    // A touch that onTouchBegan accepts is not passed to listeners below; the base handler accepts
    // none.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    // Kept without a retain.
    _controlTouchListener = listener;
    return true;
}

void Control::cleanup() {
    // Pairs retain their targets; a target that owns the control (its layer or
    // scene) would otherwise keep both alive once the tree is torn down.
    for (auto& entry : _dispatchTable) {
        // The matches are collected first, because erasing from the list while walking it would
        // break the walk.
        Vector<Invocation*> doomed;
        for (Invocation* invocation : *entry.second) {
            if (invocation->retainsTarget()) {
                doomed.pushBack(invocation);
            }
        }
        for (Invocation* invocation : doomed) {
            entry.second->eraseObject(invocation);
        }
    }
    Layer::cleanup();
}

void Control::sendActionsForControlEvents(EventType controlEvents) {
    SenderGuard guard(this);
    // Example: TOUCH_DOWN | VALUE_CHANGED is 0x101, which calls the lists under bits 1 and 256.
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        int bit = 1 << i;
        if (!(static_cast<int>(controlEvents) & bit)) {
            continue;
        }
        // Walk a snapshot: an action may add or remove pairs; a pair removed
        // during the walk is not called, one added is called from the next send.
        Vector<Invocation*>& live = dispatchListforControlEvent(static_cast<EventType>(bit));
        Vector<Invocation*> snapshot = live;
        for (Invocation* invocation : snapshot) {
            if (live.contains(invocation)) {
                invocation->invoke(this);
            }
        }
    }
    // One script event for the whole mask: the script host calls the handler
    // of each bit in it once, with the mask. (An event per bit, each with the
    // whole mask, reached every handler once per bit of the mask.)
    int mask = static_cast<int>(controlEvents) & ((1 << kControlEventTotalNumber) - 1);
    if (mask != 0 && getScriptType() == kScriptTypeLua) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            // The data points at the local mask, so it is only valid while sendEvent runs.
            ObjectScriptData data(this, &mask);
            ScriptEvent event(kControlEvent, &data);
            engine->sendEvent(&event);
        }
    }
}

void Control::addTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents) {
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        int bit = 1 << i;
        if (static_cast<int>(controlEvents) & bit) {
            addTargetWithActionForControlEvent(target, action, static_cast<EventType>(bit));
        }
    }
}

void Control::addTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent) {
    // No duplicate check: the same pair added twice is called twice per send.
    dispatchListforControlEvent(controlEvent).pushBack(Invocation::create(target, action, controlEvent));
}

void Control::addOwnerActionForControlEvents(Ref* owner, Handler action, EventType controlEvents) {
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        int bit = 1 << i;
        if (static_cast<int>(controlEvents) & bit) {
            // Uses the owner form of Invocation, kept apart for the cleanup pass.
            dispatchListforControlEvent(static_cast<EventType>(bit))
                .pushBack(Invocation::createForOwner(owner, action, static_cast<EventType>(bit)));
        }
    }
}

void Control::removeTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents) {
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        int bit = 1 << i;
        if (static_cast<int>(controlEvents) & bit) {
            removeTargetWithActionForControlEvent(target, action, static_cast<EventType>(bit));
        }
    }
}

void Control::removeTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent) {
    Vector<Invocation*>& list = dispatchListforControlEvent(controlEvent);
    // Both null clears the whole list; otherwise a null target or action matches any value.
    if (!target && !action) {
        list.clear();
        return;
    }
    Vector<Invocation*> doomed;
    for (Invocation* invocation : list) {
        bool targetMatches = !target || invocation->getTarget() == target;
        bool actionMatches = !action || invocation->getAction() == action;
        if (targetMatches && actionMatches) {
            doomed.pushBack(invocation);
        }
    }
    for (Invocation* invocation : doomed) {
        list.eraseObject(invocation);
    }
}

// Keyed by the event value as given; the callers here always pass a single bit.
Vector<Invocation*>& Control::dispatchListforControlEvent(EventType controlEvent) {
    auto found = _dispatchTable.find(static_cast<int>(controlEvent));
    if (found == _dispatchTable.end()) {
        found = _dispatchTable.emplace(static_cast<int>(controlEvent), new Vector<Invocation*>()).first;
    }
    return *found->second;
}

void Control::setEnabled(bool enabled) {
    _enabled = enabled;
    // Enabling sets the state back to NORMAL, so a HIGHLIGHTED state does not survive it.
    _state = enabled ? State::NORMAL : State::DISABLED;
    needsLayout();
}

void Control::setSelected(bool selected) {
    _selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted) {
    _highlighted = highlighted;
    needsLayout();
}

bool Control::hasVisibleParents() const {
    // Any hidden ancestor, up to the root, makes the control count as hidden.
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        if (!parent->isVisible()) {
            return false;
        }
    }
    return true;
}

Vec2 Control::getTouchLocation(Touch* touch) {
    // In this control's own node space.
    return convertToNodeSpace(touch->getLocation());
}

bool Control::isTouchInside(Touch* touch) {
    // The bounding box is in the parent's space, so the touch is converted to that space; with no
    // parent, the world location is used as it is.
    Vec2 location = touch->getLocation();
    if (getParent()) {
        location = getParent()->convertToNodeSpace(location);
    }
    return getBoundingBox().containsPoint(location);
}

void Control::setOpacityModifyRGB(bool value) {
    _isOpacityModifyRGB = value;
    // Applied to the direct children; each child decides whether to pass it further down.
    for (Node* child : _children) {
        child->setOpacityModifyRGB(value);
    }
}

} // namespace kiln::extension
