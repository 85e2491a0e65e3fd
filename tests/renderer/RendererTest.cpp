#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GLCallCounter.h"
#include "RenderTestSupport.h"
#include "core/Geometry.h"
#include "core/math/Mat4.h"
#include "core/math/Vec4.h"
#include "director/Director.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/TrianglesCommand.h"
#include "support/GLTestContext.h"
#include "support/TrackedRef.h"

namespace kiln {
namespace {

using test::Pixel;
using test::pixelNear;
using test::readPixel;

// Draws like the batched sprite program, and also reads CC_Random01 so that
// every material application sends one glUniform4f the tests can count.
const char* kCountingVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main()
{
    gl_Position = CC_PMatrix * a_position;
    // CC_Random01 is below 1, so the factor is always 1.
    v_fragmentColor = a_color * (1.0 - step(2.0, CC_Random01.x));
    v_texCoord = a_texCoord;
}
)";

// Modulates the vertex colour by the bound texture. With the white texture this shows the vertex
// colour unchanged.
const char* kCountingFragment = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() { gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord); }
)";

// A fragment shader with a user uniform. The material built from it is the one the batching test
// treats as never sharing a draw call.
const char* kUserUniformFragment = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform float u_gain;
void main() { gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord) * u_gain; }
)";

// Runs every test on the vertex-array-object path and on the plain path.
class RendererTest : public ::testing::TestWithParam<bool> {
protected:
    // Each test gets a fresh renderer on the path chosen by the parameter; true forces the plain
    // path.
    void SetUp() override {
        ASSERT_TRUE(test::prepareRenderTest());
        glext::setForcePlainPath(GetParam());
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();
        white = test::whiteTexture();

        GLProgram* counting = GLProgram::createWithByteArrays(kCountingVertex, kCountingFragment);
        ASSERT_NE(counting, nullptr);
        countingState = GLProgramState::create(counting);
        // Retained here and released in TearDown, so both states stay valid across every render of
        // the test.
        countingState->retain();
        GLProgram* withUniform =
            GLProgram::createWithByteArrays(kCountingVertex, kUserUniformFragment);
        ASSERT_NE(withUniform, nullptr);
        uniformState = GLProgramState::create(withUniform);
        // A gain of 1 leaves colours unchanged, so only the batching behaviour differs from the
        // counting state.
        uniformState->setUniformFloat("u_gain", 1.0f);
        uniformState->retain();
        spriteState = GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(spriteState, nullptr);
    }

    // The renderer is destroyed before the states are released and the texture deleted. Resetting
    // the path flag, the enabled attributes and the cache leaves the next test a known GL state.
    void TearDown() override {
        renderer.reset();
        KILN_SAFE_RELEASE(countingState);
        KILN_SAFE_RELEASE(uniformState);
        GL::deleteTexture(white);
        glext::setForcePlainPath(false);
        GL::enableVertexAttribs(0);
        GL::invalidateStateCache();
    }

    // A quad command of `quads` in one colour with the given material.
    QuadCommand& quadCommand(float z, GLProgramState* state, const BlendFunc& blend,
                             std::vector<V3F_C4B_T2F_Quad> quads, GLuint texture = 0) {
        // Each quad list gets its own heap vector, so its data pointer stays fixed when quadStore
        // grows; the command keeps only that pointer.
        quadStore.push_back(std::make_unique<std::vector<V3F_C4B_T2F_Quad>>(std::move(quads)));
        commands.push_back(std::make_unique<QuadCommand>());
        auto* cmd = static_cast<QuadCommand*>(commands.back().get());
        // A texture of 0 means the shared white texture.
        cmd->init(z, texture ? texture : white, state, blend, quadStore.back()->data(),
                  static_cast<ssize_t>(quadStore.back()->size()), Mat4::IDENTITY);
        return *cmd;
    }

    QuadCommand& coloured(float z, float x, float y, float w, float h, Color4B color,
                          const BlendFunc& blend = BlendFunc::ALPHA_NON_PREMULTIPLIED) {
        return quadCommand(z, spriteState, blend, {test::makeQuad(x, y, w, h, color)});
    }

