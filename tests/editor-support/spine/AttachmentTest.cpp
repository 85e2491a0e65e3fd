/*
 * Checks the spine attachment code: region and mesh UVs and corners, world vertices of plain and
 * skinned meshes, skin lookup, the atlas attachment loader and the allocation hooks. Each test
 * fills attachment fields by hand, calls the function under test and compares the arrays it
 * writes. TwoBones supplies bones whose world matrices are written directly, so world vertices
 * depend only on those numbers and on the skeleton's x and y. The allocation test removes its
 * malloc hook before asserting.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SpineTestSupport.h"
#include "editor-support/spine/Atlas.h"
#include "editor-support/spine/AtlasAttachmentLoader.h"
#include "editor-support/spine/Extension.h"
#include "editor-support/spine/MeshAttachment.h"
#include "editor-support/spine/RegionAttachment.h"
#include "editor-support/spine/Skeleton.h"
#include "editor-support/spine/SkinnedMeshAttachment.h"

namespace spine {
namespace {

// Copies count values into a vector so that EXPECT_EQ compares and prints whole arrays.
std::vector<float> floats(const float* values, int count) { return std::vector<float>(values, values + count); }

// A skeleton of two bones (no slots), posed by hand.
struct TwoBones {
    // The data also has one slot, s, on bone a, which the mesh tests read as slots[0].
    TwoBones() : data(test::readSkeleton(R"({"bones":[{"name":"a"},{"name":"b"}],
        "slots":[{"name":"s","bone":"a"}]})")) {
        skeleton = spSkeleton_create(data);
    }
    ~TwoBones() {
        spSkeleton_dispose(skeleton);
        spSkeletonData_dispose(data);
    }
    TwoBones(const TwoBones&) = delete;
    TwoBones& operator=(const TwoBones&) = delete;

    // A bone at (x, y) scaled by (sx, sy), unrotated.
    void place(int index, float x, float y, float sx, float sy) {
        // Writes the world transform with no world update, so a local point (px, py) lands at (px
        // * sx + x, py * sy + y); place(0, 5, 6, 2, 3) takes (114, -24) to (233, -66) before the
        // skeleton offset.
        spBone* bone = skeleton->bones[index];
        bone->worldX = x;
        bone->worldY = y;
        bone->m00 = sx;
        bone->m01 = 0;
        bone->m10 = 0;
        bone->m11 = sy;
    }

    spSkeletonData* data;
    spSkeleton* skeleton;
};

TEST(AttachmentTest, RegionCornersAndUVs) {
    spRegionAttachment* region = spRegionAttachment_create("r");
    // Unrotated, the corners come out as (u, v2), (u, v), (u2, v), (u2, v2); rotated, they start
    // at (u2, v2) and go on to (u, v2), (u, v), (u2, v).
    spRegionAttachment_setUVs(region, 0, 0, 1, 1, 0);
    EXPECT_EQ(floats(region->uvs, 8), (std::vector<float>{0, 1, 0, 0, 1, 0, 1, 1}));
    spRegionAttachment_setUVs(region, 0.25f, 0.5f, 0.75f, 1, 1);
    EXPECT_EQ(floats(region->uvs, 8), (std::vector<float>{0.75f, 1, 0.25f, 1, 0.25f, 0.5f, 0.75f, 0.5f}));

    region->width = region->height = 32;
    region->regionWidth = region->regionHeight = 32;
    region->regionOriginalWidth = region->regionOriginalHeight = 32;
    // With nothing stripped and a scale of 1 the image is centred on the attachment origin, each
    // corner 16 away from it.
    spRegionAttachment_updateOffset(region);
    EXPECT_EQ(floats(region->offset, 8), (std::vector<float>{-16, -16, -16, 16, 16, 16, 16, -16}));

    // Stripped pixels: 4 from the left and 2 from the bottom of a 32 by 32
    // image packed as 20 by 24, drawn 64 wide, moved and turned a quarter.
    region->width = 64;
    // Offsets and packed sizes are in image pixels and are scaled by width over original width,
    // here 64 / 32 = 2, while the height scale stays 1.
    region->regionOffsetX = 4;
    region->regionOffsetY = 2;
    region->regionWidth = 20;
    region->regionHeight = 24;
    region->x = 100;
    region->rotation = 90;
    spRegionAttachment_updateOffset(region);
    // Unrotated the corners would be x -32+8 .. -24+40 and y -16+2 .. -14+24.
    const float expected[8] = {100 + 14, -24, 100 - 10, -24, 100 - 10, 16, 100 + 14, 16};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(region->offset[i], expected[i], 1e-4) << i;
    }

    TwoBones bones;
    bones.place(0, 5, 6, 2, 3);
    // The skeleton position is added after the bone transform.
    bones.skeleton->x = 1000;
    bones.skeleton->y = 2000;
    float world[8];
    spRegionAttachment_computeWorldVertices(region, bones.skeleton->bones[0], world);
    EXPECT_NEAR(world[0], 114 * 2 + 5 + 1000, 1e-3);
    EXPECT_NEAR(world[1], -24 * 3 + 6 + 2000, 1e-3);
    spAttachment_dispose(region);
}

TEST(AttachmentTest, MeshUVsAndDeformedVertices) {
    spMeshAttachment* mesh = spMeshAttachment_create("m");
    const float setup[] = {0, 0, 10, 0, 10, 10};
    const float regionUVs[] = {0, 0, 1, 0, 0.5f, 1};
    mesh->verticesCount = 6;
    mesh->vertices = SP_CALLOC(float, 6);
    mesh->regionUVs = SP_CALLOC(float, 6);
    std::memcpy(mesh->vertices, setup, sizeof(setup));
    std::memcpy(mesh->regionUVs, regionUVs, sizeof(regionUVs));
    mesh->regionU = 0.5f;
    mesh->regionV = 0;
    mesh->regionU2 = 1;
    mesh->regionV2 = 0.25f;
    // Unrotated, each region UV is mapped into the rectangle of regionU..regionU2 and
    // regionV..regionV2: (0.5, 1) becomes (0.5 + 0.5 * 0.5, 0 + 1 * 0.25) = (0.75, 0.25).
    spMeshAttachment_updateUVs(mesh);
    EXPECT_EQ(floats(mesh->uvs, 6), (std::vector<float>{0.5f, 0, 1, 0, 0.75f, 0.25f}));
    mesh->regionRotate = 1;
    // Rotated, u follows the region y and v runs back from regionV2 with x: (0.5, 1) becomes (0.5
    // + 1 * 0.5, 0.25 - 0.5 * 0.25) = (1, 0.125).
    spMeshAttachment_updateUVs(mesh);
    EXPECT_EQ(floats(mesh->uvs, 6), (std::vector<float>{0.5f, 0.25f, 0.5f, 0, 1, 0.125f}));

    TwoBones bones;
    bones.place(0, 1, 2, 2, 1);
    spSlot* slot = bones.skeleton->slots[0];
    float world[6];
    // Bone 0 at (1, 2) scaled (2, 1) maps the setup vertex (10, 10) to (21, 12).
    spMeshAttachment_computeWorldVertices(mesh, slot, world);
    EXPECT_EQ(floats(world, 6), (std::vector<float>{1, 2, 21, 2, 21, 12}));

    // Deformed vertices are used only when there are exactly as many.
    const float deformed[] = {1, 1, 2, 2, 3, 3, 4, 4};
    slot->attachmentVertices = SP_CALLOC(float, 8);
    slot->attachmentVerticesCapacity = 8;
    std::memcpy(slot->attachmentVertices, deformed, sizeof(deformed));
    // A count of 6 equals verticesCount, so the first six deformed values replace the setup
    // vertices: (3, 3) maps to (7, 5).
    slot->attachmentVerticesCount = 6;
    spMeshAttachment_computeWorldVertices(mesh, slot, world);
    EXPECT_EQ(floats(world, 6), (std::vector<float>{3, 3, 5, 4, 7, 5}));
    // A count of 8 no longer matches, so the setup vertices come back although the buffer holds
    // eight values.
    slot->attachmentVerticesCount = 8;
    spMeshAttachment_computeWorldVertices(mesh, slot, world);
    EXPECT_EQ(floats(world, 6), (std::vector<float>{1, 2, 21, 2, 21, 12}));
    spAttachment_dispose(mesh);
}

TEST(AttachmentTest, SkinnedMeshWeighsItsBones) {
    spSkinnedMeshAttachment* mesh = spSkinnedMeshAttachment_create("w");
    // Vertex 0 on bone 0 alone; vertex 1 half on each bone.
    const int boneList[] = {1, 0, 2, 0, 1};
    const float weights[] = {1, 2, 1, 4, 0, 0.5f, 6, 0, 0.5f};
    mesh->bonesCount = 5;
    mesh->bones = SP_CALLOC(int, 5);
    std::memcpy(mesh->bones, boneList, sizeof(boneList));
    mesh->weightsCount = 9;
    mesh->weights = SP_CALLOC(float, 9);
    std::memcpy(mesh->weights, weights, sizeof(weights));
    mesh->uvsCount = 4;

    TwoBones bones;
    bones.place(0, 10, 0, 1, 1);
    bones.place(1, 0, 100, 2, 2);
    bones.skeleton->x = 1;
    spSlot* slot = bones.skeleton->slots[0];
    float world[4];
    spSkinnedMeshAttachment_computeWorldVertices(mesh, slot, world);
    // (1 + 10, 2); half of (4 + 10, 0) and half of (12, 100).
    EXPECT_EQ(floats(world, 4), (std::vector<float>{12, 2, 14, 50}));

    // Deformation offsets move each (vertex, bone) pair in its bone's space.
    slot->attachmentVertices = SP_CALLOC(float, 6);
    slot->attachmentVerticesCapacity = 6;
    slot->attachmentVerticesCount = 6;
    // Offsets run two floats per pair, so index 4 is the x of the third pair: (6 + 2) * 2 = 16,
    // half of it 8 instead of 6, so vertex 1 moves from x 14 to 16.
    slot->attachmentVertices[4] = 2;  // the pair of vertex 1 on bone 1
    spSkinnedMeshAttachment_computeWorldVertices(mesh, slot, world);
    EXPECT_EQ(floats(world, 4), (std::vector<float>{12, 2, 16, 50}));
    spAttachment_dispose(mesh);
}

// Lookups match slot index and name exactly, case included, and a second add under one key makes
// the later attachment the one returned.
TEST(AttachmentTest, SkinsFindTheLatestEntryByExactKey) {
    spSkin* skin = spSkin_create("s");
    spAttachment* first = spBoundingBoxAttachment_create("first");
    spAttachment* second = spBoundingBoxAttachment_create("second");
    spSkin_addAttachment(skin, 2, "key", first);
    spSkin_addAttachment(skin, 2, "key", second);
    EXPECT_EQ(spSkin_getAttachment(skin, 2, "key"), second);
    EXPECT_EQ(spSkin_getAttachment(skin, 2, "Key"), nullptr);
    EXPECT_EQ(spSkin_getAttachment(skin, 1, "key"), nullptr);
    spSkin_dispose(skin);  // disposes both attachments
}

TEST(AttachmentTest, AtlasLoaderBindsRegionsAndReportsMisses) {
    // The atlas is built from empty text and then given the one hand-made region the loader
    // searches by name.
    spAtlas* atlas = spAtlas_create("", 0, "", nullptr);
    spAtlasRegion* region = spAtlasRegion_create();
    region->name = SP_COPY_TEXT("img");
    region->u = 0.1f;
    region->v = 0.2f;
    region->u2 = 0.3f;
    region->v2 = 0.4f;
    region->rotate = 1;
    region->offsetX = 3;
    region->width = 7;
    region->origHeight = 9;
    atlas->regions = region;

    spAtlasAttachmentLoader* loader = spAtlasAttachmentLoader_create(atlas);
    auto* attachment = static_cast<spRegionAttachment*>(
        spAttachmentLoader_newAttachment(loader, nullptr, SP_ATTACHMENT_REGION, "name", "img"));
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->rendererObject, region);
    // With rotate set the first UV pair is (u2, v2), the same corner order setUVs gives a rotated
    // region.
    EXPECT_EQ(floats(attachment->uvs, 2), (std::vector<float>{0.3f, 0.4f})) << "rotated corner order";
    EXPECT_EQ(attachment->regionOffsetX, 3);
    EXPECT_EQ(attachment->regionWidth, 7);
    EXPECT_EQ(attachment->regionOriginalHeight, 9);
    spAttachment_dispose(attachment);

    auto* mesh = static_cast<spSkinnedMeshAttachment*>(
        spAttachmentLoader_newAttachment(loader, nullptr, SP_ATTACHMENT_SKINNED_MESH, "m", "img"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_FLOAT_EQ(mesh->regionU2, 0.3f);
    EXPECT_EQ(mesh->regionRotate, 1);
    spAttachment_dispose(mesh);

    // A missing region gives null, with a fixed prefix in error1 and the region name in error2.
    EXPECT_EQ(spAttachmentLoader_newAttachment(loader, nullptr, SP_ATTACHMENT_MESH, "m", "other"), nullptr);
    EXPECT_STREQ(loader->error1, "Region not found: ");
    EXPECT_STREQ(loader->error2, "other");
    spAttachment* box = spAttachmentLoader_newAttachment(loader, nullptr, SP_ATTACHMENT_BOUNDING_BOX, "b", "none");
    ASSERT_NE(box, nullptr) << "a bounding box needs no region";
    EXPECT_EQ(loader->error1, nullptr) << "each request clears the last error";
    spAttachment_dispose(box);
    // A type value outside the loader's cases gives null, with the number written as text in
    // error2.
    EXPECT_EQ(spAttachmentLoader_newAttachment(loader, nullptr, static_cast<spAttachmentType>(7), "x", "img"),
              nullptr);
    EXPECT_STREQ(loader->error1, "Unknown attachment type: ");
    EXPECT_STREQ(loader->error2, "7");
    spAttachmentLoader_dispose(loader);
    spAtlas_dispose(atlas);
}

struct Allocation {
    size_t size;
    std::string file;
    int line;
};
std::vector<Allocation> s_allocations;

// Records each request's size and call site, then returns memory from std::malloc.
void* recordingMalloc(size_t size, const char* file, int line) {
    s_allocations.push_back({size, file, line});
    return std::malloc(size);
}

TEST(AttachmentTest, EveryAllocationGoesThroughTheHooks) {
    _setDebugMalloc(recordingMalloc);
    spAttachment* box = spBoundingBoxAttachment_create("box");
    float* zeros = SP_CALLOC(float, 4);
    // Removing the hook before any ASSERT keeps an early return from leaving it installed for
    // later tests.
    _setDebugMalloc(nullptr);
    ASSERT_GE(s_allocations.size(), 3u) << "the attachment, its name and the array";
    EXPECT_NE(s_allocations[0].file.find("Attachment.cpp"), std::string::npos);
    EXPECT_GT(s_allocations[0].line, 0);
    EXPECT_EQ(s_allocations.back().size, 4 * sizeof(float));
    EXPECT_EQ(floats(zeros, 4), (std::vector<float>{0, 0, 0, 0}));
    // SIZE_MAX / 2 times 4 overflows size_t, and _calloc returns null for it.
    EXPECT_EQ(_calloc(SIZE_MAX / 2, 4, __FILE__, __LINE__), nullptr) << "a size that does not fit";
    SP_FREE(zeros);
    spAttachment_dispose(box);
}

} // namespace
} // namespace spine
