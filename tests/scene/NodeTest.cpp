/*
 * Checks Node's tree, life-cycle, lookup, scheduling and script-event behaviour against a fresh
 * Scheduler, ActionManager and RecordingScriptEngine that the fixture installs for each test.
 * TracedNode writes each life-cycle call as "name:event" into the fixture's journal before handing
 * it on to Node, so the journal shows call order, while the recording engine shows the order of
 * script events. CountingAction only counts its steps, so tests see exactly when the action
 * manager drives it. Nodes from make() are autoreleased and bound to the fixture's services, and
 * TearDown clears the pool before releasing those services. The loop-refusal cases run only in a
 * child process started by the last test, so a walk that never ends times out instead of hanging
 * the run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <cstdlib>

#include "core/AutoreleasePool.h"
#include "core/Scheduler.h"
#include "core/ScriptEngineManager.h"
#include "scene/Action.h"
#include "scene/ActionManager.h"
#include "scene/Node.h"
#include "scene/ProtectedNode.h"
#include "scene/Scene.h"
#include "support/ChildTestRun.h"
#include "support/LogCapture.h"
#include "support/RecordingScriptEngine.h"

namespace kiln {
namespace {

// Records life-cycle notifications as "name:event" in a shared journal.
class TracedNode : public Node {
public:
    // Follows Node's create pattern: init, then name and journal, then autorelease, so the node
    // lasts until the current pool is cleared unless something retains it.
    static TracedNode* create(const std::string& name, std::vector<std::string>* journal) {
        auto* node = new TracedNode();
        node->init();
        node->setName(name);
        node->journal = journal;
        node->autorelease();
        return node;
    }
    // Notes before calling Node, so that as the base walks the children a parent's line lands
    // before theirs.
    void onEnter() override {
        note("enter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("finish");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("start");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        note("exit");
        Node::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Node::cleanup();
    }
    void update(float dt) override {
        note("update");
        Node::update(dt);
    }
    // Target of schedule() in the scheduler tests; it only notes, so each tick shows up in the
    // journal.
    void tick(float) { note("tick"); }

    std::vector<std::string>* journal = nullptr;

private:
    // A null journal silences the node; the add/remove test makes its parent that way so that only
    // the child's lines are compared.
    void note(const char* what) {
        if (journal) {
            journal->push_back(getName() + ":" + what);
        }
    }
};

// An action that counts its steps and finishes after `length` of them.
class CountingAction : public Action {
public:
    // Autoreleased like other created objects; clone and reverse return fresh actions of the same
    // length with the step count back at 0.
    static CountingAction* create(int length) {
        auto* action = new CountingAction();
        action->length = length;
        action->autorelease();
        return action;
    }
    Action* clone() const override { return create(length); }
    Action* reverse() const override { return create(length); }
    void step(float) override { ++steps; }
    // Length 3 is done after the third step, and the manager then removes the action.
    bool isDone() const override { return steps >= length; }
    int steps = 0;
    int length = 1;
};

struct NodeTest : ::testing::Test {
    // The engine is installed before any node is made, so every node event of the test reaches it;
    // each test gets its own scheduler and action manager, so no timers or actions carry over
    // between tests.
    void SetUp() override {
        engine = new test::RecordingScriptEngine();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        scheduler = new Scheduler();
        actions = new ActionManager();
    }
    void TearDown() override {
        // Clears the pool first, so the nodes a test made are freed while the scheduler and action
        // manager they point at still exist, and only then releases those.
        PoolManager::getInstance()->getCurrentPool()->clear();
        scheduler->release();
        actions->release();
        ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
    }
    // Binds the node to the fixture's scheduler and action manager so tests can drive its timers
    // and actions by hand with update().
    TracedNode* make(const std::string& name) {
        TracedNode* node = TracedNode::create(name, &journal);
        node->setScheduler(scheduler);
        node->setActionManager(actions);
        return node;
    }
    // Names in the parent's current list order, which is insertion order until a sort.
    std::vector<std::string> names(const Node* parent) {
        std::vector<std::string> out;
        for (Node* child : parent->getChildren()) {
            out.push_back(child->getName());
        }
        return out;
    }
    // Pairs each recorded node event with its node's name; the event's node pointer is cast back
    // to Node.
    std::vector<std::pair<std::string, int>> luaEvents() {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& e : engine->nodeEvents) {
            out.emplace_back(static_cast<Node*>(e.node)->getName(), e.action);
        }
        return out;
    }

    test::RecordingScriptEngine* engine = nullptr;
    Scheduler* scheduler = nullptr;
    ActionManager* actions = nullptr;
    std::vector<std::string> journal;
};

// Children stay in insertion order until sortAllChildren orders them by local Z and, within one Z,
// by order of arrival: m2 (-2), m1 (-1), a0 and b0 (0, in arrival order), z3 (3).
TEST_F(NodeTest, ChildrenSortByLocalZThenArrivalOnlyWhenSorted) {
    Node* parent = make("parent");
    parent->addChild(make("z3"), 3);
    parent->addChild(make("a0"), 0);
    parent->addChild(make("m1"), -1);
    parent->addChild(make("b0"), 0);
    parent->addChild(make("m2"), -2);
    EXPECT_EQ(names(parent), (std::vector<std::string>{"z3", "a0", "m1", "b0", "m2"}));
    parent->sortAllChildren();
    EXPECT_EQ(names(parent), (std::vector<std::string>{"m2", "m1", "a0", "b0", "z3"}));

    // Reordering with the same Z hands out a newer arrival: a0 moves after b0.
    Node* a0 = parent->getChildByName("a0");
    int arrival = a0->getOrderOfArrival();
    // reorderChild marks the list dirty but leaves it in its order until the next sort.
    parent->reorderChild(a0, 0);
    EXPECT_GT(a0->getOrderOfArrival(), arrival);
    EXPECT_EQ(names(parent), (std::vector<std::string>{"m2", "m1", "a0", "b0", "z3"}));
    parent->sortAllChildren();
    EXPECT_EQ(names(parent), (std::vector<std::string>{"m2", "m1", "b0", "a0", "z3"}));

    // The same local Z through setLocalZOrder changes nothing, not even the arrival.
    arrival = a0->getOrderOfArrival();
    // The same Z again gives no new arrival and no dirty flag, so a later sort would not move a0.
    a0->setLocalZOrder(0);
    EXPECT_EQ(a0->getOrderOfArrival(), arrival);
    EXPECT_FALSE(parent->isReorderChildDirty());
    // -5 is below every other Z, so after sorting a0 comes first.
    a0->setLocalZOrder(-5);
    parent->sortAllChildren();
    EXPECT_EQ(names(parent).front(), "a0");
}

TEST_F(NodeTest, AddChildVariantsKeepWhatTheyDoNotSet) {
    struct Case {
        const char* label;
        // Each child starts as name "kept", tag 7 and Z 4; a variant overwrites only what it
        // takes, e.g. variant 2 sets Z 9 and tag 11 and keeps the name.
        int variant;  // 0: (child), 1: (child, z), 2: (child, z, tag), 3: (child, z, name)
        int expectedZ;
        int expectedTag;
        const char* expectedName;
    };
    const Case cases[] = {
        {"child only", 0, 4, 7, "kept"},
        {"with z", 1, 9, 7, "kept"},
        {"with tag", 2, 9, 11, "kept"},
        {"with name", 3, 9, 7, "renamed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* parent = make("parent");
        Node* child = make("kept");
        child->setTag(7);
        child->setLocalZOrder(4);
        switch (c.variant) {
            // The one-argument addChild leaves Z at 4.
            case 0: parent->addChild(child); break;
            case 1: parent->addChild(child, 9); break;
            case 2: parent->addChild(child, 9, 11); break;
            // Passing std::string picks the name overload rather than the tag one.
            default: parent->addChild(child, 9, std::string("renamed")); break;
        }
        EXPECT_EQ(child->getParent(), parent);
        EXPECT_EQ(child->getLocalZOrder(), c.expectedZ);
        EXPECT_EQ(child->getTag(), c.expectedTag);
        EXPECT_EQ(child->getName(), c.expectedName);
        EXPECT_EQ(parent->getChildByTag(c.expectedTag), child);
        EXPECT_EQ(parent->getChildByName(c.expectedName), child);
    }
}

TEST_F(NodeTest, LookupsByTagAndName) {
    Node* parent = make("parent");
    // With no children the lookup finds nothing.
    EXPECT_EQ(parent->getChildByName(""), nullptr);  // empty list
    Node* unnamed = Node::create();
    unnamed->setTag(3);
    // Added through the tag overload, this node never had setName called, so an empty name does
    // not match it.
    parent->addChild(unnamed, 0, 3);  // name never set: its hash is still 0
    EXPECT_EQ(parent->getChildByName(""), nullptr);
    Node* blank = Node::create();
    // The one-argument addChild calls setName with the node's own empty name, after which ""
    // matches it.
    parent->addChild(blank);  // goes through setName("")
    EXPECT_EQ(parent->getChildByName(""), blank);

    Node* first = make("twin");
    Node* second = make("twin");
    first->setTag(-1);
    parent->addChild(first);
    parent->addChild(second);
    // Two children share a name: the lookup returns the first in list order.
    EXPECT_EQ(parent->getChildByName("twin"), first);
    EXPECT_EQ(parent->getChildByTag(3), unnamed);
    // blank's tag was never set; the test expects the default tag to read -1, and blank comes
    // before first in the list.
    EXPECT_EQ(parent->getChildByTag(-1), blank);  // the first in list order
    EXPECT_EQ(parent->getChildByTag(42), nullptr);

    // Removes only the first match, so the second twin is found next.
    parent->removeChildByName("twin");
    EXPECT_EQ(parent->getChildByName("twin"), second);
    parent->removeChildByTag(3);
    // Four children minus the first twin and the tag-3 node leaves blank and second.
    EXPECT_EQ(parent->getChildrenCount(), 2);
    // A tag no child has removes nothing.
    parent->removeChildByTag(42);
    EXPECT_EQ(parent->getChildrenCount(), 2);
    EXPECT_EQ(parent->getDescription(), "<Node | Tag = -1");
}

// Names, user data and objects, the third dimension, skew and normalized
// positions live apart from the node's hot state: their defaults, their round
// trips, and the user object's references, held until replaced or freed.
TEST_F(NodeTest, RarelyUsedStateReadsAsDefaultsUntilSetAndIsGivenBackWithTheNode) {
    // Each Field sets its value or its default and checks either one, so the three loops below can
    // apply defaults, then values, then defaults again.
    Node* node = Node::create();
    int marker = 0;
    struct Field {
        const char* label;
        std::function<void()> setDefault;
        std::function<void()> setValue;
        std::function<bool()> isDefault;
        std::function<bool()> hasValue;
    };
    const Field fields[] = {
        {"name", [&] { node->setName(""); }, [&] { node->setName("n"); },
         [&] { return node->getName().empty(); }, [&] { return node->getName() == "n"; }},
        {"user data", [&] { node->setUserData(nullptr); }, [&] { node->setUserData(&marker); },
         [&] { return node->getUserData() == nullptr; }, [&] { return node->getUserData() == &marker; }},
        {"position z", [&] { node->setPositionZ(0); }, [&] { node->setPositionZ(4); },
         [&] { return node->getPositionZ() == 0 && node->getPosition3D().z == 0; },
         [&] { return node->getPositionZ() == 4 && node->getPosition3D().z == 4; }},
        {"skew", [&] { node->setSkewX(0); node->setSkewY(0); }, [&] { node->setSkewX(10); node->setSkewY(-20); },
         [&] { return node->getSkewX() == 0 && node->getSkewY() == 0; },
         [&] { return node->getSkewX() == 10 && node->getSkewY() == -20; }},
        {"rotation 3D", [&] { node->setRotation3D(Vec3(0, 0, 0)); }, [&] { node->setRotation3D(Vec3(5, 6, 7)); },
         [&] { return node->getRotation3D() == Vec3(0, 0, 0); },
         [&] { return node->getRotation3D() == Vec3(5, 6, 7) && node->getRotation() == 7; }},
        {"normalized position", [&] { node->setNormalizedPosition(Vec2::ZERO); },
         [&] { node->setNormalizedPosition(Vec2(0.25f, 0.5f)); },
         [&] { return node->getNormalizedPosition() == Vec2::ZERO; },
         [&] { return node->getNormalizedPosition() == Vec2(0.25f, 0.5f); }},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.label);
        f.setDefault();
        EXPECT_TRUE(f.isDefault());
    }
    // Taken with every field at its default, to show that the values change the local transform
    // and that defaults bring back exactly the same matrix.
    const Mat4 flat = node->getNodeToParentTransform();
    for (const Field& f : fields) {
        SCOPED_TRACE(f.label);
        f.setValue();
        EXPECT_TRUE(f.hasValue());
    }
    EXPECT_NE(node->getNodeToParentTransform(), flat);
    for (const Field& f : fields) {
        SCOPED_TRACE(f.label);
        f.setDefault();
        EXPECT_TRUE(f.isDefault());
    }
    EXPECT_EQ(node->getNodeToParentTransform(), flat);

    std::vector<std::string> freed;
    struct Tracked : Ref {
        // Appends its name to the log when destroyed, so the test sees which user object was freed
        // and when.
        Tracked(std::vector<std::string>* log, const char* name) : log(log), name(name) {}
        ~Tracked() override { log->push_back(name); }
        std::vector<std::string>* log;
        const char* name;
    };
    // new leaves one reference on each, owned by the test.
    auto* first = new Tracked(&freed, "first");
    auto* second = new Tracked(&freed, "second");
    Node* holder = Node::create();
    holder->retain();
    holder->setUserObject(first);
    // Setting the object it already holds takes no second reference, so after the test drops its
    // own, the holder's is the only one left.
    holder->setUserObject(first);  // the same object again: still one reference
    first->release();
    EXPECT_EQ(first->getReferenceCount(), 1u);
    // Replacing the object releases the old one; that was its last reference, so "first" is freed
    // at once.
    holder->setUserObject(second);
    EXPECT_EQ(freed, std::vector<std::string>{"first"});
    second->release();
    EXPECT_EQ(holder->getUserObject(), second);
    // holder came from create, so it is still in the pool; clearing the pool frees it and, with
    // it, its reference to second.
    holder->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(freed, (std::vector<std::string>{"first", "second"}));
}

TEST_F(NodeTest, LifeCycleRunsDepthFirstWithScriptEventsAfterChildren) {
    TracedNode* root = make("root");
    TracedNode* a = make("a");
    TracedNode* b = make("b");
    TracedNode* a1 = make("a1");
    root->addChild(a);
    root->addChild(b);
    a->addChild(a1);
    std::vector<std::string> callbacks;
    // The test expects this callback to see isRunning() as 0, so it runs before the node is marked
    // running.
    root->setOnEnterCallback([&] { callbacks.push_back("root enter callback, running " +
                                                       std::to_string(root->isRunning())); });
    root->setOnExitCallback([&] { callbacks.push_back("root exit callback"); });

    // Called by hand with no scene; each life-cycle method walks the whole subtree itself.
    root->onEnter();
    root->onEnterTransitionDidFinish();
    EXPECT_TRUE(root->isRunning() && a->isRunning() && a1->isRunning() && b->isRunning());
    EXPECT_TRUE(a1->isTransitionFinished());
    root->onExitTransitionDidStart();
    root->onExit();
    EXPECT_FALSE(root->isRunning() || a1->isRunning());
    root->cleanup();

    // The journal is pre-order: a node notes itself, then each child in list order (a, then a1
    // below it, then b).
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "root:enter", "a:enter", "a1:enter", "b:enter",
                           "root:finish", "a:finish", "a1:finish", "b:finish",
                           "root:start", "a:start", "a1:start", "b:start",
                           "root:exit", "a:exit", "a1:exit", "b:exit",
                           "root:cleanup", "a:cleanup", "a1:cleanup", "b:cleanup"}));
    using E = std::pair<std::string, int>;
    // Script events for enter, finish, start and exit follow the children's (a1, a, b, then root),
    // while cleanup's come in pre-order, root first.
    EXPECT_EQ(luaEvents(), (std::vector<E>{
                               {"a1", kNodeOnEnter}, {"a", kNodeOnEnter}, {"b", kNodeOnEnter},
                               {"root", kNodeOnEnter},
                               {"a1", kNodeOnEnterTransitionDidFinish}, {"a", kNodeOnEnterTransitionDidFinish},
                               {"b", kNodeOnEnterTransitionDidFinish}, {"root", kNodeOnEnterTransitionDidFinish},
                               {"a1", kNodeOnExitTransitionDidStart}, {"a", kNodeOnExitTransitionDidStart},
                               {"b", kNodeOnExitTransitionDidStart}, {"root", kNodeOnExitTransitionDidStart},
                               {"a1", kNodeOnExit}, {"a", kNodeOnExit}, {"b", kNodeOnExit}, {"root", kNodeOnExit},
                               {"root", kNodeOnCleanup}, {"a", kNodeOnCleanup}, {"a1", kNodeOnCleanup},
                               {"b", kNodeOnCleanup}}));
    // Each callback runs once, on the root only.
    EXPECT_EQ(callbacks, (std::vector<std::string>{"root enter callback, running 0", "root exit callback"}));
}

TEST_F(NodeTest, AnEngineOfTheSecondKindCanTakeOverTheLifeCycle) {
    // sendResult is what the engine answers to every node event; calledFromScript marks the call
    // as coming from script, so the node sends no event of its own.
    struct Case {
        int sendResult;
        bool calledFromScript;
        bool expectParentRunning;
        bool expectChildRunning;
        size_t expectEvents;
    };
    const Case cases[] = {
        {1, false, false, false, 1},  // the engine handled "enter": the rest is skipped
        {0, false, true, true, 2},    // not handled: the node and its child enter
        {1, true, true, false, 1},    // a call from script sends nothing for the parent only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "result " << c.sendResult << " fromScript " << c.calledFromScript);
        // A new engine per case keeps each case's event count separate.
        auto* jsEngine = new test::RecordingScriptEngine();
        jsEngine->scriptType = kScriptTypeJavascript;
        jsEngine->sendEventResult = c.sendResult;
        ScriptEngineManager::getInstance()->setScriptEngine(jsEngine);
        TracedNode* parent = make("parent");
        TracedNode* child = make("child");
        parent->addChild(child);
        // Set after the child is added, so only the onEnter call sees it.
        jsEngine->calledFromScript = c.calledFromScript;
        parent->onEnter();
        EXPECT_EQ(parent->isRunning(), c.expectParentRunning);
        EXPECT_EQ(child->isRunning(), c.expectChildRunning);
        // Row 1: the parent's event is answered 1 and nothing enters. Row 2: both events are sent,
        // neither is handled, both enter. Row 3: the parent sends nothing and enters; its child's
        // event is answered 1, so the child stays out.
        EXPECT_EQ(jsEngine->nodeEvents.size(), c.expectEvents);
        // Only a parent that entered is exited, so the next case starts clean.
        if (parent->isRunning()) {
            parent->onExit();
        }
        // Frees this case's nodes before the next case replaces the engine.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // The cases replaced the fixture's engine in the manager, so a recording engine is put back
    // for the following tests' setup and TearDown.
    engine = new test::RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
}

TEST_F(NodeTest, AddingAndRemovingFollowTheParentsState) {
    struct Case {
        const char* label;
        bool running;
        bool transitionFinished;
        std::vector<std::string> onAdd;
        std::vector<std::string> onRemove;
    };
    const Case cases[] = {
        {"parent not running", false, false, {}, {"child:cleanup"}},
        {"running, transition pending", true, false, {"child:enter"},
         {"child:start", "child:exit", "child:cleanup"}},
        {"running, transition finished", true, true, {"child:enter", "child:finish"},
         {"child:start", "child:exit", "child:cleanup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Made with no journal and not through make(), so only the child's lines are recorded.
        TracedNode* parent = TracedNode::create("parent", nullptr);
        if (c.running) {
            parent->onEnter();
        }
        if (c.transitionFinished) {
            parent->onEnterTransitionDidFinish();
        }
        TracedNode* child = make("child");
        journal.clear();
        // A child added to a running parent enters at once, and also hears finish when the
        // parent's transition is done; added to a parent that is not running, it hears nothing.
        parent->addChild(child);
        EXPECT_EQ(journal, c.onAdd);
        EXPECT_EQ(child->isRunning(), c.running);
        journal.clear();
        // removeChild drops the parent's reference; the retain keeps the child alive for the
        // checks after it.
        child->retain();
        // With cleanup, a running child hears start and exit before cleanup; a child that never
        // ran hears only cleanup.
        parent->removeChild(child, true);
        EXPECT_EQ(journal, c.onRemove);
        EXPECT_EQ(child->getParent(), nullptr);
        EXPECT_FALSE(child->isRunning());
        child->release();
        if (c.running) {
            parent->onExit();
        }
    }
}

// A node whose exit transition started and whose entrance then ended again
// (its scene came back as the top without leaving) hears its next exit start,
// whichever way it leaves.
TEST_F(NodeTest, ANodeThatBeganToLeaveAndCameBackHearsItsNextExitStart) {
    struct Case {
        const char* label;
        std::function<void(TracedNode* parent, TracedNode* child)> leave;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"removed", [](TracedNode* parent, TracedNode* child) { parent->removeChild(child, true); },
         {"child:start", "child:exit", "child:cleanup"}},
        {"its parent begins to leave", [](TracedNode* parent, TracedNode*) { parent->onExitTransitionDidStart(); },
         {"parent:start", "child:start"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TracedNode* parent = make("parent");
        TracedNode* child = make("child");
        parent->addChild(child);
        parent->onEnter();
        parent->onEnterTransitionDidFinish();
        // Start and then finish again: the test expects finish to clear the exit-started flag on
        // the parent and on its child.
        parent->onExitTransitionDidStart();
        EXPECT_TRUE(child->isExitTransitionStarted());
        parent->onEnterTransitionDidFinish();
        EXPECT_FALSE(parent->isExitTransitionStarted());
        EXPECT_FALSE(child->isExitTransitionStarted());
        EXPECT_TRUE(child->isTransitionFinished());
        journal.clear();
        child->retain();
        // Either way the child hears start again: row 1 through removal with cleanup, row 2
        // through its parent's exit transition, which notes the parent first.
        c.leave(parent, child);
        EXPECT_EQ(journal, c.heard);
        child->release();
        parent->onExit();
    }
}

TEST_F(NodeTest, RemoveAllChildrenExitsAndCleansEachChild) {
    TracedNode* parent = make("parent");
    parent->addChild(make("a"));
    parent->addChild(make("b"));
    parent->onEnter();
    journal.clear();
    // Without cleanup each running child hears start then exit, one child after the other in list
    // order, and nothing else.
    parent->removeAllChildrenWithCleanup(false);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:start", "a:exit", "b:start", "b:exit"}));
    EXPECT_EQ(parent->getChildrenCount(), 0);
    parent->onExit();
}

TEST_F(NodeTest, EnumerateChildrenByPatterns) {
    // root
    //   ship (x)
    //     gun, gun2, ship
    //   ship
    //     gun
    //   rock
    //     gun
    Node* root = make("root");
    Node* ship1 = make("ship");
    Node* ship2 = make("ship");
    Node* rock = make("rock");
    root->addChild(ship1);
    root->addChild(ship2);
    root->addChild(rock);
    Node* g1 = make("gun");
    Node* g1b = make("gun2");
    Node* inner = make("ship");
    ship1->addChild(g1);
    ship1->addChild(g1b);
    ship1->addChild(inner);
    Node* g2 = make("gun");
    ship2->addChild(g2);
    Node* g3 = make("gun");
    rock->addChild(g3);

    // A stopAfter of n makes the callback return true on the nth match.
    struct Case {
        const char* name;
        int stopAfter;  // 0: never stop
        std::vector<Node*> expected;
    };
    const Case cases[] = {
        {"ship", 0, {ship1, ship2}},
        {"gun", 0, {}},                            // only direct children
        {"ship/gun", 0, {g1, g2}},                  // children of matching children
        {"s.*/gun.*", 0, {g1, g1b, g2}},
        {"gu", 0, {}},                              // whole-name match
        {"//gun", 0, {g1, g2, g3}},                  // every descendant of that name
        {"//ship", 0, {ship1, ship2, inner}},        // first this node's children, then below each
        {"//gun", 2, {g1, g2}},                      // the callback's true stops everything
        {"ship/..", 0, {inner}},                    // any child, then a child named ship
        {"[", 0, {}},                               // invalid pattern: nothing, no throw
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Node*> seen;
        root->enumerateChildren(c.name, [&](Node* node) {
            seen.push_back(node);
            // With stopAfter 0 the callback always returns false and the walk visits every match.
            return c.stopAfter != 0 && static_cast<int>(seen.size()) >= c.stopAfter;
        });
        EXPECT_EQ(seen, c.expected);
    }
    // "/.." turns a child name into "any child name, then that name" from here.
    std::vector<Node*> seen;
    // From ship1, "gun/.." asks for guns one level below ship1's children; only inner could hold
    // one and it has no children, so nothing matches.
    ship1->enumerateChildren("gun/..", [&](Node* node) {
        seen.push_back(node);
        return false;
    });
    EXPECT_TRUE(seen.empty());
    seen.clear();
    // From root the same pattern reaches the guns below root's children: g1, g2 and g3, in list
    // order.
    root->enumerateChildren("gun/..", [&](Node* node) {
        seen.push_back(node);
        return false;
    });
    EXPECT_EQ(seen, (std::vector<Node*>{g1, g2, g3}));
}

