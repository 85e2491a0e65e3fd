/*
 * Turns MeshData records into vertex and index buffers through MeshVertexData. It checks attribute
 * offsets, part ids and boxes, refusal of bad records, reference counts between vertex data and
 * parts, and when Mesh rebinds its draw command. Every test needs the GL context that SetUp
 * ensures.
 */
#include <gtest/gtest.h>

#include "3d/Mesh.h"
#include "3d/MeshVertexData.h"
#include "ModelFixtures.h"
#include "core/AutoreleasePool.h"
#include "core/Geometry.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/IndexBuffer.h"
#include "renderer/Texture2D.h"
#include "renderer/VertexBuffer.h"
#include "renderer/VertexData.h"
#include "support/GLTestContext.h"

namespace kiln {
namespace {

// Builds four vertices of eight floats, each starting with its vertex number, plus parts whose
// indices are 0, p+1 and 3. Ids and boxes are counted apart from parts so a caller can give fewer,
// and every box spans -9 to 9.
MeshData meshWithParts(size_t parts, size_t ids, size_t boxes) {
    MeshData mesh;
    // Byte sizes 12, 12 and 8 add up to the 32-byte vertex and give offsets 0, 12 and 24.
    mesh.attributes = {{3, GL_FLOAT, 0, 12}, {3, GL_FLOAT, 6, 12}, {2, GL_FLOAT, 2, 8}};
    for (int v = 0; v < 4; ++v) {
        mesh.vertices.insert(mesh.vertices.end(), {static_cast<float>(v), 0, 0, 0, 0, 1, 0, 0});
    }
    for (size_t p = 0; p < parts; ++p) {
        mesh.partIndices.push_back({0, static_cast<unsigned short>(p + 1), 3});
    }
    for (size_t i = 0; i < ids; ++i) {
        mesh.partIds.push_back("part" + std::to_string(i));
    }
    for (size_t b = 0; b < boxes; ++b) {
        mesh.partBoxes.push_back(AABB(Vec3(-9, -9, -9), Vec3(9, 9, 9)));
    }
    return mesh;
}

class MeshVertexDataTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::ensureGLContext()); }
};

TEST_F(MeshVertexDataTest, PartsTakeIdsAndBoxesFromTheRecord) {
    MeshVertexData* data = MeshVertexData::create(meshWithParts(3, 3, 3));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getSizePerVertex(), 32);
    EXPECT_EQ(data->getVertexBuffer()->getVertexNumber(), 4);
    const int offsets[] = {0, 12, 24};
    const int slots[] = {0, 6, 2};
    for (int i = 0; i < 3; ++i) {
        const VertexStreamAttribute* stream = data->getVertexData()->getStreamAttribute(slots[i]);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->_offset, offsets[i]);
    }
    ASSERT_EQ(data->getMeshIndexDataCount(), 3);
    MeshIndexData* second = data->getMeshIndexDataById("part1");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, data->getMeshIndexDataByIndex(1));
    EXPECT_EQ(second->getAABB()._max, Vec3(9, 9, 9));
    EXPECT_EQ(second->getIndexBuffer()->getIndexNumber(), 3);
    EXPECT_EQ(second->getMeshVertexData(), data);
    // Slot 6 is among the record's attributes; slot 7 is not.
    EXPECT_TRUE(data->hasVertexAttrib(6));
    EXPECT_FALSE(data->hasVertexAttrib(7));

    // Without ids the parts have empty ids; with fewer boxes than parts the
    // boxes come from the indices.
    MeshVertexData* old = MeshVertexData::create(meshWithParts(2, 0, 1));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->getMeshIndexDataById(""), old->getMeshIndexDataByIndex(0));
    // Part 1 has no box, so its box comes from indices 0, 2 and 3, whose positions reach x = 3.
    EXPECT_EQ(old->getMeshIndexDataByIndex(1)->getAABB()._max, Vec3(3, 0, 0));
}

