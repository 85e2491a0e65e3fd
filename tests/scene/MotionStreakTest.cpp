/*
 * Tests the motion streak. It checks how the point buffer and minimum segment follow the creation
 * arguments, and how points are recorded, aged, shifted and dropped as update runs. It also covers
 * the helpers that turn a polyline into a strip and the fading ribbon the streak leaves on screen.
 * Draw calls go into a Renderer subclass that exposes the queue length of render group 0. The last
 * test uses the special-node fixture's scene and its frame steps to read pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SpecialNodeFixture.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/MotionStreak.h"

namespace kiln {
namespace {

// A 4×4 RGBA texture whose 64 bytes are all 255, handed to the autorelease pool.
Texture2D* whiteTexture() {
    const std::vector<uint8_t> white(4 * 4 * 4, 255);
    auto* texture = new Texture2D();
    texture->initWithData(white.data(), static_cast<ssize_t>(white.size()), Texture2D::PixelFormat::RGBA8888, 4,
                          4, Size(4, 4));
    texture->autorelease();
    return texture;
}

class QueueProbe : public Renderer {
public:
    // Reads the protected render group list through the subclass, counting the commands queued in
    // group 0.
    ssize_t queued() const { return _renderGroups[0]->size(); }
};

class MotionStreakTest : public test::SpecialNodeFixture {};

TEST_F(MotionStreakTest, BuffersAndSegmentFollowFromTheArguments) {
    // Fade 0.5 s, minimum segment -1, stroke 10. The negative argument gives a squared minimum of
    // 4, that is a segment of 2; with 3 passed explicitly below, the squared minimum is 9.
    MotionStreak* streak = MotionStreak::create(0.5f, -1, 10, Color3B::WHITE, whiteTexture());
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(streak->getMaxPoints(), 32u);
    EXPECT_FLOAT_EQ(streak->getMinSegmentSquared(), 4.0f);
    EXPECT_TRUE(streak->isFastMode());
    EXPECT_EQ(streak->getAnchorPoint(), Vec2::ZERO);
    EXPECT_TRUE(streak->isIgnoreAnchorPointForPosition());

    MotionStreak* explicitSegment = MotionStreak::create(2, 3, 10, Color3B::WHITE, whiteTexture());
    EXPECT_EQ(explicitSegment->getMaxPoints(), 122u);
    EXPECT_FLOAT_EQ(explicitSegment->getMinSegmentSquared(), 9.0f);

    EXPECT_EQ(MotionStreak::create(0, 1, 10, Color3B::WHITE, whiteTexture()), nullptr)
        << "a fade time of 0 leaves no room for points";

    // The head is the position; the node itself stays at the origin.
    streak->setPosition(Vec2(30, 40));
    EXPECT_EQ(streak->getPosition(), Vec2(30, 40));
    // The position is kept as the head only, so the node's own transform stays the identity.
    EXPECT_EQ(streak->getNodeToParentTransform(), Mat4::IDENTITY);
    streak->setPositionX(7);
    EXPECT_EQ(streak->getPositionX(), 7.0f);
    // Opacity reads 0, and setting it has no effect.
    EXPECT_EQ(streak->getOpacity(), 0);
    streak->setOpacity(200);
    EXPECT_EQ(streak->getOpacity(), 0);
}

TEST_F(MotionStreakTest, RecordsAgesAndResetsPoints) {
    MotionStreak* streak = MotionStreak::create(1, 2, 10, Color3B(10, 20, 30), whiteTexture());
    streak->update(0.1f);
    EXPECT_EQ(streak->getPointCount(), 0u) << "nothing before the first position";

    streak->setPosition(Vec2(0, 0));
    streak->update(0.1f);
    streak->update(0.1f);
    // Two updates with an unmoved head record a single point.
    EXPECT_EQ(streak->getPointCount(), 1u) << "a still head records one point";
    QueueProbe probe;
    streak->draw(&probe, Mat4::IDENTITY, 0);
    EXPECT_EQ(probe.queued(), 0) << "one point draws nothing";

    // The squared minimum here is 2² = 4; a move of 1 gives 1, below it, so nothing is recorded,
    // while the move to (5,0) gives 25.
    streak->setPosition(Vec2(1, 0));  // closer than the minimum segment
    streak->update(0.0f);
    EXPECT_EQ(streak->getPointCount(), 1u);
    streak->setPosition(Vec2(5, 0));
    streak->update(0.0f);
    ASSERT_EQ(streak->getPointCount(), 2u);
    // Each point owns two vertices of 4 colour bytes. Byte 8 is the red of the second point's
    // first vertex (the colour's 10), and byte 15 is the alpha of its second vertex, 255 for a
    // fresh point.
    EXPECT_EQ(streak->getColorPointer()[8], 10);
    EXPECT_EQ(streak->getColorPointer()[15], 255);
    EXPECT_FLOAT_EQ(streak->getTexCoords()[2].v, 0.5f);
    streak->draw(&probe, Mat4::IDENTITY, 0);
    // Two points make one queued draw command.
    EXPECT_EQ(probe.queued(), 1);
    probe.clean();

    // The first point is 0.1 s older: after 0.5 s more its life is 0.4 and its
    // alpha (0.4 x 255) truncated.
    streak->update(0.5f);
    ASSERT_EQ(streak->getPointCount(), 2u);
    EXPECT_EQ(streak->getColorPointer()[3], static_cast<uint8_t>(streak->getPointStates()[0] * 255));
    EXPECT_NEAR(streak->getPointStates()[0], 0.4f, 1e-5);

    // The older point fades out first; the survivor moves down with its data.
    streak->update(0.45f);
    ASSERT_EQ(streak->getPointCount(), 1u);
    EXPECT_EQ(streak->getPointVertices()[0], Vec2(5, 0));

    // After 1 s every point has faded, and the unmoved head at (5,0) is recorded again as a new
    // point.
    streak->update(1.0f);
    EXPECT_EQ(streak->getPointCount(), 1u) << "the still head is recorded anew once all faded";
    streak->reset();
    EXPECT_EQ(streak->getPointCount(), 0u);

    streak->tintWithColor(Color3B(1, 2, 3));
    EXPECT_EQ(streak->getColor(), Color3B(1, 2, 3));
}

TEST_F(MotionStreakTest, StripOffsetsFollowTheTurnAngle) {
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        Vec2 middleA;
        Vec2 middleB;
    };
    // d = √0.5 × 2 = √2 ≈ 1.414, the x and y parts of a half-stroke of 2 along a 45° bisector.
    const float d = std::sqrt(0.5f) * 2;
    const std::vector<Case> cases = {
        // 180 degrees: perpendicular to the neighbours' chord, half the stroke.
        {"straight", {Vec2(0, 0), Vec2(10, 0), Vec2(20, 0)}, Vec2(10, -2), Vec2(10, 2)},
        // 90 degrees: along the bisector itself.
        {"right angle", {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)}, Vec2(10 - d, d), Vec2(10 + d, -d)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vec2> points = c.points;
        std::vector<Vec2> vertices(points.size() * 2);
        // Two output vertices per point, so the middle point's pair lands at indices 2 and 3; the
        // width argument 4 matches the expected 4-unit spacing of each pair.
        ccVertexLineToPolygon(points.data(), 4, vertices.data(), 0, 3);
        const Vec2 a = vertices[2];
        const Vec2 b = vertices[3];
        const bool direct = a.fuzzyEquals(c.middleA, 1e-4f) && b.fuzzyEquals(c.middleB, 1e-4f);
        // Either side may come first, so both orders are accepted.
        const bool swapped = a.fuzzyEquals(c.middleB, 1e-4f) && b.fuzzyEquals(c.middleA, 1e-4f);
        EXPECT_TRUE(direct || swapped) << a.x << "," << a.y << " / " << b.x << "," << b.y;
        EXPECT_NEAR(vertices[2].distance(vertices[3]), 4.0f, 1e-4f);
    }

    // Untwisting keeps each side of a straight strip on one side.
    std::vector<Vec2> line = {Vec2(0, 0), Vec2(10, 0), Vec2(20, 0), Vec2(30, 0)};
    std::vector<Vec2> strip(8);
    // For a straight four-point line, every even vertex keeps one y and every odd vertex the
    // mirrored y.
    ccVertexLineToPolygon(line.data(), 4, strip.data(), 0, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(strip[2 * i].y, strip[0].y);
        EXPECT_FLOAT_EQ(strip[2 * i + 1].y, -strip[0].y);
    }

    float s = 0;
    // (0,0)–(10,0) and (5,-5)–(5,5) cross at x = 5, halfway along the first segment, so s = 0.5.
    EXPECT_TRUE(ccVertexLineIntersect(0, 0, 10, 0, 5, -5, 5, 5, &s));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FALSE(ccVertexLineIntersect(0, 0, 10, 0, 0, 1, 10, 1, &s)) << "parallel";
    EXPECT_FALSE(ccVertexLineIntersect(0, 0, 0, 0, 0, 1, 10, 1, &s)) << "degenerate";
}

TEST_F(MotionStreakTest, MovingHeadLeavesAFadingRibbon) {
    // Draws one empty frame to learn the background colour.
    frame();
    const test::Pixel bg = test::readPixel(5, 5);
    // Fade 1 s, minimum segment 2, stroke 20, red.
    MotionStreak* streak = MotionStreak::create(1, 2, 20, Color3B(255, 0, 0), whiteTexture());
    scene->addChild(streak);
    // 41 positions 10 apart, one per 1/60 s frame, about 0.68 s of travel.
    for (int x = 100; x <= 500; x += 10) {
        streak->setPosition(Vec2(static_cast<float>(x), 300));
        frame(1.0f / 60);
    }
    const test::Pixel head = test::readPixel(480, 300);
    const test::Pixel tail = test::readPixel(120, 300);
    // x 480 is near the last head at 500; x 120 was passed about 0.6 s earlier.
    EXPECT_GT(head.r, 200);
    EXPECT_GT(tail.r, bg.r);
    EXPECT_LT(tail.r, head.r) << "older parts have faded further";
    // y 330 lies 30 above the path, beyond the stroke's half-width of 10.
    EXPECT_TRUE(test::pixelIs(300, 330, bg)) << "outside the stroke";

    // 70 more frames are about 1.17 s, longer than the 1 s fade.
    for (int i = 0; i < 70; ++i) {
        frame(1.0f / 60);
    }
    EXPECT_LE(streak->getPointCount(), 1u);
    EXPECT_TRUE(test::pixelIs(480, 300, bg)) << "faded out after the fade time";
}

}  // namespace
}  // namespace kiln