TEST_F(NodeTest, GetSceneOnlyAnswersASceneAncestor) {
    Node* lonely = make("lonely");
    Node* top = make("top");
    Node* child = make("child");
    top->addChild(child);
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    Node* inScene = make("inScene");
    Node* deep = make("deep");
    scene->addChild(inScene);
    inScene->addChild(deep);
    EXPECT_EQ(lonely->getScene(), nullptr);
    EXPECT_EQ(child->getScene(), nullptr);
    // A scene does not answer itself: only ancestors are checked.
    EXPECT_EQ(scene->getScene(), nullptr);
    // deep finds the scene two levels up.
    EXPECT_EQ(deep->getScene(), scene);
}

TEST_F(NodeTest, ActionsAndCallbacksWaitUntilTheNodeRuns) {
    TracedNode* node = make("n");
    CountingAction* action = CountingAction::create(3);
    action->setTag(5);
    node->runAction(action);
    node->scheduleUpdate();
    // Interval 0 asks for a call on every update once the timer's clock has started.
    node->schedule(static_cast<SEL_SCHEDULE>(&TracedNode::tick), 0.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    EXPECT_EQ(node->getActionByTag(5), action);
    EXPECT_EQ(action->getTarget(), node);

    journal.clear();
    // The node does not run yet, so its action and timers were added paused and none of these
    // updates reaches it.
    actions->update(0.25f);
    scheduler->update(0.25f);
    scheduler->update(0.25f);
    EXPECT_EQ(action->steps, 0);
    EXPECT_TRUE(journal.empty());

    node->onEnter();
    journal.clear();
    actions->update(0.25f);
    scheduler->update(0.25f);
    scheduler->update(0.25f);
    // One manager update gives one step.
    EXPECT_EQ(action->steps, 1);
    // The timer starts its clock in its first unpaused update.
    EXPECT_EQ(journal, (std::vector<std::string>{"n:update", "n:update", "n:tick"}));

    // Exiting pauses the action again; entering resumes it, and two more steps reach length 3, so
    // the action is done.
    node->onExit();
    actions->update(0.25f);
    EXPECT_EQ(action->steps, 1);
    node->onEnter();
    actions->update(0.25f);
    actions->update(0.25f);
    EXPECT_EQ(action->steps, 3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);  // done actions are removed

    // Cleanup drops the remaining actions and every scheduled callback.
    node->runAction(CountingAction::create(10));
    // cleanup drops the new action and all timers while the node still runs; the onExit below ends
    // the running state the test began.
    node->cleanup();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    journal.clear();
    scheduler->update(0.25f);
    EXPECT_TRUE(journal.empty());
    node->onExit();
}

TEST_F(NodeTest, RemovalWithoutCleanupKeepsActionsPausedForTheNextParent) {
    Node* first = make("first");
    Node* second = make("second");
    first->onEnter();
    second->onEnter();
    TracedNode* child = make("child");
    first->addChild(child);
    CountingAction* action = CountingAction::create(5);
    child->runAction(action);
    child->retain();
    // Removed without cleanup, the child keeps its action, paused because it no longer runs.
    first->removeChild(child, false);
    actions->update(0.25f);
    EXPECT_EQ(action->steps, 0);
    EXPECT_EQ(child->getNumberOfRunningActions(), 1);
    // Added to a running parent, the child enters and its action resumes; the test's retain is
    // then dropped, leaving second's reference.
    second->addChild(child);
    child->release();
    actions->update(0.25f);
    EXPECT_EQ(action->steps, 1);
    // Both parents exit, and with them the child.
    first->onExit();
    second->onExit();
    // The manager and the node hold each other while the action runs.
    second->removeAllChildren();
    // The test expects removeAllChildren to leave the manager no action for the child.
    EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(child), 0);
}

