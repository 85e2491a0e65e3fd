/*
 * Tests `Animate`, which shows an animation's sprite frames on a sprite at split points set by
 * each frame's delay units, repeated over the animation's loops. `frameAt(i)` makes a frame whose
 * rect starts at x = 4i, and `FrameLogSprite` turns each frame it receives back into i, so each
 * test compares the list of shown indices. The fixture's `animation` helper builds frames with
 * chosen delay units and attaches user info to selected frames. Tests drive `update` directly or
 * step a private action manager, and also use the director's event dispatcher to observe the
 * frame-displayed events.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <initializer_list>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/Animate.h"
#include "core/EventCustom.h"
#include "core/EventListenerCustom.h"
#include "director/Director.h"
#include "scene/Animation.h"
#include "scene/AnimationFrame.h"
#include "scene/EventDispatcher.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

// Frame i is the 4x4 region at x = 4 i; the sprite notes the index of every
// frame it is given.
class FrameLogSprite : public Sprite {
public:
    static FrameLogSprite* create() {
        auto* sprite = new FrameLogSprite();
        sprite->init();
        sprite->autorelease();
        return sprite;
    }
    using Sprite::setSpriteFrame;
    // Null frames are passed on to the base class but not recorded.
    void setSpriteFrame(SpriteFrame* frame) override {
        if (frame) {
            shown.push_back(static_cast<int>(frame->getRect().origin.x / 4));
        }
        Sprite::setSpriteFrame(frame);
    }
    std::vector<int> shown;
};

// Only the rect matters here: its x origin encodes the index that `FrameLogSprite` reads back.
SpriteFrame* frameAt(int index) { return SpriteFrame::createWithTexture(nullptr, Rect(index * 4.0f, 0, 4, 4)); }

class AnimateTest : public test::ActionFixture {
protected:
    // Frames 0..n-1 with the given delay units; frames in `withInfo` carry one
    // user-info entry.
    Animation* animation(std::initializer_list<float> units, float delay, unsigned int loops,
                         std::initializer_list<int> withInfo = {}) {
        Vector<AnimationFrame*> frames;
        int index = 0;
        for (float u : units) {
            ValueMap info;
            // A frame gets the "frame" entry only when its index is listed in `withInfo`. The
            // stored value is its own index, which the listeners read back.
            for (int i : withInfo) {
                if (i == index) {
                    info["frame"] = Value(index);
                }
            }
            frames.pushBack(AnimationFrame::create(frameAt(index), u, info));
            ++index;
        }
        return Animation::create(frames, delay, loops);
    }

    test::DirectorTestEnv env;
};

// Each frame has one delay unit of 0.1, so one loop lasts 0.4 and the duration is 0.4 times the
// number of loops, for example 3 loops give 1.2. Within a loop, frames change at 0, 0.25, 0.5 and
// 0.75.
TEST_F(AnimateTest, FramesChangeAtTheirSplitsAcrossLoops) {
    struct Case {
        const char* label;
        unsigned int loops;
        std::vector<float> progress;
        std::vector<int> shown;
        float duration;
    };
    // Three loops: progress 0.3 is 0.9 of the first loop, so frames 1 to 3 appear. Progress 1/3
    // starts loop two at frame 0, 0.5 is halfway through it (frames 1 and 2), and 1 shows frame 3.
    // With two loops, 0.6 jumps to 0.2 into loop two and shows only its frame 0, not the rest of
    // loop one.
    const Case cases[] = {
        {"one loop, one frame per quarter", 1, {0, 0.1f, 0.25f, 0.3f, 0.5f, 0.75f, 1}, {0, 1, 2, 3}, 0.4f},
        {"a jump from 0.1 to 0.9 shows the frames between", 1, {0, 0.1f, 0.9f}, {0, 1, 2, 3}, 0.4f},
        {"three loops restart at a third", 3, {0, 0.3f, 1.0f / 3, 0.5f, 1}, {0, 1, 2, 3, 0, 1, 2, 3}, 1.2f},
        {"the last update completes the last loop", 2, {0, 0.6f, 1}, {0, 0, 1, 2, 3}, 0.8f},
        {"no loops: first then the rest", 0, {0, 1}, {0, 1, 2, 3}, FLT_EPSILON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FrameLogSprite* sprite = FrameLogSprite::create();
        // Clearing first means only frames set by the animation are compared.
        sprite->shown.clear();
        Animate* animate = Animate::create(animation({1, 1, 1, 1}, 0.1f, c.loops));
        ASSERT_NE(animate, nullptr);
        EXPECT_FLOAT_EQ(animate->getDuration(), c.duration);
        animate->startWithTarget(sprite);
        for (float t : c.progress) {
            animate->update(t);
        }
        EXPECT_EQ(sprite->shown, c.shown);
    }
}

TEST_F(AnimateTest, RestoresTheEarlierFrameOnlyWhenAsked) {
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        FrameLogSprite* sprite = FrameLogSprite::create();
        // Frame 25 becomes the sprite's frame before the run but is cleared from the log, so it
        // shows up again only if it is restored.
        sprite->setSpriteFrame(frameAt(25));
        sprite->shown.clear();
        Animation* frames = animation({1, 1}, 0.1f, 1);
        frames->setRestoreOriginalFrame(restore);
        // Two frames of 0.1 last 0.2, so four steps of 0.1 finish the run and let the manager
        // remove it.
        run(Animate::create(frames), sprite, 4, 0.1f);
        ASSERT_FALSE(sprite->shown.empty());
        EXPECT_EQ(sprite->shown.back(), restore ? 25 : 1);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(sprite), 0);
    }
}

// One loop lasts 0.3 and there are two, so each update of 0.2 progress moves 0.4 of a loop. Frame
// 1 carries user info and starts at one third of a loop; it is reached at 0.2 (loop one at 0.4)
// and at 0.8 (loop two at 0.6), so it is announced twice.
TEST_F(AnimateTest, FramesWithUserInfoAnnounceThemselvesEachLoop) {
    std::vector<int> announced;
    Node* announcedTarget = nullptr;
    FrameLogSprite* sprite = FrameLogSprite::create();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    ASSERT_NE(dispatcher, nullptr);
    EventListenerCustom* listener =
        dispatcher->addCustomEventListener("CCAnimationFrameDisplayedNotification", [&](EventCustom* event) {
            // The event's user data is read as the animation's frame-displayed info, which gives
            // the target and a pointer to that frame's user info.
            auto* info = static_cast<Animate::FrameDisplayedInfo*>(event->getUserData());
            announcedTarget = info->target;
            announced.push_back(info->userInfo->at("frame").asInt());
        });
    Animate* animate = Animate::create(animation({1, 1, 1}, 0.1f, 2, {1}));
    animate->startWithTarget(sprite);
    for (float t : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}) {
        animate->update(t);
    }
    EXPECT_EQ(announced, (std::vector<int>{1, 1}));
    EXPECT_EQ(announcedTarget, sprite);
    // The listener captures locals by reference, so it is removed before they go out of scope.
    dispatcher->removeEventListener(listener);
}

// A listener that stops the animation, or starts it anew on another sprite,
// ends the walk over the frames of that update: the later frames are not
// shown on the first sprite, and the new run is left as it started.
TEST_F(AnimateTest, AListenerThatStopsTheAnimationEndsItsFrameWalk) {
    // The first update shows frame 0. The second would walk frames 1 to 3, but frame 1's event
    // makes the listener remove the sprite's actions, so the walk stops after frame 1.
    for (bool again : {false, true}) {
        SCOPED_TRACE(again ? "started anew elsewhere" : "stopped");
        FrameLogSprite* sprite = FrameLogSprite::create();
        FrameLogSprite* elsewhere = FrameLogSprite::create();
        Animate* animate = Animate::create(animation({1, 1, 1, 1}, 0.1f, 1, {1}));
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        ASSERT_NE(dispatcher, nullptr);
        EventListenerCustom* listener =
            dispatcher->addCustomEventListener("CCAnimationFrameDisplayedNotification", [&](EventCustom*) {
                manager->removeAllActionsFromTarget(sprite);
                if (again) {
                    manager->addAction(animate, elsewhere, false);
                }
            });
        manager->addAction(animate, sprite, false);
        manager->update(0.01f);
        manager->update(1.0f);
        dispatcher->removeEventListener(listener);
        EXPECT_EQ(sprite->shown, (std::vector<int>{0, 1}));
        // The new run starts from its first frame (stepped in the same walk).
        EXPECT_EQ(elsewhere->shown, again ? std::vector<int>{0} : std::vector<int>{});
        // This clears the run restarted on `elsewhere` so it does not carry over into the next
        // iteration.
        manager->removeAllActions();
    }
}

// Reversing gives a new animation with its own loops, restore flag and delay, and with the frames
// in reverse order.
TEST_F(AnimateTest, ReverseAndCloneCopyTheAnimation) {
    Animation* source = animation({1, 2, 3}, 0.1f, 2);
    source->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(source);
    Animate* reversed = animate->reverse();
    ASSERT_NE(reversed, nullptr);
    Animation* backwards = reversed->getAnimation();
    EXPECT_NE(backwards, source);
    EXPECT_EQ(backwards->getLoops(), 2u);
    EXPECT_TRUE(backwards->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(backwards->getDelayPerUnit(), 0.1f);

    // Splits 0, 0.5 and 5/6 for units 3, 2, 1.
    FrameLogSprite* sprite = FrameLogSprite::create();
    reversed->startWithTarget(sprite);
    struct Step {
        float t;  // progress within one loop (halved for the two loops)
        size_t shownCount;
    };
    // With two loops, a loop's progress p is reached at overall progress p/2. Progress 0.85 passes
    // the last split at 5/6 ≈ 0.833, while 0.49 and 0.8 stay just below the splits at 0.5 and 5/6.
    const Step steps[] = {{0.0f, 1}, {0.49f / 2, 1}, {0.5f / 2, 2}, {0.8f / 2, 2}, {0.85f / 2, 3}};
    for (const Step& s : steps) {
        reversed->update(s.t);
        EXPECT_EQ(sprite->shown.size(), s.shownCount) << s.t;
    }
    EXPECT_EQ(sprite->shown, (std::vector<int>{2, 1, 0}));

    Animate* clone = animate->clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->getAnimation(), source);
    // The clone has its own animation object but shares the frame objects with the source.
    EXPECT_EQ(clone->getAnimation()->getFrames().at(0), source->getFrames().at(0));
    EXPECT_FLOAT_EQ(clone->getDuration(), animate->getDuration());
    // Creating an `Animate` from a null animation gives nullptr.
    EXPECT_EQ(Animate::create(nullptr), nullptr);
}

TEST_F(AnimateTest, NonSpritesAndEmptyAnimationsShowNothing) {
    Node* plain = Node::create();
    // A target that is not a sprite can run the animation to its end; no frames are recorded
    // anywhere.
    run(Animate::create(animation({1, 1}, 0.1f, 1)), plain, 3, 0.1f);
    FrameLogSprite* sprite = FrameLogSprite::create();
    sprite->shown.clear();
    run(Animate::create(animation({}, 0.1f, 1)), sprite, 3, 0.1f);
    EXPECT_TRUE(sprite->shown.empty());
    // Frames added after creation have no split time and are not shown.
    Animation* growing = animation({1}, 0.1f, 1);
    Animate* animate = Animate::create(growing);
    growing->addSpriteFrame(frameAt(9));
    run(animate, sprite, 3, 0.1f);
    // Only frame 0, which existed when the action was created, is ever shown.
    EXPECT_EQ(sprite->shown, (std::vector<int>{0}));
}

}  // namespace
}  // namespace kiln
