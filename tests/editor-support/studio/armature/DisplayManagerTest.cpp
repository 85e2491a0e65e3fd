#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/DecorativeDisplay.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/Skin.h"
#include "particles/ParticleSystemQuad.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "editor-support/studio/support/ArmatureScene.h"
#include "support/ChildTestRun.h"
#include "support/LogCapture.h"

namespace kiln {
namespace {

using namespace kilnstudio;
using namespace test::plist;

// A small effect that emits at once, with a texture next to it.
std::string particleDocument() {
    return test::plistDocument(
        key("maxParticles") + integer(100) + key("duration") + real(-1) + key("emitterType") + integer(0) +
        key("particleLifespan") + real(0.5) + key("startParticleSize") + real(8) + key("finishParticleSize") +
        real(8) + key("startColorRed") + real(1) + key("startColorAlpha") + real(1) + key("finishColorRed") +
        real(1) + key("finishColorAlpha") + real(1) + key("speed") + real(0) + key("angle") + real(0) +
        key("blendFuncSource") + integer(1) + key("blendFuncDestination") + integer(771) +
        key("textureFileName") + str("spark.png"));
}

class DisplayManagerTest : public test::ArmatureSceneTest {
protected:
    void SetUp() override {
        ArmatureSceneTest::SetUp();
        loadSheet("rig", test::rigFrames());
        test::writePng(folder.file("spark.png"), 4, 4, [](int, int) { return Color4B(255, 255, 255, 255); });
        test::writeText(folder.file("fire.plist"), particleDocument());
        load(test::weaponArmature());
        load(test::rigArmature());
        armature = Armature::create("rig");
        ASSERT_NE(armature, nullptr);
        armature->setPosition(100, 100);
        scene->addChild(armature);
        arm = armature->getBone("arm");
        displays = arm->getDisplayManager();
    }

    Armature* armature = nullptr;
    Bone* arm = nullptr;
    DisplayManager* displays = nullptr;
};

TEST_F(DisplayManagerTest, DisplaysSwitchBetweenSkinNestedArmatureAndParticles) {
    ASSERT_EQ(displays->getDecorativeDisplayList().size(), 3);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 0);
    EXPECT_EQ(arm->getDisplayRenderNodeType(), CS_DISPLAY_SPRITE);
    EXPECT_NE(dynamic_cast<Skin*>(arm->getDisplayRenderNode()), nullptr);
    step();
    EXPECT_TRUE(test::pixelIs(138, 108, Color4B(0, 255, 0, 255)));

    // A nested armature: the bone's child armature, drawn where the bone is.
    arm->changeDisplayWithIndex(1, false);
    auto* weapon = dynamic_cast<Armature*>(arm->getDisplayRenderNode());
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(arm->getDisplayRenderNodeType(), CS_DISPLAY_ARMATURE);
    EXPECT_EQ(arm->getChildArmature(), weapon);
    EXPECT_EQ(weapon->getParentBone(), arm);
    EXPECT_EQ(weapon->getParent(), nullptr);
    step();
    EXPECT_TRUE(test::pixelIs(138, 108, Color4B(0, 0, 255, 255)));
    // The bone runs its child armature; a key frame's movement name plays there.
    weapon->getAnimation()->play("swing");
    EXPECT_EQ(weapon->getAnimation()->getCurrentMovementID(), "swing");

    // Particles: no parent (drawn and advanced by the bone), at the bone.
    arm->changeDisplayWithIndex(2, false);
    auto* particles = dynamic_cast<ParticleSystemQuad*>(arm->getDisplayRenderNode());
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(arm->getChildArmature(), nullptr);
    EXPECT_EQ(weapon->getParentBone(), nullptr);
    EXPECT_EQ(particles->getParent(), nullptr);
    step(3);
    EXPECT_TRUE(particles->getPosition().equals(Vec2(30, 0)));
    EXPECT_GT(particles->getParticleCount(), 0);
    EXPECT_TRUE(test::pixelIs(130, 100, Color4B(255, 0, 0, 255), 8));

    // Position and scale follow the bone, rotation does not.
    arm->setScale(2);
    arm->setRotation(90);
    arm->setTransformDirty(true);
    step();
    EXPECT_TRUE(particles->getPosition().equals(Vec2(30, 0)));
    EXPECT_FLOAT_EQ(particles->getScaleX(), 2);
    EXPECT_FLOAT_EQ(particles->getRotation(), 0);