TEST_F(NodeTest, ScriptUpdateHandlerSendsScheduleEventsAndIsReleased) {
    TracedNode* node = make("n");
    node->onEnter();
    // Registers script handler 77 with priority 0; each scheduler update then sends one schedule
    // event to the engine.
    node->scheduleUpdateWithPriorityLua(77, 0);
    scheduler->update(0.25f);
    scheduler->update(0.5f);
    ASSERT_EQ(engine->scheduleEvents.size(), 2u);
    EXPECT_EQ(engine->scheduleEvents[1].handler, 77);
    EXPECT_FLOAT_EQ(engine->scheduleEvents[1].elapse, 0.5f);
    // The test expects the schedule event to carry no node.
    EXPECT_EQ(engine->scheduleEvents[1].node, nullptr);

    // A new handler replaces the old one, which is released.
    node->scheduleUpdateWithPriorityLua(78, 0);
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{77});
    // unscheduleUpdate releases the current handler too and sets it back to 0.
    node->unscheduleUpdate();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{77, 78}));
    EXPECT_EQ(node->getUpdateScriptHandler(), 0);
    node->onExit();

    // Dying with a handler releases it too.
    Node* other = make("other");
    // retain, then the pool clear, leave only the test's reference, so release frees the node and
    // its destructor must hand 79 back.
    other->retain();
    other->scheduleUpdateWithPriorityLua(79, 0);
    PoolManager::getInstance()->getCurrentPool()->clear();
    other->release();
    EXPECT_EQ(engine->removedHandlers.back(), 79);
}

