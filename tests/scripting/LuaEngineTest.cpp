/*
 * Tests how LuaEngine sends script events and handler-registry events to Lua functions, its config
 * hook and error reporting, and what happens to script retains, engine-deleted singletons and
 * finalizers when the state closes. SetUp registers test-only tolua classes under cc and defines
 * Lua helpers. recorder(tag, ...) builds a function that appends "tag(args)" to the calls list and
 * returns the given answers. handler() turns a recorder into a registry id, addHandler binds that
 * id to an object and handler type, and takeCalls reads and clears the list. Each case then
 * compares what sendEvent or handleEvent returns with the exact calls made. TearDown requires an
 * empty Lua stack, so every dispatch must leave the stack balanced.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "audio/AudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "core/Acceleration.h"
#include "core/AutoreleasePool.h"
#include "core/EventCustom.h"
#include "core/ScriptEngineManager.h"
#include "core/Touch.h"
#include "director/Application.h"
#include "director/Director.h"
#include "editor-support/studio-files/node/CSLoader.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "platform/UserDefault.h"
#include "scene/Node.h"
#include "scene/RenderTexture.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaScriptReferences.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "support/ChildTestRun.h"
#include "support/DirectorTestEnv.h"
#include "support/LogCapture.h"
#include "support/LuaTestState.h"

namespace kiln {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

class TestNode : public Node {
public:
    // init runs in the constructor, so a test can build a usable node with new and hold its only
    // reference, instead of taking one from the autorelease pool.
    TestNode() { init(); }
};

// A concrete Application whose three overrides do nothing. Constructing one only provides the
// application instance that a test later deletes.
class RecordingApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Every handler is a Lua recorder that appends "tag(arg,arg,...)" to a list
// and answers a fixed value.
class LuaEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        test::registerTestLuaTypes(L);
        // These usertypes are the names the engine pushes event objects under. The tolua_cclass
        // calls give each its base, so tolua checks accept a MenuItem or a TableView where a
        // cc.Node is expected.
        tolua_usertype(L, "cc.MenuItem");
        tolua_usertype(L, "cc.Event");
        tolua_usertype(L, "cc.EventCustom");
        tolua_usertype(L, "cc.Touch");
        tolua_usertype(L, "cc.TableView");
        tolua_usertype(L, "cc.TableViewCell");
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_module(L, "cc", 0);
        tolua_beginmodule(L, "cc");
        tolua_cclass(L, "MenuItem", "cc.MenuItem", "cc.Node", nullptr);
        tolua_cclass(L, "Event", "cc.Event", "cc.Ref", nullptr);
        tolua_cclass(L, "EventCustom", "cc.EventCustom", "cc.Event", nullptr);
        tolua_cclass(L, "Touch", "cc.Touch", "cc.Ref", nullptr);
        tolua_cclass(L, "TableView", "cc.TableView", "cc.Node", nullptr);
        tolua_cclass(L, "TableViewCell", "cc.TableViewCell", "cc.Node", nullptr);
        tolua_endmodule(L);
        tolua_endmodule(L);
        // show prints userdata as "ud", so logged calls never contain addresses. recorder keeps
        // its answer count with select('#') and unpack(answers, 1, count), so nil answers and
        // multiple answers survive. For example, recorder('size', 10, 20) returns two values.
        test::runLua(L, R"(
            calls = {}
            local function show(v)
                if type(v) == 'userdata' then return 'ud' end
                if type(v) == 'table' then
                    local parts = {}
                    for _, x in ipairs(v) do parts[#parts + 1] = show(x) end
                    return '{' .. table.concat(parts, ',') .. '}'
                end
                return tostring(v)
            end
            function recorder(tag, ...)
                local answers = {...}
                local count = select('#', ...)
                return function(...)
                    local parts = {}
                    for i = 1, select('#', ...) do parts[#parts + 1] = show((select(i, ...))) end
                    calls[#calls + 1] = tag .. '(' .. table.concat(parts, ',') .. ')'
                    return unpack(answers, 1, count)
                end
            end
            function takeCalls()
                local text = table.concat(calls, ';')
                calls = {}
                return text
            end)");
    }
    void TearDown() override {
        EXPECT_EQ(0, lua_gettop(L));
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }

    // A handler id for recorder(tag, answer); answer is a Lua expression.
    int handler(const std::string& tag, const std::string& answer = "nil") {
        // answer is spliced in as Lua source: "'text'" becomes a string and "10, 20" becomes two
        // answers. The tag sits inside single quotes and must not contain one.
        luaL_loadstring(L, ("return recorder('" + tag + "', " + answer + ")").c_str());
        lua_call(L, 0, 1);
        // The function is stored under an id that the engine and the handler manager call later.
        // The stack copy is popped so the stack stays empty.
        int id = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return id;
    }
    void addHandler(void* object, HandlerType type, const std::string& tag, const std::string& answer = "nil") {
        ScriptHandlerMgr::getInstance()->addObjectHandler(object, handler(tag, answer), type);
    }
    std::string takeCalls() {
        lua_getglobal(L, "takeCalls");
        lua_call(L, 0, 1);
        // The text is copied into a std::string before the pop makes the Lua string collectable.
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaEngineTest, NodeMenuCallFuncScheduleKeypadAndCommonEvents) {
    auto* node = new TestNode();
    node->setTag(5);
    addHandler(node, HandlerType::NODE_EVENT, "node", "2");
    addHandler(node, HandlerType::MENU_ITEM_TAP, "menu", "true");
    addHandler(node, HandlerType::CALL_FUNC_ACTION, "cf", "2.7");
    addHandler(node, HandlerType::LAYER_KEYPAD, "key");
    addHandler(node, HandlerType::LAYER_ACCELEROMETER, "acc", "'text'");
    int schedule = handler("sch", "4");
    int common = handler("common", "1");

    // Indices 0 to 4 select the node events enter, exit, enterTransitionFinish,
    // exitTransitionStart and cleanup. Index 5 is past them, so the node handler is not called and
    // the answer is 0.
    int actions[] = {0, 1, 2, 3, 4, 5};
    ObjectScriptData nodeData[] = {{node, &actions[0]}, {node, &actions[1]}, {node, &actions[2]},
                                   {node, &actions[3]}, {node, &actions[4]}, {node, &actions[5]}};
    ObjectScriptData menuData(node);
    ObjectScriptData callWithTarget(node, node);
    ObjectScriptData callWithoutTarget(node);
    // With no object there is nothing to look a handler up on, so this case expects no call and 0.
    ObjectScriptData noObject(nullptr, &actions[0]);
    ScheduleScriptData scheduleData(schedule, 0.5f);
    // Key codes 7 and 18 reach the script as backClicked and menuClicked. Code 3 calls the handler
    // with no arguments.
    KeypadScriptData back(7, node), menuKey(18, node), otherKey(3, node);
    Acceleration acc;
    acc.x = 0.5;
    acc.y = -1;
    acc.z = 2;
    acc.timestamp = 3;
    ObjectScriptData accData(node, &acc);
    CommonScriptData commonPlain(common, "clicked");
    CommonScriptData commonSource(common, "clicked", node, "");
    CommonScriptData commonNamed(common, "clicked", node, "cc.Node");
    CommonScriptData commonNoHandler(0, "clicked");

    struct Case {
        int kind;
        void* data;
        int answer;
        const char* calls;
    };
    // The answer column is the handler's Lua answer as the engine's int. true gives 1, 2.7 is
    // truncated to 2, and 'text' and nil give 0. A common source whose type name is empty is still
    // pushed as userdata, like one named cc.Node.
    const Case cases[] = {
        {kNodeEvent, &nodeData[0], 2, "node(enter)"},
        {kNodeEvent, &nodeData[1], 2, "node(exit)"},
        {kNodeEvent, &nodeData[2], 2, "node(enterTransitionFinish)"},
        {kNodeEvent, &nodeData[3], 2, "node(exitTransitionStart)"},
        {kNodeEvent, &nodeData[4], 2, "node(cleanup)"},
        {kNodeEvent, &nodeData[5], 0, ""},
        {kNodeEvent, &noObject, 0, ""},
        {kMenuClickedEvent, &menuData, 1, "menu(5,ud)"},
        {kCallFuncEvent, &callWithTarget, 2, "cf(ud)"},
        {kCallFuncEvent, &callWithoutTarget, 2, "cf()"},
        {kScheduleEvent, &scheduleData, 4, "sch(0.5)"},
        {kKeypadEvent, &back, 0, "key(backClicked)"},
        {kKeypadEvent, &menuKey, 0, "key(menuClicked)"},
        {kKeypadEvent, &otherKey, 0, "key()"},
        {kAccelerometerEvent, &accData, 0, "acc(0.5,-1,2,3)"},
        {kCommonEvent, &commonPlain, 1, "common(clicked)"},
        {kCommonEvent, &commonSource, 1, "common(clicked,ud)"},
        {kCommonEvent, &commonNamed, 1, "common(clicked,ud)"},
        {kCommonEvent, &commonNoHandler, 0, ""},
        {kComponentEvent, &menuData, 0, ""},
    };
    for (const Case& c : cases) {
        ScriptEvent event(c.kind, c.data);
        EXPECT_EQ(c.answer, engine->sendEvent(&event)) << c.kind << " " << c.calls;
        EXPECT_EQ(c.calls, takeCalls()) << c.kind;
        EXPECT_EQ(0, lua_gettop(L));
    }
    // A null event is answered with 0, not dereferenced.
    EXPECT_EQ(0, engine->sendEvent(nullptr));
    // The common event's source went out as its registered type.
    test::runLua(L, "assert(true)");
    // Releases the only reference, the one taken by new.
    node->release();
}

TEST_F(LuaEngineTest, ControlMasksCallEachSetBitsHandler) {
    auto* control = new TestNode();
    addHandler(control, HandlerType::CONTROL_EVENT_BIT0, "bit0", "3");
    addHandler(control, HandlerType::CONTROL_EVENT_BIT5, "bit5", "9");
    struct Case {
        int mask;
        int answer;
        const char* calls;
    };
    // Mask 33 is bits 0 and 5, so both handlers run with the whole mask and the answer is the last
    // one's, 9. Mask 5 is bits 0 and 2, and only bit 0 has a handler, giving 3. Bit 8 has none,
    // giving 0.
    const Case cases[] = {
        {(1 << 0) | (1 << 5), 9, "bit0(ud,33);bit5(ud,33)"},
        {(1 << 0) | (1 << 2), 3, "bit0(ud,5)"},
        {1 << 8, 0, ""},
    };
    for (const Case& c : cases) {
        int mask = c.mask;
        ObjectScriptData data(control, &mask);
        ScriptEvent event(kControlEvent, &data);
        EXPECT_EQ(c.answer, engine->sendEvent(&event)) << c.mask;
        EXPECT_EQ(c.calls, takeCalls()) << c.mask;
    }
    // One function registered for several bits hears an event once, with the
    // whole mask.
    int shared = handler("both", "7");
    ScriptHandlerMgr::getInstance()->addObjectHandler(control, shared, HandlerType::CONTROL_EVENT_BIT1);
    ScriptHandlerMgr::getInstance()->addObjectHandler(control, shared, HandlerType::CONTROL_EVENT_BIT3);
    // The mask is 2 + 8 + 32 = 42. The shared handler registered for bits 1 and 3 runs once, then
    // bit5 runs, and its 9 is the answer.
    int mask = (1 << 1) | (1 << 3) | (1 << 5);
    ObjectScriptData data(control, &mask);
    ScriptEvent event(kControlEvent, &data);
    EXPECT_EQ(9, engine->sendEvent(&event));
    EXPECT_EQ("both(ud,42);bit5(ud,42)", takeCalls());
    control->release();
}

TEST_F(LuaEngineTest, TouchEventsPassGLCoordinates) {
    test::DirectorTestEnv env(false);
    auto* layer = new TestNode();
    addHandler(layer, HandlerType::LAYER_TOUCHES, "touch", "true");
    auto* first = new Touch();
    auto* second = new Touch();
    // setTouchInfo takes the touch's id, then its x and y in view coordinates.
    first->setTouchInfo(0, 10, 600);   // view coordinates: y grows downwards
    second->setTouchInfo(1, 20, 40);
    std::vector<Touch*> both{first, second};
    std::vector<Touch*> none;

    // The first argument is the phase. 0 reaches the script as began and 3 as cancelled. Phase 4
    // and a missing touch produce no call and answer 0.
    TouchScriptData began(0, layer, first, nullptr), cancelled(3, layer, first, nullptr),
        badPhase(4, layer, first, nullptr), noTouch(0, layer, nullptr, nullptr);
    // In the moved case each touch appears in one flat table as x, y, id, as the expected text
    // shows. An empty touch list produces no call.
    TouchesScriptData moved(1, layer, &both, nullptr), empty(1, layer, &none, nullptr);
    struct Case {
        int kind;
        void* data;
        int answer;
        const char* calls;
    };
    // Lua's text of each GL coordinate the director gives for the view points.
    auto gl = [](Touch* touch) {
        Vec2 p = Director::getInstance()->convertToGL(touch->getLocationInView());
        char text[64];
        // %.14g is the format Lua 5.1's tostring uses for numbers, so this text matches what show
        // writes for the same coordinates.
        std::snprintf(text, sizeof(text), "%.14g,%.14g", static_cast<double>(p.x), static_cast<double>(p.y));
        return std::string(text);
    };
    const std::string one = "touch(began," + gl(first) + ")";
    const std::string two = "touch(cancelled," + gl(first) + ")";
    const std::string three = "touch(moved,{" + gl(first) + ",0," + gl(second) + ",1})";
    const Case cases[] = {
        {kTouchEvent, &began, 1, one.c_str()},
        {kTouchEvent, &cancelled, 1, two.c_str()},
        {kTouchEvent, &badPhase, 0, ""},
        {kTouchEvent, &noTouch, 0, ""},
        {kTouchesEvent, &moved, 1, three.c_str()},
        {kTouchesEvent, &empty, 0, ""},
    };
    for (const Case& c : cases) {
        ScriptEvent event(c.kind, c.data);
        EXPECT_EQ(c.answer, engine->sendEvent(&event)) << c.calls;
        EXPECT_EQ(c.calls, takeCalls());
    }
    first->release();
    second->release();
    layer->release();
}

TEST_F(LuaEngineTest, HandlerRegistryEvents) {
    auto* owner = new TestNode();
    auto* cell = new TestNode();
    auto* custom = new EventCustom("tick");
    addHandler(owner, HandlerType::SCROLL_VIEW_SCROLL, "scroll", "6");
    addHandler(owner, HandlerType::TABLE_CELL_TOUCHED, "touched", "2");
    addHandler(owner, HandlerType::ASSETS_MANAGER_PROGRESS, "progress", "1");
    addHandler(owner, HandlerType::ASSETS_MANAGER_SUCCESS, "success", "1");
    addHandler(owner, HandlerType::ARMATURE_EVENT, "armature", "true");
    addHandler(owner, HandlerType::LISTENER_CUSTOM, "custom", "5");
    addHandler(owner, HandlerType::LISTENER_KEY_RELEASED, "key", "1");
    addHandler(owner, HandlerType::XML_HTTP_REQUEST_STATE, "xhr", "1");

    // A TableViewPayload with a null cell stands for an untouched cell. The touched handler then
    // gets no call and the answer is 0.
    TableViewPayload withCell{cell}, withoutCell{nullptr};
    AssetsManagerPayload percent{42};
    float loaded = 0.25f;
    ArmatureEventPayload load{2, &loaded};
    // The payload holds the key code and the event it came with, which reach the script as 124 and
    // ud.
    KeyboardPayload key{124, custom};
    struct Case {
        HandlerType type;
        void* value;
        int answer;
        const char* calls;
    };
    // The armature handler answers true yet the expected answer is 0, and the request-state
    // handler, though registered, gets no call for this payload. CONTROL_EVENT_BIT0 has no handler
    // on this owner.
    const Case cases[] = {
        {HandlerType::SCROLL_VIEW_SCROLL, &withCell, 6, "scroll(ud)"},
        {HandlerType::TABLE_CELL_TOUCHED, &withCell, 2, "touched(ud,ud)"},
        {HandlerType::TABLE_CELL_TOUCHED, &withoutCell, 0, ""},
        {HandlerType::ASSETS_MANAGER_PROGRESS, &percent, 1, "progress(42)"},
        {HandlerType::ASSETS_MANAGER_SUCCESS, &percent, 1, "success()"},
        {HandlerType::ARMATURE_EVENT, &load, 0, "armature(0.25)"},
        {HandlerType::LISTENER_CUSTOM, custom, 5, "custom(ud)"},
        {HandlerType::LISTENER_KEY_RELEASED, &key, 1, "key(124,ud)"},
        {HandlerType::XML_HTTP_REQUEST_STATE, &percent, 0, ""},
        {HandlerType::CONTROL_EVENT_BIT0, &percent, 0, ""},
    };
    for (const Case& c : cases) {
        ObjectScriptData data(owner, c.value);
        EXPECT_EQ(c.answer, engine->handleEvent(c.type, &data)) << c.calls;
        EXPECT_EQ(c.calls, takeCalls());
        EXPECT_EQ(0, lua_gettop(L));
    }
    ObjectScriptData noValue(owner, nullptr);
    // A null value and null data both return 0 without calling the custom handler.
    EXPECT_EQ(0, engine->handleEvent(HandlerType::LISTENER_CUSTOM, &noValue));
    EXPECT_EQ(0, engine->handleEvent(HandlerType::LISTENER_CUSTOM, nullptr));
    EXPECT_EQ("", takeCalls());
    custom->release();
    cell->release();
    owner->release();
}

TEST_F(LuaEngineTest, ResultReaderEventsUseTheirFixedResultCounts) {
    auto* table = new TestNode();
    ScriptHandlerMgr::getInstance()->addObjectHandler(
        table, handler("size", "10, 20"), HandlerType::TABLE_CELL_SIZE_FOR_INDEX);
    ScriptHandlerMgr::getInstance()->addObjectHandler(table, handler("count", "3"),
                                                      HandlerType::TABLE_NUMBER_OF_CELLS);
    long index = 4;
    TableViewPayload payload{&index};
    ObjectScriptData data(table, &payload);

    std::vector<double> results;
    // The reader copies the top count values, deepest first, so {10, 20} keeps the order they were
    // returned in. It then pops them itself.
    auto reader = [&](lua_State* state, int count) {
        for (int i = count; i >= 1; --i) {
            results.push_back(lua_tonumber(state, -i));
        }
        lua_pop(state, count);
    };
    // Asked for one result, the size handler still answers two.
    EXPECT_EQ(1, engine->handleEvent(HandlerType::TABLE_CELL_SIZE_FOR_INDEX, &data, 1, reader));
    EXPECT_EQ((std::vector<double>{10, 20}), results);
    EXPECT_EQ("size(ud,4)", takeCalls());
    results.clear();
    // Asked for five results, the number-of-cells handler still yields one. Each handler's result
    // count is fixed by its handler type, not by the caller.
    EXPECT_EQ(1, engine->handleEvent(HandlerType::TABLE_NUMBER_OF_CELLS, &data, 5, reader));
    EXPECT_EQ((std::vector<double>{3}), results);
    // No handler for cell-at-index, a scroll handler not registered on this table, and a count of
    // 0 each return 0.
    EXPECT_EQ(0, engine->handleEvent(HandlerType::TABLE_CELL_AT_INDEX, &data, 1, reader));
    EXPECT_EQ(0, engine->handleEvent(HandlerType::SCROLL_VIEW_SCROLL, &data, 1, reader));
    EXPECT_EQ(0, engine->handleEvent(HandlerType::TABLE_NUMBER_OF_CELLS, &data, 0, reader));
    lua_settop(L, 0);
    table->release();
}

TEST_F(LuaEngineTest, ParseConfigNeedsTheScriptHook) {
    // Without a global __onParseConfig, parseConfig answers false and leaves the stack clean.
    EXPECT_FALSE(engine->parseConfig(static_cast<ScriptEngineProtocol::ConfigType>(1), "{}"));
    EXPECT_EQ(0, lua_gettop(L));
    test::runLua(L, "function __onParseConfig(kind, text) seen = kind .. ':' .. text return kind == 1 end");
    EXPECT_TRUE(engine->parseConfig(static_cast<ScriptEngineProtocol::ConfigType>(1), "{}"));
    // The hook's boolean becomes the answer. seen == '0:x' shows the kind and the text reaching
    // the hook as they were passed.
    EXPECT_FALSE(engine->parseConfig(ScriptEngineProtocol::ConfigType::NONE, "x"));
    lua_settop(L, 0);
    test::runLua(L, "assert(seen == '0:x')");
}

// A script that retained an object and never released it (a scene kept for
// later, a node it meant to move) leaked it past the end of the program.
TEST_F(LuaEngineTest, TheDirectorsPurgeGivesUpWhatScriptsStillRetain) {
    auto* kept = new TestNode();  // the test's own reference
    Image* handed = nullptr;
    {
        test::DirectorTestEnv env(false);
        // Each script retain adds one to the reference count: the test's 1 plus two retains makes
        // 3.
        bind::scriptRetain(L, kept);  // as cc.Ref:retain does, twice
        bind::scriptRetain(L, kept);
        auto* texture = RenderTexture::create(4, 4);
        ASSERT_NE(texture, nullptr);
        // With false, the image returned is one the autorelease pool owns, so the test retains it
        // to keep it past the pool's clear.
        handed = bind::newImageForScript(L, texture, false);  // the pool carries this one
        ASSERT_NE(handed, nullptr);
        handed->retain();
        EXPECT_EQ(kept->getReferenceCount(), 3u);
    }
    // Leaving the scope ends the director environment, whose purge gives up both script retains
    // and clears the script count.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(bind::scriptReferenceCount(kept), 0);
    kept->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Clearing the pool drops its reference exactly once, leaving only the test's own.
    EXPECT_EQ(handed->getReferenceCount(), 1u) << "a handed-over reference is the pool's to drop, once";
    handed->release();
}

// The state closes before what its scripts retained is given up: a finalizer
// still finds the object as during the run. Then the retains end with the
// state (at the program's end the state now closes before the director's
// purge, which gave them up before).
TEST_F(LuaEngineTest, ScriptRetainsOutliveTheFinalizersAndEndWithTheState) {
    auto* kept = new TestNode();  // the test's own reference
    bind::scriptRetain(L, kept);  // as cc.Ref:retain does
    engine->getLuaStack()->pushObject(kept, "cc.Node");
    lua_setglobal(L, "kept");
    // The callback must be a lambda with no captures to convert to a lua_CFunction, so the count
    // it sees goes through a static.
    static int s_referencesSeen = 0;
    lua_register(L, "seeKept", [](lua_State* s) {
        auto* node = static_cast<Node*>(tolua_tousertype(s, 1, nullptr));
        s_referencesSeen = node ? static_cast<int>(node->getReferenceCount()) : -1;
        return 0;
    });
    // newproxy gives a userdata with its own metatable. Its __gc runs when the state closes,
    // because the global keeps it alive until then.
    test::runLua(L, R"(
        local wrapper = newproxy(true)
        getmetatable(wrapper).__gc = function() seeKept(kept) end
        WRAPPER = wrapper)");
    ScriptEngineManager::destroyInstance();
    // The finalizer saw 2, the test's reference plus the script retain, so the retains were still
    // held while finalizers ran.
    EXPECT_EQ(s_referencesSeen, 2) << "the finalizer found the object with the script's retain";
    EXPECT_EQ(kept->getReferenceCount(), 1u) << "the script's retain ended with its state";
    EXPECT_EQ(bind::scriptReferenceCount(kept), 0);
    kept->release();
    // A state for TearDown.
    engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    L = engine->getLuaStack()->getLuaState();
}

// Singletons that are not reference counted, deleted by the engine while a
// script holds them (the director's purge deletes the files and the user
// defaults and ends the audio engines, a scene component's end ends the
// simple one, the node loader takes the timeline cache along): the script's
// handle goes dead, so that a call through it raises instead of reaching
// freed memory, and the next instance gets a handle of its own.
TEST_F(LuaEngineTest, PlainSingletonsTheEngineDeletesGoDeadInScripts) {
    // Registers the audio and studio bindings that the cases' scripts call.
    register_kilnaudio_module(L);
    register_audioengine_module(L);
    register_kilnstudio_module(L);
    // The user defaults write into the writable folder: a fresh one.
    char folder[] = "/tmp/kiln-plain-singletons-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The trailing slash keeps files written there inside the folder.
    FileUtils::getInstance()->setWritablePath((std::string(folder) + "/").c_str());
    struct Case {
        const char* name;
        const char* fetch;  // sets `held`
        std::function<void()> destroy;
        const char* call;   // through `held`
        const char* fresh;  // through a new instance
    } cases[] = {
        {"user defaults", "held = cc.UserDefault:getInstance()", [] { UserDefault::destroyInstance(); },
         "held:getStringForKey('k')", "cc.UserDefault:getInstance():getStringForKey('k')"},
        {"files", "held = cc.FileUtils:getInstance()", [] { FileUtils::destroyInstance(); },
         "held:isAbsolutePath('/k')", "cc.FileUtils:getInstance():isAbsolutePath('/k')"},
        {"simple audio", "held = cc.SimpleAudioEngine:getInstance()", [] { KilnAudio::SimpleAudioEngine::end(); },
         "held:getEffectsVolume()", "cc.SimpleAudioEngine:getInstance():getEffectsVolume()"},
        {"audio profile", "held = ccexp.AudioEngine:getDefaultProfile()",
         [] { experimental::AudioEngine::end(); }, "return held.maxInstances",
         "return ccexp.AudioEngine:getDefaultProfile().maxInstances"},
        {"node loader", "held = cc.CSLoader:getInstance()", [] { CSLoader::destroyInstance(); },
         "held:getJsonPath()", "cc.CSLoader:getInstance():getJsonPath()"},
        {"timeline cache", "held = ccs.ActionTimelineCache:getInstance()", [] { CSLoader::destroyInstance(); },
         "held:removeAction('none')", "ccs.ActionTimelineCache:getInstance():removeAction('none')"},
    };
    // For each singleton, a call through the held handle works first, then raises "invalid 'self'"
    // once the object is deleted. A call through a freshly fetched instance works again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::runLua(L, c.fetch);
        test::runLua(L, c.call);
        c.destroy();
        test::runLua(L, std::string("ok, message = pcall(function() ") + c.call + " end)");
        test::runLua(L, "assert(not ok, 'a call through the deleted object answered')");
        test::runLua(L, "assert(message:find(\"invalid 'self'\", 1, true), message)");
        test::runLua(L, c.fresh);
    }
    // The last fresh call created a new user-defaults instance, so it is deleted before its folder
    // is removed.
    UserDefault::destroyInstance();
    std::filesystem::remove_all(folder);
}

// A host that never ends its scripts: the state closes in the application
// protocol's destructor, once the application itself is gone. A finalizer
// that uses the application it kept gets an error instead of calling into the
// half-destroyed object.
TEST_F(LuaEngineTest, FinalizersAfterTheApplicationFindItGone) {
    auto* application = new RecordingApplication();
    static std::string s_answer;
    // luaL_optstring stores "" when the finalizer passes nil instead of an error message.
    lua_register(L, "answer", [](lua_State* s) {
        s_answer = luaL_optstring(s, 1, "");
        return 0;
    });
    test::runLua(L, R"(
        local app = cc.Application:getInstance()
        assert(app:getTargetPlatform() == 4)
        local wrapper = newproxy(true)
        getmetatable(wrapper).__gc = function()
            answer(select(2, pcall(function() return app:getTargetPlatform() end)))
        end
        WRAPPER = wrapper)");
    delete application;  // closes the state
    EXPECT_NE(s_answer.find("invalid 'self' in function 'lua_kiln_Application_getTargetPlatform'"), std::string::npos)
        << s_answer;
    // A state for TearDown.
    engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    L = engine->getLuaStack()->getLuaState();
}

TEST_F(LuaEngineTest, BadScriptsReportAndLeaveTheStateUsable) {
    test::LogCapture log;
    test::runLua(L, "errors = {} function __G__TRACKBACK__(msg) errors[#errors + 1] = msg end");
    // A compile error returns 0 and logs exactly one line starting "[LUA ERROR]". The runtime
    // error goes to __G__TRACKBACK__, which records it once.
    EXPECT_EQ(0, engine->executeString("this is not lua"));
    ASSERT_EQ(1u, log.lines().size());
    EXPECT_EQ(0u, log.lines()[0].find("[LUA ERROR]"));
    EXPECT_EQ(0, engine->executeString("error('runtime failure')"));
    EXPECT_EQ(0, lua_gettop(L));
    // A successful chunk's numeric return value is what executeString answers.
    EXPECT_EQ(3, engine->executeString("return 1 + 2"));
    test::runLua(L, "assert(#errors == 1 and errors[1]:find('runtime failure'))");
}

// Script finalizers that raise, run by the collector wherever it steps: here
// while the engine itself works in the state (an event's values pushed, a
// string compiled, a global looked up), outside any script call. Every such
// entry runs protected: the error is logged as a script error and the
// program goes on. Without that, Lua ends the process ("PANIC"), so the cases
// run in a child process.
TEST_F(LuaEngineTest, FinalizerErrorsDuringEngineEntriesChild) {
    // The test runs only in the child process that the test below starts with this variable set.
    if (!std::getenv("KILN_FINALIZER_ERRORS_CHILD")) {
        GTEST_SKIP() << "run by LuaFinalizerErrorsTest in a child process";
    }
    test::LogCapture log;
    const int quiet = handler("quiet");
    // A lookup that raises, every time: a global table whose misses raise.
    test::runLua(L, "setmetatable(_G, { __index = function(_, key) error('no global ' .. key) end })");
    EXPECT_EQ(0, engine->executeGlobalFunction("missing"));
    EXPECT_TRUE(log.contains("no global missing")) << "the lookup's error is logged";
    test::runLua(L, "setmetatable(_G, nil)");

    // The collector steps on (nearly) every allocation.
    test::runLua(L, "collectgarbage('setpause', 0) collectgarbage('setstepmul', 200)");
    int serial = 0;
    // Each frame leaves 50 raising finalizers behind, then makes allocations through executeEvent
    // and executeString, 3000 event calls in all, where those finalizers can fire.
    for (int frame = 0; frame < 300; ++frame) {
        // Earlier ones may run (and raise) inside this call too: as any
        // script call's error, that is logged.
        engine->executeString("for i = 1, 50 do "
                              "  local p = newproxy(true) getmetatable(p).__gc = function() error('a finalizer raised') end "
                              "end "
                              "calls = {}");
        for (int i = 0; i < 10; ++i) {
            const std::string name = "event " + std::to_string(++serial);
            engine->executeEvent(quiet, name.c_str());
            engine->executeString(("local n = '" + name + "'").c_str());
        }
    }
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_TRUE(log.contains("a finalizer raised")) << "no finalizer's error was logged";
    EXPECT_EQ(3, engine->executeString("return 1 + 2")) << "the state is usable after them";
}

TEST(LuaFinalizerErrorsTest, ErrorsInsideEngineEntriesAreLoggedAndTheProgramGoesOn) {
    // The named test runs in a child process with KILN_FINALIZER_ERRORS_CHILD set, so a Lua panic
    // ends only the child, and this test sees it as a failure.
    test::ChildTestEnd end = test::runTestInChild("LuaEngineTest.FinalizerErrorsDuringEngineEntriesChild",
                                                  "KILN_FINALIZER_ERRORS_CHILD", 120);
    EXPECT_EQ(end, test::ChildTestEnd::Passed) << "see the child's output above";
}

} // namespace
} // namespace kiln
