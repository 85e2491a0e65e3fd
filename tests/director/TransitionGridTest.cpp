/*
 * Tests the grid and snapshot transitions. Each one must hand the running scene over to the new
 * one with the lifecycle callbacks in a fixed order, with input blocked until the end, and must
 * afterwards hold the out scene through no proxy. The probe subclasses expose the protected
 * NodeGrid proxies, so tests can read their grid sizes and targets. Other tests cover handing over
 * when no snapshot can be made, page-turn creation that refuses bad input, and grid sizes that
 * follow the window's shape. A drawing fixture with a red out scene and a blue in scene checks
 * pixels of frames in mid-transition.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/EventListenerTouchOneByOne.h"
#include "core/Touch.h"
#include "director/Director.h"
#include "director/GLViewImpl.h"
#include "director/TransitionCrossFade.h"
#include "director/TransitionFadeTiles.h"
#include "director/TransitionPageTurn.h"
#include "director/TransitionProgress.h"
#include "director/TransitionSplitCols.h"
#include "director/TransitionTurnOffTiles.h"
#include "scene/EventDispatcher.h"
#include "scene/Grid3D.h"
#include "scene/LayerColor.h"
#include "scene/NodeGrid.h"
#include "scene/TiledGrid3D.h"
#include "support/DirectorTestEnv.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/RecordingScene.h"
#include "TransitionTestFixture.h"

namespace kiln {
namespace {

using Log = std::vector<std::string>;
using Make = std::function<TransitionScene*(float, Scene*)>;
using test::RecordingScene;

// The transitions' proxies, for the checks that look at their grids.
struct TurnOffProbe : TransitionTurnOffTiles {
    // Init and then autorelease, so the probe lives only while the director or an explicit retain
    // holds it.
    static TurnOffProbe* create(float t, Scene* scene) {
        auto* probe = new TurnOffProbe();
        probe->initWithDuration(t, scene);
        probe->autorelease();
        return probe;
    }
    // Reaches the protected proxy through the subclass; the base transition keeps ownership.
    NodeGrid* proxy() const { return _outSceneProxy; }
};

struct PageTurnProbe : TransitionPageTurn {
    static PageTurnProbe* create(float t, Scene* scene, bool backwards) {
        auto* probe = new PageTurnProbe();
        probe->initWithDuration(t, scene, backwards);
        probe->autorelease();
        return probe;
    }
    NodeGrid* inProxy() const { return _inSceneProxy; }
    NodeGrid* outProxy() const { return _outSceneProxy; }
};

class TransitionGridTest : public test::TransitionFixture {
protected:
    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            env.step(kDt);
        }
    }
    // The expected alpha is overwritten with the actual one, so only r, g and b are compared
    // within the tolerance.
    static void expectPixel(int x, int y, test::Pixel expected, int tolerance = 3) {
        test::Pixel p = test::readPixel(x, y);
        expected.a = p.a;
        EXPECT_TRUE(test::pixelNear(p, expected, tolerance))
            << "at " << x << "," << y << ": " << int(p.r) << " " << int(p.g) << " " << int(p.b);
    }
};

TEST_F(TransitionGridTest, EveryTransitionHandsOverWithTheSceneLifeCycle) {
    struct Case {
        const char* name;
        Make make;
        bool inOnTop;
        int tag;  // the child that must be gone afterwards, or 0
    };
    // Tags of helper children that these transitions add and must remove again by the end.
    const int fadeTag = TransitionCrossFade::kSceneFadeTag;
    const int radialTag = TransitionProgress::kSceneRadialTag;
    const Case cases[] = {
        {"CrossFade", [](float t, Scene* s) { return TransitionCrossFade::create(t, s); }, true, fadeTag},
        {"TurnOffTiles", [](float t, Scene* s) { return TransitionTurnOffTiles::create(t, s); }, false, 0},
        {"SplitCols", [](float t, Scene* s) { return TransitionSplitCols::create(t, s); }, true, 0},
        {"SplitRows", [](float t, Scene* s) { return TransitionSplitRows::create(t, s); }, true, 0},
        {"FadeTR", [](float t, Scene* s) { return TransitionFadeTR::create(t, s); }, false, 0},
        {"FadeBL", [](float t, Scene* s) { return TransitionFadeBL::create(t, s); }, false, 0},
        {"FadeUp", [](float t, Scene* s) { return TransitionFadeUp::create(t, s); }, false, 0},
        {"FadeDown", [](float t, Scene* s) { return TransitionFadeDown::create(t, s); }, false, 0},
        {"PageTurn", [](float t, Scene* s) { return TransitionPageTurn::create(t, s, false); }, false, 0},
        {"PageTurn backwards", [](float t, Scene* s) { return TransitionPageTurn::create(t, s, true); }, true, 0},
        {"RadialCCW", [](float t, Scene* s) { return TransitionProgressRadialCCW::create(t, s); }, false, radialTag},
        {"RadialCW", [](float t, Scene* s) { return TransitionProgressRadialCW::create(t, s); }, false, radialTag},
        {"Horizontal", [](float t, Scene* s) { return TransitionProgressHorizontal::create(t, s); }, false,
         radialTag},
        {"Vertical", [](float t, Scene* s) { return TransitionProgressVertical::create(t, s); }, false, radialTag},
        {"InOut", [](float t, Scene* s) { return TransitionProgressInOut::create(t, s); }, false, radialTag},
        {"OutIn", [](float t, Scene* s) { return TransitionProgressOutIn::create(t, s); }, false, radialTag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingScene* a = runFreshScene();
        RecordingScene* b = RecordingScene::create(&log, "B");
        TransitionScene* transition = c.make(1.0f, b);
        ASSERT_NE(transition, nullptr);
        // Retained so the transition can still be inspected after the director lets go of it.
        transition->retain();
        EXPECT_EQ(transition->getOutScene(), a);
        EXPECT_EQ(transition->isInSceneOnTop(), c.inOnTop);

        director->replaceScene(transition);
        // One step starts it: the out scene gets onExitTransitionDidStart and the in scene
        // onEnter, but the out scene has not exited yet.
        env.step(kDt);
        EXPECT_EQ(director->getRunningScene(), transition);
        EXPECT_EQ(log, (Log{"A:onExitTransitionDidStart", "B:onEnter"}));
        if (c.tag != 0) {
            EXPECT_NE(transition->getChildByTag(c.tag), nullptr);
        }
        // While the transition runs, the dispatcher is off and a touch is not delivered.
        EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
        EXPECT_FALSE(touchDelivered());

        // A 1 s duration taken in kDt steps; the range leaves slack for the start frames and the
        // hand-over frame.
        const int frames = stepUntilRunning(b);
        EXPECT_GE(frames, 10);
        EXPECT_LE(frames, 14);
        EXPECT_EQ(log, (Log{"A:onExitTransitionDidStart", "B:onEnter", "A:onExit", "B:onEnterTransitionDidFinish",
                            "A:cleanup"}));
        EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
        EXPECT_TRUE(touchDelivered());
        EXPECT_TRUE(b->isVisible());
        // Both scenes are visible again: a transition that hid either must show it before it ends.
        EXPECT_TRUE(a->isVisible());
        if (c.tag != 0) {
            EXPECT_EQ(transition->getChildByTag(c.tag), nullptr);
        }
        // Only the transition itself still holds the out scene: no proxy does.
        EXPECT_EQ(a->getReferenceCount(), 1u);
        // The finished transition is no longer running, though the retain keeps it alive.
        EXPECT_FALSE(transition->isRunning());
        transition->release();
    }
}

TEST_F(TransitionGridTest, PlainProgressAndFailedSnapshotsHandOverInsteadOfHanging) {
    RecordingScene* a = runFreshScene();
    a->retain();  // the transition's end frees it otherwise
    RecordingScene* b = RecordingScene::create(&log, "B");
    director->replaceScene(TransitionProgress::create(1.0f, b));
    EXPECT_GT(stepUntilRunning(b, 4), 0) << "nothing to animate: over at once";
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    // The out scene is visible again even though the transition ended early.
    EXPECT_TRUE(a->isVisible());
    a->release();
}

TEST(TransitionGridFailureTest, CrossFadeAndProgressWithoutARenderTextureHandOver) {
    // A window wider than any texture the GPU takes: no snapshot can be made.
    Log log;
    // A 40000-pixel-wide window, far wider than a texture can be, so every snapshot fails.
    test::DirectorTestEnv env(true, 40000, 64);
    Director* director = env.director();
    director->runWithScene(RecordingScene::create(&log, "A"));
    env.step(0.1f);
    const Make makers[] = {
        [](float t, Scene* s) { return TransitionCrossFade::create(t, s); },
        [](float t, Scene* s) { return TransitionProgressRadialCW::create(t, s); },
        [](float t, Scene* s) { return TransitionProgressInOut::create(t, s); },
    };
    for (const Make& make : makers) {
        test::LogCapture logs;
        RecordingScene* b = RecordingScene::create(&log, "B");
        // A 5 s duration, yet the loop allows only five 0.1 s steps: the hand-over must come
        // early.
        director->replaceScene(make(5.0f, b));
        int frames = 0;
        while (director->getRunningScene() != b && frames < 5) {
            env.step(0.1f);
            ++frames;
        }
        EXPECT_EQ(director->getRunningScene(), b);
        EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
        // Each failed snapshot is logged with "no snapshot".
        EXPECT_TRUE(logs.contains("no snapshot"));
    }
}

TEST_F(TransitionGridTest, PageTurnCreateRefusesAFailedSetUp) {
    RecordingScene* a = runFreshScene();
    EXPECT_EQ(TransitionPageTurn::create(1, nullptr, false), nullptr);
    // The running scene cannot be the in scene; create returns nullptr.
    EXPECT_EQ(TransitionPageTurn::create(1, a, true), nullptr) << "the running scene itself";
    TransitionPageTurn* turn = TransitionPageTurn::create(1, RecordingScene::create(&log, "B"), true);
    ASSERT_NE(turn, nullptr);
    EXPECT_TRUE(turn->isInSceneOnTop()) << "backwards draws the in scene over the out scene";
    // actionWithSize still builds an action for a small 4 x 4 grid.
    EXPECT_NE(turn->actionWithSize(Size(4, 4)), nullptr);
}

TEST_F(TransitionGridTest, GridSizesFollowTheWindowsShape) {
    // 18 x 12 tiles for the default 960 x 640 landscape window.
    EXPECT_EQ(tileTransitionGridSize(), Size(18, 12));
    RecordingScene* a = runFreshScene();
    (void)a;
    TurnOffProbe* turnOff = TurnOffProbe::create(1, RecordingScene::create(&log, "B"));
    director->replaceScene(turnOff);
    // Two steps let the transition start and give the proxy its grid.
    steps(2);
    ASSERT_NE(turnOff->proxy()->getGrid(), nullptr);
    EXPECT_EQ(turnOff->proxy()->getGrid()->getGridSize(), Size(18, 12));
    // The tile proxy draws the out scene.
    EXPECT_EQ(turnOff->proxy()->getTarget(), turnOff->getOutScene());

    runFreshScene();
    PageTurnProbe* forwards = PageTurnProbe::create(1, RecordingScene::create(&log, "C"), false);
    forwards->retain();  // looked at after the hand-over
    director->replaceScene(forwards);
    steps(2);
    auto* pageGrid = dynamic_cast<Grid3D*>(forwards->outProxy()->getGrid());
    ASSERT_NE(pageGrid, nullptr);
    // Forwards in landscape the page grid is 16 x 12, with depth testing on for the turning page.
    EXPECT_EQ(pageGrid->getGridSize(), Size(16, 12));
    EXPECT_TRUE(pageGrid->getNeedDepthTestForBlit());
    EXPECT_EQ(forwards->inProxy()->getGrid(), nullptr) << "forwards, only the out scene turns";
    ASSERT_GT(stepUntilRunning(forwards->getInScene()), 0);
    // After the hand-over neither proxy keeps a scene as its target.
    EXPECT_EQ(forwards->inProxy()->getTarget(), nullptr);
    EXPECT_EQ(forwards->outProxy()->getTarget(), nullptr);
    forwards->release();
}

TEST(TransitionGridPortraitTest, APortraitWindowGetsFewerColumnsAndAnUprightPage) {
    Log log;
    test::DirectorTestEnv env(true, 640, 960);
    env.director()->runWithScene(RecordingScene::create(&log, "A"));
    env.step(0.1f);
    // A 640 x 960 portrait window gets 8 columns instead of 18.
    EXPECT_EQ(tileTransitionGridSize(), Size(8, 12));
    PageTurnProbe* backwards = PageTurnProbe::create(1, RecordingScene::create(&log, "B"), true);
    env.director()->replaceScene(backwards);
    env.step(0.1f);
    env.step(0.1f);
    ASSERT_NE(backwards->inProxy()->getGrid(), nullptr);
    // Backwards in portrait the grid is 12 x 16, the landscape page's 16 x 12 turned upright.
    EXPECT_EQ(backwards->inProxy()->getGrid()->getGridSize(), Size(12, 16));
    EXPECT_TRUE(backwards->inProxy()->isVisible()) << "shown again as its turn starts";
}

// Two full-window colours: A red, B blue (960 x 640).
class TransitionGridDrawTest : public TransitionGridTest {
protected:
    void SetUp() override {
        a = runFreshScene();
        a->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
        b = RecordingScene::create(&log, "B");
        b->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
        // b is created autoreleased; the retain keeps it alive until TearDown's release, even
        // after it takes over.
        b->retain();
    }
    void TearDown() override { b->release(); }

    RecordingScene* a = nullptr;
    RecordingScene* b = nullptr;
};

// A tile fade half way: the tiles by the bottom-left corner are gone, those
// by the top-right corner are whole, and a shrinking tile shows red in its
// middle with blue around it.
TEST_F(TransitionGridDrawTest, FadeOutTilesFrame) {
    director->replaceScene(TransitionFadeTR::create(1.0f, b));
    steps(7);  // started, the step at progress 0, then 0.5 s
    // The bottom-left tile is already gone, showing the blue in scene; the top-right one is still
    // whole and red.
    expectPixel(20, 20, {0, 0, 255, 255});
    expectPixel(940, 620, {255, 0, 0, 255});
    expectPixel(930, 40, {255, 0, 0, 255});
    // The tile (5, 5) of 18 x 12 tiles of 1024 / 18 by 1024 / 12 pixels has
    // the test value (10 / 15)^6, about 0.088: a small red core.
    const float w = 1024.0f / 18;
    const float h = 1024.0f / 12;
    expectPixel(static_cast<int>(5.5f * w), static_cast<int>(5.5f * h), {255, 0, 0, 255});
    expectPixel(static_cast<int>(5 * w + 4), static_cast<int>(5 * h + 4), {0, 0, 255, 255});
    ASSERT_GT(stepUntilRunning(b), 0);
    // One more step after the hand-over draws b alone.
    env.step(kDt);
    expectPixel(940, 620, {0, 0, 255, 255});
}

// Turning tiles off half way: each visible tile shows red while on and blue
// once off, exactly as the proxy's grid says, and about half of them are off.
TEST_F(TransitionGridDrawTest, TurnedOffTilesFrame) {
    TurnOffProbe* transition = TurnOffProbe::create(1.0f, b);
    director->replaceScene(transition);
    steps(7);
    auto* grid = dynamic_cast<TiledGrid3D*>(transition->proxy()->getGrid());
    ASSERT_NE(grid, nullptr);
    const float w = 1024.0f / 18;
    const float h = 1024.0f / 12;
    int visible = 0;
    int off = 0;
    // Only tiles whose centre lies inside the window: with w about 56.9, i runs from 0 to 16,
    // since 17.5 w is past 960.
    for (int i = 0; (i + 0.5f) * w < 960; ++i) {
        for (int j = 0; (j + 0.5f) * h < 640; ++j) {
            const Quad3 q = grid->getTile(Vec2(static_cast<float>(i), static_cast<float>(j)));
            // A turned-off tile has its bottom-left and top-right corners at the zero vector.
            const bool isOff = q.bl == Vec3() && q.tr == Vec3();
            SCOPED_TRACE(testing::Message() << "tile " << i << "," << j);
            expectPixel(static_cast<int>((i + 0.5f) * w), static_cast<int>((j + 0.5f) * h),
                        isOff ? test::Pixel{0, 0, 255, 255} : test::Pixel{255, 0, 0, 255});
            ++visible;
            off += isOff ? 1 : 0;
        }
    }
    // Half way through, between a quarter and three quarters of the visible tiles are off.
    EXPECT_GT(off, visible / 4);
    EXPECT_LT(off, visible * 3 / 4);
}

// A horizontal progress wipe half way: the out scene's snapshot keeps its
// right half, upright (its top stripe stays on top), over the in scene.
TEST_F(TransitionGridDrawTest, ProgressTransitionFrame) {
    // Added at z 1, so it is drawn over the red full-window layer.
    a->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 960, 100), 1);  // a green stripe at the bottom
    director->replaceScene(TransitionProgressHorizontal::create(1.0f, b));
    steps(7);
    expectPixel(100, 320, {0, 0, 255, 255});
    // The left half already shows the blue in scene; the right half still shows the out scene's
    // red.
    expectPixel(900, 320, {255, 0, 0, 255});
    // The green stripe is still at the bottom, proving the snapshot was not drawn upside down.
    expectPixel(900, 50, {0, 255, 0, 255});
    expectPixel(900, 600, {255, 0, 0, 255});
    expectPixel(100, 50, {0, 0, 255, 255});
}

TEST_F(TransitionGridDrawTest, CrossFadeBlendsTheSnapshots) {
    director->replaceScene(TransitionCrossFade::create(1.0f, b));
    steps(7);
    const test::Pixel p = test::readPixel(480, 320);
    // Half way, each of red and blue is about 255 / 2 = 128; green stays 0.
    EXPECT_NEAR(p.r, 128, 8);
    EXPECT_EQ(p.g, 0);
    EXPECT_NEAR(p.b, 128, 8);
}

TEST_F(TransitionGridDrawTest, SplitColsShowsTheInSceneInItsSecondHalf) {
    director->replaceScene(TransitionSplitCols::create(2.0f, b));
    // Early in the first half the out scene still covers the centre.
    steps(3);
    expectPixel(480, 320, {255, 0, 0, 255});
    steps(13);  // 1.4 s: closing over the in scene
    expectPixel(480, 320, {0, 0, 255, 255});
}

}  // namespace
}  // namespace kiln
