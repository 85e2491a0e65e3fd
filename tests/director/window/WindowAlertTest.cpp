/*
 * Tests the alert overlay drawn over a running game in a real window. The game is a scene that is
 * all red, with touch, key and mouse listeners that count what reaches them and a scheduled
 * counter of frames. show builds an alert through Native and puts it up through NativeHost, with
 * Clicks as its delegate. The tests then check by pixel colour, by those counters and by the
 * chosen indices that the alert is drawn and dims the game. They also check that it takes all
 * input while the game keeps running, and that it goes away on a button, a key or the game's own
 * cancel.
 */
#include <string>
#include <vector>

#include "WindowTestEnv.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerMouse.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/Scheduler.h"
#include "director/Director.h"
#include "extra/platform/AlertOverlay.h"
#include "extra/platform/Native.h"
#include "extra/platform/NativeHost.h"
#include "scene/EventDispatcher.h"
#include "scene/LayerColor.h"
#include "ui/EditBox.h"
#include "ui/Scale9Sprite.h"

namespace kiln::test {
namespace {

using extra::AlertOverlay;
using extra::Native;
using extra::NativeHost;

// Records each chosen button index in the order chosen, so a test can check both which button was
// picked and that it was picked only once.
class Clicks : public extra::AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(int buttonIndex) override { got.push_back(buttonIndex); }
    std::vector<int> got;
};

bool red(uint8_t r, uint8_t g, uint8_t b) { return r > 240 && g < 20 && b < 20; }
// The game's red seen through the dimming.
bool dimmedRed(uint8_t r, uint8_t g, uint8_t b) { return r > 100 && r < 200 && g < 20 && b < 20; }
bool panel(uint8_t r, uint8_t g, uint8_t b) {
    // Matches a colour within ±3 of the wanted value. The uint8_t values are promoted to int, so
    // adding 3 cannot wrap around.
    auto near = [](uint8_t v, uint8_t want) { return v + 3 >= want && v <= want + 3; };
    return near(r, AlertOverlay::kPanelColor.r) && near(g, AlertOverlay::kPanelColor.g) &&
           near(b, AlertOverlay::kPanelColor.b);
}
bool pressed(uint8_t r, uint8_t g, uint8_t b) {
    auto near = [](uint8_t v, uint8_t want) { return v + 3 >= want && v <= want + 3; };
    return near(r, AlertOverlay::kPressedColor.r) && near(g, AlertOverlay::kPressedColor.g) &&
           near(b, AlertOverlay::kPressedColor.b);
}
// Button titles: blue, antialiased against the panel.
bool buttonText(uint8_t r, uint8_t g, uint8_t b) { return b > 150 && r < 120 && b > g + 40; }

class WindowAlertTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Purging the shared host and resetting its hooks means no alert or hook from an earlier
        // test is left over.
        NativeHost::purgeSharedInstance();
        NativeHost::resetHooks();
        // The game: all red, with listeners that count what reaches them.
        scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255), kWidth, kHeight));
        EventDispatcher* events = director->getEventDispatcher();
        auto touches = EventListenerTouchOneByOne::create();
        touches->onTouchBegan = [this](Touch*, Event*) {
            ++gameTouches;
            return true;
        };
        events->addEventListenerWithSceneGraphPriority(touches, scene);
        auto keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](EventKeyboard::KeyCode, Event*) { ++gameKeys; };
        events->addEventListenerWithSceneGraphPriority(keys, scene);
        auto mouse = EventListenerMouse::create();
        mouse->onMouseDown = [this](Event*) { ++gameMouse; };
        events->addEventListenerWithSceneGraphPriority(mouse, scene);
        // The game's own frames: a counter its scheduler advances.
        director->getScheduler()->schedule([this](float) { ++gameFrames; }, this, 0, false, "frames");
        frame();
    }
    void TearDown() override {
        director->getScheduler()->unschedule("frames", this);
        NativeHost::purgeSharedInstance();
        WindowTest::TearDown();
    }

    // The cancel title goes in first and takes index 0; the other buttons follow in order, so in
    // {"Yes", "Later"} "Yes" is index 1.
    void show(const char* title, const char* message, const char* cancel, const std::vector<const char*>& more) {
        Native::createAlert(title, message, cancel);
        for (const char* b : more) {
            Native::addAlertButton(b);
        }
        NativeHost::sharedInstance()->showAlertViewWithDelegate(&clicks);
        frame();
    }
    AlertOverlay* overlay() { return static_cast<AlertOverlay*>(NativeHost::sharedInstance()->getOverlay()); }
    bool alertUp() { return NativeHost::sharedInstance()->currentAlert() != nullptr; }
    // A player's click on a button: pressed, released, and the frame after.
    void clickButton(int index) {
        ASSERT_NE(overlay(), nullptr);
        // at() throws if there is no button at that index.
        const Rect rect = overlay()->getButtonRects().at(static_cast<size_t>(index));
        clickAt(rect.getMidX(), rect.getMidY());
        frame();
    }

    Clicks clicks;
    int gameTouches = 0;
    int gameKeys = 0;
    int gameMouse = 0;
    int gameFrames = 0;
};

