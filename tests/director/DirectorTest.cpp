#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "actions/DelayTime.h"
#include "core/Configuration.h"
#include "core/CoreServices.h"
#include "core/EventCustom.h"
#include "core/EventListenerCustom.h"
#include "core/Scheduler.h"
#include "core/Value.h"
#include "director/Console.h"
#include "director/Director.h"
#include "director/TransitionScene.h"
#include "renderer/Renderer.h"
#include "scene/EventDispatcher.h"
#include "scene/Scene.h"
#include "support/ChildTestRun.h"
#include "support/DirectorHooksGuard.h"
#include "support/DirectorTestEnv.h"
#include "support/RecordingScene.h"

namespace kiln {
namespace {

using Log = std::vector<std::string>;

using test::RecordingScene;

class DirectorTest : public ::testing::Test {
protected:
    test::DirectorHooksGuard hooks;
    // Declared first so that it outlives the director's purge in env.
    Log log;
    test::DirectorTestEnv env;
    Director* director = env.director();
};

TEST_F(DirectorTest, RunWithSceneSwitchesInAtTheNextFrame) {
    RecordingScene* a = RecordingScene::create(&log, "A");
    director->runWithScene(a);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getNextScene(), a);
    env.step();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(log, (Log{"A:onEnter", "A:onEnterTransitionDidFinish"}));
    EXPECT_TRUE(a->isRunning());
}

TEST_F(DirectorTest, PushThenPopInOneFrameLeavesTheRunningSceneAlone) {
    RecordingScene* a = RecordingScene::create(&log, "A");
    director->runWithScene(a);
    env.step();
    log.clear();

    RecordingScene* b = RecordingScene::create(&log, "B");
    director->pushScene(b);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    director->popScene();
    EXPECT_TRUE(director->isSceneLeaving(b)) << "B waits for the switch to be let go";
    EXPECT_EQ(director->getNextScene(), a);
    EXPECT_FALSE(director->isSendCleanupToScene()) << "A is still on the stack";

    b->retain();
    env.step();
    EXPECT_EQ(log, (Log{"B:cleanup"})) << "A, still the scene asked for, hears nothing";
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_TRUE(a->isRunning());
    EXPECT_EQ(b->getReferenceCount(), 1u) << "the director let go of B";
    b->release();
}

TEST_F(DirectorTest, ReplaceTwiceInOneFrameKeepsOnlyTheSecond) {
    RecordingScene* a = RecordingScene::create(&log, "A");
    director->runWithScene(a);
    env.step();
    log.clear();

    RecordingScene* b = RecordingScene::create(&log, "B");
    RecordingScene* c = RecordingScene::create(&log, "C");
    director->replaceScene(b);
    director->replaceScene(b);  // already the next scene: nothing happens
    director->replaceScene(c);
    EXPECT_TRUE(log.empty()) << "the scenes that left hear their calls at the switch";
    EXPECT_EQ(director->getSceneStackSize(), 1u);

    env.step();
    EXPECT_EQ(director->getRunningScene(), c);
    EXPECT_EQ(log, (Log{"A:onExitTransitionDidStart", "A:onExit", "A:cleanup", "B:cleanup", "C:onEnter",
                        "C:onEnterTransitionDidFinish"}));
}

// The first switch has no running scene and no switch pending while it lets
// go of A, replaced before it ever ran: a replace from A's cleanup still
// replaces the top.
TEST_F(DirectorTest, ReplaceFromAHandlerInTheFirstSwitchReplacesTheTop) {
    RecordingScene* a = RecordingScene::create(&log, "A");
    RecordingScene* c = RecordingScene::create(&log, "C");
    a->onCall = [this, c](const std::string& call) {
        if (call == "cleanup") {
            director->replaceScene(c);
        }
    };
    director->runWithScene(a);
    director->replaceScene(RecordingScene::create(&log, "B"));
    env.step();
    EXPECT_EQ(director->getRunningScene(), c);
    EXPECT_EQ(director->getSceneStackSize(), 1u);
    EXPECT_EQ(log, (Log{"A:cleanup", "B:cleanup", "C:onEnter", "C:onEnterTransitionDidFinish"}));
}

TEST_F(DirectorTest, PushedSceneCoversWithoutCleanupAndPopReturns) {
    RecordingScene* a = RecordingScene::create(&log, "A");
    director->runWithScene(a);
    env.step();
    // Made after the frame: the frame's pool would have freed it.
    RecordingScene* b = RecordingScene::create(&log, "B");
    director->pushScene(b);
    env.step();
    EXPECT_EQ(director->getRunningScene(), b);
    director->popScene();
    env.step();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(log, (Log{"A:onEnter", "A:onEnterTransitionDidFinish",  //
                        "A:onExitTransitionDidStart", "A:onExit",     // covered, not cleaned
                        "B:onEnter", "B:onEnterTransitionDidFinish",  //
                        "B:onExitTransitionDidStart", "B:onExit", "B:cleanup",  //
                        "A:onEnter", "A:onEnterTransitionDidFinish"}));
}

TEST_F(DirectorTest, PopToSceneStackLevel) {
    struct Case {
        int level;
        size_t stackAfter;
        bool purgeRequested;
    };
    const Case cases[] = {
        {0, 3, true},   // level 0 ends the director
        {3, 3, false},  // not below the stack size: nothing
        {7, 3, false},
        {1, 1, false},
        {2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Log local;
        test::DirectorTestEnv localEnv;
        Director* d = localEnv.director();
        d->runWithScene(RecordingScene::create(&local, "A"));
        localEnv.step();
        d->pushScene(RecordingScene::create(&local, "B"));
        localEnv.step();
        d->pushScene(RecordingScene::create(&local, "C"));
        localEnv.step();
        local.clear();

        d->popToSceneStackLevel(c.level);
        EXPECT_EQ(d->getSceneStackSize(), c.stackAfter);
        EXPECT_EQ(d->isPurgeRequested(), c.purgeRequested);
        // Every scene that left hears its calls at the switch, the running
        // one first; B, covered (not running), is only cleaned up.
        EXPECT_TRUE(local.empty());
        localEnv.step();
        if (c.level == 2) {
            EXPECT_EQ(local, (Log{"C:onExitTransitionDidStart", "C:onExit", "C:cleanup",
                                  "B:onEnter", "B:onEnterTransitionDidFinish"}));
        }
        if (c.level == 1) {
            EXPECT_EQ(local, (Log{"C:onExitTransitionDidStart", "C:onExit", "C:cleanup", "B:cleanup",
                                  "A:onEnter", "A:onEnterTransitionDidFinish"}));
        }
    }
}

// popToRootScene over a root R and a level L that another scene X covers or
// is about to cover: every scene hears each of its events once, and a stack
// change from a handler on the way acts on the stack the pop leaves. Run in a
// child process (the next test): popping past the stack's end crashed.
TEST(DirectorPopToRootTest, CasesChild) {
    if (!std::getenv("KILN_POP_TO_ROOT_CHILD")) {
        GTEST_SKIP() << "run by DirectorPopToRootTest.EachSceneHearsEachOfItsEventsOnce";
    }
    struct Case {
        const char* name;
        bool xRunning;       // X pushed and running before the call, else pushed just before it
        bool lCleanupPops;   // L's cleanup pops (a script's "cleanup" handler)
        size_t stackAfter;   // right after the call
        Log expected;        // from the call on, through the next two frames
        bool ends;           // a handler's pop took the root: the director ended
    };
    const Case cases[] = {
        // L runs: the switch exits and cleans it up, then cleans up X, which
        // was never entered.
        {"pushed", false, false, 1,
         {"L:onExitTransitionDidStart", "L:onExit", "L:cleanup", "X:cleanup", "R:onEnter",
          "R:onEnterTransitionDidFinish"},
         false},
        // L's cleanup pops R, the last scene: R, never entered again, is
        // cleaned up at the purge.
        {"pushed, L's cleanup pops", false, true, 1,
         {"L:onExitTransitionDidStart", "L:onExit", "L:cleanup", "X:cleanup", "R:cleanup"}, true},
        {"covered", true, false, 1,
         {"X:onExitTransitionDidStart", "X:onExit", "X:cleanup", "L:cleanup", "R:onEnter",
          "R:onEnterTransitionDidFinish"},
         false},
        {"covered, L's cleanup pops", true, true, 1,
         {"X:onExitTransitionDidStart", "X:onExit", "X:cleanup", "L:cleanup", "R:cleanup"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        test::DirectorTestEnv env;
        Director* director = env.director();
        RecordingScene* r = RecordingScene::create(&log, "R");
        RecordingScene* l = RecordingScene::create(&log, "L");
        RecordingScene* x = RecordingScene::create(&log, "X");
        for (Scene* scene : {r, l, x}) {
            scene->retain();
        }
        director->runWithScene(r);
        env.step();
        director->pushScene(l);
        env.step();
        if (c.xRunning) {
            director->pushScene(x);
            env.step();
        }
        if (c.lCleanupPops) {
            l->onCall = [director](const std::string& call) {
                if (call == "cleanup") {
                    director->popScene();
                }
            };
        }
        log.clear();

        if (!c.xRunning) {
            director->pushScene(x);
        }
        director->popToRootScene();
        EXPECT_EQ(director->getSceneStackSize(), c.stackAfter);
        env.step();
        env.step();
        EXPECT_EQ(log, c.expected);
        if (!c.ends) {
            EXPECT_EQ(director->getRunningScene(), r);
            EXPECT_TRUE(r->isRunning());
        } else {
            EXPECT_EQ(Director::peekInstance(), nullptr);
            for (Scene* scene : {r, l, x}) {
                EXPECT_EQ(scene->getReferenceCount(), 1u) << "the director let go of every scene once";
            }
        }
        l->onCall = nullptr;
        for (Scene* scene : {r, l, x}) {
            scene->release();
        }
    }
}

TEST(DirectorPopToRootTest, EachSceneHearsEachOfItsEventsOnce) {
    test::ChildTestEnd end = test::runTestInChild("DirectorPopToRootTest.CasesChild", "KILN_POP_TO_ROOT_CHILD", 60);
    EXPECT_EQ(end, test::ChildTestEnd::Passed) << "see the child's output above";
}

TEST_F(DirectorTest, PoppingTheLastSceneEndsTheDirectorAtTheNextLoop) {
    RecordingScene* a = RecordingScene::create(&log, "A");
    director->runWithScene(a);
    env.step();
    log.clear();
    director->popScene();
    EXPECT_TRUE(director->isPurgeRequested());
    EXPECT_EQ(Director::peekInstance(), director) << "the purge waits for the main loop";
    env.step();
    EXPECT_EQ(Director::peekInstance(), nullptr);
    EXPECT_EQ(log, (Log{"A:onExit", "A:cleanup"}));
}

// One pop more than the stack holds, in a single frame's update (a "back"
// key handled twice): the director ends, no scene is switched to on the way,
// and the scene that was running exits at the purge. The test keeps its own
// reference to every scene, so a scene the director entered after letting go
// of it shows in the log instead of as a use after free.
TEST(DirectorScenePopTest, PoppingPastTheRootInOneFrameEndsWithoutEnteringAScene) {
    struct Case {
        const char* name;
        bool bRunning;  // B pushed and running over A before the frame
        std::function<void(Director*, Scene* c)> inFrame;
        bool nextIsC;   // the next scene after the frame's calls: C, or none
        Log expected;   // from the frame on, through the purge
    };
    const Case cases[] = {
        {"push, pop, pop", false,
         [](Director* d, Scene* c) {
             d->pushScene(c);
             d->popScene();
             d->popScene();
         },
         false, {"A:onExit", "A:cleanup", "C:cleanup"}},
        {"pop to root, pop", true,
         [](Director* d, Scene*) {
             d->popToRootScene();
             d->popScene();
         },
         false, {"B:onExit", "B:cleanup", "A:cleanup"}},
        {"pop, pop over a covered scene", true,
         [](Director* d, Scene*) {
             d->popScene();
             d->popScene();
         },
         false, {"B:onExit", "B:cleanup", "A:cleanup"}},
        {"pop, pop with one scene", false,
         [](Director* d, Scene*) {
             d->popScene();
             d->popScene();
         },
         false, {"A:onExit", "A:cleanup"}},
        {"replace, pop", false,
         [](Director* d, Scene* c) {
             d->replaceScene(c);
             d->popScene();
         },
         false, {"A:onExit", "A:cleanup", "C:cleanup"}},
        // A scene pushed after the end is still entered for the frame and
        // exits at the purge; A, popped, is let go at the switch.
        {"pop, push", false,
         [](Director* d, Scene* c) {
             d->popScene();
             d->pushScene(c);
         },
         true, {"A:onExitTransitionDidStart", "A:onExit", "A:cleanup", "C:onEnter", "C:onEnterTransitionDidFinish",
          "C:onExit", "C:cleanup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        {
            test::DirectorTestEnv env;
            Director* director = env.director();
            RecordingScene* scenes[] = {RecordingScene::create(&log, "A"), RecordingScene::create(&log, "B"),
                                        RecordingScene::create(&log, "C")};
            for (RecordingScene* scene : scenes) {
                scene->retain();
            }
            director->runWithScene(scenes[0]);
            env.step();
            if (c.bRunning) {
                director->pushScene(scenes[1]);
                env.step();
                ASSERT_EQ(director->getRunningScene(), scenes[1]);
            }
            log.clear();

            bool popped = false;
            Scene* nextAfterPops = nullptr;
            director->getScheduler()->schedulePerFrame(
                [&](float) {
                    if (!popped) {
                        popped = true;
                        c.inFrame(director, scenes[2]);
                        nextAfterPops = director->getNextScene();
                    }
                },
                &popped, 0, false);
            env.step();
            ASSERT_TRUE(popped);
            EXPECT_TRUE(director->isPurgeRequested());
            EXPECT_EQ(nextAfterPops, c.nextIsC ? scenes[2] : nullptr);
            EXPECT_EQ(Director::peekInstance(), director) << "the purge waits for the next loop";
            env.step();
            EXPECT_EQ(Director::peekInstance(), nullptr);
            EXPECT_EQ(log, c.expected);
            for (RecordingScene* scene : scenes) {
                EXPECT_EQ(scene->getReferenceCount(), 1u) << "the director let go of every scene";
                scene->release();
            }
        }
    }
}

TEST_F(DirectorTest, TransitionScenesManageTheirOwnNotifications) {
    RecordingScene* a = RecordingScene::create(&log, "A");
    director->runWithScene(a);
    env.step();
    log.clear();

    RecordingScene* b = RecordingScene::create(&log, "B");
    TransitionScene* t = TransitionScene::create(1.0f, b);
    ASSERT_NE(t, nullptr);
    director->replaceScene(t);
    env.step();
    EXPECT_EQ(log, (Log{"A:onExitTransitionDidStart", "B:onEnter"}))
        << "the transition enters B, and A runs on inside it";

    log.clear();
    director->replaceScene(b);
    env.step();
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(log, (Log{"A:onExit", "B:onEnterTransitionDidFinish", "A:cleanup"}))
        << "B, entered by the transition, is not entered again by the director";
}

TEST_F(DirectorTest, FrameDispatchesItsEventsInOrderAndPauseStopsUpdates) {
    Log events;
    EventDispatcher* dispatcher = director->getEventDispatcher();
    for (const char* name : {Director::EVENT_AFTER_UPDATE, Director::EVENT_AFTER_VISIT,
                             Director::EVENT_AFTER_DRAW}) {
        dispatcher->addCustomEventListener(name, [&events, name, this](EventCustom* event) {
            events.push_back(name);
            EXPECT_EQ(event->getUserData(), director);
        });
    }
    int updates = 0;
    director->getScheduler()->schedulePerFrame([&updates](float) { ++updates; }, this, 0, false);
    director->runWithScene(RecordingScene::create(&log, "A"));

    env.step();
    EXPECT_EQ(events, (Log{"director_after_update", "director_after_visit", "director_after_draw"}));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(director->getTotalFrames(), 1u);

    events.clear();
    director->pause();
    env.step(0.25f);
    EXPECT_EQ(events, (Log{"director_after_visit", "director_after_draw"}))
        << "a paused frame is drawn but not updated";
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(director->getTotalFrames(), 2u);
    director->getScheduler()->unscheduleUpdate(this);
}

TEST_F(DirectorTest, ZeroDeltaSkipsTheWholeFrameButClearsThePool) {
    director->runWithScene(RecordingScene::create(&log, "A"));
    env.step();
    unsigned int frames = director->getTotalFrames();

    director->setNextDeltaTimeZero(true);
    Node* orphan = Node::create();
    orphan->retain();
    EXPECT_EQ(orphan->getReferenceCount(), 2u);
    env.step();
    EXPECT_EQ(director->getTotalFrames(), frames) << "nothing drawn";
    EXPECT_FALSE(director->isNextDeltaTimeZero());
    EXPECT_EQ(orphan->getReferenceCount(), 1u) << "the pool is still cleared";
    orphan->release();

    env.step(0.0f);
    EXPECT_EQ(director->getTotalFrames(), frames) << "no time passed: skipped";
    env.step(3.5f);
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 3.5f) << "long gaps are not clamped";
}

TEST_F(DirectorTest, PauseTwiceKeepsTheFirstIntervalAndResumeRestoresIt) {
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    director->setAnimationInterval(1.0 / 30);
    director->pause();
    EXPECT_TRUE(director->isPaused());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    director->pause();
    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
    EXPECT_FALSE(director->isNextDeltaTimeZero());
}

TEST_F(DirectorTest, StoppedAnimationMakesTheMainLoopIdle) {
    director->runWithScene(RecordingScene::create(&log, "A"));
    env.step();
    director->stopAnimation();
    env.step();
    env.step();
    EXPECT_EQ(director->getTotalFrames(), 1u);
    director->startAnimation();
    env.step();
    EXPECT_EQ(director->getTotalFrames(), 2u);
}

TEST_F(DirectorTest, MatrixStacks) {
    Mat4 translation;
    Mat4::createTranslation(10, 20, 30, &translation);
    const MATRIX_STACK_TYPE modelview = MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW;
    const MATRIX_STACK_TYPE texture = MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE;
    const auto bogus = static_cast<MATRIX_STACK_TYPE>(7);

    director->loadIdentityMatrix(modelview);
    director->pushMatrix(modelview);
    director->multiplyMatrix(modelview, translation);
    EXPECT_EQ(director->getMatrix(modelview), translation);
    EXPECT_EQ(director->getMatrix(bogus), translation) << "unknown types read model-view";
    director->loadMatrix(bogus, Mat4::ZERO);
    director->multiplyMatrix(bogus, Mat4::ZERO);
    EXPECT_EQ(director->getMatrix(modelview), translation) << "unknown types change nothing";
    director->popMatrix(modelview);
    EXPECT_EQ(director->getMatrix(modelview), Mat4::IDENTITY);

    director->loadMatrix(texture, translation);
    EXPECT_EQ(director->getMatrix(texture), translation);
    director->resetMatrixStack();
    EXPECT_EQ(director->getMatrix(texture), Mat4::IDENTITY);
    director->popMatrix(texture);
    EXPECT_EQ(director->getMatrix(texture), Mat4::IDENTITY) << "a stack is never left empty";
}

TEST_F(DirectorTest, ProjectionsAndCoordinateConversion) {
    int projectionEvents = 0;
    director->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_PROJECTION_CHANGED, [&](EventCustom*) { ++projectionEvents; });

    director->setProjection(Director::Projection::_2D);
    Mat4 ortho;
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024, &ortho);
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), ortho);
    EXPECT_EQ(projectionEvents, 1);

