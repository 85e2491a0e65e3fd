/*
 * Builds armatures from registered records and checks how they are put together and drawn. The
 * tests cover the order bones are built in, creation from unknown or empty names, reference counts
 * when one animation is shared, one draw batch per texture, colour and opacity reaching bone
 * displays, and an offset-anchored bounding box. They also cover re-parenting, adding and removing
 * bones, hit tests, and bones that outlive their armature. Specs and sheets are registered through
 * the ArmatureSceneTest fixture. After step() renders a frame, the tests read back screen pixels
 * and batch counts.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/Skin.h"
#include "renderer/Renderer.h"
#include "editor-support/studio/support/ArmatureScene.h"

namespace kiln {
namespace {

using namespace kilnstudio;

class ArmatureTest : public test::ArmatureSceneTest {};

TEST_F(ArmatureTest, CreateByNameBuildsTheBoneTreeParentsFirst) {
    // A chain listed leaf first: whatever order the records come in, each
    // parent is made before its child.
    test::ArmatureSpec spec;
    spec.name = "chain";
    const char* names[] = {"e", "d", "c", "b", "a"};
    for (int i = 0; i < 5; ++i) {
        test::BoneSpec bone{names[i]};
        if (i < 4) {
            bone.parent = names[i + 1];
        }
        spec.bones.push_back(bone);
    }
    load(spec);

    Armature* armature = Armature::create("chain");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "chain");
    EXPECT_EQ(armature->getBoneDic().size(), 5);
    // Every bone is a direct child node of the armature; the bone tree exists only through
    // parent-bone links and each bone's children list.
    EXPECT_EQ(armature->getChildrenCount(), 5);
    for (int i = 0; i < 5; ++i) {
        Bone* bone = armature->getBone(names[i]);
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(bone->getParent(), armature);
        EXPECT_EQ(bone->getArmature(), armature);
        EXPECT_EQ(bone->getParentBone(), i < 4 ? armature->getBone(names[i + 1]) : nullptr);
        // A new bone shows nothing until a key frame picks a display.
        EXPECT_EQ(bone->getDisplayRenderNode(), nullptr);
    }
    // "a" is the root with "b" as its only child bone; the leaf "e" has none.
    EXPECT_EQ(armature->getBone("a")->getChildren().size(), 1);
    EXPECT_EQ(armature->getBone("e")->getChildren().size(), 0);
}

TEST_F(ArmatureTest, UnloadedNamesGiveNullAndEmptyNamesANewArmature) {
    test::LogCapture logs;
    // An unregistered name gives null and a log line naming it.
    EXPECT_EQ(Armature::create("nobody"), nullptr);
    EXPECT_TRUE(logs.contains("nobody"));

    // With no name, create registers a fresh armature and animation record pair under
    // "new_armature".
    Armature* fresh = Armature::create();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getName(), "new_armature");
    EXPECT_TRUE(fresh->getBoneDic().empty());
    EXPECT_TRUE(fresh->getBoundingBox().equals(Rect::ZERO));
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    EXPECT_EQ(fresh->getArmatureData(), manager->getArmatureData("new_armature"));
    EXPECT_EQ(fresh->getAnimation()->getAnimationData(), manager->getAnimationData("new_armature"));
    EXPECT_EQ(fresh->getAnimation()->getMovementCount(), 0);

    // A second one replaces the registry's pair; the first keeps its own record.
    ArmatureData* first = fresh->getArmatureData();
    Armature* second = Armature::create();
    EXPECT_NE(second->getArmatureData(), first);
    EXPECT_EQ(fresh->getArmatureData(), first);
    EXPECT_EQ(first->name, "new_armature");
}

// An armature handed another's animation holds it: its own re-init or end
// lets go of that reference only, and the other armature keeps a live one.
TEST_F(ArmatureTest, AHandedAnimationIsHeldNotStolen) {
    Armature* owner = Armature::create();
    Armature* borrower = Armature::create();
    ArmatureAnimation* shared = owner->getAnimation();
    // Taken after creation, so only the borrower's change is measured.
    const unsigned base = shared->getReferenceCount();
    borrower->setAnimation(shared);
    EXPECT_EQ(shared->getReferenceCount(), base + 1);
    borrower->setAnimation(shared);
    EXPECT_EQ(shared->getReferenceCount(), base + 1) << "the same animation again changes nothing";
    // Re-initialising gives the borrower a new animation of its own and releases the shared one
    // back to the base count.
    ASSERT_TRUE(borrower->init(""));
    EXPECT_EQ(shared->getReferenceCount(), base);
    EXPECT_NE(borrower->getAnimation(), shared);
    borrower->setAnimation(nullptr);
    borrower->update(1.0f / 60);
    // Updating both afterwards checks that the owner's animation is still alive and still its own.
    owner->update(1.0f / 60);
    EXPECT_EQ(owner->getAnimation(), shared);
}

TEST_F(ArmatureTest, DrawsItsSkinsInOneBatchPerTexture) {
    loadSheet("rig", test::rigFrames());
    loadSheet("extra", {{"hat.png", 255, 255, 0}});
    test::ArmatureSpec spec = test::rigArmature();
    test::BoneSpec hat{"hat", "arm"};
    hat.z = 3;
    hat.x = 30;
    hat.y = 30;
    hat.displays = {test::DisplaySpec{0, "hat.png"}};
    spec.bones.push_back(hat);
    // A single default key frame for the hat picks display 0, so the hat is shown.
    spec.movements[0].tracks.push_back(test::TrackSpec{"hat", 0, {test::FrameSpec{}}});
    // A separate texture record for the hat, so the hat is drawn in a second batch.
    spec.textures.push_back(test::TextureSpec{"hat", 16, 16, 0, 0});
    load(spec);

    Armature* armature = Armature::create("rig");
    ASSERT_NE(armature, nullptr);
    armature->setPosition(100, 100);
    scene->addChild(armature);
    step();
    EXPECT_TRUE(test::pixelIs(108, 108, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(test::pixelIs(138, 108, Color4B(0, 255, 0, 255)));
    // The hat hangs on the arm: 30 + 30 across, 30 up.
    EXPECT_TRUE(test::pixelIs(168, 138, Color4B(255, 255, 0, 255)));
    EXPECT_TRUE(isBackground(122, 108));
    EXPECT_TRUE(isBackground(108, 125));
    // Body and arm share a texture: one batch; the hat is another.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 2);

    // Index -1 hides the hat's display, leaving the single batch for body and arm.
    armature->getBone("hat")->changeDisplayWithIndex(-1, false);
    step();
    EXPECT_TRUE(isBackground(168, 138));
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
}

TEST_F(ArmatureTest, ColourAndOpacityReachEveryBoneDisplay) {
    loadSheet("rig", test::rigFrames());
    test::ArmatureSpec spec = test::rigArmature();
    // The arm's first key frame has channels a 255, r 128, g 255, b 255; version 1.1 makes the
    // colour apply.
    spec.movements[0].tracks[1].frames[0].color = {255, 128, 255, 255};
    spec.version = 1.1;
    load(spec);
    Armature* armature = Armature::create("rig");
    armature->setPosition(100, 100);
    scene->addChild(armature);
    // The armature colour multiplies into each bone display's colour.
    armature->setColor(Color3B(255, 0, 0));
    step();
    // body: white x red tint; alternate display shows white, so use body_alt.
    armature->getBone("body")->changeDisplayWithIndex(1, false);
    step();
    EXPECT_TRUE(test::pixelIs(108, 108, Color4B(255, 0, 0, 255)));
    // arm: green x red = black.
    EXPECT_TRUE(test::pixelIs(138, 108, Color4B(0, 0, 0, 255)));

    armature->setColor(Color3B(255, 255, 255));
    step();
    // The arm's key frame halves its red: green stays green.
    auto* armSkin = static_cast<Skin*>(armature->getBone("arm")->getDisplayRenderNode());
    EXPECT_EQ(armSkin->getDisplayedColor(), Color3B(128, 255, 255));
    // Opacity 0 propagates to every display, so body and arm both vanish.
    armature->setOpacity(0);
    step();
    EXPECT_TRUE(isBackground(108, 108));
}

TEST_F(ArmatureTest, OffsetPointAnchorsTheBoundingBoxOrigin) {
    loadSheet("rig", {{"box.png", 255, 0, 0, 50, 50}});
    test::ArmatureSpec spec;
    spec.name = "box";
    spec.version = 0.3;
    test::BoneSpec bone{"box"};
    bone.x = -20;
    bone.y = -10;
    bone.displays = {test::DisplaySpec{0, "box.png"}};
    spec.bones = {bone};
    test::MovementSpec stand;
    stand.name = "stand";
    stand.tracks = {test::TrackSpec{"box", 0, {test::FrameSpec{}}}};
    spec.movements = {stand};
    spec.textures = {test::TextureSpec{"box", 50, 50, 0, 0}};
    load(spec);

    Armature* armature = Armature::create("box");
    EXPECT_TRUE(armature->getContentSize().equals(Size(50, 50)));
    // The box bone sits at (-20, -10), so the offset that brings its image back to the origin is
    // (20, 10).
    EXPECT_TRUE(armature->getOffsetPoints().equals(Vec2(20, 10)));
    // The anchor is the offset over the content size: 20/50 = 0.4 and 10/50 = 0.2.
    EXPECT_TRUE(armature->getAnchorPoint().equals(Vec2(0.4f, 0.2f)));
    EXPECT_TRUE(armature->getAnchorPointInPoints().equals(Vec2(20, 10)));
    // The armature's own origin stays at its position.
    armature->setPosition(200, 200);
    // The box starts at the position minus the offset: 200 - 20 = 180 and 200 - 10 = 190, with a
    // size of 50 x 50.
    EXPECT_TRUE(armature->getBoundingBox().equals(Rect(180, 190, 50, 50)));
    scene->addChild(armature);
    step();
    EXPECT_TRUE(test::pixelIs(182, 192, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(test::pixelIs(228, 238, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(isBackground(178, 192));
}

TEST_F(ArmatureTest, BoneTreeEditsAndHitTests) {
    loadSheet("rig", test::rigFrames());
    load(test::rigArmature());
    Armature* armature = Armature::create("rig");
    armature->setPosition(100, 100);
    scene->addChild(armature);
    step();
    Bone* body = armature->getBone("body");
    Bone* arm = armature->getBone("arm");

    // World points: the arm's image spans 130..146.
    EXPECT_EQ(armature->getBoneAtPoint(135, 105), arm);
    EXPECT_EQ(armature->getBoneAtPoint(105, 105), body);
    // 120 falls between the body's image and the arm's, so no bone is hit.
    EXPECT_EQ(armature->getBoneAtPoint(120, 105), nullptr);
    // Overlapping: the bone later in child order wins.
    arm->setPosition(-30, 0);
    // Marks the transform for recomputation, so the new position applies on the next step.
    arm->setTransformDirty(true);
    step();
    EXPECT_EQ(armature->getBoneAtPoint(105, 105), arm);

    // A bone cannot move under its own descendant.
    test::LogCapture logs;
    // Body is the arm's parent, so moving body under arm would make a loop. The call is refused
    // with a log line and the tree is left unchanged.
    armature->changeBoneParent(body, "arm");
    EXPECT_TRUE(logs.contains("descendant"));
    EXPECT_EQ(arm->getParentBone(), body);

    // An empty parent name detaches the bone to the top level.
    armature->changeBoneParent(arm, "");
    EXPECT_EQ(arm->getParentBone(), nullptr);
    EXPECT_EQ(body->getChildren().size(), 0);
    armature->changeBoneParent(arm, "body");
    EXPECT_EQ(arm->getParentBone(), body);

    Bone* extra = Bone::create("extra");
    // An unknown parent name still adds the bone, as a root.
    armature->addBone(extra, "no such bone");
    EXPECT_EQ(extra->getParentBone(), nullptr);
    EXPECT_EQ(armature->getBone("extra"), extra);

    armature->removeBone(arm, true);
    EXPECT_EQ(armature->getBone("arm"), nullptr);
    EXPECT_EQ(body->getChildren().size(), 0);
    // Two child nodes remain after the removal: body and extra.
    EXPECT_EQ(armature->getChildrenCount(), 2);
    step();
    EXPECT_FALSE(isBackground(108, 108));
}

TEST_F(ArmatureTest, ADeadArmatureLeavesItsHeldBonesDetached) {
    load(test::rigArmature());
    Bone* arm = nullptr;
    {
        Armature* armature = Armature::create("rig");
        arm = armature->getBone("arm");
        // Our reference keeps the bone alive after the autoreleased armature is destroyed.
        arm->retain();
    }
    step();  // the armature's autorelease runs out
    // When its armature dies, the bone's link back to it is cleared.
    EXPECT_EQ(arm->getArmature(), nullptr);
    arm->release();
}

} // namespace
} // namespace kiln
