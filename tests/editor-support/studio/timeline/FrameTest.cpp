/*
 * Tests single timeline frames outside any running action: tweened kinds moving towards the next
 * frame, colour truncation, untweened kinds, frames with no node, initial values, clones, when
 * event frames emit, and texture frames on a sprite. The usual order is setNode, then onEnter with
 * the next frame and the current frame index, then apply with a fraction between 0 and 1. onEnter
 * sets the frame's own value on the node, and apply moves from it towards the next frame's value.
 * frameAt builds a frame at an index and runs a setup callback on it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "director/Director.h"
#include "editor-support/studio/support/TimelineFixtures.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace kiln {
namespace {

using namespace kilnstudio::timeline;
using test::frameAt;

using FrameTest = test::TimelineTest;

// Every tweened kind: a frame entered towards the next one, then applied.
TEST_F(FrameTest, TweenedKindsInterpolateFromTheirValueTowardsTheNextFrame) {
    // Each case gives a frame pair, a reader of the node's values, and the values expected after
    // onEnter, after apply(0.5) and after apply(0.25).
    struct Case {
        const char* label;
        std::function<std::pair<Frame*, Frame*>()> make;
        std::function<std::vector<float>(Node*)> read;
        std::vector<float> atEnter, atHalf, atQuarter;
    };
    // Expected values are from + (to − from) × percent, e.g. skew x at 0.25 is 10 + 20 × 0.25 = 15
    // and skew y is −20 + 40 × 0.25 = −10; the index gap between the frames plays no part.
    const std::vector<Case> cases = {
        {"rotation",
         [] {
             return std::pair<Frame*, Frame*>{frameAt<RotationFrame>(0, [](RotationFrame* f) { f->setRotation(0); }),
                                              frameAt<RotationFrame>(10, [](RotationFrame* f) { f->setRotation(90); })};
         },
         [](Node* n) { return std::vector<float>{n->getRotation()}; },
         {0},
         {45},
         {22.5f}},
        {"skew",
         [] {
             return std::pair<Frame*, Frame*>{frameAt<SkewFrame>(0,
                                                                 [](SkewFrame* f) {
                                                                     f->setSkewX(10);
                                                                     f->setSkewY(-20);
                                                                 }),
                                              frameAt<SkewFrame>(4, [](SkewFrame* f) {
                                                  f->setSkewX(30);
                                                  f->setSkewY(20);
                                              })};
         },
         [](Node* n) { return std::vector<float>{n->getSkewX(), n->getSkewY()}; },
         {10, -20},
         {20, 0},
         {15, -10}},
        {"rotation skew",
         [] {
             return std::pair<Frame*, Frame*>{frameAt<RotationSkewFrame>(0,
                                                                         [](RotationSkewFrame* f) {
                                                                             f->setSkewX(0);
                                                                             f->setSkewY(100);
                                                                         }),
                                              frameAt<RotationSkewFrame>(4, [](RotationSkewFrame* f) {
                                                  f->setSkewX(40);
                                                  f->setSkewY(0);
                                              })};
         },
         [](Node* n) { return std::vector<float>{n->getRotationSkewX(), n->getRotationSkewY()}; },
         {0, 100},
         {20, 50},
         {10, 75}},
        {"position",
         [] {
             return std::pair<Frame*, Frame*>{
                 frameAt<PositionFrame>(0, [](PositionFrame* f) { f->setPosition(Vec2(100, 50)); }),
                 frameAt<PositionFrame>(8, [](PositionFrame* f) { f->setPosition(Vec2(300, 10)); })};
         },
         [](Node* n) { return std::vector<float>{n->getPositionX(), n->getPositionY()}; },
         {100, 50},
         {200, 30},
         {150, 40}},
        {"scale",
         [] {
             // setScale(1) sets both axes, so at 0.5 y goes halfway from 1 to 0, giving 0.5.
             return std::pair<Frame*, Frame*>{frameAt<ScaleFrame>(0, [](ScaleFrame* f) { f->setScale(1); }),
                                              frameAt<ScaleFrame>(8, [](ScaleFrame* f) {
                                                  f->setScaleX(3);
                                                  f->setScaleY(0);
                                              })};
         },
         [](Node* n) { return std::vector<float>{n->getScaleX(), n->getScaleY()}; },
         {1, 1},
         {2, 0.5f},
         {1.5f, 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* node = Node::create();
        auto [from, to] = c.make();
        from->setNode(node);
        // The second argument is the current frame index.
        from->onEnter(to, 0);
        EXPECT_EQ(c.read(node), c.atEnter);
        from->apply(0.5f);
        EXPECT_EQ(c.read(node), c.atHalf);
        // apply(0.25) after apply(0.5) still gives the quarter values, so each apply works from
        // the entered value, not from the last one applied.
        from->apply(0.25f);
        EXPECT_EQ(c.read(node), c.atQuarter);

        // Untweened, the node keeps the frame's own value.
        Node* still = Node::create();
        from->setTween(false);
        from->setNode(still);
        from->onEnter(to, 0);
        from->apply(0.5f);
        EXPECT_EQ(c.read(still), c.atEnter);

        // Entered with itself as the next frame, applying changes nothing.
        Node* alone = Node::create();
        from->setTween(true);
        from->setNode(alone);
        // Entering with itself leaves no difference to move across.
        from->onEnter(from, 0);
        from->apply(0.5f);
        EXPECT_EQ(c.read(alone), c.atEnter);
    }
}

TEST_F(FrameTest, ColourComponentsAreTruncatedNeverRounded) {
    auto* from = frameAt<ColorFrame>(0, [](ColorFrame* f) {
        f->setAlpha(255);
        f->setColor(Color3B(255, 0, 0));
    });
    auto* to = frameAt<ColorFrame>(10, [](ColorFrame* f) {
        f->setAlpha(0);
        f->setColor(Color3B(0, 0, 255));
    });
    Node* node = Node::create();
    from->setNode(node);
    from->onEnter(to, 0);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getColor(), Color3B(255, 0, 0));

    struct Case {
        float percent;
        uint8_t opacity;
        Color3B colour;
    };
    // Each component is from + (to − from) × percent cut to an integer: at 0.5, red 127.5 becomes
    // 127; at 0.999, blue 254.745 becomes 254 and opacity 0.255 becomes 0; at 0.1, red 229.5
    // becomes 229 and blue 25.5 becomes 25.
    for (const Case& c : {Case{0.5f, 127, Color3B(127, 0, 127)}, Case{0.999f, 0, Color3B(0, 0, 254)},
                          Case{0.1f, 229, Color3B(229, 0, 25)}, Case{0.0f, 255, Color3B(255, 0, 0)}}) {
        SCOPED_TRACE(c.percent);
        from->apply(c.percent);
        EXPECT_EQ(node->getOpacity(), c.opacity);
        EXPECT_EQ(node->getColor(), c.colour);
    }
}

TEST_F(FrameTest, UntweenedKindsSetTheirValueOnEnterOnly) {
    Node* node = Node::create();
    Scene* parent = Scene::create();
    parent->addChild(node);

    auto* hidden = frameAt<VisibleFrame>(0, [](VisibleFrame* f) { f->setVisible(false); });
    hidden->setNode(node);
    hidden->onEnter(hidden, 0);
    EXPECT_FALSE(node->isVisible());

    auto* anchor = frameAt<AnchorPointFrame>(0, [](AnchorPointFrame* f) { f->setAnchorPoint(Vec2(0, 1)); });
    auto* otherAnchor = frameAt<AnchorPointFrame>(5, [](AnchorPointFrame* f) { f->setAnchorPoint(Vec2(1, 0)); });
    anchor->setNode(node);
    anchor->onEnter(otherAnchor, 0);
    anchor->apply(0.5f);
    // Entered towards a different anchor and applied at 0.5, the node keeps (0, 1): anchor points
    // are not tweened.
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0, 1));

    auto* z = frameAt<ZOrderFrame>(0, [](ZOrderFrame* f) { f->setZOrder(7); });
    z->setNode(node);
    z->onEnter(z, 0);
    EXPECT_EQ(node->getLocalZOrder(), 7);

    auto* inner = frameAt<InnerActionFrame>(0, [](InnerActionFrame* f) { f->setStartFrameIndex(3); });
    inner->setNode(node);
    inner->onEnter(inner, 0);
    EXPECT_EQ(node->getLocalZOrder(), 7);
    // The inner action frame changes neither the z-order nor the visibility set by the frames
    // before it.
    EXPECT_FALSE(node->isVisible());
}

TEST_F(FrameTest, FramesWithoutNodeDoNothing) {
    std::vector<Frame*> frames = {VisibleFrame::create(), TextureFrame::create(),    RotationFrame::create(),
                                  SkewFrame::create(),    RotationSkewFrame::create(), PositionFrame::create(),
                                  ScaleFrame::create(),   AnchorPointFrame::create(), InnerActionFrame::create(),
                                  ColorFrame::create(),   EventFrame::create(),       ZOrderFrame::create()};
    // Each kind is entered, applied and asked to emit with no node and no timeline; the test
    // passes when none of this fails.
    for (Frame* frame : frames) {
        frame->onEnter(frame, 0);
        frame->apply(0.5f);
        frame->emitEvent();
    }
    // A texture frame on a plain node is not a sprite frame holder.
    auto* texture = frameAt<TextureFrame>(0, [](TextureFrame* f) { f->setTextureName("missing.png"); });
    texture->setNode(Node::create());
    texture->onEnter(texture, 0);
    SUCCEED();
}

TEST_F(FrameTest, CreateGivesTheInitialValues) {
    // Among the kinds checked here, only the event frame is entered when passed over.
    EXPECT_TRUE(EventFrame::create()->isEnterWhenPassed());
    for (Frame* frame : std::vector<Frame*>{VisibleFrame::create(), PositionFrame::create(), ColorFrame::create(),
                                            TextureFrame::create(), ZOrderFrame::create()}) {
        EXPECT_FALSE(frame->isEnterWhenPassed());
        EXPECT_TRUE(frame->isTween());
        EXPECT_EQ(frame->getFrameIndex(), 0u);
        EXPECT_EQ(frame->getNode(), nullptr);
        EXPECT_EQ(frame->getTimeline(), nullptr);
    }
    ScaleFrame* scale = ScaleFrame::create();
    EXPECT_EQ(scale->getScaleX(), 1);
    EXPECT_EQ(scale->getScaleY(), 1);
    EXPECT_EQ(AnchorPointFrame::create()->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(ColorFrame::create()->getColor(), Color3B(255, 255, 255));
    EXPECT_EQ(ColorFrame::create()->getAlpha(), 255);
    EXPECT_TRUE(VisibleFrame::create()->isVisible());
    // The anchor type constant's text is "AnchorPointFrame", the same frameType string the JSON
    // test uses.
    EXPECT_STREQ(FrameType_AnchorFrame, "AnchorPointFrame");
    EXPECT_STREQ(FrameType_RotationSkewFrame, "RotationSkewFrame");
}

TEST_F(FrameTest, ClonesCopyValuesIndexAndTweenButNotNodeOrTimeline) {
    Node* node = Node::create();
    Timeline* timeline = Timeline::create();
    struct Case {
        const char* label;
        Frame* original;
        std::function<bool(Frame*)> sameValue;
    };
    const std::vector<Case> cases = {
        {"position", frameAt<PositionFrame>(12, [](PositionFrame* f) { f->setPosition(Vec2(3, 4)); }, false),
         [](Frame* f) { return static_cast<PositionFrame*>(f)->getPosition() == Vec2(3, 4); }},
        {"visible", frameAt<VisibleFrame>(2, [](VisibleFrame* f) { f->setVisible(false); }),
         [](Frame* f) { return !static_cast<VisibleFrame*>(f)->isVisible(); }},
        {"texture", frameAt<TextureFrame>(2, [](TextureFrame* f) { f->setTextureName("a.png"); }),
         [](Frame* f) { return static_cast<TextureFrame*>(f)->getTextureName() == "a.png"; }},
        {"rotation", frameAt<RotationFrame>(2, [](RotationFrame* f) { f->setRotation(33); }),
         [](Frame* f) { return static_cast<RotationFrame*>(f)->getRotation() == 33; }},
        {"skew",
         frameAt<SkewFrame>(2,
                            [](SkewFrame* f) {
                                f->setSkewX(1);
                                f->setSkewY(2);
                            }),
         [](Frame* f) {
             auto* s = static_cast<SkewFrame*>(f);
             return s->getSkewX() == 1 && s->getSkewY() == 2;
         }},
        {"rotation skew",
         frameAt<RotationSkewFrame>(2,
                                    [](RotationSkewFrame* f) {
                                        f->setSkewX(5);
                                        f->setSkewY(6);
                                    }),
         [](Frame* f) {
             auto* s = dynamic_cast<RotationSkewFrame*>(f);
             return s && s->getSkewX() == 5 && s->getSkewY() == 6;
         }},
        {"scale",
         frameAt<ScaleFrame>(2,
                             [](ScaleFrame* f) {
                                 f->setScaleX(2);
                                 f->setScaleY(3);
                             }),
         [](Frame* f) {
             auto* s = static_cast<ScaleFrame*>(f);
             return s->getScaleX() == 2 && s->getScaleY() == 3;
         }},
        {"anchor", frameAt<AnchorPointFrame>(2, [](AnchorPointFrame* f) { f->setAnchorPoint(Vec2(0, 1)); }),
         [](Frame* f) { return static_cast<AnchorPointFrame*>(f)->getAnchorPoint() == Vec2(0, 1); }},
        {"inner action",
         frameAt<InnerActionFrame>(2,
                                   [](InnerActionFrame* f) {
                                       f->setInnerActionType(2);
                                       f->setStartFrameIndex(9);
                                   }),
         [](Frame* f) {
             auto* s = static_cast<InnerActionFrame*>(f);
             return s->getInnerActionType() == 2 && s->getStartFrameIndex() == 9;
         }},
        {"colour",
         frameAt<ColorFrame>(2,
                             [](ColorFrame* f) {
                                 f->setAlpha(9);
                                 f->setColor(Color3B(1, 2, 3));
                             }),
         [](Frame* f) {
             auto* s = static_cast<ColorFrame*>(f);
             return s->getAlpha() == 9 && s->getColor() == Color3B(1, 2, 3);
         }},
        {"event", frameAt<EventFrame>(2, [](EventFrame* f) { f->setEvent("hit"); }),
         [](Frame* f) {
             auto* s = static_cast<EventFrame*>(f);
             return s->getEvent() == "hit" && s->isEnterWhenPassed();
         }},
        {"z order", frameAt<ZOrderFrame>(2, [](ZOrderFrame* f) { f->setZOrder(-4); }),
         [](Frame* f) { return static_cast<ZOrderFrame*>(f)->getZOrder() == -4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.original->setNode(node);
        // Bound to a node and a timeline first, so the clone's null node and timeline show those
        // are not copied.
        timeline->addFrame(c.original);
        Frame* copy = c.original->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, c.original);
        // Same dynamic type, so each kind clones into its own kind.
        EXPECT_EQ(typeid(*copy), typeid(*c.original));
        EXPECT_TRUE(c.sameValue(copy));
        EXPECT_EQ(copy->getFrameIndex(), c.original->getFrameIndex());
        EXPECT_EQ(copy->isTween(), c.original->isTween());
        EXPECT_EQ(copy->getNode(), nullptr);
        EXPECT_EQ(copy->getTimeline(), nullptr);
    }
}

TEST_F(FrameTest, EventFramesEmitOnlyAtOrAfterTheirIndex) {
    ActionTimeline* action = ActionTimeline::create();
    Timeline* timeline = Timeline::create();
    action->addTimeline(timeline);
    auto* event = frameAt<EventFrame>(10, [](EventFrame* f) { f->setEvent("step"); });
    timeline->addFrame(event);
    timeline->setNode(Node::create());
    std::vector<std::string> heard;
    action->setFrameEventCallFunc([&](Frame* f) { heard.push_back(static_cast<EventFrame*>(f)->getEvent()); });

    struct Case {
        int current;
        bool emits;
    };
    // Emits at 10 and 12 but not at 9 or 0; −1 emits as well.
    for (const Case& c : {Case{9, false}, Case{0, false}, Case{10, true}, Case{12, true}, Case{-1, true}}) {
        SCOPED_TRACE(c.current);
        heard.clear();
        event->onEnter(event, c.current);
        EXPECT_EQ(heard.size(), c.emits ? 1u : 0u);
    }

    // Without a callback, or once the timeline leaves the action, nothing is heard.
    heard.clear();
    action->clearFrameEventCallFunc();
    // With the callback cleared, entering at 10 calls nothing.
    event->onEnter(event, 10);
    action->setFrameEventCallFunc([&](Frame*) { heard.push_back("late"); });
    action->removeTimeline(timeline);
    // After removeTimeline the frame no longer reaches the action's new callback.
    event->onEnter(event, 10);
    EXPECT_TRUE(heard.empty());
}

// The sprite shows a cached sprite frame by name, or an image file of that name.
TEST_F(FrameTest, TextureFramesShowSpriteFramesOrImageFiles) {
    const std::string red = folder.file("red.png");
    const std::string blue = folder.file("blue.png");
    test::writePng(red, 8, 8, [](int, int) { return Color4B(255, 0, 0, 255); });
    test::writePng(blue, 8, 8, [](int, int) { return Color4B(0, 0, 255, 255); });
    Sprite* sheetSource = Sprite::create(blue);
    ASSERT_NE(sheetSource, nullptr);
    // The blue texture is registered as "cached.png", a name with no file in the folder, so only
    // the cache can supply it.
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::createWithTexture(sheetSource->getTexture(), Rect(0, 0, 8, 8)), "cached.png");

    Scene* scene = Scene::create();
    // The sprite draws in the running scene so its pixels can be read after a step.
    Director::getInstance()->runWithScene(scene);
    Sprite* sprite = Sprite::create(red);
    sprite->setScale(4);
    sprite->setPosition(Vec2(100, 100));
    scene->addChild(sprite);

    auto* fromCache = frameAt<TextureFrame>(0, [](TextureFrame* f) { f->setTextureName("cached.png"); });
    fromCache->setNode(sprite);
    fromCache->onEnter(fromCache, 0);
    sceneEnv.env().step();
    // At (100, 100) the sprite, scaled 4 times from 8 × 8, covers the pixel read.
    EXPECT_TRUE(test::pixelIs(100, 100, Color4B(0, 0, 255, 255)));

    // red is a full file path with no entry in the sprite frame cache, so the frame loads the
    // image file.
    auto* fromFile = frameAt<TextureFrame>(1, [&](TextureFrame* f) { f->setTextureName(red); });
    fromFile->setNode(sprite);
    fromFile->onEnter(fromFile, 1);
    sceneEnv.env().step();
    EXPECT_TRUE(test::pixelIs(100, 100, Color4B(255, 0, 0, 255)));
}

} // namespace
} // namespace kiln
