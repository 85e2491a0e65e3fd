#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "core/math/Vec3.h"
#include "director/Director.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/ClippingNode.h"
#include "scene/LayerColor.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"
#include "support/GLTestContext.h"

namespace kiln {
namespace {

const test::Pixel kBlack{0, 0, 0, 255};
const test::Pixel kGreen{0, 255, 0, 255};
const test::Pixel kBlue{0, 0, 255, 255};

std::string describe(const test::Pixel& p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
}

LayerColor* box(const Color4B& color, float x, float y, float w, float h) {
    LayerColor* layer = LayerColor::create(color, w, h);
    layer->setPosition(x, y);
    return layer;
}

// A full-window fill: the content to be clipped.
LayerColor* fill(const Color4B& color) { return LayerColor::create(color); }

// A quad textured with two texels: the left one nearly transparent (alpha 51),
// the right one opaque. Drawn in eye space with whatever program it is given,
// like a batched sprite.
class TwoTexelQuad : public Node {
public:
    static TwoTexelQuad* create(float x, float y, float w, float h) {
        auto* node = new TwoTexelQuad();
        node->init();
        node->setPosition(x, y);
        node->setContentSize(Size(w, h));
        node->setGLProgram(
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        const unsigned char texels[] = {255, 255, 255, 51, 255, 255, 255, 255};
        node->_texture = new Texture2D();
        node->_texture->initWithData(texels, sizeof(texels), Texture2D::PixelFormat::RGBA8888, 2, 1, Size(2, 1));
        node->_texture->setAliasTexParameters();
        node->autorelease();
        return node;
    }
    ~TwoTexelQuad() override { _texture->release(); }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override {
        const float w = _contentSize.width;
        const float h = _contentSize.height;
        const Vec3 corners[4] = {{0, 0, 0}, {w, 0, 0}, {0, h, 0}, {w, h, 0}};
        for (int i = 0; i < 4; ++i) {
            transform.transformPoint(corners[i], &_eye[i]);
        }
        _command.init(_globalZOrder);
        _command.func = [this]() { onDraw(); };
        renderer->addCommand(&_command);
    }

private:
    void onDraw() {
        static const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        static const GLfloat colors[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        GLProgram* program = getGLProgram();
        program->use();
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        GL::bindTexture2D(_texture->getName());
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        GL::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _eye);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, colors);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    Texture2D* _texture = nullptr;
    Vec3 _eye[4];
    CustomCommand _command;
};

struct ClippingNodeTest : ::testing::Test {
    void SetUp() override { env.director()->setProjection(Director::Projection::_2D); }

    void show(Node* node) {
        Scene* scene = Scene::create();
        scene->addChild(node);
        env.director()->replaceScene(scene);
        env.step();
        env.step();
    }
    // Checks a list of (x, y) -> colour samples of the last frame.
    struct Sample {
        int x;
        int y;
        test::Pixel expected;
    };
    void expectPixels(const std::vector<Sample>& samples) {
        for (const Sample& s : samples) {
            test::Pixel actual = test::readPixel(s.x, s.y);
            EXPECT_TRUE(test::pixelNear(actual, s.expected, 2))
                << "at " << s.x << "," << s.y << ": " << describe(actual) << " expected " << describe(s.expected);
        }
    }
    bool stencilTestEnabled() { return glIsEnabled(GL_STENCIL_TEST) != GL_FALSE; }

