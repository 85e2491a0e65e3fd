/*
 * Checks the event value types on their own, without a dispatcher. It covers how Touch and
 * EventMouse track their start, current and previous positions, and the fields and defaults each
 * event kind exposes. It also checks that EventAcceleration keeps a private copy of its sample.
 * The last test swaps in a recording script engine to see whether that copy's destruction reaches
 * the script side, then destroys the manager.
 */
#include <gtest/gtest.h>

#include "core/Acceleration.h"
#include "core/EventAcceleration.h"
#include "core/EventCustom.h"
#include "core/EventFocus.h"
#include "core/EventKeyboard.h"
#include "core/EventMouse.h"
#include "core/EventTouch.h"
#include "core/ScriptEngineManager.h"
#include "core/Touch.h"
#include "support/RecordingScriptEngine.h"

namespace kiln {

namespace ui {
class Widget;
}

namespace {

// One expected state of a Touch after it is fed x and y: its start, current and previous
// locations.
struct PointCase {
    float x, y;
    Vec2 start, point, previous;
};

// Each row is one more setTouchInfo call on the same touch.
TEST(TouchTest, SetTouchInfoCapturesStartOnceAndTracksPrevious) {
    Touch touch;
    EXPECT_EQ(0, touch.getID());
    EXPECT_EQ(Vec2::ZERO, touch.getLocationInView());

    // The start stays at the first point, and previous is the point from the call before. So after
    // (10,20), (15,20) and (15,40), previous is (15,20).
    const PointCase steps[] = {
        {10, 20, Vec2(10, 20), Vec2(10, 20), Vec2(10, 20)},  // first call: all three equal
        {15, 20, Vec2(10, 20), Vec2(15, 20), Vec2(10, 20)},
        {15, 40, Vec2(10, 20), Vec2(15, 40), Vec2(15, 20)},
    };
    for (const auto& step : steps) {
        touch.setTouchInfo(3, step.x, step.y);
        SCOPED_TRACE(testing::Message() << "at (" << step.x << ", " << step.y << ")");
        EXPECT_EQ(3, touch.getID());
        EXPECT_EQ(step.start, touch.getStartLocationInView());
        EXPECT_EQ(step.point, touch.getLocationInView());
        EXPECT_EQ(step.previous, touch.getPreviousLocationInView());
    }
}

TEST(EventMouseTest, DefaultsAndCursorPositionKeepZeroPreviousOnFirstCall) {
    EventMouse mouse(EventMouse::MouseEventType::MOUSE_MOVE);
    EXPECT_EQ(Event::Type::MOUSE, mouse.getType());
    EXPECT_EQ(EventMouse::MouseEventType::MOUSE_MOVE, mouse.getMouseEventType());
    EXPECT_EQ(-1, mouse.getMouseButton());
    EXPECT_EQ(0.0f, mouse.getCursorX());
    EXPECT_EQ(0.0f, mouse.getCursorY());
    EXPECT_EQ(0.0f, mouse.getScrollX());
    EXPECT_EQ(0.0f, mouse.getScrollY());

    mouse.setCursorPosition(5, 6);
    EXPECT_EQ(Vec2(5, 6), mouse.getStartLocationInView());
    EXPECT_EQ(Vec2(5, 6), mouse.getLocationInView());
    // Unlike Touch, the first cursor position leaves previous at zero instead of copying the new
    // point; start is still taken from it.
    EXPECT_EQ(Vec2::ZERO, mouse.getPreviousLocationInView());
    EXPECT_EQ(5.0f, mouse.getCursorX());
    EXPECT_EQ(6.0f, mouse.getCursorY());

    mouse.setCursorPosition(7, 9);
    EXPECT_EQ(Vec2(5, 6), mouse.getStartLocationInView());
    EXPECT_EQ(Vec2(7, 9), mouse.getLocationInView());
    EXPECT_EQ(Vec2(5, 6), mouse.getPreviousLocationInView());

    mouse.setScrollData(1.5f, -2.0f);
    mouse.setMouseButton(2);
    EXPECT_EQ(1.5f, mouse.getScrollX());
    EXPECT_EQ(-2.0f, mouse.getScrollY());
    EXPECT_EQ(2, mouse.getMouseButton());
}

TEST(EventTest, KindsCarryTheirTypeAndFields) {
    EventCustom custom("x");
    EXPECT_EQ(Event::Type::CUSTOM, custom.getType());
    EXPECT_EQ("x", custom.getEventName());
    EXPECT_EQ(nullptr, custom.getUserData());
    EXPECT_EQ("", custom.getDataString());
    EXPECT_FALSE(custom.isStopped());
    EXPECT_EQ(nullptr, custom.getCurrentTarget());
    // Result and data string start empty and are set independently. stopPropagation only raises
    // the stopped flag, which is checked here without any dispatch.
    EXPECT_EQ("", custom.getResult());
    custom.setResult("ok");
    custom.setDataString("payload");
    EXPECT_EQ("ok", custom.getResult());
    EXPECT_EQ("payload", custom.getDataString());
    custom.stopPropagation();
    EXPECT_TRUE(custom.isStopped());

    EventKeyboard key(static_cast<EventKeyboard::KeyCode>(18), false);
    EXPECT_EQ(Event::Type::KEYBOARD, key.getType());
    EXPECT_EQ(EventKeyboard::KeyCode::KEY_MENU, key.getKeyCode());
    EXPECT_FALSE(key.isPressed());

    // Constructed as (losing, gaining).
    auto* a = reinterpret_cast<ui::Widget*>(0x10);
    auto* b = reinterpret_cast<ui::Widget*>(0x20);
    EventFocus focus(a, b);
    EXPECT_EQ(Event::Type::FOCUS, focus.getType());
    EXPECT_EQ(a, focus.getWidgetLoseFocus());
    EXPECT_EQ(b, focus.getWidgetGetFocus());

    EventTouch touchEvent;
    EXPECT_EQ(Event::Type::TOUCH, touchEvent.getType());
    EXPECT_TRUE(touchEvent.getTouches().empty());
    // A fresh touch event is empty yet already has room reserved for at least 15 touches.
    EXPECT_GE(touchEvent.getTouches().capacity(), 15u);
    Touch t1, t2;
    touchEvent.setTouches({&t1, &t2});
    touchEvent.setEventCode(EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(EventTouch::EventCode::CANCELLED, touchEvent.getEventCode());
    EXPECT_EQ((std::vector<Touch*>{&t1, &t2}), touchEvent.getTouches());
}

TEST(EventAccelerationTest, HoldsACopyThatNeverSpeaksForTheOriginalScriptObject) {
    // The recording engine logs the objects it is asked to remove. An empty list after the inner
    // block therefore shows the copy never spoke for the sample's script object.
    auto* engine = new test::RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);

    Acceleration sample;
    sample.x = 0.25;
    sample.y = -1.0;
    sample.z = 0.5;
    sample.timestamp = 12.0;
    sample._luaID = 42;  // as if scripts held it
    {
        EventAcceleration event(sample);
        EXPECT_EQ(Event::Type::ACCELERATION, event.getType());
        Acceleration* copy = event.getAcceleration();
        EXPECT_NE(&sample, copy);
        EXPECT_EQ(0.25, copy->x);
        EXPECT_EQ(-1.0, copy->y);
        EXPECT_EQ(0.5, copy->z);
        EXPECT_EQ(12.0, copy->timestamp);
        // The copy carries the sample's _ID and values, and a later change to the sample's x does
        // not show through.
        EXPECT_EQ(sample._ID, copy->_ID);
        sample.x = 9.0;
        EXPECT_EQ(0.25, copy->x);
    }
    // The dying copy did not ask the script engine to drop anything.
    EXPECT_TRUE(engine->removedObjects.empty());
    // _luaID is cleared before the manager is destroyed, so the sample no longer looks script-held
    // when it goes out of scope at the end of the test.
    sample._luaID = 0;
    ScriptEngineManager::destroyInstance();
}

} // namespace
} // namespace kiln
