/*
 * Drives the script touch manager through the director's view and checks which script calls each
 * touch produces. The fixture runs a scene and gives each test node a script name. It also
 * replaces the EventDispatcher of cc.Node with a recorder that logs each call as text and returns
 * a settable answer. Tests turn touch on the way a script would, through the Lua node manager,
 * then feed touches in through the view's handlers and compare the log. Each hit node is called
 * with kind 3 for capturing and then kind 2 for targeting. The touch manager must exist only while
 * some node is touchable, which teardown checks after turning every node off.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/AutoreleasePool.h"
#include "core/ScriptEngineManager.h"
#include "director/Director.h"
#include "director/GLViewImpl.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scripting/lua-bindings/manual/cc/LuaEventNode.h"
#include "scripting/lua-bindings/manual/cc/LuaNodeManager.h"
#include "scripting/lua-bindings/manual/cc/LuaTouchEventManager.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "support/DirectorTestEnv.h"
#include "support/LuaTestState.h"

namespace kiln {
namespace {

// Used to flip y: a GL point at y 175 reaches the view as 640 - 175 = 465. The tests expect the
// script to see 175 again, so this must match the height the view converts with.
const float kHeight = 640;

// A scene of touchable nodes and a script "EventDispatcher" that records
// "name:kind:phase:event[:ids]" for every call and answers answers[name..':'..phase]
// (true when unset).
class LuaTouchEventManagerTest : public ::testing::Test {
public:
    void SetUp() override {
        env = std::make_unique<test::DirectorTestEnv>(false);
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        test::registerTestLuaTypes(L);
        // rawset puts the recorder on the cc.Node table itself. Only mode 0 events carry a points
        // table keyed by id, and those ids are sorted before logging so the text does not depend
        // on pairs order. An unset answer returns true.
        test::runLua(L, R"(
            calls, answers, names = {}, {}, {}
            rawset(cc.Node, 'EventDispatcher', function(node, kind, e)
                local name = names[node] or '?'
                local text = name .. ':' .. kind .. ':' .. e.phase .. ':' .. e.name
                if e.mode == 0 then
                    local ids = {}
                    for id, point in pairs(e.points) do
                        assert(point.id == id)
                        ids[#ids + 1] = id
                    end
                    table.sort(ids)
                    text = text .. ':' .. table.concat(ids, ',')
                end
                calls[#calls + 1] = text
                lastEvent = e
                local answer = answers[name .. ':' .. e.phase]
                if answer == nil then return true end
                return answer
            end)
            function takeCalls()
                local text = table.concat(calls, ';')
                calls = {}
                return text
            end)");
        scene = Scene::create();
        env->director()->runWithScene(scene);
        // One director step makes the scene running, which is checked before any touch is sent.
        env->step();
        ASSERT_TRUE(scene->isRunning());
    }
    void TearDown() override {
        // Every node that still has a Lua node gets its touch removed, with the lookup passing
        // false so no Lua node is made; then the test's own reference is released. Both managers
        // must be gone afterwards.
        for (Node* node : nodes) {
            // Checked first because a test may already have let the node manager end.
            if (LuaNodeManager::exists()) {
                if (LuaEventNode* eventNode = LuaNodeManager::getInstance()->getLuaNodeByNode(node, false)) {
                    removeTouchEvent(eventNode);
                }
            }
            node->release();
        }
        EXPECT_FALSE(LuaTouchEventManager::exists());
        EXPECT_FALSE(LuaNodeManager::exists());
        lua_settop(L, 0);
        env.reset();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }

    // A node covering (x, y) to (x + w, y + h) in its parent, named for the script.
    Node* addNode(Node* parent, const std::string& name, float x, float y, float w = 100, float h = 100) {
        Node* node = Node::create();
        // The test keeps its own reference, released in teardown, so pool clears inside tests do
        // not end the node.
        node->retain();
        nodes.push_back(node);
        node->setPosition(x, y);
        node->setContentSize(Size(w, h));
        parent->addChild(node);
        // The node is pushed as a cc.Node through a temporary global and stored in names, so the
        // recorder can name it when it is passed back.
        engine->getLuaStack()->pushObject(node, "cc.Node");
        lua_setglobal(L, "pushed");
        test::runLua(L, "names[pushed] = '" + name + "' pushed = nil");
        return node;
    }

    // What setTouchEnabled(true) and the mode and swallow setters of a script do.
    LuaEventNode* enable(Node* node, int mode = LuaEventNode::ONE_BY_ONE, bool swallow = true) {
        // Passing true makes a Lua node if there is none; mode and swallow are set before touch is
        // turned on.
        LuaEventNode* eventNode = LuaNodeManager::getInstance()->getLuaNodeByNode(node, true);
        eventNode->setTouchMode(mode);
        eventNode->setTouchSwallowEnabled(swallow);
        eventNode->setLuaTouchEnabled(true);
        return eventNode;
    }
    // What removeTouchEvent of a script does.
    void removeTouchEvent(LuaEventNode* eventNode) {
        // The extra reference keeps eventNode alive through detachNode and removeLuaNode until the
        // closing release.
        eventNode->retain();
        eventNode->setLuaTouchEnabled(false);
        eventNode->detachNode();
        LuaNodeManager::getInstance()->removeLuaNode(eventNode);
        eventNode->release();
    }

    // Touches in GL coordinates; the view receives them with y flipped.
    using Points = std::vector<std::pair<intptr_t, Vec2>>;
    void send(void (GLView::*phase)(int, intptr_t[], float[], float[]), const Points& points) {
        // Builds the id, x and y arrays in touch order, flipping y into view coordinates, and
        // passes them with the touch count to the chosen view handler.
        std::vector<intptr_t> ids;
        std::vector<float> xs, ys;
        for (const auto& p : points) {
            ids.push_back(p.first);
            xs.push_back(p.second.x);
            ys.push_back(kHeight - p.second.y);
        }
        (env->glView()->*phase)(static_cast<int>(points.size()), ids.data(), xs.data(), ys.data());
    }
    void began(const Points& p) { send(&GLView::handleTouchesBegin, p); }
    void moved(const Points& p) { send(&GLView::handleTouchesMove, p); }
    void ended(const Points& p) { send(&GLView::handleTouchesEnd, p); }
    void cancelled(const Points& p) { send(&GLView::handleTouchesCancel, p); }

    // Returns the log and clears it; an empty log gives an empty string.
    std::string takeCalls() {
        lua_getglobal(L, "takeCalls");
        lua_call(L, 0, 1);
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    // value is Lua source, so "nil" clears an answer and "false" makes the recorder refuse that
    // node and phase.
    void answer(const std::string& key, const char* value) {
        test::runLua(L, "answers['" + key + "'] = " + value);
    }
    // Reads a field of the last event; a missing or non-number field reads as 0.
    double lastEventNumber(const char* key) {
        lua_getglobal(L, "lastEvent");
        lua_getfield(L, -1, key);
        double value = lua_tonumber(L, -1);
        lua_pop(L, 2);
        return value;
    }

    std::unique_ptr<test::DirectorTestEnv> env;
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    Scene* scene = nullptr;
    std::vector<Node*> nodes;
};

TEST_F(LuaTouchEventManagerTest, FrontNodesComeFirstAndSwallowingEndsTheSearch) {
    struct Case {
        bool frontSwallows;
        const char* began;
    };
    const Case cases[] = {
        {true, "B:3:capturing:began;B:2:targeting:began"},
        {false, "B:3:capturing:began;B:2:targeting:began;A:3:capturing:began;A:2:targeting:began"},
    };
    // A covers 100 to 200 and B 150 to 250, so (175, 175) hits both; F at 500 is never hit.
    Node* a = addNode(scene, "A", 100, 100);
    Node* b = addNode(scene, "B", 150, 150);
    Node* far = addNode(scene, "F", 500, 500);
    enable(a);
    LuaEventNode* front = enable(b);
    enable(far);
    // B was added later and is tried first; when it swallows, A is never called.
    for (const Case& c : cases) {
        front->setTouchSwallowEnabled(c.frontSwallows);
        began({{1, Vec2(175, 175)}});
        EXPECT_EQ(c.began, takeCalls());
        // Points reach the script in GL coordinates, as the director converts them.
        EXPECT_NEAR(175, lastEventNumber("x"), 1);
        EXPECT_NEAR(175, lastEventNumber("y"), 1);
        // Events from a one-by-one node carry mode 1, so the recorder logs no ids for them.
        EXPECT_EQ(1, lastEventNumber("mode"));
        moved({{1, Vec2(180, 170)}});
        std::string movedCalls = takeCalls();
        // Only the start of the log is checked, since without swallowing A's calls follow B's.
        EXPECT_EQ(0u, movedCalls.find("B:3:capturing:moved;B:2:targeting:moved")) << movedCalls;
        EXPECT_NEAR(180, lastEventNumber("x"), 1);
        // prevX keeps the x of the previous event, 175.
        EXPECT_NEAR(175, lastEventNumber("prevX"), 1);
        ended({{1, Vec2(180, 170)}});
        EXPECT_EQ(0u, takeCalls().find("B:3:capturing:ended;B:2:targeting:ended"));
        // Once the touch ends, no node still holds it.
        EXPECT_TRUE(LuaTouchEventManager::getInstance()->getTouchingTargets().empty());
    }
    // The front-most order follows z order, not the order touch was enabled in.
    b->setLocalZOrder(-1);
    // Sorting applies the new z order before the next touch, without a director step.
    scene->sortAllChildren();
    began({{1, Vec2(175, 175)}});
    EXPECT_EQ("A:3:capturing:began;A:2:targeting:began", takeCalls());
    cancelled({{1, Vec2(175, 175)}});
    EXPECT_EQ("A:3:capturing:cancelled;A:2:targeting:cancelled", takeCalls());
}

TEST_F(LuaTouchEventManagerTest, CaptureRunsFromTheOutermostScriptedAncestor) {
    // D spans 0 to 400 and P 100 to 300. The plain node sits at P's origin and C is 50 in from it,
    // so C spans 150 to 250 and (160, 160) hits D, P and C.
    Node* behind = addNode(scene, "D", 0, 0, 400, 400);
    Node* parent = addNode(scene, "P", 100, 100, 200, 200);
    Node* plain = addNode(parent, "-", 0, 0, 10, 10);  // not scripted: skipped by the path
    Node* child = addNode(plain, "C", 50, 50);
    enable(behind);
    LuaEventNode* parentEvents = enable(parent, LuaEventNode::ONE_BY_ONE, false);
    enable(child);

    struct Case {
        bool parentCaptures;
        const char* parentAnswer;
        const char* calls;
    };
    const Case cases[] = {
        {true, "nil", "P:3:capturing:began;C:3:capturing:began;C:2:targeting:began"},
        // An ancestor refusing the capture drops the target; the next node is tried.
        {true, "false",
         "P:3:capturing:began;P:3:capturing:began;D:3:capturing:began;D:2:targeting:began"},
        // Capture off: neither the parent nor its scripted descendants are targets.
        {false, "nil", "D:3:capturing:began;D:2:targeting:began"},
    };
    // In the first case C swallows by default, so D is never tried. When P answers false, P is
    // asked once on the way to C and again as a target itself, and D is tried only after both are
    // dropped.
    for (const Case& c : cases) {
        parentEvents->setTouchCaptureEnabled(c.parentCaptures);
        answer("P:capturing", c.parentAnswer);
        began({{1, Vec2(160, 160)}});
        EXPECT_EQ(c.calls, takeCalls()) << c.parentAnswer;
        ended({{1, Vec2(160, 160)}});
        // The ended calls are cleared so each case's log starts empty.
        takeCalls();
    }
}

TEST_F(LuaTouchEventManagerTest, TargetBeganAlwaysClaimsTheTouch) {
    Node* node = addNode(scene, "A", 100, 100);
    enable(node);
    // Refusing at targeting still leaves A holding the touch, as the later moved and ended calls
    // show.
    answer("A:targeting", "false");
    began({{1, Vec2(150, 150)}});
    moved({{1, Vec2(151, 150)}});
    ended({{1, Vec2(151, 150)}});
    EXPECT_EQ("A:3:capturing:began;A:2:targeting:began;A:3:capturing:moved;A:2:targeting:moved;"
              "A:3:capturing:ended;A:2:targeting:ended",
              takeCalls());
    // Outside the box nothing is called.
    began({{1, Vec2(50, 50)}});
    ended({{1, Vec2(50, 50)}});
    EXPECT_EQ("", takeCalls());
}

TEST_F(LuaTouchEventManagerTest, AllTouchesModeSeesAddedAndRemovedFingers) {
    // A spans 100 to 400, so both fingers below land inside it.
    Node* node = addNode(scene, "A", 100, 100, 300, 300);
    enable(node, LuaEventNode::ALL_AT_ONCE);
    struct Step {
        void (LuaTouchEventManagerTest::*phase)(const Points&);
        Points points;
        const char* calls;
    };
    // The view gets ids 7 and 8 but the log shows 0 and 1, so the ids a script sees differ from
    // those passed to the view. A finger landing while another is down is logged as added. One
    // lifting while another stays is logged as removed, and only the last lift is logged as ended.
    const Step steps[] = {
        {&LuaTouchEventManagerTest::began, {{7, Vec2(150, 150)}}, "A:3:capturing:began:0;A:2:targeting:began:0"},
        {&LuaTouchEventManagerTest::began, {{8, Vec2(350, 350)}}, "A:3:capturing:added:1;A:2:targeting:added:1"},
        {&LuaTouchEventManagerTest::moved, {{7, Vec2(160, 150)}, {8, Vec2(340, 350)}},
         "A:3:capturing:moved:0,1;A:2:targeting:moved:0,1"},
        {&LuaTouchEventManagerTest::ended, {{7, Vec2(160, 150)}}, "A:3:capturing:removed:0;A:2:targeting:removed:0"},
        {&LuaTouchEventManagerTest::ended, {{8, Vec2(340, 350)}}, "A:3:capturing:ended:1;A:2:targeting:ended:1"},
    };
    for (const Step& s : steps) {
        (this->*s.phase)(s.points);
        EXPECT_EQ(s.calls, takeCalls());
    }
    // No target is left once both fingers are up.
    EXPECT_TRUE(LuaTouchEventManager::getInstance()->getTouchingTargets().empty());
}

TEST_F(LuaTouchEventManagerTest, SingleTouchTargetsFollowTheirOwnTouch) {
    Node* left = addNode(scene, "L", 0, 0);
    Node* right = addNode(scene, "R", 500, 0);
    // Neither node swallows, and each touch falls inside just one of them.
    enable(left, LuaEventNode::ONE_BY_ONE, false);
    enable(right, LuaEventNode::ONE_BY_ONE, false);
    began({{1, Vec2(50, 50)}, {2, Vec2(550, 50)}});
    // Both touches arrive in one began call; R, added later, is called before L.
    EXPECT_EQ("R:3:capturing:began;R:2:targeting:began;L:3:capturing:began;L:2:targeting:began", takeCalls());
    ended({{1, Vec2(50, 50)}});
    EXPECT_EQ("L:3:capturing:ended;L:2:targeting:ended", takeCalls());
    // Lifting touch 1 ends only L's part; R still holds touch 2.
    EXPECT_EQ(1, LuaTouchEventManager::getInstance()->getTouchingTargets().size());
    moved({{2, Vec2(560, 50)}});
    EXPECT_EQ("R:3:capturing:moved;R:2:targeting:moved", takeCalls());
    ended({{2, Vec2(560, 50)}});
    EXPECT_EQ("R:3:capturing:ended;R:2:targeting:ended", takeCalls());
}

TEST_F(LuaTouchEventManagerTest, ChangesDuringAGestureApplyAfterTheDelivery) {
    Node* a = addNode(scene, "A", 100, 100);
    LuaEventNode* events = enable(a);
    began({{1, Vec2(150, 150)}});
    // Hiding A does not take away the touch it already holds, so moved still reaches it.
    a->setVisible(false);
    moved({{1, Vec2(152, 150)}});
    EXPECT_EQ("A:3:capturing:began;A:2:targeting:began;A:3:capturing:moved;A:2:targeting:moved", takeCalls());

    // Turning touch off inside the script's own call is deferred to the end of that delivery.
    LuaTouchEventManager* manager = LuaTouchEventManager::getInstance();
    // The closure keeps the event node as a light userdata upvalue, so the script can turn A off
    // from inside a delivery.
    lua_pushlightuserdata(L, events);
    lua_pushcclosure(
        L,
        [](lua_State* state) -> int {
            static_cast<LuaEventNode*>(lua_touserdata(state, lua_upvalueindex(1)))->setLuaTouchEnabled(false);
            return 0;
        },
        1);
    lua_setglobal(L, "turnOff");
    // B lies far from the touch and keeps one node touchable, so the manager must not end here.
    Node* b = addNode(scene, "B", 600, 600);
    enable(b);
    // The recorder is wrapped so turnOff runs before every logged call.
    test::runLua(L, "local old = rawget(cc.Node, 'EventDispatcher') "
                    "rawset(cc.Node, 'EventDispatcher', function(n, k, e) turnOff() return old(n, k, e) end)");
    EXPECT_EQ(2, manager->getTouchableNodes().size());
    moved({{1, Vec2(154, 150)}});
    ASSERT_TRUE(LuaTouchEventManager::exists());
    // A was turned off during its own delivery, yet both of its moved calls were made; it left the
    // touchable list only afterwards.
    EXPECT_EQ(1, manager->getTouchableNodes().size());
    EXPECT_EQ("A:3:capturing:moved;A:2:targeting:moved", takeCalls());
    // The ended calls go unchecked here because A is no longer touchable.
    ended({{1, Vec2(154, 150)}});
}

TEST_F(LuaTouchEventManagerTest, TheManagerLivesWhileANodeIsTouchable) {
    Node* a = addNode(scene, "A", 100, 100);
    LuaEventNode* events = enable(a);
    ASSERT_TRUE(LuaTouchEventManager::exists());
    auto* firstListener = LuaTouchEventManager::getInstance()->getTouchListener();
    ASSERT_NE(nullptr, firstListener);
    // The description gives the class name and a tag of -1.
    EXPECT_EQ("<LuaTouchEventManager | tag = -1>", LuaTouchEventManager::getInstance()->getDescription());

    // Turning the only touchable node off ends both managers, and later touches reach no script.
    removeTouchEvent(events);
    EXPECT_FALSE(LuaTouchEventManager::exists());
    EXPECT_FALSE(LuaNodeManager::exists());
    began({{1, Vec2(150, 150)}});
    ended({{1, Vec2(150, 150)}});
    EXPECT_EQ("", takeCalls());

    // Turning touch on again makes a new manager, and delivery works as before.
    enable(a);
    ASSERT_TRUE(LuaTouchEventManager::exists());
    began({{1, Vec2(150, 150)}});
    ended({{1, Vec2(150, 150)}});
    EXPECT_EQ("A:3:capturing:began;A:2:targeting:began;A:3:capturing:ended;A:2:targeting:ended", takeCalls());
}

TEST_F(LuaTouchEventManagerTest, ADyingNodeLeavesTheTouchSystem) {
    Node* a = addNode(scene, "A", 100, 100);
    // B has the same box as A and is tried first; it does not swallow, so A is called after it.
    Node* b = addNode(scene, "B", 100, 100);
    enable(a);
    enable(b, LuaEventNode::ONE_BY_ONE, false);
    PoolManager::getInstance()->getCurrentPool()->clear();  // the test and the scene hold the nodes
    began({{1, Vec2(150, 150)}});
    EXPECT_EQ("B:3:capturing:began;B:2:targeting:began;A:3:capturing:began;A:2:targeting:began", takeCalls());

    // B dies in the middle of the gesture.
    nodes.erase(std::find(nodes.begin(), nodes.end(), b));
    b->removeFromParent();
    b->release();
    ASSERT_TRUE(LuaTouchEventManager::exists());
    // Only A stays touchable, and the manager lives on for it.
    EXPECT_EQ(1, LuaTouchEventManager::getInstance()->getTouchableNodes().size());
    moved({{1, Vec2(151, 150)}});
    EXPECT_EQ("A:3:capturing:moved;A:2:targeting:moved", takeCalls());
    ended({{1, Vec2(151, 150)}});
    takeCalls();

    // The last touchable node dying takes the managers with it.
    nodes.clear();
    a->removeFromParent();
    a->release();
    EXPECT_FALSE(LuaTouchEventManager::exists());
    EXPECT_FALSE(LuaNodeManager::exists());
    began({{1, Vec2(150, 150)}});
    ended({{1, Vec2(150, 150)}});
    EXPECT_EQ("", takeCalls());
}

} // namespace
} // namespace kiln

namespace kiln {
namespace {

TEST_F(LuaTouchEventManagerTest, TurningTheLastNodeOffInsideADeliveryEndsTheManagerAfterIt) {
    Node* a = addNode(scene, "A", 100, 100);
    LuaEventNode* events = enable(a);
    lua_pushlightuserdata(L, events);
    lua_pushcclosure(
        L,
        [](lua_State* state) -> int {
            static_cast<LuaEventNode*>(lua_touserdata(state, lua_upvalueindex(1)))->setLuaTouchEnabled(false);
            return 0;
        },
        1);
    lua_setglobal(L, "turnOff");
    // turnOff runs only for ended events, turning A, the last touchable node, off inside that
    // delivery.
    test::runLua(L, "local old = rawget(cc.Node, 'EventDispatcher') "
                    "rawset(cc.Node, 'EventDispatcher', function(n, k, e) "
                    "  if e.name == 'ended' then turnOff() end return old(n, k, e) end)");
    began({{1, Vec2(150, 150)}});
    ended({{1, Vec2(150, 150)}});
    // Both ended calls still reach A, and the manager ends only after the delivery.
    EXPECT_EQ("A:3:capturing:began;A:2:targeting:began;A:3:capturing:ended;A:2:targeting:ended", takeCalls());
    EXPECT_FALSE(LuaTouchEventManager::exists());
    // With the manager gone, a new touch reaches no script.
    began({{1, Vec2(150, 150)}});
    ended({{1, Vec2(150, 150)}});
    EXPECT_EQ("", takeCalls());
}

} // namespace
} // namespace kiln
