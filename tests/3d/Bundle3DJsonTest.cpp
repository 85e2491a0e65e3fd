/*
 * Loads text models through the Bundle3D singleton and checks what each section loader fills in.
 * Every document goes to a fresh numbered file in a temporary folder, so later loads in one test
 * never reuse a path, and the singleton is destroyed after each test. A successful load must come
 * before any loadX call, and each loadX reads the document from the latest load. The tests cover
 * every text version, edge cases of the format, and documents or sections that fail with a log
 * line.
 */
#include <gtest/gtest.h>

#include <string>

#include "3d/Bundle3D.h"
#include "ModelFixtures.h"

namespace kiln {
namespace {

using test3d::TempFolder;

// Fixture that turns a JSON string into a loaded bundle; the folder and the file counter last for
// one test.
class Bundle3DJsonTest : public ::testing::Test {
protected:
    // Destroying the singleton here keeps a loaded document or its remembered path from reaching
    // the next test.
    void TearDown() override { Bundle3D::destroyInstance(); }

    // Returns the singleton after a successful load, or null when load rejects the text. Every
    // call hands back the same object, so a later call replaces what an earlier one loaded.
    Bundle3D* loadText(const std::string& text) {
        // Pre-incrementing gives model1.c3t, model2.c3t and so on. Each call therefore writes a
        // new path, since loading the path loaded last reads nothing.
        const std::string path = folder.file("model" + std::to_string(++files) + ".c3t");
        test3d::writeText(path, text);
        Bundle3D* bundle = Bundle3D::getInstance();
        return bundle->load(path) ? bundle : nullptr;
    }

