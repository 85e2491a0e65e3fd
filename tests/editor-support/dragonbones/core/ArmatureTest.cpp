#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor-support/dragonbones/DragonBonesTestKit.h"
#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/animation/AnimationState.h"
#include "editor-support/dragonbones/animation/TimelineState.h"
#include "editor-support/dragonbones/core/Bone.h"
#include "editor-support/dragonbones/core/BoneVisitCounter.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "editor-support/dragonbones/core/TextureAtlasData.h"

namespace dragonBones {
namespace {

constexpr float kNear = 1e-4f;
constexpr float kDeg = 0.017453292f;

using Fade = Animation::AnimationFadeOutMode;

// A factory holding the body skeleton and its atlas (data only).
struct BodyFactory : test::TestFactory {
    BodyFactory() {
        addDragonBonesData(test::parseSkeleton(test::bodySkeletonXml()));
        addTextureAtlas(new test::DataOnlyAtlas(test::parseAtlas(test::bodyAtlasXml())));
    }
};

struct ArmatureTest : ::testing::Test {
    BodyFactory factory;
    std::unique_ptr<test::TestArmature> armature{factory.build("body")};
};

TEST_F(ArmatureTest, BuildsTheSetupPoseOfBonesAndSlots) {
    ASSERT_TRUE(armature);
    EXPECT_EQ(armature->name, "body");
    Bone* root = armature->getBone("root");
    Bone* arm = armature->getBone("arm");
    ASSERT_TRUE(root && arm);
    EXPECT_EQ(arm->getParent(), root);
    // Deepest first.
    EXPECT_EQ(armature->getBones().front(), arm);
    EXPECT_NEAR(arm->origin.x, 30, kNear);
    EXPECT_NEAR(arm->global.x, 130, kNear);
    EXPECT_NEAR(arm->global.y, 50, kNear);
    Slot* armSlot = armature->getSlot("armSlot");
    ASSERT_NE(armSlot, nullptr);
    EXPECT_EQ(armSlot->getParent(), arm);
    EXPECT_EQ(armSlot->getDisplayIndex(), 0);
    EXPECT_TRUE(armSlot->isShowDisplay());
    // The display's placement is the slot's origin: 10 along the arm.
    EXPECT_NEAR(armSlot->global.x, 140, kNear);
    auto* red = static_cast<TextureData*>(armSlot->getDisplay());
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->name, "red");
    // Slots sorted by z-order: rootSlot (0) before armSlot (1).
    EXPECT_EQ(armature->getSlots().front()->name, "rootSlot");
    EXPECT_EQ(armature->getAnimation()->getAnimationList(), (std::vector<std::string>{"walk", "idle"}));
    EXPECT_FALSE(armature->getAnimation()->getIsPlaying());
}

TEST_F(ArmatureTest, AClipMovesItsBoneUnderAFixedStep) {
    Animation* animation = armature->getAnimation();
    AnimationState* state = animation->gotoAndPlay("walk", 0);
    ASSERT_NE(state, nullptr);
    Bone* arm = armature->getBone("arm");
    // The arm goes 20 px out over 0.5 s and back over the next 0.5 s.
    float expected[] = {140, 150, 140, 130, 140};
    for (float x : expected) {
        armature->advanceTime(0.25f);
        EXPECT_NEAR(arm->global.x, x, kNear) << "at " << state->getCurrentTime();
        EXPECT_NEAR(armature->getSlot("armSlot")->global.x, x + 10, kNear);
    }
    // A user offset adds to the pose; a time scale speeds the clip up.
    arm->offset.x = 5;
    arm->invalidUpdate();
    animation->setTimeScale(2);
    armature->advanceTime(0.125f);
    EXPECT_NEAR(arm->global.x, 155, kNear);
}

TEST(ArmatureTransformTest, ChildBonesFollowTheirParentsWorld) {
    test::TestFactory factory;
    factory.addDragonBonesData(test::parseSkeleton(R"(<dragonBones name="t" version="2.3" frameRate="30">
      <armature name="t">
        <bone name="root"><transform x="0" y="0" skX="90" skY="90" scX="2" scY="2"/></bone>
        <bone name="turns" parent="root"><transform x="0" y="60" skX="120" skY="120" scX="2" scY="2"/></bone>
        <bone name="keeps" parent="root" inheritRotation="0" inheritScale="1"><transform x="0" y="60"/></bone>
      </armature></dragonBones>)"));
    std::unique_ptr<Armature> armature(factory.buildArmature("t"));
    ASSERT_TRUE(armature);
    Bone* turns = armature->getBone("turns");
    Bone* keeps = armature->getBone("keeps");
    // Positions go through the parent's (turned, doubled) matrix. Skews are
    // relative to the parent's in the data: a bone that does not inherit
    // rotation keeps that relative value; scales multiply only when inherited.
    struct Case {
        Bone* bone;
        float x, y, skew, scale;
    } cases[] = {
        {turns, 0, 60, 120 * kDeg, 2},
        {keeps, 0, 60, -90 * kDeg, 2},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.bone->global.x, c.x, 1e-3) << c.bone->name;
        EXPECT_NEAR(c.bone->global.y, c.y, 1e-3) << c.bone->name;
        EXPECT_NEAR(c.bone->global.skewX, c.skew, 1e-5) << c.bone->name;
        EXPECT_NEAR(c.bone->global.scaleX, c.scale, 1e-5) << c.bone->name;
    }
    // An offset along the parent's (turned, doubled) x axis.
    turns->offset.x = 5;
    turns->invalidUpdate();
    armature->advanceTime(0);
    EXPECT_NEAR(turns->global.x, 0, 1e-3);
    EXPECT_NEAR(turns->global.y, 70, 1e-3);
}

TEST_F(ArmatureTest, SlotsSwitchDisplaysAndZOrders) {
    Slot* slot = armature->getSlot("armSlot");
    slot->changeDisplay(5);  // past the end: the last display
    EXPECT_EQ(slot->getDisplayIndex(), 1);
    EXPECT_EQ(static_cast<TextureData*>(slot->getDisplay())->name, "green");
    slot->changeDisplay(-1);
    EXPECT_FALSE(slot->isShowDisplay());
    EXPECT_EQ(slot->getDisplayIndex(), 1);
    slot->changeDisplay(1);
    EXPECT_TRUE(slot->isShowDisplay());

    armature->_slotsZOrderChanged = false;
    slot->setZOrder(slot->getZOrder());
    EXPECT_FALSE(armature->_slotsZOrderChanged);
    slot->setZOrder(-4);
    EXPECT_TRUE(armature->_slotsZOrderChanged);
    EXPECT_EQ(slot->_offsetZOrder, -5);
    armature->advanceTime(0);
    EXPECT_EQ(armature->getSlots().front(), slot);
    EXPECT_FALSE(armature->_slotsZOrderChanged);
}

TEST_F(ArmatureTest, TheBoneTreeRefusesCyclesAndMovesObjects) {
    Bone* root = armature->getBone("root");
    Bone* arm = armature->getBone("arm");
    arm->addChild(root);  // its own ancestor: nothing changes
    arm->addChild(arm);
    EXPECT_EQ(arm->getParent(), root);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_TRUE(root->contains(arm));
    EXPECT_FALSE(arm->contains(root));
    EXPECT_FALSE(arm->contains(arm));

    // A slot moved to another bone follows it.
    Slot* slot = armature->getSlot("rootSlot");
    arm->addChild(slot);
    EXPECT_EQ(slot->getParent(), arm);
    EXPECT_EQ(root->getSlots().size(), 0u);
    EXPECT_EQ(arm->getSlots().size(), 2u);

    // Removed objects leave the armature (and are the caller's).
    std::unique_ptr<Slot> removed(armature->removeSlot("rootSlot"));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->getArmature(), nullptr);
    EXPECT_EQ(armature->getSlot("rootSlot"), nullptr);
    std::unique_ptr<Bone> bone(armature->removeBone("arm"));
    ASSERT_TRUE(bone);
    EXPECT_EQ(armature->getBone("arm"), nullptr);
    EXPECT_EQ(armature->getSlot("armSlot"), nullptr);  // the subtree went along
    armature->advanceTime(0.1f);
    // Back again, under the root.
    armature->addBone(bone.get(), "root");
    EXPECT_EQ(armature->getBone("arm"), bone.get());
    EXPECT_EQ(armature->getSlot("armSlot"), bone->getSlot());
    bone.release();
}

