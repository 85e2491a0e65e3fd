#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "actions/CallFunc.h"
#include "actions/DelayTime.h"
#include "actions/RepeatForever.h"
#include "actions/Sequence.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/Scheduler.h"
#include "core/ScriptEngineManager.h"
#include "core/Touch.h"
#include "core/math/Vec4.h"
#include "director/Director.h"
#include "director/GLViewImpl.h"
#include "director/TransitionCrossFade.h"
#include "director/TransitionFade.h"
#include "director/TransitionFadeTiles.h"
#include "director/TransitionFlip.h"
#include "director/TransitionJumpZoom.h"
#include "director/TransitionMoveIn.h"
#include "director/TransitionRotoZoom.h"
#include "director/TransitionScene.h"
#include "director/TransitionShrinkGrow.h"
#include "director/TransitionSlideIn.h"
#include "scene/EventDispatcher.h"
#include "scene/LayerColor.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"
#include "support/GLTestContext.h"
#include "support/RecordingScene.h"
#include "support/RecordingScriptEngine.h"
#include "TransitionKinds.h"
#include "TransitionTestFixture.h"

namespace kiln {
namespace {

using Log = std::vector<std::string>;
using Orientation = TransitionScene::Orientation;

// The recording scene, filled with one colour for the drawing checks.
void fill(Scene* scene, const Color4B& color) { scene->addChild(LayerColor::create(color)); }
using test::RecordingScene;

using Make = std::function<TransitionScene*(float, Scene*)>;

class TransitionSceneTest : public test::TransitionFixture {};

TEST_F(TransitionSceneTest, EveryTransitionHandsOverWithTheSceneLifeCycle) {
    struct Case {
        const char* name;
        Make make;
        // The in scene once the transition has started, before its first step.
        Vec2 inPosition;
        float inScale;
        bool inVisible;
        bool inOnTop;
    };
    const Case cases[] = {
        {"RotoZoom", [](float t, Scene* s) { return TransitionRotoZoom::create(t, s); }, {0, 0}, 0.001f, true, true},
        {"JumpZoom", [](float t, Scene* s) { return TransitionJumpZoom::create(t, s); }, {960, 0}, 0.5f, true, true},
        {"MoveInL", [](float t, Scene* s) { return TransitionMoveInL::create(t, s); }, {-960, 0}, 1, true, true},
        {"MoveInR", [](float t, Scene* s) { return TransitionMoveInR::create(t, s); }, {960, 0}, 1, true, true},
        {"MoveInT", [](float t, Scene* s) { return TransitionMoveInT::create(t, s); }, {0, 640}, 1, true, true},
        {"MoveInB", [](float t, Scene* s) { return TransitionMoveInB::create(t, s); }, {0, -640}, 1, true, true},
        {"SlideInL", [](float t, Scene* s) { return TransitionSlideInL::create(t, s); }, {-959.5f, 0}, 1, true, false},
        {"SlideInR", [](float t, Scene* s) { return TransitionSlideInR::create(t, s); }, {959.5f, 0}, 1, true, true},
        {"SlideInT", [](float t, Scene* s) { return TransitionSlideInT::create(t, s); }, {0, 639.5f}, 1, true, false},
        {"SlideInB", [](float t, Scene* s) { return TransitionSlideInB::create(t, s); }, {0, -639.5f}, 1, true, true},
        {"ShrinkGrow", [](float t, Scene* s) { return TransitionShrinkGrow::create(t, s); }, {0, 0}, 0.001f, true,
         true},
        {"FlipX", [](float t, Scene* s) { return TransitionFlipX::create(t, s); }, {0, 0}, 1, false, true},
        {"FlipY", [](float t, Scene* s) { return TransitionFlipY::create(t, s); }, {0, 0}, 1, false, true},
        {"FlipAngular", [](float t, Scene* s) { return TransitionFlipAngular::create(t, s); }, {0, 0}, 1, false,
         true},
        {"ZoomFlipX", [](float t, Scene* s) { return TransitionZoomFlipX::create(t, s); }, {0, 0}, 0.5f, false, true},
        {"ZoomFlipY", [](float t, Scene* s) { return TransitionZoomFlipY::create(t, s); }, {0, 0}, 0.5f, false, true},
        {"ZoomFlipAngular", [](float t, Scene* s) { return TransitionZoomFlipAngular::create(t, s); }, {0, 0}, 0.5f,
         false, true},
        {"Fade", [](float t, Scene* s) { return TransitionFade::create(t, s); }, {0, 0}, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingScene* a = runFreshScene();
        RecordingScene* b = RecordingScene::create(&log, "B");
        TransitionScene* transition = c.make(1.0f, b);
        ASSERT_NE(transition, nullptr);
        transition->retain();
        EXPECT_EQ(transition->getOutScene(), a);
        EXPECT_EQ(transition->getInScene(), b);
        EXPECT_EQ(transition->isInSceneOnTop(), c.inOnTop);

        director->replaceScene(transition);
        env.step(kDt);
        EXPECT_EQ(director->getRunningScene(), transition);
        EXPECT_EQ(log, (Log{"A:onExitTransitionDidStart", "B:onEnter"}));
        EXPECT_EQ(b->getPosition(), c.inPosition);
        EXPECT_FLOAT_EQ(b->getScale(), c.inScale);
        EXPECT_EQ(b->isVisible(), c.inVisible);
        EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
        EXPECT_FALSE(touchDelivered());

        // The whole duration runs before the hand-over, which follows soon after.
        const int frames = stepUntilRunning(b);
        EXPECT_GE(frames, 10);
        EXPECT_LE(frames, 14);
        EXPECT_EQ(log, (Log{"A:onExitTransitionDidStart", "B:onEnter", "A:onExit", "B:onEnterTransitionDidFinish",
                            "A:cleanup"}));
        EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
        EXPECT_TRUE(touchDelivered());

        // Whatever the actions left, the scenes come out reset.
        EXPECT_EQ(b->getPosition(), Vec2(0, 0));
        EXPECT_FLOAT_EQ(b->getScale(), 1.0f);
        EXPECT_FLOAT_EQ(b->getRotation(), 0.0f);
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(b->getNodeToParentTransform(), Scene::create()->getNodeToParentTransform());
        EXPECT_TRUE(a->isVisible());
        EXPECT_EQ(transition->getChildByTag(TransitionFade::kSceneFadeTag), nullptr);
        EXPECT_FALSE(transition->isRunning());
        transition->release();
    }
}

// A switch asked for while a transition from A to B runs, other than the
// transition's own hand-over: the scene asked for last runs, entered once; A and
// B each exit once, cleaned up unless the stack still holds them; and no
// transition overtaken on the way hands over later.
TEST_F(TransitionSceneTest, ASwitchDuringATransitionRunsTheSceneAskedForLast) {
    enum class Start { Push, Replace };
    struct Case {
        const char* name;
        Start start;
        // Called mid-fade, or, when fromBsEnterFinish, from B's own
        // "enterTransitionFinish" at the hand-over (a splash scene).
        bool fromBsEnterFinish;
        std::function<void(Director*, Scene* c)> interrupt;
        int runs;  // 0: A, 2: C
        Log expected;
    };
    const Case cases[] = {
        {"pop during a pushed fade (a back key)", Start::Push, false, [](Director* d, Scene*) { d->popScene(); }, 0,
         {"A:onExitTransitionDidStart", "B:onEnter", "A:onExit", "B:onExit", "B:cleanup", "A:onEnter",
          "A:onEnterTransitionDidFinish"}},
        {"pop to root during a pushed fade", Start::Push, false, [](Director* d, Scene*) { d->popToRootScene(); },
         0,
         {"A:onExitTransitionDidStart", "B:onEnter", "A:onExit", "B:onExit", "B:cleanup", "A:onEnter",
          "A:onEnterTransitionDidFinish"}},
        {"replace during a fade", Start::Replace, false, [](Director* d, Scene* c) { d->replaceScene(c); }, 2,
         {"A:onExitTransitionDidStart", "B:onEnter", "A:onExit", "B:onExit", "A:cleanup", "B:cleanup", "C:onEnter",
          "C:onEnterTransitionDidFinish"}},
        // The first hand-over ends with A let go; the replace is the next switch.
        {"replace from the in scene's enterTransitionFinish", Start::Replace, true,
         [](Director* d, Scene* c) { d->replaceScene(c); }, 2,
         {"A:onExitTransitionDidStart", "B:onEnter", "A:onExit", "B:onEnterTransitionDidFinish", "A:cleanup",
          "B:onExitTransitionDidStart", "B:onExit", "B:cleanup", "C:onEnter", "C:onEnterTransitionDidFinish"}},
        // The second fade starts from B, the scene the first brings in: the
        // first stops and A leaves at once; B runs on inside the second fade
        // and leaves at its end.
        {"a second fade during the first", Start::Replace, false,
         [](Director* d, Scene* c) { d->replaceScene(TransitionFade::create(0.5f, c)); }, 2,
         {"A:onExitTransitionDidStart", "B:onEnter", "A:onExit", "A:cleanup", "B:onExitTransitionDidStart",
          "C:onEnter", "B:onExit", "C:onEnterTransitionDidFinish", "B:cleanup"}},
        {"a second fade from the in scene's enterTransitionFinish", Start::Replace, true,
         [](Director* d, Scene* c) { d->replaceScene(TransitionFade::create(0.5f, c)); }, 2,
         {"A:onExitTransitionDidStart", "B:onEnter", "A:onExit", "B:onEnterTransitionDidFinish", "A:cleanup",
          "B:onExitTransitionDidStart", "C:onEnter", "B:onExit", "C:onEnterTransitionDidFinish", "B:cleanup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingScene* scenes[] = {runFreshScene(), RecordingScene::create(&log, "B"),
                                    RecordingScene::create(&log, "C")};
        for (RecordingScene* scene : scenes) {
            scene->retain();
        }
        if (c.fromBsEnterFinish) {
            scenes[1]->onCall = [this, &c, &scenes](const std::string& call) {
                if (call == "onEnterTransitionDidFinish") {
                    c.interrupt(director, scenes[2]);
                }
            };
        }
        TransitionScene* fade = TransitionFade::create(1.0f, scenes[1]);
        if (c.start == Start::Push) {
            director->pushScene(fade);
        } else {
            director->replaceScene(fade);
        }
        env.step(kDt);
        env.step(kDt);
        ASSERT_EQ(director->getRunningScene(), fade);
        if (!c.fromBsEnterFinish) {
            c.interrupt(director, scenes[2]);
        }
        // Long enough for every transition started to end.
        for (int frame = 0; frame < 40; ++frame) {
            env.step(kDt);
        }
        RecordingScene* runs = scenes[c.runs];
        EXPECT_EQ(director->getRunningScene(), runs);
        EXPECT_TRUE(runs->isRunning());
        EXPECT_EQ(log, c.expected);
        EXPECT_TRUE(touchDelivered()) << "no transition left the events off";
        scenes[1]->onCall = nullptr;
        for (RecordingScene* scene : scenes) {
            scene->release();
        }
        // The next case starts from a plain scene.
        director->popToRootScene();
        director->replaceScene(Scene::create());
        env.step(kDt);
        log.clear();
    }
}

// A recording scene whose update runs a hook, as a game's per-frame logic does.
class UpdatingScene : public RecordingScene {
public:
    void update(float dt) override {
        RecordingScene::update(dt);
        if (onUpdate) {
            onUpdate();
        }
    }
    std::function<void()> onUpdate;
};

// Calls that leave the stack as it was (a dialog opened and closed at once, a
// double press), made by the in scene in every frame a transition runs, its
// last frame among them: the transition still hands over, once, and the in
// scene runs with the events on.
TEST_F(TransitionSceneTest, CallsThatLeaveTheStackAsItWasKeepTheHandOver) {
    struct Kind {
        const char* name;
        Make make;
    };
    const Kind kinds[] = {
        {"Fade", [](float t, Scene* s) { return TransitionFade::create(t, s); }},
        {"CrossFade", [](float t, Scene* s) { return TransitionCrossFade::create(t, s); }},
        {"SlideInL", [](float t, Scene* s) { return TransitionSlideInL::create(t, s); }},
    };
    struct Calls {
        const char* name;
        std::function<void(Director*)> make;
    };
    const Calls callSets[] = {
        {"push, pop",
         [](Director* d) {
             d->pushScene(Scene::create());
             d->popScene();
         }},
        {"push, push, back to the level",
         [](Director* d) {
             const int level = static_cast<int>(d->getSceneStackSize());
             d->pushScene(Scene::create());
             d->pushScene(Scene::create());
             d->popToSceneStackLevel(level);
         }},
    };
    enum class Caller { Update, Action };
    for (const Kind& kind : kinds) {
        for (const Calls& calls : callSets) {
            for (Caller caller : {Caller::Update, Caller::Action}) {
                SCOPED_TRACE(std::string(kind.name) + ", " + calls.name +
                             (caller == Caller::Update ? ", from B's update" : ", from an action in B"));
                runFreshScene();
                auto* b = RecordingScene::make<UpdatingScene>(&log, "B");
                TransitionScene* transition = kind.make(0.5f, b);
                ASSERT_NE(transition, nullptr);
                transition->retain();
                auto call = [this, transition, &calls]() {
                    if (director->getRunningScene() == transition) {
                        calls.make(director);
                    }
                };
                if (caller == Caller::Update) {
                    b->onUpdate = call;
                    b->scheduleUpdate();
                } else {
                    Node* node = Node::create();
                    b->addChild(node);
                    node->runAction(RepeatForever::create(
                        Sequence::createWithTwoActions(DelayTime::create(0), CallFunc::create(call))));
                }
                director->pushScene(transition);
                for (int frame = 0; frame < 20; ++frame) {
                    env.step(kDt);
                }
                EXPECT_EQ(director->getRunningScene(), b);
                EXPECT_EQ(log, (Log{"A:onExitTransitionDidStart", "B:onEnter", "A:onExit",
                                    "B:onEnterTransitionDidFinish"}));
                EXPECT_FALSE(transition->isRunning());
                EXPECT_EQ(transition->getReferenceCount(), 1u) << "the director let the transition go";
                EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
                EXPECT_TRUE(touchDelivered());
                b->onUpdate = nullptr;
                b->stopAllActions();
                transition->release();
                director->popToRootScene();
                env.step(kDt);
            }
        }
    }
}

// A fade made by a handler while a switch lets an interrupted fade go starts
// from the scene that one brought in, which the switch lets go too. Pushed and
// popped at once, the new fade leaves at the switch's next round without
// taking that scene along again.
TEST_F(TransitionSceneTest, AFadeMadeDuringASwitchLeavesWithoutTheScenesLetGo) {
    RecordingScene* a = runFreshScene();
    RecordingScene* b = RecordingScene::create(&log, "B");
    RecordingScene* c = RecordingScene::create(&log, "C");
    c->retain();
    director->replaceScene(TransitionFade::create(1.0f, b));
    env.step(kDt);
    env.step(kDt);
    a->onCall = [this](const std::string& call) {
        if (call == "cleanup") {
            director->pushScene(TransitionFade::create(0.5f, RecordingScene::create(&log, "D")));
            director->popScene();
        }
    };
    director->replaceScene(c);
    env.step(kDt);
    EXPECT_EQ(director->getRunningScene(), c);
    EXPECT_EQ(log, (Log{"A:onExitTransitionDidStart", "B:onEnter", "A:onExit", "B:onExit", "A:cleanup", "B:cleanup",
                        "C:onEnter", "C:onEnterTransitionDidFinish", "D:cleanup"}));
    c->release();
}

// A fade asked for that a handler takes off the top before it is entered (C,
// pushed and popped in the same frame, asks from its cleanup) never showed A:
// A, which still runs, stops running unless the scene asked for next is A.
TEST_F(TransitionSceneTest, AFadeTakenOffTheTopBeforeItsEnterLeavesTheRunningSceneToTheNextRound) {
    struct Case {
        const char* name;
        std::function<void(Director*, Scene* d)> call;
        size_t stackAfter;
        Log expected;
    };
    const Case cases[] = {
        {"replace", [](Director* dr, Scene* d) { dr->replaceScene(d); }, 2,
         {"C:cleanup", "A:onExitTransitionDidStart", "A:onExit", "B:cleanup", "D:onEnter",
          "D:onEnterTransitionDidFinish"}},
        // The fade gives its place below D to B, which waits there unentered.
        {"push", [](Director* dr, Scene* d) { dr->pushScene(d); }, 3,
         {"C:cleanup", "A:onExitTransitionDidStart", "A:onExit", "D:onEnter", "D:onEnterTransitionDidFinish"}},
        {"pop", [](Director* dr, Scene*) { dr->popScene(); }, 1, {"C:cleanup", "B:cleanup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingScene* a = runFreshScene();
        RecordingScene* d = RecordingScene::create(&log, "D");
        RecordingScene* expectedRunning = c.stackAfter == 1 ? a : d;
        RecordingScene* scene = RecordingScene::create(&log, "C");
        scene->onCall = [this, &c, d](const std::string& call) {
            if (call == "cleanup") {
                c.call(director, d);
            }
        };
        director->pushScene(TransitionFade::create(0.5f, RecordingScene::create(&log, "B")));
        director->pushScene(scene);
        director->popScene();
        env.step(kDt);
        EXPECT_EQ(director->getRunningScene(), expectedRunning);
        EXPECT_EQ(director->getSceneStackSize(), c.stackAfter);
        EXPECT_EQ(a->isRunning(), expectedRunning == a);
        EXPECT_TRUE(expectedRunning->isRunning());
        EXPECT_EQ(log, c.expected);
        director->popToRootScene();
        env.step(kDt);
    }
}

// A handler that makes a transition's in scene leave while a switch lets that
// transition go (it stood in for the transition below a pushed scene) leaves
// the scene to the next round: it hears its cleanup once.
TEST_F(TransitionSceneTest, AnInSceneThatLeavesAgainDuringTheSwitchIsLetGoOnce) {
    RecordingScene* a = runFreshScene();
    RecordingScene* b = RecordingScene::create(&log, "B");
    b->onCall = [this](const std::string& call) {
        if (call == "cleanup") {
            director->popToRootScene();
        }
    };
    director->pushScene(TransitionFade::create(1.0f, b));
    env.step(kDt);
    env.step(kDt);
    director->replaceScene(TransitionFade::create(0.5f, RecordingScene::create(&log, "C")));
    director->pushScene(RecordingScene::create(&log, "D"));
    env.step(kDt);
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(director->getSceneStackSize(), 1u);
    EXPECT_EQ(log, (Log{"A:onExitTransitionDidStart", "B:onEnter", "A:onExit", "B:onExit", "B:cleanup",
                        "D:cleanup", "C:cleanup", "A:onEnter", "A:onEnterTransitionDidFinish"}));
}

// How often the log holds `entry`.
int heard(const Log& log, const std::string& entry) {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

// The script host for a test's scope: a recording engine whose events also run
// `onEvent`, as a script's handlers and timers would.
class ScriptHost {
public:
    ScriptHost() : engine(new test::RecordingScriptEngine()) {
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    ~ScriptHost() { ScriptEngineManager::getInstance()->removeScriptEngine(); }
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // How often the node heard the node event `action` (kNodeOnCleanup, ...).
    int heard(const Node* node, int action) const {
        int times = 0;
        for (const auto& event : engine->nodeEvents) {
            times += event.node == node && event.action == action ? 1 : 0;
        }
        return times;
    }

    test::RecordingScriptEngine* engine;  // owned by the manager
};

// A pop with a transition (a pop, then a replace with a transition to the new
// top: how a game leaves a scene) made by a handler during a switch, with
// every kind. B came in over A through a move-in; the handler leaves B for A.
// A, which stays on the stack through the transition, is never cleaned up and
// runs again with its updates; B is cleaned up once; the transition is let go.
TEST_F(TransitionSceneTest, APopWithATransitionFromAHandlerDuringASwitchKeepsTheNewTop) {
    struct Caller {
        const char* name;
        char who;  // 'A', 'B', or 'T' for the move-in
        const char* call;
    };
    const Caller callers[] = {
        {"A's exitTransitionStart as the move-in starts", 'A', "onExitTransitionDidStart"},
        {"B's enter as the move-in starts", 'B', "onEnter"},
        {"the move-in's enter", 'T', "onEnter"},
        {"A's exit at the move-in's hand-over", 'A', "onExit"},
        {"B's enterTransitionFinish at the move-in's hand-over", 'B', "onEnterTransitionDidFinish"},
        {"the move-in's exit at its hand-over", 'T', "onExit"},
    };
    for (const test::TransitionKind& kind : test::transitionKinds()) {
        for (const Caller& caller : callers) {
            SCOPED_TRACE(std::string(kind.name) + ", from " + caller.name);
            auto* a = RecordingScene::make<UpdatingScene>(&log, "A");
            int ticks = 0;
            a->onUpdate = [&ticks]() { ++ticks; };
            a->scheduleUpdate();
            director->replaceScene(a);
            env.step(kDt);
            ASSERT_EQ(director->getRunningScene(), a);
            log.clear();

            RecordingScene* b = RecordingScene::create(&log, "B");
            TransitionScene* moveIn = TransitionMoveInR::create(0.2f, b);
            TransitionScene* back = nullptr;
            auto leave = [this, &kind, &back, a]() {
                if (back) {
                    return;
                }
                director->popScene();
                back = kind.make(0.2f, a);
                if (back) {
                    back->retain();
                    director->replaceScene(back);
                }
            };
            auto onCall = [&caller, leave](const std::string& call) {
                if (call == caller.call) {
                    leave();
                }
            };
            if (caller.who == 'A') {
                a->onCall = onCall;
            } else if (caller.who == 'B') {
                b->onCall = onCall;
            } else if (std::string(caller.call) == "onEnter") {
                moveIn->setOnEnterCallback(leave);
            } else {
                moveIn->setOnExitCallback(leave);
            }
            director->pushScene(moveIn);
            bool finished = false;
            for (int frame = 0; frame < 20; ++frame) {
                env.step(kDt);
                // The plain kinds end when the game says so.
                if (!kind.endsByItself && !finished && back && director->getRunningScene() == back) {
                    back->finish();
                    finished = true;
                }
            }
            a->onCall = nullptr;
            ASSERT_NE(back, nullptr) << "the handler ran and made the transition";
            EXPECT_EQ(director->getRunningScene(), a);
            EXPECT_TRUE(a->isRunning());
            EXPECT_EQ(heard(log, "A:cleanup"), 0);
            EXPECT_EQ(heard(log, "A:onEnter"), heard(log, "A:onExit"));
            Log heardByA;
            std::copy_if(log.begin(), log.end(), std::back_inserter(heardByA),
                         [](const std::string& entry) { return entry.rfind("A:", 0) == 0; });
            EXPECT_EQ(heardByA.empty() ? "" : heardByA.back(), "A:onEnterTransitionDidFinish");
            EXPECT_EQ(heard(log, "B:cleanup"), 1);
            EXPECT_EQ(heard(log, "B:onEnter"), heard(log, "B:onExit"));
            const int before = ticks;
            env.step(kDt);
            env.step(kDt);
            EXPECT_EQ(ticks, before + 2) << "A's updates run";
            EXPECT_EQ(back->getReferenceCount(), 1u) << "the director let the transition go";
            EXPECT_TRUE(touchDelivered());
            back->release();
        }
    }
}

// A transition whose in scene is a transition, with every kind inside a fade
// (the inner one ending before the outer, with it or after it) and a fade
// ending first inside every kind: C runs in the end and hears
// enterTransitionFinish once, the events are off until then, and both
// transitions are cleaned up once and let go.
TEST_F(TransitionSceneTest, ATransitionIntoATransitionEndsWithItsInScene) {
    ScriptHost scripts;
    struct Case {
        std::string name;
        const test::TransitionKind* outer;
        const test::TransitionKind* inner;
        std::vector<float> durations;  // of the inner one; the outer one lasts 0.4 s
    };
    std::vector<Case> cases;
    const test::TransitionKind* fade = &test::transitionKinds().front();
    for (const test::TransitionKind& kind : test::transitionKinds()) {
        if (kind.endsByItself) {
            cases.push_back({std::string(kind.name) + " inside a fade", fade, &kind, {0.2f, 0.4f, 0.6f}});
            cases.push_back({std::string("a fade inside ") + kind.name, &kind, fade, {0.2f}});
        }
    }
    for (const Case& c : cases) {
        for (float inner : c.durations) {
            SCOPED_TRACE(c.name + ", the inner one lasting " + std::to_string(inner) + " s of 0.4 s");
            RecordingScene* a = runFreshScene();
            scripts.engine->nodeEvents.clear();
            RecordingScene* scene = RecordingScene::create(&log, "C");
            TransitionScene* in = c.inner->make(inner, scene);
            ASSERT_NE(in, nullptr);
            TransitionScene* out = c.outer->make(0.4f, in);
            ASSERT_NE(out, nullptr);
            in->retain();
            out->retain();
            director->pushScene(out);
            bool eventsOnBefore = false;
            int frames = 0;
            while (director->getRunningScene() != scene && frames < 30) {
                env.step(kDt);
                ++frames;
                if (director->getRunningScene() != scene) {
                    eventsOnBefore = eventsOnBefore || director->getEventDispatcher()->isEnabled();
                }
            }
            EXPECT_EQ(director->getRunningScene(), scene) << "after " << frames << " frames";
            EXPECT_TRUE(scene->isRunning());
            EXPECT_EQ(heard(log, "C:onEnter"), 1);
            EXPECT_EQ(heard(log, "C:onEnterTransitionDidFinish"), 1);
            EXPECT_EQ(heard(log, "C:onExit"), 0);
            EXPECT_EQ(heard(log, "A:onExitTransitionDidStart"), 1) << "told by the outer one alone";
            EXPECT_EQ(heard(log, "A:onExit"), 1);
            EXPECT_EQ(heard(log, "A:cleanup"), 0) << "A stays below";
            EXPECT_FALSE(eventsOnBefore) << "the events stay off until C runs";
            EXPECT_TRUE(touchDelivered());
            // The outer one first: it holds the inner one until it goes.
            for (TransitionScene* transition : {out, in}) {
                EXPECT_FALSE(transition->isRunning());
                EXPECT_EQ(scripts.heard(transition, kNodeOnCleanup), 1) << (transition == in ? "inner" : "outer");
                EXPECT_EQ(transition->getReferenceCount(), 1u)
                    << "the director let the " << (transition == in ? "inner" : "outer") << " transition go";
                transition->release();
            }
            director->popScene();
            env.step(kDt);
            ASSERT_EQ(director->getRunningScene(), a);
        }
    }
}

// The hand-over frame of every kind: the in scene's update opens a dialog, and
// a script timer, which runs after every update and timer of the frame,
// closes it again. The hand-over, due in that frame, saw a switch to the
// dialog pending; it waits, and hands over at the next tick.
TEST_F(TransitionSceneTest, AHandOverWaitsOutADialogOpenedAndClosedInItsFrame) {
    ScriptHost scripts;
    Scheduler* scheduler = director->getScheduler();
    bool opened = false;
    bool closed = false;
    scripts.engine->onEvent = [this, &opened, &closed](ScriptEvent* event) {
        if (event->type == kScheduleEvent && opened && !closed) {
            closed = true;
            director->popScene();
        }
    };
    const unsigned int entry = scheduler->scheduleScriptFunc(1, 0, false);
    for (const test::TransitionKind& kind : test::transitionKinds()) {
        if (!kind.endsByItself) {
            continue;
        }
        SCOPED_TRACE(kind.name);
        runFreshScene();
        auto* b = RecordingScene::make<UpdatingScene>(&log, "B");
        TransitionScene* transition = kind.make(0.3f, b);
        ASSERT_NE(transition, nullptr);
        transition->retain();
        opened = false;
        closed = false;
        // Its hand-over was scheduled before the frame: it ticks in this one.
        bool dueNow = false;
        b->onUpdate = [this, transition, &dueNow, &opened]() {
            if (dueNow && !opened && director->getRunningScene() == transition) {
                opened = true;
                director->pushScene(RecordingScene::create(&log, "D"));
            }
        };
        b->scheduleUpdate();
        director->pushScene(transition);
        for (int frame = 0; frame < 20; ++frame) {
            env.step(kDt);
            dueNow = scheduler->isScheduled(KILN_SCHEDULE_SELECTOR(TransitionScene::setNewScene), transition);
        }
        EXPECT_TRUE(opened && closed) << "the dialog was opened and closed in the hand-over frame";
        EXPECT_EQ(director->getRunningScene(), b);
        EXPECT_EQ(log, (Log{"A:onExitTransitionDidStart", "B:onEnter", "D:cleanup", "A:onExit",
                            "B:onEnterTransitionDidFinish"}));
        EXPECT_EQ(transition->getReferenceCount(), 1u) << "the director let the transition go";
        EXPECT_TRUE(touchDelivered());
        b->onUpdate = nullptr;
        transition->release();
        director->popScene();
        env.step(kDt);
    }
    scheduler->unscheduleScriptEntry(entry);
    scripts.engine->onEvent = nullptr;
}

// A back key during a transition into a transition: a pop, then a replace with
// a transition of any kind to A, the new top. The new transition starts from
// B, the scene at the end of the running ones; A, which both showed, runs on
// and comes back once, and B leaves.
TEST_F(TransitionSceneTest, ATransitionOverATransitionIntoATransitionStartsFromItsLastScene) {
    for (const test::TransitionKind& kind : test::transitionKinds()) {
        SCOPED_TRACE(kind.name);
        RecordingScene* a = runFreshScene();
        RecordingScene* b = RecordingScene::create(&log, "B");
        director->pushScene(TransitionFade::create(0.6f, TransitionCrossFade::create(0.6f, b)));
        env.step(kDt);
        env.step(kDt);
        director->popScene();
        TransitionScene* back = kind.make(0.2f, a);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getOutScene(), b);
        director->replaceScene(back);
        for (int frame = 0; frame < 10 && director->getRunningScene() != a; ++frame) {
            env.step(kDt);
            if (!kind.endsByItself && director->getRunningScene() == back) {
                back->finish();
            }
        }
        EXPECT_EQ(director->getRunningScene(), a);
        EXPECT_TRUE(a->isRunning());
        EXPECT_EQ(heard(log, "A:onExit"), 0);
        EXPECT_EQ(heard(log, "A:onEnter"), 0);
        EXPECT_EQ(heard(log, "A:onEnterTransitionDidFinish"), 1);
        EXPECT_EQ(heard(log, "A:cleanup"), 0);
        EXPECT_EQ(heard(log, "B:onEnter"), 1);
        EXPECT_EQ(heard(log, "B:onExit"), 1);
        EXPECT_EQ(heard(log, "B:cleanup"), 1);
        EXPECT_TRUE(touchDelivered());
    }
}

// B runs inside a fade, which a pushed transition of any kind to C covers and
// shows B on. A handler in that switch pops the new transition before it
// starts: B is the top again and runs, and its entrance ends. Popped before
// the fade's scenes exit, B exits with them and comes back; popped later, it
// runs on.
TEST_F(TransitionSceneTest, AnInSceneKeptRunningByATransitionThatNeverStartedEndsItsEntrance) {
    struct Caller {
        const char* name;
        char who;  // 'A', or 'F' for the fade
        const char* call;
        Log expected;
    };
    const Log comesBack = {"A:onExitTransitionDidStart", "B:onEnter", "A:onExit", "B:onExit", "A:cleanup",
                           "C:cleanup", "B:onEnter", "B:onEnterTransitionDidFinish"};
    const Caller callers[] = {
        {"A's exit", 'A', "onExit", comesBack},
        {"the fade's exit", 'F', "onExit", comesBack},
        {"A's cleanup", 'A', "cleanup",
         {"A:onExitTransitionDidStart", "B:onEnter", "A:onExit", "A:cleanup", "C:cleanup",
          "B:onEnterTransitionDidFinish"}},
    };
    for (const test::TransitionKind& kind : test::transitionKinds()) {
        for (const Caller& caller : callers) {
            SCOPED_TRACE(std::string(kind.name) + ", from " + caller.name);
            RecordingScene* a = runFreshScene();
            RecordingScene* b = RecordingScene::create(&log, "B");
            TransitionScene* fade = TransitionFade::create(1.0f, b);
            director->replaceScene(fade);
            env.step(kDt);
            env.step(kDt);
            bool popped = false;
            auto pop = [this, &popped]() {
                if (!popped) {
                    popped = true;
                    director->popScene();
                }
            };
            if (caller.who == 'A') {
                a->onCall = [&caller, pop](const std::string& call) {
                    if (call == caller.call) {
                        pop();
                    }
                };
            } else {
                fade->setOnExitCallback(pop);
            }
            TransitionScene* over = kind.make(0.2f, RecordingScene::create(&log, "C"));
            ASSERT_NE(over, nullptr);
            EXPECT_EQ(over->getOutScene(), b);
            director->pushScene(over);
            env.step(kDt);
            EXPECT_TRUE(popped);
            EXPECT_EQ(director->getRunningScene(), b);
            EXPECT_TRUE(b->isRunning());
            EXPECT_EQ(log, caller.expected);
            EXPECT_TRUE(touchDelivered());
        }
    }
}

// A back key during a fade from A to B (a pop, then a replace with a fade back
// to A, which starts from B), then a transition of any kind pushed over that
// fade, popped by B's cleanup in the switch that lets the fade go. A began to
// leave and ran all along, shown by both fades: the top again, it hears its
// entrance end once, and its next exit start when it leaves for good.
TEST_F(TransitionSceneTest, ASceneThatBeganToLeaveAndComesBackAsTheTopEndsItsEntranceAgain) {
    for (const test::TransitionKind& kind : test::transitionKinds()) {
        SCOPED_TRACE(kind.name);
        RecordingScene* a = runFreshScene();
        RecordingScene* b = RecordingScene::create(&log, "B");
        director->pushScene(TransitionFade::create(1.0f, b));
        env.step(kDt);
        env.step(kDt);
        director->popScene();
        TransitionScene* back = TransitionFade::create(1.0f, a);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getOutScene(), b);
        director->replaceScene(back);
        env.step(kDt);
        env.step(kDt);
        bool popped = false;
        b->onCall = [this, &popped](const std::string& call) {
            if (call == "cleanup" && !popped) {
                popped = true;
                director->popScene();
            }
        };
        TransitionScene* over = kind.make(0.2f, RecordingScene::create(&log, "C"));
        ASSERT_NE(over, nullptr);
        EXPECT_EQ(over->getOutScene(), a);
        director->pushScene(over);
        env.step(kDt);
        EXPECT_TRUE(popped);
        EXPECT_EQ(director->getRunningScene(), a);
        EXPECT_TRUE(a->isRunning());
        EXPECT_EQ(log, (Log{"A:onExitTransitionDidStart", "B:onEnter", "B:onExitTransitionDidStart", "B:onExit",
                            "B:cleanup", "C:cleanup", "A:onEnterTransitionDidFinish"}));
        for (int frame = 0; frame < 12; ++frame) {
            env.step(kDt);
        }
        EXPECT_EQ(director->getRunningScene(), a);
        EXPECT_EQ(heard(log, "A:onEnterTransitionDidFinish"), 1);
        EXPECT_TRUE(touchDelivered());

        log.clear();
        director->replaceScene(TransitionFade::create(0.2f, RecordingScene::create(&log, "D")));
        env.step(kDt);
        EXPECT_EQ(log, (Log{"A:onExitTransitionDidStart", "D:onEnter"}));
        director->popToRootScene();
    }
}

TEST_F(TransitionSceneTest, PlainTransitionWaitsForFinish) {
    RecordingScene* a = runFreshScene();
    a->retain();  // the transition's end frees it otherwise
    RecordingScene* b = RecordingScene::create(&log, "B");
    TransitionScene* transition = TransitionScene::create(1.0f, b);
    ASSERT_NE(transition, nullptr);
    director->replaceScene(transition);
    EXPECT_EQ(stepUntilRunning(b, 40), -1) << "no actions, no end";
    EXPECT_EQ(director->getRunningScene(), transition);

    b->setPosition(30, 40);
    b->setScale(3);
    b->setRotation(45);
    b->setVisible(false);
    transition->finish();
    EXPECT_EQ(b->getPosition(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(b->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(b->getRotation(), 0.0f);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible()) << "hidden until the hand-over";
    EXPECT_EQ(director->getRunningScene(), transition) << "the hand-over waits for a scheduler tick";
    // A timer made outside the frame's update fires on its second tick.
    EXPECT_GT(stepUntilRunning(b, 2), 0);
    EXPECT_TRUE(a->isVisible());
    a->release();
}

TEST_F(TransitionSceneTest, WithoutARunningSceneTheOutSceneIsEmpty) {
    RecordingScene* b = RecordingScene::create(&log, "B");
    TransitionScene* transition = TransitionFade::create(0.4f, b, Color3B(255, 0, 0));
    ASSERT_NE(transition, nullptr);
    ASSERT_NE(transition->getOutScene(), nullptr);
    EXPECT_NE(transition->getOutScene(), b);
    EXPECT_EQ(typeid(*transition->getOutScene()), typeid(Scene));
    director->runWithScene(transition);
    EXPECT_GT(stepUntilRunning(b), 0);
    EXPECT_EQ(log, (Log{"B:onEnter", "B:onEnterTransitionDidFinish"}));
}

TEST_F(TransitionSceneTest, RefusesAMissingOrAlreadyRunningScene) {
    RecordingScene* a = runFreshScene();
    const Make makers[] = {
        [](float t, Scene* s) { return TransitionScene::create(t, s); },
        [](float t, Scene* s) { return TransitionFlipX::create(t, s, Orientation::LEFT_OVER); },
        [](float t, Scene* s) { return TransitionFade::create(t, s, Color3B(1, 2, 3)); },
        [](float t, Scene* s) { return TransitionSlideInL::create(t, s); },
    };
    for (const Make& make : makers) {
        EXPECT_EQ(make(1.0f, nullptr), nullptr);
        EXPECT_EQ(make(1.0f, a), nullptr);
    }
}

// The z that the out scene's camera gives a point one step along the orbit's
// x-y direction from its anchor: its sign is the sign of the turn.
// A transition draws and walks both of its scenes: neither of them, nor a node
// inside them, may take the transition below itself, before it runs or while.
TEST_F(TransitionSceneTest, NoSceneOfATransitionTakesItBelowItself) {
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "before it runs");
        RecordingScene* a = runFreshScene();
        RecordingScene* b = RecordingScene::create(&log, "B");
        Node* inner = Node::create();
        b->addChild(inner);
        Node* outer = Node::create();
        a->addChild(outer);
        TransitionScene* fade = TransitionFade::create(1.0f, b);
        ASSERT_NE(fade, nullptr);
        if (running) {
            director->replaceScene(fade);
            env.step(kDt);
            ASSERT_EQ(director->getRunningScene(), fade);
        }
        for (Node* below : {static_cast<Node*>(a), static_cast<Node*>(b), inner, outer}) {
            below->addChild(fade);
            EXPECT_EQ(fade->getParent(), nullptr);
        }
        env.step(kDt);
        for (int frame = 0; frame < 20; ++frame) {
            env.step(kDt);
        }
        director->replaceScene(Scene::create());
        env.step(kDt);
        log.clear();
    }
}

TEST_F(TransitionSceneTest, FlipOrientationsChooseTheDirectionOfTheTurn) {
    struct Case {
        const char* name;
        Make make;
        float angleX;  // degrees, the out scene's orbit
        float sign;
    };
    auto flipX = [](Orientation o) { return [o](float t, Scene* s) -> TransitionScene* { return TransitionFlipX::create(t, s, o); }; };
    auto flipY = [](Orientation o) { return [o](float t, Scene* s) -> TransitionScene* { return TransitionFlipY::create(t, s, o); }; };
    const Case cases[] = {
        {"FlipX 0", flipX(Orientation::LEFT_OVER), 0, -1},
        {"FlipX 1", flipX(Orientation::RIGHT_OVER), 0, 1},
        {"FlipX default", [](float t, Scene* s) { return TransitionFlipX::create(t, s); }, 0, 1},
        {"FlipY 0", flipY(Orientation::UP_OVER), 90, 1},
        {"FlipY 1", flipY(Orientation::DOWN_OVER), 90, -1},
        {"FlipY default", [](float t, Scene* s) { return TransitionFlipY::create(t, s); }, 90, 1},
        {"FlipAngular 0",
         [](float t, Scene* s) { return TransitionFlipAngular::create(t, s, Orientation::LEFT_OVER); }, 45, -1},
        {"ZoomFlipX 1", [](float t, Scene* s) { return TransitionZoomFlipX::create(t, s); }, 0, 1},
        {"ZoomFlipY 1",
         [](float t, Scene* s) { return TransitionZoomFlipY::create(t, s, Orientation::DOWN_OVER); }, 90, -1},
        {"ZoomFlipAngular 0",
         [](float t, Scene* s) { return TransitionZoomFlipAngular::create(t, s, Orientation::LEFT_OVER); }, 45, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingScene* a = runFreshScene();
        RecordingScene* b = RecordingScene::create(&log, "B");
        TransitionScene* transition = c.make(2.0f, b);
        ASSERT_NE(transition, nullptr);
        director->replaceScene(transition);
        // Start, the step at progress 0, then half of the out scene's 1 s orbit.
        for (int i = 0; i < 7; ++i) {
            env.step(kDt);
        }
        const float rad = c.angleX * 0.017453292f;
        const Vec2 anchor = a->getAnchorPointInPoints();
        Vec4 point(anchor.x + 100 * std::cos(rad), anchor.y + 100 * std::sin(rad), 0, 1);
        Vec4 moved = a->getNodeToParentTransform() * point;
        EXPECT_GT(moved.z * c.sign, 50.0f) << "z " << moved.z;
        ASSERT_GT(stepUntilRunning(b), 0);
    }
}

// A scene that notes its destruction.
class FlaggedScene : public Scene {
public:
    static FlaggedScene* create(bool* destroyed) {
        auto* scene = new FlaggedScene();
        scene->_destroyed = destroyed;
        scene->init();
        scene->autorelease();
        return scene;
    }
    ~FlaggedScene() override { *_destroyed = true; }

private:
    bool* _destroyed = nullptr;
};

TEST_F(TransitionSceneTest, EndingTheDirectorMidTransitionFreesBothScenes) {
    bool outGone = false;
    bool inGone = false;
    director->runWithScene(FlaggedScene::create(&outGone));
    env.step(kDt);
    director->replaceScene(TransitionFlipX::create(1.0f, FlaggedScene::create(&inGone)));
    for (int i = 0; i < 3; ++i) {
        env.step(kDt);
    }
    ASSERT_TRUE(dynamic_cast<TransitionScene*>(director->getRunningScene()) != nullptr);

    director->end();
    env.step(kDt);
    EXPECT_EQ(Director::peekInstance(), nullptr);
    EXPECT_TRUE(outGone);
    EXPECT_TRUE(inGone);
}

// The end of the director while a transition runs: both of its scenes exit,
// and each that left the stack is cleaned up, once. (The purge cleans up no
// scene the stack still holds, as A when the transition was pushed over it.)
TEST(TransitionEndTest, EndingTheDirectorMidTransitionCleansUpTheScenesThatLeft) {
    constexpr float kDt = 0.1f;
    for (bool push : {false, true}) {
        SCOPED_TRACE(push ? "pushed" : "replacing");
        Log heard;  // outlives the director's purge
        test::DirectorTestEnv own;
        Director* d = own.director();
        d->runWithScene(RecordingScene::create(&heard, "A"));
        own.step(kDt);
        Scene* b = RecordingScene::create(&heard, "B");
        if (push) {
            d->pushScene(TransitionFade::create(1.0f, b));
        } else {
            d->replaceScene(TransitionFade::create(1.0f, b));
        }
        own.step(kDt);
        own.step(kDt);
        heard.clear();
        d->end();
        own.step(kDt);
        std::sort(heard.begin(), heard.end());
        if (push) {
            EXPECT_EQ(heard, (Log{"A:onExit", "B:cleanup", "B:onExit"}));
        } else {
            EXPECT_EQ(heard, (Log{"A:cleanup", "A:onExit", "B:cleanup", "B:onExit"}));
        }
    }
}

// Two full-screen colours, A red and B blue; the window is 960 x 640.
class TransitionDrawTest : public TransitionSceneTest {
protected:
    void SetUp() override {
        a = runFreshScene();
        fill(a, Color4B(255, 0, 0, 255));
        b = RecordingScene::create(&log, "B");
        fill(b, Color4B(0, 0, 255, 255));
        b->retain();
    }
    void TearDown() override { b->release(); }
    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            env.step(kDt);
        }
    }
    // Colour only: blending leaves its own alpha in the framebuffer.
    static void expectPixel(int x, int y, test::Pixel expected, int tolerance = 3) {
        test::Pixel p = test::readPixel(x, y);
        expected.a = p.a;
        EXPECT_TRUE(test::pixelNear(p, expected, tolerance))
            << "at " << x << "," << y << ": " << int(p.r) << " " << int(p.g) << " " << int(p.b) << " " << int(p.a);
    }

    RecordingScene* a = nullptr;
    RecordingScene* b = nullptr;
};

TEST_F(TransitionDrawTest, FadeCoversTheSwitchWithItsColour) {
    director->replaceScene(TransitionFade::create(1.0f, b, Color3B(0, 255, 0)));
    steps(2);  // started, then the step at progress 0
    expectPixel(480, 320, {255, 0, 0, 255});
    steps(2);  // 0.2 s into the fade-in: 40 % green over red
    expectPixel(480, 320, {153, 102, 0, 255});
    steps(6);  // 0.8 s: 60 % of the fade-out, 40 % green over blue
    expectPixel(480, 320, {0, 102, 153, 255});
    ASSERT_GT(stepUntilRunning(b), 0);
    env.step(kDt);
    expectPixel(480, 320, {0, 0, 255, 255});
}

TEST_F(TransitionDrawTest, SlidePushesTheOutSceneAside) {
    director->replaceScene(TransitionSlideInL::create(1.0f, b));
    steps(2);
    expectPixel(100, 320, {255, 0, 0, 255});
    expectPixel(900, 320, {255, 0, 0, 255});
    // 0.3 s eased out at rate 2 has moved both scenes by 959.5 * sqrt(0.3).
    steps(3);
    const int seam = static_cast<int>(0.5f + 959.5f * std::sqrt(0.3f));
    expectPixel(100, 320, {0, 0, 255, 255});
    expectPixel(seam - 4, 320, {0, 0, 255, 255});
    expectPixel(seam + 4, 320, {255, 0, 0, 255});
    expectPixel(900, 320, {255, 0, 0, 255});
    ASSERT_GT(stepUntilRunning(b), 0);
    env.step(kDt);
    expectPixel(900, 320, {0, 0, 255, 255});
}

TEST_F(TransitionDrawTest, FlipShowsTheInSceneAfterHalfTheDuration) {
    director->replaceScene(TransitionFlipX::create(1.0f, b));
    steps(2);
    expectPixel(480, 320, {255, 0, 0, 255});
    steps(8);  // the in scene turns towards the viewer
    expectPixel(480, 320, {0, 0, 255, 255});
}

}  // namespace
}  // namespace kiln
