/*
 * Checks colour and gradient layers: their corner colours, blend function and shader as created
 * and after each setter, and the pixels they leave after a frame drawn by the test director in 2D
 * projection. Each drawing test puts the node into a fresh scene through show and reads single
 * framebuffer pixels with a small per-channel tolerance. The gradient tests compare the four
 * corner colours, ordered bottom-left, bottom-right, top-left, top-right, against expected values
 * within kNear.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "scene/LayerColor.h"
#include "scene/LayerGradient.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"
#include "support/GLTestContext.h"

namespace kiln {
namespace {

// Tolerance for float colour channels; 0.002 is about half of one 8-bit step (1/255 ≈ 0.0039), so
// a corner that is off by a whole byte value fails.
constexpr float kNear = 0.002f;

// Checks the channels one by one, so a failure names the channel that differs.
void expectColor(const Color4F& actual, const Color4F& expected) {
    EXPECT_NEAR(actual.r, expected.r, kNear);
    EXPECT_NEAR(actual.g, expected.g, kNear);
    EXPECT_NEAR(actual.b, expected.b, kNear);
    EXPECT_NEAR(actual.a, expected.a, kNear);
}

// Formats a pixel as "r,g,b,a" for failure messages.
std::string describe(const test::Pixel& p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
           std::to_string(p.a);
}

struct LayerColorTest : ::testing::Test {
    // The pixel coordinates checked below are given under this projection.
    void SetUp() override { env.director()->setProjection(Director::Projection::_2D); }

    // Draws one frame of a scene holding the node.
    void show(Node* node) {
        Scene* scene = Scene::create();
        scene->addChild(node);
        env.director()->replaceScene(scene);
        env.step();
        env.step();
    }
    // Reads one pixel and accepts it if each channel is within tolerance of the expected one (2 by
    // default); on failure it prints both values.
    void expectPixel(int x, int y, test::Pixel expected, int tolerance = 2) {
        test::Pixel actual = test::readPixel(x, y);
        EXPECT_TRUE(test::pixelNear(actual, expected, tolerance))
            << "at " << x << "," << y << ": " << describe(actual) << " expected " << describe(expected);
    }

    test::DirectorTestEnv env;
};

TEST_F(LayerColorTest, ATranslucentLayerFillsExactlyItsRectangle) {
    // A 100×50 layer in red at alpha 128, which is 128/255 ≈ 0.502 as a float.
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 100, 50);
    EXPECT_EQ(layer->getContentSize(), Size(100, 50));
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // Compares the underlying program ids, not the state objects, so the check holds whichever
    // state wraps the position-colour shader.
    EXPECT_EQ(layer->getGLProgram()->getProgram(),
              GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP)
                  ->getGLProgram()
                  ->getProgram());
    for (int i = 0; i < 4; ++i) {
        expectColor(layer->getSquareColors()[i], Color4F(1, 0, 0, 128 / 255.0f));
    }
    // -1 is the tag of a node that was never tagged.
    EXPECT_EQ(layer->getDescription(), "<LayerColor | Tag = -1>");

    layer->setPosition(300, 200);
    show(layer);
    // Source-alpha blending over the opaque black clear colour (alpha blends too:
    // 0.502 * 0.502 + 0.498).
    expectPixel(350, 225, {128, 0, 0, 191});
    // With position (300,200) as the lower-left corner, the fill spans x 300–400 and y 200–250.
    // 301,201 and 398,248 lie just inside two opposite corners, and the next three points lie just
    // outside the right, top and left edges.
    expectPixel(301, 201, {128, 0, 0, 191});
    expectPixel(398, 248, {128, 0, 0, 191});
    expectPixel(450, 225, {0, 0, 0, 255});
    expectPixel(350, 260, {0, 0, 0, 255});
    expectPixel(290, 225, {0, 0, 0, 255});
    // One quad gives 4 vertices.
    EXPECT_EQ(env.director()->getRenderer()->getDrawnVertices(), 4);

    // Changing one side keeps the other.
    layer->changeWidth(200);
    EXPECT_EQ(layer->getContentSize(), Size(200, 50));
    // Vertex 3 is the top-right corner, so it moves to (200,50) with the new width.
    EXPECT_EQ(layer->getSquareVertices()[3], Vec2(200, 50));
    env.step();
    // x 450 was outside the 100-wide fill and is inside now that the fill reaches x 500.
    expectPixel(450, 225, {128, 0, 0, 191});
    layer->changeHeight(10);
    EXPECT_EQ(layer->getContentSize(), Size(200, 10));
    layer->changeWidthAndHeight(0, 0);  // nothing left to fill
    env.step();
    expectPixel(301, 201, {0, 0, 0, 255});
}

TEST_F(LayerColorTest, ColourAndOpacityChangesReachTheCorners) {
    LayerColor* layer = LayerColor::create();
    // With no arguments, the layer takes the window size and transparent black corners.
    EXPECT_EQ(layer->getContentSize(), Size(960, 640));
    expectColor(layer->getSquareColors()[0], Color4F(0, 0, 0, 0));

    layer->setColor(Color3B(0, 255, 0));
    layer->setOpacity(255);
    for (int i = 0; i < 4; ++i) {
        expectColor(layer->getSquareColors()[i], Color4F(0, 1, 0, 1));
    }
    // At opacity 255 the premultiplied blend still gives plain opaque green.
    layer->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    show(layer);
    expectPixel(5, 5, {0, 255, 0, 255});
    expectPixel(955, 635, {0, 255, 0, 255});
}

TEST_F(LayerColorTest, GradientCornersFollowTheVector) {
    const Color4F white(1, 1, 1, 1);
    const Color4F black(0, 0, 0, 1);
    // Worked: 0.5 + 1/(2√2) = 0.5 + 0.3536 = 0.8536.
    const float far = 0.8535534f;  // (√2 + 1) / 2√2: the reach of an uncompressed straight vector
    struct Case {
        const char* what;
        Vec2 vector;
        bool compressed;
        // bottom-left, bottom-right, top-left, top-right
        Color4F corners[4];
    };
    // "long right" shows that, with compression on, the vector's length doesn't change the
    // corners. On the diagonal, the two off-axis corners get the midpoint 0.5.
    const Case cases[] = {
        {"down", Vec2(0, -1), true, {black, black, white, white}},
        {"right", Vec2(1, 0), true, {white, black, white, black}},
        {"long right", Vec2(5, 0), true, {white, black, white, black}},
        {"up and right", Vec2(1, 1), true, {white, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, black}},
        {"down, uncompressed",
         Vec2(0, -1),
         false,
         {{1 - far, 1 - far, 1 - far, 1}, {1 - far, 1 - far, 1 - far, 1}, {far, far, far, 1}, {far, far, far, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayerGradient* layer = LayerGradient::create(Color4B(255, 255, 255, 255), Color4B(0, 0, 0, 255), c.vector);
        // The corner colours are read after this call, so the setter has to recompute them.
        layer->setCompressedInterpolation(c.compressed);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            expectColor(layer->getSquareColors()[i], c.corners[i]);
        }
    }
}

TEST_F(LayerColorTest, GradientOpacities) {
    // The default vector (0,-1) puts the start colour at the top and the end colour at the bottom.
    // So corner 2 (top-left) holds the start and corner 0 (bottom-left) holds the end.
    LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 100), Color4B(0, 0, 255, 200));
    EXPECT_EQ(layer->getStartColor(), Color3B(255, 0, 0));
    EXPECT_EQ(layer->getEndColor(), Color3B(0, 0, 255));
    EXPECT_EQ(layer->getStartOpacity(), 100);
    EXPECT_EQ(layer->getEndOpacity(), 200);
    // The layer's own opacity is kept apart from the start and end opacities and stays at 255.
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_EQ(layer->getVector(), Vec2(0, -1));
    EXPECT_EQ(layer->getDescription(), "<LayerGradient | Tag = -1>");
    expectColor(layer->getSquareColors()[2], Color4F(1, 0, 0, 100 / 255.0f));
    expectColor(layer->getSquareColors()[0], Color4F(0, 0, 1, 200 / 255.0f));

    // The layer's opacity scales both ends.
    layer->setOpacity(128);
    // Worked: 100/255 × 128/255 ≈ 0.392 × 0.502 ≈ 0.197.
    expectColor(layer->getSquareColors()[2], Color4F(1, 0, 0, 100 / 255.0f * 128 / 255.0f));
    expectColor(layer->getSquareColors()[0], Color4F(0, 0, 1, 200 / 255.0f * 128 / 255.0f));

    // Without a direction it is a plain fill of the start colour at the layer's opacity.
    layer->setVector(Vec2(0, 0));
    for (int i = 0; i < 4; ++i) {
        expectColor(layer->getSquareColors()[i], Color4F(1, 0, 0, 128 / 255.0f));
    }

    layer->setVector(Vec2(0, -1));
    layer->setOpacity(255);
    layer->setStartColor(Color3B(0, 255, 0));
    layer->setEndColor(Color3B(255, 255, 0));
    layer->setStartOpacity(255);
    layer->setEndOpacity(0);
    // Corner 3 (top-right) takes the new start colour at alpha 1, and corner 1 (bottom-right)
    // takes the end colour at alpha 0.
    expectColor(layer->getSquareColors()[3], Color4F(0, 1, 0, 1));
    expectColor(layer->getSquareColors()[1], Color4F(1, 1, 0, 0));
}

TEST_F(LayerColorTest, AGradientDrawsFromTopToBottom) {
    LayerGradient* layer = LayerGradient::create(Color4B(255, 255, 255, 255), Color4B(0, 0, 0, 255));
    EXPECT_EQ(layer->getContentSize(), Size(960, 640));
    show(layer);
    // Row 639 is the top (white), row 0 the bottom (black) and row 320 halfway (≈128). Row 480 is
    // three quarters up: 0.75 × 255 ≈ 191.
    expectPixel(480, 639, {255, 255, 255, 255}, 3);
    expectPixel(480, 0, {0, 0, 0, 255}, 3);
    expectPixel(480, 320, {128, 128, 128, 255}, 3);
    expectPixel(10, 480, {191, 191, 191, 255}, 3);
}

TEST_F(LayerColorTest, LayersFollowTheirParentsTransform) {
    // The holder's position (100,100) plus its scale 2 times the layer's (10,0) puts the layer's
    // origin at (120,100). The 50×50 size scales to 100, so the blue square spans x 120–220 and y
    // 100–200.
    Node* holder = Node::create();
    holder->setPosition(100, 100);
    holder->setScale(2);
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 255, 255), 50, 50);
    layer->setPosition(10, 0);
    holder->addChild(layer);
    show(holder);
    // Anchor ignored: the layer's origin is its position, scaled by the holder.
    expectPixel(121, 101, {0, 0, 255, 255});
    expectPixel(219, 199, {0, 0, 255, 255});
    // x 119 and x 221 lie just outside the left and right edges of that square.
    expectPixel(119, 150, {0, 0, 0, 255});
    expectPixel(221, 150, {0, 0, 0, 255});
}

} // namespace
} // namespace kiln