    // Only builds the command; the caller decides which queue, if any, receives it.
    CustomCommand& custom(float z, std::function<void()> callback) {
        commands.push_back(std::make_unique<CustomCommand>());
        auto* cmd = static_cast<CustomCommand*>(commands.back().get());
        cmd->init(z);
        cmd->func = std::move(callback);
        return *cmd;
    }

    std::unique_ptr<Renderer> renderer;
    GLuint white = 0;
    GLProgramState* countingState = nullptr;
    GLProgramState* uniformState = nullptr;
    GLProgramState* spriteState = nullptr;
    std::vector<std::unique_ptr<std::vector<V3F_C4B_T2F_Quad>>> quadStore;
    std::vector<std::unique_ptr<RenderCommand>> commands;
};

TEST_P(RendererTest, ChoosesThePathAsAsked) {
    EXPECT_EQ(renderer->usesVAO(), !GetParam() && glext::supportsVAO());
}

TEST_P(RendererTest, ColouredAndTexturedQuadsReachThePixels) {
    renderer->addCommand(&coloured(0, 100, 100, 100, 100, Color4B(255, 0, 0, 255)));

    // 2x2 texture: red, green / blue, white (rows bottom-up), drawn at 4x4
    // pixels per texel.
    const GLuint checker = test::makeTexture(
        2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    renderer->addCommand(&quadCommand(0, spriteState, BlendFunc::DISABLE,
                                      {test::makeQuad(400, 300, 8, 8, Color4B(255, 255, 255, 255))},
                                      checker));
    // A tinted, translated quad: positions go through the model-view.
    QuadCommand& moved = coloured(0, 0, 0, 50, 50, Color4B(0, 128, 255, 255));
    Mat4 translate;
    Mat4::createTranslation(600, 50, 0, &translate);
    // Re-initialising reuses the stored quad (0..50 square) and places it with the translation: it
    // lands at x 600..650 and y 50..100, so (625, 75) is inside and (25, 25) stays black.
    moved.init(0, white, spriteState, BlendFunc::DISABLE, moved.getQuads(), 1, translate);
    renderer->addCommand(&moved);
    renderer->render();

    // The checker quad spans 400..408 by 300..308, so each texel covers 4x4 pixels. (401, 301)
    // samples the bottom-left red texel and (405, 305) the top-right white one.
    struct Probe {
        int x, y;
        Pixel expected;
    } probes[] = {
        {150, 150, {255, 0, 0, 255}},   {99, 150, {0, 0, 0, 255}},
        {201, 150, {0, 0, 0, 255}},     {401, 301, {255, 0, 0, 255}},
        {405, 301, {0, 255, 0, 255}},   {401, 305, {0, 0, 255, 255}},
        {405, 305, {255, 255, 255, 255}}, {625, 75, {0, 128, 255, 255}},
        {25, 25, {0, 0, 0, 255}},
    };
    for (const Probe& probe : probes) {
        EXPECT_TRUE(pixelNear(readPixel(probe.x, probe.y), probe.expected, 1))
            << probe.x << "," << probe.y;
    }
    // Three materials (two textures, two blend functions): three draw calls.
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    GL::deleteTexture(checker);
}

TEST_P(RendererTest, ModelViewPlacesBatchedVertices) {
    // A 50x50 quad at the origin with z = 10, under transforms of each kind
    // the vertex writer distinguishes (move, flat, full).
    Mat4 move;
    // The quad covers 0..50 in x and y, so the move puts it at 100..150 by 400..450. (125, 425) is
    // inside and (155, 425) is past the right edge.
    Mat4::createTranslation(100, 400, 0, &move);
    Mat4 scaleRotate;
    Mat4::createRotationZ(1.57079633f, &scaleRotate);  // (x, y) -> (-y, x)
    Mat4 scale;
    Mat4::createScale(2, 2, 1, &scale);
    // The product applies the scale first and then the rotation: (x, y) becomes (-2y, 2x). Plus
    // the offset of 400, the quad covers x 300..400 and y 400..500, so (410, 490) is outside.
    scaleRotate = scaleRotate * scale;
    scaleRotate.m[12] = 400;
    scaleRotate.m[13] = 400;
    Mat4 shear = Mat4::IDENTITY;  // z leaks into x: x' = x + z
    // Element 8 scales z into x, so z = 10 shifts the quad to x 710..760. (705, 425) would be
    // inside if z were ignored.
    shear.m[8] = 1;
    shear.m[12] = 700;
    shear.m[13] = 400;
    struct Case {
        const char* name;
        Mat4 mv;
        int insideX, insideY, outsideX, outsideY;
    } cases[] = {
        {"move", move, 125, 425, 155, 425},
        {"rotate and scale", scaleRotate, 310, 490, 410, 490},
        {"z into x", shear, 755, 425, 705, 425},
    };
    for (Case& c : cases) {
        V3F_C4B_T2F_Quad quad = test::makeQuad(0, 0, 50, 50, Color4B(255, 255, 0, 255));
        for (V3F_C4B_T2F* v : {&quad.topLeft, &quad.bottomLeft, &quad.topRight, &quad.bottomRight}) {
            v->position.z = 10;
        }
        QuadCommand& cmd = quadCommand(0, spriteState, BlendFunc::DISABLE, {quad});
        cmd.init(0, white, spriteState, BlendFunc::DISABLE, cmd.getQuads(), 1, c.mv);
        renderer->addCommand(&cmd);
    }
    renderer->render();
    for (const Case& c : cases) {
        EXPECT_TRUE(pixelNear(readPixel(c.insideX, c.insideY), {255, 255, 0, 255})) << c.name;
        EXPECT_TRUE(pixelNear(readPixel(c.outsideX, c.outsideY), {0, 0, 0, 255})) << c.name;
    }
}

// Each case draws an opaque (0, 0, 200) square and then a blended one on top. For
// non-premultiplied, red 255 times alpha 128/255 gives 128, and blue 200 times the remaining
// 127/255 gives 100. Alpha 128 times 128/255 plus 255 times 127/255 gives 191.
TEST_P(RendererTest, BlendFunctionsMixAsExpected) {
    struct Case {
        const char* name;
        BlendFunc blend;
        Color4B source;
        Pixel expected;  // over opaque (0, 0, 200)
    } cases[] = {
        {"disable", BlendFunc::DISABLE, {255, 0, 0, 128}, {255, 0, 0, 128}},
        {"non-premultiplied", BlendFunc::ALPHA_NON_PREMULTIPLIED, {255, 0, 0, 128},
         {128, 0, 100, 191}},
        {"premultiplied", BlendFunc::ALPHA_PREMULTIPLIED, {128, 0, 0, 128}, {128, 0, 100, 255}},
        {"additive", BlendFunc::ADDITIVE, {255, 100, 0, 128}, {128, 50, 200, 255}},
    };
    float x = 10;
    for (const Case& c : cases) {
        renderer->addCommand(&coloured(0, x, 10, 40, 40, Color4B(0, 0, 200, 255), BlendFunc::DISABLE));
        renderer->addCommand(&coloured(0, x, 10, 40, 40, c.source, c.blend));
        x += 50;
    }
    renderer->render();
    x = 10;
    for (const Case& c : cases) {
        EXPECT_TRUE(pixelNear(readPixel(static_cast<int>(x) + 20, 30), c.expected, 2)) << c.name;
        x += 50;
    }
}

TEST_P(RendererTest, GlobalZOrdersTheQueueAndZeroKeepsSubmissionOrder) {
    // Order of callbacks: negative ascending, zero in submission order,
    // positive ascending.
    std::vector<std::string> order;
    const struct {
        float z;
        const char* name;
    } queued[] = {{-2, "-2"}, {0, "0a"}, {5, "5"}, {-7, "-7"}, {-0.0f, "0b"}};
    for (const auto& q : queued) {
        std::string name = q.name;
        renderer->addCommand(&custom(q.z, [&order, name] { order.push_back(name); }));
    }
    renderer->render();
    EXPECT_EQ(order, (std::vector<std::string>{"-7", "-2", "0a", "0b", "5"}));

    // The same with pixels: what is drawn later covers what is drawn before.
    renderer->addCommand(&coloured(3, 300, 300, 50, 50, Color4B(0, 0, 255, 255)));
    renderer->addCommand(&coloured(-1, 300, 300, 50, 50, Color4B(255, 0, 0, 255)));
    renderer->addCommand(&coloured(0, 300, 300, 50, 50, Color4B(0, 255, 0, 255)));
    renderer->addCommand(&coloured(0, 500, 300, 50, 50, Color4B(0, 255, 0, 255)));
    renderer->addCommand(&coloured(0, 500, 300, 50, 50, Color4B(255, 255, 0, 255)));
    renderer->render();
    EXPECT_TRUE(pixelNear(readPixel(325, 325), {0, 0, 255, 255}));
    EXPECT_TRUE(pixelNear(readPixel(525, 325), {255, 255, 0, 255}));
}

TEST_P(RendererTest, ConsecutiveQuadsOfOneMaterialShareADrawCall) {
    const BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    const V3F_C4B_T2F_Quad quad = test::makeQuad(0, 0, 10, 10, Color4B(255, 255, 255, 255));

    struct Case {
        const char* name;
        // Drawing one quad takes 6 indices (two triangles).
        std::vector<int> materials;  // 0: user-uniform state (never batches); 1: counting state
        std::vector<GLsizei> drawCounts;
        int materialApplications;
    } cases[] = {
        {"same material", {1, 1}, {12}, 1},
        {"material 0 in between", {1, 0, 1}, {6, 6, 6}, 3},
        {"material 0 twice", {0, 0}, {6, 6}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int material : c.materials) {
            renderer->addCommand(
                &quadCommand(0, material ? countingState : uniformState, blend, {quad}));
        }
        // The counter is reset after queuing, so only this render's calls are counted.
        test::GLCalls& calls = test::glCallsReset();
        renderer->clearDrawStats();
        renderer->render();
        ASSERT_EQ(calls.draws.size(), c.drawCounts.size());
        uintptr_t offset = 0;
        for (size_t i = 0; i < c.drawCounts.size(); ++i) {
            EXPECT_EQ(calls.draws[i].count, c.drawCounts[i]);
            EXPECT_EQ(calls.draws[i].offset, offset);
            // Each draw begins where the previous one's indices end: 6 indices of 2 bytes move the
            // next offset by 12.
            offset += static_cast<uintptr_t>(c.drawCounts[i]) * sizeof(GLushort);
        }
        // Each material application sends one glUniform4f for CC_Random01. When two commands share
        // a draw, the material is applied once.
        EXPECT_EQ(calls.uniform4f, c.materialApplications);
        EXPECT_EQ(renderer->getDrawnBatches(), static_cast<ssize_t>(c.drawCounts.size()));
        ssize_t vertices = 0;
        for (GLsizei count : c.drawCounts) {
            vertices += count;
        }
        EXPECT_EQ(renderer->getDrawnVertices(), vertices);
    }
}

// 10000 quads (60000 indices) plus 7000 would not fit in one batch. The first command is therefore
// drawn alone, and the second starts again at offset 0 with 42000 indices.
TEST_P(RendererTest, BatchesThatOverflowTheStagingArraysAreDrawnFirst) {
    const V3F_C4B_T2F_Quad quad = test::makeQuad(0, 0, 1, 1, Color4B(255, 255, 255, 255));
    renderer->addCommand(&quadCommand(0, countingState, BlendFunc::DISABLE,
                                      std::vector<V3F_C4B_T2F_Quad>(10000, quad)));
    renderer->addCommand(&quadCommand(0, countingState, BlendFunc::DISABLE,
                                      std::vector<V3F_C4B_T2F_Quad>(7000, quad)));
    // Larger than one batch can hold: refused, not drawn.
    renderer->addCommand(&quadCommand(0, countingState, BlendFunc::DISABLE,
                                      std::vector<V3F_C4B_T2F_Quad>(16385, quad)));
    test::GLCalls& calls = test::glCallsReset();
    renderer->render();
    ASSERT_EQ(calls.draws.size(), 2u);
    EXPECT_EQ(calls.draws[0].count, 60000);
    EXPECT_EQ(calls.draws[1].count, 42000);
    EXPECT_EQ(calls.draws[1].offset, 0u);
    // The second batch continues the material: no new application.
    EXPECT_EQ(calls.uniform4f, 1);
}

// The custom command sees exactly one draw already made, so the quads before it were drawn first.
// The second quad then needs its material applied again: two draws, two uniforms.
TEST_P(RendererTest, CustomCommandsSplitBatchesAndMaterialIsAppliedAgain) {
    const V3F_C4B_T2F_Quad quad = test::makeQuad(0, 0, 10, 10, Color4B(255, 255, 255, 255));
    std::vector<std::string> events;
    renderer->addCommand(&quadCommand(0, countingState, BlendFunc::DISABLE, {quad}));
    renderer->addCommand(&custom(0, [&events] {
        events.push_back("custom after " + std::to_string(test::glCalls().draws.size()));
    }));
    renderer->addCommand(&quadCommand(0, countingState, BlendFunc::DISABLE, {quad}));
    test::GLCalls& calls = test::glCallsReset();
    renderer->render();
    EXPECT_EQ(events, (std::vector<std::string>{"custom after 1"}));
    EXPECT_EQ(calls.draws.size(), 2u);
    EXPECT_EQ(calls.uniform4f, 2);
}

// Opaque commands run first in ascending z, even at z = 100. Transparent ones follow from the
// largest z to the smallest with depth testing on, and depth testing is off again once the frame
// ends.
TEST_P(RendererTest, TransparentCommandsComeLastFarToNearWithDepthTest) {
    std::vector<std::string> order;
    auto record = [&order](const std::string& name) {
        return [&order, name] {
            order.push_back(name + (glIsEnabled(GL_DEPTH_TEST) ? "+depth" : ""));
        };
    };
    CustomCommand& near = custom(1, record("t1"));
    near.setTransparent(true);
    CustomCommand& far = custom(9, record("t9"));
    far.setTransparent(true);
    renderer->addCommand(&near);
    renderer->addCommand(&custom(100, record("opaque100")));
    renderer->addCommand(&far);
    renderer->addCommand(&custom(-5, record("opaque-5")));
    renderer->render();
    EXPECT_EQ(order, (std::vector<std::string>{"opaque-5", "opaque100", "t9+depth", "t1+depth"}));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    // Transparent quads are drawn one by one, each with its own material.
    const V3F_C4B_T2F_Quad quad = test::makeQuad(0, 0, 10, 10, Color4B(255, 255, 255, 255));
    // Two transparent quads of one material still give two draws and two material applications.
    for (int i = 0; i < 2; ++i) {
        QuadCommand& cmd = quadCommand(static_cast<float>(i), countingState, BlendFunc::DISABLE,
                                       {quad});
        cmd.setTransparent(true);
        renderer->addCommand(&cmd);
    }
    test::GLCalls& calls = test::glCallsReset();
    renderer->render();
    EXPECT_EQ(calls.draws.size(), 2u);
    EXPECT_EQ(calls.uniform4f, 2);
}

TEST_P(RendererTest, TrianglesBatchLikeQuads) {
    std::vector<V3F_C4B_T2F> vertices(3);
    vertices[0].position = Vec3(700, 500, 0);
    vertices[1].position = Vec3(800, 500, 0);
    vertices[2].position = Vec3(700, 600, 0);
    for (V3F_C4B_T2F& v : vertices) {
        v.color = Color4B(0, 255, 0, 255);
        v.texCoord = Tex2F(0.5f, 0.5f);
    }
    std::vector<unsigned short> indices = {0, 1, 2};
    TrianglesCommand::Triangles triangles;
    triangles.verts = vertices.data();
    triangles.indices = indices.data();
    triangles.vertCount = 3;
    triangles.indexCount = 3;
    TrianglesCommand first;
    TrianglesCommand second;
    first.init(0, white, countingState, BlendFunc::DISABLE, triangles, Mat4::IDENTITY);
    Mat4 down;
    Mat4::createTranslation(0, -200, 0, &down);
    second.init(0, white, countingState, BlendFunc::DISABLE, triangles, down);
    // Equal material IDs are what let the two commands share a draw: 3 + 3 indices in one call.
    EXPECT_EQ(first.getMaterialID(), second.getMaterialID());
    renderer->addCommand(&first);
    renderer->addCommand(&second);
    test::GLCalls& calls = test::glCallsReset();
    renderer->render();
    ASSERT_EQ(calls.draws.size(), 1u);
    EXPECT_EQ(calls.draws[0].count, 6);
    EXPECT_TRUE(pixelNear(readPixel(720, 520), {0, 255, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(720, 320), {0, 255, 0, 255}));
    // (790, 590) lies beyond the triangle's diagonal from (800, 500) to (700, 600): 90 + 90
    // exceeds 100.
    EXPECT_TRUE(pixelNear(readPixel(790, 590), {0, 0, 0, 255}));
}

// Commands queued before initGLView are dropped by the first render, so a second render after init
// still runs nothing.
TEST_P(RendererTest, RenderBeforeInitDrawsNothingAndForgetsTheQueue) {
    Renderer fresh;
    int calls = 0;
    fresh.addCommand(&custom(0, [&calls] { ++calls; }));
    fresh.render();
    EXPECT_EQ(calls, 0);
    fresh.initGLView();
    fresh.render();
    EXPECT_EQ(calls, 0);
}

// Queue ids 99 and -1 are not accepted, and pops beyond the base queue are ignored. Only the
// command on the default queue runs, adding 10.
TEST_P(RendererTest, UnknownQueuesAndExtraPopsAreRefused) {
    int calls = 0;
    renderer->addCommand(&custom(0, [&calls] { calls += 1; }), 99);
    renderer->addCommand(&custom(0, [&calls] { calls += 1; }), -1);
    renderer->popGroup();
    renderer->popGroup();
    renderer->addCommand(&custom(0, [&calls] { calls += 10; }));
    renderer->render();
    EXPECT_EQ(calls, 10);
}

// A draw handler may make a node with a group command, which takes a new
// queue: the walk of the queue being drawn goes on over the same commands.
TEST_P(RendererTest, QueuesMadeWhileDrawingLeaveTheQueueBeingDrawnInPlace) {
    std::vector<std::string> events;
    const int before = renderer->getRenderQueueCount();
    // Making 64 queues inside a draw callback may reallocate the renderer's queue storage. The
    // three commands after this one must still run, in order.
    renderer->addCommand(&custom(0, [&] {
        for (int i = 0; i < 64; ++i) {
            renderer->createRenderQueue();
        }
        events.push_back("made");
    }));
    for (int i = 0; i < 3; ++i) {
        renderer->addCommand(&custom(0, [&events, i] { events.push_back("after " + std::to_string(i)); }));
    }
    renderer->render();
    EXPECT_EQ(events, (std::vector<std::string>{"made", "after 0", "after 1", "after 2"}));
    EXPECT_EQ(renderer->getRenderQueueCount(), before + 64);
}

// What an owner lets go while commands are queued or a frame is drawing
// waits for the end of the frame: a command may still read it. Otherwise it
// goes at once.
TEST_P(RendererTest, StorageLetGoWhileCommandsAreInFlightWaitsForTheFrame) {
    std::vector<std::string> destroyed;
    // Nothing is queued yet, so the ref goes at once and the malloc block is freed at once;
    // nothing is left retired.
    renderer->releaseAfterDraw(new testing::TrackedRef(&destroyed, "idle"));
    renderer->freeAfterDraw(std::malloc(64));
    EXPECT_EQ(destroyed, std::vector<std::string>{"idle"});
    EXPECT_EQ(renderer->getRetiredCount(), 0u);

    // Queued, not yet drawn.
    renderer->addCommand(&coloured(0, 10, 10, 10, 10, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(renderer->hasCommandsInFlight());
    renderer->releaseAfterDraw(new testing::TrackedRef(&destroyed, "queued"));

    // Let go by a command while the frame is drawn, before a quad command
    // that reads the block.
    const V3F_C4B_T2F_Quad green = test::makeQuad(300, 300, 20, 20, Color4B(0, 255, 0, 255));
    auto* block = static_cast<V3F_C4B_T2F_Quad*>(std::malloc(sizeof(green)));
    ASSERT_NE(block, nullptr);
    std::memcpy(static_cast<void*>(block), &green, sizeof(green));
    size_t waitingInFrame = 0;
    // Inside the frame the block and the "drawing" ref are held back along with the "queued" ref:
    // three retired items. The quad command after this callback still reads the block.
    renderer->addCommand(&custom(0, [&] {
        renderer->freeAfterDraw(block);
        renderer->releaseAfterDraw(new testing::TrackedRef(&destroyed, "drawing"));
        waitingInFrame = renderer->getRetiredCount();
    }));
    commands.push_back(std::make_unique<QuadCommand>());
    auto* reader = static_cast<QuadCommand*>(commands.back().get());
    reader->init(0, white, spriteState, BlendFunc::DISABLE, block, 1, Mat4::IDENTITY);
    renderer->addCommand(reader);
    EXPECT_EQ(destroyed, std::vector<std::string>{"idle"});

    renderer->render();
    EXPECT_EQ(waitingInFrame, 3u);
    EXPECT_TRUE(pixelNear(readPixel(310, 310), {0, 255, 0, 255}, 1));
    // All held items are let go when the frame ends, in the order they were handed over.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"idle", "queued", "drawing"}));
    EXPECT_EQ(renderer->getRetiredCount(), 0u);
    EXPECT_FALSE(renderer->hasCommandsInFlight());
}

INSTANTIATE_TEST_SUITE_P(Paths, RendererTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Plain") : std::string("VAO");
                         });

// A 100x100 rectangle is visible only if it overlaps the 960x640 window. At x = -99 it reaches x =
// 1 and is visible. At x = -100 it ends exactly on the edge and is not; the same holds for x = 960
// and y = 640.
TEST(RendererVisibilityTest, OnlyRectanglesTouchingTheWindowAreVisible) {
    Renderer renderer;
    Director* director = Director::getInstance();
    const Size saved = director->getWinSize();
    director->setWinSizeInPoints(Size(960, 640));
    struct Case {
        float x, y;
        bool visible;
    } cases[] = {
        {0, 0, true},       {-60, 0, true},      {-99, 0, true},  {-100, 0, false},
        {960, 0, false},    {959, 0, true},      {0, 640, false}, {0, -100, false},
        {400, 300, true},
    };
    for (const Case& c : cases) {
        Mat4 transform;
        Mat4::createTranslation(c.x, c.y, 0, &transform);
        EXPECT_EQ(renderer.checkVisibility(transform, Size(100, 100)), c.visible)
            << c.x << "," << c.y;
    }
    // A rotated rectangle is judged by its rotated extent: unrotated at -80
    // it overlaps the window, turned by 45 degrees about its corner it does not.
    Mat4 rotated;
    // Turned 45 degrees about its corner, the rectangle's rightmost point lies 70.7 to the right
    // of the corner. At -80 that is x = -9.3, fully left of the window.
    Mat4::createRotationZ(0.78539816f, &rotated);
    rotated.m[12] = -80;
    EXPECT_FALSE(renderer.checkVisibility(rotated, Size(100, 100)));
    // The window size is restored because the director instance is shared with the other tests.
    director->setWinSizeInPoints(saved);
}

} // namespace
} // namespace kiln