    arm->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(arm->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(arm->getDisplayRenderNodeType(), CS_DISPLAY_MAX);
    step();
    EXPECT_TRUE(isBackground(138, 108));
}

TEST_F(DisplayManagerTest, ForcedDisplaysHoldAgainstKeyFrames) {
    test::ArmatureSpec spec = test::rigArmature();
    spec.name = "blink";
    test::FrameSpec first;
    test::FrameSpec second;
    second.frameIndex = 1;
    second.displayIndex = 1;
    spec.movements[0].duration = 4;
    spec.movements[0].tweenDuration = 4;
    spec.movements[0].tracks[0].frames = {first, second};
    load(spec);
    Armature* blink = Armature::create("blink");
    Bone* body = blink->getBone("body");
    blink->getAnimation()->play("stand", 0, 1);
    body->changeDisplayWithIndex(0, true);
    for (int i = 0; i < 10; ++i) {
        blink->update(1.0f / 60);
        EXPECT_EQ(body->getDisplayManager()->getCurrentDisplayIndex(), 0) << i;
    }
    // Unforced, the key frames switch again.
    body->changeDisplayWithIndex(0, false);
    int switches = 0;
    for (int i = 0; i < 10; ++i) {
        blink->update(1.0f / 60);
        switches += body->getDisplayManager()->getCurrentDisplayIndex() == 1;
    }
    EXPECT_GT(switches, 0);
}

TEST_F(DisplayManagerTest, IndexesOutsideTheListAreIgnoredWithALogLine) {
    test::LogCapture logs;
    arm->changeDisplayWithIndex(7, false);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 0);
    EXPECT_TRUE(logs.contains("display 7"));
    arm->removeDisplay(3);
    arm->removeDisplay(-2);
    EXPECT_EQ(displays->getDecorativeDisplayList().size(), 3);
    EXPECT_EQ(displays->getDecorativeDisplayByIndex(9), nullptr);
    EXPECT_EQ(displays->getDecorativeDisplayByIndex(-1), nullptr);

    // Removing the shown entry hides it; an earlier removal keeps the index.
    arm->removeDisplay(0);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), -1);
    EXPECT_EQ(arm->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(displays->getDecorativeDisplayList().size(), 2);
}

TEST_F(DisplayManagerTest, AddedDisplaysTakeOverTheShownIndex) {
    // A record at the shown index replaces the display at once.
    SpriteDisplayData* alt = SpriteDisplayData::create();
    alt->displayName = "body_alt.png";
    arm->addDisplay(alt, 0);
    auto* skin = dynamic_cast<Skin*>(arm->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getDisplayName(), "body_alt.png");
    // The entry holds its own copy of the record.
    EXPECT_NE(displays->getDecorativeDisplayByIndex(0)->getDisplayData(), alt);

    // A skin node takes the transform of the sprite record that was there.
    auto* record = static_cast<SpriteDisplayData*>(displays->getDecorativeDisplayByIndex(0)->getDisplayData());
    record->skinData.x = 5;
    Skin* blade = Skin::createWithSpriteFrameName("blade.png");
    arm->addDisplay(blade, 0);
    EXPECT_EQ(arm->getDisplayRenderNode(), blade);
    EXPECT_EQ(blade->getBone(), arm);
    EXPECT_FLOAT_EQ(blade->getSkinData().x, 5);
    step();
    EXPECT_TRUE(test::pixelIs(143, 108, Color4B(0, 0, 255, 255)));

    // Appended entries: a plain node (kind 3) and a particle system without parent.
    Node* plain = Node::create();
    arm->addDisplay(plain, 10);
    EXPECT_EQ(displays->getDecorativeDisplayList().size(), 4);
    EXPECT_EQ(displays->getDecorativeDisplayByIndex(3)->getDisplayData()->displayType, CS_DISPLAY_MAX);
    Node* holder = Node::create();
    ParticleSystemQuad* fire = ParticleSystemQuad::create(folder.file("fire.plist"));
    holder->addChild(fire);
    arm->addDisplay(fire, -1);
    EXPECT_EQ(fire->getParent(), nullptr);
    EXPECT_EQ(holder->getChildrenCount(), 0);
    arm->changeDisplayWithIndex(3, false);
    step();
    // A plain node is placed by the bone's transform.
    Mat4 expected = arm->getNodeToArmatureTransform();
    EXPECT_EQ(plain->getNodeToParentTransform().m[12], expected.m[12]);
}

