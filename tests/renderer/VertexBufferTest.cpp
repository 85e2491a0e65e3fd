/*
 * Tests vertex buffers, index buffers, vertex data streams and primitives against a live GL
 * context set up for clip-space drawing. Shadow copies let a test read back the exact bytes an
 * update sent to GL, and the draw tests read pixels to see which triangles were drawn. Objects
 * made with create() are autoreleased and held only by the current pool, which TearDown clears.
 * The reference-count checks rely on this: a freshly created object counts 1, and each holder adds
 * one.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/AutoreleasePool.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/IndexBuffer.h"
#include "renderer/Primitive.h"
#include "renderer/VertexBuffer.h"
#include "renderer/VertexData.h"
#include "renderer/TextureTestSupport.h"
#include "support/GLTestContext.h"

namespace kiln {
namespace {

class VertexBufferTest : public ::testing::Test {
protected:
    // An ASSERT in SetUp stops the test body from running when no GL context can be made current.
    void SetUp() override { ASSERT_TRUE(test::prepareClipSpaceDrawing()); }
    // The shadow-copy switches are set through static calls, so they are turned off here to keep
    // them from carrying into later tests. Clearing the pool releases every object the test got
    // from create().
    void TearDown() override {
        VertexBuffer::enableShadowCopy(false);
        IndexBuffer::enableShadowCopy(false);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

// Zero or negative sizes and null vertex data make create return nullptr rather than an empty
// object.
TEST_F(VertexBufferTest, CreationRefusesEmptySizes) {
    EXPECT_EQ(VertexBuffer::create(0, 10), nullptr);
    EXPECT_EQ(VertexBuffer::create(24, 0), nullptr);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 0), nullptr);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, -2), nullptr);
    EXPECT_EQ(Primitive::create(nullptr, nullptr, GL_TRIANGLES), nullptr);

    VertexBuffer* vb = VertexBuffer::create(24, 4);
    ASSERT_NE(vb, nullptr);
    EXPECT_NE(vb->getVBO(), 0u);
    EXPECT_EQ(vb->getSizePerVertex(), 24);

    // A 32-bit index takes 4 bytes, so 6 indices give 4 * 6 = 24 bytes; GL's own size for the
    // buffer object is checked against that below.
    IndexBuffer* ib = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 6);
    ASSERT_NE(ib, nullptr);
    EXPECT_EQ(ib->getSizePerIndex(), 4);
    EXPECT_EQ(ib->getSize(), 24);
    EXPECT_EQ(ib->getIndexNumber(), 6);
    GLint size = 0;
    // The buffer is bound only to query its size, then unbound so later draws find no element
    // buffer bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->getVBO());
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    EXPECT_EQ(size, 24);
}

TEST_F(VertexBufferTest, UpdatesAreClampedToTheBuffer) {
    // The CPU copy records exactly the bytes each update sends to GL.
    VertexBuffer::enableShadowCopy(true);
    // The buffer holds 4 vertices of 24 bytes (96 bytes). An update is clipped to the buffer: "cut
    // at the end" asks for 6 vertices from vertex 2, but only vertices 2 and 3 fit, so 2 are
    // written. A negative begin is moved to 0. A begin of 4 equals the vertex count, so nothing
    // fits and the call returns false.
    const struct {
        const char* what;
        int count;
        int begin;
        bool result;
        int firstVertex;  // written range, in vertices
        int written;
    } cases[] = {
        {"fits", 2, 1, true, 1, 2},
        {"cut at the end", 6, 2, true, 2, 2},
        {"negative begin starts at 0", 1, -3, true, 0, 1},
        {"begin at the end writes nothing", 1, 4, false, 0, 0},
        {"no vertices", 0, 0, false, 0, 0},
    };
    // Source bytes run 1 + i % 250, so none is 0 and a written byte can't be mistaken for an
    // untouched zero in the copy.
    std::vector<unsigned char> source(6 * 24);
    for (size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<unsigned char>(1 + i % 250);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VertexBuffer* vb = VertexBuffer::create(24, 4);
        ASSERT_NE(vb, nullptr);
        EXPECT_EQ(vb->updateVertices(source.data(), c.count, c.begin), c.result);
        const std::vector<unsigned char>& copy = vb->getShadowCopy();
        ASSERT_EQ(copy.size(), 96u);
        // Only the first byte of each vertex is compared. Vertex v in range holds source vertex v
        // - firstVertex; for "fits", vertex 2 should hold source[24] = 25.
        for (int v = 0; v < 4; ++v) {
            const bool inRange = v >= c.firstVertex && v < c.firstVertex + c.written;
            const unsigned char expected =
                inRange ? source[static_cast<size_t>((v - c.firstVertex) * 24)] : 0;
            EXPECT_EQ(copy[static_cast<size_t>(v * 24)], expected) << "vertex " << v;
        }
    }
    VertexBuffer* vb = VertexBuffer::create(24, 4);
    EXPECT_FALSE(vb->updateVertices(nullptr, 1, 0));

    // A 16-bit buffer of 4 indices is 8 bytes. Writing 3 indices from index 2 is cut to 2 indices,
    // at byte offsets 4 and 6; the test reads the first byte of each. A begin of 4 is past the
    // last index, so that update fails.
    IndexBuffer::enableShadowCopy(true);
    IndexBuffer* ib = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 4);
    const uint16_t indices[] = {7, 8, 9};
    EXPECT_TRUE(ib->updateIndices(indices, 3, 2));
    const std::vector<unsigned char>& copy = ib->getShadowCopy();
    ASSERT_EQ(copy.size(), 8u);
    EXPECT_EQ(copy[4], 7);
    EXPECT_EQ(copy[6], 8);
    EXPECT_FALSE(ib->updateIndices(indices, 1, 4));
    EXPECT_FALSE(ib->updateIndices(nullptr, 1, 0));
}

// setStream keys each stream by its semantic, the second attribute argument. Giving b semantic 2
// replaces a, so a's count falls from 2 back to its pool reference and the stream count stays 1.
// The first argument is the offset, which reads back as 4.
TEST_F(VertexBufferTest, StreamsReplaceBySemanticAndBindInAscendingOrder) {
    VertexBuffer* a = VertexBuffer::create(12, 3);
    VertexBuffer* b = VertexBuffer::create(12, 3);
    VertexBuffer* c = VertexBuffer::create(8, 3);
    VertexData* data = VertexData::create();
    ASSERT_TRUE(a && b && c && data);

    EXPECT_FALSE(data->setStream(nullptr, VertexStreamAttribute(0, 2, GL_FLOAT, 2)));
    ASSERT_TRUE(data->setStream(a, VertexStreamAttribute(0, 2, GL_FLOAT, 2)));
    EXPECT_EQ(a->getReferenceCount(), 2u);
    ASSERT_TRUE(data->setStream(b, VertexStreamAttribute(4, 2, GL_FLOAT, 2)));
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(data->getVertexStreamCount(), 1);
    EXPECT_EQ(data->getStreamBuffer(2), b);
    EXPECT_EQ(data->getStreamAttribute(2)->_offset, 4);
    ASSERT_TRUE(data->setStream(c, VertexStreamAttribute(0, 0, GL_FLOAT, 2)));
    EXPECT_TRUE(data->hasVertexAttrib(0));
    EXPECT_FALSE(data->hasVertexAttrib(1));

    // Location 1 is switched on through the state cache, so use() has to turn it off because no
    // stream has that semantic.
    GL::enableVertexAttribs(1u << 1);  // a stale attribute that use() must switch off
    data->use();
    // Each stride is the buffer's size per vertex: 8 for c and 12 for b. Buffer and stride aren't
    // checked for the disabled location.
    const struct {
        GLuint location;
        GLint enabled;
        GLuint buffer;
        GLint stride;
    } expected[] = {{0, GL_TRUE, c->getVBO(), 8}, {1, GL_FALSE, 0, -1}, {2, GL_TRUE, b->getVBO(), 12}};
    for (const auto& e : expected) {
        GLint enabled = -1;
        glGetVertexAttribiv(e.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, e.enabled) << "location " << e.location;
        if (!e.enabled) {
            continue;
        }
        GLint buffer = 0;
        GLint stride = 0;
        glGetVertexAttribiv(e.location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        glGetVertexAttribiv(e.location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        EXPECT_EQ(static_cast<GLuint>(buffer), e.buffer);
        EXPECT_EQ(stride, e.stride);
    }
    // The last stream bound (semantic 2) stays bound.
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), b->getVBO());
    // Both resets put the GL state back so later tests start with no array buffer bound and no
    // attributes enabled.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(0);
}

// Two triangles, a green one over the bottom-left corner and a red one over
// the bottom-right corner, as position (2 floats) and colour (4 bytes)
// streams in separate buffers.
struct TwoTriangles {
    // The first triangle spans (-1,-1), (0,-1), (-1,1) and the second (0,-1), (1,-1), (1,1).
    // Positions are 8 bytes per vertex and colours 4 bytes, normalized by the final true. Both
    // buffers come from create() and stay alive through the retain that setStream adds.
    VertexData* data = nullptr;
    VertexBuffer* positions = nullptr;

    TwoTriangles() {
        const float xy[] = {-1, -1, 0, -1, -1, 1, 0, -1, 1, -1, 1, 1};
        positions = VertexBuffer::create(8, 6);
        positions->updateVertices(xy, 6, 0);
        const uint8_t rgba[] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255,
                                255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
        VertexBuffer* colours = VertexBuffer::create(4, 6);
        colours->updateVertices(rgba, 6, 0);
        data = VertexData::create();
        data->setStream(positions, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 2));
        data->setStream(colours, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_COLOR,
                                                        GL_UNSIGNED_BYTE, 4, true));
    }
};

// The program applies no matrix, so positions reach the screen as clip coordinates. The ASSERT
// only returns from this helper, not from the calling test.
void useColourProgram() {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
    ASSERT_NE(program, nullptr);
    program->use();
    program->setUniformsForBuiltins();
}

TEST_F(VertexBufferTest, PrimitiveDrawsARangeOfVerticesOrIndices) {
    TwoTriangles scene;
    useColourProgram();
    // Both index buffers hold 0 to 5 in order, so an indexed range picks the same vertices as the
    // array range: start 3 with count 3 draws only the red triangle. In the 960 by 640 viewport,
    // pixel (20,20) falls under the green triangle and (940,100) under the red one.
    const struct {
        const char* what;
        bool indexed;
        IndexBuffer::IndexType type;
        int start;
        int count;
        bool left;
        bool right;
    } cases[] = {
        {"arrays, all", false, IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 0, 6, true, true},
        {"arrays, second triangle", false, IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 3, 3, false, true},
        {"16-bit indices from 3", true, IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 3, 3, false, true},
        {"32-bit indices from 3", true, IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 3, 3, false, true},
        {"32-bit indices, first", true, IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 0, 3, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IndexBuffer* indices = nullptr;
        if (c.indexed) {
            indices = IndexBuffer::create(c.type, 6);
            if (c.type == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16) {
                const uint16_t values[] = {0, 1, 2, 3, 4, 5};
                indices->updateIndices(values, 6, 0);
            } else {
                const uint32_t values[] = {0, 1, 2, 3, 4, 5};
                indices->updateIndices(values, 6, 0);
            }
        }
        Primitive* primitive = Primitive::create(scene.data, indices, GL_TRIANGLES);
        ASSERT_NE(primitive, nullptr);
        primitive->setStart(c.start);
        primitive->setCount(c.count);
        // Clearing before each draw keeps pixels from an earlier case from passing a later check.
        glClear(GL_COLOR_BUFFER_BIT);
        primitive->draw();
        const test::Pixel none = {0, 0, 0, 0};
        EXPECT_TRUE(test::pixelNear(test::readPixel(20, 20), c.left ? test::Pixel{0, 255, 0, 255} : none));
        EXPECT_TRUE(test::pixelNear(test::readPixel(940, 100), c.right ? test::Pixel{255, 0, 0, 255} : none));
        // After draw() both the element and array buffer bindings have to be back at 0.
        GLint bound = -1;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
    }
    GL::enableVertexAttribs(0);
}

// A new Primitive reports GL_POINTS until it is initialised. init fails when the vertex data is
// null. A successful init retains its data and indices, which is why both counts reach 2. A second
// init releases the first pair and takes the new one, here with no indices. The final release
// removes the primitive's hold on other, leaving only the pool's reference.
TEST_F(VertexBufferTest, PrimitiveHoldsItsDataAndReplacesItOnInit) {
    TwoTriangles scene;
    VertexData* other = VertexData::create();
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 3);
    Primitive* primitive = new Primitive();
    EXPECT_EQ(primitive->getType(), static_cast<int>(GL_POINTS));
    EXPECT_FALSE(primitive->init(nullptr, indices, GL_LINES));
    ASSERT_TRUE(primitive->init(scene.data, indices, GL_LINES));
    EXPECT_EQ(scene.data->getReferenceCount(), 2u);
    EXPECT_EQ(indices->getReferenceCount(), 2u);
    ASSERT_TRUE(primitive->init(other, nullptr, GL_TRIANGLES));
    EXPECT_EQ(scene.data->getReferenceCount(), 1u);
    EXPECT_EQ(indices->getReferenceCount(), 1u);
    EXPECT_EQ(primitive->getIndexData(), nullptr);
    EXPECT_EQ(primitive->getType(), static_cast<int>(GL_TRIANGLES));
    primitive->release();
    EXPECT_EQ(other->getReferenceCount(), 1u);
}

// new plus init gives an object outside the pool, so this single release is the last reference,
// and the GL name has to stop being a buffer.
TEST_F(VertexBufferTest, LastReferenceDeletesTheBufferObject) {
    VertexBuffer* vb = new VertexBuffer();
    ASSERT_TRUE(vb->init(4, 4));
    const GLuint name = vb->getVBO();
    ASSERT_TRUE(glIsBuffer(name));
    vb->release();
    EXPECT_FALSE(glIsBuffer(name));
}

} // namespace
} // namespace kiln
