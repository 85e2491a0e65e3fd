/*
 * Delivers the engine's touch events to nodes whose scripts enabled touch, through one shared
 * manager that holds an all-at-once listener. Event nodes join through addTouchableNode. On a
 * fresh touch, onTouchesBegan orders them front to back by draw order, hit-tests each one and runs
 * the capture calls from the outermost scripted ancestor down to the target. It keeps the targets
 * that accept in _touchingTargets, and later events reach only those targets, through
 * dispatchingTouchEventReal with a phase number. While _dispatching is set, removals wait for
 * cleanDisabledNode, which runs after every event.
 */
#include "scripting/lua-bindings/manual/cc/LuaTouchEventManager.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/EngineUtils.h"
#include "core/EventListenerTouchAllAtOnce.h"
#include "core/Touch.h"
#include "director/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/NodeUtils.h"
#include "scene/Scene.h"
#include "scripting/lua-bindings/manual/cc/LuaEventNode.h"
#include "scripting/lua-bindings/manual/cc/LuaTouchTargetNode.h"

namespace kiln {

// Set only once init succeeds, and cleared by removeTouchableNode or the destructor, so
// getInstance can build a new manager afterwards.
LuaTouchEventManager* LuaTouchEventManager::s_sharedLuaTouchEventManager = nullptr;

namespace {

// The target's event node and its scripted ancestors, target first.
Vector<LuaEventNode*> pathOf(LuaEventNode* eventNode) {
    // Follows getParent across the event nodes, so the last entry is the outermost scripted
    // ancestor; the capture loops start from that end.
    Vector<LuaEventNode*> path(10);
    for (LuaEventNode* node = eventNode; node; node = node->getParent()) {
        path.pushBack(node);
    }
    return path;
}

} // namespace

// Built lazily with a non-throwing new. When allocation or init fails the answer is null, and the
// next call tries again.
LuaTouchEventManager* LuaTouchEventManager::getInstance() {
    if (!s_sharedLuaTouchEventManager) {
        auto* manager = new (std::nothrow) LuaTouchEventManager();
        if (manager && manager->init()) {
            s_sharedLuaTouchEventManager = manager;
        } else {
            delete manager;
        }
    }
    return s_sharedLuaTouchEventManager;
}

bool LuaTouchEventManager::init() {
    if (!Node::init()) {
        return false;
    }
    _touchableNodes.reserve(100);
    _touchingTargets.reserve(10);
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(Director::getInstance()->getWinSize());
    // Never added to a scene: it counts as running from here to cleanup.
    _running = true;
    return true;
}

// cleanup runs only while the manager is still marked running; it removes the listener, whose
// callbacks capture this, from the dispatcher. When cleanup has already run, the release below
// finds the listener null.
LuaTouchEventManager::~LuaTouchEventManager() {
    if (_running) {
        cleanup();
    }
    KILN_SAFE_RELEASE_NULL(_touchListener);
    if (s_sharedLuaTouchEventManager == this) {
        s_sharedLuaTouchEventManager = nullptr;
    }
}

std::string LuaTouchEventManager::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<LuaTouchEventManager | tag = %d>", getTag());
    return text;
}

// Drops every list and map, detaches and releases the listener, and marks the manager stopped.
// Because the flag ends false, a later addTouchableNode registers a fresh listener.
void LuaTouchEventManager::cleanup() {
    _drawOrder.clear();
    _touchableNodes.clear();
    _touchableNodeMap.clear();
    _touchingTargets.clear();
    if (_touchListener) {
        Director::getInstance()->getEventDispatcher()->removeEventListener(_touchListener);
        KILN_SAFE_RELEASE_NULL(_touchListener);
    }
    _touchDispatchingEnabled = false;
    _running = false;
}

// Entries are keyed by the active node, which visitTarget looks up while it walks the scene. An
// event node without an active node, or one already listed, is ignored, and the first node added
// registers the listener.
void LuaTouchEventManager::addTouchableNode(LuaEventNode* eventNode) {
    Node* node = eventNode ? eventNode->getActiveNode() : nullptr;
    if (!node || _touchableNodes.contains(eventNode)) {
        return;
    }
    _touchableNodes.pushBack(eventNode);
    _touchableNodeMap[node] = eventNode;
    if (!_touchDispatchingEnabled) {
        enableTouchDispatching();
    }
}

