/*
 * Checks the model data records. Node trees and their parts must be freed exactly once, by reset
 * or by the container's end. Skin bone names are kept apart from node bone names but share one
 * combined index. Materials are looked up by id, textures by usage, and vertex counts come from
 * the attribute sizes.
 */
#include <gtest/gtest.h>

#include "3d/Bundle3DData.h"

namespace kiln {
namespace {

// Counts the records alive, to see that trees are freed exactly once.
int s_liveNodes = 0;
int s_liveParts = 0;

// Each counted record adjusts its count on creation and deletion, so a tree freed twice or not at
// all shows in the totals.
struct CountedNode : NodeData {
    CountedNode() { ++s_liveNodes; }
    ~CountedNode() override { --s_liveNodes; }
};

struct CountedPart : ModelData {
    CountedPart() { ++s_liveParts; }
    ~CountedPart() override { --s_liveParts; }
};

TEST(Bundle3DDataTest, NodeTreesAreFreedOnceByTheirContainer) {
    {
        NodeDatas nodes;
        auto* root = new CountedNode();
        root->modelParts.push_back(new CountedPart());
        auto* child = new CountedNode();
        child->modelParts.push_back(new CountedPart());
        child->children.push_back(new CountedNode());
        root->children.push_back(child);
        nodes.skeleton.push_back(root);
        nodes.nodes.push_back(new CountedNode());
        // There are four nodes: root, its child and grandchild in the skeleton, and one plain
        // node. The two parts sit on root and child.
        EXPECT_EQ(s_liveNodes, 4);
        EXPECT_EQ(s_liveParts, 2);
        nodes.resetData();
        EXPECT_EQ(s_liveNodes, 0);
        EXPECT_EQ(s_liveParts, 0);
        // This node is left for the container's destructor, which must free it as well.
        nodes.nodes.push_back(new CountedNode());
    }
    EXPECT_EQ(s_liveNodes, 0);
}

TEST(Bundle3DDataTest, SkinBoneIndicesCountSkinBonesFirst) {
    SkinData skin;
    skin.skinBoneNames = {"a", "b", "a"};  // read from files unchecked
    // Node names are added once each and may repeat a skin name. Adding a skin name already
    // present adds nothing, so skinBoneNames stays at 3.
    skin.addNodeBoneNames("c");
    skin.addNodeBoneNames("c");
    skin.addNodeBoneNames("b");
    skin.addSkinBoneNames("b");
    EXPECT_EQ(skin.skinBoneNames.size(), 3u);
    EXPECT_EQ(skin.nodeBoneNames, (std::vector<std::string>{"c", "b"}));
    struct Case {
        const char* name;
        int skinIndex, boneIndex;
    };
    // The combined index counts skin names first and node names after them, so node name 0, "c",
    // gets 3 + 0 = 3. "a" takes its first place, 0.
    const Case cases[] = {{"a", 0, 0}, {"b", 1, 1}, {"c", -1, 3}, {"d", -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(skin.getSkinBoneNameIndex(c.name), c.skinIndex) << c.name;
        EXPECT_EQ(skin.getBoneNameIndex(c.name), c.boneIndex) << c.name;
    }
    skin.resetData();
    EXPECT_EQ(skin.rootBoneIndex, -1);
    EXPECT_TRUE(skin.skinBoneNames.empty());
}

TEST(Bundle3DDataTest, LookupsByIdAndUsage) {
    MaterialDatas materials;
    NMaterialData first;
    first.textures.push_back({"", "n.png", NTextureData::Usage::Normal, GL_REPEAT, GL_REPEAT});
    first.textures.push_back({"", "d1.png", NTextureData::Usage::Diffuse, GL_REPEAT, GL_REPEAT});
    first.textures.push_back({"", "d2.png", NTextureData::Usage::Diffuse, GL_REPEAT, GL_REPEAT});
    NMaterialData second;
    second.id = "x";
    materials.materials = {first, second};
    ASSERT_NE(materials.getMaterialData(""), nullptr);
    EXPECT_EQ(materials.getMaterialData("")->textures.size(), 3u);
    EXPECT_EQ(materials.getMaterialData("x"), &materials.materials[1]);
    // Ids compare case-sensitively.
    EXPECT_EQ(materials.getMaterialData("X"), nullptr);
    // The first texture of a usage wins, so d1 comes before d2.
    EXPECT_EQ(first.getTextureByUsage(NTextureData::Usage::Diffuse)->filename, "d1.png");
    EXPECT_EQ(first.getTextureByUsage(NTextureData::Usage::Bump), nullptr);

    MeshData mesh;
    // Attribute byte sizes 12 and 8 make 20 bytes, or five floats, per vertex. Twelve floats hold
    // two whole vertices with two floats left over.
    mesh.attributes = {{3, GL_FLOAT, 0, 12}, {2, GL_FLOAT, 2, 8}};
    mesh.vertices.assign(12, 0.0f);
    EXPECT_EQ(mesh.getPerVertexSize(), 20);
    EXPECT_EQ(mesh.getVertexCount(), 2u);  // the partial third vertex does not count
    mesh.partCount = 3;
    mesh.resetData();
    EXPECT_EQ(mesh.partCount, 0);
    EXPECT_EQ(mesh.getVertexCount(), 0u);
}

} // namespace
} // namespace kiln