// A manager a script makes for a bone holds its shown display through that
// bone: when the bone goes first, the display no longer lists it as a holder
// and the manager's own end does not reach the bone.
TEST_F(DisplayManagerTest, AManagerMadeForABoneForgetsTheBoneWhenItGoes) {
    Bone* bone = Bone::create("hand");
    bone->retain();
    DisplayManager* manager = DisplayManager::create(bone);
    manager->retain();
    Node* plain = Node::create();
    plain->retain();
    manager->addDisplay(plain, 0);
    manager->changeDisplayWithIndex(0, true);
    ASSERT_EQ(manager->getDisplayRenderNode(), plain);
    EXPECT_EQ(plain->getHolders(), std::vector<Node*>{bone});
    bone->release();
    step();  // the frame's pool lets the bone go
    EXPECT_TRUE(plain->getHolders().empty());
    manager->release();
    plain->release();
}

// A bone's display is drawn below its armature, and below every armature
// that shows that one: none of them, nor a node above them, can be a display.
// Kept, the next draw recursed without end; so the refusal is checked before
// any frame is drawn.
TEST_F(DisplayManagerTest, NoBoneShowsItsOwnArmatureOrANodeAboveIt) {
    arm->changeDisplayWithIndex(1, false);
    auto* weapon = dynamic_cast<Armature*>(arm->getDisplayRenderNode());
    ASSERT_NE(weapon, nullptr);
    ASSERT_FALSE(weapon->getBoneDic().empty());
    Bone* inner = weapon->getBoneDic().begin()->second;
    struct Case {
        const char* name;
        Bone* bone;
        kiln::Node* display;
    };
    const Case cases[] = {
        {"the bone's own armature", arm, armature},
        {"the scene holding the armature", arm, scene},
        {"the armature showing the bone's armature", inner, armature},
        {"the scene above that one", inner, scene},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayManager* manager = c.bone->getDisplayManager();
        const ssize_t count = manager->getDecorativeDisplayList().size();
        const int shown = manager->getCurrentDisplayIndex();
        {
            test::LogCapture log;
            c.bone->addDisplay(c.display, 0);
            c.bone->addDisplay(c.display, static_cast<int>(count) + 1);
            EXPECT_EQ(log.count("Bone \"" + c.bone->getName() + "\" display:"), 2);
        }
        ASSERT_EQ(manager->getDecorativeDisplayList().size(), count);
        for (DecorativeDisplay* entry : manager->getDecorativeDisplayList()) {
            ASSERT_NE(entry->getDisplay(), c.display);
        }
        ASSERT_NE(c.bone->getDisplayRenderNode(), c.display);
        EXPECT_EQ(manager->getCurrentDisplayIndex(), shown);
    }
    step();
    EXPECT_EQ(weapon->getParentBone(), arm);
    EXPECT_EQ(armature->getParent(), scene);
}

// A display is drawn below its bone's armature: a link made later that puts
// the armature below the display is refused, as is showing a display the
// armature was put below meanwhile. Run in a child process (the next test):
// a loop kept recursed without end at the next draw.
TEST_F(DisplayManagerTest, LoopCasesChild) {
    if (!std::getenv("KILN_STUDIO_LOOP_CHILD")) {
        GTEST_SKIP() << "run by DisplayManagerTest.NoLoopClosesThroughAShownDisplayLater";
    }
    armature->retain();
    armature->removeFromParent();
    for (bool shownFirst : {true, false}) {
        for (bool entered : {false, true}) {
            SCOPED_TRACE(std::string(shownFirst ? "shown, then the loop closed" : "the loop closed, then shown") +
                         (entered ? ", once running" : ", before entering"));
            kiln::Node* display = kiln::Node::create();
            display->retain();
            const int index = static_cast<int>(displays->getDecorativeDisplayList().size());
            arm->addDisplay(display, index);
            if (shownFirst) {
                arm->changeDisplayWithIndex(index, false);
                ASSERT_EQ(arm->getDisplayRenderNode(), display);
            }
            if (entered) {
                scene->addChild(display);
            }
            test::LogCapture log;
            display->addChild(armature);
            if (!shownFirst) {
                arm->changeDisplayWithIndex(index, false);
                EXPECT_NE(arm->getDisplayRenderNode(), display);
                EXPECT_TRUE(log.contains("Bone \"arm\" display: a node cannot be linked below itself"));
            } else {
                EXPECT_NE(armature->getParent(), display);
                EXPECT_TRUE(log.contains("Node::addChild: a node cannot be linked below itself"));
            }
            if (!entered) {
                scene->addChild(display);
            }
            ASSERT_FALSE(armature->getParent() == display && arm->getDisplayRenderNode() == display)
                << "not drawn: the walk would not end";
            step();
            display->removeFromParent();
            armature->removeFromParent();
            arm->changeDisplayWithIndex(0, false);
            arm->removeDisplay(index);
            step();
            EXPECT_TRUE(display->getHolders().empty());
            display->release();
        }
    }
    armature->release();
}