// During a delivery nothing is erased, so the lists being walked stay as they are. The map entry
// is found through the detached node.
void LuaTouchEventManager::removeTouchableNode(LuaEventNode* eventNode) {
    if (_dispatching || !eventNode) {
        // Removed after the delivery by cleanDisabledNode.
        return;
    }
    Node* node = eventNode->getDetachedNode();
    _touchableNodes.eraseObject(eventNode);
    _touchableNodeMap.erase(node);
    // Removing the last node gives up both the shared pointer and the manager's own reference. The
    // manager may be gone after release, and the next getInstance builds a new one.
    if (_touchableNodes.empty() && _touchDispatchingEnabled) {
        _touchDispatchingEnabled = false;
        s_sharedLuaTouchEventManager = nullptr;
        release();
    }
}

void LuaTouchEventManager::enableTouchDispatching() {
    // The listener is built and retained once. Its callbacks capture this, which is why cleanup
    // removes it from the dispatcher before releasing it.
    if (!_touchListener) {
        _touchListener = EventListenerTouchAllAtOnce::create();
        _touchListener->retain();
        _touchListener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
        _touchListener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
        _touchListener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
        _touchListener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) {
            onTouchesCancelled(t, e);
        };
    }
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_touchListener, -1);
    _touchDispatchingEnabled = true;
}

// Orders nodes in place, front first, using draw numbers that visitTarget assigns from the running
// scene. Without a running scene the draw map is left empty and the order is unchanged.
void LuaTouchEventManager::sortAllTouchableNodes(Vector<LuaEventNode*>& nodes) {
    if (nodes.empty()) {
        return;
    }
    _drawOrderCounter = 0;
    _drawOrder.clear();
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) {
        return;
    }
    visitTarget(scene, true);
    // A node not found in the walk gets 0, so it sorts behind every visited node, and stable_sort
    // keeps such ties in list order. Example: A numbered 1, B numbered 2 and C unvisited sort as
    // B, A, C.
    auto indexOf = [this](LuaEventNode* eventNode) {
        auto it = _drawOrder.find(eventNode->getDetachedNode());
        return it == _drawOrder.end() ? 0 : it->second;
    };
    // Front first: the node drawn last comes first.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&](LuaEventNode* a, LuaEventNode* b) { return indexOf(a) > indexOf(b); });
}

// Walks children in the order they are drawn: children with negative local Z first, then the node
// itself, then the rest. Touchable nodes are grouped by global Z order, and the groups are
// numbered only when the root call finishes, so a single counter orders the whole scene.
void LuaTouchEventManager::visitTarget(Node* node, bool isRoot) {
    const Vector<Node*>& children = node->getChildren();
    ssize_t count = children.size();
    ssize_t i = 0;
    for (; i < count; ++i) {
        Node* child = children.at(i);
        // The first child with a local Z of at least 0 ends the first pass; i carries over into
        // the second loop.
        if (child->getLocalZOrder() >= 0) {
            break;
        }
        visitTarget(child, false);
    }
    if (_touchableNodeMap.count(node)) {
        _globalZNodes[node->getGlobalZOrder()].push_back(node);
    }
    for (; i < count; ++i) {
        visitTarget(children.at(i), false);
    }
    if (isRoot) {
        for (const auto& entry : _globalZNodes) {
            for (Node* visited : entry.second) {
                _drawOrder[visited] = ++_drawOrderCounter;
            }
        }
        _globalZNodes.clear();
    }
}

// Nodes are gathered first and unregistered afterwards, since each unregistration may change
// _touchableNodes while it would still be walked.
void LuaTouchEventManager::cleanDisabledNode() {
    Vector<LuaEventNode*> disabled;
    for (LuaEventNode* eventNode : _touchableNodes) {
        if (!eventNode->isTouchEnabled()) {
            disabled.pushBack(eventNode);
        }
    }
    // Removing the last node destroys this manager: nothing of it is used after the loop.
    for (LuaEventNode* eventNode : disabled) {
        eventNode->unregisterWithTouchDispatcher();
    }
}