TEST_F(WindowAlertTest, AnAlertIsDrawnOverTheRunningGameAndAClickOnAButtonChoosesIt) {
    const Rect whole(0, 0, kWidth, kHeight);
    EXPECT_EQ(countPixels(whole, red), kWidth * kHeight);
    EXPECT_EQ(countPixels(whole, panel), 0);

    show("Save?", "Keep your progress", "Cancel", {"Yes", "Later"});
    ASSERT_NE(overlay(), nullptr);
    const Rect box = overlay()->getPanelRect();
    ASSERT_EQ(overlay()->getButtonRects().size(), 3u);
    EXPECT_TRUE(whole.containsPoint(box.origin) && whole.containsPoint(Vec2(box.getMaxX(), box.getMaxY())));
    // The panel, with text on it, and the game dimmed around it.
    const int area = static_cast<int>(box.size.width * box.size.height);
    // The panel colour must cover more than 60% of the box but not all of it, since the title,
    // message and button text are drawn over it.
    EXPECT_GT(countPixels(box, panel), area * 6 / 10);
    EXPECT_LT(countPixels(box, panel), area) << "title, message and buttons are written on it";
    EXPECT_EQ(countPixels(whole, red), 0);
    // The strip to the left of the panel must show the red at reduced brightness.
    EXPECT_GT(countPixels(Rect(0, 0, box.getMinX(), kHeight), dimmedRed), 0);
    for (const Rect& button : overlay()->getButtonRects()) {
        EXPECT_GT(countPixels(button, buttonText), 10) << "each button's title";
    }

    // The game runs on behind it but hears none of the player's input.
    const int before = gameFrames;
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_GE(gameFrames, before + 5);
    clickAt(box.getMinX() / 2, 20);  // on the dimmed game, not the alert
    frame();
    EXPECT_TRUE(alertUp());
    EXPECT_EQ(gameTouches, 0);
    EXPECT_EQ(gameMouse, 0);

    // A press shows on the button; sliding off lets it go without a choice.
    const Rect yes = overlay()->getButtonRects()[1];
    // Raw mouse events use window coordinates with y measured from the top, so the scene's y is
    // flipped as kHeight - y.
    mouseButton(static_cast<int>(yes.getMidX()), kHeight - static_cast<int>(yes.getMidY()), SDL_BUTTON_LEFT, true);
    frame();
    EXPECT_GT(countPixels(yes, pressed), static_cast<int>(yes.size.width * yes.size.height) / 2);
    // The pointer is moved 5 px above the panel's top before release, so the press ends off every
    // button.
    mouseMove(static_cast<int>(yes.getMidX()), kHeight - static_cast<int>(box.getMaxY()) - 5);
    mouseButton(static_cast<int>(yes.getMidX()), kHeight - static_cast<int>(box.getMaxY()) - 5, SDL_BUTTON_LEFT,
                false);
    frame();
    frame();
    EXPECT_EQ(countPixels(yes, pressed), 0);
    EXPECT_TRUE(clicks.got.empty());
    EXPECT_TRUE(alertUp());

    clickButton(1);
    EXPECT_EQ(clicks.got, std::vector<int>{1}) << "\"Yes\", once";
    EXPECT_FALSE(alertUp());
    EXPECT_EQ(overlay(), nullptr);
    // Every pixel red again means the dimming went away with the panel.
    EXPECT_EQ(countPixels(whole, red), kWidth * kHeight);

    // The game has its input back.
    clickAt(100, 100);
    EXPECT_EQ(gameTouches, 1);
    EXPECT_EQ(gameMouse, 1);
    EXPECT_EQ(gameKeys, 0);
}