TEST(DisplayManagerRunTest, NoLoopClosesThroughAShownDisplayLater) {
    test::ChildTestEnd end = test::runTestInChild("DisplayManagerTest.LoopCasesChild", "KILN_STUDIO_LOOP_CHILD", 60);
    EXPECT_NE(end, test::ChildTestEnd::TimedOut) << "a walk down a display did not end";
    EXPECT_NE(end, test::ChildTestEnd::Failed) << "see the child's output above";
}

TEST_F(DisplayManagerTest, VisibilityAppliesOnlyWhileSomethingIsShown) {
    Bone* lone = Bone::create("lone");
    lone->getDisplayManager()->setVisible(false);
    EXPECT_TRUE(lone->getDisplayManager()->isVisible());

    displays->setVisible(false);
    EXPECT_FALSE(arm->getDisplayRenderNode()->isVisible());
    step();
    EXPECT_TRUE(isBackground(138, 108));
    // Hidden displays take no hits.
    EXPECT_EQ(armature->getBoneAtPoint(135, 105), nullptr);
    displays->setVisible(true);
    step();
    EXPECT_TRUE(test::pixelIs(138, 108, Color4B(0, 255, 0, 255)));
}

TEST_F(DisplayManagerTest, ASkinInAnAtlasRewritesItsOwnSlot) {
    auto* skin = static_cast<Skin*>(arm->getDisplayRenderNode());
    TextureAtlas* atlas = TextureAtlas::createWithTexture(skin->getTexture(), 4);
    ASSERT_NE(atlas, nullptr);
    atlas->insertQuad(&skin->getQuad(), 0);
    skin->setTextureAtlas(atlas);
    skin->setAtlasIndex(0);
    for (int i = 0; i < 10; ++i) {
        skin->updateTransform();
    }
    EXPECT_EQ(atlas->getTotalQuads(), 1);
    EXPECT_FLOAT_EQ(atlas->getQuads()[0].bottomLeft.position.x, 30);
    // A skin without a slot writes nothing.
    skin->setAtlasIndex(-1);
    skin->updateTransform();
    EXPECT_EQ(atlas->getTotalQuads(), 1);
    skin->setTextureAtlas(nullptr);
}

TEST_F(DisplayManagerTest, ContourDetectorsFollowTheShownDisplay) {
    test::ArmatureSpec spec = test::rigArmature();
    spec.name = "boxed";
    spec.textures[0].contours = {{Vec2(0, 0), Vec2(16, 0), Vec2(16, 16), Vec2(0, 16)}, {Vec2(1, 2), Vec2(3, 4), Vec2(5, 6)}};
    load(spec);
    Armature* boxed = Armature::create("boxed");
    boxed->setPosition(100, 50);
    scene->addChild(boxed);
    Bone* body = boxed->getBone("body");
    ColliderDetector* detector = body->getColliderDetector();
    ASSERT_NE(detector, nullptr);
    ASSERT_EQ(detector->getColliderBodyList().size(), 2);
    EXPECT_EQ(detector->getColliderBodyList().at(1)->getCalculatedVertexList().size(), 3u);

    step();
    step();
    // Placed at the display's anchor, in the space of the armature's parent.
    const std::vector<Vec2>& square = detector->getColliderBodyList().at(0)->getCalculatedVertexList();
    ASSERT_EQ(square.size(), 4u);
    EXPECT_TRUE(square[0].equals(Vec2(100, 50)));
    EXPECT_TRUE(square[2].equals(Vec2(116, 66)));

    // Another display: the detector goes quiet and keeps its last vertices.
    body->changeDisplayWithIndex(1, false);
    EXPECT_EQ(body->getColliderDetector(), nullptr);
    boxed->setPosition(300, 300);
    step();
    step();
    EXPECT_TRUE(square[0].equals(Vec2(100, 50)));
    boxed->drawContour();
}

} // namespace
} // namespace kiln
