/*
 * Builds binary models byte by byte with the fixture writers and checks how Bundle3D loads them.
 * loadBytes destroys the singleton before every load, so each case starts with no remembered path
 * and can reuse one file name. The tests cover each binary version's layouts, the checks load
 * makes on the name, magic and reference table, bounds on counts and indices, empty ids, the
 * oldest mesh layout, skins rooted at a node bone, box computation and the name tables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/Bundle3D.h"
#include "ModelFixtures.h"

namespace kiln {
namespace {

using test3d::ByteWriter;
using test3d::C3bSection;
using test3d::TempFolder;

// Fixture that loads byte vectors as files inside one temporary folder per test.
class Bundle3DTest : public ::testing::Test {
protected:
    void TearDown() override { Bundle3D::destroyInstance(); }

    // Writes the bytes under name and returns the loaded singleton, or null on failure. Destroying
    // the singleton first matters because loading the path loaded last reads nothing. Without it,
    // reusing model.c3b would keep the previous file's data.
    Bundle3D* loadBytes(const std::vector<uint8_t>& bytes, const std::string& name = "model.c3b") {
        const std::string path = folder.file(name);
        test3d::writeBytes(path, bytes);
        Bundle3D::destroyInstance();
        Bundle3D* bundle = Bundle3D::getInstance();
        return bundle->load(path) ? bundle : nullptr;
    }

    TempFolder folder;
};

// Every binary version loads into the records its layouts give.
TEST_F(Bundle3DTest, EveryBinaryVersionLoadsItsLayouts) {
    // partIds stays empty before 0.3. vertexFloatCount is 52 only for 0.1 and 0.2, while partCount
    // and attributeCount are set only from 0.3 on.
    struct Case {
        uint8_t major, minor;
        const char* version;
        size_t parts;
        std::vector<std::string> partIds;
        int vertexFloatCount, partCount, attributeCount;
        std::vector<int> slots;
        std::vector<std::string> textures;  // file names below the folder, in material order
        std::string firstMaterialId;
        bool nodesFromSkin;
        const char* firstAnimation;  // what an empty request gives
        size_t walkScaleKeys;        // keys without flags carry every channel
    };
    // 0.3 and 0.4 differ only in walk's scale key count. 0.10 keeps 0.4's records but puts walk
    // first, and its version string reads "0.10", so the minor number prints as decimal 10.
    const Case cases[] = {
        {0, 1, "0.1", 1, {}, 52, 0, 0, {0, 2, 7, 8}, {"skin.png"}, "", true, "walk", 2},
        {0, 2, "0.2", 1, {}, 52, 0, 0, {0, 2, 7, 8}, {"skin.png", "other.png"}, "", true, "walk", 2},
        {0, 3, "0.3", 2, {"body", "head"}, 0, 2, 4, {0, 2, 7, 8}, {"skin.png", "alpha.png"}, "mat", false, "idle", 2},
        {0, 4, "0.4", 2, {"body", "head"}, 0, 2, 4, {0, 2, 7, 8}, {"skin.png", "alpha.png"}, "mat", false, "idle", 1},
        {0, 10, "0.10", 2, {"body", "head"}, 0, 2, 4, {0, 2, 7, 8}, {"skin.png", "alpha.png"}, "mat", false, "walk", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Bundle3D* bundle = loadBytes(test3d::sampleC3b(c.major, c.minor));
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->getVersion(), c.version);

        MeshDatas meshes;
        ASSERT_TRUE(bundle->loadMeshDatas(meshes));
        ASSERT_EQ(meshes.meshes.size(), 1u);
        const MeshData& mesh = *meshes.meshes[0];
        // Every version gives 52 floats, even where vertexFloatCount stays 0.
        EXPECT_EQ(mesh.vertices.size(), 52u);
        EXPECT_EQ(mesh.partIndices.size(), c.parts);
        EXPECT_EQ(mesh.partBoxes.size(), c.parts);
        EXPECT_EQ(mesh.partIds, c.partIds);
        EXPECT_EQ(mesh.vertexFloatCount, c.vertexFloatCount);
        EXPECT_EQ(mesh.partCount, c.partCount);
        EXPECT_EQ(mesh.attributeCount, c.attributeCount);
        std::vector<int> slots;
        for (const MeshVertexAttrib& a : mesh.attributes) {
            slots.push_back(a.attribute);
            // Every attribute is a float with a byte size four times its float count, e.g. size 3
            // gives 12 bytes.
            EXPECT_EQ(a.sizeInBytes, a.size * 4);
            EXPECT_EQ(a.type, static_cast<GLenum>(GL_FLOAT));
        }
        EXPECT_EQ(slots, c.slots);
        // Part boxes come from the positions of each part's indices.
        EXPECT_EQ(mesh.partBoxes[0]._min, Vec3(-1, -1, 0));
        EXPECT_EQ(mesh.partBoxes[0]._max, Vec3(1, 1, 0));
        if (c.parts == 2) {
            // The second part reaches z 0.5, so the boxes of the two parts differ.
            EXPECT_EQ(mesh.partBoxes[1]._max, Vec3(1, 1, 0.5f));
        }

        MaterialDatas materials;
        ASSERT_TRUE(bundle->loadMaterials(materials));
        ASSERT_FALSE(materials.materials.empty());
        EXPECT_EQ(materials.materials[0].id, c.firstMaterialId);
        std::vector<std::string> names;
        for (const NMaterialData& m : materials.materials) {
            for (const NTextureData& t : m.textures) {
                // Textures are gathered across all materials here, in material order.
                names.push_back(t.filename.substr(folder.path().size() + 1));
            }
        }
        EXPECT_EQ(names, c.textures);

        NodeDatas nodes;
        ASSERT_TRUE(bundle->loadNodes(nodes));
        ASSERT_EQ(nodes.skeleton.size(), 1u);
        const NodeData& root = *nodes.skeleton[0];
        EXPECT_EQ(root.id, "root");
        ASSERT_EQ(root.children.size(), 1u);
        EXPECT_EQ(root.children[0]->id, "arm");
        EXPECT_EQ(root.children[0]->transform, test3d::sampleModel().armPose);
        ASSERT_EQ(nodes.nodes.size(), 1u);
        const NodeData& model = *nodes.nodes[0];
        ASSERT_FALSE(model.modelParts.empty());
        // Skins line up with their bones: one inverse bind pose per bone name.
        const ModelData& part = *model.modelParts[0];
        EXPECT_EQ(part.bones, (std::vector<std::string>{"root", "arm"}));
        ASSERT_EQ(part.inverseBindPoses.size(), 2u);
        EXPECT_EQ(part.inverseBindPoses[1], test3d::sampleModel().armInverseBind);
        // Versions that build nodes from the skin leave the model node and its part without ids.
        // The others read model, body and mat from the node section.
        if (c.nodesFromSkin) {
            EXPECT_EQ(model.id, "");
            EXPECT_EQ(part.meshPartId, "");
        } else {
            EXPECT_EQ(model.id, "model");
            EXPECT_EQ(part.meshPartId, "body");
            EXPECT_EQ(part.materialId, "mat");
        }

        Animation3DData animation;
        ASSERT_TRUE(bundle->loadAnimationData("walk", &animation));
        EXPECT_FLOAT_EQ(animation.totalTime, 2.0f);
        ASSERT_EQ(animation.rotationKeys.count("arm"), 1u);
        EXPECT_EQ(animation.rotationKeys["arm"].size(), 2u);
        EXPECT_EQ(animation.translationKeys["arm"].size(), 2u);
        EXPECT_EQ(animation.scaleKeys["arm"].size(), c.walkScaleKeys);
        // The second translation key falls at 1.0 of walk's 2.0 seconds.
        EXPECT_FLOAT_EQ(animation.translationKeys["arm"][1].time, 1.0f);
        EXPECT_EQ(animation.translationKeys["arm"][1].value, Vec3(3, 0, 0));
        EXPECT_FLOAT_EQ(animation.rotationKeys["arm"][1].value.z, 0.70710678f);

        Animation3DData first;
        ASSERT_TRUE(bundle->loadAnimationData("", &first));
        // The bone checked depends on which animation comes first: idle animates root, and walk
        // animates arm.
        EXPECT_EQ(first.rotationKeys.count(std::string(c.firstAnimation) == "idle" ? "root" : "arm"), 1u);
        EXPECT_FALSE(bundle->loadAnimationData("run", &first));
        // A failed lookup leaves first without the rotation keys the earlier request put there.
        EXPECT_TRUE(first.rotationKeys.empty());
    }
}

// Each case is loaded under its own file name. Every failure must leave getPath empty and log at
// least one line.
TEST_F(Bundle3DTest, LoadChecksTheNameTheMagicAndTheReferenceTable) {
    const std::vector<uint8_t> good = test3d::sampleC3b(0, 3);
    std::vector<uint8_t> badMagic = good;
    // Overwrites byte 3, which the case label names as the magic's zero byte.
    badMagic[3] = 'X';
    // A file whose only reference table entry has an empty id.
    const std::vector<uint8_t> emptyId = test3d::buildC3b(0, 3, {{"", test3d::kMeshes, {}}});
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* name;
        bool loads;
    };
    const Case cases[] = {
        {"upper-case ending", good, "MODEL.C3B", true},
        {"unknown ending", good, "model.bin", false},
        {"too short a name", good, "c3b", false},
        {"magic without zero byte", badMagic, "model.c3b", false},
        {"reference without id", emptyId, "model.c3b", false},
        {"empty file", {}, "model.c3b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test3d::LogCapture log;
        EXPECT_EQ(loadBytes(c.bytes, c.name) != nullptr, c.loads);
        if (!c.loads) {
            EXPECT_EQ(Bundle3D::getInstance()->getPath(), "");
            EXPECT_GT(log.lines().size(), 0u);
        }
    }
    // A missing file fails too.
    Bundle3D::destroyInstance();
    EXPECT_FALSE(Bundle3D::getInstance()->load(folder.file("missing.c3b")));
}

// Loads a file, empties it, then loads the same path again. The second load still succeeds and the
// mesh stays readable, which shows the file was not read again.
TEST_F(Bundle3DTest, LoadingThePathLoadedLastReadsNothing) {
    const std::string path = folder.file("model.c3b");
    test3d::writeBytes(path, test3d::sampleC3b(0, 3));
    Bundle3D* bundle = Bundle3D::getInstance();
    ASSERT_TRUE(bundle->load(path));
    // Zero bytes on their own fail load, as the empty-file case shows.
    test3d::writeBytes(path, {});
    EXPECT_TRUE(bundle->load(path));
    MeshDatas meshes;
    EXPECT_TRUE(bundle->loadMeshDatas(meshes));
}

// Counts are checked against the bytes that follow, before they allocate or
// read; partial elements and unreadable counts fail.
TEST_F(Bundle3DTest, CountsAndIndicesMustFitTheFile) {
    // Builds a mesh section: one mesh, an attribute count with at most four position attributes
    // written, and a float count with at most six floats written. An optional part count follows,
    // then part p with three indices 0, 1 and index. Writing fewer elements than a count claims
    // lets that count outrun the bytes that follow.
    auto meshSection = [](uint32_t attributes, uint32_t floats, uint32_t partCountField,
                          uint16_t index, bool withPartCount) {
        ByteWriter w;
        w.u32(1).u32(attributes);
        for (uint32_t i = 0; i < attributes && i < 4; ++i) {
            w.u32(3).str("GL_FLOAT").str("VERTEX_ATTRIB_POSITION");
        }
        w.u32(floats);
        // Six floats are two three-float vertices, so index 1 is the last valid one and 2 points
        // past the end.
        for (uint32_t i = 0; i < 6 && i < floats; ++i) w.f32(1);
        if (withPartCount) {
            w.u32(partCountField).str("p").u32(3).u16(0).u16(1).u16(index);
        }
        return w.bytes();
    };
    struct Case {
        const char* label;
        std::vector<uint8_t> body;
        bool loads;
    };
    // Each huge count claims far more elements than the section holds.
    const Case cases[] = {
        {"well formed", meshSection(1, 6, 1, 1, true), true},
        {"huge attribute count", meshSection(0x40000000, 6, 1, 1, true), false},
        {"huge float count", meshSection(1, 0x3FFFFFFF, 1, 1, true), false},
        {"huge part count", meshSection(1, 6, 0x7FFFFFFF, 1, true), false},
        {"no part count", meshSection(1, 6, 1, 1, false), false},
        {"index past the vertices", meshSection(1, 6, 1, 2, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bundle3D* bundle = loadBytes(test3d::buildC3b(0, 3, {{"m", test3d::kMeshes, c.body}}));
        ASSERT_NE(bundle, nullptr);
        MeshDatas meshes;
        test3d::LogCapture log;
        EXPECT_EQ(bundle->loadMeshDatas(meshes), c.loads);
        // Loading logs exactly when it fails; the well formed case logs nothing.
        EXPECT_EQ(log.lines().size() > 0, !c.loads);
    }
    // A partial trailing index (one byte of two) fails the load.
    std::vector<uint8_t> body = meshSection(1, 6, 1, 1, true);
    // Dropping the last byte leaves half of the final u16 index.
    body.pop_back();
    Bundle3D* bundle = loadBytes(test3d::buildC3b(0, 3, {{"m", test3d::kMeshes, body}}));
    ASSERT_NE(bundle, nullptr);
    MeshDatas meshes;
    EXPECT_FALSE(bundle->loadMeshDatas(meshes));
}

TEST_F(Bundle3DTest, MaterialsAndNodesRejectEmptyIds) {
    // The first material loads; the second has a texture without id.
    ByteWriter material;
    // Two materials, the same except for the texture id: t in the first, empty in the second.
    material.u32(2);
    for (const char* textureId : {"t", ""}) {
        material.str("m");
        // Fourteen zero floats come before the texture count in this layout.
        for (int i = 0; i < 14; ++i) material.f32(0);
        material.u32(1).str(textureId).str("a.png").floats({0, 0, 1, 1}).str("DIFFUSE").str("REPEAT").str("REPEAT");
    }
    ByteWriter nodes;
    // One node n with a zero byte and an identity transform, then one part with an empty mesh part
    // id and material mat, then three zero counts.
    nodes.u32(1).str("n").u8(0).mat(Mat4()).u32(1).str("").str("mat").u32(0).u32(0).u32(0);
    Bundle3D* bundle = loadBytes(test3d::buildC3b(
        0, 5, {{"mat", test3d::kMaterials, material.bytes()}, {"nodes", test3d::kNodes, nodes.bytes()}}));
    ASSERT_NE(bundle, nullptr);
    MaterialDatas materials;
    // The first material is kept even though the second fails. loadNodes instead leaves nodes
    // empty.
    EXPECT_FALSE(bundle->loadMaterials(materials));
    ASSERT_EQ(materials.materials.size(), 1u);
    // The wrap name REPEAT is parsed to GL_REPEAT.
    EXPECT_EQ(materials.materials[0].textures[0].wrapModeU, static_cast<GLenum>(GL_REPEAT));
    NodeDatas nodeDatas;
    EXPECT_FALSE(bundle->loadNodes(nodeDatas));
    EXPECT_TRUE(nodeDatas.nodes.empty());
}

TEST_F(Bundle3DTest, OldestMeshLayoutMapsUsageCodesToSlots) {
    ByteWriter mesh;
    // Layout 0.1: three attributes as usage code and size pairs, namely 0 with 3, 3 with 3, and 9
    // with 1.
    mesh.u32(3).u32(0).u32(3).u32(3).u32(3).u32(9).u32(1);
    // Seven floats match the sizes 3 + 3 + 1, followed by a count of 1 and a single u16 index 0.
    mesh.u32(7).floats({0, 0, 0, 0, 0, 1, 2}).u32(1).u16(0);
    Bundle3D* bundle = loadBytes(test3d::buildC3b(0, 1, {{"m", test3d::kMeshes, mesh.bytes()}}));
    ASSERT_NE(bundle, nullptr);
    MeshDatas meshes;
    ASSERT_TRUE(bundle->loadMeshDatas(meshes));
    const auto& attributes = meshes.meshes[0]->attributes;
    ASSERT_EQ(attributes.size(), 3u);
    // Code 0 maps to slot 0.
    EXPECT_EQ(attributes[0].attribute, 0);
    EXPECT_EQ(attributes[1].attribute, 6);  // code 3 is the normal
    EXPECT_EQ(attributes[2].attribute, 9);  // larger codes stay as they are
}

TEST_F(Bundle3DTest, SkinWithNodeBoneRootOrParentsNamedEarlyKeepsTransformsByName) {
    Mat4 rootPose;
    Mat4::createTranslation(5, 0, 0, &rootPose);
    Mat4 handPose;
    Mat4::createTranslation(0, 0, 7, &handPose);
    Mat4 hipPose;
    Mat4::createTranslation(0, 2, 0, &hipPose);
    ByteWriter skin;
    // Skin s has an identity bind shape and one skin bone, hand. It is followed by pelvis with
    // rootPose, which becomes the first node bone.
    skin.str("s").mat(Mat4()).u32(1).str("hand").mat(Mat4());
    skin.str("pelvis").mat(rootPose);
    // "hip" is named as a parent before its own link.
    skin.u32(3).str("hand").str("hip").mat(handPose);
    // The links are hand under hip, hip under pelvis, and pelvis under itself.
    skin.str("hip").str("pelvis").mat(hipPose);
    skin.str("pelvis").str("pelvis").mat(rootPose);  // a loop: ignored
    Bundle3D* bundle = loadBytes(test3d::buildC3b(0, 2, {{"s", test3d::kSkin, skin.bytes()}}));
    ASSERT_NE(bundle, nullptr);
    SkinData data;
    ASSERT_TRUE(bundle->loadSkinData("", &data));
    EXPECT_EQ(data.rootBoneIndex, 1);  // the first node bone
    EXPECT_EQ(data.nodeBoneTransforms[0], rootPose);
    // Node bones come in order of first naming, pelvis then hip. hand stays a skin bone and is not
    // listed again.
    EXPECT_EQ(data.nodeBoneNames, (std::vector<std::string>{"pelvis", "hip"}));
    EXPECT_EQ(data.nodeBoneTransforms[1], hipPose);

    NodeDatas nodes;
    ASSERT_TRUE(bundle->loadNodes(nodes));
    ASSERT_EQ(nodes.skeleton.size(), 1u);
    const NodeData& pelvis = *nodes.skeleton[0];
    EXPECT_EQ(pelvis.id, "pelvis");
    EXPECT_EQ(pelvis.transform, rootPose);
    ASSERT_EQ(pelvis.children.size(), 1u);
    EXPECT_EQ(pelvis.children[0]->id, "hip");
    EXPECT_EQ(pelvis.children[0]->transform, hipPose);
    ASSERT_EQ(pelvis.children[0]->children.size(), 1u);
    // Each node keeps the transform given with its own link, so hand carries handPose even though
    // hip's link comes later.
    EXPECT_EQ(pelvis.children[0]->children[0]->transform, handPose);
}

TEST_F(Bundle3DTest, CalculateAABBSkipsIndicesPastTheVertices) {
    const std::vector<float> vertices = {0, 0, 0, 9, 2, 3, 4, 5};
    // A 16-byte stride is four floats, giving the vertices (0,0,0,9) and (2,3,4,5). Index 7 has no
    // vertex and is skipped, and only the first three floats of each vertex count, so the box runs
    // from (0,0,0) to (2,3,4).
    const AABB box = Bundle3D::calculateAABB(vertices, 16, {0, 1, 7});
    EXPECT_EQ(box._min, Vec3(0, 0, 0));
    EXPECT_EQ(box._max, Vec3(2, 3, 4));
    // With only out-of-range indices the box stays empty.
    EXPECT_TRUE(Bundle3D::calculateAABB(vertices, 16, {9}).isEmpty());
}

// Lookups are case-sensitive: gl_float gives 0 and diffuse gives Unknown. An unlisted attribute
// name gives -1.
TEST_F(Bundle3DTest, NameTables) {
    EXPECT_EQ(Bundle3D::parseGLType("GL_UNSIGNED_SHORT"), 5123u);
    EXPECT_EQ(Bundle3D::parseGLType("CLAMP"), 33071u);
    EXPECT_EQ(Bundle3D::parseGLType("gl_float"), 0u);
    EXPECT_EQ(Bundle3D::parseGLProgramAttribute("VERTEX_ATTRIB_BLEND_INDEX"), 8);
    EXPECT_EQ(Bundle3D::parseGLProgramAttribute("VERTEX_ATTRIB_TANGENT"), -1);
    EXPECT_EQ(Bundle3D::parseGLTextureType("REFLECTION"), NTextureData::Usage::Reflection);
    EXPECT_EQ(Bundle3D::parseGLTextureType("diffuse"), NTextureData::Usage::Unknown);
}

} // namespace
} // namespace kiln
