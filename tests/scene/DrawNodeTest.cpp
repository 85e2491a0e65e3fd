/*
 * Tests DrawNode's geometry building: default and grown capacities, vertex counts per shape, exact
 * positions and cutting coordinates, and clamped segment counts. It also tests that the same
 * geometry renders correctly through the renderer, both with vertex array objects and on the
 * forced plain path. The immediate-mode DrawPrimitives functions are covered too: module colour
 * and point size, lazy program setup, and behaviour across a director purge. QueueProbe is a
 * renderer that is never flushed, so queuedBy can count commands without drawing. Both pixel tests
 * share drawShapesAndCheckPixels, so the two GL paths face identical checks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "SpecialNodeFixture.h"
#include "support/LogCapture.h"
#include "core/PointArray.h"
#include "renderer/GLExtensions.h"
#include "renderer/Renderer.h"
#include "scene/DrawNode.h"
#include "scene/DrawPrimitives.h"

namespace kiln {
namespace {

// A renderer that is never flushed: it only shows how many commands a node queued.
class QueueProbe : public Renderer {
public:
    // Reads the size of the first render group directly, which is where a node's draw queues its
    // commands here.
    ssize_t queued() const { return _renderGroups[0]->size(); }
};

// A new probe per call keeps counts from adding up across calls. clean empties its queue before
// the probe goes out of scope.
ssize_t queuedBy(DrawNode* node) {
    QueueProbe probe;
    node->draw(&probe, Mat4::IDENTITY, 0);
    const ssize_t count = probe.queued();
    probe.clean();
    return count;
}

const Color4F kRed(1, 0, 0, 1);
const Color4F kGreen(0, 1, 0, 1);
const Color4F kBlue(0, 0, 1, 1);
const Color4F kYellow(1, 1, 0, 1);
const Color4F kWhite(1, 1, 1, 1);
const Color4F kClear(0, 0, 0, 0);

class DrawNodeTest : public test::SpecialNodeFixture {};

// A node queues one command for each non-empty array. A dot fills only triangles, giving 1, and
// adding a point and a line gives 3. clear zeroes the counts but keeps the default capacities of
// 512, 64 and 256.
TEST_F(DrawNodeTest, NewNodeHasDefaultRoomAndQueuesOnlyNonEmptyArrays) {
    DrawNode* node = DrawNode::create();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTriangleCapacity(), 512);
    EXPECT_EQ(node->getPointCapacity(), 64);
    EXPECT_EQ(node->getLineCapacity(), 256);
    EXPECT_EQ(queuedBy(node), 0);

    node->drawDot(Vec2(10, 10), 5, kRed);
    EXPECT_EQ(queuedBy(node), 1);
    node->drawPoint(Vec2(1, 1), 3, kRed);
    node->drawLine(Vec2(0, 0), Vec2(5, 5), kRed);
    EXPECT_EQ(queuedBy(node), 3);

    node->clear();
    EXPECT_EQ(queuedBy(node), 0);
    EXPECT_EQ(node->getTriangleCount() + node->getPointCount() + node->getLineCount(), 0);
    EXPECT_EQ(node->getTriangleCapacity(), 512);
    EXPECT_EQ(node->getPointCapacity(), 64);
    EXPECT_EQ(node->getLineCapacity(), 256);
}

// Growth adds max(capacity, need). 170 triangles make 510 of 512 vertices, and a dot needs 6 more
// (516), so capacity becomes 512 + max(512, 6) = 1024. 2000 points grow 64 to 64 + 2000, and a
// closed 1000-point poly needs 1000 edges × 2 = 2000 line vertices.
TEST_F(DrawNodeTest, ArraysGrowByTheLargerOfCapacityAndNeed) {
    DrawNode* nearlyFull = DrawNode::create();
    for (int i = 0; i < 170; ++i) {
        nearlyFull->drawTriangle(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), kRed);
    }
    ASSERT_EQ(nearlyFull->getTriangleCount(), 510);
    EXPECT_EQ(nearlyFull->getTriangleCapacity(), 512);
    nearlyFull->drawDot(Vec2(5, 5), 2, kRed);
    EXPECT_EQ(nearlyFull->getTriangleCapacity(), 1024);
    EXPECT_EQ(nearlyFull->getTriangleCount(), 516);

    DrawNode* points = DrawNode::create();
    std::vector<Vec2> many(2000, Vec2(3, 4));
    points->drawPoints(many.data(), 2000, kRed);
    EXPECT_EQ(points->getPointCapacity(), 64 + 2000);
    EXPECT_EQ(points->getPointVertices()[1999].position, Vec2(3, 4));

    DrawNode* lines = DrawNode::create();
    std::vector<Vec2> ring(1000, Vec2(1, 2));
    lines->drawPoly(ring.data(), 1000, true, kRed);
    EXPECT_EQ(lines->getLineCount(), 2000);
    EXPECT_EQ(lines->getLineCapacity(), 256 + 2000);
}

// Counts are vertices. Fills use 3·(n−2), so 6 for a square and 18 for an 8-segment solid circle.
// A border adds 6 per edge (4 edges → 24, total 30) only when its width and alpha are both
// non-zero. Lines use 2 per edge, and curves use 2 per segment.
TEST_F(DrawNodeTest, EachShapeAppendsItsVertexCountToItsArray) {
    const Vec2 square[] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};
    const Vec2 tri[] = {Vec2(0, 0), Vec2(10, 0), Vec2(5, 8)};
    PointArray* controls = PointArray::create(3);
    controls->addControlPoint(Vec2(0, 0));
    controls->addControlPoint(Vec2(50, 50));
    controls->addControlPoint(Vec2(100, 0));
    PointArray* empty = PointArray::create(0);

    struct Case {
        const char* name;
        std::function<void(DrawNode*)> draw;
        int triangles;
        int points;
        int lines;
    };
    const std::vector<Case> cases = {
        {"segment", [](DrawNode* n) { n->drawSegment(Vec2(0, 0), Vec2(10, 0), 2, kRed); }, 18, 0, 0},
        {"dot", [](DrawNode* n) { n->drawDot(Vec2(0, 0), 2, kRed); }, 6, 0, 0},
        {"triangle", [](DrawNode* n) { n->drawTriangle(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), kRed); }, 3, 0, 0},
        {"square", [&](DrawNode* n) { n->drawPolygon(square, 4, kRed, 0, kClear); }, 6, 0, 0},
        {"square with border", [&](DrawNode* n) { n->drawPolygon(square, 4, kRed, 1, kBlue); }, 30, 0, 0},
        {"transparent border", [&](DrawNode* n) { n->drawPolygon(square, 4, kRed, 1, kClear); }, 6, 0, 0},
        {"zero-width border", [&](DrawNode* n) { n->drawPolygon(square, 4, kRed, 0, kBlue); }, 6, 0, 0},
        {"solid rect", [](DrawNode* n) { n->drawSolidRect(Vec2(0, 0), Vec2(5, 5), kRed); }, 6, 0, 0},
        {"four-point rect",
         [](DrawNode* n) { n->drawRect(Vec2(0, 0), Vec2(0, 5), Vec2(5, 5), Vec2(5, 0), kRed); }, 6, 0, 0},
        {"solid poly", [&](DrawNode* n) { n->drawSolidPoly(tri, 3, kRed); }, 3, 0, 0},
        {"solid circle", [](DrawNode* n) { n->drawSolidCircle(Vec2(0, 0), 5, 0, 8, kRed); }, 18, 0, 0},
        {"point", [](DrawNode* n) { n->drawPoint(Vec2(0, 0), 2, kRed); }, 0, 1, 0},
        {"points", [&](DrawNode* n) { n->drawPoints(tri, 3, kRed); }, 0, 3, 0},
        {"line", [](DrawNode* n) { n->drawLine(Vec2(0, 0), Vec2(1, 1), kRed); }, 0, 0, 2},
        {"rect outline", [](DrawNode* n) { n->drawRect(Vec2(0, 0), Vec2(5, 5), kRed); }, 0, 0, 8},
        {"closed poly", [&](DrawNode* n) { n->drawPoly(tri, 3, true, kRed); }, 0, 0, 6},
        {"open poly", [&](DrawNode* n) { n->drawPoly(tri, 3, false, kRed); }, 0, 0, 4},
        {"circle to centre", [](DrawNode* n) { n->drawCircle(Vec2(0, 0), 5, 0, 4, true, kRed); }, 0, 0, 12},
        {"circle", [](DrawNode* n) { n->drawCircle(Vec2(0, 0), 5, 0, 4, false, kRed); }, 0, 0, 10},
        {"quad bezier", [](DrawNode* n) { n->drawQuadBezier(Vec2(0, 0), Vec2(5, 5), Vec2(10, 0), 1, kRed); }, 0, 0, 2},
        {"cubic bezier",
         [](DrawNode* n) { n->drawCubicBezier(Vec2(0, 0), Vec2(1, 5), Vec2(9, 5), Vec2(10, 0), 10, kRed); }, 0, 0, 20},
        {"cardinal spline", [&](DrawNode* n) { n->drawCardinalSpline(controls, 0.2f, 5, kRed); }, 0, 0, 10},
        {"catmull-rom", [&](DrawNode* n) { n->drawCatmullRom(controls, 7, kRed); }, 0, 0, 14},
        // Too few points: nothing is appended, nothing is written outside the arrays.
        {"two-point polygon", [&](DrawNode* n) { n->drawPolygon(square, 2, kRed, 1, kBlue); }, 0, 0, 0},
        {"empty poly", [&](DrawNode* n) { n->drawPoly(square, 0, true, kRed); }, 0, 0, 0},
        {"empty spline", [&](DrawNode* n) { n->drawCatmullRom(empty, 4, kRed); }, 0, 0, 0},
        {"zero-segment circle", [](DrawNode* n) { n->drawSolidCircle(Vec2(0, 0), 5, 0, 0, kRed); }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawNode* node = DrawNode::create();
        c.draw(node);
        EXPECT_EQ(node->getTriangleCount(), c.triangles);
        EXPECT_EQ(node->getPointCount(), c.points);
        EXPECT_EQ(node->getLineCount(), c.lines);
    }
}

// Segment counts come from scripts: each call draws at most 4096 segments
// (a count of a billion took minutes), and says so in the log.
TEST_F(DrawNodeTest, SegmentCountsAreBounded) {
    PointArray* controls = PointArray::create(3);
    controls->addControlPoint(Vec2(0, 0));
    controls->addControlPoint(Vec2(50, 50));
    controls->addControlPoint(Vec2(100, 0));
    // Each case runs at exactly the bound, which writes no log line, and at 100000, which is
    // clamped to 4096 and logged once. The expected counts are the bound's: 2·(4096+1) for a
    // circle, 2·(4096+2) to the centre, 3·(4096−2) for a solid circle, and 2·4096 for curves.
    constexpr unsigned int kMany = 100000;
    constexpr int kBound = 4096;
    struct Case {
        const char* name;
        std::function<void(DrawNode*, unsigned int)> draw;
        int triangles;  // for kBound segments
        int lines;
    };
    const std::vector<Case> cases = {
        {"circle", [](DrawNode* n, unsigned int s) { n->drawCircle(Vec2(0, 0), 5, 0, s, false, kRed); }, 0,
         2 * (kBound + 1)},
        {"circle to centre", [](DrawNode* n, unsigned int s) { n->drawCircle(Vec2(0, 0), 5, 0, s, true, kRed); }, 0,
         2 * (kBound + 2)},
        {"solid circle", [](DrawNode* n, unsigned int s) { n->drawSolidCircle(Vec2(0, 0), 5, 0, s, kRed); },
         3 * (kBound - 2), 0},
        {"quad bezier",
         [](DrawNode* n, unsigned int s) { n->drawQuadBezier(Vec2(0, 0), Vec2(5, 5), Vec2(10, 0), s, kRed); }, 0,
         2 * kBound},
        {"cubic bezier",
         [](DrawNode* n, unsigned int s) {
             n->drawCubicBezier(Vec2(0, 0), Vec2(1, 5), Vec2(9, 5), Vec2(10, 0), s, kRed);
         },
         0, 2 * kBound},
        {"cardinal spline", [&](DrawNode* n, unsigned int s) { n->drawCardinalSpline(controls, 0.2f, s, kRed); }, 0,
         2 * kBound},
        {"catmull-rom", [&](DrawNode* n, unsigned int s) { n->drawCatmullRom(controls, s, kRed); }, 0, 2 * kBound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned int segments : {static_cast<unsigned int>(kBound), kMany}) {
            // A fresh capture per iteration, so each count covers one draw call only.
            test::LogCapture log;
            DrawNode* node = DrawNode::create();
            c.draw(node, segments);
            EXPECT_EQ(node->getTriangleCount(), c.triangles) << segments;
            EXPECT_EQ(node->getLineCount(), c.lines) << segments;
            EXPECT_EQ(log.count("segments drawn as 4096"), segments == kMany ? 1 : 0) << segments;
        }
    }
    // The largest count once wrapped the vertex count to nothing.
    DrawNode* node = DrawNode::create();
    // Both maximum counts clamp like 100000 does, so the line total is exactly the two bounded
    // amounts added together.
    node->drawCircle(Vec2(0, 0), 5, 0, std::numeric_limits<unsigned int>::max(), true, kRed);
    node->drawCatmullRom(controls, std::numeric_limits<unsigned int>::max(), kRed);
    EXPECT_EQ(node->getLineCount(), 2 * (kBound + 2) + 2 * kBound);
}

// A one-segment quadratic curve yields just its two end points. Longer curves, and splines at any
// tension including negative ones, must start on the first point and end on the last point.
TEST_F(DrawNodeTest, CurvesEndExactlyOnTheirEndPoints) {
    DrawNode* node = DrawNode::create();
    node->drawQuadBezier(Vec2(1, 2), Vec2(50, 80), Vec2(99, 3), 1, kRed);
    ASSERT_EQ(node->getLineCount(), 2);
    EXPECT_EQ(node->getLineVertices()[0].position, Vec2(1, 2));
    EXPECT_EQ(node->getLineVertices()[1].position, Vec2(99, 3));

    node->clear();
    node->drawCubicBezier(Vec2(0, 0), Vec2(10, 40), Vec2(30, -40), Vec2(77.7f, 3.3f), 7, kRed);
    EXPECT_EQ(node->getLineVertices()[node->getLineCount() - 1].position, Vec2(77.7f, 3.3f));

    PointArray* controls = PointArray::create(4);
    for (const Vec2& p : {Vec2(5, 5), Vec2(60, 90), Vec2(120, 10), Vec2(200, 70)}) {
        controls->addControlPoint(p);
    }
    for (float tension : {0.0f, 0.5f, 1.0f, -0.7f}) {
        SCOPED_TRACE(tension);
        node->clear();
        node->drawCardinalSpline(controls, tension, 9, kRed);
        const V2F_C4B_T2F* v = node->getLineVertices();
        EXPECT_EQ(v[0].position, Vec2(5, 5));
        EXPECT_EQ(v[node->getLineCount() - 1].position, Vec2(200, 70));
    }
}

// Points share one size and colour for the whole node. The size is truncated (2.9 → 2), the colour
// comes from the latest call, and drawPoints changes the colour but keeps the size.
TEST_F(DrawNodeTest, PointsShareTheLastColourAndTruncatedSize) {
    DrawNode* node = DrawNode::create();
    node->drawPoint(Vec2(0, 0), 5, kRed);
    node->drawPoint(Vec2(1, 1), 2.9f, kBlue);
    EXPECT_EQ(node->getPointSize(), 2);
    EXPECT_EQ(node->getPointColor().b, 1.0f);
    EXPECT_EQ(node->getPointColor().r, 0.0f);
    const Vec2 more[] = {Vec2(2, 2)};
    node->drawPoints(more, 1, kGreen);
    EXPECT_EQ(node->getPointSize(), 2) << "drawPoints keeps the size";
    EXPECT_EQ(node->getPointColor().g, 1.0f);
}

TEST_F(DrawNodeTest, SegmentAndDotCarryTheirCuttingCoordinates) {
    DrawNode* node = DrawNode::create();
    // A radius-4 dot at (10, 20) is a quad from (6, 16) to (14, 24). Its corners carry ±1 texture
    // coordinates, so the shader can cut them away into a disc.
    node->drawDot(Vec2(10, 20), 4, kRed);
    const V2F_C4B_T2F* dot = node->getTriangleVertices();
    EXPECT_EQ(dot[0].position, Vec2(6, 16));
    EXPECT_EQ(dot[0].texCoord.u, -1.0f);
    EXPECT_EQ(dot[2].position, Vec2(14, 24));
    EXPECT_EQ(dot[5].position, Vec2(14, 16));
    EXPECT_EQ(dot[5].texCoord.v, -1.0f);

    node->clear();
    // Along +x: n = (0, 1), t = (-1, 0).
    node->drawSegment(Vec2(0, 0), Vec2(10, 0), 2, kRed);
    // With width 2, nw = (0, 2) and tw = (−2, 0). So Q0 = (10, 0) − (−2, 2) = (12, −2) and Q7 =
    // (−2, 2). The texture coordinates at ±1 mark the cap corners for cutting.
    const V2F_C4B_T2F* seg = node->getTriangleVertices();
    EXPECT_EQ(seg[0].position, Vec2(12, -2));  // Q0 = b - (nw + tw)
    EXPECT_EQ(seg[0].texCoord.u, 1.0f);
    EXPECT_EQ(seg[0].texCoord.v, -1.0f);
    EXPECT_EQ(seg[7].position, Vec2(0, -2));  // Q4 = a - nw, body
    EXPECT_EQ(seg[7].texCoord.v, -1.0f);
    EXPECT_EQ(seg[16].position, Vec2(-2, 2));  // Q7 = a + nw + tw
}

TEST_F(DrawNodeTest, PolygonBorderIsCentredOnTheEdges) {
    DrawNode* node = DrawNode::create();
    const Vec2 square[] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};
    node->drawPolygon(square, 4, kRed, 2, kBlue);
    const V2F_C4B_T2F* v = node->getTriangleVertices();
    // After the 6 fill vertices: the first edge's vertices at -offset and
    // +offset times the width. At a right angle the mitre offset is the sum of
    // the two edge normals (factor 1): (1, 1) at (0, 0), (-1, 1) at (10, 0).
    EXPECT_EQ(v[6].position, Vec2(-2, -2));
    EXPECT_EQ(v[7].position, Vec2(12, -2));
    EXPECT_EQ(v[8].position, Vec2(8, 2));
    EXPECT_EQ(v[10].position, Vec2(2, 2));
    EXPECT_EQ(v[6].color, Color4B(kBlue));
    EXPECT_EQ(v[0].color, Color4B(kRed));
}

// Draws one of each visible kind and checks the frame.
void drawShapesAndCheckPixels(test::SpecialNodeFixture& f, Scene* scene) {
    f.frame();
    const test::Pixel bg = test::readPixel(5, 5);

    DrawNode* node = DrawNode::create();
    scene->addChild(node);
    node->drawDot(Vec2(100, 100), 20, kRed);
    node->drawSolidRect(Vec2(200, 200), Vec2(300, 260), kGreen);
    const Vec2 square[] = {Vec2(400, 100), Vec2(500, 100), Vec2(500, 200), Vec2(400, 200)};
    node->drawPolygon(square, 4, kBlue, 5, kYellow);
    node->drawSegment(Vec2(600, 100), Vec2(800, 100), 10, kWhite);
    node->drawPoint(Vec2(500, 400), 6, Color4F(0, 1, 1, 1));
    node->drawLine(Vec2(100, 400.5f), Vec2(300, 400.5f), Color4F(1, 0, 1, 1));
    f.frame();

    EXPECT_TRUE(test::pixelIs(100, 100, {255, 0, 0, 255}));
    // (117, 117) lies inside the dot's 40-pixel square but about 24 pixels from its centre, beyond
    // the radius of 20.
    EXPECT_TRUE(test::pixelIs(117, 117, bg)) << "the dot's square corner is cut away";
    EXPECT_TRUE(test::pixelIs(250, 230, {0, 255, 0, 255}));
    EXPECT_TRUE(test::pixelIs(450, 150, {0, 0, 255, 255}));
    // The 5-wide border is centred on x = 400, so it covers roughly 395 to 405. 402 and 397 are
    // yellow, while 392 is outside.
    EXPECT_TRUE(test::pixelIs(402, 150, {255, 255, 0, 255})) << "border inside the edge";
    EXPECT_TRUE(test::pixelIs(397, 150, {255, 255, 0, 255})) << "border outside the edge";
    EXPECT_TRUE(test::pixelIs(392, 150, bg));
    EXPECT_TRUE(test::pixelIs(700, 100, {255, 255, 255, 255}));
    // The segment's half-width is 10. A pixel 14 above it is background, 5 past its end is still
    // inside the round cap, and (591, 109) is about 12.7 from the start point.
    EXPECT_TRUE(test::pixelIs(700, 114, bg));
    EXPECT_TRUE(test::pixelIs(805, 100, {255, 255, 255, 255})) << "round cap";
    EXPECT_TRUE(test::pixelIs(591, 109, bg)) << "cap corner cut away";
    EXPECT_TRUE(test::pixelIs(500, 400, {0, 255, 255, 255}));
    EXPECT_TRUE(test::pixelIs(502, 402, {0, 255, 255, 255})) << "6-pixel point";
    EXPECT_TRUE(test::pixelIs(200, 400, {255, 0, 255, 255}));

    // Shapes added after the first upload show in the next frame.
    node->drawSolidRect(Vec2(800, 500), Vec2(900, 600), kRed);
    const Vec2 later[] = {Vec2(50, 550)};
    node->drawPoints(later, 1, kGreen);
    f.frame();
    EXPECT_TRUE(test::pixelIs(850, 550, {255, 0, 0, 255}));
    EXPECT_TRUE(test::pixelIs(50, 550, {0, 255, 0, 255}));
    // Adding a green point recolours the earlier cyan point, because all points use the node's
    // last colour.
    EXPECT_TRUE(test::pixelIs(500, 400, {0, 255, 0, 255})) << "every point takes the last colour";

    // After clear, the next frame shows background wherever shapes had been.
    node->clear();
    f.frame();
    EXPECT_TRUE(test::pixelIs(100, 100, bg));
    EXPECT_TRUE(test::pixelIs(850, 550, bg));
}

TEST_F(DrawNodeTest, ShapesRenderThroughTheRenderer) { drawShapesAndCheckPixels(*this, scene); }

// Forces the paths without vertex array objects for the renderer and the node.
struct PlainPathChoice {
    // Set in the constructor and reset in the destructor, so the forced path lasts exactly as long
    // as the fixture object.
    PlainPathChoice() { glext::setForcePlainPath(true); }
    ~PlainPathChoice() { glext::setForcePlainPath(false); }
};

// Base classes are built in declaration order and destroyed in reverse. PlainPathChoice therefore
// forces the path before the fixture sets up and releases it only after the fixture tears down.
class DrawNodePlainPathTest : public PlainPathChoice, public test::SpecialNodeFixture {};

TEST_F(DrawNodePlainPathTest, ShapesRenderWithoutVertexArrayObjects) {
    // Confirms the forcing took effect before running the shared pixel checks.
    ASSERT_FALSE(glext::supportsVAO());
    drawShapesAndCheckPixels(*this, scene);
}

class DrawPrimitivesTest : public test::SpecialNodeFixture {
protected:
    // Colour and point size are module-wide state that outlives each test, so they are put back to
    // white and 1.
    ~DrawPrimitivesTest() override {
        DrawPrimitives::setDrawColor4F(1, 1, 1, 1);
        DrawPrimitives::setPointSize(1);
    }
};

TEST_F(DrawPrimitivesTest, ColourAndPointSizeSetters) {
    DrawPrimitives::setDrawColor4B(255, 0, 0, 255);
    const Color4F color = DrawPrimitives::getDrawColor();
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 0.0f);
    EXPECT_EQ(color.a, 1.0f);

    director->setContentScaleFactor(2);
    DrawPrimitives::setPointSize(3);
    // The stored point size is scaled by the content scale factor (3 × 2 = 6). The factor is reset
    // right after, so later tests see 1.
    EXPECT_EQ(DrawPrimitives::getPointSize(), 6.0f);
    director->setContentScaleFactor(1);
}

TEST_F(DrawPrimitivesTest, DrawsAtOnceWithTheDirectorsMatrices) {
    frame();
    const test::Pixel bg = test::readPixel(5, 5);

    // Starts from an uninitialised module. The first draw call must set up the program by itself.
    DrawPrimitives::free();
    EXPECT_FALSE(DrawPrimitives::isInitialized());
    DrawPrimitives::setDrawColor4F(0, 1, 0, 1);
    // A solid polygon takes its own colour and leaves the module colour alone.
    DrawPrimitives::drawSolidRect(Vec2(100, 100), Vec2(200, 200), Color4F(1, 0, 0, 1));
    EXPECT_TRUE(DrawPrimitives::isInitialized());
    // The module colour is still the green set before the red rectangle.
    EXPECT_EQ(DrawPrimitives::getDrawColor().g, 1.0f);

    const Vec2 loop[] = {Vec2(300.5f, 300.5f), Vec2(400.5f, 300.5f), Vec2(400.5f, 400.5f), Vec2(300.5f, 400.5f)};
    DrawPrimitives::drawPoly(loop, 4, true);
    const Vec2 strip[] = {Vec2(500.5f, 300.5f), Vec2(600.5f, 300.5f), Vec2(600.5f, 400.5f), Vec2(500.5f, 400.5f)};
    DrawPrimitives::drawPoly(strip, 4, false);
    DrawPrimitives::setPointSize(6);
    DrawPrimitives::drawPoint(Vec2(800, 100));
    DrawPrimitives::drawSolidCircle(Vec2(800, 500), 40, 0, 32);
    // The draws are immediate. glFinish makes sure they have completed before pixels are read
    // back.
    glFinish();

    EXPECT_TRUE(test::pixelIs(150, 150, {255, 0, 0, 255}));
    // x = 300 lies on the loop's closing edge from (300.5, 400.5) back to (300.5, 300.5). The
    // strip's matching edge at x = 500 is never drawn.
    EXPECT_TRUE(test::pixelIs(300, 350, {0, 255, 0, 255})) << "a closed polygon draws its last edge";
    EXPECT_TRUE(test::pixelIs(500, 350, bg)) << "an open one does not";
    EXPECT_TRUE(test::pixelIs(550, 300, {0, 255, 0, 255}));
    EXPECT_TRUE(test::pixelIs(802, 102, {0, 255, 0, 255}));
    EXPECT_TRUE(test::pixelIs(800, 500, {0, 255, 0, 255}));
    // 45 pixels from the centre is outside the radius of 40.
    EXPECT_TRUE(test::pixelIs(800, 545, bg));

    // After free the next call fetches the program again and still draws.
    DrawPrimitives::free();
    DrawPrimitives::setDrawColor4B(0, 0, 255, 255);
    DrawPrimitives::drawSolidCircle(Vec2(100, 500), 20, 0, 16);
    glFinish();
    EXPECT_TRUE(DrawPrimitives::isInitialized());
    EXPECT_TRUE(test::pixelIs(100, 500, {0, 0, 255, 255}));
}

}  // namespace
// The immediate functions draw at most 4096 segments a call too.
TEST_F(DrawPrimitivesTest, SegmentCountsAreBounded) {
    PointArray* controls = PointArray::create(3);
    controls->addControlPoint(Vec2(0, 0));
    controls->addControlPoint(Vec2(50, 50));
    controls->addControlPoint(Vec2(100, 0));
    constexpr unsigned int kMany = 100000;
    // Immediate draws are measured in vertices sent to the renderer. That is segments + 1 for most
    // shapes, and segments + 2 for a circle drawn to its centre.
    constexpr ssize_t kBound = 4096;
    struct Case {
        const char* name;
        std::function<void(unsigned int)> draw;
        ssize_t vertices;  // for kBound segments
    };
    const std::vector<Case> cases = {
        {"circle", [](unsigned int s) { DrawPrimitives::drawCircle(Vec2(100, 100), 5, 0, s, false); }, kBound + 1},
        {"circle to centre", [](unsigned int s) { DrawPrimitives::drawCircle(Vec2(100, 100), 5, 0, s, true); },
         kBound + 2},
        {"solid circle", [](unsigned int s) { DrawPrimitives::drawSolidCircle(Vec2(100, 100), 5, 0, s); },
         kBound + 1},
        {"quad bezier",
         [](unsigned int s) { DrawPrimitives::drawQuadBezier(Vec2(0, 0), Vec2(5, 5), Vec2(10, 0), s); }, kBound + 1},
        {"cubic bezier",
         [](unsigned int s) { DrawPrimitives::drawCubicBezier(Vec2(0, 0), Vec2(1, 5), Vec2(9, 5), Vec2(10, 0), s); },
         kBound + 1},
        {"cardinal spline", [&](unsigned int s) { DrawPrimitives::drawCardinalSpline(controls, 0.2f, s); },
         kBound + 1},
        {"catmull-rom", [&](unsigned int s) { DrawPrimitives::drawCatmullRom(controls, s); }, kBound + 1},
    };
    Renderer* renderer = director->getRenderer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned int segments : {static_cast<unsigned int>(kBound), kMany}) {
            test::LogCapture log;
            // Measured as a difference in the renderer's drawn-vertex counter, so earlier draws in
            // the loop do not count.
            const ssize_t before = renderer->getDrawnVertices();
            c.draw(segments);
            EXPECT_EQ(renderer->getDrawnVertices() - before, c.vertices) << segments;
            EXPECT_EQ(log.count("segments drawn as 4096"), segments == kMany ? 1 : 0) << segments;
        }
    }
}

TEST_F(DrawPrimitivesTest, ADirectorPurgeDropsTheProgramAndTheNextDirectorDrawsAgain) {
    frame();
    DrawPrimitives::drawSolidRect(Vec2(0, 0), Vec2(10, 10), Color4F(1, 0, 0, 1));
    ASSERT_TRUE(DrawPrimitives::isInitialized());
    // The purge destroys the program cache; a program kept past it would be freed memory.
    director->end();
    // The frame after end completes the shutdown. Afterwards no director exists and the module
    // reports itself uninitialised.
    frame();
    ASSERT_EQ(Director::peekInstance(), nullptr);
    EXPECT_FALSE(DrawPrimitives::isInitialized());

    // A new director environment with a 2D projection and a running scene. The next immediate draw
    // must set itself up again against it and produce pixels.
    test::DirectorTestEnv next;
    next.director()->setProjection(Director::Projection::_2D);
    next.director()->runWithScene(Scene::create());
    next.step();
    DrawPrimitives::drawSolidRect(Vec2(100, 100), Vec2(200, 200), Color4F(0, 0, 1, 1));
    glFinish();
    EXPECT_TRUE(test::pixelIs(150, 150, {0, 0, 255, 255}));
}

}  // namespace kiln
