#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EventCustom.h"
#include "core/ScriptEngineManager.h"
#include "director/Director.h"
#include "editor-support/dragonbones/DragonBonesTestKit.h"
#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/animation/AnimationState.h"
#include "editor-support/dragonbones/animation/WorldClock.h"
#include "editor-support/dragonbones/core/Bone.h"
#include "editor-support/dragonbones/events/EventData.h"
#include "editor-support/dragonbones/renderer/DBCCArmature.h"
#include "editor-support/dragonbones/renderer/DBCCArmatureNode.h"
#include "editor-support/dragonbones/renderer/DBCCFactory.h"
#include "editor-support/dragonbones/renderer/DBCCSlot.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/EventDispatcher.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "support/DirectorTestEnv.h"
#include "support/GLTestContext.h"
#include "support/ChildTestRun.h"
#include "support/LogCapture.h"
#include "support/RecordingScriptEngine.h"

namespace dragonBones {
namespace {

using Fade = Animation::AnimationFadeOutMode;

std::string describe(const kiln::test::Pixel& p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," + std::to_string(p.a);
}

struct DBCCArmatureNodeTest : ::testing::Test {
    void SetUp() override {
        env.director()->setProjection(kiln::Director::Projection::_2D);
        ASSERT_TRUE(test::writeBodyPng(folder.file("body.png")));
        test::writeText(folder.file("body.xml"), test::bodySkeletonXml());
        test::writeText(folder.file("body_tex.xml"), test::bodyAtlasXml());
        ASSERT_NE(factory.loadDragonBonesData(folder.file("body.xml")), nullptr);
        ASSERT_NE(factory.loadTextureAtlas(folder.file("body_tex.xml")), nullptr);
    }
    void TearDown() override {
        env.director()->getTextureCache()->removeAllTextures();
    }

    void show(kiln::Node* node) {
        kiln::Scene* scene = kiln::Scene::create();
        scene->addChild(node);
        env.director()->replaceScene(scene);
        frame();
        frame();
    }
    // One drawn frame; a step of no time draws nothing.
    void frame() { env.step(kFrame); }
    static constexpr float kFrame = 1.0f / 1024;
    void expectPixel(int x, int y, kiln::test::Pixel expected) {
        kiln::test::Pixel actual = kiln::test::readPixel(x, y);
        EXPECT_TRUE(kiln::test::pixelNear(actual, expected, 2))
            << "at " << x << "," << y << ": " << describe(actual) << " expected " << describe(expected);
    }