TEST(BoneBlendTest, StatesOnLayersShareTheBoneByWeight) {
    test::TestFactory factory;
    factory.addDragonBonesData(test::parseSkeleton(R"(<dragonBones name="t" version="2.3" frameRate="10">
      <armature name="t"><bone name="b"/>
        <animation name="low" duration="2"><timeline name="b"><frame duration="2"><transform x="10"/></frame></timeline></animation>
        <animation name="high" duration="2"><timeline name="b"><frame duration="2"><transform x="20"/></frame></timeline></animation>
      </armature></dragonBones>)"));
    std::unique_ptr<Armature> armature(factory.buildArmature("t"));
    Animation* animation = armature->getAnimation();
    AnimationState* low = animation->gotoAndPlay("low", 0, -1, 0, 0);
    AnimationState* high = animation->gotoAndPlay("high", 0, -1, 0, 1, "", Fade::NONE);
    high->setWeight(0.7f);
    armature->advanceTime(0.05f);
    Bone* bone = armature->getBone("b");
    ASSERT_EQ(bone->_timelineStateList.size(), 2u);
    // Sorted by layer; the higher layer takes its weight first.
    EXPECT_EQ(bone->_timelineStateList[0]->_animationState, low);
    EXPECT_NEAR(bone->_timelineStateList[1]->_weight, 0.7f, 1e-6);
    EXPECT_NEAR(bone->_timelineStateList[0]->_weight, 0.3f, 1e-6);
    EXPECT_NEAR(bone->global.x, 0.3f * 10 + 0.7f * 20, kNear);
    // A full-weight higher layer leaves nothing below it.
    high->setWeight(1);
    bone->invalidUpdate();
    armature->advanceTime(0.05f);
    EXPECT_NEAR(bone->_timelineStateList[0]->_weight, 0, 1e-6);
    EXPECT_NEAR(bone->global.x, 20, kNear);
}

TEST_F(ArmatureTest, DisposingFromAHandlerWaitsForTheEndOfTheUpdate) {
    std::vector<std::string> seen;
    test::RecordingDispatcher* recorder = armature->recorder();
    recorder->sink = &seen;
    Armature* self = armature.get();
    recorder->onEvent = [self](EventData* event) {
        if (event->getType() == EventData::EventType::FADE_IN_COMPLETE) {
            self->dispose();
            EXPECT_FALSE(self->isDisposed());
        }
    };
    armature->getAnimation()->gotoAndPlay("walk", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    armature->advanceTime(0.1f);
    EXPECT_TRUE(armature->isDisposed());
    // Every event of that update was still dispatched, in order: the state
    // the factory left is faded out first (states go oldest first).
    EXPECT_EQ(seen, (std::vector<std::string>{"fadeOut:walk", "fadeOutComplete:walk", "fadeIn:walk", "fadeInComplete:walk", "animationFrameEvent:walk:step",
                                              "start:walk"}));
    EXPECT_EQ(armature->getBone("arm"), nullptr);
    armature->advanceTime(0.1f);  // a disposed armature stands still
}

TEST_F(ArmatureTest, AHiddenKeyFrameHidesTheBonesSlotsAndKeepsTheirZOrder) {
    test::TestFactory factory;
    factory.addDragonBonesData(test::parseSkeleton(R"(<dragonBones name="h" version="2.3" frameRate="10">
      <armature name="h"><bone name="b"/>
        <skin><slot name="s" parent="b" z="2"><display name="red" type="image"/></slot></skin>
        <animation name="blink" duration="4">
          <timeline name="b"><frame duration="2" z="3"/><frame duration="2" displayIndex="-1" z="7"/></timeline>
        </animation></armature></dragonBones>)"));
    factory.addTextureAtlas(new test::DataOnlyAtlas(test::parseAtlas(test::bodyAtlasXml())));
    std::unique_ptr<Armature> blink(factory.buildArmature("h"));
    Slot* slot = blink->getSlot("s");
    blink->getAnimation()->gotoAndPlay("blink", 0, -1, 0, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    blink->advanceTime(0.1f);
    EXPECT_TRUE(slot->isShowDisplay());
    EXPECT_EQ(slot->getZOrder(), 2 + 1);  // frame z 3 − the slot's 2
    blink->advanceTime(0.2f);
    EXPECT_FALSE(slot->isShowDisplay());
    EXPECT_EQ(slot->getZOrder(), 3);
}

TEST(ChildArmatureTest, ChildrenFollowTheParentsClipAndAdvanceWithIt) {
    test::TestFactory factory;
    factory.addDragonBonesData(test::parseSkeleton(R"(<dragonBones name="c" version="2.3" frameRate="10">
      <armature name="parent"><bone name="b"/>
        <skin><slot name="s" parent="b"><display name="child" type="armature"/></slot></skin>
        <animation name="run" duration="10"><timeline name="b"><frame duration="10"/></timeline></animation>
      </armature>
      <armature name="child"><bone name="cb"/>
        <animation name="run" duration="10"><timeline name="cb">
          <frame duration="5"><transform x="0"/></frame><frame duration="5"><transform x="10"/></frame>
        </timeline></animation>
      </armature>
      <armature name="loop"><bone name="lb"/>
        <skin><slot name="ls" parent="lb"><display name="loop" type="armature"/></slot></skin>
      </armature></dragonBones>)"));
    std::unique_ptr<Armature> parent(factory.buildArmature("parent"));
    ASSERT_TRUE(parent);
    Armature* child = parent->getSlot("s")->getChildArmature();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->name, "child");
    parent->getAnimation()->gotoAndPlay("run", 0, -1, 0, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    ASSERT_NE(child->getAnimation()->getLastAnimationState(), nullptr);
    EXPECT_EQ(child->getAnimation()->getLastAnimationState()->getName(), "run");
    parent->advanceTime(0.25f);
    EXPECT_NEAR(child->getBone("cb")->global.x, 5, kNear);
    // Hiding the slot stops the child.
    parent->getSlot("s")->changeDisplay(-1);
    EXPECT_FALSE(child->getAnimation()->getIsPlaying());

    // An armature that shows itself is refused, not built for ever.
    EXPECT_EQ(std::unique_ptr<Armature>(factory.buildArmature("loop"))->getSlot("ls")->getChildArmature(), nullptr);
}

// A long chain of bones, each under the one before it, written in reverse
// order (children before parents) as a careless exporter might: the reader
// orders them roots first and the armature deepest first, and every bone
// hangs under the previous one. Loading and building look at each bone a
// few times: parent searches and depth walks per bone looked at the square
// (and cube) of the chain's length and took most of a minute. (The clock
// time is benched by hand, not here.)
TEST(ArmatureChainTest, ALongChainOfBonesLoadsInOrder) {
    constexpr int kBones = 3000;
    std::string xml = R"(<dragonBones name="chain" version="2.3" frameRate="30"><armature name="chain">)";
    for (int i = kBones - 1; i >= 0; --i) {
        xml += "<bone name=\"b" + std::to_string(i) + "\"";
        if (i > 0) {
            xml += " parent=\"b" + std::to_string(i - 1) + "\"";
        }
        xml += R"(><transform x=")" + std::to_string(i) + R"(" y="0"/></bone>)";
    }
    xml += "</armature></dragonBones>";
    // A linear load looks at each bone a handful of times; a search or walk
    // per bone, thousands of times.
    constexpr std::uint64_t kVisitsPerBone = 16;
    const std::uint64_t beforeLoad = BoneVisitCounter::total();
    DragonBonesData* data = test::parseSkeleton(xml);
    ASSERT_TRUE(data);
    const std::uint64_t loadVisits = BoneVisitCounter::total() - beforeLoad;
    EXPECT_LE(loadVisits, kVisitsPerBone * kBones);
    const auto& boneData = data->getArmatureData("chain")->boneDataList;
    ASSERT_EQ(boneData.size(), static_cast<size_t>(kBones));
    for (int i = 0; i < kBones; ++i) {
        ASSERT_EQ(boneData[static_cast<size_t>(i)]->name, "b" + std::to_string(i));
    }

    test::TestFactory factory;
    factory.addDragonBonesData(data);
    const std::uint64_t beforeBuild = BoneVisitCounter::total();
    std::unique_ptr<Armature> armature(factory.buildArmature("chain"));
    ASSERT_TRUE(armature);
    const std::uint64_t buildVisits = BoneVisitCounter::total() - beforeBuild;
    EXPECT_LE(buildVisits, kVisitsPerBone * kBones);
    const auto& bones = armature->getBones();
    ASSERT_EQ(bones.size(), static_cast<size_t>(kBones));
    for (int i = 0; i < kBones; ++i) {
        const Bone* bone = bones[static_cast<size_t>(i)];
        const int index = kBones - 1 - i;  // deepest first
        ASSERT_EQ(bone->name, "b" + std::to_string(index));
        if (index > 0) {
            ASSERT_TRUE(bone->getParent());
            ASSERT_EQ(bone->getParent()->name, "b" + std::to_string(index - 1));
        } else {
            ASSERT_EQ(bone->getParent(), nullptr);
        }
    }
    // The world positions add up along the chain.
    EXPECT_NEAR(bones.front()->global.x, static_cast<float>(kBones - 1), 1e-2);
}

} // namespace
} // namespace dragonBones
