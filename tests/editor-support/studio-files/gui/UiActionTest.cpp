#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/CallFunc.h"
#include "actions/TweenFunction.h"
#include "editor-support/studio-files/gui/ActionFrame.h"
#include "editor-support/studio-files/gui/ActionManagerEx.h"
#include "editor-support/studio-files/gui/ActionNode.h"
#include "editor-support/studio-files/gui/ActionObject.h"
#include "support/LogCapture.h"
#include "editor-support/studio-files/support/UiActionFixtures.h"
#include "support/UiTestSupport.h"
#include "ui/Layout.h"
#include "ui/Widget.h"

namespace kiln {
namespace {

using namespace kilnstudio;
using test::actionRecord;
using test::actionTrack;
using test::animation;
using test::Doc;
using test::moveRecord;
using test::uiAction;

constexpr float kStep = 0.05f;

// A UI of a root layout and two widgets of action tags 7 and 8, in the
// running scene; every frame is one fixed step.
class UiActionTest : public test::UiFixture {
protected:
    void SetUp() override {
        root = ui::Layout::create();
        root->retain();
        a = ui::Widget::create();
        a->setActionTag(7);
        b = ui::Widget::create();
        b->setActionTag(8);
        root->addChild(a);
        root->addChild(b);
        scene->addChild(root);
    }
    void TearDown() override {
        ActionManagerEx::destroyInstance();
        root->release();
    }

    enum class Form { Json, Binary };

    // Reads `anim` as the "animation" part of `fileName`, in one form.
    void load(const char* fileName, const Doc& anim, Form form, Ref* target) {
        Doc file = Doc::object({{"animation", anim}});
        if (form == Form::Json) {
            auto document = test::parseJson(test::toJson(file));
            ActionManagerEx::getInstance()->initWithDictionary(fileName, document["animation"], target);
        } else {
            test::CsbDocument csb(file);
            ASSERT_TRUE(csb.ok);
            ActionManagerEx::getInstance()->initWithBinary(fileName, target, &csb.loader, csb.child("animation"));
        }
    }
    void load(const Doc& anim, Form form = Form::Json) { load("ui/shop.json", anim, form, root); }
    ActionObject* action(const char* name = "go") {
        return ActionManagerEx::getInstance()->getActionByName("shop.json", name);
    }
    // Frames of kStep for `seconds`; the first frame of a started action
    // counts no time, so a run needs one frame more than its length.
    void advance(float seconds) {
        const int frames = static_cast<int>(seconds / kStep + 0.5f);
        for (int i = 0; i < frames; ++i) {
            frame(kStep);
        }
    }