    kiln::test::DirectorTestEnv env;
    test::TempFolder folder;
    DBCCFactory factory;
};

const kiln::test::Pixel kRed{255, 0, 0, 255};
const kiln::test::Pixel kGreen{0, 255, 0, 255};
const kiln::test::Pixel kBlack{0, 0, 0, 255};

TEST_F(DBCCArmatureNodeTest, DrawsItsSlotsWhereTheSkeletonPlacesThem) {
    DBCCArmatureNode* node = factory.buildArmatureNode("body");
    ASSERT_NE(node, nullptr);
    node->setPosition(300, 200);
    show(node);
    // The root's slot: an 8 × 8 green square centred 100 right, 50 below the node.
    expectPixel(400, 150, kGreen);
    expectPixel(397, 147, kGreen);
    expectPixel(405, 150, kBlack);
    // The arm's slot: 16 × 8 red, centred at the arm (130) plus its display's 10.
    expectPixel(440, 150, kRed);
    expectPixel(433, 147, kRed);
    expectPixel(449, 150, kBlack);
    expectPixel(400, 250, kBlack);  // nothing above the node's origin line

    // Played by its own per-frame update: 0.25 s moves the arm 10 to the right.
    node->getAnimation()->gotoAndPlay("walk", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    env.step(0.25f);
    expectPixel(450, 150, kRed);
    expectPixel(435, 150, kBlack);
}

TEST_F(DBCCArmatureNodeTest, ZOrdersDecideWhichSlotIsOnTop) {
    DBCCArmatureNode* node = factory.buildArmatureNode("body");
    node->setPosition(300, 200);
    Bone* arm = node->getArmature()->getBone("arm");
    arm->offset.x = -40;  // the red display now covers the green one
    arm->invalidUpdate();
    show(node);
    expectPixel(400, 150, kRed);  // armSlot (z 1) over rootSlot (z 0)
    node->getArmature()->getCCSlot("armSlot")->setZOrder(-1);
    frame();
    expectPixel(400, 150, kGreen);
    expectPixel(395, 150, kRed);  // the wider red still shows at the sides
}

TEST_F(DBCCArmatureNodeTest, ColoursBlendModesAndVisibilityReachTheSprites) {
    DBCCArmatureNode* node = factory.buildArmatureNode("body");
    DBCCSlot* slot = node->getArmature()->getCCSlot("rootSlot");
    auto* sprite = static_cast<kiln::Sprite*>(slot->getCCDisplay());
    slot->updateDisplayColor(0, 0, 0, 0, 0.5f, 1, 0.2f, 1.5f);
    EXPECT_EQ(sprite->getOpacity(), 127);
    EXPECT_EQ(sprite->getColor(), kiln::Color3B(255, 51, static_cast<uint8_t>(382 & 0xFF)));

    // "add": one-one for premultiplied textures, source-alpha-one otherwise.
    slot->updateDisplayBlendMode(BlendMode::ADD);
    kiln::BlendFunc expected = sprite->getTexture()->hasPremultipliedAlpha() ? kiln::BlendFunc{1u, 1u}
                                                                             : kiln::BlendFunc::ADDITIVE;
    EXPECT_EQ(sprite->getBlendFunc(), expected);
    unsigned char pixels[4] = {255, 255, 255, 255};
    auto* straight = new kiln::Texture2D();
    ASSERT_TRUE(straight->initWithData(pixels, 4, kiln::Texture2D::PixelFormat::RGBA8888, 1, 1, kiln::Size(1, 1)));
    EXPECT_FALSE(straight->hasPremultipliedAlpha());
    kiln::Sprite* plain = kiln::Sprite::createWithTexture(straight);
    straight->release();
    kiln::BlendFunc before = plain->getBlendFunc();
    slot->setDisplayImage(plain);
    slot->updateDisplayBlendMode(BlendMode::ADD);
    EXPECT_EQ(plain->getBlendFunc(), kiln::BlendFunc::ADDITIVE);
    slot->updateDisplayBlendMode(BlendMode::MULTIPLY);  // other modes leave it
    EXPECT_EQ(plain->getBlendFunc(), kiln::BlendFunc::ADDITIVE);
    EXPECT_NE(before, kiln::BlendFunc::ADDITIVE);

    // Hidden bones hide their slots' nodes.
    node->getArmature()->getBone("root")->setVisible(false);
    EXPECT_FALSE(plain->isVisible());
    node->getArmature()->getBone("root")->setVisible(true);
    EXPECT_TRUE(plain->isVisible());
}

TEST_F(DBCCArmatureNodeTest, BoundingBoxesUniteTheVisibleSlots) {
    DBCCArmatureNode* node = factory.buildArmatureNode("body");
    node->setPosition(300, 200);
    kiln::Rect inner = node->getInnerBoundingBox();
    EXPECT_EQ(inner, kiln::Rect(96, -54, 52, 8));
    EXPECT_EQ(node->getBoundingBox(), kiln::Rect(396, 146, 52, 8));
    for (Slot* slot : node->getArmature()->getSlots()) {
        slot->changeDisplay(-1);
    }
    EXPECT_EQ(node->getInnerBoundingBox(), kiln::Rect(0, 0, 0, 0));
    EXPECT_EQ(node->getBoundingBox(), kiln::Rect(300, 200, 0, 0));
}

TEST_F(DBCCArmatureNodeTest, EventsAreEngineCustomEventsOfTheArmature) {
    DBCCArmatureNode* node = factory.buildArmatureNode("body");
    node->retain();
    std::vector<std::string> heard;
    kiln::EventDispatcher* dispatcher = node->getCCEventDispatcher();
    ASSERT_NE(dispatcher, nullptr);
    ASSERT_NE(dispatcher, env.director()->getEventDispatcher());
    for (const char* name : {"start", "animationFrameEvent", "fadeIn"}) {
        dispatcher->addCustomEventListener(name, [&heard](kiln::EventCustom* event) {
            auto* data = static_cast<EventData*>(event->getUserData());
            heard.push_back(event->getEventName() + "/" + data->getStringType() + "/" + data->frameLabel);
        });
    }
    node->getAnimation()->gotoAndPlay("walk", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    node->advanceTime(0.1f);
    EXPECT_EQ(heard, (std::vector<std::string>{"fadeIn/fadeIn/", "animationFrameEvent/animationFrameEvent/step",
                                               "start/start/"}));
    // A listener that lets the node go mid-update: the node lives to the end.
    dispatcher->addCustomEventListener("animationFrameEvent", [node](kiln::EventCustom*) { node->release(); });
    node->advanceTime(0.5f);
}

TEST_F(DBCCArmatureNodeTest, ScriptHandlersAreReleasedWhenReplacedOrGone) {
    auto* engine = new kiln::test::RecordingScriptEngine();
    kiln::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    DBCCArmatureNode* node = factory.buildArmatureNode("body");
    node->retain();
    node->unregisterFrameEventHandler();  // none registered: nothing
    EXPECT_TRUE(engine->removedHandlers.empty());
    node->registerFrameEventHandler(5);
    node->registerFrameEventHandler(7);  // replaces (and releases) the first
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{5});
    node->registerAnimationEventHandler(9);
    DBCCArmature* armature = node->getArmature();
    EXPECT_EQ(armature->_frameEventHandler, 7);
    node->unregisterFrameEventHandler();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{5, 7}));
    EXPECT_EQ(armature->_frameEventHandler, 0);
    node->release();
    frame();  // the node's last reference goes: the armature, with its handlers
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{5, 7, 9}));
    kiln::ScriptEngineManager::getInstance()->removeScriptEngine();
}

