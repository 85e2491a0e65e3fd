#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLCallCounter.h"
#include "RenderTestSupport.h"
#include "core/math/Mat4.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/TrianglesCommand.h"
#include "support/GLTestContext.h"

namespace kiln {
namespace {

using test::Pixel;
using test::pixelNear;
using test::readPixel;

// Quad vertices are written straight into the GL buffer where the driver
// allows it, and the buffer keeps its size between batches: successive
// frames of very different sizes, and commands that draw on their own in the
// middle of a batch, must still see every quad in place.
class RendererStreamingTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::prepareRenderTest());
        glext::setForcePlainPath(GetParam());
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();
        white = test::whiteTexture();
        state = GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(state, nullptr);
    }

    void TearDown() override {
        renderer.reset();
        GL::deleteTexture(white);
        glext::setForcePlainPath(false);
        GL::enableVertexAttribs(0);
        GL::invalidateStateCache();
    }

    void queueQuads(std::vector<V3F_C4B_T2F_Quad> quads) {
        quadStore.push_back(std::make_unique<std::vector<V3F_C4B_T2F_Quad>>(std::move(quads)));
        auto command = std::make_unique<QuadCommand>();
        command->init(0, white, state, BlendFunc::DISABLE, quadStore.back()->data(),
                      static_cast<ssize_t>(quadStore.back()->size()), Mat4::IDENTITY);
        renderer->addCommand(command.get());
        commands.push_back(std::move(command));
    }

    // `count` vertices of one-pixel triangles (three per triangle).
    void queueTriangles(int count) {
        auto vertices = std::make_unique<std::vector<V3F_C4B_T2F>>(static_cast<size_t>(count));
        auto indices = std::make_unique<std::vector<unsigned short>>(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            V3F_C4B_T2F& vertex = (*vertices)[static_cast<size_t>(i)];
            vertex.position = Vec3(static_cast<float>(i % 3 == 1), static_cast<float>(i % 3 == 2), 0);
            vertex.color = Color4B(0, 255, 0, 255);
            (*indices)[static_cast<size_t>(i)] = static_cast<unsigned short>(i);
        }
        TrianglesCommand::Triangles triangles;
        triangles.verts = vertices->data();
        triangles.indices = indices->data();
        triangles.vertCount = count;
        triangles.indexCount = count;
        auto command = std::make_unique<TrianglesCommand>();
        command->init(0, white, state, BlendFunc::DISABLE, triangles, Mat4::IDENTITY);
        renderer->addCommand(command.get());
        commands.push_back(std::move(command));
        triangleVertices.push_back(std::move(vertices));
        triangleIndices.push_back(std::move(indices));
    }

    void queueCustom(std::function<void()> callback) {
        auto command = std::make_unique<CustomCommand>();
        command->init(0);
        command->func = std::move(callback);
        renderer->addCommand(command.get());
        commands.push_back(std::move(command));
    }

    void renderFrame() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->render();
        commands.clear();
        quadStore.clear();
        triangleVertices.clear();
        triangleIndices.clear();
    }

    std::unique_ptr<Renderer> renderer;
    GLuint white = 0;
    GLProgramState* state = nullptr;
    std::vector<std::unique_ptr<std::vector<V3F_C4B_T2F_Quad>>> quadStore;
    std::vector<std::unique_ptr<RenderCommand>> commands;
    std::vector<std::unique_ptr<std::vector<V3F_C4B_T2F>>> triangleVertices;
    std::vector<std::unique_ptr<std::vector<unsigned short>>> triangleIndices;
};

