// The widget kit's module on bare Lua states: what the generated entries do
// before the hand-written part replaces them, the short class names, the
// defaults that reach the engine (read back natively), and the ids the
// listeners keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <typeinfo>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "core/ScriptEngineManager.h"
#include "scripting/lua-bindings/manual/ccui/LuaUiManual.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "support/DirectorTestEnv.h"
#include "text/Label.h"
#include "ui/CheckBox.h"
#include "ui/EditBox.h"
#include "ui/Scale9Sprite.h"
#include "ui/ScrollView.h"
#include "ui/Text.h"

namespace kiln {
namespace {

// A state with the core module and the generated widget module only.
class GeneratedState {
public:
    // Opens the standard libraries and the tolua fix helpers, then leaves the globals table on top
    // of the stack while the core module registers, followed by the generated widget module; the
    // hand-written widget part is never loaded here.
    GeneratedState() : L(luaL_newstate()) {
        luaL_openlibs(L);
        toluafix_open(L);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        register_all_kiln(L);
        register_all_kiln_ui(L);
        // Drops the globals table and anything the registrations left, so every eval starts on an
        // empty stack.
        lua_settop(L, 0);
    }
    // The object owns L and closes it on destruction; copying is deleted because two copies would
    // close the same state twice.
    ~GeneratedState() { lua_close(L); }
    GeneratedState(const GeneratedState&) = delete;
    GeneratedState& operator=(const GeneratedState&) = delete;

    // Runs a chunk answering one string (or "error: ...").
    std::string eval(const std::string& code) {
        // luaL_dostring reports both load and runtime failures as nonzero with the message on top;
        // either way the stack is emptied before returning.
        if (luaL_dostring(L, code.c_str()) != 0) {
            std::string message = std::string("error: ") + lua_tostring(L, -1);
            lua_settop(L, 0);
            return message;
        }
        // lua_isstring also accepts numbers, so a chunk ending in return 5 answers "5"; tables,
        // nil, booleans and no result at all answer "(not a string)".
        std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
        lua_settop(L, 0);
        return result;
    }

    // Reads a global and returns the native pointer held in its userdata, or null when the global
    // is nil; the pop leaves the stack as it was, and T is whatever the caller names.
    template <class T>
    T* global(const char* name) {
        lua_getglobal(L, name);
        auto* object = static_cast<T*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return object;
    }