TEST_F(DBCCArmatureNodeTest, ClockDrivenNodesAdvanceOnlyWithTheirClock) {
    WorldClock clock(-1, 2);
    DBCCArmature* armature = factory.buildArmature("body");
    DBCCArmatureNode* node = DBCCArmatureNode::createWithWorldClock(armature, &clock);
    ASSERT_NE(node, nullptr);
    node->retain();
    EXPECT_TRUE(clock.contains(node));
    EXPECT_EQ(clock.getHolderCount(), 1);
    // An armature shown by a node cannot go to a second one.
    EXPECT_EQ(DBCCArmatureNode::create(armature), nullptr);
    // Nor does a node take a second armature.
    DBCCArmature* spare = factory.buildArmature("body");
    EXPECT_FALSE(node->initWithDBCCArmature(spare, nullptr));
    delete spare;
    node->getAnimation()->gotoAndPlay("walk", 0, -1, -1, 0, "", Fade::SAME_LAYER_AND_GROUP, true, false);
    show(node);
    env.step(0.5f);
    EXPECT_FLOAT_EQ(node->getAnimation()->getLastAnimationState()->getCurrentTime(), 0);
    clock.advanceTime(0.125f);  // doubled by the clock's scale
    EXPECT_FLOAT_EQ(node->getAnimation()->getLastAnimationState()->getCurrentTime(), 0.25f);
    env.director()->replaceScene(kiln::Scene::create());
    frame();
    node->release();  // its last reference: it leaves the clock
    EXPECT_FALSE(clock.contains(node));
    EXPECT_EQ(clock.getHolderCount(), 0);
    clock.advanceTime(0.1f);

    // Without a clock: the shared one.
    DBCCArmatureNode* shared = DBCCArmatureNode::createWithWorldClock(factory.buildArmature("body"), nullptr);
    EXPECT_TRUE(WorldClock::getInstance()->contains(shared));
}

TEST_F(DBCCArmatureNodeTest, ADisposedArmatureLeavesItsNodeEmptyAndStill) {
    DBCCArmatureNode* node = factory.buildArmatureNode("body");
    node->setPosition(300, 200);
    show(node);
    expectPixel(400, 150, kGreen);
    node->getArmature()->dispose();
    EXPECT_EQ(node->getAnimation(), nullptr);
    EXPECT_EQ(node->getCCDisplay(), nullptr);
    frame();
    expectPixel(400, 150, kBlack);
    EXPECT_EQ(node->getInnerBoundingBox(), kiln::Rect(0, 0, 0, 0));
    EXPECT_EQ(node->getCCSlot("armSlot"), nullptr);
}

