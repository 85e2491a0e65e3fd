/*
 * Checks nodes attached to bones of a skinned sprite. There is one per bone name, cached until
 * removed. Their children follow the bone's animated pose and the sprite's own transform each
 * step. Also checks that a model node without mesh parts, nested under one whose parts became a
 * mesh, is kept as a named child with its transform.
 */
#include <gtest/gtest.h>

#include "3d/AttachNode.h"
#include "3d/Bone3D.h"
#include "3d/Skeleton3D.h"
#include "3d/Sprite3D.h"
#include "Scene3DFixture.h"
#include "scene/Scene.h"

namespace kiln {
namespace {

Vec3 translationOf(const Mat4& m) { return Vec3(m.m[12], m.m[13], m.m[14]); }

class AttachNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sprite sits at (480, 320, 0) and is scaled 100, so one model unit is 100 pixels.
        test3d::writeBytes(folder.file("model.c3b"), test3d::sampleC3b(0, 3));
        scene = Scene::create();
        sprite = Sprite3D::create(folder.file("model.c3b"));
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition3D(Vec3(480, 320, 0));
        sprite->setScale(100);
        scene->addChild(sprite);
    }

    test3d::TempFolder folder;
    test3d::Scene3DEnv env;
    Scene* scene = nullptr;
    Sprite3D* sprite = nullptr;
};

TEST_F(AttachNodeTest, ChildrenFollowTheirBone) {
    AttachNode* hand = sprite->getAttachNode("arm");
    ASSERT_NE(hand, nullptr);
    // A second request returns the cached node, and a name with no bone gives null.
    EXPECT_EQ(sprite->getAttachNode("arm"), hand);
    EXPECT_EQ(sprite->getAttachNode("tail"), nullptr);
    Node* held = Node::create();
    held->setPosition3D(Vec3(0.5f, 0, 0));
    hand->addChild(held);
    env.show(scene);
    // The arm rests one unit above the root.
    EXPECT_EQ(translationOf(held->getModelViewTransform()), Vec3(530, 420, 0));

    // The bone turns 90 degrees about y and moves: the child goes with it,
    // without anything marking it dirty.
    Bone3D* arm = sprite->getSkeleton()->getBoneByName("arm");
    float t[3] = {1, 0, 0};
    float q[4] = {0, 0.70710678f, 0, 0.70710678f};
    // The bone takes translation (1, 0, 0) and a 90-degree turn about y. The child's (0.5, 0, 0)
    // turns to (0, 0, -0.5) and moves to (1, 0, -0.5). Scaled by 100 and offset by the sprite, it
    // lands at (580, 320, -50).
    arm->setAnimationValue(t, q, nullptr, this);
    env.step();
    const Vec3 moved = translationOf(held->getModelViewTransform());
    EXPECT_NEAR(moved.x, 580, 1e-3);
    EXPECT_NEAR(moved.y, 320, 1e-3);
    EXPECT_NEAR(moved.z, -50, 1e-3);
    // Moving the sprite moves them too.
    sprite->setPositionX(100);
    // The child's x is the sprite's 100 plus the bone's 1 unit times 100.
    env.step();
    EXPECT_NEAR(translationOf(held->getModelViewTransform()).x, 200, 1e-3);

    // Retained so the detached node can still be checked after the sprite lets go of it.
    hand->retain();
    sprite->removeAttachNode("arm");
    EXPECT_EQ(hand->getParent(), nullptr);
    EXPECT_NE(sprite->getAttachNode("arm"), hand);  // a new one
    hand->release();
}

TEST_F(AttachNodeTest, ModelChildNodesAreKept) {
    // A node without parts under a node whose parts became meshes.
    const std::string path = folder.file("nested.c3t");
    // The socket's matrix is column-major and carries translation (0, 2, 0) in its last column.
    test3d::writeText(path, R"({"version":"0.3",
        "meshes":[{"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],
                   "vertices":[0,0,0,1,0,0,0,1,0],"parts":[{"id":"p","indices":[0,1,2]}]}],
        "materials":[{"id":"m"}],
        "nodes":[{"id":"body","parts":[{"meshpartid":"p","materialid":"m"}],
                  "children":[{"id":"socket","transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,2,0,1]}]}]})");
    Sprite3D* nested = Sprite3D::create(path);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getMeshCount(), 1);
    Node* socket = nested->getChildByName("socket");
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(translationOf(socket->getNodeToParentTransform()), Vec3(0, 2, 0));
}

} // namespace
} // namespace kiln