void LuaTouchEventManager::onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (!_touchDispatchingEnabled || _touchableNodes.empty()) {
        return;
    }
    // Every touch id is recorded as down, so that onTouchesEnded can tell a partial lift from the
    // end of the gesture.
    for (Touch* touch : touches) {
        _touchesDown.insert(touch->getID());
    }
    // With a gesture already under way, no new targets are searched for. The new touches go to the
    // current targets as phase 4, which single-touch targets ignore.
    if (!_touchingTargets.empty()) {
        _dispatching = true;
        dispatchingTouchEventReal(touches, event, 4);
        _dispatching = false;
        cleanDisabledNode();
        return;
    }

    sortAllTouchableNodes(_touchableNodes);
    _dispatching = true;
    // A copy: scripts may enable touch on more nodes while the search runs.
    Vector<LuaEventNode*> candidates = _touchableNodes;
    for (LuaEventNode* eventNode : candidates) {
        Vector<LuaEventNode*> path = pathOf(eventNode);
        // A node is skipped unless it and every scripted ancestor is running, visible and
        // capture-enabled.
        bool available = true;
        for (LuaEventNode* element : path) {
            if (!element->isRunning() || !element->isVisible() || !element->isTouchCaptureEnabled()) {
                available = false;
                break;
            }
        }
        if (!available) {
            continue;
        }

        Rect box = utils::getCascadeBoundingBox(eventNode->getActiveNode());
        LuaTouchTargetNode* target = nullptr;
        // A ONE_BY_ONE target binds the first touch inside the box and stops. In other modes the
        // target is made once any touch is inside, and it later receives all of the touches.
        for (Touch* touch : touches) {
            if (!box.containsPoint(touch->getLocation())) {
                continue;
            }
            if (!target) {
                target = LuaTouchTargetNode::create(eventNode);
            }
            if (target->getTouchMode() == LuaEventNode::ONE_BY_ONE) {
                target->setTouchId(touch->getID());
                break;
            }
        }
        if (!target) {
            continue;
        }

        bool singleTouch = target->getTouchMode() == LuaEventNode::ONE_BY_ONE;
        Touch* touch = singleTouch ? target->findTouch(touches) : nullptr;
        bool captured = true;
        // Capture runs from the outermost ancestor down to the target itself. In single-touch mode
        // any element answering false drops the target; the multi-touch calls cannot refuse.
        for (ssize_t j = path.size() - 1; j >= 0; --j) {
            if (singleTouch) {
                if (!path.at(j)->ccTouchCaptureBegan(touch, eventNode)) {
                    captured = false;
                    break;
                }
            } else {
                path.at(j)->ccTouchesCaptureBegan(touches, eventNode);
            }
            // A capture handler took the target out of the scene: it hears
            // no more of the touch.
            if (!eventNode->isRunning()) {
                captured = false;
                break;
            }
        }
        if (!captured) {
            continue;
        }

        // A single-touch target is kept only when ccTouchBegan accepts, while a multi-touch target
        // is always kept. Swallowing ends the search once a node has passed capture, even when its
        // ccTouchBegan declined.
        if (singleTouch) {
            if (eventNode->ccTouchBegan(touch, event)) {
                _touchingTargets.pushBack(target);
            }
        } else {
            eventNode->ccTouchesBegan(touches, event);
            _touchingTargets.pushBack(target);
        }
        if (eventNode->isTouchSwallowEnabled()) {
            break;
        }
    }
    _dispatching = false;
    cleanDisabledNode();
}

// Phase 1 goes only to the targets already held; a move never starts a new search.
void LuaTouchEventManager::onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    _dispatching = true;
    dispatchingTouchEventReal(touches, event, 1);
    _dispatching = false;
    cleanDisabledNode();
}

void LuaTouchEventManager::onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    for (Touch* touch : touches) {
        _touchesDown.erase(touch->getID());
    }
    _dispatching = true;
    // If touches are still down after this lift, it is phase 5: single-touch targets get
    // ccTouchEnded and are dropped, and multi-touch ones get ccTouchesRemoved. If none remain, it
    // is phase 2, and every target is dropped after delivery.
    if (!_touchesDown.empty()) {
        dispatchingTouchEventReal(touches, event, 5);
        _dispatching = false;
    } else {
        dispatchingTouchEventReal(touches, event, 2);
        _dispatching = false;
        _touchingTargets.clear();
    }
    cleanDisabledNode();
}

