// Registration of the generated "cc" module and of the hand-written additions
// on bare Lua states: where the module lands, the type maps, and additions
// skipping class tables that are not there.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "scene/Layer.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace kiln {
namespace {

// A bare Lua state with the standard libraries and the tolua fix tables opened, but no engine
// module registered; each test owns one, and the destructor closes it. Copying is deleted because
// two copies would close the same L twice.
class BareState {
public:
    BareState() : L(luaL_newstate()) {
        luaL_openlibs(L);
        toluafix_open(L);
    }
    ~BareState() { lua_close(L); }
    BareState(const BareState&) = delete;
    BareState& operator=(const BareState&) = delete;

    // Runs a chunk answering one string (or "error: ...").
    std::string eval(const std::string& code) {
        // On a load or run error the message is the only value the chunk leaves on top. It is
        // popped so the stack stays as the test left it.
        if (luaL_dostring(L, code.c_str()) != 0) {
            std::string message = std::string("error: ") + lua_tostring(L, -1);
            lua_pop(L, 1);
            return message;
        }
        // Only the top value is read. lua_isstring is also true for numbers, so a numeric result
        // comes back as its text. lua_settop(L, 0) then clears the whole stack, so tests pop their
        // own values before calling eval.
        std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
        lua_settop(L, 0);
        return result;
    }

