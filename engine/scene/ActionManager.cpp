/*
 * Keeps, for each node with actions, a record holding retained references to the node and its
 * actions, reachable through a map keyed by node and through a list in the order the nodes first
 * got an action. `update` walks that list and steps each action of each unpaused node; an action
 * that is done is stopped and removed as finished, while other removals interrupt its run first.
 * While a node is being walked, `_currentTarget` points at its record, so removals made from
 * inside a step defer freeing it, and the running action gets an extra reference so it outlives
 * its own removal.
 */
#include "scene/ActionManager.h"

#include "core/Log.h"
#include "scene/Action.h"
#include "scene/Node.h"

namespace kiln {

// One per node with actions; `position` is its own node in `_order`, so unlinking needs no search.
struct ActionManager::Element {
    std::vector<Action*> actions;  // retained
    Node* target = nullptr;        // retained
    // `actionIndex` and `currentAction` matter only while `update` walks this element;
    // `currentActionSalvaged` records that the running action was removed and given an extra
    // reference, dropped after its step.
    int actionIndex = 0;
    Action* currentAction = nullptr;
    bool currentActionSalvaged = false;
    bool paused = false;
    std::list<Element*>::iterator position;
};

ActionManager::~ActionManager() { removeAllActions(); }

void ActionManager::releaseAll(Element* element) {
    // Emptied first: a destructor run by a release may look the node up.
    std::vector<Action*> actions;
    actions.swap(element->actions);
    element->actions.reserve(4);
    // All runs are interrupted before the first release, so any action reached by code that a
    // release runs already counts as ended.
    for (Action* action : actions) {
        action->interruptRun();
    }
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        (*it)->release();
    }
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    auto found = _targets.find(target);
    return found == _targets.end() ? nullptr : found->second;
}

void ActionManager::deleteHashElement(Element* element) {
    // Unlinked before anything is released, so that code run by a destructor
    // can no longer reach the element.
    _order.erase(element->position);
    _targets.erase(element->target);
    std::vector<Action*> actions;
    actions.swap(element->actions);
    Node* target = element->target;
    delete element;
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        (*it)->release();
    }
    // Last: releasing the target may destroy it.
    target->release();
}

// The `paused` flag applies only when the node has no element yet; an existing element keeps its
// own state. An action added during its node's walk is stepped in that same walk, since the walk
// rereads the size.
void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        log("ActionManager::addAction: an action and a target are needed");
        return;
    }
    Element* element = find(target);
    if (!element) {
        element = new Element();
        element->paused = paused;
        element->target = target;
        target->retain();
        element->actions.reserve(4);
        element->position = _order.insert(_order.end(), element);
        _targets[target] = element;
    }
    action->retain();
    element->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActions() {
    // Targets are copied first because each removal erases its element from `_order`.
    std::vector<Node*> targets;
    targets.reserve(_order.size());
    for (Element* element : _order) {
        targets.push_back(element->target);
    }
    for (Node* target : targets) {
        removeAllActionsFromTarget(target);
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!target) {
        return;
    }
    Element* element = find(target);
    if (!element) {
        return;
    }
    // The running action gets an extra reference only while it is still listed, and the flag stops
    // a second one being taken.
    bool ownsRunning = false;
    for (Action* action : element->actions) {
        if (action == element->currentAction) {
            ownsRunning = true;
            break;
        }
    }
    if (ownsRunning && !element->currentActionSalvaged) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
    releaseAll(element);
    // If `update` is walking this element, it stays linked and `update` deletes it after the walk.
    if (_currentTarget == element) {
        _currentTargetSalvaged = true;
    } else {
        deleteHashElement(element);
    }
}

