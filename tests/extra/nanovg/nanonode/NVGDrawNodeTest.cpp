/*
 * Exercises NVGDrawNode by drawing into the fixture's scene and reading back pixels. Each test
 * makes nodes through node(), gives each one shape and a line width, renders a single frame(),
 * then checks single pixels with pixelIs (optionally with a tolerance) or readPixel. Unlit pixels
 * read as black, so black marks where nothing was drawn. The tests cover filling concave and
 * self-crossing polygons, antialiased strokes that blend once, arc direction, how a later shape
 * replaces an earlier one, point counts too small to draw, scaling of points versus radii, and the
 * GL state left for sprites drawn afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/TextureFixtures.h"
#include "extra/nanovg/nanonode/NVGDrawNode.h"
#include "scene/LayerColor.h"
#include "scene/Sprite.h"

namespace kiln::extension {
namespace {

using kiln::test::Pixel;
using kiln::test::pixelIs;
using kiln::test::readPixel;

const Pixel kBlack{0, 0, 0, 255};
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
// Float colours for the draw calls; a channel of 1 reads back as 255 in the Pixel constants above.
const Color4F kRedF(1, 0, 0, 1);
const Color4F kGreenF(0, 1, 0, 1);

class NVGDrawNodeTest : public kiln::test::SpecialNodeFixture {
protected:
    // Every call makes a separate node, so each shape below sits in its own node and they cannot
    // replace one another.
    NVGDrawNode* node() {
        NVGDrawNode* n = NVGDrawNode::create();
        scene->addChild(n);
        return n;
    }
};

TEST_F(NVGDrawNodeTest, FillsIncludingConcaveAndSelfCrossingShapes) {
    // A solid rectangle.
    node()->drawSolidRect(Vec2(20, 20), Vec2(80, 60), kRedF);
    // A "U": the notch between its arms stays empty.
    const Vec2 u[] = {{120, 20}, {200, 20}, {200, 100}, {180, 100}, {180, 40}, {140, 40}, {140, 100}, {120, 100}};
    // The notch spans x 140..180 and y 40..100; a fill that joined every point to the first would
    // cover it, so (160, 70) must stay black.
    node()->drawSolidPolygon(u, 8, kGreenF);
    // A five-pointed star drawn in one stroke: its centre is wound twice and filled.
    Vec2 star[5];
    for (int i = 0; i < 5; ++i) {
        // Angles start at 90 degrees and step by 144, so each point skips one neighbour and the
        // outline crosses itself; for i = 1, a = 234 degrees, giving about (264.7, 51.5).
        float a = static_cast<float>(M_PI / 2 + i * 4 * M_PI / 5);
        star[i] = Vec2(300 + 60 * std::cos(a), 100 + 60 * std::sin(a));
    }
    node()->drawSolidPolygon(star, 5, kRedF);
    // A solid circle.
    node()->drawSolidCircle(Vec2(450, 100), 30, kGreenF);
    frame();
    EXPECT_TRUE(pixelIs(50, 40, kRed));
    EXPECT_TRUE(pixelIs(90, 40, kBlack));
    EXPECT_TRUE(pixelIs(130, 70, kGreen)) << "left arm";
    EXPECT_TRUE(pixelIs(190, 70, kGreen)) << "right arm";
    EXPECT_TRUE(pixelIs(160, 70, kBlack)) << "the notch of the concave shape";
    EXPECT_TRUE(pixelIs(160, 30, kGreen)) << "the bottom";
    // Under an even-odd rule this doubly wound centre would be a hole, so red here shows that the
    // fill counts winding.
    EXPECT_TRUE(pixelIs(300, 100, kRed)) << "the star's centre";
    // (300, 140) lies 40 below the top point (300, 160) from i = 0.
    EXPECT_TRUE(pixelIs(300, 140, kRed)) << "a point of the star";
    EXPECT_TRUE(pixelIs(257, 114, kRed)) << "another point";
    EXPECT_TRUE(pixelIs(340, 140, kBlack)) << "between two points";
    EXPECT_TRUE(pixelIs(450, 100, kGreen));
    // Radius 30: y 128 is 28 from the centre and inside, while y 133 is 33 away and outside.
    EXPECT_TRUE(pixelIs(450, 128, kGreen));
    EXPECT_TRUE(pixelIs(450, 133, kBlack));
}

TEST_F(NVGDrawNodeTest, StrokesAreAntialiasedAndDrawnOnce) {
    NVGDrawNode* line = node();
    line->drawLine(Vec2(20, 50), Vec2(220, 50), kGreenF);
    // The width is set after drawLine and still applies at render; width 5 centred on y 50 covers
    // 47.5..52.5.
    line->setLineWidth(5);
    // Half-transparent strokes crossing themselves: each pixel blends once.
    NVGDrawNode* zigzag = node();
    // Drawn open (false), the first segment (300,20)-(400,80) and the last (300,80)-(400,20) cross
    // at (350, 50).
    const Vec2 z[] = {{300, 20}, {400, 80}, {300, 80}, {400, 20}};
    zigzag->drawPolygon(z, 4, false, Color4F(1, 0, 0, 0.5f));
    zigzag->setLineWidth(6);
    // A circle outline.
    NVGDrawNode* ring = node();
    ring->drawCircle(Vec2(550, 60), 30, kRedF);
    ring->setLineWidth(2);
    frame();
    EXPECT_TRUE(pixelIs(120, 50, kGreen));
    EXPECT_TRUE(pixelIs(120, 51, kGreen));
    EXPECT_TRUE(pixelIs(120, 56, kBlack));
    // The pixel on the line's edge (2.5 from its middle) is half covered.
    const Pixel edge = readPixel(120, 52);
    EXPECT_GT(edge.g, 60);
    EXPECT_LT(edge.g, 200);
    EXPECT_TRUE(pixelIs(120, 53, kBlack));
    // Red at alpha 0.5 over black gives about 128; a second blend at the crossing would give about
    // 191, and the tolerance of 3 tells the two apart.
    EXPECT_TRUE(pixelIs(350, 50, Pixel{128, 0, 0, 255}, 3)) << "the crossing is drawn once";
    EXPECT_TRUE(pixelIs(550, 60, kBlack)) << "an outline leaves the inside";
    EXPECT_GT(readPixel(580, 60).r, 200) << "on the ring";
}

TEST_F(NVGDrawNodeTest, ArcsFollowTheirDirection) {
    NVGDrawNode* clockwise = node();
    // The fifth argument picks the direction: 2 on the clockwise node and 1 on the counter node,
    // with the same 0 to 90 degree span.
    clockwise->drawArc(Vec2(100, 100), 40, 0, 90, 2, kRedF);
    clockwise->setLineWidth(4);
    NVGDrawNode* counter = node();
    counter->drawArc(Vec2(300, 100), 40, 0, 90, 1, kGreenF);
    counter->setLineWidth(4);
    frame();
    // d = round(40 / 1.414) = round(28.28) = 28, the x and y offset of the 45 degree point on
    // radius 40.
    const int d = static_cast<int>(std::lround(40 / std::sqrt(2.0)));
    // Clockwise on screen (y down in the kit) from 0 to 90 degrees: the lower right quarter.
    EXPECT_TRUE(pixelIs(100 + d, 100 - d, kRed));
    EXPECT_TRUE(pixelIs(100 + d, 100 + d, kBlack));
    EXPECT_TRUE(pixelIs(60, 100, kBlack));
    // Counter-clockwise covers the other three quarters.
    EXPECT_TRUE(pixelIs(300 + d, 100 - d, kBlack));
    EXPECT_TRUE(pixelIs(300 + d, 100 + d, kGreen));
    EXPECT_TRUE(pixelIs(260, 100, kGreen));
}

TEST_F(NVGDrawNodeTest, ShapesReplaceEachOtherAndBadCountsDrawNothing) {
    NVGDrawNode* n = node();
    n->drawSolidCircle(Vec2(100, 100), 30, kRedF);
    // drawLine replaces the circle, because a node keeps only its latest shape, and the circle's
    // fill colour is dropped with it.
    n->drawLine(Vec2(60, 140), Vec2(140, 140), kGreenF);
    n->setLineWidth(3);
    EXPECT_TRUE(n->isFill()) << "fill stays on";
    EXPECT_LT(n->getFillColor().a, 0) << "but the fill colour is gone";

    NVGDrawNode* onePoint = node();
    const Vec2 single[] = {{300, 100}};
    // A single point makes no segment, so nothing draws, even with width 8.
    onePoint->drawPolygon(single, 1, true, kRedF);
    onePoint->setLineWidth(8);
    NVGDrawNode* twoPointCurve = node();
    twoPointCurve->drawCubicBezier(Vec2(400, 100), Vec2(420, 120), Vec2(440, 80), Vec2(460, 100), kRedF);
    // setPoints leaves one point and addPoint makes two, fewer than a cubic curve needs, so
    // nothing is drawn at (450, 100).
    twoPointCurve->setPoints(single, 1);
    twoPointCurve->addPoint(Vec2(500, 100));
    twoPointCurve->setLineWidth(8);
    EXPECT_EQ(NVGDrawNode::Bezier, twoPointCurve->getDrawKind()) << "setPoints keeps the kind";

    NVGDrawNode* quad = node();
    // At t = 0.5 the curve passes 0.25*(600,50) + 0.5*(650,150) + 0.25*(700,50) = (650, 100), the
    // pixel checked below.
    quad->drawQuadBezier(Vec2(600, 50), Vec2(650, 150), Vec2(700, 50), kGreenF);
    quad->setLineWidth(4);

    NVGDrawNode* corners = node();
    // Only the first and third corners, (750,50) and (800,100), set the rectangle, so its right
    // edge is x 800 and x 850 stays black.
    corners->drawRect(Vec2(750, 50), Vec2(900, 300), Vec2(800, 100), Vec2(0, 0), kRedF);
    corners->setLineWidth(2);
    frame();
    EXPECT_TRUE(pixelIs(100, 100, kBlack)) << "no fill after drawLine";
    EXPECT_TRUE(pixelIs(100, 140, kGreen));
    EXPECT_TRUE(pixelIs(300, 100, kBlack)) << "a polyline of one point";
    EXPECT_TRUE(pixelIs(450, 100, kBlack)) << "a curve of two points";
    EXPECT_TRUE(pixelIs(650, 100, kGreen)) << "the quadratic curve's middle";
    EXPECT_TRUE(pixelIs(800, 75, kRed)) << "rectangle from the first and third corners";
    EXPECT_TRUE(pixelIs(850, 75, kBlack));

    // clear resets the kind, empties the points and restores an opaque line colour.
    n->clear();
    EXPECT_EQ(NVGDrawNode::None, n->getDrawKind());
    EXPECT_TRUE(n->getPoints().empty());
    EXPECT_EQ(255, n->getLineColor().a);
}

TEST_F(NVGDrawNodeTest, PointsScaleWithTheParentButRadiiDoNot) {
    Node* parent = Node::create();
    parent->setScale(2);
    scene->addChild(parent);
    NVGDrawNode* n = NVGDrawNode::create();
    // Under the parent's scale 2 the centre (50,50) lands at (100,100); an unscaled radius of 10
    // reaches x 110, so x 108 is red and x 113 is black, where a scaled radius of 20 would make it
    // red.
    n->drawSolidCircle(Vec2(50, 50), 10, kRedF);
    parent->addChild(n);
    frame();
    EXPECT_TRUE(pixelIs(100, 100, kRed)) << "the centre at its scaled world position";
    EXPECT_TRUE(pixelIs(108, 100, kRed));
    EXPECT_TRUE(pixelIs(113, 100, kBlack)) << "the radius is not scaled";
}

TEST_F(NVGDrawNodeTest, OpacityAndTheEnginesStateAfterDrawing) {
    scene->addChild(LayerColor::create(Color4B(255, 255, 255, 255)));
    NVGDrawNode* faded = node();
    faded->drawRect(Vec2(20, 20), Vec2(100, 100), kRedF);
    // With a negative opacity the node draws neither its red stroke nor a fill, as the checks
    // below show.
    faded->setOpacityf(-1);
    faded->setLineWidth(4);
    // A sprite drawn after the kit still draws right.
    Sprite* sprite = Sprite::createWithTexture(test::solidTexture(Pixel{0, 0, 255, 255}, 16));
    sprite->setPosition(Vec2(300, 60));
    scene->addChild(sprite);
    frame();
    EXPECT_TRUE(pixelIs(20, 60, kBlack)) << "no colour: the kit's own (black) stroke";
    EXPECT_TRUE(pixelIs(60, 60, Pixel{255, 255, 255, 255})) << "and no fill";
    EXPECT_TRUE(pixelIs(300, 60, Pixel{0, 0, 255, 255}));
}

} // namespace
} // namespace kiln::extension