TEST_F(NodeTest, ANodeDestroyedWithoutCleanupLeavesNoTimersBehind) {
    TracedNode* node = make("n");
    node->retain();
    node->onEnter();
    node->scheduleUpdate();
    node->schedule(static_cast<SEL_SCHEDULE>(&TracedNode::tick), 0.0f);
    // After exit the node's timers are paused, not removed.
    node->onExit();
    EXPECT_TRUE(scheduler->isTargetPaused(node));
    // Kept as a plain address only to ask the scheduler about the node after it is freed; it is
    // never dereferenced.
    void* address = node;
    // Clearing the pool and releasing drop both references, destroying the node without cleanup.
    PoolManager::getInstance()->getCurrentPool()->clear();
    node->release();
    // The scheduler no longer knows the dead node, so nothing can resume it.
    EXPECT_FALSE(scheduler->isTargetPaused(address));
    scheduler->resumeTarget(address);
    scheduler->update(0.25f);
    scheduler->update(0.25f);
    // Only enter and exit: no update or tick ran after the node died.
    EXPECT_EQ(journal, (std::vector<std::string>{"n:enter", "n:exit"}));
}

TEST_F(NodeTest, ChangingServicesMovesOrDropsWhatTheOldOnesHeld) {
    TracedNode* node = make("n");
    node->onEnter();
    node->runAction(CountingAction::create(5));
    node->scheduleUpdate();
    auto* otherActions = new ActionManager();
    auto* otherScheduler = new Scheduler();
    // After the swap, the old manager holds no action for the node.
    node->setActionManager(otherActions);
    // The old scheduler no longer calls update; the node must schedule again on the new one, after
    // which only otherScheduler calls it.
    node->setScheduler(otherScheduler);
    EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(node), 0);
    journal.clear();
    scheduler->update(0.25f);
    EXPECT_TRUE(journal.empty());
    node->scheduleUpdate();
    otherScheduler->update(0.25f);
    EXPECT_EQ(journal, std::vector<std::string>{"n:update"});
    node->onExit();
    // The fixture's services are put back before the others are released, so TearDown frees the
    // node while it points at services that still exist.
    node->setScheduler(scheduler);
    node->setActionManager(actions);
    otherActions->release();
    otherScheduler->release();
}