TEST_F(MeshVertexDataTest, RecordsThatNameMissingVerticesAreRefused) {
    test3d::LogCapture log;
    MeshData broken = meshWithParts(1, 1, 1);
    // Index 4 names a fifth vertex when there are only four.
    broken.partIndices[0].push_back(4);
    EXPECT_EQ(MeshVertexData::create(broken), nullptr);
    MeshData empty = meshWithParts(1, 1, 1);
    empty.vertices.clear();
    EXPECT_EQ(MeshVertexData::create(empty), nullptr);
    EXPECT_GE(log.lines().size(), 2u);
    // An empty index list gives no part.
    MeshData hollow = meshWithParts(2, 2, 2);
    // With the first part's list emptied, only part1 remains, at index 0.
    hollow.partIndices[0].clear();
    MeshVertexData* data = MeshVertexData::create(hollow);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getMeshIndexDataCount(), 1);
    EXPECT_EQ(data->getMeshIndexDataByIndex(0)->getId(), "part1");
}

// The vertex data and its parts let go of each other: a part held by a mesh
// keeps the vertex buffer alive, and all of it is freed with the last holder.
TEST_F(MeshVertexDataTest, VertexDataAndPartsAreFreed) {
    MeshVertexData* data = MeshVertexData::create(meshWithParts(2, 2, 2));
    data->retain();
    MeshIndexData* part = data->getMeshIndexDataByIndex(0);
    part->retain();
    VertexBuffer* buffer = data->getVertexBuffer();
    buffer->retain();
    // Clearing the pool drops the autorelease references, so the counts show only real holders.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(data->getReferenceCount(), 1u);  // nothing else holds it
    EXPECT_EQ(part->getReferenceCount(), 2u);  // the vertex data and this test
    data->release();
    EXPECT_EQ(part->getReferenceCount(), 1u);
    // Releasing the vertex data frees it and clears the part's back pointer, while the part still
    // holds the buffer.
    EXPECT_EQ(part->getMeshVertexData(), nullptr);
    EXPECT_EQ(part->getVertexBuffer(), buffer);
    EXPECT_EQ(buffer->getReferenceCount(), 2u);  // the part and this test
    part->release();
    EXPECT_EQ(buffer->getReferenceCount(), 1u);
    buffer->release();
}

TEST_F(MeshVertexDataTest, MeshRebindsItsCommandOnlyWhenComplete) {
    MeshVertexData* data = MeshVertexData::create(meshWithParts(1, 1, 1));
    Mesh* mesh = Mesh::create("m", data->getMeshIndexDataByIndex(0));
    int callbacks = 0;
    mesh->setVisibleChangedCallback([&callbacks] { ++callbacks; });
    mesh->setVisible(true);
    mesh->setVisible(false);
    mesh->setVisible(false);
    // Only one of the three calls reaches the callback.
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(mesh->getIndexCount(), 3);
    EXPECT_EQ(mesh->getAABB()._max, Vec3(9, 9, 9));

    GLProgramState* state = GLProgramState::create(
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION_TEXTURE));
    mesh->setGLProgramState(state);
    EXPECT_EQ(mesh->getMeshCommand().getMaterialID(), 0u);  // no texture yet: no binding

    Texture2D* texture = new Texture2D();
    const unsigned char pixels[4] = {255, 255, 255, 255};
    texture->initWithData(pixels, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1));
    // With both a program and a texture set, the command gets a nonzero material id.
    mesh->setTexture(texture);
    const uint32_t bound = mesh->getMeshCommand().getMaterialID();
    EXPECT_NE(bound, 0u);
    mesh->setBlendFunc(mesh->getBlendFunc());
    // Setting the same blend keeps the id; a different blend changes it.
    EXPECT_EQ(mesh->getMeshCommand().getMaterialID(), bound);
    mesh->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_NE(mesh->getMeshCommand().getMaterialID(), bound);
    texture->release();
}

} // namespace
} // namespace kiln