    lua_State* L;
};

TEST(LuaRegistrationTest, ModuleLandsInTheTableOnTopAndLeavesTheStackAsFound) {
    BareState state;
    lua_State* L = state.L;
    lua_newtable(L);
    // The height is taken with the plain table already pushed. Registration must write into
    // whatever table is on top and leave exactly that height.
    int top = lua_gettop(L);
    EXPECT_EQ(register_all_kiln(L), 1);
    EXPECT_EQ(lua_gettop(L), top);
    lua_getfield(L, -1, "cc");
    EXPECT_TRUE(lua_istable(L, -1)) << "cc inside the table on top";
    // This pops both the cc field and the plain table, so the eval below runs on an empty stack.
    lua_pop(L, 2);
    EXPECT_EQ(state.eval("return type(cc)"), "nil") << "not in the globals";

    // With the globals on top, cc is a global; a second run reuses it.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    register_all_kiln(L);
    // The marker only survives the second registration if that registration reuses the existing
    // global cc table instead of replacing it.
    state.eval("cc.marker = 'kept'");
    register_all_kiln(L);
    lua_pop(L, 1);
    EXPECT_EQ(state.eval("return cc.marker"), "kept");
    EXPECT_EQ(state.eval("return type(cc.Node.addChild)"), "function");
    // A null state registers nothing and answers 0.
    EXPECT_EQ(register_all_kiln(nullptr), 0);
}

TEST(LuaRegistrationTest, TypeMapsNameEveryRegisteredClass) {
    BareState state;
    lua_pushvalue(state.L, LUA_GLOBALSINDEX);
    register_all_kiln(state.L);
    lua_pop(state.L, 1);
    // g_luaType is keyed by the typeid name and g_typeCast by the bare class name. For each class,
    // both must give the same "cc." Lua type.
    struct Row {
        const char* typeidName;
        const char* className;
        const char* luaType;
    };
    const Row rows[] = {
        {typeid(Node).name(), "Node", "cc.Node"},
        {typeid(Sprite).name(), "Sprite", "cc.Sprite"},
        {typeid(Layer).name(), "Layer", "cc.Layer"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(g_luaType[row.typeidName], row.luaType) << row.className;
        EXPECT_EQ(g_typeCast[row.className], row.luaType) << row.className;
    }
    // Every class the manifest names has its table.
    for (const char* const* p = bind::bindingManifest("cc"); p[0]; p += 2) {
        // The manifest is a flat list of {type, name} pairs, ended by a null type. Entries whose
        // name is empty are treated here as classes, and each of those must have a table.
        if (p[1][0] == '\0') {
            EXPECT_TRUE(bind::pushClassTable(state.L, p[0])) << p[0];
            lua_settop(state.L, 0);
        }
    }
}

TEST(LuaRegistrationTest, AdditionsSkipMissingClassTablesAndServeTheOthers) {
    BareState state;
    lua_State* L = state.L;
    tolua_open(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    // An empty function list holding only the terminator, so the two tables get no entries of
    // their own.
    static const luaL_Reg none[] = {{nullptr, nullptr}};
    // Ref is given an empty base, and Node is given cc.Ref as its base. No other class table
    // exists in this cc.
    bind::registerClass(L, "Ref", "cc.Ref", "", none, typeid(Ref).name());
    bind::registerClass(L, "Node", "cc.Node", "cc.Ref", none, typeid(Node).name());
    tolua_endmodule(L);
    lua_pop(L, 1);

    int top = lua_gettop(L);
    // The hand-written additions answer 0 and keep the stack height, even when classes they extend
    // are absent.
    EXPECT_EQ(register_all_kiln_manual(L), 0);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(state.eval("return type(cc.Node.registerScriptHandler)"), "function");
    EXPECT_EQ(state.eval("return type(cc.Node.getPosition)"), "function");
    // The additions for a missing class are skipped rather than creating its table.
    EXPECT_EQ(state.eval("return type(cc.Layer)"), "nil") << "no cc.Layer table was made";
    EXPECT_EQ(register_all_kiln_manual(nullptr), 0);
}

TEST(LuaRegistrationTest, HandWrittenEntriesReplaceGeneratedOnes) {
    BareState state;
    lua_pushvalue(state.L, LUA_GLOBALSINDEX);
    register_all_kiln(state.L);
    lua_pop(state.L, 1);
    // The generated entry, kept as a Lua value (debug builds register
    // functions wrapped, so C function pointers do not tell them apart).
    ASSERT_TRUE(bind::pushClassTable(state.L, "cc.FileUtils"));
    // The generated function is kept as a Lua value under a global. The comparison below is done
    // in Lua, which works even when the functions are wrapped.
    lua_getfield(state.L, -1, "getStringFromFile");
    lua_setglobal(state.L, "generated");
    lua_pop(state.L, 1);

    register_all_kiln_manual(state.L);
    EXPECT_EQ(state.eval("return tostring(cc.FileUtils.getStringFromFile ~= generated)"), "true");
    EXPECT_EQ(state.eval("return type(cc.UserDefault.getInstance)"), "function");
}

// A class that is not reference counted: objects a script makes with "new"
// belong to Lua and die when Lua collects them.
struct PlainThing {
    // The number of PlainThing objects currently alive, across the whole test. The constructor
    // raises it and the destructor lowers it.
    static int alive;
    PlainThing() { ++alive; }
    ~PlainThing() { --alive; }
};
int PlainThing::alive = 0;

int newPlainThing(lua_State* L) { return bind::pushNew(L, bind::construct<PlainThing>(), "test.PlainThing"); }

TEST(LuaRegistrationTest, ObjectsOfPlainClassesMadeByNewAreCollectedByLua) {
    BareState state;
    lua_State* L = state.L;
    tolua_open(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_module(L, "test", 0);
    tolua_beginmodule(L, "test");
    static const luaL_Reg functions[] = {{"new", newPlainThing}, {nullptr, nullptr}};
    // The collector from collectorFor<PlainThing>() is what lets Lua's garbage collection destroy
    // objects made with new.
    bind::registerClass(L, "PlainThing", "test.PlainThing", "", functions, typeid(PlainThing).name(),
                        bind::collectorFor<PlainThing>());
    tolua_endmodule(L);
    lua_pop(L, 1);
    EXPECT_EQ(bind::collectorFor<Node>(), nullptr) << "reference-counted classes get no collector";

    EXPECT_EQ(state.eval("thing = test.PlainThing:new() return tolua.type(thing)"), "test.PlainThing");
    // new built exactly one object. Dropping the only reference and forcing a full collection must
    // bring the count back to 0.
    EXPECT_EQ(PlainThing::alive, 1);
    state.eval("thing = nil collectgarbage('collect') return ''");
    EXPECT_EQ(PlainThing::alive, 0);
}

} // namespace
} // namespace kiln
