/*
 * Checks ProgressTimer, which draws part of a sprite as a radial sweep or a bar and keeps its own
 * vertex array built from the sprite's quad. The array stays null until a percentage change builds
 * it. The geometry tests read its positions back in the sprite's 4 x 4 point space through at(),
 * which scales alpha coordinates from 0..1. Colour and opacity go to the sprite and are copied
 * into the vertices. The last test renders real frames through the fixture and samples pixels to
 * see which parts of each timer are filled.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SpecialNodeFixture.h"
#include "renderer/Texture2D.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"

namespace kiln {
namespace {

// Builds a 4 x 4 texture of one opaque colour from 16 pixels of 4 bytes each, 64 bytes in all, and
// autoreleases it so the pool owns it.
Texture2D* solidTexture(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 16; ++i) {
        pixels.insert(pixels.end(), {r, g, b, 255});
    }
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888, 4,
                          4, Size(4, 4));
    texture->autorelease();
    return texture;
}

// Copies only the positions, in the order the timer stores them.
std::vector<Vec2> positions(const ProgressTimer* timer) {
    std::vector<Vec2> out;
    for (int i = 0; i < timer->getVertexDataCount(); ++i) {
        out.push_back(timer->getVertexData()[i].position);
    }
    return out;
}

::testing::AssertionResult positionsNear(const ProgressTimer* timer, const std::vector<Vec2>& expected) {
    const std::vector<Vec2> actual = positions(timer);
    // The sizes are compared first so the loop below can index both vectors.
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << actual.size() << " vertices, expected " << expected.size();
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        if (!actual[i].fuzzyEquals(expected[i], 1e-4f)) {
            return ::testing::AssertionFailure() << "vertex " << i << " is (" << actual[i].x << ", " << actual[i].y
                                                 << "), expected (" << expected[i].x << ", " << expected[i].y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

class ProgressTimerTest : public test::SpecialNodeFixture {
protected:
    // Members are initialised in declaration order, so the sprite exists before the timer wraps
    // it.
    Sprite* sprite = Sprite::createWithTexture(solidTexture(255, 0, 0));
    ProgressTimer* timer = ProgressTimer::create(sprite);
    // Alpha point (ax, ay) in the sprite's 4 x 4 quad.
    static Vec2 at(float ax, float ay) { return Vec2(4 * ax, 4 * ay); }
};

TEST_F(ProgressTimerTest, StartsRadialAndEmptyAndClampsPercentages) {
    EXPECT_EQ(timer->getType(), ProgressTimer::Type::RADIAL);
    EXPECT_EQ(timer->getMidpoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(timer->getBarChangeRate(), Vec2(1, 1));
    EXPECT_EQ(timer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(timer->getContentSize(), sprite->getContentSize());
    EXPECT_EQ(timer->getVertexData(), nullptr) << "nothing to draw before a percentage change";
    // Setting the current value of 0 builds nothing.
    timer->setPercentage(0);
    EXPECT_EQ(timer->getVertexData(), nullptr);

    timer->setPercentage(150);
    EXPECT_EQ(timer->getPercentage(), 100.0f);
    timer->setPercentage(-5);
    EXPECT_EQ(timer->getPercentage(), 0.0f);
    // Each midpoint component is clamped to 0..1, so (-1, 2) becomes (0, 1).
    timer->setMidpoint(Vec2(-1, 2));
    EXPECT_EQ(timer->getMidpoint(), Vec2(0, 1));
}

TEST_F(ProgressTimerTest, RadialSweepVertices) {
    // A quarter sweep runs clockwise from the top middle: centre, top middle, top-right corner,
    // then the right middle.
    timer->setPercentage(25);
    EXPECT_TRUE(positionsNear(timer, {at(0.5f, 0.5f), at(0.5f, 1), at(1, 1), at(1, 0.5f)}));

    timer->setPercentage(100);
    std::vector<Vec2> full = positions(timer);
    ASSERT_EQ(full.size(), 7u);
    EXPECT_EQ(full.back(), at(0.5f, 1)) << "a full sweep ends at the top middle again";

    timer->setPercentage(0);
    // At 0 the sweep collapses: the start point appears twice with nothing between.
    EXPECT_TRUE(positionsNear(timer, {at(0.5f, 0.5f), at(0.5f, 1), at(0.5f, 1)}));

    // Counter-clockwise from the top middle: a quarter ends on the left edge.
    timer->setReverseProgress(true);
    // Changing direction drops the built vertices until the next percentage change.
    EXPECT_EQ(timer->getVertexData(), nullptr);
    timer->setPercentage(25);
    EXPECT_TRUE(positionsNear(timer, {at(0.5f, 0.5f), at(0.5f, 1), at(0, 1), at(0, 0.5f)}));
}

TEST_F(ProgressTimerTest, BarVerticesForwardAndReversed) {
    timer->setType(ProgressTimer::Type::BAR);
    timer->setMidpoint(Vec2(0, 0.5f));
    timer->setBarChangeRate(Vec2(1, 0));
    // Midpoint (0, 0.5) with change rate (1, 0) grows the bar from the left edge along x only; at
    // 50 the strip runs top-left, bottom-left, then top and bottom at x = 0.5.
    timer->setPercentage(50);
    EXPECT_TRUE(positionsNear(timer, {at(0, 1), at(0, 0), at(0.5f, 1), at(0.5f, 0)}));

    timer->setReverseProgress(true);
    // Going through 49 makes 50 a real change, just as the unchanged 0 above built nothing; the
    // reversed bar then covers x from 0.5 to 1, after two leading pairs on the left edge.
    timer->setPercentage(49);
    timer->setPercentage(50);
    EXPECT_TRUE(positionsNear(timer, {at(0, 1), at(0, 0), at(0, 1), at(0, 0), at(0.5f, 1),
                                                   at(0.5f, 0), at(1, 1), at(1, 0)}));
}

TEST_F(ProgressTimerTest, RotatedRegionsExchangeTheAlphaAxes) {
    // A 2 x 4 region stored rotated in the texture.
    Sprite* rotated = Sprite::createWithTexture(solidTexture(0, 0, 255), Rect(0, 0, 2, 4), true);
    ProgressTimer* turned = ProgressTimer::create(rotated);
    turned->setPercentage(25);
    const V3F_C4B_T2F_Quad& quad = rotated->getQuad();
    const Tex2F hit = turned->getVertexData()[3].texCoord;  // alpha point (1, 0.5)
    // Alpha y 0.5 lands halfway along u and alpha x 1 lands on the top-right v, so for a rotated
    // region the alpha axes map to the swapped texture axes.
    EXPECT_FLOAT_EQ(hit.u, quad.bottomLeft.texCoord.u * 0.5f + quad.topRight.texCoord.u * 0.5f);
    EXPECT_FLOAT_EQ(hit.v, quad.topRight.texCoord.v);
}

TEST_F(ProgressTimerTest, ColourAndOpacityPassToTheSprite) {
    timer->setPercentage(30);
    timer->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(sprite->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(timer->getColor(), Color3B(10, 20, 30));
    timer->setOpacity(128);
    EXPECT_EQ(sprite->getOpacity(), 128);
    // Every vertex takes its colour from the sprite's quad, which carries the colour and opacity
    // just forwarded.
    const Color4B expected = sprite->getQuad().topLeft.color;
    for (int i = 0; i < timer->getVertexDataCount(); ++i) {
        EXPECT_EQ(timer->getVertexData()[i].color, expected);
    }
}

TEST_F(ProgressTimerTest, DrawsRadialAndBarProgress) {
    // An empty frame comes first, so bg is the colour at a spot that no timer covers.
    frame();
    const test::Pixel bg = test::readPixel(5, 5);
    const test::Pixel red{255, 0, 0, 255};

    Sprite* image = Sprite::createWithTexture(solidTexture(255, 0, 0));
    image->setTextureRect(Rect(0, 0, 4, 4));
    ProgressTimer* radial = ProgressTimer::create(image);
    // 4 points x 25 = 100, so the radial spans 150..250 by 270..370 around (200, 320).
    radial->setScale(25);  // 100 x 100 on screen
    radial->setPosition(200, 320);
    scene->addChild(radial);
    radial->setPercentage(25);

    ProgressTimer* bar = ProgressTimer::create(Sprite::createWithTexture(solidTexture(255, 0, 0)));
    bar->setScale(25);
    bar->setPosition(500, 320);
    bar->setType(ProgressTimer::Type::BAR);
    bar->setMidpoint(Vec2(0, 0.5f));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setPercentage(50);
    scene->addChild(bar);

    ProgressTimer* reversed = ProgressTimer::create(Sprite::createWithTexture(solidTexture(255, 0, 0)));
    reversed->setScale(25);
    reversed->setPosition(800, 320);
    reversed->setType(ProgressTimer::Type::BAR);
    reversed->setMidpoint(Vec2(0, 0.5f));
    reversed->setBarChangeRate(Vec2(1, 0));
    reversed->setReverseProgress(true);
    reversed->setPercentage(50);
    scene->addChild(reversed);
    frame();

    // Radial quarter: only the upper-right quadrant.
    EXPECT_TRUE(test::pixelIs(225, 345, red));
    EXPECT_TRUE(test::pixelIs(175, 345, bg));
    EXPECT_TRUE(test::pixelIs(175, 295, bg));
    EXPECT_TRUE(test::pixelIs(225, 295, bg));
    // Bar: the left half; reversed: the right half.
    EXPECT_TRUE(test::pixelIs(470, 320, red));
    // Each bar is sampled 30 points either side of its centre.
    EXPECT_TRUE(test::pixelIs(530, 320, bg));
    EXPECT_TRUE(test::pixelIs(770, 320, bg));
    EXPECT_TRUE(test::pixelIs(830, 320, red));

    // A full sweep also fills the lower-left quadrant; back at 0, the upper-right is empty again.
    radial->setPercentage(100);
    frame();
    EXPECT_TRUE(test::pixelIs(175, 295, red));
    radial->setPercentage(0);
    frame();
    EXPECT_TRUE(test::pixelIs(225, 345, bg));
}

}  // namespace
}  // namespace kiln