    // Custom leaves both matrices as they are but still announces the change.
    Mat4 custom;
    Mat4::createTranslation(1, 2, 3, &custom);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, custom);
    director->setProjection(Director::Projection::CUSTOM);
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), custom);
    EXPECT_EQ(projectionEvents, 2);

    // In both projections the window fills the view: the top-left screen point
    // is GL (0, h), and UI and GL conversions undo each other.
    // The perspective depth of the window plane costs float precision: allow
    // most of a point there.
    const struct {
        Director::Projection projection;
        float tolerance;
    } projections[] = {{Director::Projection::_2D, 0.01f}, {Director::Projection::_3D, 1.0f}};
    for (const auto& p : projections) {
        SCOPED_TRACE(static_cast<int>(p.projection));
        director->setProjection(p.projection);
        Vec2 topLeft = director->convertToGL(Vec2(0, 0));
        EXPECT_NEAR(topLeft.x, 0.0f, p.tolerance);
        EXPECT_NEAR(topLeft.y, 640.0f, p.tolerance);
        Vec2 ui = director->convertToUI(Vec2(240, 100));
        EXPECT_NEAR(ui.x, 240.0f, p.tolerance);
        EXPECT_NEAR(ui.y, 540.0f, p.tolerance);
        Vec2 back = director->convertToGL(ui);
        EXPECT_NEAR(back.x, 240.0f, p.tolerance);
        EXPECT_NEAR(back.y, 100.0f, p.tolerance);
    }
    EXPECT_NEAR(director->getZEye(), 640.0f / 1.1566f, 1e-3);
}