TEST_F(WindowAlertTest, EscapeChoosesTheCancelButtonAndReturnTheFirstOtherOne) {
    struct Case {
        const char* name;
        const char* cancel;
        std::vector<const char*> more;
        std::vector<SDL_Keycode> keys;
        std::vector<int> chosen;
        int gameKeys;  // keys that came after the alert went
    };
    // chosen lists the indices the delegate receives. gameKeys counts keys that reached the game
    // after the alert closed: in "keys after the choice", Escape picks 0 and the following Return
    // falls through to the game.
    const Case cases[] = {
        {"Escape, cancel button", "Cancel", {"Yes", "Later"}, {SDLK_ESCAPE}, {0}, 0},
        {"Return, cancel button", "Cancel", {"Yes", "Later"}, {SDLK_RETURN}, {1}, 0},
        {"keypad Enter", "Cancel", {"Yes"}, {SDLK_KP_ENTER}, {1}, 0},
        {"Return, a lone OK", "OK", {}, {SDLK_RETURN}, {0}, 0},
        {"Escape, a lone OK", "OK", {}, {SDLK_ESCAPE}, {0}, 0},
        {"Escape without a cancel button, then Return", nullptr, {"Retry", "Quit"}, {SDLK_ESCAPE, SDLK_RETURN}, {0},
         0},
        {"keys after the choice", "Cancel", {"Yes"}, {SDLK_ESCAPE, SDLK_RETURN}, {0}, 1},
        {"other keys", "Cancel", {"Yes"}, {SDLK_a, SDLK_SPACE}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks.got.clear();
        gameKeys = 0;
        show("Title", "Message", c.cancel, c.more);
        ASSERT_NE(overlay(), nullptr);
        for (SDL_Keycode key : c.keys) {
            press(key);
            frame();
        }
        frame();
        EXPECT_EQ(clicks.got, c.chosen);
        // The alert stays up only in the cases where no button was chosen.
        EXPECT_EQ(alertUp(), c.chosen.empty());
        EXPECT_EQ(gameKeys, c.gameKeys) << "keys stop at the alert";
        // Removes any alert still showing so that the next case starts with none.
        NativeHost::sharedInstance()->removeAlertView();
        frame();
    }
}

TEST_F(WindowAlertTest, AnAlertWithoutButtonsStaysWhileTheGameRunsUntilTheGameCancelsIt) {
    show("No buttons", "Please wait", nullptr, {});
    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(overlay()->getButtonRects().empty());
    const Rect box = overlay()->getPanelRect();
    const int before = gameFrames;
    // An alert with no buttons ignores Escape, Return and clicks; none of them closes it.
    for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_RETURN}) {
        press(key);
        frame();
    }
    clickAt(box.getMidX(), box.getMidY());
    frame();
    EXPECT_TRUE(alertUp());
    EXPECT_GT(countPixels(box, panel), 0);
    EXPECT_GE(gameFrames, before + 4) << "the game's frames go on";

    // What the game does when its wait is over, from one of its frames.
    director->getScheduler()->performFunctionInKilnThread([] { Native::cancelAlert(); });
    frame();
    EXPECT_FALSE(alertUp());
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_EQ(countPixels(Rect(0, 0, kWidth, kHeight), red), kWidth * kHeight);
    EXPECT_TRUE(clicks.got.empty()) << "a cancel is no choice";
}

TEST_F(WindowAlertTest, AnAlertTakesTheKeysFromAFieldThatEditsAndGivesThemBack) {
    // Below where the alert's panel will be.
    ui::EditBox* box = ui::EditBox::create(Size(200, 40), ui::Scale9Sprite::create());
    box->setPosition(Vec2(240, 40));
    box->setFont("DejaVu Sans", 24);
    scene->addChild(box);
    frame();
    clickAt(240, 40);
    type("ab");
    frame();
    ASSERT_STREQ(box->getText(), "ab");

    show("Name", "Too short", "OK", {});
    ASSERT_NE(overlay(), nullptr);
    // The panel's bottom edge must sit above y 60, so the field placed at y 40 stays uncovered
    // beneath the alert.
    ASSERT_GT(overlay()->getPanelRect().getMinY(), 60.0f);
    // Text input stops while the alert is up, and returns once it has gone.
    EXPECT_FALSE(view->isTakingText());
    type("cd");
    // Composed text is also blocked, along with typed characters and Backspace.
    compose("x");
    press(SDLK_BACKSPACE);
    press(SDLK_ESCAPE);
    frame();
    frame();
    EXPECT_EQ(clicks.got, std::vector<int>{0}) << "Escape was the alert's";
    EXPECT_STREQ(box->getText(), "ab") << "nothing typed reached the field behind the alert";

    EXPECT_TRUE(view->isTakingText());
    type("e");
    frame();
    EXPECT_STREQ(box->getText(), "abe") << "the field edits on once the alert is gone";
}

} // namespace
} // namespace kiln::test