    test::DirectorTestEnv env;
};

TEST_F(ClippingNodeTest, ContentShowsOnlyInsideTheStencilOrOnlyOutsideWhenInverted) {
    struct Case {
        bool inverted;
        test::Pixel inside;
        test::Pixel outside;
    };
    const Case cases[] = {{false, kGreen, kBlack}, {true, kBlack, kGreen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inverted);
        // The stencil is red; it must never reach the colour buffer.
        ClippingNode* clipper = ClippingNode::create(box(Color4B(255, 0, 0, 255), 100, 100, 200, 100));
        EXPECT_EQ(clipper->getAlphaThreshold(), 1.0f);
        clipper->setInverted(c.inverted);
        clipper->addChild(fill(Color4B(0, 255, 0, 255)));
        show(clipper);
        expectPixels({{101, 101, c.inside},
                      {298, 198, c.inside},
                      {200, 150, c.inside},
                      {99, 150, c.outside},
                      {302, 150, c.outside},
                      {200, 202, c.outside},
                      {600, 400, c.outside}});
        EXPECT_FALSE(stencilTestEnabled()) << "the stencil test is switched back off";
    }
    EXPECT_GT(ClippingNode::getStencilBits(), 0);
}

TEST_F(ClippingNodeTest, NestedClippingShowsOnlyTheIntersection) {
    ClippingNode* outer = ClippingNode::create(box(Color4B(255, 0, 0, 255), 100, 100, 300, 300));
    ClippingNode* inner = ClippingNode::create(box(Color4B(255, 0, 0, 255), 200, 200, 300, 300));
    inner->addChild(fill(Color4B(0, 255, 0, 255)));
    outer->addChild(inner);
    // Drawn after the inner node: still clipped by the outer stencil alone.
    LayerColor* after = box(Color4B(0, 0, 255, 255), 0, 0, 150, 960);
    outer->addChild(after, 1);
    show(outer);
    expectPixels({{250, 250, kGreen},   // inside both
                  {390, 390, kGreen},
                  {150, 350, kBlack},   // outer only, and right of the blue strip
                  {450, 450, kBlack},   // inner only
                  {120, 120, kBlue},    // the later sibling, inside the outer stencil
                  {120, 450, kBlack},   // ... and clipped outside it
                  {50, 50, kBlack}});

    // The next frame draws the same: the stencil layers are balanced.
    env.step();
    expectPixels({{250, 250, kGreen}, {450, 450, kBlack}, {120, 120, kBlue}});
}

TEST_F(ClippingNodeTest, NothingToClipMeansNothingDrawnOrNoClipping) {
    // No children: not even the (visible) stencil is drawn.
    ClippingNode* empty = ClippingNode::create(box(Color4B(255, 0, 0, 255), 0, 0, 960, 640));
    empty->setInverted(true);
    show(empty);
    EXPECT_FALSE(empty->hasContent());
    expectPixels({{480, 320, kBlack}});

    // No stencil: the children are drawn unclipped and the stencil buffer is left alone.
    ClippingNode* bare = ClippingNode::create();
    EXPECT_EQ(bare->getStencil(), nullptr);
    bare->addChild(fill(Color4B(0, 255, 0, 255)));
    show(bare);
    expectPixels({{480, 320, kGreen}, {5, 5, kGreen}});

    // An invisible stencil clips everything away, or, inverted, nothing.
    struct Case {
        bool inverted;
        test::Pixel expected;
    };
    for (const Case& c : {Case{false, kBlack}, Case{true, kGreen}}) {
        SCOPED_TRACE(c.inverted);
        LayerColor* stencil = box(Color4B(255, 0, 0, 255), 0, 0, 960, 640);
        stencil->setVisible(false);
        ClippingNode* clipper = ClippingNode::create(stencil);
        clipper->setInverted(c.inverted);
        clipper->addChild(fill(Color4B(0, 255, 0, 255)));
        show(clipper);
        expectPixels({{480, 320, c.expected}});
    }

    // An invisible clipping node draws nothing.
    ClippingNode* hidden = ClippingNode::create(box(Color4B(255, 0, 0, 255), 0, 0, 960, 640));
    hidden->addChild(fill(Color4B(0, 255, 0, 255)));
    hidden->setVisible(false);
    show(hidden);
    expectPixels({{480, 320, kBlack}});
}

TEST_F(ClippingNodeTest, NestingDeeperThanTheStencilBitsKeepsTheOuterClips) {
    // The stencil depth is read from GL when the first clipping node is made.
    ClippingNode* outermost = ClippingNode::create(box(Color4B(255, 0, 0, 255), 100, 100, 200, 200));
    ASSERT_GT(ClippingNode::getStencilBits(), 0);
    const int depth = ClippingNode::getStencilBits() + 2;
    ClippingNode* parent = outermost;
    for (int i = 1; i < depth; ++i) {
        // Full-window red stencils: they must stay invisible at every depth.
        ClippingNode* next = ClippingNode::create(fill(Color4B(255, 0, 0, 255)));
        parent->addChild(next);
        parent = next;
    }
    parent->addChild(fill(Color4B(0, 255, 0, 255)));
    show(outermost);
    expectPixels({{200, 200, kGreen}, {50, 50, kBlack}, {500, 500, kBlack}});
    EXPECT_FALSE(stencilTestEnabled());
}

TEST_F(ClippingNodeTest, AnAlphaThresholdLetsOnlyOpaqueStencilPixelsCount) {
    struct Case {
        float threshold;
        test::Pixel overFaintHalf;
        test::Pixel overOpaqueHalf;
    };
    const Case cases[] = {
        {1.0f, kGreen, kGreen},  // no alpha test: the whole quad is stencil
        {0.5f, kBlack, kGreen},
        {0.1f, kGreen, kGreen},
    };
    GLProgram* alphaTest =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        TwoTexelQuad* stencil = TwoTexelQuad::create(100, 100, 200, 100);
        ClippingNode* clipper = ClippingNode::create(stencil);
        clipper->setAlphaThreshold(c.threshold);
        clipper->addChild(fill(Color4B(0, 255, 0, 255)));
        show(clipper);
        expectPixels({{150, 150, c.overFaintHalf}, {250, 150, c.overOpaqueHalf}, {350, 150, kBlack}});
        // Below 1 the stencil keeps the alpha-test program for good.
        EXPECT_EQ(stencil->getGLProgram() == alphaTest, c.threshold < 1.0f);
    }
}

TEST_F(ClippingNodeTest, AChildOfAnotherGlobalOrderIsSortedOutsideTheClip) {
    ClippingNode* clipper = ClippingNode::create(box(Color4B(255, 0, 0, 255), 100, 100, 200, 100));
    clipper->addChild(fill(Color4B(0, 255, 0, 255)));
    LayerColor* escapee = box(Color4B(0, 0, 255, 255), 400, 400, 100, 100);
    escapee->setGlobalZOrder(1);
    clipper->addChild(escapee);
    show(clipper);
    expectPixels({{200, 150, kGreen}, {50, 50, kBlack}, {450, 450, kBlue}});
}

TEST_F(ClippingNodeTest, TheStencilRunsWithTheClippingNode) {
    Node* stencil = Node::create();
    stencil->retain();
    ClippingNode* clipper = ClippingNode::create(stencil);
    clipper->addChild(fill(Color4B(0, 255, 0, 255)));
    show(clipper);
    EXPECT_TRUE(stencil->isRunning());

    // A stencil set while running has not entered; the old one is not exited.
    Node* replacement = Node::create();
    replacement->retain();
    clipper->setStencil(replacement);
    EXPECT_EQ(clipper->getStencil(), replacement);
    EXPECT_FALSE(replacement->isRunning());
    EXPECT_TRUE(stencil->isRunning());

    clipper->removeFromParent();
    EXPECT_FALSE(replacement->isRunning());
    replacement->release();
    stencil->release();
}

} // namespace
} // namespace kiln
