/*
 * Checks ClippingRectangleNode scissoring by drawing a green fill under clipping nodes and reading
 * pixels just inside and just outside the expected region. The tests cover a region that follows
 * the node's position and a disabled node that leaves the scissor switch alone. They also cover
 * nested regions that intersect and restore the enclosing region afterwards, and empty regions
 * that hide everything. After each frame the scissor test is expected to be off again.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "director/Director.h"
#include "scene/ClippingRectangleNode.h"
#include "scene/LayerColor.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"
#include "support/GLTestContext.h"

namespace kiln {
namespace {

// Expected colours; black is what the window shows where nothing is drawn.
const test::Pixel kBlack{0, 0, 0, 255};
const test::Pixel kGreen{0, 255, 0, 255};
const test::Pixel kBlue{0, 0, 255, 255};

// Formats a pixel's RGB for failure messages; alpha is left out.
std::string describe(const test::Pixel& p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
}

// Made without a size; the tests expect it to cover the window, so any green that shows is what
// the clip lets through.
LayerColor* fill(const Color4B& color) { return LayerColor::create(color); }

struct ClippingRectangleNodeTest : ::testing::Test {
    // The pixel checks treat node coordinates as window pixels, which relies on the 2D projection
    // set here.
    void SetUp() override { env.director()->setProjection(Director::Projection::_2D); }

    // Runs the node in a fresh scene and steps two frames before any pixel is read.
    void show(Node* node) {
        Scene* scene = Scene::create();
        scene->addChild(node);
        env.director()->replaceScene(scene);
        env.step();
        env.step();
    }
    // Expects `inside` exactly within the rectangle (one pixel in from each
    // edge) and `outside` one pixel beyond each edge.
    void expectRect(const Rect& r, test::Pixel inside, test::Pixel outside) {
        // Example: Rect(10, 20, 100, 50) gives x 10..110 and y 20..70, with midpoints 60 and 45.
        // Inside samples fall on x 10 and 109, outside ones on 9 and 110, and likewise for y.
        const int x0 = static_cast<int>(r.getMinX());
        const int y0 = static_cast<int>(r.getMinY());
        const int x1 = static_cast<int>(r.getMaxX());
        const int y1 = static_cast<int>(r.getMaxY());
        const int mx = (x0 + x1) / 2;
        const int my = (y0 + y1) / 2;
        struct Sample {
            int x, y;
            test::Pixel expected;
        };
        const Sample samples[] = {{x0, my, inside},      {x1 - 1, my, inside}, {mx, y0, inside},
                                  {mx, y1 - 1, inside},  {x0 - 1, my, outside}, {x1, my, outside},
                                  {mx, y0 - 1, outside}, {mx, y1, outside}};
        for (const Sample& s : samples) {
            test::Pixel actual = test::readPixel(s.x, s.y);
            EXPECT_TRUE(test::pixelNear(actual, s.expected, 2))
                << "at " << s.x << "," << s.y << ": " << describe(actual) << " expected " << describe(s.expected);
        }
    }
    // Reads the live GL switch; checked after a frame to confirm it was turned back off.
    bool scissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE; }

    test::DirectorTestEnv env;
};

TEST_F(ClippingRectangleNodeTest, ChildrenAreScissoredToTheRegion) {
    ClippingRectangleNode* clipper = ClippingRectangleNode::create(Rect(10, 20, 100, 50));
    EXPECT_TRUE(clipper->isClippingEnabled());
    EXPECT_EQ(clipper->getClippingRegion(), Rect(10, 20, 100, 50));
    clipper->addChild(fill(Color4B(0, 255, 0, 255)));
    show(clipper);
    // With the node at the origin, the scissor rectangle equals the region.
    EXPECT_EQ(clipper->computeScissorRect(), Rect(10, 20, 100, 50));
    expectRect(Rect(10, 20, 100, 50), kGreen, kBlack);
    EXPECT_FALSE(scissorEnabled());

    // Moved, the region moves with the node.
    clipper->setPosition(200, 100);
    env.step();
    // Position (200, 100) shifts the region origin from (10, 20) to (210, 120).
    expectRect(Rect(210, 120, 100, 50), kGreen, kBlack);

    // Disabled, it neither clips nor touches the scissor switch.
    clipper->setClippingEnabled(false);
    // Switching the scissor test on by hand shows that the disabled node leaves it as it was. Once
    // it is off again, green shows at (500, 400), far outside the old region.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 960, 640);
    env.step();
    EXPECT_TRUE(scissorEnabled());
    glDisable(GL_SCISSOR_TEST);
    env.step();
    EXPECT_TRUE(test::pixelNear(test::readPixel(500, 400), kGreen));
}

TEST_F(ClippingRectangleNodeTest, NestedRegionsIntersect) {
    struct Case {
        const char* what;
        Rect outer;
        Rect inner;
        Rect expected;
    };
    // Overlap traces as x max(0, 10)..min(60, 110) = 10..60 and y 20..min(60, 70) = 20..60, giving
    // Rect(10, 20, 50, 40). Disjoint regions give zero size, and their origin is not compared.
    const Case cases[] = {
        {"overlapping", Rect(0, 0, 60, 60), Rect(10, 20, 100, 50), Rect(10, 20, 50, 40)},
        {"contained", Rect(0, 0, 500, 500), Rect(10, 20, 100, 50), Rect(10, 20, 100, 50)},
        {"disjoint", Rect(300, 300, 50, 50), Rect(10, 20, 100, 50), Rect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClippingRectangleNode* outer = ClippingRectangleNode::create(c.outer);
        ClippingRectangleNode* inner = ClippingRectangleNode::create(c.inner);
        outer->addChild(inner);
        inner->addChild(fill(Color4B(0, 255, 0, 255)));
        show(outer);
        Rect scissor = inner->computeScissorRect();
        EXPECT_EQ(scissor.size, c.expected.size);
        if (c.expected.size.width > 0) {
            EXPECT_EQ(scissor.origin, c.expected.origin);
            expectRect(c.expected, kGreen, kBlack);
        } else {
            // With nothing in common, pixels inside the inner region and inside the outer region
            // both stay black.
            EXPECT_TRUE(test::pixelNear(test::readPixel(50, 40), kBlack));
            EXPECT_TRUE(test::pixelNear(test::readPixel(320, 320), kBlack));
        }
    }
}

TEST_F(ClippingRectangleNodeTest, LeavingANestedRegionRestoresTheEnclosingOne) {
    ClippingRectangleNode* outer = ClippingRectangleNode::create(Rect(100, 100, 200, 200));
    ClippingRectangleNode* inner = ClippingRectangleNode::create(Rect(0, 0, 150, 250));
    inner->addChild(fill(Color4B(0, 255, 0, 255)));
    outer->addChild(inner);
    // Drawn after the inner node across the whole width: the outer region still holds.
    LayerColor* strip = LayerColor::create(Color4B(0, 0, 255, 255), 960, 50);
    strip->setPosition(0, 100);
    outer->addChild(strip, 1);
    show(outer);
    struct Sample {
        int x, y;
        test::Pixel expected;
    };
    // The intersection on x is 100..150, which puts the samples at x 125 and 160 on either side of
    // its edge.
    const Sample samples[] = {
        {125, 200, kGreen},  // inner content, inside both regions
        {160, 200, kBlack},  // inner content beyond the intersection
        {125, 125, kBlue},   // the strip over the inner content
        {250, 125, kBlue},   // the strip inside the outer region only
        {320, 125, kBlack},  // the strip beyond the outer region
        {50, 125, kBlack},
    };
    for (const Sample& s : samples) {
        test::Pixel actual = test::readPixel(s.x, s.y);
        EXPECT_TRUE(test::pixelNear(actual, s.expected, 2))
            << "at " << s.x << "," << s.y << ": " << describe(actual) << " expected " << describe(s.expected);
    }
    EXPECT_FALSE(scissorEnabled());
}

TEST_F(ClippingRectangleNodeTest, AnEmptyRegionHidesEverything) {
    // A zero rect, a zero width and a zero height.
    const Rect regions[] = {Rect(), Rect(100, 100, 0, 50), Rect(100, 100, 50, 0)};
    for (const Rect& region : regions) {
        // origin.x + width is 0, 100 and 150, which tells the cases apart in failure output.
        SCOPED_TRACE(region.origin.x + region.size.width);
        ClippingRectangleNode* clipper = ClippingRectangleNode::create();
        clipper->setClippingRegion(region);
        clipper->addChild(fill(Color4B(0, 255, 0, 255)));
        show(clipper);
        EXPECT_TRUE(test::pixelNear(test::readPixel(100, 100), kBlack));
        EXPECT_TRUE(test::pixelNear(test::readPixel(480, 320), kBlack));
        EXPECT_FALSE(scissorEnabled());
    }
}

} // namespace
} // namespace kiln
