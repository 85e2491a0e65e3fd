#pragma once

#include <list>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"
#include "core/Vector.h"

namespace kiln {

class Action;
class Node;

// Runs every node's actions once per frame. A node with actions is retained
// until its last action ends or is removed. Actions may add and remove
// actions of any node from inside their step: a removed running action is
// kept alive until its step returns, and a node emptied during its own walk
// is dropped only after that walk. An action removed before it finished has
// its run interrupted (Action::interruptRun), so that a container in the
// middle of a step steps none of its parts further.
class ActionManager : public Ref {
public:
    ActionManager() = default;
    ~ActionManager() override;

    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;
    // Pauses every target's actions and answers the targets that were running.
    Vector<Node*> pauseAllRunningActions();
    void resumeTargets(const Vector<Node*>& targets);

    // Steps every action of every unpaused target, in the order in which the
    // targets first got an action.
    void update(float dt);

private:
    struct Element;

    Element* find(const Node* target) const;
    // `finished`: the action ended by itself (the manager has just stopped
    // it); any other removal interrupts its run.
    void removeListed(Action* action, bool finished);
    void removeActionAtIndex(size_t index, Element* element, bool finished);
    void deleteHashElement(Element* element);
    void releaseAll(Element* element);

    std::list<Element*> _order;
    std::unordered_map<const Node*, Element*> _targets;
    Element* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
};

}  // namespace kiln