// A child armature the program disposes while a slot shows it: the slot
// lets go of its container (it still owns the armature), and a new child
// takes its place in the parent's container.
TEST_F(DBCCArmatureNodeTest, ADisposedChildArmatureLeavesItsSlot) {
    DBCCArmatureNode* node = factory.buildArmatureNode("body");
    show(node);
    DBCCSlot* slot = node->getCCSlot("armSlot");
    ASSERT_NE(slot, nullptr);
    DBCCArmature* child = factory.buildArmature("body");
    slot->setChildArmature(child, true);
    ASSERT_EQ(slot->getCCDisplay(), child->getCCDisplay());
    EXPECT_EQ(child->getCCDisplay()->getParent(), node->getCCDisplay());
    EXPECT_EQ(child->_parentSlot, slot);
    child->dispose();
    ASSERT_EQ(slot->getCCDisplay(), nullptr) << "the slot still points at the disposed container";
    EXPECT_EQ(slot->getDisplay(), nullptr);
    EXPECT_EQ(slot->getChildArmature(), child);
    frame();
    DBCCArmature* next = factory.buildArmature("body");
    slot->setChildArmature(next, true);
    EXPECT_EQ(slot->getCCDisplay(), next->getCCDisplay());
    EXPECT_EQ(next->getCCDisplay()->getParent(), node->getCCDisplay());
    frame();
    // A child deleted by its slot (or its parent) leaves no link behind.
    node->getArmature()->dispose();
    frame();
}