void ActionManager::removeActionAtIndex(size_t index, Element* element, bool finished) {
    Action* action = element->actions[index];
    if (!finished) {
        action->interruptRun();
    }
    if (action == element->currentAction && !element->currentActionSalvaged) {
        // It is running: keep it alive until its step ends.
        action->retain();
        element->currentActionSalvaged = true;
    }
    element->actions.erase(element->actions.begin() + static_cast<std::ptrdiff_t>(index));
    action->release();

    // Keeps the walk on the next unvisited action after the vector shifts. Example: walking index
    // 2, removing index 2 or 0 sets it to 1, and the loop's increment visits position 2, which now
    // holds the former index 3; removing index 3 leaves it at 2.
    if (element->actionIndex >= static_cast<int>(index)) {
        element->actionIndex -= 1;
    }
    if (element->actions.empty()) {
        if (_currentTarget == element) {
            _currentTargetSalvaged = true;
        } else {
            deleteHashElement(element);
        }
    }
}

void ActionManager::removeAction(Action* action) { removeListed(action, false); }

void ActionManager::removeListed(Action* action, bool finished) {
    if (!action) {
        return;
    }
    // Looked up by the node passed to `addAction`; only the first matching entry is removed.
    Element* element = find(action->getOriginalTarget());
    if (!element) {
        return;
    }
    for (size_t i = 0; i < element->actions.size(); ++i) {
        if (element->actions[i] == action) {
            removeActionAtIndex(i, element, finished);
            return;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) {
        return;
    }
    for (size_t i = 0; i < element->actions.size(); ++i) {
        Action* action = element->actions[i];
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(i, element, false);
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) {
        return;
    }
    // `i` is not advanced after a removal because the next action moves into slot `i`.
    for (size_t i = 0; i < element->actions.size();) {
        Action* action = element->actions[i];
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            bool last = element->actions.size() == 1;
            removeActionAtIndex(i, element, false);
            if (last) {
                // The element may be gone now.
                return;
            }
        } else {
            ++i;
        }
    }
}

// Answers the first listed action with the tag; unlike the removals it does not check the original
// target.
Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Element* element = find(target);
    if (!element) {
        return nullptr;
    }
    for (Action* action : element->actions) {
        if (action->getTag() == tag) {
            return action;
        }
    }
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Element* element = find(target);
    return element ? static_cast<ssize_t>(element->actions.size()) : 0;
}

void ActionManager::pauseTarget(Node* target) {
    if (Element* element = find(target)) {
        element->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = find(target)) {
        element->paused = false;
    }
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Element* element = find(target);
    return element && element->paused;
}

Vector<Node*> ActionManager::pauseAllRunningActions() {
    Vector<Node*> paused;
    // Only targets not already paused are listed, so `resumeTargets` with this answer leaves
    // earlier paused targets paused.
    for (Element* element : _order) {
        if (!element->paused) {
            element->paused = true;
            paused.pushBack(element->target);
        }
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targets) {
    for (Node* target : targets) {
        resumeTarget(target);
    }
}

void ActionManager::update(float dt) {
    // The end is compared on each pass, so a node that gets its first action during the walk is
    // stepped in this same call.
    for (auto it = _order.begin(); it != _order.end();) {
        Element* element = *it;
        _currentTarget = element;
        _currentTargetSalvaged = false;

        if (!element->paused) {
            for (element->actionIndex = 0;
                 element->actionIndex < static_cast<int>(element->actions.size());
                 ++element->actionIndex) {
                element->currentAction = element->actions[static_cast<size_t>(element->actionIndex)];
                element->currentActionSalvaged = false;

                element->currentAction->step(dt);

                if (element->currentActionSalvaged) {
                    // Removed while it ran: drop the reference kept for the step.
                    element->currentAction->release();
                } else if (element->currentAction->isDone()) {
                    element->currentAction->stop();
                    Action* done = element->currentAction;
                    // Cleared first so that the removal does not salvage it.
                    element->currentAction = nullptr;
                    removeListed(done, true);
                }
                element->currentAction = nullptr;
            }
        }

        // Advanced before the element may be deleted, since erasing its list node invalidates
        // `it`.
        ++it;
        // A salvaged element is deleted only if still empty; actions added after the removal keep
        // it.
        if (_currentTargetSalvaged && element->actions.empty()) {
            deleteHashElement(element);
        }
    }
    _currentTarget = nullptr;
}

}  // namespace kiln
