/*
 * LuaEventNode ties a scene Node to script touch handling. Its capture callbacks pass phase 0 and
 * its target callbacks phase 1, and each maps its event to an index and calls
 * executeScriptTouchHandler. That handler enters the Lua stack, pushes the "cc.Node"
 * EventDispatcher, the node's userdata, a code and an event table carrying the name, mode, phase
 * and touch locations, then calls the dispatcher. Registration with LuaTouchEventManager follows
 * _touchEnabled through setLuaTouchEnabled and setTouchMode. After detachNode clears _node, the
 * queries answer false or null and the handlers deliver nothing.
 */
#include "scripting/lua-bindings/manual/cc/LuaEventNode.h"

#include <cstdio>
#include <new>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/Touch.h"
#include "director/Director.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/cc/LuaNodeManager.h"
#include "scripting/lua-bindings/manual/cc/LuaTouchEventManager.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"

namespace kiln {

namespace {

// Indices 0 to 3 are shared. Indices 4 and 5 (added, removed) exist only for all-touch events, so
// eventName(4, false) is null and beginTouchEvent then refuses the event.
const char* eventName(int eventType, bool allTouches) {
    static const char* const kNames[] = {"began", "moved", "ended", "cancelled", "added", "removed"};
    int count = allTouches ? 6 : 4;
    return eventType >= 0 && eventType < count ? kNames[eventType] : nullptr;
}

// Both setters expect the target table on top: after the key and value are pushed it sits at -3.
// rawset skips any metamethods.
void setNumber(lua_State* L, const char* key, double value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void setString(lua_State* L, const char* key, const char* value) {
    lua_pushstring(L, key);
    lua_pushstring(L, value);
    lua_rawset(L, -3);
}

// Sets x, y, prevX and prevY of the table on top from the touch, in GL coordinates.
void setLocation(lua_State* L, Touch* touch) {
    Director* director = Director::getInstance();
    Vec2 point = director->convertToGL(touch->getLocationInView());
    Vec2 previous = director->convertToGL(touch->getPreviousLocationInView());
    setNumber(L, "x", point.x);
    setNumber(L, "y", point.y);
    setNumber(L, "prevX", previous.x);
    setNumber(L, "prevY", previous.y);
}

// Pushes "cc.Node".EventDispatcher and the node's userdata; false (stack
// emptied) when the node has no userdata.
bool pushDispatcherAndNode(lua_State* L, Node* node) {
    luaL_getmetatable(L, "cc.Node");
    if (!lua_istable(L, -1)) {
        lua_settop(L, 0);
        return false;
    }
    lua_pushstring(L, "EventDispatcher");
    lua_rawget(L, -2);
    lua_pushstring(L, "tolua_ubox");
    // The ubox table is looked up in the cc.Node metatable first, and in the registry only when
    // that field is nil.
    lua_rawget(L, -3);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (!lua_istable(L, -1)) {
        lua_settop(L, 0);
        return false;
    }
    // Userdata hold the object's Ref address.
    lua_pushlightuserdata(L, static_cast<Ref*>(node));
    // The lookup key is the Ref* address. The static_cast adjusts the pointer if Ref is not at the
    // start of Node, and a nil result means the node has no script object.
    lua_rawget(L, -2);
    // Once the ubox table is removed, the stack holds the metatable, the dispatcher and the
    // userdata; the metatable stays underneath until the stack is cleaned.
    lua_remove(L, -2);
    if (lua_isnil(L, -1)) {
        lua_settop(L, 0);
        return false;
    }
    return true;
}

// Cleans the stack, then pushes the dispatcher, the node, the argument count code for `phase` and
// an event table carrying name, mode and phase, left on top for the caller's own fields. False,
// with the stack clean, when the event cannot be delivered.
bool beginTouchEvent(LuaStack* stack, Node* node, const char* name, int mode, int phase) {
    lua_State* L = stack->getLuaState();
    // Cleaning first leaves nothing under the pushes that follow. A null name, from an unknown
    // event index, is refused before any lookup.
    stack->clean();
    if (!name || !pushDispatcherAndNode(L, node)) {
        stack->clean();
        return false;
    }
    // The capture phase pushes 3 and the target phase 2. This code and the event table are the two
    // values that follow the node.
    lua_pushinteger(L, phase == 0 ? 3 : 2);
    lua_newtable(L);
    setString(L, "name", name);
    setNumber(L, "mode", mode);
    setString(L, "phase", phase == 0 ? "capturing" : "targeting");
    return true;
}

// Calls the dispatcher with what beginTouchEvent pushed; true when the script answered 1.
bool finishTouchEvent(LuaStack* stack) {
    // executeFunction(3) calls the dispatcher with the node, the code and the event table; any
    // answer other than 1 reads as not handled.
    int ret = stack->executeFunction(3);
    stack->clean();
    return ret == 1;
}

} // namespace

LuaEventNode* LuaEventNode::create(Node* node) {
    // With nothrow, allocation failure returns null; otherwise the new node is autoreleased before
    // it is returned.
    auto* eventNode = new (std::nothrow) LuaEventNode(node);
    if (eventNode) {
        eventNode->autorelease();
    }
    return eventNode;
}

LuaEventNode* LuaEventNode::getParent() {
    if (!_node || !LuaNodeManager::exists()) {
        return nullptr;
    }
    // The walk starts at the parent, so the node's own event node is never returned; the nearest
    // ancestor that has one wins.
    for (Node* ancestor = _node->getParent(); ancestor; ancestor = ancestor->getParent()) {
        if (LuaEventNode* eventNode = LuaNodeManager::getInstance()->getLuaNodeByNode(ancestor, false)) {
            return eventNode;
        }
    }
    return nullptr;
}

bool LuaEventNode::isVisible() const {
    if (!_node) {
        return false;
    }
    // A node is visible only when it and every ancestor are. For example, a visible node under an
    // invisible grandparent counts as not visible.
    for (const Node* node = _node; node; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

bool LuaEventNode::isRunning() const { return _node && _node->isRunning(); }

void LuaEventNode::registerWithTouchDispatcher() {
    if (LuaTouchEventManager* manager = LuaTouchEventManager::getInstance()) {
        manager->addTouchableNode(this);
    }
}

void LuaEventNode::unregisterWithTouchDispatcher() {
    if (LuaTouchEventManager::exists()) {
        LuaTouchEventManager::getInstance()->removeTouchableNode(this);
    }
}

// This answers false after detachNode, even while _touchEnabled is still set.
bool LuaEventNode::isTouchEnabled() const { return _node && _touchEnabled; }

void LuaEventNode::setLuaTouchEnabled(bool enabled) {
    // Equal values return early, so enabling twice does not add the node to the manager twice.
    if (_touchEnabled == enabled) {
        return;
    }
    _touchEnabled = enabled;
    if (enabled) {
        registerWithTouchDispatcher();
    } else {
        unregisterWithTouchDispatcher();
    }
}

void LuaEventNode::setTouchMode(int mode) {
    if (_touchMode == mode) {
        return;
    }
    _touchMode = mode;
    // Only an enabled node is re-added. A disabled node just keeps the new mode until it is next
    // registered.
    if (_touchEnabled) {
        // Keeps this node alive while it leaves and rejoins the list.
        retain();
        unregisterWithTouchDispatcher();
        registerWithTouchDispatcher();
        release();
    }
}

void LuaEventNode::detachNode() {
    // The old pointer is kept in _nodeDetached. With _node null, the handlers, isRunning,
    // isTouchEnabled and getParent all answer false or null.
    _nodeDetached = _node;
    _node = nullptr;
}

// The capture callbacks return the script's answer; their LuaEventNode argument is not used.
bool LuaEventNode::ccTouchCaptureBegan(Touch* touch, LuaEventNode*) { return executeScriptTouchHandler(0, touch, 0); }
bool LuaEventNode::ccTouchCaptureMoved(Touch* touch, LuaEventNode*) { return executeScriptTouchHandler(1, touch, 0); }
bool LuaEventNode::ccTouchCaptureEnded(Touch* touch, LuaEventNode*) { return executeScriptTouchHandler(2, touch, 0); }
bool LuaEventNode::ccTouchCaptureCancelled(Touch* touch, LuaEventNode*) {
    return executeScriptTouchHandler(3, touch, 0);
}

void LuaEventNode::ccTouchesCaptureBegan(const std::vector<Touch*>& touches, LuaEventNode*) {
    executeScriptTouchHandler(0, touches, 0);
}
void LuaEventNode::ccTouchesCaptureMoved(const std::vector<Touch*>& touches, LuaEventNode*) {
    executeScriptTouchHandler(1, touches, 0);
}
void LuaEventNode::ccTouchesCaptureEnded(const std::vector<Touch*>& touches, LuaEventNode*) {
    executeScriptTouchHandler(2, touches, 0);
}
void LuaEventNode::ccTouchesCaptureCancelled(const std::vector<Touch*>& touches, LuaEventNode*) {
    executeScriptTouchHandler(3, touches, 0);
}
void LuaEventNode::ccTouchesCaptureAdded(const std::vector<Touch*>& touches, LuaEventNode*) {
    executeScriptTouchHandler(4, touches, 0);
}
void LuaEventNode::ccTouchesCaptureRemoved(const std::vector<Touch*>& touches, LuaEventNode*) {
    executeScriptTouchHandler(5, touches, 0);
}

bool LuaEventNode::ccTouchBegan(Touch* touch, Event*) {
    // The target phase always claims the touch, whatever the script answers.
    executeScriptTouchHandler(0, touch, 1);
    return true;
}
// The other target callbacks return void, so the script's answer to them is dropped.
void LuaEventNode::ccTouchMoved(Touch* touch, Event*) { executeScriptTouchHandler(1, touch, 1); }
void LuaEventNode::ccTouchEnded(Touch* touch, Event*) { executeScriptTouchHandler(2, touch, 1); }
void LuaEventNode::ccTouchCancelled(Touch* touch, Event*) { executeScriptTouchHandler(3, touch, 1); }

void LuaEventNode::ccTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    executeScriptTouchHandler(0, touches, 1);
}
void LuaEventNode::ccTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    executeScriptTouchHandler(1, touches, 1);
}
void LuaEventNode::ccTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    executeScriptTouchHandler(2, touches, 1);
}
void LuaEventNode::ccTouchesCancelled(const std::vector<Touch*>& touches, Event*) {
    executeScriptTouchHandler(3, touches, 1);
}
void LuaEventNode::ccTouchesAdded(const std::vector<Touch*>& touches, Event*) {
    executeScriptTouchHandler(4, touches, 1);
}
void LuaEventNode::ccTouchesRemoved(const std::vector<Touch*>& touches, Event*) {
    executeScriptTouchHandler(5, touches, 1);
}

bool LuaEventNode::executeScriptTouchHandler(int eventType, Touch* touch, int phase) {
    // A node with _luaID 0, or a null touch, sends nothing and answers false.
    if (!_node || _node->_luaID == 0 || !touch) {
        return false;
    }
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    // One entry into the script state, the event table's pushes included.
    return stack->enter([&] {
        // A single touch is sent in ONE_BY_ONE mode and only knows the first four names. enter's
        // result is 1 only when the dispatcher answered 1.
        if (!beginTouchEvent(stack, _node, eventName(eventType, false), ONE_BY_ONE, phase)) {
            return 0;
        }
        setLocation(stack->getLuaState(), touch);
        return finishTouchEvent(stack) ? 1 : 0;
    }) == 1;
}

bool LuaEventNode::executeScriptTouchHandler(int eventType, const std::vector<Touch*>& touches, int phase) {
    // An empty touches vector still sends the event, with an empty points table.
    if (!_node || _node->_luaID == 0) {
        return false;
    }
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    return stack->enter([&] {
        if (!beginTouchEvent(stack, _node, eventName(eventType, true), ALL_AT_ONCE, phase)) {
            return 0;
        }
        lua_State* L = stack->getLuaState();
        lua_pushstring(L, "points");
        lua_newtable(L);
        for (Touch* touch : touches) {
            char id[16];
            // Sixteen bytes hold any int in decimal with its sign and terminator. The same string
            // serves as the key and as the id field.
            std::snprintf(id, sizeof(id), "%d", touch->getID());
            lua_pushstring(L, id);
            lua_newtable(L);
            // setString and setLocation write into the per-touch table on top. The rawset then
            // stores it in points under its id, so of two touches with the same ID only the later
            // remains.
            setString(L, "id", id);
            setLocation(L, touch);
            lua_rawset(L, -3);
        }
        // This stores the points table in the event table under "points", leaving the event table
        // on top for the dispatcher call.
        lua_rawset(L, -3);
        return finishTouchEvent(stack) ? 1 : 0;
    }) == 1;
}

} // namespace kiln
