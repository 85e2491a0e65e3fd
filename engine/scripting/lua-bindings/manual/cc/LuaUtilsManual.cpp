// The utils module inside "cc" (screen capture, child search) and the global
// math functions.
#include <string>
#include <vector>

#include "core/EngineUtils.h"
#include "core/math/KilnMath.h"
#include "director/ScreenCapture.h"
#include "scene/Node.h"
#include "scene/NodeUtils.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"

namespace {

using kiln::Mat4;
using kiln::Quaternion;
using kiln::Vec3;
using kiln::Vec4;

// captureScreen(function, fileName): the function is called once with the
// success flag and the output path after the frame is drawn, then released.
int captureScreen(lua_State* L) {
    // Index 1 is the utils table itself. A handler of 0 means no function was referenced, and the
    // callback below then returns at once without releasing anything.
    int handler = toluafix_ref_function(L, 2, 0);
    std::string fileName = kiln::bind::textOrEmpty(L, 3);
    kiln::utils::captureScreen(
        [handler](bool succeeded, const std::string& outputFile) {
            if (!handler) {
                return;
            }
            auto* stack = kiln::LuaEngine::getInstance()->getLuaStack();
            // The two values pushed here become the handler's two arguments, which matches the
            // count passed to executeFunctionByHandler.
            stack->enter([&] {
                stack->pushBoolean(succeeded);
                stack->pushString(outputFile.c_str());
                return stack->executeFunctionByHandler(handler, 2);
            });
            // The handler is released after the call whatever it returned, so a capture runs the
            // function at most once and the reference is not kept.
            kiln::LuaEngine::getInstance()->removeScriptHandler(handler);
        },
        fileName);
    return 0;
}

// findChildren(node, name): every node the name matches, as an array.
int findChildren(lua_State* L) {
    return kiln::bind::run(L, "findChildren", [&](kiln::bind::BindError& err) -> int {
        kiln::Node* node = nullptr;
        // Index 1 is the utils table. A non-userdata argument never reaches the cc.Node check and
        // leaves node null, the same as a userdata that fails it.
        if (lua_isuserdata(L, 2) && !kiln::bind::arg(L, 2, &node, "cc.Node")) {
            node = nullptr;  // another class, or a node that is gone (raised as such)
        }
        if (!node) {
            // Not a live node: nothing to search.
            lua_newtable(L);
            return 1;
        }
        // The search finishes before anything is pushed, so the result table is built from a
        // complete list.
        std::vector<kiln::Node*> found = kiln::utils::findChildren(*node, kiln::bind::textOrEmpty(L, 3));
        // The list is alive while the nodes go in: a guarded push.
        return kiln::bind::resultBy<true>(L, err, [&](lua_State* s) {
            // The array part is sized to the match count, and entries go in 1-based in match
            // order, so two matches land at t[1] and t[2].
            lua_createtable(s, static_cast<int>(found.size()), 0);
            int index = 1;
            for (kiln::Node* child : found) {
                kiln::bind::pushObject<kiln::Node>(s, "cc.Node", child);
                lua_rawseti(s, -2, index++);
            }
        });
    });
}

int mat4GetInversed(lua_State* L) {
    Mat4 m;
    // The call needs exactly one argument that converts to a matrix; otherwise it returns no
    // values, which Lua reads as nil.
    if (lua_gettop(L) != 1 || !luaval_to_mat4(L, 1, &m)) {
        return 0;
    }
    mat4_to_luaval(L, m.getInversed());
    return 1;
}

int mat4TransformVector(lua_State* L) {
    Mat4 m;
    int argc = lua_gettop(L);
    // Six arguments are the matrix, then x, y, z and w as numbers (a missing number reads as 0),
    // then a Vec3 that must convert before the result goes into it and is returned.
    if (argc == 6) {
        Vec3 destination;
        if (!luaval_to_mat4(L, 1, &m) || !luaval_to_vec3(L, 6, &destination)) {
            return 0;
        }
        m.transformVector(static_cast<float>(tolua_tonumber(L, 2, 0)), static_cast<float>(tolua_tonumber(L, 3, 0)),
                          static_cast<float>(tolua_tonumber(L, 4, 0)), static_cast<float>(tolua_tonumber(L, 5, 0)),
                          &destination);
        vec3_to_luaval(L, destination);
        return 1;
    }
    // Three arguments are the matrix, a Vec4 to transform and a Vec4 destination; all three must
    // convert before anything is computed.
    if (argc == 3) {
        Vec4 vector;
        Vec4 destination;
        if (!luaval_to_mat4(L, 1, &m) || !luaval_to_vec4(L, 2, &vector) || !luaval_to_vec4(L, 3, &destination)) {
            return 0;
        }
        m.transformVector(vector, &destination);
        vec4_to_luaval(L, destination);
        return 1;
    }
    return 0;
}

int mat4Decompose(lua_State* L) {
    Mat4 m;
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    // The three output arguments must be present and convertible even though decompose writes into
    // them. The results come back as three values: scale, rotation, translation.
    if (lua_gettop(L) != 4 || !luaval_to_mat4(L, 1, &m) || !luaval_to_vec3(L, 2, &scale) ||
        !luaval_to_quaternion(L, 3, &rotation) || !luaval_to_vec3(L, 4, &translation)) {
        return 0;
    }
    m.decompose(&scale, &rotation, &translation);
    vec3_to_luaval(L, scale);
    quaternion_to_luaval(L, rotation);
    vec3_to_luaval(L, translation);
    return 3;
}

int vec3Cross(lua_State* L) {
    int argc = lua_gettop(L);
    Vec3 a;
    Vec3 b;
    // Two vectors are required. A third is optional, but when given it must also convert, or the
    // call returns nothing.
    if ((argc != 2 && argc != 3) || !luaval_to_vec3(L, 1, &a) || !luaval_to_vec3(L, 2, &b)) {
        return 0;
    }
    Vec3 destination;
    if (argc == 3 && !luaval_to_vec3(L, 3, &destination)) {
        return 0;
    }
    Vec3::cross(a, b, &destination);
    vec3_to_luaval(L, destination);
    return 1;
}

} // namespace

// Both registrars put the stack back to its entry height, so callers see no net pushes; a null
// state registers nothing.
int register_all_kiln_module_manual(lua_State* L) {
    if (!L) {
        return 0;
    }
    int top = lua_gettop(L);
    tolua_open(L);
    // The globals table becomes tolua's current module, so cc and then cc.utils are created under
    // it.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    tolua_module(L, "utils", 0);
    tolua_beginmodule(L, "utils");
    kiln::bind::function(L, "captureScreen", captureScreen);
    kiln::bind::function(L, "findChildren", findChildren);
    tolua_endmodule(L);
    tolua_endmodule(L);
    lua_settop(L, top);
    return 0;
}

int register_all_kiln_math_manual(lua_State* L) {
    if (!L) {
        return 0;
    }
    int top = lua_gettop(L);
    tolua_open(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    // A null module name registers into the globals table itself, so the math helpers become plain
    // globals such as mat4_decompose.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    kiln::bind::function(L, "mat4_getInversed", mat4GetInversed);
    kiln::bind::function(L, "mat4_transformVector", mat4TransformVector);
    kiln::bind::function(L, "mat4_decompose", mat4Decompose);
    kiln::bind::function(L, "vec3_cross", vec3Cross);
    tolua_endmodule(L);
    lua_settop(L, top);
    return 0;
}
