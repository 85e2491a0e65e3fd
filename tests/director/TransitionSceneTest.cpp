#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "actions/CallFunc.h"
#include "actions/DelayTime.h"
#include "actions/RepeatForever.h"
#include "actions/Sequence.h"
#include "core/EventListenerTouchOneByOne.h"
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