    TempFolder folder;
    // Files written so far in this test; it is never reset within a test.
    int files = 0;
};

// Table-driven over four text versions: each row states what the mesh, material, node and
// animation loaders must give for that version's fixture document.
TEST_F(Bundle3DJsonTest, EveryTextVersionLoadsItsKeys) {
    struct Case {
        const char* version;
        size_t parts;
        int vertexFloatCount, partCount;
        size_t materials;
        std::vector<std::string> textures;
        // True where the nodes come from the skin, which leaves the model part's mesh part id
        // empty.
        bool nodesFromSkin;
        const char* firstBone;  // bone of the animation an empty request gives
    };
    // 1.2 and 0.2 give one part with partCount 0, while 0.1 and 0.3 give two parts with partCount
    // 2. Only 0.3 reads its part id "body" from the node section.
    const Case cases[] = {
        {"1.2", 1, 52, 0, 1, {"skin.png"}, true, "root"},
        {"0.2", 1, 52, 0, 1, {"skin.png", "other.png"}, true, "root"},
        {"0.1", 2, 52, 2, 1, {"skin.png", "alpha.png"}, true, "root"},
        {"0.3", 2, 52, 2, 1, {"skin.png", "alpha.png"}, false, "root"},
    };
    for (const Case& c : cases) {
        // Tags every failure in this iteration with the version string.
        SCOPED_TRACE(c.version);
        Bundle3D* bundle = loadText(test3d::sampleC3t(c.version));
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->getVersion(), c.version);

        MeshDatas meshes;
        ASSERT_TRUE(bundle->loadMeshDatas(meshes));
        ASSERT_EQ(meshes.meshes.size(), 1u);
        const MeshData& mesh = *meshes.meshes[0];
        EXPECT_EQ(mesh.partIndices.size(), c.parts);
        EXPECT_EQ(mesh.vertexFloatCount, c.vertexFloatCount);
        EXPECT_EQ(mesh.partCount, c.partCount);
        // All versions give four attributes, and the fourth takes slot 8.
        EXPECT_EQ(mesh.attributeCount, 4);
        EXPECT_EQ(mesh.attributes[3].attribute, 8);
        EXPECT_EQ(mesh.partBoxes[0]._max, Vec3(1, 1, 0));

        MaterialDatas materials;
        ASSERT_TRUE(bundle->loadMaterials(materials));
        ASSERT_EQ(materials.materials.size(), c.materials);
        std::vector<std::string> names;
        for (const NTextureData& t : materials.materials[0].textures) {
            // Texture names come back as paths inside the temp folder. Cutting the folder path and
            // its separator leaves the bare name, e.g. skin.png. No text texture carries an id.
            names.push_back(t.filename.substr(folder.path().size() + 1));
            EXPECT_TRUE(t.id.empty());
        }
        EXPECT_EQ(names, c.textures);

        NodeDatas nodes;
        ASSERT_TRUE(bundle->loadNodes(nodes));
        ASSERT_EQ(nodes.skeleton.size(), 1u);
        EXPECT_EQ(nodes.skeleton[0]->id, "root");
        ASSERT_EQ(nodes.skeleton[0]->children.size(), 1u);
        // The child bone's transform must equal the fixture's arm pose exactly.
        EXPECT_EQ(nodes.skeleton[0]->children[0]->transform, test3d::sampleModel().armPose);
        ASSERT_EQ(nodes.nodes.size(), 1u);
        const ModelData& part = *nodes.nodes[0]->modelParts[0];
        EXPECT_EQ(part.bones, (std::vector<std::string>{"root", "arm"}));
        EXPECT_EQ(part.inverseBindPoses[1], test3d::sampleModel().armInverseBind);
        EXPECT_EQ(part.meshPartId, c.nodesFromSkin ? "" : "body");

        Animation3DData animation;
        // walk lasts 2 seconds. The arm has two rotation keys and one scale key, and its second
        // translation key holds (3, 0, 0).
        ASSERT_TRUE(bundle->loadAnimationData("walk", &animation));
        EXPECT_FLOAT_EQ(animation.totalTime, 2.0f);
        EXPECT_EQ(animation.rotationKeys["arm"].size(), 2u);
        EXPECT_EQ(animation.scaleKeys["arm"].size(), 1u);
        EXPECT_EQ(animation.translationKeys["arm"][1].value, Vec3(3, 0, 0));
        // An empty name loads the first animation, whose rotation keys must include the row's
        // firstBone. A name that no animation has fails.
        ASSERT_TRUE(bundle->loadAnimationData("", &animation));
        EXPECT_EQ(animation.rotationKeys.count(c.firstBone), 1u);
        EXPECT_FALSE(bundle->loadAnimationData("run", &animation));
    }
}

// Three small documents are loaded in turn into the same singleton. They probe zero-fill, index
// cutting, duplicate animation ids, the skeleton flag and a skin tree rooted at a node bone.
TEST_F(Bundle3DJsonTest, EdgeCasesOfTheTextFormat) {
    // "vertexsize" beyond the values zero-fills; "indexnum" cuts the list.
    Bundle3D* bundle = loadText(
        R"({"version":"0.2","mesh":[{"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],
            "body":[{"vertexsize":9,"vertices":[1,2,3,4,5,6],"indexnum":2,"indices":[0,1,2]}]}],
            "material":[]})");
    ASSERT_NE(bundle, nullptr);
    MeshDatas meshes;
    ASSERT_TRUE(bundle->loadMeshDatas(meshes));
    EXPECT_EQ(meshes.meshes[0]->vertices, (std::vector<float>{1, 2, 3, 4, 5, 6, 0, 0, 0}));
    // Worked: indices [0,1,2] with indexnum 2 leave {0,1}.
    EXPECT_EQ(meshes.meshes[0]->partIndices[0], (std::vector<unsigned short>{0, 1}));
    MaterialDatas materials;
    ASSERT_TRUE(bundle->loadMaterials(materials));
    ASSERT_EQ(materials.materials.size(), 1u);  // one material, no textures
    EXPECT_TRUE(materials.materials[0].textures.empty());

    // Two animations with one id: the later one; "skeleton" only when true.
    bundle = loadText(R"({"version":"0.3","nodes":[
            {"id":"a","skeleton":"yes"},{"id":"b","skeleton":1},{"id":"c","skeleton":true}],
        "animations":[{"id":"x","length":1,"bones":[]},{"id":"x","length":2,"bones":[
            {"boneId":"k","keyframes":[{"keytime":0.5,"rotation":[0,0,0,1]}]}]}]})");
    ASSERT_NE(bundle, nullptr);
    NodeDatas nodes;
    ASSERT_TRUE(bundle->loadNodes(nodes));
    // a and b, whose skeleton values are a string and a number, land in nodes. Only c, with the
    // boolean true, lands in skeleton.
    EXPECT_EQ(nodes.nodes.size(), 2u);
    ASSERT_EQ(nodes.skeleton.size(), 1u);
    EXPECT_EQ(nodes.skeleton[0]->id, "c");
    Animation3DData animation;
    ASSERT_TRUE(bundle->loadAnimationData("x", &animation));
    // The second x, with length 2, replaces the first, whose length is 1.
    EXPECT_FLOAT_EQ(animation.totalTime, 2.0f);
    EXPECT_EQ(animation.rotationKeys["k"].size(), 1u);
    ASSERT_EQ(animation.translationKeys.count("k"), 1u);  // exists, empty
    EXPECT_TRUE(animation.translationKeys["k"].empty());

    // A skin tree whose root is not a skin bone: node bone 0 is the root.
    bundle = loadText(R"({"version":"0.1","skin":[{"bones":[{"node":"hand","bindshape":[1]}]},
            {"id":"hips","tansform":[1,0,0,0,0,1,0,0,0,0,1,0,4,5,6,1],"children":[{"id":"hand"}]}]})");
    ASSERT_NE(bundle, nullptr);
    SkinData skin;
    ASSERT_TRUE(bundle->loadSkinData("", &skin));
    // bones lists only hand, so hand is skin bone 0. hips is not a skin bone, so it becomes node
    // bone 0 at combined index 1, after the single skin bone.
    EXPECT_EQ(skin.rootBoneIndex, 1);
    // The 4 among hips' sixteen listed values appears as element 12 of node bone 0's matrix.
    EXPECT_EQ(skin.nodeBoneTransforms[0].m[12], 4);
    // hips at index 1 has hand at index 0 as its only child.
    EXPECT_EQ(skin.boneChildren[1], (std::vector<int>{0}));
}

