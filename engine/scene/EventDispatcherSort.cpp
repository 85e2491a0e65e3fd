/*
 * Recomputes the call order of one listener id before it is dispatched. sortEventListeners
 * consumes the id's dirty flag and runs the fixed-priority sort, the scene-graph sort, or both. It
 * postpones the work while a dispatch is walking the id, and it leaves the scene-graph flag set
 * when there is no root to walk. The scene-graph sort walks the tree with visitTarget, which
 * buckets nodes that have listeners by global Z in drawing order and then numbers them into
 * _nodePriorityMap; listeners are sorted by that number, highest first.
 */
#include "scene/EventDispatcher.h"

#include <algorithm>

#include "core/Vector.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneServices.h"

namespace kiln {

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID) {
    auto flagIt = _priorityDirtyFlagMap.find(listenerID);
    // Nothing to do when the id was never marked or is already sorted.
    if (flagIt == _priorityDirtyFlagMap.end() || flagIt->second == DirtyFlag::NONE) {
        return;
    }
    EventListenerVector* listeners = findListeners(listenerID);
    if (listeners && listeners->getWalkCount() > 0) {
        // An outer dispatch is walking this order by position; reordering it
        // now would call some listeners twice and skip others. Sort later.
        return;
    }
    const int32_t flag = static_cast<int32_t>(flagIt->second);
    // Cleared before sorting; only the scene-graph part is marked again below, and only when no
    // root exists.
    flagIt->second = DirtyFlag::NONE;

    if (flag & static_cast<int32_t>(DirtyFlag::FIXED_PRIORITY)) {
        sortEventListenersOfFixedPriority(listenerID);
    }
    if (flag & static_cast<int32_t>(DirtyFlag::SCENE_GRAPH_PRIORITY)) {
        if (Node* root = sceneGraphRoot()) {
            sortEventListenersOfSceneGraphPriority(listenerID, root);
        } else {
            // The fixed part is already sorted at this point, so only the scene-graph part stays
            // pending for a later call.
            _priorityDirtyFlagMap[listenerID] = DirtyFlag::SCENE_GRAPH_PRIORITY;
        }
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID) {
    EventListenerVector* listeners = findListeners(listenerID);
    if (!listeners) {
        return;
    }
    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    if (!fixed) {
        return;
    }
    // std::sort is not stable, so listeners with equal priority may change their relative order.
    std::sort(fixed->begin(), fixed->end(), [](const EventListener* a, const EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    });
    // Counts the negative priorities, which also gives the first index of the positive ones. For
    // example, priorities -2, -1, 3 give index 2.
    int index = 0;
    for (const EventListener* listener : *fixed) {
        if (listener->getFixedPriority() >= 0) {
            break;
        }
        ++index;
    }
    listeners->setGt0Index(index);
}

Node* EventDispatcher::sceneGraphRoot() const {
    if (_sceneGraphRoot) {
        return _sceneGraphRoot;
    }
    SceneServices* director = SceneServices::peek();
    return director ? director->getRunningScene() : nullptr;
}

int EventDispatcher::nodePriority(Node* node) const {
    auto it = _nodePriorityMap.find(node);
    // Nodes the walk did not reach get 0, so their listeners sort after those of every visited
    // node, because visited numbers start at 1.
    return it == _nodePriorityMap.end() ? 0 : it->second;
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                             Node* rootNode) {
    EventListenerVector* listeners = findListeners(listenerID);
    if (!listeners) {
        return;
    }
    std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners();
    if (!sceneGraph) {
        return;
    }
    // Numbering restarts for every sort, so numbers from different sorts must not be compared.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    visitTarget(rootNode, true);

    // Higher number = drawn later = on top = asked first.
    std::sort(sceneGraph->begin(), sceneGraph->end(), [this](const EventListener* a, const EventListener* b) {
        return nodePriority(a->getAssociatedNode()) > nodePriority(b->getAssociatedNode());
    });
}

void EventDispatcher::visitTarget(Node* node, bool isRootNode) {
    const bool hasListeners = _nodeListenersMap.find(node) != _nodeListenersMap.end();
    auto appendByGlobalZ = [this, node]() {
        float z = node->getGlobalZOrder();
        if (z != z) {
            z = 0.0f;  // NaN would break the key order below
        }
        _globalZOrderNodeMap[z].push_back(node);
    };

    const Vector<Node*>& children = node->getChildren();
    const size_t count = static_cast<size_t>(children.size());
    if (count > 0) {
        size_t i = 0;
        // The loop is bounded by both the starting count and the current size, so the index stays
        // in range if the list is shorter.
        for (; i < count && i < static_cast<size_t>(children.size()); ++i) {
            Node* child = children.at(static_cast<ssize_t>(i));
            // Children before the first one with local Z >= 0 are drawn behind this node, so they
            // are visited before it.
            if (!child || child->getLocalZOrder() >= 0) {
                break;
            }
            visitTarget(child, false);
        }
        // The node is recorded between its back and front children, which matches its drawing
        // order.
        if (hasListeners) {
            appendByGlobalZ();
        }
        for (; i < count && i < static_cast<size_t>(children.size()); ++i) {
            Node* child = children.at(static_cast<ssize_t>(i));
            if (child) {
                visitTarget(child, false);
            }
        }
    } else if (hasListeners) {
        appendByGlobalZ();
    }

    // Only the root call turns buckets into numbers, once the whole tree is collected. For
    // example, A (z 0), B (z -1), C (z 0) visited in that order give B=1, A=2, C=3.
    if (isRootNode) {
        std::vector<float> globalZOrders;
        globalZOrders.reserve(_globalZOrderNodeMap.size());
        for (const auto& entry : _globalZOrderNodeMap) {
            globalZOrders.push_back(entry.first);
        }
        std::sort(globalZOrders.begin(), globalZOrders.end());
        for (float z : globalZOrders) {
            for (Node* n : _globalZOrderNodeMap[z]) {
                _nodePriorityMap[n] = ++_nodePriorityIndex;
            }
        }
        // Emptied so the next sort starts with no leftover buckets.
        _globalZOrderNodeMap.clear();
    }
}

} // namespace kiln
