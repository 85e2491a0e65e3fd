/*
 * Tests StatsDisplay, which gives the director three LabelAtlas labels for frame rate, GL calls
 * and vertex count, drawn from a texture kept in the texture cache under
 * StatsDisplay::TEXTURE_KEY. SetUp installs it before building the DirectorTestEnv, and TearDown
 * destroys the environment before uninstalling. The director is therefore made and torn down with
 * the display in place. The tests cover the placeholder texts and layout, updates after frames
 * with the fps text rewritten at most every 0.1 s, and drawing only while stats are on. They also
 * cover rebuilding at a new content scale, refusing bad scale factors and the smoothing of seconds
 * per frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>

#include "core/AutoreleasePool.h"
#include "director/Director.h"
#include "director/StatsDisplay.h"
#include "renderer/TextureCache.h"
#include "scene/LayerColor.h"
#include "scene/Scene.h"
#include "support/DirectorHooksGuard.h"
#include "support/DirectorTestEnv.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "text/LabelAtlas.h"

namespace kiln {
namespace {

struct StatsDisplayTest : ::testing::Test {
    test::DirectorHooksGuard hooks;
    void SetUp() override {
        StatsDisplay::install();
        // Built after install so the director has its labels from the start; the first test calls
        // nothing else before checking them.
        env = std::make_unique<test::DirectorTestEnv>();
        director = env->director();
        director->setProjection(Director::Projection::_2D);
    }
    void TearDown() override {
        // Reverse of SetUp's order: the director goes before the display is uninstalled.
        env.reset();
        StatsDisplay::uninstall();
    }

    // dynamic_cast yields nullptr if a label is missing or not a LabelAtlas, which the ASSERT_NE
    // checks catch.
    LabelAtlas* fps() const { return dynamic_cast<LabelAtlas*>(director->_FPSLabel); }
    LabelAtlas* batches() const { return dynamic_cast<LabelAtlas*>(director->_drawnBatchesLabel); }
    LabelAtlas* vertices() const { return dynamic_cast<LabelAtlas*>(director->_drawnVerticesLabel); }

    // A scene with one colour layer: one draw call of four vertices.
    void runSceneWithOneLayer() {
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 100, 100));
        scene->getChildren().back()->setPosition(400, 300);
        director->runWithScene(scene);
        env->step();
    }
    // Pixels that are not the black background inside a rectangle.
    int inkIn(int x, int y, int w, int h) {
        int ink = 0;
        std::vector<uint8_t> pixels = test::readPixels(x, y, w, h);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            // Pixels are RGBA, four bytes apart; a pixel counts as ink when any of r, g, b is
            // nonzero, and alpha is ignored.
            ink += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
        }
        return ink;
    }

    std::unique_ptr<test::DirectorTestEnv> env;
    Director* director = nullptr;
};

TEST_F(StatsDisplayTest, LabelsStartWithTheirPlaceholdersInTheLowerLeftCorner) {
    ASSERT_NE(fps(), nullptr);
    ASSERT_NE(batches(), nullptr);
    ASSERT_NE(vertices(), nullptr);
    EXPECT_EQ(fps()->getString(), "00.0");
    EXPECT_EQ(batches()->getString(), "000");
    EXPECT_EQ(vertices()->getString(), "00000");
    EXPECT_EQ(fps()->getPosition(), Vec2(0, 0));
    // At scale 1 the rows sit 22 pixels apart: 0, 22 and 44.
    EXPECT_EQ(batches()->getPosition(), Vec2(0, 22));
    EXPECT_EQ(vertices()->getPosition(), Vec2(0, 44));
    EXPECT_EQ(fps()->getScale(), 1.0f);
    EXPECT_NE(director->getTextureCache()->getTextureForKey(StatsDisplay::TEXTURE_KEY), nullptr);
    // Clearing the pool drops the reference from creation, leaving the director's.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(fps()->getReferenceCount(), 1u) << "held by the director alone";
}

TEST_F(StatsDisplayTest, TextsFollowTheLastFrame) {
    director->setDisplayStats(true);
    runSceneWithOneLayer();
    // 0.05 s is under the 0.1 s interval, so the call and vertex texts update while the fps text
    // keeps its placeholder.
    env->step(0.05f);
    EXPECT_EQ(batches()->getString(), "GL calls:     1");
    EXPECT_EQ(vertices()->getString(), "GL verts:     4");
    EXPECT_EQ(fps()->getString(), "00.0") << "rewritten at most every 0.1 s";

    env->step(0.2f);
    const std::string text = fps()->getString();
    // The frame rate with one decimal, " / ", then a value with one digit and three decimals.
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d+\.\d / \d\.\d{3})"))) << text;
    char expected[30];
    // The prefix is rebuilt from getFrameRate to check the label shows that same value.
    std::snprintf(expected, sizeof(expected), "%.1f / ", director->getFrameRate());
    EXPECT_EQ(text.substr(0, std::string(expected).size()), expected);
    EXPECT_GT(director->getFrameRate(), 0.0f);

    // The labels are drawn over the scene, and only while the switch is on.
    // Three rows of 32 pixels, 22 apart: y 0 to 76.
    EXPECT_GT(inkIn(0, 0, 200, 22), 0);
    EXPECT_GT(inkIn(0, 22, 200, 22), 0);
    EXPECT_GT(inkIn(0, 44, 200, 32), 0);
    // The blue layer starts at x 400, so this strip stays black unless a label reaches above y 76.
    EXPECT_EQ(inkIn(0, 76, 200, 100), 0);
    director->setDisplayStats(false);
    env->step();
    // With stats off, all three rows are black again.
    EXPECT_EQ(inkIn(0, 0, 200, 76), 0);
}

TEST_F(StatsDisplayTest, AScaleChangeRebuildsTheLabelsKeepingTheirTexts) {
    director->setDisplayStats(true);
    runSceneWithOneLayer();
    env->step(0.2f);
    const std::string fpsText = fps()->getString();
    const LabelAtlas* before = fps();

    director->setContentScaleFactor(2.0f);
    ASSERT_NE(fps(), nullptr);
    // The labels are new objects, yet the texts carry over from the old ones.
    EXPECT_NE(fps(), before);
    EXPECT_EQ(fps()->getString(), fpsText);
    EXPECT_EQ(batches()->getString(), "GL calls:     1");
    // Scale is 1 / factor: 1 / 2 = 0.5, and the row offsets halve from 22 and 44 to 11 and 22.
    EXPECT_FLOAT_EQ(fps()->getScale(), 0.5f);
    EXPECT_EQ(batches()->getPosition(), Vec2(0, 11));
    EXPECT_EQ(vertices()->getPosition(), Vec2(0, 22));
    EXPECT_NE(director->getTextureCache()->getTextureForKey(StatsDisplay::TEXTURE_KEY), nullptr);
    director->setContentScaleFactor(1.0f);
}

// Zero, negative and non-finite factors once reached the label layout's
// integer arithmetic (an overflow); they are refused and nothing changes.
TEST_F(StatsDisplayTest, ScaleFactorsThatAreNotFiniteAndPositiveAreRefused) {
    director->setDisplayStats(true);
    runSceneWithOneLayer();
    env->step();
    const LabelAtlas* before = fps();
    // Zero, negative, NaN and both infinities.
    for (float bad : {0.0f, -1.0f, std::nanf(""), HUGE_VALF, -HUGE_VALF}) {
        // A capture per value, so each check sees only that call's log output.
        test::LogCapture log;
        director->setContentScaleFactor(bad);
        EXPECT_EQ(director->getContentScaleFactor(), 1.0f) << bad;
        EXPECT_EQ(fps(), before) << bad;
        EXPECT_TRUE(log.contains("content scale factor")) << bad;
    }
    env->step();
    // Even a frame later the labels were not rebuilt.
    EXPECT_EQ(fps(), before);
}

TEST_F(StatsDisplayTest, SecondsPerFrameAreSmoothedFromTheFrameStart) {
    director->setDisplayStats(true);
    runSceneWithOneLayer();
    env->step();
    // Taken after an ordinary frame, as the base of the smoothing.
    const float start = director->getSecondsPerFrame();
    // Time spent inside a frame: the clock moves on before the measurement.
    test::DirectorTestEnv::advanceClock(0.5f);
    StatsDisplay::calculateMPF(director);
    // The new value is 0.1 times the sample plus 0.9 times the old: with start 0.0167 it is 0.05 +
    // 0.015 = 0.065.
    EXPECT_NEAR(director->getSecondsPerFrame(), 0.5f * 0.1f + start * 0.9f, 1e-4);
    const float once = director->getSecondsPerFrame();
    test::DirectorTestEnv::advanceClock(0.5f);
    StatsDisplay::calculateMPF(director);
    // The sample is 1.0, not 0.5: it is measured from the frame start, which the clock has now
    // passed by 1 s. With 0.065 before, it gives 0.1 + 0.0585 = 0.1585.
    EXPECT_NEAR(director->getSecondsPerFrame(), 1.0f * 0.1f + once * 0.9f, 1e-4);
}

} // namespace
} // namespace kiln