// A node given itself or one of its descendants as parent would make the tree
// a loop, and the next walk up it (getScene, the world transform) would never
// end. Every way of giving a node a parent refuses that with a log line and
// changes nothing; moves that close no loop still work. Run in a child process
// (the next test), so that a walk that does not end fails instead of hanging.
TEST_F(NodeTest, LoopCasesChild) {
    // Without the variable this test does nothing; ANodeIsNeverGivenItselfOrADescendantAsParent
    // starts it in a child process with the variable set.
    if (!std::getenv("KILN_NODE_LOOP_CHILD")) {
        GTEST_SKIP() << "run by NodeLoopTest.ANodeIsNeverGivenItselfOrADescendantAsParent";
    }
    // a -> b -> c -> p, with q a protected part of p; x and w alone; a scene
    // with s1.
    struct Tree {
        // TracedNode members log to the journal, so a refused call that entered or exited them
        // would show there.
        TracedNode *a, *b, *c, *x, *s1;
        ProtectedNode *p, *q, *w;
        Scene* scene;
        // Every node of the tree, in the order the snapshot and the walk checks visit them.
        std::vector<Node*> all() const { return {a, b, c, x, s1, p, q, w, scene}; }
    };
    // Each refusal must log the link's name followed by this text.
    const std::string loop = ": a node cannot be linked below itself or one of its descendants; refused";
    const std::string addChild = "Node::addChild" + loop;
    const std::string setParent = "Node::setParent" + loop;
    const std::string addProtected = "ProtectedNode::addProtectedChild" + loop;
    // A parent that does not hold the node would be freed under it.
    const std::string notHeld = "Node::setParent: the parent does not list the node as a child; refused";
    // An empty logged marks a legal move, checked by moved instead of by the snapshot.
    struct Case {
        const char* name;
        std::function<void(Tree&)> act;
        std::string logged;                  // empty: a legal move
        std::function<bool(Tree&)> moved;    // for a legal move: the tree after it
    };
    const Case cases[] = {
        {"addChild itself", [](Tree& t) { t.x->addChild(t.x); }, addChild, nullptr},
        {"addChild its parent", [](Tree& t) { t.b->addChild(t.a); }, addChild, nullptr},
        {"addChild, with a tag, its grandparent", [](Tree& t) { t.c->addChild(t.a, 3, 7); }, addChild, nullptr},
        {"addChild, with a name, the root above a protected part",
         [](Tree& t) { t.q->addChild(t.a, 1, "named"); }, addChild, nullptr},
        {"a scene added below its own child", [](Tree& t) { t.s1->addChild(t.scene); }, addChild, nullptr},
        {"setParent itself", [](Tree& t) { t.x->setParent(t.x); }, setParent, nullptr},
        {"setParent its child", [](Tree& t) { t.a->setParent(t.b); }, setParent, nullptr},
        {"setParent, with a parent, its child", [](Tree& t) { t.b->setParent(t.c); }, setParent, nullptr},
        {"setParent a protected part below it", [](Tree& t) { t.a->setParent(t.q); }, setParent, nullptr},
        {"addProtectedChild itself", [](Tree& t) { t.w->addProtectedChild(t.w); }, addProtected, nullptr},
        {"addProtectedChild the root above it", [](Tree& t) { t.q->addProtectedChild(t.a, 2, 9); }, addProtected,
         nullptr},
        {"a node moved to another parent", [](Tree& t) {
             // c is retained across removeFromParent, which drops the parent's reference, so it is
             // still alive to add to x.
             t.c->retain();
             t.c->removeFromParent();
             t.x->addChild(t.c);
             t.c->release();
         },
         "", [](Tree& t) { return t.c->getParent() == t.x && t.b->getChildrenCount() == 0; }},
        {"the former parent added below its detached child", [](Tree& t) {
             // Once b is detached, a is no longer above b, so b may take a as a child.
             t.b->retain();
             t.b->removeFromParent();
             t.b->addChild(t.a);
             t.b->release();
         },
         "", [](Tree& t) { return t.a->getParent() == t.b && t.b->getParent() == nullptr; }},
        {"a protected part moved to a widget of its own", [](Tree& t) {
             // q is kept alive across its removal from p, then held by the new widget.
             t.q->retain();
             t.p->removeProtectedChild(t.q);
             ProtectedNode* widget = ProtectedNode::create();
             widget->addProtectedChild(t.q);
             t.q->release();
         },
         "", [](Tree& t) { return t.q->getParent() != nullptr && t.q->getParent() != t.p; }},
        {"setParent a node of another tree", [](Tree& t) { t.x->setParent(t.c); }, notHeld, nullptr},
        {"setParent, with a parent, another node", [](Tree& t) { t.c->setParent(t.x); }, notHeld, nullptr},
        {"setParent a node's own parent", [](Tree& t) { t.c->setParent(t.b); }, "",
         [](Tree& t) { return t.c->getParent() == t.b && t.b->getChildren().contains(t.c); }},
        {"setParent the widget holding it as a protected part", [](Tree& t) { t.q->setParent(t.p); }, "",
         [](Tree& t) { return t.q->getParent() == t.p; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree per case, so a refusal or move in one case cannot affect the next.
        Tree t{make("a"),
               make("b"),
               make("c"),
               make("x"),
               make("s1"),
               ProtectedNode::create(),
               ProtectedNode::create(),
               ProtectedNode::create(),
               Scene::create()};
        t.a->addChild(t.b);
        t.b->addChild(t.c);
        t.c->addChild(t.p);
        t.p->addProtectedChild(t.q);
        t.scene->addChild(t.s1);
        // Entering a runs the whole chain down to q, so a refused call that entered or exited
        // anything would reach the journal.
        t.a->onEnter();
        t.a->onEnterTransitionDidFinish();
        // The parent, children and protected parts of one node, compared in full so any change to
        // any of them shows.
        struct Links {
            Node* parent;
            std::vector<Node*> children;
            std::vector<Node*> parts;
            bool operator==(const Links& o) const {
                return parent == o.parent && children == o.children && parts == o.parts;
            }
        };
        auto links = [&t]() {
            std::vector<Links> out;
            for (Node* node : t.all()) {
                Links l{node->getParent(), {}, {}};
                for (Node* child : node->getChildren()) {
                    l.children.push_back(child);
                }
                if (auto* holder = dynamic_cast<ProtectedNode*>(node)) {
                    for (Node* part : holder->getProtectedChildren()) {
                        l.parts.push_back(part);
                    }
                }
                out.push_back(l);
            }
            return out;
        };
        // Snapshot before the call, compared with one after it for refused cases.
        const std::vector<Links> before = links();
        journal.clear();
        {
            test::LogCapture log;
            c.act(t);
            if (c.logged.empty()) {
                // A legal move logs no refusal and leaves the tree as moved describes.
                EXPECT_FALSE(log.contains("refused"));
                EXPECT_TRUE(c.moved(t));
            } else {
                EXPECT_TRUE(log.contains(c.logged));
                EXPECT_TRUE(links() == before) << "a refused call changed the tree";
                EXPECT_TRUE(journal.empty()) << "a refused call entered or exited nodes";
                // a is a root made by make(), so the pool holds its only reference; a refused call
                // must leave no extra retain.
                EXPECT_EQ(t.a->getReferenceCount(), 1u) << "held by the pool alone";
            }
        }
        // Every walk up ends, at the scene or at a root.
        for (Node* node : t.all()) {
            // Walking up ends for every node: only s1 reaches a scene, since the scene has none
            // above it and the other nodes have no scene ancestor.
            EXPECT_EQ(node->getScene(), node == t.s1 ? t.scene : nullptr);
        }
        for (Node* node : t.all()) {
            // Exits only running nodes whose parent does not run, i.e. the top of each running
            // tree, so each subtree is exited once, from its root.
            if (node->isRunning() && !(node->getParent() && node->getParent()->isRunning())) {
                node->onExit();
            }
        }
    }
}

TEST(NodeLoopTest, ANodeIsNeverGivenItselfOrADescendantAsParent) {
    // The cases take milliseconds; a walk round a loop never ends.
    test::ChildTestEnd end = test::runTestInChild("NodeTest.LoopCasesChild", "KILN_NODE_LOOP_CHILD", 40);
    EXPECT_NE(end, test::ChildTestEnd::TimedOut) << "a walk up the node tree did not end";
    EXPECT_NE(end, test::ChildTestEnd::Failed) << "see the child's output above";
}

}  // namespace
}  // namespace kiln
