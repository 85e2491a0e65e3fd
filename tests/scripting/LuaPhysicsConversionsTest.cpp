/*
 * Checks the physics conversions that build and read Lua tables for materials, ray-cast info and
 * contact data. SetUp declares a shape class and a box subclass, but only maps BoxShape, so a
 * plain Shape falls back to the base name. check() pops the top value into the global "value" and
 * asserts a Lua condition on it, which keeps each push balanced against TearDown's empty-stack
 * check.
 */
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "core/AutoreleasePool.h"
#include "core/ScriptEngineManager.h"
#include "core/math/Vec2.h"
#include "scripting/lua-bindings/manual/cc/LuaPhysicsConversions.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "support/LuaTestState.h"

namespace kiln {
namespace {

// Records shaped as the physics engine's.
struct Material {
    // Every field starts at 9, so a field the read overwrites or leaves alone can be told apart.
    float density = 9;
    float restitution = 9;
    float friction = 9;
};
class Shape : public Ref {};
class BoxShape : public Shape {};
struct RayCastInfo {
    Shape* shape = nullptr;
    Vec2 start, end, contact, normal;
    float fraction = 0;
    void* data = nullptr;
};
struct ContactData {
    static const int POINT_MAX = 4;
    Vec2 points[POINT_MAX];
    int count = 0;
    Vec2 normal;
};

class LuaPhysicsConversionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        test::registerTestLuaTypes(L);
        tolua_usertype(L, "cc.PhysicsShape");
        tolua_usertype(L, "cc.PhysicsShapeBox");
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_module(L, "cc", 0);
        tolua_beginmodule(L, "cc");
        tolua_cclass(L, "PhysicsShape", "cc.PhysicsShape", "cc.Ref", nullptr);
        tolua_cclass(L, "PhysicsShapeBox", "cc.PhysicsShapeBox", "cc.PhysicsShape", nullptr);
        tolua_endmodule(L);
        tolua_endmodule(L);
        registerLuaType<BoxShape>("PhysicsShapeBox", "cc.PhysicsShapeBox");
    }
    void TearDown() override {
        EXPECT_EQ(0, lua_gettop(L));
        g_luaType.erase(typeid(BoxShape).name());
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }
    void check(const std::string& condition) {
        lua_setglobal(L, "value");
        // The long-bracket message repeats the condition, so a failed assert names what failed.
        test::runLua(L, "assert(" + condition + ", [[failed: " + condition + "]])");
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaPhysicsConversionsTest, MaterialsRoundTrip) {
    Material material;
    // friction is given as the string '0.5' and still reads as 0.5; restitution is absent and
    // reads as 0, replacing the 9.
    test::runLua(L, "material = {density = 2, friction = '0.5'}");
    lua_getglobal(L, "material");
    EXPECT_TRUE(luaval_to_physics_material(L, -1, &material));
    EXPECT_EQ(2.0f, material.density);
    EXPECT_EQ(0.0f, material.restitution);
    EXPECT_EQ(0.5f, material.friction);
    lua_pop(L, 1);
    lua_pushnumber(L, 1);
    Material untouched;
    // A non-table fails and leaves all three 9s in place.
    EXPECT_FALSE(luaval_to_physics_material(L, -1, &untouched));
    EXPECT_EQ(9.0f, untouched.density);
    lua_pop(L, 1);
    physics_material_to_luaval(L, material);
    check("value.density == 2 and value.restitution == 0 and value.friction == 0.5");
}

TEST_F(LuaPhysicsConversionsTest, RayCastInfoCarriesTheShapeUnderItsType) {
    RayCastInfo info;
    info.start = Vec2(1, 2);
    info.end = Vec2(3, 4);
    info.fraction = 0.25f;
    physics_raycastinfo_to_luaval(L, info);
    // A null shape becomes nil, and the end point is stored under the key "ended".
    check("value.shape == nil and value.ended.x == 3 and value.start.y == 2 and value.fraction == 0.25");

    auto* box = new BoxShape();
    // Shape has no registry entry, so it is tagged "cc.PhysicsShape".
    auto* plain = new Shape();
    info.shape = box;
    physics_raycastinfo_to_luaval(L, info);
    lua_getfield(L, -1, "shape");
    tolua_typename(L, -1);
    EXPECT_STREQ("cc.PhysicsShapeBox", lua_tostring(L, -1));
    // Pops the type name, the shape and the info table.
    lua_pop(L, 3);
    info.shape = plain;
    physics_raycastinfo_to_luaval(L, info);
    lua_getfield(L, -1, "shape");
    tolua_typename(L, -1);
    EXPECT_STREQ("cc.PhysicsShape", lua_tostring(L, -1));
    lua_pop(L, 3);
    box->release();
    plain->release();
}

TEST_F(LuaPhysicsConversionsTest, ContactDataListsThePointsInUse) {
    // A null pointer pushes nil.
    physics_contactdata_to_luaval<ContactData>(L, nullptr);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);

    ContactData data;
    data.points[0] = Vec2(1, 1);
    data.points[1] = Vec2(2, 2);
    data.normal = Vec2(0, 1);
    struct Case {
        int count;
        int expected;
    };
    // The listed points follow count clamped to 0..POINT_MAX: 2 stays 2, 0 stays 0, 9 becomes 4,
    // and -1 becomes 0.
    for (Case c : {Case{2, 2}, Case{0, 0}, Case{9, 4}, Case{-1, 0}}) {
        data.count = c.count;
        physics_contactdata_to_luaval(L, &data);
        check("#value.points == " + std::to_string(c.expected) + " and value.POINT_MAX == 4 and value.normal.y == 1");
    }
}

} // namespace
} // namespace kiln