TEST_F(DirectorTest, GLViewGivesSizesAndEnablesEvents) {
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    EXPECT_EQ(director->getWinSize(), Size(960, 640));
    EXPECT_EQ(director->getVisibleSize(), Size(960, 640));
    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(director->getWinSizeInPixels(), Size(1920, 1280));
    // A null view is refused; the current one stays.
    GLView* view = director->getOpenGLView();
    director->setOpenGLView(nullptr);
    EXPECT_EQ(director->getOpenGLView(), view);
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

TEST(DirectorPurgeTest, EndingFreesScenesWhoseActionsAreStillRunning) {
    // Nodes hold the action manager and the manager holds the nodes of its
    // actions, so the purge has to drop the actions or both stay alive.
    bool runningGone = false;
    bool coveredGone = false;
    test::DirectorTestEnv env;
    Director* director = env.director();
    FlaggedScene* covered = FlaggedScene::create(&coveredGone);
    director->runWithScene(covered);
    env.step();
    covered->runAction(DelayTime::create(10.0f));
    FlaggedScene* running = FlaggedScene::create(&runningGone);
    director->pushScene(running);
    env.step();
    running->runAction(DelayTime::create(10.0f));
    env.step();
    ASSERT_EQ(director->getRunningScene(), running);
    ASSERT_FALSE(coveredGone);

    director->end();
    env.step();
    EXPECT_EQ(Director::peekInstance(), nullptr);
    EXPECT_TRUE(runningGone);
    EXPECT_TRUE(coveredGone) << "the scene under the running one";
}

Log* s_stopLog = nullptr;
void recordStop() {
    if (s_stopLog) {
        s_stopLog->push_back("stop");
    }
}
void recordLateStop() {
    if (s_stopLog) {
        s_stopLog->push_back("late stop");
    }
}
// Ending one engine can start a helper with threads of its own.
void registeringStop() {
    if (s_stopLog) {
        s_stopLog->push_back("registering stop");
        CoreServices::addWorkerStop(&recordLateStop);
    }
}

TEST(DirectorPurgeTest, WorkersStopBeforeTheScenesGoAndAgainAfterTheirExit) {
    Log log;
    test::DirectorTestEnv env;
    Director* director = env.director();
    director->runWithScene(RecordingScene::create(&log, "A"));
    env.step();
    log.clear();
    s_stopLog = &log;
    CoreServices::addWorkerStop(&recordStop);
    CoreServices::addWorkerStop(&registeringStop);
    CoreServices::addWorkerStop(&recordStop);  // once is enough

    // The purge alone, as a host that ends the director itself calls it (the
    // end of the run lets the scenes go before it).
    director->purgeDirector();
    s_stopLog = nullptr;
    EXPECT_EQ(Director::peekInstance(), nullptr);
    // Work the scenes' exit handlers start again ends too.
    EXPECT_EQ(log, (Log{"stop", "registering stop", "late stop", "A:onExit", "A:cleanup", "stop",
                        "registering stop", "late stop"}));
}

Console* s_watchedConsole = nullptr;
int s_portAtStop = 0;
void recordConsolePort() {
    if (s_watchedConsole) {
        s_portAtStop = s_watchedConsole->getListeningPort();
    }
}

TEST(DirectorPurgeTest, TheConsoleStopsWithTheWorkersBeforeTheScenesGo) {
    test::DirectorHooksGuard hooks;
    Console::installDirectorHooks();
    test::DirectorTestEnv env;
    Director* director = env.director();
    Console* console = director->getConsole();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(console->listenOnTCP(0));
    ASSERT_GT(console->getListeningPort(), 0);
    s_watchedConsole = console;
    CoreServices::addWorkerStop(&recordConsolePort);

    director->end();
    env.step();
    s_watchedConsole = nullptr;
    EXPECT_EQ(s_portAtStop, -1) << "its server thread was joined before the other workers stopped";
}

TEST(DirectorWithoutViewTest, VisibleSizeIsZeroAndEventsAreOff) {
    Director* director = Director::getInstance();
    EXPECT_EQ(director->getVisibleSize(), Size::ZERO);
    EXPECT_EQ(director->getVisibleOrigin(), Vec2::ZERO);
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    director->release();
    EXPECT_EQ(Director::peekInstance(), nullptr);
}

TEST(DirectorConfigurationTest, DefaultValuesComeFromTheConfiguration) {
    struct Case {
        const char* fps;
        const char* projection;
        double interval;
        Director::Projection expected;
    };
    const Case cases[] = {
        {"30", "2d", 1.0 / 30, Director::Projection::_2D},
        {"60", "custom", 1.0 / 60, Director::Projection::CUSTOM},
        {"20", "3d", 1.0 / 20, Director::Projection::_3D},
        {"60", "isometric", 1.0 / 60, Director::Projection::_3D},  // unknown: left as is
    };
    // The defaults are read when the director is made.
    ASSERT_EQ(Director::peekInstance(), nullptr) << "an earlier test left the director alive";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.projection);
        Configuration::getInstance()->setValue("kiln.fps", Value(std::stoi(c.fps)));
        Configuration::getInstance()->setValue("kiln.gl.projection", Value(c.projection));
        Configuration::getInstance()->setValue("kiln.display_fps", Value(true));
        Director* director = Director::getInstance();
        EXPECT_DOUBLE_EQ(director->getAnimationInterval(), c.interval);
        EXPECT_EQ(director->getProjection(), c.expected);
        EXPECT_TRUE(director->isDisplayStats());
        director->release();  // also drops the configuration
    }
}

} // namespace
} // namespace kiln
