// The 3D module's registration on bare Lua states: the generated classes
// come first, the hand-written additions land in their tables, and the type
// maps name every class.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "3d/AABB.h"
#include "3d/Animate3D.h"
#include "3d/Animation3D.h"
#include "3d/AttachNode.h"
#include "3d/BillBoard.h"
#include "3d/Mesh.h"
#include "3d/OBB.h"
#include "3d/Ray.h"
#include "3d/Skeleton3D.h"
#include "3d/Sprite3D.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace kiln {
namespace {

// Owns a fresh Lua state, apart from the engine's, with the standard libraries and tolua's fix
// tables. Copying is deleted so that the destructor closes each state exactly once.
class Bare3DState {
public:
    // withCore: the core module first, as every start-up registers it.
    explicit Bare3DState(bool withCore = true) : L(luaL_newstate()) {
        luaL_openlibs(L);
        toluafix_open(L);
        if (withCore) {
            // register_all_kiln takes the global table pushed on top. The pop returns the stack to
            // empty, so each test starts at top 0.
            lua_pushvalue(L, LUA_GLOBALSINDEX);
            register_all_kiln(L);
            lua_pop(L, 1);
        }
    }
    ~Bare3DState() { lua_close(L); }
    Bare3DState(const Bare3DState&) = delete;
    Bare3DState& operator=(const Bare3DState&) = delete;

    // Runs a chunk and returns its top result as text, "(not a string)" for other types, or
    // "error: " plus the message. On success the whole stack is cleared, but on failure only the
    // message is popped.
    std::string eval(const std::string& code) {
        if (luaL_dostring(L, code.c_str()) != 0) {
            std::string message = std::string("error: ") + lua_tostring(L, -1);
            lua_pop(L, 1);
            return message;
        }
        std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
        lua_settop(L, 0);
        return result;
    }

    lua_State* L;
};

TEST(Lua3DManualTest, GeneratedClassesFirstThenAdditionsThenValueClasses) {
    Bare3DState state;
    lua_pushinteger(state.L, 42);  // whatever the caller has on the stack stays
    EXPECT_EQ(register_kiln3d_module(state.L), 1);
    // A top of 1 holding 42 means the registration popped whatever it pushed and touched nothing
    // below it.
    ASSERT_EQ(lua_gettop(state.L), 1);
    EXPECT_EQ(lua_tointeger(state.L, 1), 42);
    lua_settop(state.L, 0);

    // The ten classes are the seven generated ones plus the value classes AABB, OBB and Ray. Each
    // must be a table under cc.
    for (const char* name : {"Animate3D", "Sprite3D", "AttachNode", "BillBoard", "Animation3D", "Skeleton3D",
                             "Mesh", "AABB", "OBB", "Ray"}) {
        EXPECT_EQ(state.eval(std::string("return type(cc.") + name + ")"), "table") << name;
    }
    // The additions sit in the generated table itself, beside its entries.
    EXPECT_EQ(state.eval("return type(rawget(cc.Sprite3D, 'setBlendFunc'))"), "function");
    EXPECT_EQ(state.eval("return type(rawget(cc.Sprite3D, 'getAABB'))"), "function");
    EXPECT_EQ(state.eval("return type(rawget(cc.Sprite3D, 'getMeshCount'))"), "function");
    // The generated class joined the core's tree.
    EXPECT_EQ(state.eval("return tostring(cc.Sprite3D.setPosition == cc.Node.setPosition)"), "true");
    // Looking up the method on BillBoard must reach the same function object that Sprite holds.
    EXPECT_EQ(state.eval("return tostring(cc.BillBoard.setTextureRect == cc.Sprite.setTextureRect)"), "true");

    // A second registration keeps the tables (and what scripts added).
    state.eval("rawset(cc.Sprite3D, 'marker', 'kept')");
    // This registers again into the same state. The rawset marker surviving shows the existing
    // cc.Sprite3D table is reused, not replaced, and the additions are still present in it.
    register_kiln3d_module(state.L);
    EXPECT_EQ(state.eval("return cc.Sprite3D.marker"), "kept");
    EXPECT_EQ(state.eval("return type(rawget(cc.Sprite3D, 'getAABB'))"), "function");
}

// Both maps are global rather than per state. g_luaType is keyed by the typeid name and g_typeCast
// by the plain class name, and each must map to "cc." plus the name.
TEST(Lua3DManualTest, TypeMapsNameEveryClass) {
    Bare3DState state;
    register_kiln3d_module(state.L);
    struct Row {
        const char* typeidName;
        const char* className;
        const char* luaType;
    };
    const Row rows[] = {
        {typeid(Animate3D).name(), "Animate3D", "cc.Animate3D"},
        {typeid(Sprite3D).name(), "Sprite3D", "cc.Sprite3D"},
        {typeid(AttachNode).name(), "AttachNode", "cc.AttachNode"},
        {typeid(BillBoard).name(), "BillBoard", "cc.BillBoard"},
        {typeid(Animation3D).name(), "Animation3D", "cc.Animation3D"},
        {typeid(Skeleton3D).name(), "Skeleton3D", "cc.Skeleton3D"},
        {typeid(Mesh).name(), "Mesh", "cc.Mesh"},
        {typeid(AABB).name(), "AABB", "cc.AABB"},
        {typeid(OBB).name(), "OBB", "cc.OBB"},
        {typeid(Ray).name(), "Ray", "cc.Ray"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(g_luaType[row.typeidName], row.luaType) << row.className;
        EXPECT_EQ(g_typeCast[row.className], row.luaType) << row.className;
    }
}

TEST(Lua3DManualTest, WithoutAGlobalTableNothingIsRegistered) {
    Bare3DState state;
    // Only the _G field is cleared. lua_getglobal still reads the state's globals table, so cc
    // from the core module stays reachable there while the 3D classes never arrive.
    state.eval("_G = nil");
    EXPECT_EQ(register_kiln3d_module(state.L), 1);
    EXPECT_EQ(lua_gettop(state.L), 0);
    lua_getglobal(state.L, "cc");
    lua_getfield(state.L, -1, "Sprite3D");
    EXPECT_TRUE(lua_isnil(state.L, -1)) << "no 3D class";
    lua_settop(state.L, 0);
    // A null state is refused with 0 instead of 1.
    EXPECT_EQ(register_all_kiln_3d(nullptr), 0);
}

} // namespace
} // namespace kiln
