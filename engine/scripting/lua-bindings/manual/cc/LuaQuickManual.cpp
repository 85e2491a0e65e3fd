// The quick script additions: cc.LuaLoadChunksFromZIP, and the touch
// functions of cc.Node that let any node take part in the script touch
// system (one event node per touchable node, kept by LuaNodeManager).
// These take their arguments without tests: a missing boolean reads as
// false and a missing number as 0.
#include "core/Geometry.h"
#include "scene/Node.h"
#include "scene/NodeUtils.h"
#include "scripting/lua-bindings/manual/cc/LuaEventNode.h"
#include "scripting/lua-bindings/manual/cc/LuaNodeManager.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"

namespace {

using kiln::LuaEventNode;
using kiln::LuaNodeManager;
using kiln::Node;

int loadChunksFromZip(lua_State* L) { return kiln::LuaEngine::getInstance()->getLuaStack()->luaLoadChunksFromZIP(L); }

// The node at position 1 (nil, dead or of another class: none).
Node* nodeOf(lua_State* L) { return kiln::bind::self<Node>(L, "cc.Node"); }

// The node's event node, made when `create` and missing; null without a node.
LuaEventNode* eventNodeOf(lua_State* L, bool create) {
    Node* node = nodeOf(L);
    if (!node || (!create && !LuaNodeManager::exists())) {
        return nullptr;
    }
    return LuaNodeManager::getInstance()->getLuaNodeByNode(node, create);
}

int node_isTouchEnabled(lua_State* L) {
    LuaEventNode* entry = eventNodeOf(L, false);
    lua_pushboolean(L, entry && entry->isTouchEnabled());
    return 1;
}

// true makes the entry when needed; false changes an existing one only.
int node_setTouchEnabled(lua_State* L) {
    const bool enabled = lua_toboolean(L, 2) != 0;
    if (LuaEventNode* entry = eventNodeOf(L, enabled)) {
        entry->setLuaTouchEnabled(enabled);
    }
    return 0;
}

int node_isTouchSwallowEnabled(lua_State* L) {
    LuaEventNode* entry = eventNodeOf(L, false);
    lua_pushboolean(L, entry && entry->isTouchSwallowEnabled());
    return 1;
}

int node_setTouchSwallowEnabled(lua_State* L) {
    if (LuaEventNode* entry = eventNodeOf(L, true)) {
        entry->setTouchSwallowEnabled(lua_toboolean(L, 2) != 0);
    }
    return 0;
}

int node_isTouchCaptureEnabled(lua_State* L) {
    LuaEventNode* entry = eventNodeOf(L, false);
    lua_pushboolean(L, entry && entry->isTouchCaptureEnabled());
    return 1;
}

int node_setTouchCaptureEnabled(lua_State* L) {
    if (LuaEventNode* entry = eventNodeOf(L, true)) {
        entry->setTouchCaptureEnabled(lua_toboolean(L, 2) != 0);
    }
    return 0;
}

int node_setTouchMode(lua_State* L) {
    if (LuaEventNode* entry = eventNodeOf(L, true)) {
        entry->setTouchMode(static_cast<int>(lua_tonumber(L, 2)));
    }
    return 0;
}

int node_getTouchMode(lua_State* L) {
    LuaEventNode* entry = eventNodeOf(L, false);
    lua_pushnumber(L, entry ? entry->getTouchMode() : LuaEventNode::ONE_BY_ONE);
    return 1;
}

int node_removeTouchEvent(lua_State* L) {
    if (LuaEventNode* entry = eventNodeOf(L, false)) {
        // Kept alive until the manager has let it go.
        entry->retain();
        entry->setLuaTouchEnabled(false);
        entry->detachNode();
        LuaNodeManager::getInstance()->removeLuaNode(entry);
        entry->release();
    }
    return 0;
}

int node_getCascadeBoundingBox(lua_State* L) {
    Node* node = nodeOf(L);
    if (!node || lua_gettop(L) > 1) {
        return 0;
    }
    const kiln::Rect box = kiln::utils::getCascadeBoundingBox(node);
    lua_createtable(L, 0, 4);
    lua_pushnumber(L, box.origin.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, box.origin.y);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, box.size.width);
    lua_setfield(L, -2, "width");
    lua_pushnumber(L, box.size.height);
    lua_setfield(L, -2, "height");
    return 1;
}

const luaL_Reg kNodeTouchFunctions[] = {
    {"isTouchEnabled", node_isTouchEnabled},
    {"setTouchEnabled", node_setTouchEnabled},
    {"isTouchSwallowEnabled", node_isTouchSwallowEnabled},
    {"setTouchSwallowEnabled", node_setTouchSwallowEnabled},
    {"isTouchCaptureEnabled", node_isTouchCaptureEnabled},
    {"setTouchCaptureEnabled", node_setTouchCaptureEnabled},
    {"setTouchMode", node_setTouchMode},
    {"getTouchMode", node_getTouchMode},
    {"removeTouchEvent", node_removeTouchEvent},
    {"getCascadeBoundingBox", node_getCascadeBoundingBox},
    {nullptr, nullptr},
};

}  // namespace

int register_all_quick_manual(lua_State* L) {
    if (!L) {
        return 0;
    }
    const int top = lua_gettop(L);
    lua_getglobal(L, "cc");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, loadChunksFromZip);
        lua_setfield(L, -2, "LuaLoadChunksFromZIP");
    }
    lua_settop(L, top);
    kiln::bind::addFunctions(L, "cc.Node", kNodeTouchFunctions);
    return 0;
}
