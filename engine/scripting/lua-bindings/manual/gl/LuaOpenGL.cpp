// The GL node class, the cc.DrawPrimitives table and the "gl" module for
// scripts (the module's functions live in the area scripting/gl, the one part
// of scripting that calls GL).
#include <typeinfo>

#include "renderer/GLProgram.h"
#include "scripting/gl/LuaGLModule.h"
#include "scripting/lua-bindings/manual/gl/GLNode.h"
#include "scripting/lua-bindings/manual/gl/LuaDrawPrimitives.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace {

using kiln::GLNode;
using kiln::ScriptHandlerMgr;
using kiln::bind::BindError;
using kiln::bind::framed;

// One type name serves registration, the argument tests and pushObject, so they all refer to the
// same Lua type.
constexpr const char* kGLNode = "cc.GLNode";

int glNodeCreate(lua_State* L) {
    return framed(L, [&](BindError& err) -> int {
        tolua_Error test;
        // Position 1 must be the class table itself, as in cc.GLNode:create(), and nothing may
        // follow it.
        if (!tolua_isusertable(L, 1, kGLNode, 0, &test) || !tolua_isnoobj(L, 2, &test)) {
            return err.toluaError("#ferror in function 'create'.", test);
        }
        GLNode* node = GLNode::create();
        // A failed create returns zero results, so the script receives nil and no error is raised.
        if (!node) {
            return 0;
        }
        // The node is pushed under the cc.GLNode type, and the single return value is that
        // userdata.
        kiln::bind::pushObject<GLNode>(L, kGLNode, node);
        return 1;
    });
}

int glNodeSetShaderProgram(lua_State* L) {
    return framed(L, "lua_kiln_GLNode_setShaderProgram", [&](BindError& err) -> int {
        tolua_Error test;
        if (!tolua_isusertype(L, 1, kGLNode, 0, &test) || !tolua_isusertype(L, 2, "cc.GLProgram", 0, &test) ||
            !tolua_isnoobj(L, 3, &test)) {
            return err.toluaError("#ferror in function 'setShaderProgram'.", test);
        }
        auto* node = kiln::bind::self<GLNode>(L, kGLNode);
        if (!node) {
            return err.message("invalid 'self' in function 'setShaderProgram'");
        }
        kiln::GLProgram* program = nullptr;
        kiln::bind::arg(L, 2, &program, "cc.GLProgram");
        // The program is read before the node is changed, so a destroyed program leaves the node's
        // current program in place.
        if (kiln::bind::goneArgumentNotedHere(L)) {
            return 0;  // the frame raises it; the node keeps its program
        }
        node->setGLProgram(program);
        return 0;
    });
}

// The node, a script function, nothing more; a handler the node had is
// released and replaced. A destroyed node is refused like a wrong value.
int glNodeRegisterScriptDrawHandler(lua_State* L) {
    return framed(L, [&](BindError& err) -> int {
        constexpr const char* literal = "#ferror in function 'registerScriptDrawHandler'.";
        tolua_Error test;
        if (!tolua_isusertype(L, 1, kGLNode, 0, &test) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &test) ||
            !tolua_isnoobj(L, 3, &test)) {
            return err.toluaError(literal, test);
        }
        auto* node = kiln::bind::self<GLNode>(L, kGLNode);
        if (!node) {
            return err.message("invalid 'self' in function 'registerScriptDrawHandler'");
        }
        // The function is stored as a reference whose id is registered under GL_NODE_DRAW.
        // GLNode::onDraw looks up the same handler kind and does nothing when it finds 0.
        const int handler = toluafix_ref_function(L, 2, 0);
        ScriptHandlerMgr::getInstance()->addObjectHandler(node, handler, ScriptHandlerMgr::HandlerType::GL_NODE_DRAW);
        return 0;
    });
}

int glNodeUnregisterScriptDrawHandler(lua_State* L) {
    return framed(L, [&](BindError& err) -> int {
        tolua_Error test;
        if (!tolua_isusertype(L, 1, kGLNode, 0, &test) || !tolua_isnoobj(L, 2, &test)) {
            return err.toluaError("#ferror in function 'unregisterScriptDrawHandler'.", test);
        }
        // A destroyed node is skipped silently here, whereas registering a handler on one raises
        // an error.
        if (auto* node = kiln::bind::self<GLNode>(L, kGLNode)) {
            ScriptHandlerMgr::getInstance()->removeObjectHandler(node, ScriptHandlerMgr::HandlerType::GL_NODE_DRAW);
        }
        return 0;
    });
}

// Only for a userdata a script handed to Lua's ownership; nodes made by
// "create" are reference counted and never reach it.
int tolua_collect_GLNode(lua_State* L) {
    // With a nullptr default, a value that is not a userdata yields null, and deleting null does
    // nothing.
    auto* node = static_cast<GLNode*>(tolua_tousertype(L, 1, nullptr));
    delete node;
    return 0;
}

// These functions are installed when the class is registered in tolua_opengl_open.
const luaL_Reg kGLNodeFunctions[] = {
    {"create", glNodeCreate},
    {"setShaderProgram", glNodeSetShaderProgram},
    {nullptr, nullptr},
};

// These functions are added to cc.GLNode separately, by register_glnode_manual.
const luaL_Reg kGLNodeAdditions[] = {
    {"registerScriptDrawHandler", glNodeRegisterScriptDrawHandler},
    {"unregisterScriptDrawHandler", glNodeUnregisterScriptDrawHandler},
    {nullptr, nullptr},
};

}  // namespace

int tolua_opengl_open(lua_State* L) {
    tolua_open(L);
    // The user type is declared first so that registerClass and the argument tests can refer to
    // it.
    tolua_usertype(L, kGLNode);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    // The class is registered as cc.GLNode with base cc.Node and tolua_collect_GLNode as its
    // collector.
    kiln::bind::registerClass(L, "GLNode", kGLNode, "cc.Node", kGLNodeFunctions, typeid(GLNode).name(),
                              tolua_collect_GLNode);
    // Registered while cc is open, so the functions appear as cc.DrawPrimitives.
    kiln::manual::registerDrawPrimitives(L);
    tolua_endmodule(L);
    // Called after tolua_endmodule, so the gl module is registered outside cc.
    kiln::luagl::registerGLModule(L);
    return 1;
}

int register_glnode_manual(lua_State* L) {
    // A null state returns 0 without registering anything.
    if (!L) {
        return 0;
    }
    kiln::bind::addFunctions(L, kGLNode, kGLNodeAdditions);
    return 1;
}