    // Owned by this object and closed in the destructor.
    lua_State* L;
};

// The state is built first, so the registrations have run before g_luaType (keyed by the C++
// typeid name) and g_typeCast (keyed by the short class name) are read; for each widget both
// tables must name the same Lua class.
TEST(LuaUiModuleTest, ShortNamesMapToTheWidgetTypes) {
    GeneratedState state;
    struct Row {
        const char* typeidName;
        const char* className;
        const char* luaType;
    };
    const Row rows[] = {
        {typeid(ui::Scale9Sprite).name(), "Scale9Sprite", "ccui.Scale9Sprite"},
        {typeid(ui::ScrollView).name(), "ScrollView", "ccui.ScrollView"},
        {typeid(ui::CheckBox).name(), "CheckBox", "ccui.CheckBox"},
        {typeid(ui::EditBox).name(), "EditBox", "ccui.EditBox"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(g_luaType[row.typeidName], row.luaType) << row.className;
        EXPECT_EQ(g_typeCast[row.className], row.luaType) << row.className;
    }
    // ccui.Helper exists in the generated module but has no new entry, so tostring(nil) answers
    // "nil".
    EXPECT_EQ(state.eval("return tostring(ccui.Helper.new)"), "nil");
}

TEST(LuaUiModuleTest, GeneratedListenersTakeAnyValueAndInstallEmptyCallbacks) {
    // The director environment is set up before any widget is created.
    test::DirectorTestEnv env(false);
    GeneratedState state;
    struct Case {
        const char* code;
        const char* expected;
    };
    // The generated listener entries check only that exactly one argument is passed: a number, an
    // empty table, a built-in function and print are all accepted. A missing argument is refused
    // with a count message. ListView has no addScrollViewEventListener here, and LayoutParameter
    // has no setMargin.
    const Case cases[] = {
        {"local p = ccui.PageView:create(); p:addEventListener(3); return 'ok'", "ok"},
        {"ccui.PageView:create():addEventListener()",
         "error: ccui.PageView:addEventListener has wrong number of arguments: 0, was expecting 1 \n"},
        {"ccui.CheckBox:create():addEventListener({}); return 'ok'", "ok"},
        {"ccui.Widget:create():addTouchEventListener(print); return 'ok'", "ok"},
        {"ccui.Widget:create():addTouchEventListener()",
         "error: ccui.Widget:addTouchEventListener has wrong number of arguments: 0, was expecting 1 \n"},
        {"ccui.ListView:create():addEventListener(print); return 'ok'", "ok"},
        {"return tostring(ccui.ListView.addScrollViewEventListener)", "nil"},
        {"return tostring(ccui.LayoutParameter.setMargin)", "nil"},
    };
    for (const Case& c : cases) {
        // Errors come with the chunk's position in front.
        const std::string answer = state.eval(c.code);
        const std::string expected = c.expected;
        // rfind with a start of 0 tests for a prefix; substr(7) then drops the seven characters of
        // "error: ".
        const bool isError = expected.rfind("error: ", 0) == 0;
        if (isError) {
            const std::string text = expected.substr(7);
            // The answer must end with the expected message; the size check comes first so compare
            // is never given a start before the answer's beginning.
            EXPECT_TRUE(answer.size() >= text.size() && answer.compare(answer.size() - text.size(), text.size(), text) == 0)
                << c.code << " answered " << answer;
        } else {
            EXPECT_EQ(answer, expected) << c.code;
        }
    }
    // The generated check-box entry empties the callback it replaces.
    state.eval("box = ccui.CheckBox:create()");
    auto* box = state.global<ui::CheckBox>("box");
    ASSERT_NE(box, nullptr);
    int calls = 0;
    // The native listener counts calls through a captured reference; after the Lua entry replaces
    // it, two selection changes must leave the count at 0.
    box->addEventListener([&calls](Ref*, ui::CheckBox::EventType) { ++calls; });
    state.eval("box:addEventListener(print)");
    box->setSelected(true);
    box->setSelected(false);
    EXPECT_EQ(calls, 0);
}

TEST(LuaUiModuleTest, EditBoxEntriesTakeTheirOverloadsAndRefuseKeyboardNotices) {
    test::DirectorTestEnv env(false);
    GeneratedState state;
    // Creates the box through the two-argument overload, with a size table and a nine-slice
    // background; size stays global so later cases can reuse it.
    state.eval("size = { width = 40, height = 30 }; box = ccui.EditBox:create(size, ccui.Scale9Sprite:create())");
    auto* box = state.global<ui::EditBox>("box");
    ASSERT_NE(box, nullptr) << "a size and a nine-slice background make an edit box";
    struct Case {
        const char* code;
        const char* expected;
    };
    // The three-argument create overload also gives an EditBox, and init answers true.
    // getScriptEditBoxHandler answers 0 because no script handler was stored. Create with only a
    // size is refused by count, keyboardWillShow with a table is refused as invalid arguments, and
    // keyboardDidHide and setInputMode are refused by count.
    const Case cases[] = {
        {"return tolua.type(box)", "ccui.EditBox"},
        {"return tolua.type(ccui.EditBox:create(size, ccui.Scale9Sprite:create(), ccui.Scale9Sprite:create()))",
         "ccui.EditBox"},
        {"return tostring(box:initWithSizeAndBackgroundSprite(size, ccui.Scale9Sprite:create()))", "true"},
        {"box:setText('abc'); return box:getText()", "abc"},
        {"box:setPlaceHolder('name'); return box:getPlaceHolder()", "name"},
        {"box:setMaxLength(5); return tostring(box:getMaxLength())", "5"},
        {"return tostring(box:getScriptEditBoxHandler())", "0"},
        {"ccui.EditBox:create(size)", "error: ccui.EditBox:create has wrong number of arguments: 1, was expecting 2"},
        {"box:keyboardWillShow({})", "error: invalid arguments in function 'lua_kiln_ui_EditBox_keyboardWillShow'"},
        {"box:keyboardDidHide()",
         "error: ccui.EditBox:keyboardDidHide has wrong number of arguments: 0, was expecting 1 \n"},
        {"box:setInputMode()", "error: ccui.EditBox:setInputMode has wrong number of arguments: 0, was expecting 1 \n"},
    };
    for (const Case& c : cases) {
        const std::string answer = state.eval(c.code);
        const std::string expected = c.expected;
        // Unlike the listener test, this matches a substring anywhere in the answer, so the
        // expected text need not include the trailing " \n" that the count messages end with.
        if (expected.rfind("error: ", 0) == 0) {
            EXPECT_NE(answer.find(expected.substr(7)), std::string::npos) << c.code << " answered " << answer;
        } else {
            EXPECT_EQ(answer, expected) << c.code;
        }
    }
    // The cases run in order, so this reads the text left by the setText case, after both refused
    // keyboard calls.
    EXPECT_STREQ(box->getText(), "abc") << "a refused keyboard notice leaves the box as it was";
}

TEST(LuaUiModuleTest, DefaultsReachTheEngine) {
    test::DirectorTestEnv env(false);
    GeneratedState state;
    state.eval("text = ccui.Text:create('a', 'Arial', 12)");
    auto* text = state.global<ui::Text>("text");
    ASSERT_NE(text, nullptr);
    // The Text's virtual renderer must be a Label; otherwise the test stops here.
    auto* label = dynamic_cast<Label*>(text->getVirtualRenderer());
    ASSERT_NE(label, nullptr);
    // With no arguments the default shadow reaches the engine as offset (2, -2).
    state.eval("text:enableShadow()");
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(label->getShadowOffset(), Size(2, -2));
    // Explicit colour and size tables replace the default: width 5 and height 6 arrive as offset
    // (5, 6).
    state.eval("text:enableShadow({r = 1, g = 2, b = 3, a = 4}, {width = 5, height = 6})");
    EXPECT_EQ(label->getShadowOffset(), Size(5, 6));

}

// The full registration on the script engine: the listener ids are stored
// under the widget and go with it.
TEST(LuaUiModuleTest, ListenerIdsAreStoredUnderTheWidgetAndReleasedWithIt) {
    test::DirectorTestEnv env(false);
    // Removes any engine left by an earlier test before the Lua engine singleton is installed, so
    // the full registration runs on the engine's own state.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    auto* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    ASSERT_EQ(register_ui_moudle(L), 1);
    // The script retains the box so it outlives the autorelease pool step; one touch listener is
    // added, then two event listeners.
    ASSERT_EQ(luaL_dostring(L, "box = ccui.CheckBox:create(); box:retain()\n"
                               "box:addTouchEventListener(function() end)\n"
                               "box:addEventListener(function() end)\n"
                               "box:addEventListener(function() end)"),
              0)
        << lua_tostring(L, -1);
    lua_getglobal(L, "box");
    auto* box = static_cast<ui::CheckBox*>(tolua_tousertype(L, -1, nullptr));
    lua_settop(L, 0);
    ASSERT_NE(box, nullptr);
    using Kind = ScriptHandlerMgr::HandlerType;
    auto* handlers = ScriptHandlerMgr::getInstance();
    // The touch listener sits at CUSTOM_FIRST (10000), and the two event listeners sit at the next
    // custom kinds, 10001 and 10002.
    const int touch = handlers->getObjectHandler(box, Kind::CUSTOM_FIRST);
    const int first = handlers->getObjectHandler(box, static_cast<Kind>(10001));
    const int second = handlers->getObjectHandler(box, static_cast<Kind>(10002));
    // An event listener added before a touch listener keeps its function.
    ASSERT_EQ(luaL_dostring(L, "early = ccui.CheckBox:create(); early:retain()\n"
                               "early:addEventListener(function() end)\n"
                               "early:addTouchEventListener(function() end)"),
              0)
        << lua_tostring(L, -1);
    lua_getglobal(L, "early");
    auto* early = static_cast<ui::CheckBox*>(tolua_tousertype(L, -1, nullptr));
    lua_settop(L, 0);
    ASSERT_NE(early, nullptr);
    EXPECT_NE(handlers->getObjectHandler(early, static_cast<Kind>(10001)), 0);
    EXPECT_NE(handlers->getObjectHandler(early, Kind::CUSTOM_FIRST), 0);
    early->release();
    EXPECT_NE(touch, 0);
    EXPECT_NE(first, 0);
    EXPECT_NE(second, 0);
    EXPECT_NE(first, second) << "a second listener keeps the first function's id too";
    env.step();  // the autorelease pool lets go: only the script's retain is left
    // This drops the script's retain, the last reference, so the widget goes and takes all its
    // handler kinds with it; afterwards the address serves only as a lookup key.
    box->release();
    EXPECT_EQ(handlers->getObjectHandler(box, Kind::CUSTOM_FIRST), 0);
    EXPECT_EQ(handlers->getObjectHandler(box, static_cast<Kind>(10002)), 0);
    // Id 0 (a value that was not a function) calls nothing.
    handleUIEvent(0, nullptr, 0);
    // The call must leave nothing on the Lua stack.
    EXPECT_EQ(lua_gettop(L), 0);
    // Uninstalls the engine so later tests do not run against this state.
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

// A script that stored a handler on a widget under one of the last kinds:
// each listener added next still gets a custom kind of its own, reachable and
// released with the widget.
TEST(LuaUiModuleTest, ListenersAfterAScriptKindNearTheTopGetKindsOfTheirOwn) {
    test::DirectorTestEnv env(false);
    ScriptEngineManager::getInstance()->removeScriptEngine();
    auto* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    ASSERT_EQ(register_ui_moudle(L), 1);
    // 2147483646 is INT_MAX - 1, stored from script before any listener; the three event listeners
    // follow.
    ASSERT_EQ(luaL_dostring(L, "box = ccui.CheckBox:create(); box:retain()\n"
                               "ScriptHandlerMgr:getInstance():registerScriptHandler(box, function() end, 2147483646)\n"
                               "box:addEventListener(function() end)\n"
                               "box:addEventListener(function() end)\n"
                               "box:addEventListener(function() end)"),
              0)
        << lua_tostring(L, -1);
    lua_getglobal(L, "box");
    auto* box = static_cast<ui::CheckBox*>(tolua_tousertype(L, -1, nullptr));
    lua_settop(L, 0);
    ASSERT_NE(box, nullptr);
    using Kind = ScriptHandlerMgr::HandlerType;
    auto* handlers = ScriptHandlerMgr::getInstance();
    std::vector<int> ids;
    // 10000 stays held (with no function) for a touch listener.
    for (int kind : {INT_MAX - 1, INT_MAX, 10001, 10002}) {
        ids.push_back(handlers->getObjectHandler(box, static_cast<Kind>(kind)));
        EXPECT_NE(ids.back(), 0) << "kind " << kind;
    }
    std::sort(ids.begin(), ids.end());
    // After sorting, unique returns end only when no two kinds share a function id.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "one function per kind";
    EXPECT_EQ(handlers->getObjectHandler(box, Kind::CUSTOM_FIRST), 0);
    // Nothing wrapped past INT_MAX to INT_MIN.
    EXPECT_EQ(handlers->getObjectHandler(box, static_cast<Kind>(INT_MIN)), 0);
    env.step();
    box->release();
    // After the release, even the kind at the top of the range is gone.
    EXPECT_EQ(handlers->getObjectHandler(box, static_cast<Kind>(INT_MAX)), 0);
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

} // namespace
} // namespace kiln
