/*
 * Turns each draw visit of a GLNode into a queued renderer command whose callback calls the node's
 * script draw handler. draw re-initialises the node's single member command with the node's global
 * z order and queues it. When the renderer later runs that command, onDraw looks up the handler
 * and passes it a 16-number table of the transform plus the flags.
 */
#include "scripting/lua-bindings/manual/gl/GLNode.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "renderer/Renderer.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"

namespace kiln {

GLNode* GLNode::create() { return createAutoreleased(new (std::nothrow) GLNode(), &GLNode::init); }

void GLNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    _renderCmd.init(_globalZOrder);
    // The lambda copies transform and flags because the renderer runs the command after draw has
    // returned.
    _renderCmd.func = [this, transform, flags]() { onDraw(transform, flags); };
    renderer->addCommand(&_renderCmd);
}

void GLNode::onDraw(const Mat4& transform, uint32_t flags) {
    const int handler =
        ScriptHandlerMgr::getInstance()->getObjectHandler(this, ScriptHandlerMgr::HandlerType::GL_NODE_DRAW);
    if (handler == 0) {
        return;
    }
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack->getLuaState();
    // One entry: the table's allocation may run a finalizer that raises.
    stack->enter([&] {
        lua_newtable(L);
        for (int i = 0; i < 16; ++i) {
            stack->pushFloat(transform.m[i]);
            // Lua arrays start at 1, so m[0] is stored at key 1 and m[15] at key 16.
            lua_rawseti(L, -2, i + 1);
        }
        stack->pushInt(static_cast<int>(flags));
        // The 2 counts the arguments pushed above: the matrix table and the flags.
        return stack->executeFunctionByHandler(handler, 2);
    });
    stack->clean();
}

}  // namespace kiln
