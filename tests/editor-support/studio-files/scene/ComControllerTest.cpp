/*
 * Tests the controller component. Attaching it to a node makes the owner's scheduled update call
 * the controller's update each frame. Its touch, keypad and accelerometer switches register
 * listeners with the director's event dispatcher, and those listeners call the overridable
 * handlers. CountingController overrides each handler only to count calls, and the fixture's press
 * and accelerate dispatch a BACK key down/up pair and a single acceleration event. Controllers are
 * retained so their counters can still be read after removal. Each test ends by releasing them and
 * then dispatching again, so a listener left behind would call into a destroyed object.
 */
#include "editor-support/studio-files/scene/ComController.h"

#include <gtest/gtest.h>

#include "core/Acceleration.h"
#include "core/EventAcceleration.h"
#include "core/EventKeyboard.h"
#include "scene/EventDispatcher.h"
#include "scene/Node.h"
#include "support/UiTestSupport.h"

namespace kilnstudio {
namespace {

// Counts what reaches the overridable handlers.
class CountingController : public ComController {
public:
    // Mirrors a create function: init, then autorelease, so the caller owns nothing until it
    // retains.
    static CountingController* make() {
        auto* controller = new CountingController();
        controller->init();
        controller->autorelease();
        return controller;
    }
    void update(float) override { ++updates; }
    // Returning true claims the touch, so in one-by-one mode listeners behind this one never see
    // it.
    bool onTouchBegan(kiln::Touch*, kiln::Event*) override {
        ++began;
        return true;
    }
    void onTouchEnded(kiln::Touch*, kiln::Event*) override { ++ended; }
    void onTouchesBegan(const std::vector<kiln::Touch*>& touches, kiln::Event*) override {
        touchesBegan += int(touches.size());
    }
    void onKeyPressed(kiln::EventKeyboard::KeyCode, kiln::Event*) override { ++keys; }
    void onKeyReleased(kiln::EventKeyboard::KeyCode, kiln::Event*) override { ++keysUp; }
    void onAcceleration(kiln::Acceleration*, kiln::Event*) override { ++accelerations; }

    int updates = 0;
    int began = 0;
    int ended = 0;
    int touchesBegan = 0;
    int keys = 0;
    int keysUp = 0;
    int accelerations = 0;
};

class ComControllerTest : public kiln::test::UiFixture {
protected:
    // Sends a key-down and a key-up, so one press reaches both onKeyPressed and onKeyReleased.
    void press() {
        kiln::EventKeyboard down(kiln::EventKeyboard::KeyCode::KEY_BACK, true);
        kiln::EventKeyboard up(kiln::EventKeyboard::KeyCode::KEY_BACK, false);
        director->getEventDispatcher()->dispatchEvent(&down);
        director->getEventDispatcher()->dispatchEvent(&up);
    }
    void accelerate() {
        kiln::Acceleration acc;
        kiln::EventAcceleration event(acc);
        director->getEventDispatcher()->dispatchEvent(&event);
    }
};

TEST_F(ComControllerTest, AttachingSchedulesTheOwnersUpdateWhichUpdatesTheController) {
    kiln::Node* owner = kiln::Node::create();
    // The owner is put into the running scene so that frame() drives its scheduled update.
    scene->addChild(owner);
    CountingController* controller = CountingController::make();
    controller->retain();  // read after its removal from the owner
    EXPECT_EQ(controller->getName(), "CCComController");
    ASSERT_TRUE(owner->addComponent(controller));
    frame();
    frame();
    // One update per frame: two frames give 2.
    EXPECT_EQ(controller->updates, 2);
    // Removing it detaches it from the owner's updates.
    EXPECT_TRUE(owner->removeComponent(controller));
    frame();
    EXPECT_EQ(controller->updates, 2);
    controller->release();
}

TEST_F(ComControllerTest, TouchModesPrioritiesAndReRegistration) {
    CountingController* front = CountingController::make();
    CountingController* back = CountingController::make();
    front->retain();
    back->retain();
    EXPECT_FALSE(front->isTouchEnabled());
    // Defaults: touch disabled, priority -1, all-at-once mode.
    EXPECT_EQ(front->getTouchPriority(), -1);
    EXPECT_EQ(front->getTouchMode(), kiln::Touch::DispatchMode::ALL_AT_ONCE);

    front->setTouchMode(kiln::Touch::DispatchMode::ONE_BY_ONE);
    back->setTouchMode(kiln::Touch::DispatchMode::ONE_BY_ONE);
    front->setTouchPriority(1);
    back->setTouchPriority(2);
    front->setTouchEnabled(true);
    front->setTouchEnabled(true);  // no second listener
    back->setTouchEnabled(true);
    // Front has priority 1 and back has 2, so the lower value is asked first and front swallows
    // the tap.
    tap(100, 100);
    // One listener each; the front one swallows the touch.
    EXPECT_EQ(front->began, 1);
    EXPECT_EQ(front->ended, 1);
    EXPECT_EQ(back->began, 0);

    // A new priority while enabled registers again, behind the other one.
    front->setTouchPriority(3);
    // Front now has 3, behind back's 2, so back takes and swallows this tap while front stays at
    // 1.
    tap(100, 100);
    EXPECT_EQ(front->began, 1);
    EXPECT_EQ(back->began, 1);

    // Disabled: only stored; enabling uses it.
    back->setTouchEnabled(false);
    back->setTouchPriority(-5);
    // Back is disabled, so only front (priority 3) gets the tap; back's new -5 is not yet in
    // effect.
    tap(100, 100);
    EXPECT_EQ(front->began, 2);
    EXPECT_EQ(back->began, 1);
    back->setTouchEnabled(true);
    // Re-enabled with -5, back now comes ahead of front's 3 and swallows, so front stays at 2.
    tap(100, 100);
    EXPECT_EQ(back->began, 2);
    EXPECT_EQ(front->began, 2);

    // All at once: the touches handlers (the one-by-one front would swallow).
    front->setTouchEnabled(false);
    back->setTouchMode(kiln::Touch::DispatchMode::ALL_AT_ONCE);
    tap(100, 100);
    // In all-at-once mode the tap reaches onTouchesBegan with one touch, and the single-touch
    // onTouchBegan count stays at 2.
    EXPECT_EQ(back->touchesBegan, 1);
    EXPECT_EQ(back->began, 2);
    EXPECT_EQ(front->began, 2);
    // Front is enabled again so that a live listener exists when it is released below.
    front->setTouchEnabled(true);

    // A destroyed delegate leaves no listener behind.
    front->release();
    back->release();
    // No assertion: this tap only has to run without reaching either released controller.
    tap(100, 100);
}

TEST_F(ComControllerTest, KeypadAndAccelerometerListeners) {
    CountingController* controller = CountingController::make();
    controller->retain();
    controller->setKeypadEnabled(true);
    controller->setAccelerometerEnabled(true);
    press();
    accelerate();
    EXPECT_EQ(controller->keys, 1);
    EXPECT_EQ(controller->keysUp, 1);
    EXPECT_EQ(controller->accelerations, 1);

    controller->setKeypadEnabled(false);
    controller->setAccelerometerEnabled(false);
    press();
    accelerate();
    // With both switches off, the counts stay at 1 after another press and acceleration.
    EXPECT_EQ(controller->keys, 1);
    EXPECT_EQ(controller->accelerations, 1);

    controller->setKeypadEnabled(true);
    controller->release();
    // The keypad was re-enabled just before release, so this press checks that destruction removed
    // that listener too.
    press();  // the destroyed controller's listener is gone
}

} // namespace
} // namespace kilnstudio