// Documents that cannot load make loadText return null and log at least one line. Documents that
// load but break a section fail only that section's loader, also with a log line.
TEST_F(Bundle3DJsonTest, BrokenDocumentsFailWithALogLine) {
    const char* const documents[] = {
        R"({"version":"0.3")",                              // does not parse
        R"({"meshes":[]})",                                 // no version
        R"({"version":7})",                                 // version of another type
    };
    for (const char* doc : documents) {
        SCOPED_TRACE(doc);
        // A capture per iteration counts each document's log lines on their own.
        test3d::LogCapture log;
        EXPECT_EQ(loadText(doc), nullptr);
        EXPECT_GT(log.lines().size(), 0u);
    }
    // Loaded documents whose sections break their keys fail those sections.
    struct Case {
        const char* label;
        const char* doc;
    };
    // Broken cases: a missing size, index 1 with only one three-float vertex, a vertex given as a
    // string, and a vertexsize of two billion.
    const Case cases[] = {
        {"mesh attribute without size",
         R"({"version":"0.3","meshes":[{"attributes":[{"type":"GL_FLOAT","attribute":"A"}],"vertices":[],"parts":[]}]})"},
        {"index past the vertices",
         R"({"version":"0.3","meshes":[{"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],
             "vertices":[0,0,0],"parts":[{"id":"p","indices":[0,1,0]}]}]})"},
        {"vertex that is a string",
         R"({"version":"0.3","meshes":[{"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"A"}],"vertices":["x"],"parts":[]}]})"},
        {"huge vertexsize",
         R"({"version":"0.2","mesh":[{"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"A"}],
             "body":[{"vertexsize":2000000000,"vertices":[],"indexnum":0,"indices":[]}]}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bundle3D* bundle = loadText(c.doc);
        ASSERT_NE(bundle, nullptr);
        MeshDatas meshes;
        // The log is captured only around loadMeshDatas, so the lines counted come from the mesh
        // loader and not from load.
        test3d::LogCapture log;
        EXPECT_FALSE(bundle->loadMeshDatas(meshes));
        EXPECT_GT(log.lines().size(), 0u);
    }
    // An empty meshpartid fails loadNodes, and a material without an id fails loadMaterials.
    Bundle3D* bundle = loadText(R"({"version":"0.3","nodes":[{"id":"n","parts":[{"meshpartid":"","materialid":"m"}]}],
        "skin":[],"materials":[{"textures":[]}]})");
    ASSERT_NE(bundle, nullptr);
    NodeDatas nodes;
    EXPECT_FALSE(bundle->loadNodes(nodes));
    // Nothing partial is kept after the failure.
    EXPECT_TRUE(nodes.nodes.empty());
    MaterialDatas materials;
    EXPECT_FALSE(bundle->loadMaterials(materials));  // a material without id
    // Deep nesting is refused, not recursed into.
    std::string deep = R"({"version":"0.3","nodes":[)";
    for (int i = 0; i < 400; ++i) deep += R"({"id":"n","children":[)";
    for (int i = 0; i < 400; ++i) deep += "]}";
    deep += "]}";
    // The deep document still parses and loads; only loadNodes has to fail.
    bundle = loadText(deep);
    ASSERT_NE(bundle, nullptr);
    // nodes is reused from the earlier failed call, which left it empty.
    EXPECT_FALSE(bundle->loadNodes(nodes));
}

} // namespace
} // namespace kiln
