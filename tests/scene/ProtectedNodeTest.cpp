/*
 * Checks ProtectedNode, which keeps a second list of protected children beside the ordinary one.
 * Ordinary child lookups and removals never see that list, yet its members are drawn in Z order
 * with the rest, follow the node's opacity and colour even without cascading, and take part in
 * every enter, exit and cleanup step. DrawRecorder and RecordingWidget write their names into the
 * fixture's journal when drawn, so a visit's draw order can be compared as a list. StepProbe logs
 * life-cycle steps and can run a hook once at a chosen step, which lets a test remove a sibling
 * mid-walk. Script-engine tests install a RecordingScriptEngine whose recorded node events show
 * the order of steps; TearDown removes it and empties the pool.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/ScriptEngineManager.h"
#include "director/Director.h"
#include "scene/Camera.h"
#include "scene/ProtectedNode.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"
#include "support/RecordingScriptEngine.h"

namespace kiln {
namespace {

// Notes its name in a shared journal whenever it is drawn.
class DrawRecorder : public Node {
public:
    static DrawRecorder* create(const std::string& name, std::vector<std::string>* journal) {
        auto* node = new DrawRecorder();
        node->init();
        node->setName(name);
        node->_journal = journal;
        node->autorelease();
        return node;
    }
    // The journal must be set: draw writes to it without a check.
    void draw(Renderer*, const Mat4&, uint32_t) override { _journal->push_back(getName()); }

private:
    std::vector<std::string>* _journal = nullptr;
};

// A widget-like protected node that also notes when it draws itself.
class RecordingWidget : public ProtectedNode {
public:
    static RecordingWidget* create(const std::string& name, std::vector<std::string>* journal) {
        auto* node = new RecordingWidget();
        node->init();
        node->setName(name);
        node->_journal = journal;
        node->autorelease();
        return node;
    }
    // Records the widget's own draw, so its place among the children shows in the journal.
    void draw(Renderer*, const Mat4&, uint32_t) override { _journal->push_back(getName()); }

private:
    std::vector<std::string>* _journal = nullptr;
};

struct ProtectedNodeTest : ::testing::Test {
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        // The engine is installed per test; resetting it here keeps it out of the next test.
        ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
    }
    DrawRecorder* make(const std::string& name) { return DrawRecorder::create(name, &journal); }
    void visit(Node* node) {
        // The journal is cleared first, so each call yields exactly one visit's order.
        journal.clear();
        node->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
    }

    std::vector<std::string> journal;
};

TEST_F(ProtectedNodeTest, OrdinaryChildOperationsNeverSeeProtectedChildren) {
    ProtectedNode* widget = ProtectedNode::create();
    Node* part = make("part");
    part->setTag(7);
    // part gets tag 7 on the protected list and content gets tag 8 on the ordinary one, so each
    // lookup below can miss in the other list.
    widget->addProtectedChild(part);
    Node* content = make("content");
    widget->addChild(content, 0, 8);

    EXPECT_EQ(part->getParent(), widget);
    EXPECT_EQ(widget->getProtectedChildByTag(7), part);
    EXPECT_EQ(widget->getProtectedChildByTag(8), nullptr);
    EXPECT_EQ(widget->getChildByTag(7), nullptr);
    EXPECT_EQ(widget->getChildByName("part"), nullptr);
    EXPECT_EQ(widget->getChildrenCount(), 1);
    int seen = 0;
    // The count stays 0 because the search never reaches part.
    widget->enumerateChildren("part", [&](Node*) {
        ++seen;
        return false;
    });
    EXPECT_EQ(seen, 0);

    // Clearing the ordinary children leaves the protected list and part's parent alone.
    widget->removeAllChildren();
    EXPECT_EQ(widget->getChildrenCount(), 0);
    EXPECT_EQ(widget->getProtectedChildByTag(7), part);
    EXPECT_EQ(part->getParent(), widget);

    // A node that is not a protected child is left where it is.
    Node* other = make("other");
    Node* holder = Node::create();
    holder->addChild(other);
    // None of these is a protected child of widget, so each call changes nothing.
    widget->removeProtectedChild(other);
    widget->removeProtectedChild(nullptr);
    widget->removeProtectedChildByTag(99);
    EXPECT_EQ(other->getParent(), holder);
    EXPECT_EQ(widget->getProtectedChildren().size(), 1);

    widget->removeProtectedChildByTag(7);
    EXPECT_EQ(part->getParent(), nullptr);
    EXPECT_TRUE(widget->getProtectedChildren().empty());
}

TEST_F(ProtectedNodeTest, AddRejectsNullAndChildrenThatAlreadyHaveAParent) {
    ProtectedNode* widget = ProtectedNode::create();
    Node* holder = Node::create();
    Node* taken = make("taken");
    holder->addChild(taken);
    Node* part = make("part");
    widget->addProtectedChild(part, 3, 5);

    // Each of these is refused: null with any number of arguments, a node that has another parent,
    // one already in the list, and the widget itself.
    widget->addProtectedChild(nullptr);
    widget->addProtectedChild(nullptr, 1);
    widget->addProtectedChild(nullptr, 1, 2);
    widget->addProtectedChild(taken);
    widget->addProtectedChild(part);  // already protected here
    widget->addProtectedChild(widget);

    ASSERT_EQ(widget->getProtectedChildren().size(), 1);
    EXPECT_EQ(taken->getParent(), holder);
    // The refused second add does not overwrite the first add's Z 3 and tag 5.
    EXPECT_EQ(part->getLocalZOrder(), 3);
    EXPECT_EQ(part->getTag(), 5);
    EXPECT_EQ(part->getReferenceCount(), 2u);  // the pool's and the list's
}

TEST_F(ProtectedNodeTest, DrawingInterleavesProtectedAndOrdinaryChildrenByZ) {
    RecordingWidget* widget = RecordingWidget::create("self", &journal);
    // Both lists get Z -1 and Z 1: at -1 the ordinary child draws first, at 1 the protected one
    // does, and self draws between the negative and the non-negative children.
    widget->addChild(make("ordinary 1"), 1);
    widget->addProtectedChild(make("protected 1"), 1);
    widget->addChild(make("ordinary -1"), -1);
    widget->addProtectedChild(make("protected -1"), -1);
    widget->addProtectedChild(make("protected 0"), 0);

    visit(widget);
    EXPECT_EQ(journal, (std::vector<std::string>{"ordinary -1", "protected -1", "self", "protected 0",
                                                 "protected 1", "ordinary 1"}));

    // Reordering to the same Z moves the child behind its equals.
    Node* early = widget->getProtectedChildren().at(0);  // "protected -1" after the sort
    ASSERT_EQ(early->getName(), "protected -1");
    // Reordering protected 0 to its own Z sends it behind its equals; the second reorder does the
    // same after protected 0b arrives, so 0b ends up first.
    widget->reorderProtectedChild(widget->getProtectedChildren().at(1), 0);  // "protected 0"
    widget->addProtectedChild(make("protected 0b"), 0);
    widget->reorderProtectedChild(widget->getProtectedChildren().at(1), 0);  // "protected 0" again
    visit(widget);
    EXPECT_EQ(journal, (std::vector<std::string>{"ordinary -1", "protected -1", "self", "protected 0b",
                                                 "protected 0", "protected 1", "ordinary 1"}));

    // When the widget is hidden, neither it nor any child from either list draws.
    widget->setVisible(false);
    visit(widget);
    EXPECT_TRUE(journal.empty());
}

TEST_F(ProtectedNodeTest, ProtectedChildrenFollowOpacityAndColourEvenWithoutCascading) {
    ProtectedNode* widget = ProtectedNode::create();
    Node* part = make("part");
    Node* content = make("content");
    widget->addProtectedChild(part);
    widget->addChild(content);

    widget->setOpacity(128);
    // Cascading is off, yet part takes 128 while content keeps 255.
    EXPECT_EQ(part->getDisplayedOpacity(), 128);
    EXPECT_EQ(content->getDisplayedOpacity(), 255);
    part->setOpacity(200);
    widget->setOpacity(128);
    // 200 x 128 / 255 = 100.39, truncated to 100, the same rule as ordinary cascading.
    EXPECT_EQ(part->getDisplayedOpacity(), static_cast<uint8_t>(200 * 128 / 255.0));

    widget->setColor(Color3B(255, 128, 0));
    EXPECT_EQ(part->getDisplayedColor(), Color3B(255, 128, 0));
    EXPECT_EQ(content->getDisplayedColor(), Color3B::WHITE);

    // Cascading on reaches the ordinary children too; off again resets both lists.
    widget->setCascadeOpacityEnabled(true);
    widget->setCascadeColorEnabled(true);
    EXPECT_EQ(content->getDisplayedOpacity(), 128);
    EXPECT_EQ(content->getDisplayedColor(), Color3B(255, 128, 0));
    // With cascading off again, both lists return to their own values, part to its 200 and white.
    widget->setCascadeOpacityEnabled(false);
    widget->setCascadeColorEnabled(false);
    EXPECT_EQ(content->getDisplayedOpacity(), 255);
    EXPECT_EQ(part->getDisplayedOpacity(), 200);
    EXPECT_EQ(content->getDisplayedColor(), Color3B::WHITE);
    EXPECT_EQ(part->getDisplayedColor(), Color3B::WHITE);

    // A part added to a cascading widget takes its values at once.
    widget->setCascadeOpacityEnabled(true);
    Node* late = make("late");
    widget->addProtectedChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 128);
}

TEST_F(ProtectedNodeTest, PartsEnterAndExitAfterTheWidgetItself) {
    auto* engine = new test::RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    ProtectedNode* widget = ProtectedNode::create();
    widget->setName("widget");
    widget->addChild(make("content"));
    widget->addProtectedChild(make("part"));

    // Turns each recorded event into name:action and empties the log, so every check sees only the
    // events since the previous one.
    auto events = [&] {
        std::vector<std::string> out;
        for (const auto& e : engine->nodeEvents) {
            out.push_back(static_cast<Node*>(e.node)->getName() + ":" + std::to_string(e.action));
        }
        engine->nodeEvents.clear();
        return out;
    };

    widget->onEnter();
    widget->onEnterTransitionDidFinish();
    // Ordinary children hear each step before the widget, and parts hear it after.
    EXPECT_EQ(events(), (std::vector<std::string>{"content:0", "widget:0", "part:0", "content:2", "widget:2",
                                                  "part:2"}));
    EXPECT_TRUE(widget->getProtectedChildren().at(0)->isRunning());

    // A part added to a running widget enters at once; removed, it exits and is cleaned up.
    Node* late = make("late");
    widget->addProtectedChild(late);
    EXPECT_TRUE(late->isRunning());
    EXPECT_EQ(events(), (std::vector<std::string>{"late:0", "late:2"}));
    // Keeps late alive through the removal with cleanup so its state can still be read; it is
    // released at the end.
    late->retain();
    widget->removeProtectedChild(late, true);
    EXPECT_FALSE(late->isRunning());
    EXPECT_EQ(late->getParent(), nullptr);
    // Removal with cleanup gives late the same three steps, in the same order, as the widget's own
    // exit sequence below.
    EXPECT_EQ(events(), (std::vector<std::string>{"late:3", "late:1", "late:4"}));
    late->release();

    widget->onExitTransitionDidStart();
    widget->onExit();
    widget->cleanup();
    // For cleanup the widget reports before its children, unlike for the enter and exit steps.
    EXPECT_EQ(events(), (std::vector<std::string>{"content:3", "widget:3", "part:3", "content:1", "widget:1",
                                                  "part:1", "widget:4", "content:4", "part:4"}));
    EXPECT_FALSE(widget->getProtectedChildren().at(0)->isRunning());
}

// Notes each life-cycle step it hears, and runs a hook after one of them.
class StepProbe : public Node {
public:
    static StepProbe* create(const std::string& name, std::vector<std::string>* journal) {
        auto* node = new StepProbe();
        node->init();
        node->setName(name);
        node->_journal = journal;
        node->autorelease();
        return node;
    }
    void onEnter() override { Node::onEnter(); heard("enter"); }
    void onEnterTransitionDidFinish() override { Node::onEnterTransitionDidFinish(); heard("entered"); }
    void onExitTransitionDidStart() override { Node::onExitTransitionDidStart(); heard("exiting"); }
    void onExit() override { Node::onExit(); heard("exit"); }
    void cleanup() override { Node::cleanup(); heard("cleanup"); }

    std::string hookStep;
    std::function<void()> hook;

private:
    // The hook is swapped into a local before it runs, so it fires once and cannot re-enter if it
    // triggers another step on this probe.
    void heard(const std::string& step) {
        _journal->push_back(getName() + ":" + step);
        if (step == hookStep && hook) {
            std::function<void()> once;
            once.swap(hook);
            once();
        }
    }
    std::vector<std::string>* _journal = nullptr;
};

// The parts are walked as the children are: when one part's handler takes an
// earlier one out, the later ones still hear that step, each once.
TEST_F(ProtectedNodeTest, APartRemovingAnEarlierOneLeavesTheLaterOnesTheirStep) {
    struct Case {
        const char* step;
        std::function<void(ProtectedNode*)> before;
        std::function<void(ProtectedNode*)> run;
        bool runningAfter;
    };
    // Each case prepares the widget with before (onEnter where the step needs a running widget),
    // then runs the step while b's hook takes a out during it.
    const Case cases[] = {
        {"enter", [](ProtectedNode*) {}, [](ProtectedNode* w) { w->onEnter(); }, true},
        {"entered", [](ProtectedNode* w) { w->onEnter(); }, [](ProtectedNode* w) { w->onEnterTransitionDidFinish(); },
         true},
        {"exiting", [](ProtectedNode* w) { w->onEnter(); }, [](ProtectedNode* w) { w->onExitTransitionDidStart(); },
         true},
        {"exit", [](ProtectedNode* w) { w->onEnter(); }, [](ProtectedNode* w) { w->onExit(); }, false},
        {"cleanup", [](ProtectedNode*) {}, [](ProtectedNode* w) { w->cleanup(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ProtectedNode* widget = ProtectedNode::create();
        StepProbe* a = StepProbe::create("a", &journal);
        StepProbe* b = StepProbe::create("b", &journal);
        StepProbe* third = StepProbe::create("c", &journal);
        for (StepProbe* part : {a, b, third}) {
            widget->addProtectedChild(part);
        }
        c.before(widget);
        // a is retained so it stays valid after leaving the list, until the release at the end of
        // the loop.
        a->retain();
        b->hookStep = c.step;
        b->hook = [widget, a] { widget->removeProtectedChild(a, false); };
        journal.clear();

        c.run(widget);
        EXPECT_EQ(a->getParent(), nullptr);
        EXPECT_EQ(widget->getProtectedChildren().size(), 2);
        const std::string heard = std::string("c:") + c.step;
        // c must hear the step exactly once even though the list shrank while it was being walked.
        EXPECT_EQ(std::count(journal.begin(), journal.end(), heard), 1) << ::testing::PrintToString(journal);
        EXPECT_EQ(std::count(journal.begin(), journal.end(), std::string("b:") + c.step), 1);
        EXPECT_EQ(third->isRunning(), c.runningAfter);
        EXPECT_EQ(a->isRunning(), false);
        // A widget still running is exited so that no node stays running into the next case.
        if (widget->isRunning()) {
            widget->onExit();
        }
        EXPECT_FALSE(third->isRunning());
        a->release();
    }
}

TEST_F(ProtectedNodeTest, AnEngineOfTheSecondKindMayTakeOverTheEnterStep) {
    struct Case {
        int answer;
        bool entered;
    };
    // answer is what the engine returns for the enter event: with 1 the step stops, so neither the
    // widget nor its part is running; with 0 it goes ahead.
    for (const Case& c : {Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.answer);
        auto* engine = new test::RecordingScriptEngine();
        engine->scriptType = kScriptTypeJavascript;
        engine->sendEventResult = c.answer;
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        ProtectedNode* widget = ProtectedNode::create();
        Node* part = make("part");
        widget->addProtectedChild(part);

        widget->onEnter();
        EXPECT_EQ(widget->isRunning(), c.entered);
        EXPECT_EQ(part->isRunning(), c.entered);
        // Either way, the widget's own enter event reaches the engine first.
        ASSERT_FALSE(engine->nodeEvents.empty());
        EXPECT_EQ(engine->nodeEvents.front().node, widget);
        EXPECT_EQ(engine->nodeEvents.front().action, kNodeOnEnter);
        if (c.entered) {
            widget->onExit();
        }
        // Cleared inside the loop so the second case starts from its own fresh engine.
        ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
    }
}

TEST_F(ProtectedNodeTest, RemoveAllProtectedChildrenExitsEachOneAndOutlivesTheWidget) {
    ProtectedNode* widget = ProtectedNode::create();
    Node* a = make("a");
    Node* b = make("b");
    widget->addProtectedChild(a);
    widget->addProtectedChild(b);
    widget->onEnter();
    a->retain();
    // Even without cleanup, each part exits and loses its parent.
    widget->removeAllProtectedChildrenWithCleanup(false);
    EXPECT_TRUE(widget->getProtectedChildren().empty());
    EXPECT_FALSE(a->isRunning());
    EXPECT_EQ(a->getParent(), nullptr);
    widget->onExit();

    // A part kept elsewhere outlives the widget without a dangling parent.
    widget->addProtectedChild(a);
    widget->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    widget->release();
    // Once the widget is released, a reports no parent.
    EXPECT_EQ(a->getParent(), nullptr);
    a->release();
}

TEST_F(ProtectedNodeTest, ACameraMaskThatDoesNotMatchHidesTheWholeSubtree) {
    test::DirectorTestEnv env;
    struct Case {
        unsigned short widgetMask;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {1, {"self", "part", "content"}},
        {2, {}},  // the children's own masks match, yet nothing of the widget draws
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widgetMask);
        Scene* scene = Scene::create();
        RecordingWidget* widget = RecordingWidget::create("self", &journal);
        widget->addProtectedChild(make("part"));
        widget->addChild(make("content"));
        // false sets the mask on the widget alone, so the children keep their own.
        widget->setCameraMask(c.widgetMask, false);
        scene->addChild(widget);
        env.director()->replaceScene(scene);
        // Two director steps run, and the journal is cleared after the first, so only the second
        // frame's draws are compared.
        env.step();
        journal.clear();
        env.step();
        EXPECT_EQ(journal, c.drawn);
    }
}

} // namespace
} // namespace kiln
