// The hand-written physics additions on bare Lua states: world and joint
// handles cut in every state that holds them (and closed states left alone),
// the log lines of unreadable point tables, and registration into the table
// on top of the stack.
#include <gtest/gtest.h>

#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "core/AutoreleasePool.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsJoints.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "support/LogCapture.h"

namespace kiln {
namespace {

// A Lua state with the core and physics modules and the physics additions.
class PhysicsState {
public:
    PhysicsState() : L(luaL_newstate()) {
        luaL_openlibs(L);
        toluafix_open(L);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        register_all_kiln(L);
        register_all_kiln_physics(L);
        register_all_kiln_physics_manual(L);
        lua_settop(L, 0);
    }
    ~PhysicsState() { lua_close(L); }
    PhysicsState(const PhysicsState&) = delete;
    PhysicsState& operator=(const PhysicsState&) = delete;

    void setJoint(const char* name, PhysicsJoint* joint) {
        bind::pushObject<PhysicsJoint>(L, "cc.PhysicsJoint", joint);
        lua_setglobal(L, name);
    }

    // Runs a chunk answering one value as text (errors as "error: ...").
    std::string eval(const std::string& code) {
        if (luaL_dostring(L, code.c_str()) != 0) {
            std::string message = std::string("error: ") + lua_tostring(L, -1);
            lua_settop(L, 0);
            return message;
        }
        std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
        lua_settop(L, 0);
        return result;
    }

    lua_State* L;
};

class LuaPhysicsManualTest : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(LuaPhysicsManualTest, JointHandlesAreCutInEveryStateThatHoldsThemAndClosedStatesAreLeftAlone) {
    PhysicsBody* a = PhysicsBody::create();
    PhysicsBody* b = PhysicsBody::create();
    ASSERT_TRUE(a && b);
    PhysicsState first;
    auto second = std::make_unique<PhysicsState>();

    PhysicsJoint* joint = PhysicsJointPin::construct(a, b, Vec2::ZERO);
    ASSERT_NE(joint, nullptr);
    joint->setTag(5);
    first.setJoint("j", joint);
    second->setJoint("j", joint);
    EXPECT_EQ(first.eval("return tolua.type(j)"), "cc.PhysicsJointPin");
    EXPECT_EQ(second->eval("return j:getTag()"), "5");

    PhysicsJoint::destroy(joint);
    const std::string cut = "invalid 'self' in function 'lua_kiln_physics_PhysicsJoint_getTag'";
    EXPECT_NE(first.eval("return j:getTag()").find(cut), std::string::npos);
    EXPECT_NE(second->eval("return j:getTag()").find(cut), std::string::npos);
    EXPECT_EQ(first.eval("return tolua.type(j)"), "cc.PhysicsJointPin") << "the handle stays, empty";

    // A joint made at the same address later gets a handle of its own.
    PhysicsJoint* next = PhysicsJointMotor::construct(a, b, 2);
    ASSERT_NE(next, nullptr);
    first.setJoint("k", next);
    EXPECT_EQ(first.eval("return tostring(rawequal(j, k)) .. ' ' .. k:getRate()"), "false 2");

    // A closed state is no longer told: destroying the joint reaches only
    // the open one (the sanitizers would see a closed state touched).
    second->setJoint("k", next);
    second.reset();
    PhysicsJoint::destroy(next);
    EXPECT_NE(first.eval("return k:getRate()").find("invalid 'self'"), std::string::npos);
}

TEST_F(LuaPhysicsManualTest, PointTablesThatGiveNoPointsAreLoggedWithTheBindingsName) {
    PhysicsState state;
    struct Row {
        const char* code;
        const char* function;
    };
    const Row rows[] = {
        {"return cc.PhysicsBody:createPolygon({})", "lua_kiln_physics_PhysicsBody_createPolygon"},
        {"return cc.PhysicsShapeEdgeChain:create({ 5 })", "lua_kiln_physics_PhysicsShapeEdgeChain_create"},
        {"return cc.PhysicsShape:getPolyonCenter('x')", "lua_kiln_physics_PhysicsShape_getPolyonCenter"},
        {"return cc.PhysicsShapePolygon:calculateMoment(1, {})", "lua_kiln_physics_PhysicsShapePolygon_calculateMoment"},
    };
    for (const Row& row : rows) {
        test::LogCapture log;
        state.eval(row.code);
        ASSERT_EQ(log.lines().size(), 2u) << row.code;
        const std::string& first = log.lines()[0];
        EXPECT_EQ(first.rfind("lua: ERROR: File scripting/lua-bindings/manual/LuaPhysicsPoints.cpp: Line: ", 0), 0u)
            << first;
        EXPECT_NE(first.find(std::string("Function: ") + row.function), std::string::npos) << first;
        EXPECT_EQ(log.lines()[1].rfind("Invalid Native Object", 0), 0u);
    }
    test::LogCapture quiet;
    EXPECT_EQ(state.eval("return cc.PhysicsShapePolygon:calculateArea({ {x = 0, y = 0}, {x = 0, y = 2}, {x = 2, y = 0} })"),
              "2");
    EXPECT_TRUE(quiet.lines().empty()) << "a readable table logs nothing";
}

TEST_F(LuaPhysicsManualTest, AdditionsGoIntoTheTableOnTopAndSkipClassesThatAreNotRegistered) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    toluafix_open(L);
    // No physics module: the class tables are not there to fill.
    lua_newtable(L);
    EXPECT_EQ(register_all_kiln_physics_manual(L), 0);
    lua_getfield(L, -1, "PHYSICS_INFINITY");
    EXPECT_TRUE(lua_isnumber(L, -1) && lua_tonumber(L, -1) > 1e308);
    lua_pop(L, 2);
    lua_getglobal(L, "PHYSICS_INFINITY");
    EXPECT_TRUE(lua_isnil(L, -1)) << "not in the globals";
    lua_close(L);
}

} // namespace
} // namespace kiln
