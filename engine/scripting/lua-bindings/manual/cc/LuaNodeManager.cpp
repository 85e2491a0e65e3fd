/*
 * Keeps, in one shared manager made on first use, the LuaEventNode of each node that scripts made
 * touchable. getLuaNodeByNode finds an entry by a linear search on getActiveNode and, when asked,
 * creates and stores one for a non-null node. removeLuaNode erases an entry; once the list is
 * empty it clears the shared pointer and releases the manager, so the next getInstance builds a
 * fresh one. objectDestroyed is static: it matches a dying object by address, turns off touch,
 * detaches the node and removes the entry.
 */
#include "scripting/lua-bindings/manual/cc/LuaNodeManager.h"

#include "scene/Node.h"
#include "scripting/lua-bindings/manual/cc/LuaEventNode.h"

namespace kiln {

LuaNodeManager* LuaNodeManager::s_sharedLuaNodeManager = nullptr;

LuaNodeManager* LuaNodeManager::getInstance() {
    if (!s_sharedLuaNodeManager) {
        s_sharedLuaNodeManager = new LuaNodeManager();
    }
    return s_sharedLuaNodeManager;
}

LuaNodeManager::LuaNodeManager() { _luaNodes.reserve(100); }

LuaNodeManager::~LuaNodeManager() {
    if (s_sharedLuaNodeManager == this) {
        s_sharedLuaNodeManager = nullptr;
    }
}

LuaEventNode* LuaNodeManager::getLuaNodeByNode(Node* node, bool create) {
    for (LuaEventNode* eventNode : _luaNodes) {
        if (eventNode->getActiveNode() == node) {
            return eventNode;
        }
    }
    if (!create || !node) {
        return nullptr;
    }
    LuaEventNode* eventNode = LuaEventNode::create(node);
    if (eventNode) {
        _luaNodes.pushBack(eventNode);
    }
    return eventNode;
}

void LuaNodeManager::removeLuaNode(LuaEventNode* eventNode) {
    _luaNodes.eraseObject(eventNode);
    if (_luaNodes.empty()) {
        s_sharedLuaNodeManager = nullptr;
        release();
    }
}

void LuaNodeManager::objectDestroyed(Ref* object) {
    if (!s_sharedLuaNodeManager || !object) {
        return;
    }
    LuaEventNode* found = nullptr;
    for (LuaEventNode* eventNode : s_sharedLuaNodeManager->_luaNodes) {
        // Compared as addresses only: the node is already being destroyed.
        Node* node = eventNode->getActiveNode();
        if (node && static_cast<Ref*>(node) == object) {
            found = eventNode;
            break;
        }
    }
    if (!found) {
        return;
    }
    // Retained so that found stays usable through removeLuaNode, which may also release the
    // manager.
    found->retain();
    found->setLuaTouchEnabled(false);
    found->detachNode();
    s_sharedLuaNodeManager->removeLuaNode(found);
    found->release();
}

} // namespace kiln
