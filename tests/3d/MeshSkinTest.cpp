/*
 * Builds a three-bone skeleton, root with children arm and leg, and checks the matrix palette that
 * MeshSkin derives from it. Bind poses are the inverses of each bone's world matrix after
 * updateBoneMatrix, so at rest each bone's palette rows form the identity. The tests also cover
 * bone names the skeleton lacks, short bind pose lists and the bone limit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "3d/Bone3D.h"
#include "3d/MeshSkin.h"
#include "3d/Skeleton3D.h"
#include "ModelFixtures.h"

namespace kiln {
namespace {

class MeshSkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* root = new NodeData();
        root->id = "root";
        Mat4::createTranslation(1, 2, 3, &root->transform);
        for (const char* name : {"arm", "leg"}) {
            auto* child = new NodeData();
            child->id = name;
            Mat4::createRotationZ(0.5f, &child->transform);
            root->children.push_back(child);
        }
        nodes.skeleton.push_back(root);
        // updateBoneMatrix must run before bindPoses reads the world matrices.
        skeleton = Skeleton3D::create(nodes.skeleton);
        skeleton->updateBoneMatrix();
    }

    // The inverse of each bone's current world matrix: its bind pose.
    std::vector<Mat4> bindPoses(const std::vector<std::string>& names) {
        std::vector<Mat4> poses;
        for (const std::string& name : names) {
            Bone3D* bone = skeleton->getBoneByName(name);
            // A name the skeleton lacks gets the identity.
            poses.push_back(bone ? bone->getWorldMat().getInversed() : Mat4());
        }
        return poses;
    }

    NodeDatas nodes;
    Skeleton3D* skeleton = nullptr;
};

TEST_F(MeshSkinTest, PaletteRowsAreTheIdentityAtTheBindPose) {
    const std::vector<std::string> names = {"root", "arm", "leg"};
    MeshSkin* skin = MeshSkin::create(skeleton, names, bindPoses(names));
    ASSERT_NE(skin, nullptr);
    // Three Vec4 rows per bone, so 3 bones give 9.
    EXPECT_EQ(skin->getMatrixPaletteSize(), 9);
    const Vec4* palette = skin->getMatrixPalette();
    for (int bone = 0; bone < 3; ++bone) {
        for (int row = 0; row < 3; ++row) {
            const Vec4& v = palette[bone * 3 + row];
            const float expected[4] = {row == 0 ? 1.0f : 0.0f, row == 1 ? 1.0f : 0.0f,
                                       row == 2 ? 1.0f : 0.0f, 0.0f};
            EXPECT_NEAR(v.x, expected[0], 1e-5) << bone << "," << row;
            EXPECT_NEAR(v.y, expected[1], 1e-5) << bone << "," << row;
            EXPECT_NEAR(v.z, expected[2], 1e-5) << bone << "," << row;
            EXPECT_NEAR(v.w, expected[3], 1e-5) << bone << "," << row;
        }
    }
    // Moving the arm shows in its rows (3 to 5) only.
    float shift[3] = {0, 0, 4};
    // Only translation is set; rotation and scale are passed as null.
    skeleton->getBoneByName("arm")->setAnimationValue(shift, nullptr, nullptr);
    skeleton->updateBoneMatrix();
    palette = skin->getMatrixPalette();
    EXPECT_NEAR(palette[0].w, 0, 1e-5);
    // The shift shows in the fourth component of the arm's rows, while root's stays zero.
    EXPECT_GT(std::fabs(palette[3].w) + std::fabs(palette[4].w) + std::fabs(palette[5].w), 0.5f);
    EXPECT_EQ(skin->getRootBone(), skeleton->getBoneByName("root"));
    // A bone outside the skin gets the identity inverse bind pose.
    EXPECT_EQ(skin->getInvBindPose(Bone3D::create("other")), Mat4());
}

TEST_F(MeshSkinTest, UnknownBonesKeepTheirSlotAtRest) {
    test3d::LogCapture log;
    const std::vector<std::string> names = {"ghost", "arm"};
    // One bind pose short: the missing one is the identity.
    MeshSkin* skin = MeshSkin::create(skeleton, names, {Mat4()});
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(log.contains("ghost"));
    EXPECT_EQ(skin->getBoneCount(), 2);
    // ghost keeps index 0 with no bone, so arm stays at index 1.
    EXPECT_EQ(skin->getBoneByIndex(0), nullptr);
    EXPECT_EQ(skin->getBoneIndex(skeleton->getBoneByName("arm")), 1);
    const Vec4* palette = skin->getMatrixPalette();
    EXPECT_EQ(palette[0].x, 1.0f);
    EXPECT_EQ(palette[1].y, 1.0f);
    // root is not among the skin's names, so there is no root bone.
    EXPECT_EQ(skin->getRootBone(), nullptr);
}

TEST_F(MeshSkinTest, SkinsBeyondTheProgramsBonesAreRefused) {
    // 61 names are refused and 60 accepted, even with an empty bind pose list.
    std::vector<std::string> names(61, "arm");
    test3d::LogCapture log;
    EXPECT_EQ(MeshSkin::create(skeleton, names, {}), nullptr);
    EXPECT_TRUE(log.contains("61 bones"));
    names.pop_back();
    EXPECT_NE(MeshSkin::create(skeleton, names, {}), nullptr);
}

} // namespace
} // namespace kiln