// Phase 3 is delivered, then the gesture state is reset completely, leaving no targets and no
// touches down.
void LuaTouchEventManager::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    _dispatching = true;
    dispatchingTouchEventReal(touches, event, 3);
    _dispatching = false;
    _touchingTargets.clear();
    _touchesDown.clear();
    cleanDisabledNode();
}

// Phase numbers, as the callers choose them: 1 moved, 2 ended, 3 cancelled, 4 added, 5 removed.
void LuaTouchEventManager::dispatchingTouchEventReal(const std::vector<Touch*>& touches, Event* event, int phase) {
    ssize_t count = _touchingTargets.size();
    ssize_t i = 0;
    // k caps the visits at the count on entry, while i indexes the live list. A dropped target is
    // erased at i, so i advances only past a target that stays. Example: with targets T0 and T1
    // and T0 dropped, k=0 erases index 0 and k=1 visits T1 at index 0.
    for (ssize_t k = 0; k < count && i < _touchingTargets.size(); ++k) {
        // Held while its callbacks run: erasing it below must not free it under us.
        Vector<LuaTouchTargetNode*> hold{_touchingTargets.at(i)};
        LuaTouchTargetNode* target = hold.at(0);
        LuaEventNode* eventNode = target->getNode();
        // A target that is no longer running is dropped without any calls.
        if (!eventNode->isRunning()) {
            _touchingTargets.erase(i);
            continue;
        }
        bool singleTouch = target->getTouchMode() == LuaEventNode::ONE_BY_ONE;
        Touch* touch = nullptr;
        if (singleTouch) {
            touch = target->findTouch(touches);
            // A single-touch target whose own touch is not part of this event is skipped and kept.
            if (!touch) {
                ++i;
                continue;
            }
        }

        Vector<LuaEventNode*> path = pathOf(eventNode);
        // The capture loop stops as soon as the target leaves the scene.
        for (ssize_t j = path.size() - 1; j >= 0 && eventNode->isRunning(); --j) {
            LuaEventNode* element = path.at(j);
            if (singleTouch) {
                switch (phase) {
                case 1: element->ccTouchCaptureMoved(touch, eventNode); break;
                case 2:
                case 5: element->ccTouchCaptureEnded(touch, eventNode); break;
                case 3: element->ccTouchCaptureCancelled(touch, eventNode); break;
                default: break;
                }
            } else {
                switch (phase) {
                case 1: element->ccTouchesCaptureMoved(touches, eventNode); break;
                case 2: element->ccTouchesCaptureEnded(touches, eventNode); break;
                case 3: element->ccTouchesCaptureCancelled(touches, eventNode); break;
                case 4: element->ccTouchesCaptureAdded(touches, eventNode); break;
                case 5: element->ccTouchesCaptureRemoved(touches, eventNode); break;
                default: break;
                }
            }
        }

        // Taken out of the scene by a capture handler: the gesture ends for it.
        if (!eventNode->isRunning()) {
            _touchingTargets.eraseObject(target);
            continue;
        }
        // Only a single-touch target in phase 5 is erased here; in phase 2 the caller clears the
        // whole list afterwards.
        bool erase = false;
        if (singleTouch) {
            switch (phase) {
            case 1: eventNode->ccTouchMoved(touch, event); break;
            case 2: eventNode->ccTouchEnded(touch, event); break;
            case 3: eventNode->ccTouchCancelled(touch, event); break;
            case 5:
                eventNode->ccTouchEnded(touch, event);
                erase = true;
                break;
            default: break;
            }
        } else {
            switch (phase) {
            case 1: eventNode->ccTouchesMoved(touches, event); break;
            case 2: eventNode->ccTouchesEnded(touches, event); break;
            case 3: eventNode->ccTouchesCancelled(touches, event); break;
            case 4: eventNode->ccTouchesAdded(touches, event); break;
            case 5: eventNode->ccTouchesRemoved(touches, event); break;
            default: break;
            }
        }
        if (erase) {
            _touchingTargets.eraseObject(target);
        } else {
            ++i;
        }
    }
}

} // namespace kiln
