// Script handlers and plain-number accessors of nodes and scenes.
#include <string>

#include "core/AffineTransform.h"
#include "core/Geometry.h"
#include "core/math/KilnMath.h"
#include "physics/PhysicsBody.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scripting/lua-bindings/manual/cc/LuaCoreManual.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"

namespace {

using kiln::Node;
using kiln::ScriptHandlerMgr;
using kiln::bind::BindError;
using kiln::bind::kCountInstance;
using kiln::bind::kCountManual;

// The class name passed to each node withSelf call below.
constexpr const char* kNode = "cc.Node";

using kiln::bind::withSelf;

// node:registerScriptHandler(fn) takes exactly one argument. The function becomes a handler id
// stored in ScriptHandlerMgr under NODE_EVENT for this node.
int registerScriptHandler(lua_State* L) {
    return withSelf<Node>(L, kNode, "tolua_kiln_Node_registerScriptHandler", [&](Node* node, int argc, BindError& err) {
        if (argc != 1) {
            return err.count("cc.Node:registerScriptHandler", argc, 1, kCountManual);
        }
        int handler = toluafix_ref_function(L, 2, 0);
        ScriptHandlerMgr::getInstance()->addObjectHandler(node, handler, ScriptHandlerMgr::HandlerType::NODE_EVENT);
        return 0;
    });
}

// node:unregisterScriptHandler() takes no arguments and drops the NODE_EVENT handler of this node.
int unregisterScriptHandler(lua_State* L) {
    return withSelf<Node>(L, kNode, "tolua_kiln_Node_unregisterScriptHandler", [&](Node* node, int argc, BindError& err) {
        if (argc != 0) {
            return err.count("cc.Node:unregisterScriptHandler", argc, 0, kCountManual);
        }
        ScriptHandlerMgr::getInstance()->removeObjectHandler(node, ScriptHandlerMgr::HandlerType::NODE_EVENT);
        return 0;
    });
}

// node:scheduleUpdateWithPriorityLua(fn, priority) takes two arguments: the function first, then
// the priority as a 32-bit int.
int scheduleUpdateWithPriorityLua(lua_State* L) {
    return withSelf<Node>(L, kNode, "tolua_Kiln_Node_scheduleUpdateWithPriorityLua", [&](Node* node, int argc, BindError& err) {
        if (argc != 2) {
            return err.count("cc.Node:scheduleUpdateWithPriorityLua", argc, 2, kCountManual);
        }
        // The priority is read before the function is referenced, so a refused
        // priority leaves no handler id behind.
        int priority = 0;
        if (!luaval_to_int32(L, 3, &priority)) {
            // A priority that does not convert returns no values and schedules nothing.
            return 0;
        }
        int handler = toluafix_ref_function(L, 2, 0);
        node->scheduleUpdateWithPriorityLua(handler, priority);
        return 0;
    });
}

int unscheduleUpdate(lua_State* L) {
    return withSelf<Node>(L, kNode, "tolua_kiln_Node_unscheduleUpdate", [&](Node* node, int argc, BindError& err) {
        if (argc != 0) {
            return err.count("cc.Node:unscheduleUpdate", argc, 0, kCountManual);
        }
        node->unscheduleUpdate();
        return 0;
    });
}

// node:getPosition() returns x and y as two numbers. Up to two optional arguments seed x and y (0
// when absent) before getPosition receives their addresses.
int getPosition(lua_State* L) {
    return withSelf<Node>(L, kNode, "tolua_kiln_Node_getPosition", [&](Node* node, int argc, BindError& err) {
        if (argc > 2) {
            return err.count("cc.Node:getPosition", argc, 0,
                             "%s function in Node has wrong number of arguments: %d, was expecting %d\n");
        }
        auto x = static_cast<float>(tolua_tonumber(L, 2, 0));
        auto y = static_cast<float>(tolua_tonumber(L, 3, 0));
        node->getPosition(&x, &y);
        lua_pushnumber(L, x);
        lua_pushnumber(L, y);
        return 2;
    });
}

// Accepts node:setContentSize(w, h) or node:setContentSize(size); setContentSize(100, 50) builds
// Size(100, 50). A value that does not convert is skipped without error, and any other count
// reports 1 as expected.
int setContentSize(lua_State* L) {
    return withSelf<Node>(L, kNode, "tolua_kiln_Node_setContentSize", [&](Node* node, int argc, BindError& err) {
        if (argc == 2) {
            double w = 0;
            double h = 0;
            if (luaval_to_number(L, 2, &w) && luaval_to_number(L, 3, &h)) {
                node->setContentSize(kiln::Size(static_cast<float>(w), static_cast<float>(h)));
            }
            return 0;
        }
        if (argc == 1) {
            kiln::Size size;
            if (luaval_to_size(L, 2, &size)) {
                node->setContentSize(size);
            }
            return 0;
        }
        return err.count("cc.Node:setContentSize", argc, 1, kCountInstance);
    });
}

// Mirrors setContentSize: setAnchorPoint(0.5, 0) builds Vec2(0.5, 0), a single argument is read as
// a Vec2, and a failed conversion changes nothing.
int setAnchorPoint(lua_State* L) {
    return withSelf<Node>(L, kNode, "tolua_kiln_Node_setAnchorPoint", [&](Node* node, int argc, BindError& err) {
        if (argc == 2) {
            double x = 0;
            double y = 0;
            if (luaval_to_number(L, 2, &x) && luaval_to_number(L, 3, &y)) {
                node->setAnchorPoint(kiln::Vec2(static_cast<float>(x), static_cast<float>(y)));
            }
            return 0;
        }
        if (argc == 1) {
            kiln::Vec2 point;
            if (luaval_to_vec2(L, 2, &point)) {
                node->setAnchorPoint(point);
            }
            return 0;
        }
        return err.count("cc.Node:setAnchorPoint", argc, 1, kCountInstance);
    });
}

// With one argument an affine transform is tried first, then a Mat4 passed by address. A value
// that is neither also reaches the count error, as does any count other than 1.
int setAdditionalTransform(lua_State* L) {
    return withSelf<Node>(L, kNode, "lua_kiln_Node_setAdditionalTransform", [&](Node* node, int argc, BindError& err) {
        if (argc == 1) {
            kiln::AffineTransform affine;
            if (luaval_to_affinetransform(L, 2, &affine)) {
                node->setAdditionalTransform(affine);
                return 0;
            }
            kiln::Mat4 matrix;
            if (luaval_to_mat4(L, 2, &matrix)) {
                node->setAdditionalTransform(&matrix);
                return 0;
            }
        }
        return err.count("cc.Node:setAdditionalTransform", argc, 1, kCountInstance);
    });
}

// node:enumerateChildren(name, fn) calls fn once for each child that enumerateChildren reports for
// name, pushing the child as cc.Node. Each call's result, compared with 0, is returned to
// enumerateChildren.
int enumerateChildren(lua_State* L) {
    return withSelf<Node>(L, kNode, "lua_kiln_Node_enumerateChildren", [&](Node* node, int argc, BindError& err) {
        if (argc != 2) {
            return err.count("enumerateChildren", argc, 2, kCountInstance);
        }
        // The handler is kept (a registry write) before any C++ object lives.
        int handler = toluafix_ref_function(L, 3, 0);
        std::string name = kiln::bind::textOrEmpty(L, 2);
        auto* stack = kiln::LuaEngine::getInstance()->getLuaStack();
        // The callback captures handler and stack by value, so it needs nothing else from this
        // binding.
        node->enumerateChildren(name, [handler, stack](Node* child) {
            // With handler id 0, each child gets false and no Lua call is made.
            if (!handler) {
                return false;
            }
            return stack->enter([&] {
                stack->pushObject(child, "cc.Node");
                return stack->executeFunctionByHandler(handler, 1);
            }) != 0;
        });
        // The handler is dropped once enumerateChildren has returned, so the id lives only for
        // this call.
        if (handler) {
            kiln::LuaEngine::getInstance()->removeScriptHandler(handler);
        }
        return 0;
    });
}

// One argument that converts as a body (nil included: the node's body goes)
// attaches it; anything else does nothing.
int setPhysicsBody(lua_State* L) {
    // The error slot is unused, so a wrong argument count is ignored without a message.
    return withSelf<Node>(L, kNode, "lua_kiln_Node_setPhysicsBody", [&](Node* node, int argc, BindError&) {
        kiln::PhysicsBody* body = nullptr;
        if (argc == 1 && luaval_to_object<kiln::PhysicsBody>(L, 2, "cc.PhysicsBody", &body)) {
            node->setPhysicsBody(body);
        }
        return 0;
    });
}

// node:removeFromPhysicsWorld() acts only with no arguments; with any argument the call does
// nothing.
int removeFromPhysicsWorld(lua_State* L) {
    return withSelf<Node>(L, kNode, "lua_kiln_Node_removeFromPhysicsWorld", [&](Node* node, int argc, BindError&) {
        if (argc == 0) {
            node->removeFromPhysicsWorld();
        }
        return 0;
    });
}

// Pushes a plain typed userdata, nil when the pointer is null or the type is
// not registered.
void pushPlain(lua_State* L, void* object, const char* type) {
    // pushClassTable serves only as a check that type is registered; the table it pushes is popped
    // before the userdata goes on the stack.
    if (object && kiln::bind::pushClassTable(L, type)) {
        lua_pop(L, 1);
        tolua_pushusertype(L, object, type);
    } else {
        lua_pushnil(L);
    }
}

// node:getPhysicsBody() with any argument returns no values instead of raising an error. Otherwise
// the body, possibly null, goes through pushObject.
int getPhysicsBody(lua_State* L) {
    return withSelf<Node>(L, kNode, "lua_kiln_Node_getPhysicsBody", [&](Node* node, int argc, BindError&) {
        if (argc != 0) {
            return 0;
        }
        kiln::bind::pushObject<kiln::PhysicsBody>(L, "cc.PhysicsBody", node->getPhysicsBody());
        return 1;
    });
}

// scene:getPhysicsWorld() pushes the world as plain userdata through pushPlain, or nil when the
// scene has none; with arguments it returns nothing.
int sceneGetPhysicsWorld(lua_State* L) {
    return withSelf<kiln::Scene>(L, "cc.Scene", "lua_kiln_Scene_getPhysicsWorld",
                                 [&](kiln::Scene* scene, int argc, BindError&) {
                                     if (argc != 0) {
                                         return 0;
                                     }
                                     pushPlain(L, scene->getPhysicsWorld(), "cc.PhysicsWorld");
                                     return 1;
                                 });
}

// Scene.createWithPhysics() does not use withSelf: it only checks that the stack holds exactly one
// value, the class table, and otherwise returns nothing.
int sceneCreateWithPhysics(lua_State* L) {
    if (lua_gettop(L) - 1 != 0) {
        return 0;
    }
    kiln::bind::pushObject<kiln::Scene>(L, "cc.Scene", kiln::Scene::createWithPhysics());
    return 1;
}

// The node functions, ending with the luaL_Reg null pair.
const luaL_Reg kNodeAdditions[] = {
    {"registerScriptHandler", registerScriptHandler},
    {"unregisterScriptHandler", unregisterScriptHandler},
    {"scheduleUpdateWithPriorityLua", scheduleUpdateWithPriorityLua},
    {"unscheduleUpdate", unscheduleUpdate},
    {"getPosition", getPosition},
    {"setContentSize", setContentSize},
    {"setAnchorPoint", setAnchorPoint},
    {"enumerateChildren", enumerateChildren},
    {"setAdditionalTransform", setAdditionalTransform},
    {"setPhysicsBody", setPhysicsBody},
    {"removeFromPhysicsWorld", removeFromPhysicsWorld},
    {"getPhysicsBody", getPhysicsBody},
    {nullptr, nullptr},
};

const luaL_Reg kSceneAdditions[] = {
    {"getPhysicsWorld", sceneGetPhysicsWorld},
    {"createWithPhysics", sceneCreateWithPhysics},
    {nullptr, nullptr},
};

} // namespace

namespace kiln::manual {

// The node functions join cc.Node, and the two scene functions join cc.Scene.
void registerNodeAdditions(lua_State* L) {
    bind::addFunctions(L, "cc.Node", kNodeAdditions);
    bind::addFunctions(L, "cc.Scene", kSceneAdditions);
}

} // namespace kiln::manual
