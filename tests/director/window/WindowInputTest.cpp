/*
 * Drives the window with synthetic SDL keyboard and mouse events and checks what the engine's
 * listeners receive. A fixture registers a keyboard listener that logs each press and release with
 * the engine's key code. The tests push events, run one frame so the window's pump delivers them,
 * and compare the log. One test turns on D-pad focus navigation and follows focus through a column
 * of widgets. Another checks that mouse positions arrive with a bottom-left origin and that, in
 * its expected log, only the left click also produces touches.
 */
#include <cmath>
#include <string>
#include <vector>

#include "WindowTestEnv.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerMouse.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/EventMouse.h"
#include "core/Touch.h"
#include "director/Director.h"
#include "scene/EventDispatcher.h"
#include "ui/LayoutBoxes.h"

namespace kiln::test {
namespace {

using Key = EventKeyboard::KeyCode;

// Fixture whose `keys` log records every press and release the keyboard listener hears, as "press
// N" or "release N" with the engine's integer key code.
class WindowKeysTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        auto* listener = EventListenerKeyboard::create();
        // The code is logged as its integer, so expectations compare plain numbers and need no key
        // names.
        listener->onKeyPressed = [this](Key code, Event*) { keys.push_back("press " + std::to_string(int(code))); };
        listener->onKeyReleased = [this](Key code, Event*) {
            keys.push_back("release " + std::to_string(int(code)));
        };
        // A fixed-priority listener is not tied to a node, so it hears keys even though the scene
        // is empty.
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    std::vector<std::string> keys;
};

TEST_F(WindowKeysTest, KeysReachTheKeyboardListenersPressedAndReleased) {
    // Each row pairs an SDL key with the code the engine is expected to report for it; the log is
    // cleared per row, so a failure shows only that key, named by SDL_GetKeyName.
    const struct {
        SDL_Keycode sym;
        int code;
    } cases[] = {
        {SDLK_a, 65},      {SDLK_z, 90},      {SDLK_0, 48},       {SDLK_9, 57},      {SDLK_KP_5, 53},
        {SDLK_SPACE, 32},  {SDLK_MINUS, '-'}, {SDLK_ESCAPE, 7},   {SDLK_MENU, 18},   {SDLK_RETURN, 13},
        {SDLK_BACKSPACE, 8}, {SDLK_F1, 128},  {SDLK_F12, 139},    {SDLK_LEFT, 159},  {SDLK_RIGHT, 160},
        {SDLK_UP, 161},    {SDLK_DOWN, 162},  {SDLK_LSHIFT, 145}, {SDLK_DELETE, 127},
    };
    for (const auto& c : cases) {
        keys.clear();
        // press() queues a down and an up; neither is seen until frame() pumps the queue, so both
        // arrive in the same frame.
        press(c.sym);
        frame();
        const std::string code = std::to_string(c.code);
        EXPECT_EQ(keys, (std::vector<std::string>{"press " + code, "release " + code})) << SDL_GetKeyName(c.sym);
    }
    // A held key repeats no press; a key the engine has no code for sends nothing.
    keys.clear();
    key(SDLK_b, true);
    // A second down with the repeat flag set; the expected log holds a single "press 66", so the
    // repeat must add nothing.
    key(SDLK_b, true, true);
    key(SDLK_b, false);
    key(SDLK_VOLUMEUP, true);
    key(SDLK_VOLUMEUP, false);
    frame();
    EXPECT_EQ(keys, (std::vector<std::string>{"press 66", "release 66"}));
}

TEST_F(WindowKeysTest, ArrowKeysMoveTheFocusWhereDpadNavigationIsOn) {
    // The vertical box stacks a, b and c in that order, which is the order Down and Up move focus
    // through.
    ui::VBox* column = ui::VBox::create(Size(200, 300));
    for (const char* name : {"a", "b", "c"}) {
        ui::Widget* widget = ui::Widget::create();
        // Turned off so the explicit 60 x 30 content size is the size used in layout.
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(Size(60, 30));
        widget->setName(name);
        column->addChild(widget);
    }
    scene->addChild(column);
    // One frame lets the box lay its children out before focus is given to a.
    frame();
    static_cast<ui::Widget*>(column->getChildByName("a"))->setFocused(true);
    // Navigation is switched through a static on Widget, so it is switched off again at the end of
    // the test.
    ui::Widget::enableDpadNavigation(true);
    const struct {
        SDL_Keycode sym;
        const char* focused;
    } steps[] = {{SDLK_DOWN, "b"}, {SDLK_DOWN, "c"}, {SDLK_UP, "b"}, {SDLK_x, "b"}};
    for (const auto& step : steps) {
        press(step.sym);
        frame();
        ui::Widget* focused = ui::Widget::getCurrentFocusedWidget();
        // With no focused widget the name "none" is compared, so lost focus fails with a readable
        // message.
        EXPECT_EQ(focused ? focused->getName() : "none", step.focused) << SDL_GetKeyName(step.sym);
    }
    ui::Widget::enableDpadNavigation(false);
}

// Uses the plain fixture; mouse and touch listeners write into one `seen` list, so the order of
// the two kinds of event is checked as well.
TEST_F(WindowTest, TheMouseReachesTheMouseListenersAndItsPrimaryButtonTouches) {
    std::vector<std::string> seen;
    // Each entry reads "what button x,y scrollX,scrollY" with the location rounded to whole
    // points; the expected list shows 0 for left, 1 for right, 2 for middle and -1 for no button.
    auto describe = [&seen](const char* what, Event* event) {
        auto* mouse = static_cast<EventMouse*>(event);
        Vec2 at = mouse->getLocation();
        seen.push_back(std::string(what) + " " + std::to_string(mouse->getMouseButton()) + " " +
                       std::to_string(std::lround(at.x)) + "," + std::to_string(std::lround(at.y)) + " " +
                       std::to_string(int(mouse->getScrollX())) + "," + std::to_string(int(mouse->getScrollY())));
    };
    auto* mouse = EventListenerMouse::create();
    mouse->onMouseDown = [&](Event* e) { describe("down", e); };
    mouse->onMouseUp = [&](Event* e) { describe("up", e); };
    mouse->onMouseMove = [&](Event* e) { describe("move", e); };
    mouse->onMouseScroll = [&](Event* e) { describe("scroll", e); };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(mouse, 1);
    auto* touches = EventListenerTouchOneByOne::create();
    touches->onTouchBegan = [&](Touch* t, Event*) {
        seen.push_back("touch " + std::to_string(std::lround(t->getLocation().x)) + "," +
                       std::to_string(std::lround(t->getLocation().y)));
        // Returning true claims the touch, which is what lets onTouchEnded be called for it.
        return true;
    };
    touches->onTouchEnded = [&](Touch*, Event*) { seen.push_back("touch ended"); };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(touches, 2);

    // Positions below are window coordinates with the origin top-left; the listeners get y as
    // kHeight - y.
    click(100, 50);                       // GL (100, 270)
    click(200, 100, SDL_BUTTON_RIGHT);    // no touch
    // Middle button pressed at (10, 20), reported at 320 - 20 = 300; the move that follows carries
    // button 2 at (150, 260).
    mouseButton(10, 20, SDL_BUTTON_MIDDLE, true);
    mouseMove(150, 60);                   // with the middle button held
    mouseButton(150, 60, SDL_BUTTON_MIDDLE, false);
    // The middle button is already released, so this move reports button -1.
    mouseMove(160, 70);
    // Wheel dy 1 arrives as scrollY -1, and the scroll event keeps the last mouse position,
    // 160,250.
    wheel(0, 1);                          // away from the user
    // Every event above was queued before this single frame, which delivers them in push order.
    frame();
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "down 0 100,270 0,0", "touch 100,270", "up 0 100,270 0,0", "touch ended",
                        "down 1 200,220 0,0", "up 1 200,220 0,0", "down 2 10,300 0,0", "move 2 150,260 0,0",
                        "up 2 150,260 0,0", "move -1 160,250 0,0", "scroll -1 160,250 0,-1"}));
}

} // namespace
} // namespace kiln::test
