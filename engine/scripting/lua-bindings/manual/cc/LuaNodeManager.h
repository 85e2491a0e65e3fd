#pragma once

#include "core/Ref.h"
#include "core/Vector.h"

namespace kiln {

class Node;
class LuaEventNode;

// Keeps the event node of every node that scripts made touchable. Exists
// from the first such node to the removal of the last one.
class LuaNodeManager : public Ref {
public:
    static LuaNodeManager* getInstance();
    static bool exists() { return s_sharedLuaNodeManager != nullptr; }
    // Drops the event node of a dying object, if it has one (called by the
    // script engine's removal hook).
    static void objectDestroyed(Ref* object);

    // The event node of `node`; with `create`, made and kept when missing.
    LuaEventNode* getLuaNodeByNode(Node* node, bool create);
    // Forgets the event node; the manager goes away with the last one.
    void removeLuaNode(LuaEventNode* eventNode);

private:
    LuaNodeManager();
    ~LuaNodeManager() override;

    Vector<LuaEventNode*> _luaNodes;
    static LuaNodeManager* s_sharedLuaNodeManager;
};

} // namespace kiln