    ui::Layout* root = nullptr;
    ui::Widget* a = nullptr;
    ui::Widget* b = nullptr;
};

TEST_F(UiActionTest, TrackPlaysItsFramesInSequenceWithTheDestinationsEasing) {
    for (Form form : {Form::Json, Form::Binary}) {
        load(animation({uiAction("go", {actionTrack(7, {moveRecord(0, 0, 0), moveRecord(10, 100, 0, 1),
                                                        moveRecord(30, 100, 200)})})}),
             form);
        ActionObject* go = action();
        ASSERT_NE(go, nullptr);
        EXPECT_FLOAT_EQ(go->getTotalTime(), 3.0f);
        a->setPosition(Vec2(-5, -5));
        go->play();
        EXPECT_TRUE(go->isPlaying());
        EXPECT_EQ(a->getPosition(), Vec2(0, 0));  // set to the first frame at once
        frame(kStep);                             // the start frame
        advance(0.5f);
        // Half-way through the first move, eased by frame 10's sine-in.
        EXPECT_NEAR(a->getPositionX(), 100 * tweenfunc::sineEaseIn(0.5f), 0.5);
        advance(0.5f);
        EXPECT_NEAR(a->getPositionX(), 100, 1e-3);
        advance(1.0f);
        EXPECT_NEAR(a->getPositionY(), 100, 1e-3);  // the second move lasts 2 s
        advance(1.0f);
        EXPECT_NEAR(a->getPositionY(), 200, 1e-3);
        frame(kStep);
        EXPECT_FALSE(go->isPlaying());
    }
}

TEST_F(UiActionTest, ListsStartTogetherWhateverTheirFirstIndex) {
    // Frames at 10 and 20: the widget starts on the first and reaches the
    // second after one second of play, not two.
    load(animation({uiAction("go", {actionTrack(7, {moveRecord(10, 0, 0), moveRecord(20, 100, 0)}),
                                    actionTrack(8, {moveRecord(5, 40, 40)})})}));
    ActionObject* go = action();
    EXPECT_FLOAT_EQ(go->getTotalTime(), 1.0f);
    go->play();
    EXPECT_EQ(a->getPosition(), Vec2(0, 0));
    EXPECT_EQ(b->getPosition(), Vec2(40, 40));  // a single frame: set, nothing played
    frame(kStep);
    advance(0.5f);
    EXPECT_NEAR(a->getPositionX(), 50, 0.5);
    advance(0.5f);
    EXPECT_NEAR(a->getPositionX(), 100, 1e-3);
}

TEST_F(UiActionTest, UpdateToFrameByTimeSetsTheInBetweenState) {
    load(animation({uiAction("go", {actionTrack(7, {moveRecord(10, 0, 0), moveRecord(20, 100, 50, 2),
                                                    actionRecord(10, {{"rotation", Doc::num(30)}}),
                                                    actionRecord(20, {{"rotation", Doc::num(90)}})})})}));
    ActionObject* go = action();
    a->setRotation(0);
    go->updateToFrameByTime(1.5f);
    EXPECT_FLOAT_EQ(go->getCurrentTime(), 1.5f);
    EXPECT_NEAR(a->getPositionX(), 100 * tweenfunc::sineEaseOut(0.5f), 1e-3);
    EXPECT_NEAR(a->getPositionY(), 50 * tweenfunc::sineEaseOut(0.5f), 1e-3);
    EXPECT_NEAR(a->getRotation(), 60, 1e-3);  // from the source's 30, half of the 60 turn

    // Before the first frame: the first frame's value; after the last: unchanged.
    go->updateToFrameByTime(0.2f);
    EXPECT_EQ(a->getPosition(), Vec2(0, 0));
    a->setPosition(Vec2(7, 7));
    go->updateToFrameByTime(5.0f);
    EXPECT_EQ(a->getPosition(), Vec2(7, 7));
}

TEST_F(UiActionTest, TotalTimeIsTheLongestTrackSpan) {
    load(animation({uiAction("go", {actionTrack(7, {moveRecord(5, 0, 0), moveRecord(25, 1, 1)}),
                                    actionTrack(8, {moveRecord(0, 0, 0), moveRecord(12, 1, 1)})}),
                    uiAction("empty", {})}));
    EXPECT_FLOAT_EQ(action("go")->getTotalTime(), 2.0f);
    EXPECT_FLOAT_EQ(action("empty")->getTotalTime(), 0.0f);
}

TEST_F(UiActionTest, UnitTimeDefaultsDifferByForm) {
    const Doc anim = animation({uiAction("go", {actionTrack(7, {moveRecord(0, 0, 0), moveRecord(10, 100, 0)})}, -1)});
    load(anim, Form::Json);
    EXPECT_FLOAT_EQ(action()->getUnitTime(), 0.0f);
    EXPECT_FLOAT_EQ(action()->getTotalTime(), 0.0f);
    action()->play();
    frame(kStep);  // the start frame
    frame(kStep);
    EXPECT_EQ(a->getPosition(), Vec2(100, 0));  // transitions take no time

    load(anim, Form::Binary);
    EXPECT_FLOAT_EQ(action()->getUnitTime(), 0.1f);
    EXPECT_FLOAT_EQ(action()->getTotalTime(), 1.0f);
}

TEST_F(UiActionTest, RecordsGiveOneFramePerKindPresent) {
    struct Case {
        Form form;
        Color3B colour;
    };
    // The binary form makes the tint frame when it reads "colorr": green and
    // blue written after it are not seen (they start at 255).
    const Doc record = actionRecord(
        4, {{"positionx", Doc::num(1)}, {"positiony", Doc::num(2)}, {"scalex", Doc::num(3)}, {"scaley", Doc::num(4)},
            {"rotation", Doc::num(5)}, {"opacity", Doc::integer(300)}, {"colorr", Doc::integer(10)},
            {"colorg", Doc::integer(20)}, {"colorb", Doc::integer(286)}},
        -1, {0.1, 0.2, 0.3, 0.4});
    for (const Case& c : {Case{Form::Json, Color3B(10, 20, 30)}, Case{Form::Binary, Color3B(10, 255, 255)}}) {
        load(animation({uiAction("go", {actionTrack(7, {record})})}), c.form);
        ActionNode* track = action()->getActionNodes().at(0);
        EXPECT_EQ(track->getActionTag(), 7);
        EXPECT_EQ(track->getActionNode(), a);
        for (int kind = 0; kind < kKeyframeMax; ++kind) {
            const auto* list = track->getFrameList(kind);
            ASSERT_EQ(list->size(), 1) << kind;
            ActionFrame* f = list->at(0);
            EXPECT_EQ(f->getFrameIndex(), 4);
            EXPECT_EQ(f->getEasingType(), -1);
            EXPECT_EQ(f->getEasingParameters(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
        }
        auto frameOf = [&](int kind) { return track->getFrameList(kind)->at(0); };
        EXPECT_EQ(static_cast<ActionMoveFrame*>(frameOf(kKeyframeMove))->getPosition(), Vec2(1, 2));
        EXPECT_EQ(static_cast<ActionScaleFrame*>(frameOf(kKeyframeScale))->getScaleY(), 4);
        EXPECT_EQ(static_cast<ActionRotationFrame*>(frameOf(kKeyframeRotate))->getRotation(), 5);
        EXPECT_EQ(static_cast<ActionFadeFrame*>(frameOf(kKeyframeFade))->getOpacity(), 300);
        EXPECT_EQ(static_cast<ActionTintFrame*>(frameOf(kKeyframeTint))->getColor(), c.colour);
    }
}

TEST_F(UiActionTest, LoopingActionCallsBackAtEveryCycle) {
    load(animation({uiAction("go", {actionTrack(7, {moveRecord(0, 0, 0), moveRecord(5, 100, 0)})}, 0.1, true)}));
    int ends = 0;
    ActionManagerEx::getInstance()->playActionByName("ui/shop.json", "go", CallFunc::create([&] { ++ends; }));
    // Each cycle: a start frame, 0.5 s, and the frame that sees the end.
    for (int i = 0; i < 3 * 12; ++i) {
        frame(kStep);
    }
    EXPECT_EQ(ends, 3);
    EXPECT_TRUE(action()->isPlaying());
    action()->stop();
    EXPECT_FALSE(action()->isPlaying());
    advance(1.0f);
    EXPECT_EQ(ends, 3);
}

TEST_F(UiActionTest, TracksWithoutWidgetsEndAtTheFirstCheck) {
    load(animation({uiAction("go", {actionTrack(99, {moveRecord(0, 0, 0), moveRecord(50, 100, 0)})})}));
    int ends = 0;
    ActionObject* go = ActionManagerEx::getInstance()->playActionByName("shop.json", "go",
                                                                        CallFunc::create([&] { ++ends; }));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->getActionNodes().at(0)->getActionNode(), nullptr);
    // The scheduler starts a timer's clock on its first frame and calls it from the next.
    frame(kStep);
    frame(kStep);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(go->isPlaying());
}

TEST_F(UiActionTest, ManagerFilesActionsByNameWithoutFolders) {
    load(animation({uiAction("go", {}), uiAction("go", {}), uiAction("other", {})}));
    auto* manager = ActionManagerEx::getInstance();
    ActionObject* first = manager->getActionByName("ui/shop.json", "go");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager->getActionByName("other/dir/shop.json", "go"), first);
    EXPECT_EQ(manager->getActionByName("shop.json", "missing"), nullptr);
    EXPECT_EQ(manager->getActionByName("menu.json", "go"), nullptr);
    EXPECT_EQ(manager->playActionByName("menu.json", "go"), nullptr);

    // An empty list replaces the file's actions.
    load(animation({}));
    EXPECT_EQ(manager->getActionByName("shop.json", "go"), nullptr);
}

TEST_F(UiActionTest, RereadingAFileReleasesItsPlayingActions) {
    load(animation({uiAction("go", {actionTrack(7, {moveRecord(0, 0, 0), moveRecord(10, 100, 0)})})}));
    action()->play();
    frame(kStep);
    advance(0.2f);
    const float before = a->getPositionX();
    load(animation({}));  // the old object dies with its end check
    advance(0.3f);
    EXPECT_GT(a->getPositionX(), before);  // the widget's own actions go on
    advance(1.0f);
    EXPECT_NEAR(a->getPositionX(), 100, 1e-3);
}

// The store outlives the UI it was read with: playing an action after the UI
// was taken down must find a live widget, never freed memory.
TEST_F(UiActionTest, PlayingAfterTheUiClosedIsSafe) {
    load(animation({uiAction("go", {actionTrack(7, {moveRecord(0, 0, 0), moveRecord(10, 100, 0)})})}));
    root->removeFromParent();
    root->release();
    root = ui::Layout::create();  // for TearDown
    root->retain();
    a = b = nullptr;

    ActionObject* go = ActionManagerEx::getInstance()->playActionByName("shop.json", "go");
    ASSERT_NE(go, nullptr);
    advance(1.5f);
    go->updateToFrameByTime(0.5f);
    go->stop();
    ActionManagerEx::getInstance()->releaseActions();
    advance(0.2f);
}

TEST_F(UiActionTest, CallbackMayReleaseTheActionItRunsFor) {
    load(animation({uiAction("go", {actionTrack(7, {moveRecord(0, 0, 0), moveRecord(2, 100, 0)})}, 0.1, true)}));
    int ends = 0;
    ActionManagerEx::getInstance()->playActionByName("shop.json", "go", CallFunc::create([&] {
        ++ends;
        ActionManagerEx::getInstance()->releaseActions();
    }));
    advance(1.0f);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(action(), nullptr);
}

TEST_F(UiActionTest, ObjectTracksCanBeBuiltByHand) {
    // Held by the test: the frames below drain the autorelease pool.
    auto* object = new ActionObject();
    object->setUnitTime(0.2f);
    object->addActionNode(nullptr);
    object->removeActionNode(nullptr);
    auto* track = new ActionNode();
    track->autorelease();
    auto* start = new ActionMoveFrame();
    start->autorelease();
    auto* end = new ActionMoveFrame();
    end->autorelease();
    end->setFrameIndex(5);
    end->setPosition(Vec2(10, 0));
    track->addFrame(start);
    track->addFrame(end);
    auto* base = new ActionFrame();
    base->autorelease();
    track->insertFrame(1, base);  // a base frame adds no action to the track
    track->setActionNode(a);
    object->addActionNode(track);
    EXPECT_FLOAT_EQ(track->getUnitTime(), 0.2f);
    EXPECT_EQ(track->getLastFrameIndex(), 5);

    object->play();
    frame(kStep);
    advance(1.0f);
    EXPECT_EQ(a->getPosition(), Vec2(10, 0));
    object->removeActionNode(track);
    EXPECT_TRUE(object->getActionNodes().empty());
    object->release();
}

} // namespace
} // namespace kiln