TEST_P(RendererStreamingTest, FramesOfChangingSizeDrawEveryQuad) {
    const Pixel red{255, 0, 0, 255};
    const Pixel green{0, 255, 0, 255};
    const Pixel blue{0, 0, 255, 255};
    const Pixel black{0, 0, 0, 255};

    // Two batches: the last quad of the first and the last of the second
    // are the visible ones.
    std::vector<V3F_C4B_T2F_Quad> many(17000,
                                       test::makeQuad(0, 0, 1, 1, Color4B(0, 255, 0, 255)));
    many[Renderer::MAX_QUADS_PER_BATCH - 1] =
        test::makeQuad(200, 100, 20, 20, Color4B(0, 0, 255, 255));
    many.back() = test::makeQuad(100, 100, 20, 20, Color4B(255, 0, 0, 255));
    for (size_t first = 0; first < many.size(); first += 1000) {
        queueQuads(std::vector<V3F_C4B_T2F_Quad>(
            many.begin() + static_cast<std::ptrdiff_t>(first),
            many.begin() + static_cast<std::ptrdiff_t>(std::min(first + 1000, many.size()))));
    }
    renderer->clearDrawStats();
    renderFrame();
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    EXPECT_TRUE(pixelNear(readPixel(110, 110), red));
    EXPECT_TRUE(pixelNear(readPixel(210, 110), blue));

    // A much smaller frame after it: only its own quad shows.
    queueQuads({test::makeQuad(300, 100, 20, 20, Color4B(0, 255, 0, 255))});
    renderFrame();
    EXPECT_TRUE(pixelNear(readPixel(310, 110), green));
    EXPECT_TRUE(pixelNear(readPixel(110, 110), black));
    EXPECT_TRUE(pixelNear(readPixel(210, 110), black));

    // A command drawing on its own in the middle sees the quads queued
    // before it already drawn, and the quads after it are drawn too.
    Pixel seenByCustom{};
    queueQuads({test::makeQuad(400, 100, 20, 20, Color4B(255, 0, 0, 255))});
    queueCustom([&seenByCustom] { seenByCustom = readPixel(410, 110); });
    queueQuads({test::makeQuad(500, 100, 20, 20, Color4B(0, 0, 255, 255))});
    renderFrame();
    EXPECT_TRUE(pixelNear(seenByCustom, red));
    EXPECT_TRUE(pixelNear(readPixel(410, 110), red));
    EXPECT_TRUE(pixelNear(readPixel(510, 110), blue));
}

// A frame of several full batches is handed to the driver batch by batch (a
// software rasteriser holds every triangle drawn since its last flush), and
// the flushes neither lose quads nor change the order in which they cover
// each other. Frames below the flush size are left to the frame's own flush.
TEST_P(RendererStreamingTest, LargeFramesAreFlushedBetweenBatchesAndDrawnInOrder) {
    const Pixel red{255, 0, 0, 255};
    const Pixel green{0, 255, 0, 255};
    const Pixel blue{0, 0, 255, 255};
    const Pixel white{255, 255, 255, 255};
    const Pixel black{0, 0, 0, 255};
    constexpr size_t kBatch = Renderer::MAX_QUADS_PER_BATCH;

    // Three full batches and part of a fourth, queued as sprites are (a
    // command per quad). Most quads are a pixel in the corner; the last quad
    // of each batch marks it, and two later batches cover the first one's
    // marker in turn, so the last colour there is the fourth batch's.
    std::vector<V3F_C4B_T2F_Quad> quads(3 * kBatch + 848,
                                        test::makeQuad(0, 0, 1, 1, Color4B(0, 255, 0, 255)));
    quads[kBatch - 1] = test::makeQuad(100, 100, 40, 40, Color4B(255, 0, 0, 255));
    quads[2 * kBatch - 1] = test::makeQuad(200, 100, 20, 20, Color4B(0, 0, 255, 255));
    quads[2 * kBatch] = test::makeQuad(100, 100, 20, 20, Color4B(0, 0, 255, 255));
    quads[3 * kBatch - 1] = test::makeQuad(300, 100, 20, 20, Color4B(255, 255, 255, 255));
    quads[3 * kBatch] = test::makeQuad(100, 100, 10, 10, Color4B(255, 255, 255, 255));
    quads.back() = test::makeQuad(400, 100, 20, 20, Color4B(0, 255, 0, 255));
    for (const V3F_C4B_T2F_Quad& quad : quads) {
        queueQuads({quad});
    }
    test::GLCalls& calls = test::glCallsReset();
    renderer->clearDrawStats();
    renderFrame();
    EXPECT_EQ(renderer->getDrawnBatches(), 4);
    EXPECT_EQ(renderer->getDrawnVertices(), static_cast<ssize_t>(quads.size()) * 6);
    // After each full batch; the rest is flushed with the frame.
    EXPECT_EQ(calls.flush, 3);
    EXPECT_TRUE(pixelNear(readPixel(105, 105), white));
    EXPECT_TRUE(pixelNear(readPixel(115, 115), blue));
    EXPECT_TRUE(pixelNear(readPixel(130, 130), red));
    EXPECT_TRUE(pixelNear(readPixel(210, 110), blue));
    EXPECT_TRUE(pixelNear(readPixel(310, 110), white));
    EXPECT_TRUE(pixelNear(readPixel(410, 110), green));
    EXPECT_TRUE(pixelNear(readPixel(500, 110), black));

    // A frame of a few thousand quads, split by commands that draw on their
    // own, is not flushed by the renderer: the count starts again each frame
    // (with the 848 quads left from the frame before it would reach a flush).
    for (int run = 0; run < 3; ++run) {
        queueQuads(std::vector<V3F_C4B_T2F_Quad>(
            1100, test::makeQuad(0, 0, 1, 1, Color4B(0, 255, 0, 255))));
        queueCustom([] {});
    }
    test::glCallsReset();
    renderFrame();
    EXPECT_EQ(calls.draws.size(), 3u);
    EXPECT_EQ(calls.flush, 0);
}

