/*
 * Exercises the listener kinds for input and custom events. It checks their identity and starting
 * flags, and which callbacks each kind needs before checkAvailable() accepts it. It checks how the
 * function from getOnEventCallback() routes an event to the one matching callback, and what
 * clone() carries over. Listeners come from the create() factories and are left to the autorelease
 * pool, which the fixture empties after each test. The two tests that dispatch build their own
 * EventDispatcher with new, enable it and release it at the end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Acceleration.h"
#include "core/AutoreleasePool.h"
#include "core/EventAcceleration.h"
#include "core/EventCustom.h"
#include "core/EventFocus.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerCustom.h"
#include "core/EventListenerFocus.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerMouse.h"
#include "core/EventListenerTouch.h"
#include "core/EventMouse.h"
#include "core/EventTouch.h"
#include "core/Touch.h"
#include "scene/EventDispatcher.h"

namespace kiln {

namespace ui {
// Declared only so focus callbacks can name widget pointers; no widget is built or dereferenced
// here.
class Widget;
}

namespace {

class EventListenerTest : public ::testing::Test {
protected:
    // Empties the current autorelease pool after every test, so objects the factories placed there
    // are let go before the next test starts.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(EventListenerTest, FreshListenersHaveTheirKindIdAndStartingState) {
    struct Row {
        EventListener* listener;
        EventListener::Type type;
        std::string id;
    };
    // A fresh listener is enabled yet paused and unregistered; registering with a dispatcher is
    // what flips those flags, as the clone test shows. The custom kind uses the given event name
    // as its ID, while the other kinds have fixed IDs.
    const Row rows[] = {
        {EventListenerTouchOneByOne::create(), EventListener::Type::TOUCH_ONE_BY_ONE, "__cc_touch_one_by_one"},
        {EventListenerTouchAllAtOnce::create(), EventListener::Type::TOUCH_ALL_AT_ONCE, "__cc_touch_all_at_once"},
        {EventListenerKeyboard::create(), EventListener::Type::KEYBOARD, "__cc_keyboard"},
        {EventListenerMouse::create(), EventListener::Type::MOUSE, "__cc_mouse"},
        {EventListenerAcceleration::create(nullptr), EventListener::Type::ACCELERATION, "__cc_acceleration"},
        {EventListenerFocus::create(), EventListener::Type::FOCUS, "__cc_focus_event"},
        {EventListenerCustom::create("game_over", nullptr), EventListener::Type::CUSTOM, "game_over"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        ASSERT_NE(nullptr, row.listener);
        EXPECT_EQ(row.type, row.listener->getType());
        EXPECT_EQ(row.id, row.listener->getListenerID());
        EXPECT_TRUE(row.listener->isEnabled());
        EXPECT_TRUE(row.listener->isPaused());
        EXPECT_FALSE(row.listener->isRegistered());
        EXPECT_EQ(nullptr, row.listener->getAssociatedNode());
    }
    EXPECT_EQ("__cc_focus_event", EventListenerFocus::LISTENER_ID);
}

TEST_F(EventListenerTest, CheckAvailableNeedsTheCallbacksEachKindRequires) {
    auto touchBegan = [](Touch*, Event*) { return true; };
    auto touchCb = [](Touch*, Event*) {};
    auto touchesCb = [](const std::vector<Touch*>&, Event*) {};
    auto keyCb = [](EventKeyboard::KeyCode, Event*) {};

    struct Row {
        const char* name;
        std::function<EventListener*()> make;
        bool available;
    };
    // One-by-one touch needs onTouchBegan even when every other touch callback is set. All-at-once
    // and keyboard accept any single callback. Mouse and acceleration pass with none, even with a
    // null acceleration callback. Focus and custom each need their one callback.
    const Row rows[] = {
        {"one-by-one without began", [&] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchMoved = l->onTouchEnded = l->onTouchCancelled = touchCb;
             return l;
         }, false},
        {"one-by-one with began", [&] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegan = touchBegan;
             return l;
         }, true},
        {"all-at-once empty", [&] { return EventListenerTouchAllAtOnce::create(); }, false},
        {"all-at-once with ended only", [&] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesEnded = touchesCb;
             return l;
         }, true},
        {"keyboard empty", [&] { return EventListenerKeyboard::create(); }, false},
        {"keyboard with released only", [&] {
             auto* l = EventListenerKeyboard::create();
             l->onKeyReleased = keyCb;
             return l;
         }, true},
        {"mouse empty", [&] { return EventListenerMouse::create(); }, true},
        {"acceleration empty", [&] { return EventListenerAcceleration::create(nullptr); }, true},
        {"focus empty", [&] { return EventListenerFocus::create(); }, false},
        {"focus set", [&] {
             auto* l = EventListenerFocus::create();
             l->onFocusChanged = [](ui::Widget*, ui::Widget*) {};
             return l;
         }, true},
        {"custom empty callback", [&] { return EventListenerCustom::create("c", nullptr); }, false},
        {"custom with callback", [&] { return EventListenerCustom::create("c", [](EventCustom*) {}); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each listener is built inside make() during the loop, so the callbacks captured by
        // reference are still in scope.
        EventListener* listener = row.make();
        ASSERT_NE(nullptr, listener);
        EXPECT_EQ(row.available, listener->checkAvailable());
    }
}

TEST_F(EventListenerTest, OnEventRoutinesCallTheMatchingCallbackOnly) {
    std::vector<std::string> calls;

    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) {
        calls.push_back("released " + std::to_string(static_cast<int>(code)));
    };
    // The keyboard listener picks pressed or released from the event's flag, so the same key code
    // can reach different callbacks.
    EventKeyboard press(EventKeyboard::KeyCode::KEY_BACK, true);
    EventKeyboard release(EventKeyboard::KeyCode::KEY_BACK, false);
    keyboard->getOnEventCallback()(&press);  // no press callback: nothing
    keyboard->getOnEventCallback()(&release);
    EXPECT_EQ((std::vector<std::string>{"released 7"}), calls);

    calls.clear();
    auto* mouse = EventListenerMouse::create();
    mouse->onMouseDown = [&](Event*) { calls.push_back("down"); };
    mouse->onMouseUp = [&](Event*) { calls.push_back("up"); };
    mouse->onMouseMove = [&](Event*) { calls.push_back("move"); };
    mouse->onMouseScroll = [&](Event*) { calls.push_back("scroll"); };
    // Six raw type values go through but only four callbacks fire, in loop order, so two of the
    // values reach no callback at all.
    for (int type : {0, 1, 2, 3, 4, 5}) {
        EventMouse event(static_cast<EventMouse::MouseEventType>(type));
        mouse->getOnEventCallback()(&event);
    }
    EXPECT_EQ((std::vector<std::string>{"down", "up", "move", "scroll"}), calls);
    // A mouse listener without callbacks does nothing.
    EventMouse down(EventMouse::MouseEventType::MOUSE_DOWN);
    EventListenerMouse::create()->getOnEventCallback()(&down);

    Acceleration sample;
    sample.x = 0.5;
    EventAcceleration accEvent(sample);
    Acceleration* seen = nullptr;
    auto* acc = EventListenerAcceleration::create([&](Acceleration* a, Event*) { seen = a; });
    acc->getOnEventCallback()(&accEvent);
    // The callback gets the event's own Acceleration object, not the sample the event was built
    // from.
    EXPECT_EQ(accEvent.getAcceleration(), seen);
    EXPECT_EQ(0.5, seen->x);

    // These pointers are only compared, never followed, so any distinct non-null values serve.
    auto* lose = reinterpret_cast<ui::Widget*>(0x1);
    auto* get = reinterpret_cast<ui::Widget*>(0x2);
    ui::Widget* seenLose = nullptr;
    ui::Widget* seenGet = nullptr;
    auto* focus = EventListenerFocus::create();
    focus->onFocusChanged = [&](ui::Widget* l, ui::Widget* g) {
        seenLose = l;
        seenGet = g;
    };
    EventFocus focusEvent(lose, get);
    focus->getOnEventCallback()(&focusEvent);
    EXPECT_EQ(lose, seenLose);
    EXPECT_EQ(get, seenGet);

    EventCustom* seenCustom = nullptr;
    auto* custom = EventListenerCustom::create("c", [&](EventCustom* e) { seenCustom = e; });
    EventCustom customEvent("c");
    custom->getOnEventCallback()(&customEvent);
    EXPECT_EQ(&customEvent, seenCustom);
    // A built-in event reaching a custom listener (same id) is not taken for a
    // custom one.
    seenCustom = nullptr;
    custom->getOnEventCallback()(&release);
    EXPECT_EQ(nullptr, seenCustom);
}

TEST_F(EventListenerTest, CloneCopiesCallbacksButNotRegistration) {
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);

    int began = 0;
    auto* original = EventListenerTouchOneByOne::create();
    original->onTouchBegan = [&](Touch*, Event*) {
        ++began;
        return true;
    };
    original->setSwallowTouches(true);
    // Registering with a fixed priority marks the listener registered and unpaused, which the
    // asserts below confirm before cloning.
    dispatcher->addEventListenerWithFixedPriority(original, -1);

    Touch t1, t2;
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.setTouches({&t1, &t2});
    // With swallowing on and onTouchBegan returning true, the listener is asked once per touch and
    // claims both touches, so began reaches 2.
    dispatcher->dispatchEvent(&event);
    ASSERT_EQ(2, began);
    ASSERT_TRUE(original->isRegistered());
    ASSERT_FALSE(original->isPaused());

    EventListenerTouchOneByOne* copy = original->clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(original, copy);
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_TRUE(copy->isPaused());
    // The clone takes neither the original's priority of -1 nor its registration. It does take the
    // swallow flag, the claimed touches and the callback, which still shares the began counter, so
    // calling it makes 3.
    EXPECT_EQ(0, copy->getFixedPriority());
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_EQ((std::vector<Touch*>{&t1, &t2}), copy->getClaimedTouches());
    copy->onTouchBegan(&t1, &event);
    EXPECT_EQ(3, began);

    // Clones of the other kinds keep their callbacks and identity.
    int customCalls = 0;
    auto* custom = EventListenerCustom::create("named", [&](EventCustom*) { ++customCalls; });
    // The custom clone keeps the event name as its ID and keeps the callback, so dispatching to
    // the copy raises the original's counter.
    auto* customCopy = custom->clone();
    EXPECT_EQ("named", customCopy->getListenerID());
    EventCustom customEvent("named");
    customCopy->getOnEventCallback()(&customEvent);
    EXPECT_EQ(1, customCalls);

    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
    // Clones of keyboard, all-at-once and focus listeners pass checkAvailable, so their one set
    // callback survives the copy.
    EXPECT_TRUE(keyboard->clone()->checkAvailable());
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesMoved = [](const std::vector<Touch*>&, Event*) {};
    EXPECT_TRUE(all->clone()->checkAvailable());
    auto* focus = EventListenerFocus::create();
    focus->onFocusChanged = [](ui::Widget*, ui::Widget*) {};
    EXPECT_TRUE(focus->clone()->checkAvailable());
    EXPECT_NE(nullptr, EventListenerAcceleration::create(nullptr)->clone());
    EXPECT_NE(nullptr, EventListenerMouse::create()->clone());

    // The dispatcher was made with new, so the test releases it itself.
    dispatcher->release();
}

TEST_F(EventListenerTest, DisabledListenerStaysRegisteredButIsSkipped) {
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    int calls = 0;
    // addCustomEventListener builds and registers the listener in one call and returns it, so it
    // can be disabled afterwards.
    auto* listener = dispatcher->addCustomEventListener("ping", [&](EventCustom*) { ++calls; });
    listener->setEnabled(false);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(0, calls);
    // Disabling only skips dispatch: the listener stays registered, and enabling it again lets the
    // next ping through.
    EXPECT_TRUE(listener->isRegistered());
    listener->setEnabled(true);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(1, calls);
    dispatcher->release();
}

} // namespace
} // namespace kiln
