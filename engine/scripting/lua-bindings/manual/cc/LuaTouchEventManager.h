#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Vector.h"
#include "scene/Node.h"

namespace kiln {

class Event;
class EventListenerTouchAllAtOnce;
class LuaEventNode;
class LuaTouchTargetNode;
class Touch;

// Routes touches to the nodes that scripts made touchable through one
// all-at-once listener: at the start of a gesture it orders them front
// first, hit-tests them, runs the capture phase from the outermost scripted
// ancestor inwards and then the target phase; the targets found then follow
// the gesture to its end. Exists while at least one node is touchable.
class LuaTouchEventManager : public Node {
public:
    static LuaTouchEventManager* getInstance();
    static bool exists() { return s_sharedLuaTouchEventManager != nullptr; }

    std::string getDescription() const override;
    void cleanup() override;
    bool init() override;

    void addTouchableNode(LuaEventNode* eventNode);
    void removeTouchableNode(LuaEventNode* eventNode);

    void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    const Vector<LuaEventNode*>& getTouchableNodes() const { return _touchableNodes; }
    const Vector<LuaTouchTargetNode*>& getTouchingTargets() const { return _touchingTargets; }
    EventListenerTouchAllAtOnce* getTouchListener() const { return _touchListener; }

protected:
    LuaTouchEventManager() = default;
    ~LuaTouchEventManager() override;

    void enableTouchDispatching();
    void sortAllTouchableNodes(Vector<LuaEventNode*>& nodes);
    void visitTarget(Node* node, bool isRoot);
    void cleanDisabledNode();
    // phase: 1 moved, 2 ended, 3 cancelled, 4 added, 5 removed.
    void dispatchingTouchEventReal(const std::vector<Touch*>& touches, Event* event, int phase);

private:
    std::set<int> _touchesDown;
    Vector<LuaEventNode*> _touchableNodes;
    Vector<LuaTouchTargetNode*> _touchingTargets;
    bool _touchDispatchingEnabled = false;
    EventListenerTouchAllAtOnce* _touchListener = nullptr;
    std::unordered_map<Node*, LuaEventNode*> _touchableNodeMap;
    std::unordered_map<Node*, int> _drawOrder;
    std::map<float, std::vector<Node*>> _globalZNodes;
    int _drawOrderCounter = 0;
    bool _dispatching = false;

    static LuaTouchEventManager* s_sharedLuaTouchEventManager;
};

} // namespace kiln
