/*
 * Covers bones built on the armature scene fixture: their defaults after creation, calls made
 * without init, how world transforms come from tween values, data version and parent bones,
 * removing bone subtrees, refusing loops among parent bones, and collider detectors. The twoBones
 * helper registers armature and animation data in the shared ArmatureDataManager singleton under
 * the name "a" and builds an armature from it. recompute marks every bone dirty and runs a
 * zero-time update, so world info shows the tween values that a test set by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/AffineTransform.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/Skin.h"
#include "editor-support/studio/support/ArmatureScene.h"

namespace kiln {
namespace {

using namespace kilnstudio;

class BoneTest : public test::ArmatureSceneTest {
protected:
    // Registers an armature "a" of `version` with bones top (at 10, 0) and
    // child (under top), and an empty movement set.
    Armature* twoBones(float version) {
        ArmatureData* data = ArmatureData::create();
        data->name = "a";
        // The version decides whether top's setup x of 10 is added to its tween values, as the
        // combined-version test checks.
        data->dataVersion = version;
        BoneData* top = BoneData::create();
        top->name = "top";
        top->x = 10;
        data->addBoneData(top);
        BoneData* child = BoneData::create();
        child->name = "child";
        child->parentName = "top";
        data->addBoneData(child);
        // The records go into the manager singleton, so the version test resets the registry
        // before each case that calls this again under the same name.
        ArmatureDataManager* manager = ArmatureDataManager::getInstance();
        manager->addArmatureData("a", data);
        // A movement-free animation is registered under the armature's name too, next to the
        // armature data.
        AnimationData* animation = AnimationData::create();
        animation->name = "a";
        manager->addAnimationData("a", animation);
        return Armature::create("a");
    }
    void recompute(Armature* armature) {
        // Every bone is dirtied because update only recomputes dirty bones; the position-offset
        // check in the parent test shows a clean bone keeping its old world info.
        for (const auto& entry : armature->getBoneDic()) {
            entry.second->setTransformDirty(true);
        }
        armature->update(0);
    }
};

TEST_F(BoneTest, ANewBoneIsEmpty) {
    // With no name, the bone starts with an empty name, bone data with no displays, an identity
    // transform, no render node and tween display index -1.
    Bone* bone = Bone::create();
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->getName(), "");
    ASSERT_NE(bone->getBoneData(), nullptr);
    EXPECT_TRUE(bone->getBoneData()->displays.empty());
    EXPECT_TRUE(bone->getDisplayManager()->getDecorativeDisplayList().empty());
    EXPECT_EQ(bone->getNodeToArmatureTransform(), Mat4::IDENTITY);
    EXPECT_EQ(bone->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(bone->getTweenData()->displayIndex, -1);
    EXPECT_EQ(Bone::create("named")->getName(), "named");
}

// Scripts can make a bone without init (the constructor alone): its display
// and order calls do nothing and answer no display.
TEST_F(BoneTest, ABoneWithoutInitAnswersItsDisplayCallsWithNothing) {
    // Built with the constructor alone, so init never runs; the test holds the only reference and
    // releases it at the end.
    auto* bone = new Bone();
    BoneData* data = BoneData::create();
    data->name = "late";
    Skin* skin = Skin::create();
    // These display and order calls run on a bone that never ran init; the checks after them
    // expect them to leave no display behind.
    bone->addDisplay(skin, 0);
    bone->addDisplay(SpriteDisplayData::create(), 1);
    bone->changeDisplayWithIndex(0, true);
    bone->changeDisplayWithName("x", true);
    bone->removeDisplay(0);
    bone->updateZOrder();
    // setBoneData still works without init, and the bone takes its name from the data.
    bone->setBoneData(data);
    EXPECT_EQ(bone->getBoneData(), data);
    EXPECT_EQ(bone->getName(), "late");
    EXPECT_EQ(bone->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(bone->getDisplayRenderNodeType(), CS_DISPLAY_MAX);
    EXPECT_EQ(bone->getColliderDetector(), nullptr);
    bone->release();
}

TEST_F(BoneTest, DataFromTheCombinedVersionOnAddsTheSetupTransform) {
    struct Case {
        float version;
        float expectedX;
    };
    // Worked: top has setup x 10 and tween x 5; at 0.3 the setup is added (10 + 5 = 15), at 0.2
    // the tween x of 5 stands alone.
    const Case cases[] = {{0.3f, 15}, {0.2f, 5}};
    for (const Case& c : cases) {
        // Reset per case, because twoBones registers under the same name "a" each time.
        test::resetArmatureRegistry();
        Armature* armature = twoBones(c.version);
        Bone* top = armature->getBone("top");
        top->getTweenData()->x = 5;
        recompute(armature);
        EXPECT_FLOAT_EQ(top->getWorldInfo()->x, c.expectedX) << c.version;
        EXPECT_FLOAT_EQ(top->getWorldInfo()->scaleX, 1) << c.version;
    }
}

TEST_F(BoneTest, ChildBonesComposeWithTheirParent) {
    Armature* armature = twoBones(0.2f);
    Bone* top = armature->getBone("top");
    Bone* child = armature->getBone("child");
    // Worked at version 0.2, with no setup added: the child's tween x of 10 is scaled by top's 2
    // and added to top's 100, giving 120, and its scale becomes 1 × 2 = 2.
    top->getTweenData()->x = 100;
    top->getTweenData()->scaleX = 2;
    top->getTweenData()->scaleY = 2;
    child->getTweenData()->x = 10;
    recompute(armature);
    EXPECT_FLOAT_EQ(child->getWorldInfo()->x, 120);
    EXPECT_FLOAT_EQ(child->getWorldInfo()->y, 0);
    EXPECT_FLOAT_EQ(child->getWorldInfo()->scaleX, 2);

    // The bone node's own position is an offset, applied when recomputed.
    top->setPosition(5, 5);
    // The bone is not marked dirty, so this update leaves world info as it was.
    armature->update(0);
    EXPECT_FLOAT_EQ(child->getWorldInfo()->x, 120);
    // Once dirtied: top's x becomes 100 + 5 = 105, the child's 105 + 2 × 10 = 125, and the child
    // takes top's y offset of 5.
    top->setTransformDirty(true);
    armature->update(0);
    EXPECT_FLOAT_EQ(top->getWorldInfo()->x, 105);
    EXPECT_FLOAT_EQ(child->getWorldInfo()->x, 125);
    EXPECT_FLOAT_EQ(child->getWorldInfo()->y, 5);

    // Bone space to world: the armature's transform after the bone's.
    armature->setPosition(100, 0);
    // Worked: (5, 0) in top's space is scaled by 2 and moved by top's 105, then moved by the
    // armature's 100: x = 10 + 105 + 100, y = 5.
    const Vec2 world = PointApplyTransform(Vec2(5, 0), top->getNodeToWorldTransform());
    EXPECT_TRUE(world.equals(Vec2(100 + 105 + 10, 5)));
}

TEST_F(BoneTest, RemovingAChildBoneDetachesItsWholeSubtree) {
    loadSheet("rig", test::rigFrames());
    test::ArmatureSpec spec = test::rigArmature();
    // hand hangs under arm, so removing arm from body must take hand along with it.
    test::BoneSpec handSpec{"hand", "arm"};
    handSpec.displays = {test::DisplaySpec{0, "arm.png"}};
    spec.bones.push_back(handSpec);
    spec.movements[0].tracks.push_back(test::TrackSpec{"hand", 0, {test::FrameSpec{}}});
    load(spec);
    Armature* armature = Armature::create("rig");
    scene->addChild(armature);
    Bone* body = armature->getBone("body");
    Bone* arm = armature->getBone("arm");
    Bone* hand = armature->getBone("hand");
    ASSERT_NE(hand->getDisplayRenderNode(), nullptr);

    // Both bones lose their parent bone and render node, but hand keeps display index 0 and both
    // stay scene children of the armature.
    body->removeChildBone(arm, true);
    EXPECT_EQ(arm->getParentBone(), nullptr);
    EXPECT_EQ(hand->getParentBone(), nullptr);
    EXPECT_EQ(arm->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(hand->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(hand->getDisplayManager()->getCurrentDisplayIndex(), 0);
    // Still the armature's child nodes.
    EXPECT_EQ(arm->getParent(), armature);
    EXPECT_EQ(hand->getParent(), armature);

    // A bone dying before its child bone leaves the child's scene parent alone.
    Bone* outer = Bone::create("outer");
    Bone* inner = Bone::create("inner");
    armature->addBone(inner, "");
    outer->addChildBone(inner);
    EXPECT_EQ(inner->getParentBone(), outer);
    Vector<Bone*> keep;
    keep.pushBack(inner);
    step();  // the outer bone's autorelease runs out
    // After outer is freed, inner's parent bone is cleared while its scene parent is still the
    // armature.
    EXPECT_EQ(inner->getParent(), armature);
    EXPECT_EQ(inner->getParentBone(), nullptr);
}

// Parent bones are walked to the top (an armature's check of a new parent
// among them): a loop among them froze that walk.
TEST_F(BoneTest, NoBoneTakesItsOwnParentBoneAsChildOrParent) {
    Bone* top = Bone::create("top");
    Bone* middle = Bone::create("middle");
    Bone* low = Bone::create("low");
    // The chain is top, middle, low; each case below tries to close a loop and must leave this
    // chain as it is.
    top->addChildBone(middle);
    middle->addChildBone(low);
    struct Case {
        const char* name;
        std::function<void()> tryLoop;
    };
    const Case cases[] = {
        {"child is the parent", [&] { middle->addChildBone(top); }},
        {"child is a grandparent", [&] { low->addChildBone(top); }},
        {"parent is the child", [&] { middle->setParentBone(low); }},
        {"parent is itself", [&] { top->setParentBone(top); }},
    };
    // The cases run in order on the same bones, so each one relies on the earlier rejected calls
    // having left the chain intact.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.tryLoop();
        EXPECT_EQ(top->getParentBone(), nullptr);
        EXPECT_EQ(middle->getParentBone(), top);
        EXPECT_EQ(low->getParentBone(), middle);
        EXPECT_EQ(low->getChildren().size(), 0u);
        EXPECT_EQ(middle->getChildren().size(), 1u);
    }
    // What closes no loop still moves.
    top->addChildBone(low);
    EXPECT_EQ(low->getParentBone(), top);
}

TEST_F(BoneTest, ColliderDetectorsTransformOnlyWhileActive) {
    ContourData* contour = ContourData::create();
    Vec2 vertices[] = {Vec2(1, 2), Vec2(3, 4)};
    for (Vec2& v : vertices) {
        contour->addVertex(v);
    }
    ColliderDetector* detector = ColliderDetector::create(Bone::create());
    detector->addContourData(contour);
    // The list is bound by reference, so later updateTransform calls show up in it without a new
    // lookup.
    const std::vector<Vec2>& list = detector->getColliderBodyList().at(0)->getCalculatedVertexList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[1].equals(Vec2::ZERO));

    Mat4 translation;
    Mat4::createTranslation(100, 50, 0, &translation);
    // The detector is inactive here, so the update leaves the vertices at zero.
    detector->updateTransform(translation);
    EXPECT_TRUE(list[0].equals(Vec2::ZERO));
    detector->setActive(true);
    detector->updateTransform(translation);
    // Now active, each vertex moves by (100, 50): (1, 2) goes to (101, 52) and (3, 4) to (103,
    // 54).
    EXPECT_TRUE(list[0].equals(Vec2(101, 52)));
    EXPECT_TRUE(list[1].equals(Vec2(103, 54)));
}

} // namespace
} // namespace kiln
