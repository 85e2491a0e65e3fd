/*
 * Checks the texture atlas: quad edits are read back through each quad's top-left x used as a
 * marker, alongside the dirty flag, resizing, the index layout and texture reference counts. A
 * second fixture draws through a live GL context and checks pixels. It runs twice, once with
 * vertex-array objects allowed and once forced onto plain attribute pointers, and resets that
 * switch afterwards. Quads are given in clip space, so each draw's result is checked by reading
 * single pixels.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GLCallCounter.h"
#include "core/Configuration.h"
#include "core/Geometry.h"
#include "core/Types.h"
#include "director/Director.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureTestSupport.h"
#include "support/GLTestContext.h"

namespace kiln {
namespace {

// A quad recognisable by its marker (the top-left x).
V3F_C4B_T2F_Quad marked(float marker) {
    // Zeroing every field first means marked(0) reads the same as an emptied slot, which is why
    // the empty-quad cases expect zeros beside quad 0.
    V3F_C4B_T2F_Quad quad;
    std::memset(static_cast<void*>(&quad), 0, sizeof(quad));
    quad.topLeft.position.x = marker;
    return quad;
}

// Reads only the first getTotalQuads() quads, so one comparison checks both the order and the
// count; slots past the total are never seen.
std::vector<float> markers(TextureAtlas* atlas) {
    std::vector<float> out;
    const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) {
        out.push_back(quads[i].topLeft.position.x);
    }
    return out;
}

// A rectangle in clip space with one colour and the whole texture.
V3F_C4B_T2F_Quad coloured(float x0, float y0, float x1, float y1, Color4B colour) {
    // The top edge sits at y1 with texture v = 0, and the bottom at y0 with v = 1, so the whole
    // texture spans the rectangle.
    V3F_C4B_T2F_Quad quad;
    quad.topLeft = {Vec3(x0, y1, 0.0f), colour, Tex2F(0.0f, 0.0f)};
    quad.bottomLeft = {Vec3(x0, y0, 0.0f), colour, Tex2F(0.0f, 1.0f)};
    quad.topRight = {Vec3(x1, y1, 0.0f), colour, Tex2F(1.0f, 0.0f)};
    quad.bottomRight = {Vec3(x1, y0, 0.0f), colour, Tex2F(1.0f, 1.0f)};
    return quad;
}

class TextureAtlasEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::prepareClipSpaceDrawing());
        atlas = new TextureAtlas();
        // A null texture is accepted for the edit tests; capacity 10 leaves room for the inserts
        // and for the growth case.
        ASSERT_TRUE(atlas->initWithTexture(nullptr, 10));
    }
    void TearDown() override { KILN_SAFE_RELEASE(atlas); }

    // Emptying the whole capacity first stops quads from an earlier case leaking into later reads.
    // The emptying leaves the total alone (the growth case reads zeros past 4), so the total comes
    // only from updateQuad.
    void fill(int count) {
        atlas->fillWithEmptyQuadsFromIndex(0, atlas->getCapacity());
        for (int i = 0; i < count; ++i) {
            V3F_C4B_T2F_Quad q = marked(static_cast<float>(i));
            atlas->updateQuad(&q, i);
        }
    }

    TextureAtlas* atlas = nullptr;
};

TEST_F(TextureAtlasEditTest, EditsRearrangeQuadsAsDocumented) {
    // Every case starts from markers 0..3. For example, moving a run back with
    // moveQuadsFromIndex(0, 2, 2) lifts quads 0 and 1 to index 2, giving {2, 3, 0, 1}. The
    // two-argument move copies the tail from 2 down to 1 and leaves the last slot as it was,
    // giving {0, 2, 3, 3}.
    const V3F_C4B_T2F_Quad n = marked(9.0f);
    const struct {
        const char* what;
        std::function<void(TextureAtlas*)> edit;
        std::vector<float> expected;
    } cases[] = {
        {"insert in the middle", [&](TextureAtlas* a) { a->insertQuad(&n, 1); }, {0, 9, 1, 2, 3}},
        {"insert at the end", [&](TextureAtlas* a) { a->insertQuad(&n, 4); }, {0, 1, 2, 3, 9}},
        {"remove one", [](TextureAtlas* a) { a->removeQuadAtIndex(1); }, {0, 2, 3}},
        {"remove the last", [](TextureAtlas* a) { a->removeQuadAtIndex(3); }, {0, 1, 2}},
        {"remove a run", [](TextureAtlas* a) { a->removeQuadsAtIndex(1, 2); }, {0, 3}},
        {"move one to the front", [](TextureAtlas* a) { a->moveQuadsFromIndex(3, 1, 0); }, {3, 0, 1, 2}},
        {"move one to the back", [](TextureAtlas* a) { a->moveQuadsFromIndex(0, 1, 3); }, {1, 2, 3, 0}},
        {"move a run back", [](TextureAtlas* a) { a->moveQuadsFromIndex(0, 2, 2); }, {2, 3, 0, 1}},
        {"move to the same place", [](TextureAtlas* a) { a->moveQuadsFromIndex(1, 2, 1); }, {0, 1, 2, 3}},
        {"move the tail as a block", [](TextureAtlas* a) { a->moveQuadsFromIndex(2, 1); }, {0, 2, 3, 3}},
        {"empty quads", [](TextureAtlas* a) { a->fillWithEmptyQuadsFromIndex(1, 2); }, {0, 0, 0, 3}},
        {"grow the count only", [](TextureAtlas* a) { a->increaseTotalQuadsWith(2); }, {0, 1, 2, 3, 0, 0}},
        {"remove all", [](TextureAtlas* a) { a->removeAllQuads(); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting the total and refilling before each case keeps the cases independent of their
        // order.
        atlas->removeAllQuads();
        fill(4);
        c.edit(atlas);
        EXPECT_EQ(markers(atlas), c.expected);
    }
}

TEST_F(TextureAtlasEditTest, UpdateBeyondTheTotalExtendsIt) {
    V3F_C4B_T2F_Quad q = marked(5.0f);
    // With the total at 0, writing slot 9 raises the total to index + 1 = 10; the slots in between
    // are the emptied ones from SetUp.
    atlas->updateQuad(&q, 9);
    EXPECT_EQ(atlas->getTotalQuads(), 10);
    EXPECT_EQ(atlas->getQuads()[9].topLeft.position.x, 5.0f);
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 10>");
}

TEST_F(TextureAtlasEditTest, DirtyFlagFollowsEditsButNotEveryHelper) {
    fill(2);
    // Drawing uploads the quads and clears the flag, so each case below starts clean.
    atlas->drawQuads();
    ASSERT_FALSE(atlas->isDirty());

    // getQuads counts as an edit because callers may write through the returned pointer. Removing
    // all quads, the block move and emptying quads leave the flag as it was.
    const struct {
        const char* what;
        std::function<void(TextureAtlas*)> edit;
        bool dirty;
    } cases[] = {
        {"getQuads", [](TextureAtlas* a) { a->getQuads(); }, true},
        {"remove all", [](TextureAtlas* a) { a->removeAllQuads(); }, false},
        {"block move", [](TextureAtlas* a) { a->moveQuadsFromIndex(1, 0); }, false},
        {"empty quads", [](TextureAtlas* a) { a->fillWithEmptyQuadsFromIndex(0, 1); }, false},
        {"remove one", [](TextureAtlas* a) { a->removeQuadAtIndex(0); }, true},
    };
    for (const auto& c : cases) {
        atlas->setDirty(false);
        fill(2);
        // fill's updateQuad calls set the flag, so it is cleared again just before the edit under
        // test.
        atlas->setDirty(false);
        c.edit(atlas);
        EXPECT_EQ(atlas->isDirty(), c.dirty) << c.what;
    }
}

TEST_F(TextureAtlasEditTest, ResizingKeepsTheFrontAndZeroesNewSlots) {
    fill(5);
    // Shrinking below the total cuts the total to the new capacity and keeps the front quads, 0
    // and 1.
    ASSERT_TRUE(atlas->resizeCapacity(2));
    EXPECT_EQ(atlas->getCapacity(), 2);
    EXPECT_EQ(markers(atlas), (std::vector<float>{0, 1}));
    ASSERT_TRUE(atlas->resizeCapacity(6));
    atlas->increaseTotalQuadsWith(4);
    EXPECT_EQ(markers(atlas), (std::vector<float>{0, 1, 0, 0, 0, 0}));
    // The index buffer covers the new capacity.
    const GLushort* indices = atlas->getIndices();
    // Quad i's six indices start at 6 * i and use vertices from 4 * i; for quad 5 these are 20
    // first and 20 + 1 = 21 last.
    EXPECT_EQ(indices[5 * 6 + 0], 20);
    EXPECT_EQ(indices[5 * 6 + 5], 21);
    // Resizing to the current capacity still reports success.
    EXPECT_TRUE(atlas->resizeCapacity(6));
}

TEST(TextureAtlas, EmptyAtlasGrowsLaterAndUsesTheIndexLayout) {
    ASSERT_TRUE(test::prepareClipSpaceDrawing());
    TextureAtlas* atlas = new TextureAtlas();
    // A zero capacity is a valid start; the index buffer is built once capacity arrives.
    ASSERT_TRUE(atlas->initWithTexture(nullptr, 0));
    EXPECT_EQ(atlas->getCapacity(), 0);
    ASSERT_TRUE(atlas->resizeCapacity(3));
    // Each quad i uses vertices 4i..4i+3 as two triangles, (4i, 4i+1, 4i+2) and (4i+3, 4i+2,
    // 4i+1).
    const GLushort expected[] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9};
    EXPECT_EQ(std::memcmp(atlas->getIndices(), expected, sizeof(expected)), 0);
    atlas->release();
}

TEST(TextureAtlas, TextureSetterRetainsTheNewOne) {
    ASSERT_TRUE(test::prepareClipSpaceDrawing());
    Texture2D* first = new Texture2D();
    Texture2D* second = new Texture2D();
    TextureAtlas* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(first, 1));
    // The count of 2 is the test's own reference plus the atlas's retain.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    atlas->setTexture(second);
    // setTexture drops the old texture and retains the new one; releasing the atlas then releases
    // the texture it holds.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);
    atlas->release();
    EXPECT_EQ(second->getReferenceCount(), 1u);
    first->release();
    second->release();
}

// Drawing, once through vertex-array objects and once through plain
// attribute pointers.
class TextureAtlasDrawTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::prepareClipSpaceDrawing());
        // true forces the plain attribute-pointer path whatever the driver supports.
        glext::setForcePlainPath(GetParam());
        // A single white texel leaves the vertex colours to decide the drawn colour in the pixel
        // checks.
        const unsigned char white[] = {255, 255, 255, 255};
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1,
                                          Size(1.0f, 1.0f)));
        atlas = new TextureAtlas();
        ASSERT_TRUE(atlas->initWithTexture(texture, 4));
        // The quads are given in clip space, and the pixel checks rely on this program drawing
        // them there.
        program = GLProgramCache::getInstance()->getGLProgram(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(program, nullptr);
        renderer = Director::getInstance()->getRenderer();
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override {
        KILN_SAFE_RELEASE(atlas);
        KILN_SAFE_RELEASE(texture);
        // Clearing the switch keeps later tests from inheriting the forced path.
        glext::setForcePlainPath(false);
    }

    // Binding the program and its built-in uniforms must come before drawNumberOfQuads, which
    // draws count quads from start.
    void draw(ssize_t count, ssize_t start) {
        glClear(GL_COLOR_BUFFER_BIT);
        program->use();
        program->setUniformsForBuiltins();
        atlas->drawNumberOfQuads(count, start);
    }

    Texture2D* texture = nullptr;
    TextureAtlas* atlas = nullptr;
    GLProgram* program = nullptr;
    Renderer* renderer = nullptr;
};

TEST_P(TextureAtlasDrawTest, ChoosesThePathTheDriverAndSwitchAllow) {
    const bool vaoAvailable =
        glext::supportsVAO() && Configuration::getInstance()->supportsShareableVAO();
    // When forced, the atlas must not make a vertex-array object at all, so its id stays 0.
    if (GetParam()) {
        EXPECT_FALSE(atlas->usesVAO());
        EXPECT_EQ(atlas->getVAO(), 0u);
    } else {
        // This machine's driver offers the extension, so both paths run here.
        EXPECT_TRUE(vaoAvailable);
        EXPECT_EQ(atlas->usesVAO(), vaoAvailable);
    }
    // Both paths need the vertex and index buffers.
    EXPECT_NE(atlas->getVertexBuffer(), 0u);
    EXPECT_NE(atlas->getIndexBuffer(), 0u);
}

TEST_P(TextureAtlasDrawTest, DrawsAllQuadsInOneCallAndRunsFromAnOffset) {
    V3F_C4B_T2F_Quad left = coloured(-1.0f, -1.0f, 0.0f, 1.0f, Color4B(255, 0, 0, 255));
    V3F_C4B_T2F_Quad right = coloured(0.0f, -1.0f, 1.0f, 1.0f, Color4B(0, 0, 255, 255));
    atlas->updateQuad(&left, 0);
    atlas->updateQuad(&right, 1);

    renderer->clearDrawStats();
    // Two quads at six indices each give the 12 vertices, sent in a single batch.
    draw(atlas->getTotalQuads(), 0);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 12);
    // The surface is 960 by 640 pixels, so x 240 lies in the red left half and x 720 in the blue
    // right half.
    EXPECT_TRUE(test::pixelNear(test::readPixel(240, 320), {255, 0, 0, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(720, 320), {0, 0, 255, 255}));
    EXPECT_FALSE(atlas->isDirty());

    // Only the second quad: the index buffer is entered at quad 1.
    draw(1, 1);
    // With only quad 1 drawn, the left half keeps the cleared colour.
    EXPECT_TRUE(test::pixelNear(test::readPixel(240, 320), {0, 0, 0, 0}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(720, 320), {0, 0, 255, 255}));
}

TEST_P(TextureAtlasDrawTest, ChangesThroughTheQuadPointerReachTheNextDraw) {
    V3F_C4B_T2F_Quad whole = coloured(-1.0f, -1.0f, 1.0f, 1.0f, Color4B(255, 0, 0, 255));
    atlas->updateQuad(&whole, 0);
    draw(1, 0);
    ASSERT_TRUE(test::pixelNear(test::readPixel(480, 320), {255, 0, 0, 255}));

    // getQuads marks the atlas dirty, so colours written through this pointer are uploaded by the
    // next draw.
    V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    for (V3F_C4B_T2F* v : {&quads[0].topLeft, &quads[0].bottomLeft, &quads[0].topRight,
                           &quads[0].bottomRight}) {
        v->color = Color4B(0, 255, 0, 255);
    }
    draw(1, 0);
    EXPECT_TRUE(test::pixelNear(test::readPixel(480, 320), {0, 255, 0, 255}));

    // Inserting in front moves the quad within the buffer.
    V3F_C4B_T2F_Quad corner = coloured(-1.0f, -1.0f, -0.5f, -0.5f, Color4B(255, 255, 0, 255));
    // Inserting at 0 shifts the full-screen quad to index 1; quads are drawn in index order, so
    // the later one covers the corner.
    atlas->insertQuad(&corner, 0);
    draw(atlas->getTotalQuads(), 0);
    EXPECT_TRUE(test::pixelNear(test::readPixel(480, 320), {0, 255, 0, 255}));
    // The later quad is drawn over the corner.
    EXPECT_TRUE(test::pixelNear(test::readPixel(10, 10), {0, 255, 0, 255}));
    // Drawing just quad 0 shows the yellow corner, which covers pixels 0..240 by 0..160.
    draw(1, 0);
    EXPECT_TRUE(test::pixelNear(test::readPixel(10, 10), {255, 255, 0, 255}));
}

// An atlas whose quads change before every draw (a label whose text
// changes each frame) writes them into the storage it sized with its
// capacity: no draw specifies the buffer anew, and each shows its own quads.
TEST_P(TextureAtlasDrawTest, ChangedQuadsAreWrittenInPlace) {
    const Color4B colours[] = {Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255),
                               Color4B(0, 0, 255, 255)};
    // The counter is reset after SetUp, so buffer creation by the atlas is not counted; only
    // uploads made by the draws below are.
    test::GLCalls& calls = test::glCallsReset();
    for (int frame = 0; frame < 30; ++frame) {
        // Cycling three colours makes every frame differ from the one before, so a stale upload
        // would fail the pixel check.
        const Color4B colour = colours[frame % 3];
        V3F_C4B_T2F_Quad whole = coloured(-1.0f, -1.0f, 1.0f, 1.0f, colour);
        atlas->updateQuad(&whole, 0);
        ASSERT_TRUE(atlas->isDirty());
        draw(1, 0);
        ASSERT_TRUE(test::pixelNear(test::readPixel(480, 320), {colour.r, colour.g, colour.b, 255}))
            << "frame " << frame;
    }
    EXPECT_EQ(calls.bufferData, 0);
}

TEST_P(TextureAtlasDrawTest, NothingToDrawMeansNoCall) {
    V3F_C4B_T2F_Quad whole = coloured(-1.0f, -1.0f, 1.0f, 1.0f, Color4B(255, 0, 0, 255));
    atlas->updateQuad(&whole, 0);
    renderer->clearDrawStats();
    // Both a zero count and an atlas with no quads must issue no draw, so the batch count stays 0
    // and the surface stays clear.
    draw(0, 0);
    atlas->removeAllQuads();
    glClear(GL_COLOR_BUFFER_BIT);
    atlas->drawQuads();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_TRUE(test::pixelNear(test::readPixel(480, 320), {0, 0, 0, 0}));
}

TEST_P(TextureAtlasDrawTest, ResizedAtlasStillDraws) {
    // Growing from 4 to 8 rebuilds the buffers, and drawing must still use the larger ones.
    ASSERT_TRUE(atlas->resizeCapacity(8));
    for (int i = 0; i < 8; ++i) {
        // Each strip is a quarter of clip width, 120 pixels, so strip i is sampled at its middle,
        // 60 + 120 * i, with red 30 * i.
        const float x0 = -1.0f + 0.25f * static_cast<float>(i);
        V3F_C4B_T2F_Quad strip = coloured(x0, -1.0f, x0 + 0.25f, 1.0f,
                                          Color4B(static_cast<uint8_t>(30 * i), 0, 0, 255));
        atlas->updateQuad(&strip, i);
    }
    draw(atlas->getTotalQuads(), 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(test::pixelNear(test::readPixel(60 + 120 * i, 320),
                                    {static_cast<uint8_t>(30 * i), 0, 0, 255}))
            << "strip " << i;
    }
}

// 16-bit indices reach 16,384 quads: larger atlases draw block by block, so
// quads past the first block land where they belong.
TEST_P(TextureAtlasDrawTest, QuadsPastTheSixteenBitRangeDrawInBlocks) {
    // 16384 quads use 65536 vertices, the full range of a 16-bit index.
    const ssize_t block = 16384;
    ASSERT_TRUE(atlas->resizeCapacity(2 * block + 10));
    V3F_C4B_T2F_Quad empty;
    std::memset(static_cast<void*>(&empty), 0, sizeof(empty));
    // Writing the last slot raises the total to 2 * block + 10; the other slots stay zeroed and
    // draw nothing visible.
    atlas->updateQuad(&empty, 2 * block + 9);
    V3F_C4B_T2F_Quad red = coloured(-1.0f, -1.0f, -0.5f, -0.5f, Color4B(255, 0, 0, 255));
    V3F_C4B_T2F_Quad blue = coloured(0.5f, 0.5f, 1.0f, 1.0f, Color4B(0, 0, 255, 255));
    V3F_C4B_T2F_Quad green = coloured(0.5f, -1.0f, 1.0f, -0.5f, Color4B(0, 255, 0, 255));
    atlas->updateQuad(&red, 5);
    atlas->updateQuad(&blue, block + 5);
    atlas->updateQuad(&green, 2 * block + 3);
    // Quad block + 5 restarts its indices at block boundaries, so its first index is 4 * 5 = 20.
    EXPECT_EQ(atlas->getIndices()[6 * (block + 5)], 20) << "indices restart at each block";

    draw(atlas->getTotalQuads(), 0);
    EXPECT_TRUE(test::pixelNear(test::readPixel(50, 50), {255, 0, 0, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(900, 600), {0, 0, 255, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(900, 50), {0, 255, 0, 255}));

    // A run across a block boundary, then one inside the first block again.
    draw(10, block - 2);
    EXPECT_TRUE(test::pixelNear(test::readPixel(50, 50), {0, 0, 0, 0}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(900, 600), {0, 0, 255, 255}));
    draw(1, 5);
    EXPECT_TRUE(test::pixelNear(test::readPixel(50, 50), {255, 0, 0, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(900, 600), {0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(BothPaths, TextureAtlasDrawTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The names label the runs: false lets vertex-array objects be used,
                             // true forces the plain path.
                             return info.param ? std::string("Plain") : std::string("VertexArrayObject");
                         });

} // namespace
} // namespace kiln
