/*
 * Builds a three-bone skeleton from NodeData, with "root" holding children "a" and "b". It checks
 * bone ordering and lookup, the world matrices of the rest pose, and how animation values set on a
 * bone blend when the skeleton updates. The fixture retains the created skeleton in SetUp and
 * releases it in TearDown, so the same skeleton serves every step of a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "3d/Bone3D.h"
#include "3d/Skeleton3D.h"

namespace kiln {
namespace {

// Makes a node whose transform is a pure translation; the child list is moved in.
NodeData* node(const std::string& id, const Vec3& translation, std::vector<NodeData*> children = {}) {
    auto* n = new NodeData();
    n->id = id;
    Mat4::createTranslation(translation, &n->transform);
    n->children = std::move(children);
    return n;
}

// Reads elements 12 to 14, the translation column of a Mat4, as the tests below use it.
Vec3 translationOf(const Mat4& m) { return Vec3(m.m[12], m.m[13], m.m[14]); }

class Skeleton3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        nodes.skeleton.push_back(
            node("root", Vec3(10, 0, 0), {node("a", Vec3(0, 1, 0)), node("b", Vec3(0, 0, 1))}));
        skeleton = Skeleton3D::create(nodes.skeleton);
        skeleton->retain();
    }
    void TearDown() override { skeleton->release(); }

    NodeDatas nodes;
    Skeleton3D* skeleton = nullptr;
};

// Children come before their parent in the bone list: a is 0, b is 1, root is 2. Index 3 is out of
// range and gives null.
TEST_F(Skeleton3DTest, BonesAreListedAfterTheirChildren) {
    ASSERT_EQ(skeleton->getBoneCount(), 3);
    EXPECT_EQ(skeleton->getBoneByIndex(0)->getName(), "a");
    EXPECT_EQ(skeleton->getBoneByIndex(1)->getName(), "b");
    EXPECT_EQ(skeleton->getBoneByIndex(2)->getName(), "root");
    EXPECT_EQ(skeleton->getBoneByIndex(3), nullptr);
    EXPECT_EQ(skeleton->getRootCount(), 1);
    EXPECT_EQ(skeleton->getRootBone(0), skeleton->getBoneByName("root"));
    EXPECT_EQ(skeleton->getRootBone(1), nullptr);
    EXPECT_EQ(skeleton->getBoneByName("c"), nullptr);
    EXPECT_EQ(skeleton->getBoneIndex(skeleton->getBoneByName("b")), 1);
    Bone3D* foreign = Bone3D::create("x");
    // A bone that is not in this skeleton reports index -1.
    EXPECT_EQ(skeleton->getBoneIndex(foreign), -1);
    Bone3D* root = skeleton->getBoneByName("root");
    // "a" is already a child of root, so adding it again leaves the count at 2.
    root->addChildBone(skeleton->getBoneByName("a"));
    EXPECT_EQ(root->getChildBoneCount(), 2);
    EXPECT_EQ(skeleton->getBoneByName("a")->getParentBone(), root);

    // Without animation the world matrices compose the initial poses.
    skeleton->updateBoneMatrix();
    // World matrices compose parent then child: root's (10,0,0) plus a's (0,1,0) gives (10,1,0).
    EXPECT_EQ(translationOf(skeleton->getBoneByName("a")->getWorldMat()), Vec3(10, 1, 0));
    EXPECT_EQ(translationOf(skeleton->getBoneByName("b")->getWorldMat()), Vec3(10, 0, 1));
}

TEST_F(Skeleton3DTest, AnimationValuesBlendByWeight) {
    Bone3D* a = skeleton->getBoneByName("a");
    int first = 0;
    int second = 0;
    struct Value {
        void* tag;
        float t[3];
        float s[3];
        float weight;
    };
    struct Case {
        const char* label;
        std::vector<Value> values;
        Vec3 translation;
        float scaleX;
    };
    // Several values are averaged by weight. With weights 1 and 3, x is (4·1 + 8·3)/4 = 7, y is (0
    // + 4·3)/4 = 3 and scale is (1 + 3·3)/4 = 2.5. A single value keeps its numbers whatever its
    // weight. A second value with the same tag replaces the first.
    const Case cases[] = {
        {"one value keeps its numbers whatever its weight", {{&first, {4, 0, 0}, {2, 2, 2}, 0.5f}}, Vec3(4, 0, 0), 2},
        {"weights 1 and 3", {{&first, {4, 0, 0}, {1, 1, 1}, 1}, {&second, {8, 4, 0}, {3, 3, 3}, 3}},
         Vec3(7, 3, 0), 2.5f},
        {"same tag replaces", {{&first, {4, 0, 0}, {1, 1, 1}, 1}, {&first, {6, 0, 0}, {1, 1, 1}, 1}},
         Vec3(6, 0, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const Value& v : c.values) {
            // Passing nullptr for rotation leaves rotation out of the value.
            a->setAnimationValue(const_cast<float*>(v.t), nullptr, const_cast<float*>(v.s), v.tag, v.weight);
        }
        skeleton->updateBoneMatrix();
        const Mat4& local = a->getLocalMat();
        EXPECT_NEAR(local.m[12], c.translation.x, 1e-5);
        EXPECT_NEAR(local.m[13], c.translation.y, 1e-5);
        EXPECT_NEAR(local.m[0], c.scaleX, 1e-5);
        // updateBoneMatrix consumes the blend states, so each case starts with none left from the
        // previous one.
        EXPECT_EQ(a->getBlendStateCount(), 0u);
    }
}

TEST_F(Skeleton3DTest, RotationsBlendOnTheNearHemisphere) {
    Bone3D* a = skeleton->getBoneByName("a");
    int first = 0;
    int second = 0;
    // q and -q are one rotation: blending them must not cancel out.
    float q1[4] = {0, 0, 0.70710678f, 0.70710678f};
    // q2 is q1 negated. Summed as they are, the two would cancel to zero.
    float q2[4] = {0, 0, -0.70710678f, -0.70710678f};
    a->setAnimationValue(nullptr, q1, nullptr, &first, 1);
    a->setAnimationValue(nullptr, q2, nullptr, &second, 1);
    skeleton->updateBoneMatrix();
    // 90 degrees about z: x axis onto y.
    EXPECT_NEAR(a->getLocalMat().m[0], 0, 1e-5);
    EXPECT_NEAR(std::fabs(a->getLocalMat().m[1]), 1, 1e-5);
}

TEST_F(Skeleton3DTest, ValuesWeighingNothingKeepThePose) {
    Bone3D* a = skeleton->getBoneByName("a");
    float t[3] = {5, 5, 5};
    // A value of weight 0 is dropped: the local matrix keeps the rest translation (0,1,0) and
    // scale 1, and no blend state remains.
    a->setAnimationValue(t, nullptr, nullptr, this, 0.0f);
    skeleton->updateBoneMatrix();
    EXPECT_EQ(translationOf(a->getLocalMat()), Vec3(0, 1, 0));
    EXPECT_EQ(a->getLocalMat().m[0], 1.0f);
    EXPECT_EQ(a->getBlendStateCount(), 0u);
}

} // namespace
} // namespace kiln