// Displays that hold the slot's own armature would make the node tree a
// loop, and the next walk up it would never end: each is refused with a log
// line and nothing changes. Run in a child process (the next test), so that
// a walk that does not end fails the test instead of hanging it.
TEST_F(DBCCArmatureNodeTest, DisplayLoopCasesChild) {
    if (!std::getenv("KILN_DB_LOOP_CHILD")) {
        GTEST_SKIP() << "run by ADisplayThatHoldsItsArmatureIsRefused";
    }
    struct Setup {
        DBCCArmatureNode* node;
        DBCCArmature* armature;
        kiln::Node* container;
        kiln::Scene* scene;
        DBCCSlot* slot;
    };
    struct Case {
        const char* name;
        // Answers the slot it changed; the armatures it made are its own.
        std::function<DBCCSlot*(Setup&, std::vector<std::unique_ptr<DBCCArmature>>&)> act;
        const char* logged;
    } cases[] = {
        {"the armature's node", [](Setup& s, auto&) { s.slot->setDisplayImage(s.node); return s.slot; }, "refused"},
        {"the armature's container",
         [](Setup& s, auto&) { s.slot->setDisplayImage(s.container); return s.slot; }, "refused"},
        {"the scene", [](Setup& s, auto&) { s.slot->setDisplayImage(s.scene); return s.slot; }, "refused"},
        {"the node as an untyped display",
         [](Setup& s, auto&) { s.slot->setDisplay(s.node, DisplayType::IMAGE, false); return s.slot; }, "refused"},
        {"a display list holding the node",
         [](Setup& s, auto&) {
             s.slot->setDisplayList({{kiln::Node::create(), DisplayType::IMAGE}, {s.node, DisplayType::IMAGE}}, true);
             return s.slot;
         },
         "refused"},
        {"the slot's own armature as its child",
         [](Setup& s, auto&) { s.slot->setChildArmature(s.armature, false); return s.slot; }, "refused"},
        {"an armature that shows the slot's",
         [this](Setup&, auto& made) {
             made.emplace_back(factory.buildArmature("body"));
             DBCCArmature* outer = made.back().get();
             DBCCArmature* inner = factory.buildArmature("body");
             outer->getCCSlot("armSlot")->setChildArmature(inner, true);
             DBCCSlot* slot = inner->getCCSlot("armSlot");
             slot->setChildArmature(outer, false);
             return slot;
         },
         "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DBCCArmatureNode* node = factory.buildArmatureNode("body");
        show(node);
        Setup setup{node, node->getArmature(), node->getCCDisplay(), node->getScene(), node->getCCSlot("armSlot")};
        ASSERT_NE(setup.scene, nullptr);
        std::vector<std::unique_ptr<DBCCArmature>> made;
        kiln::test::LogCapture log;
        DBCCSlot* slot = c.act(setup, made);
        ASSERT_NE(slot, nullptr);
        bool refused = false;
        for (const std::string& line : log.lines()) {
            refused = refused || line.find(c.logged) != std::string::npos;
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(node->getScene(), setup.scene);
        EXPECT_EQ(node->getParent(), setup.scene);
        EXPECT_EQ(setup.container->getParent(), node);
        for (const Slot::DisplayEntry& entry : slot->getDisplayList()) {
            EXPECT_NE(entry.first, static_cast<void*>(node));
            EXPECT_NE(entry.first, static_cast<void*>(setup.armature));
        }
        // Still its sprite, in its own armature's container.
        ASSERT_NE(slot->getCCDisplay(), nullptr);
        EXPECT_EQ(slot->getCCDisplay()->getParent(), slot->getArmature()->getDisplay());
        frame();
    }

    // A listed display that comes to hold the armature later (the armature's
    // node put under it) is not shown.
    DBCCArmatureNode* node = factory.buildArmatureNode("body");
    show(node);
    DBCCSlot* slot = node->getCCSlot("armSlot");
    kiln::Node* holder = kiln::Node::create();
    holder->retain();  // the display list's reference
    std::vector<Slot::DisplayEntry> list = slot->getDisplayList();
    list.emplace_back(holder, DisplayType::IMAGE);
    slot->setDisplayList(list, false);
    node->retain();
    node->removeFromParent();
    holder->addChild(node);
    node->release();
    kiln::test::LogCapture log;
    slot->changeDisplay(static_cast<int>(list.size()) - 1);
    EXPECT_EQ(holder->getParent(), nullptr);
    EXPECT_EQ(node->getParent(), holder);
    EXPECT_EQ(slot->getCCDisplay(), nullptr);
    bool refused = false;
    for (const std::string& line : log.lines()) {
        refused = refused || line.find("refused") != std::string::npos;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(node->getScene(), nullptr);
    holder->removeChild(node);

    // The armature's node moved below the display of one of its own slots
    // with a plain addChild: the node tree itself refuses it.
    DBCCArmatureNode* moved = factory.buildArmatureNode("body");
    show(moved);
    kiln::Scene* scene = moved->getScene();
    kiln::Node* display = moved->getCCSlot("armSlot")->getCCDisplay();
    ASSERT_NE(display, nullptr);
    const ssize_t displayChildren = display->getChildrenCount();
    moved->retain();
    moved->removeFromParent();
    kiln::test::LogCapture moveLog;
    display->addChild(moved);
    EXPECT_TRUE(moveLog.contains("Node::addChild: a node cannot be linked below itself or one of its descendants; refused"));
    EXPECT_EQ(moved->getParent(), nullptr);
    EXPECT_EQ(display->getChildrenCount(), displayChildren);
    EXPECT_EQ(display->getParent()->getParent(), moved);
    scene->addChild(moved);
    moved->release();
    frame();
    EXPECT_EQ(display->getScene(), scene);
}

TEST_F(DBCCArmatureNodeTest, ADisplayThatHoldsItsArmatureIsRefused) {
    // The cases take about a second; a walk round a loop never ends.
    // Generously: forty seconds (inside the suite's limit).
    kiln::test::ChildTestEnd end = kiln::test::runTestInChild("DBCCArmatureNodeTest.DisplayLoopCasesChild",
                                                              "KILN_DB_LOOP_CHILD", 40);
    EXPECT_NE(end, kiln::test::ChildTestEnd::TimedOut) << "a walk up the slot's node tree did not end";
    EXPECT_NE(end, kiln::test::ChildTestEnd::Failed) << "see the child's output above";
}

} // namespace
} // namespace dragonBones