// Triangle batches count towards the flush like quad batches, and the count
// runs on across the two kinds within a frame.
TEST_P(RendererStreamingTest, TrianglesAndQuadsCountTowardsOneFlush) {
    struct Case {
        const char* name;
        std::vector<int> quads;      // quads of a quad command, queued first
        std::vector<int> triangles;  // vertices of each triangles command
        int flushes;
    } cases[] = {
        {"one batch of triangles over the size", {}, {10002, 10002}, 1},
        {"triangles under the size", {}, {10002}, 0},
        {"quads then triangles", {3000}, {6000}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int quads : c.quads) {
            queueQuads(std::vector<V3F_C4B_T2F_Quad>(
                static_cast<size_t>(quads), test::makeQuad(0, 0, 1, 1, Color4B(0, 255, 0, 255))));
        }
        for (int vertices : c.triangles) {
            queueTriangles(vertices);
        }
        test::GLCalls& calls = test::glCallsReset();
        renderFrame();
        EXPECT_EQ(calls.draws.size(), (c.quads.empty() ? 0u : 1u) + 1u);
        EXPECT_EQ(calls.flush, c.flushes);
    }
}

// The streamed vertex and index buffers keep their storage from frame to
// frame: a steady scene, with its quads split into several batches by a
// triangles command and a command that draws on its own, re-specifies no
// buffer once its first frames have sized them, whether its frames are of one
// size or alternate between two; every frame still draws all of its quads.
TEST_P(RendererStreamingTest, SteadyFramesKeepTheirBufferStorage) {
    const Pixel red{255, 0, 0, 255};
    const Pixel blue{0, 0, 255, 255};
    const Pixel green{0, 255, 0, 255};
    auto queueFrame = [this](size_t emitters) {
        // Emitters of 1,000 one-pixel quads, the last of each frame marked.
        for (size_t i = 0; i < emitters; ++i) {
            std::vector<V3F_C4B_T2F_Quad> quads(1000, test::makeQuad(0, 0, 1, 1, Color4B(0, 255, 0, 255)));
            if (i + 1 == emitters) {
                quads.back() = test::makeQuad(100, 100, 20, 20, Color4B(255, 0, 0, 255));
            }
            queueQuads(std::move(quads));
        }
        queueTriangles(300);
        queueCustom([] {});
        queueQuads({test::makeQuad(200, 100, 20, 20, Color4B(0, 0, 255, 255))});
    };
    struct Case {
        const char* name;
        std::vector<size_t> emitters;  // per frame, repeated
    } cases[] = {
        {"frames of one size", {10}},
        {"frames alternating between two sizes", {10, 2}},
        {"a frame of a full batch now and then", {3, 3, 3, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first frames size the buffers (each of the ring's buffers
        // grows to the largest batch it carries).
        for (int frame = 0; frame < 8; ++frame) {
            queueFrame(c.emitters[static_cast<size_t>(frame) % c.emitters.size()]);
            renderFrame();
        }
        test::GLCalls& calls = test::glCallsReset();
        for (int frame = 0; frame < 60; ++frame) {
            queueFrame(c.emitters[static_cast<size_t>(frame) % c.emitters.size()]);
            renderFrame();
            ASSERT_TRUE(pixelNear(readPixel(110, 110), red)) << "frame " << frame;
            ASSERT_TRUE(pixelNear(readPixel(210, 110), blue)) << "frame " << frame;
            ASSERT_TRUE(pixelNear(readPixel(0, 0), green)) << "frame " << frame;
        }
        // Three or more batches a frame were written in place: none of them
        // asked for new storage.
        EXPECT_EQ(calls.bufferData, 0);
        EXPECT_GE(calls.draws.size(), 60u * 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RendererStreamingTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Plain") : std::string("VertexArrayObjects");
                         });

} // namespace
} // namespace kiln
