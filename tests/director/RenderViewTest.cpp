/*
 * Tests a render view and its links to the director. A bare view from createNull checks surface
 * size and point conversion under a content scale factor. Touch tests check how touches reach the
 * event dispatcher: at most ten per notification, with positions scaled into pixels. Keyboard
 * tests check how the text field passes edits, Return, keyboard frames, keyboard types and field
 * rectangles to an IME receiver. The keyboard fixture attaches a recording receiver in SetUp, so
 * every keyboard test starts with it attached.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EventListenerTouchAllAtOnce.h"
#include "core/IMEDelegate.h"
#include "core/IMEDispatcher.h"
#include "core/Touch.h"
#include "director/Director.h"
#include "director/GLViewImpl.h"
#include "director/KeyboardTextField.h"
#include "director/RenderView.h"
#include "scene/EventDispatcher.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

TEST(RenderViewTest, SurfaceSizeIsTruncatedBoundsTimesScale) {
    struct Case {
        float width;
        float scale;
        int pixels;
    };
    // The width is truncated before scaling: 320.7 becomes 320, times 2 gives 640 rather than 641,
    // and 100.9 becomes 100, times 1.5 gives 150 rather than 151.
    const Case cases[] = {{320, 2, 640}, {320.7f, 2, 640}, {960, 1, 960}, {100.9f, 1.5f, 150}};
    for (const Case& c : cases) {
        RenderView::Config config;
        config.frame = Rect(0, 0, c.width, 200);
        config.contentScaleFactor = c.scale;
        auto view = RenderView::createNull(config);
        EXPECT_EQ(view->getWidth(), c.pixels) << c.width << " x " << c.scale;
    }
}

TEST(RenderViewTest, PointsConvertToTheSurface) {
    RenderView::Config config;
    config.frame = Rect(0, 0, 320, 480);
    config.contentScaleFactor = 2;
    auto view = RenderView::createNull(config);
    // Each coordinate is multiplied by the scale of 2: (160, 120) becomes (320, 240), and the rect
    // (10, 20, 30, 40) becomes (20, 40, 60, 80).
    Vec2 p = view->convertPointFromViewToSurface(Vec2(160, 120));
    EXPECT_FLOAT_EQ(p.x, 320);
    EXPECT_FLOAT_EQ(p.y, 240);
    Rect r = view->convertRectFromViewToSurface(Rect(10, 20, 30, 40));
    EXPECT_EQ(r, Rect(20, 40, 60, 80));
}

// Records the view locations of the touches in each touchesBegan notification, one vector per
// notification, so a test can count notifications and touches separately.
struct TouchCounter {
    std::vector<std::vector<Vec2>> began;
    explicit TouchCounter(Director* director) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        // The handler captures this, so touches must be dispatched only while the counter lives.
        listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event*) {
            std::vector<Vec2> points;
            for (Touch* touch : touches) {
                points.push_back(touch->getLocationInView());
            }
            began.push_back(points);
        };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
};

TEST(RenderViewTouchTest, ANotificationPassesAtMostTenTouches) {
    test::DirectorTestEnv env(false);
    TouchCounter counter(env.director());
    std::vector<RenderView::TouchPoint> touches;
    // Eleven touches with ids 100 to 110 and x equal to their index, so an x of 9 in slot 9 shows
    // the first ten were kept in order.
    for (int i = 0; i < 11; ++i) {
        touches.push_back({100 + i, static_cast<float>(i), 5.0f});
    }
    env.view()->touchesBegan(touches);
    ASSERT_EQ(counter.began.size(), 1u);
    ASSERT_EQ(counter.began[0].size(), 10u);
    EXPECT_FLOAT_EQ(counter.began[0][9].x, 9.0f);
    // The eleventh was never tracked.
    EXPECT_EQ(GLView::getTouchSlotsInUse(), 10);
}

TEST(RenderViewTouchTest, PositionsArePassedInPixels) {
    RenderView::Config config;
    config.frame = Rect(0, 0, 480, 320);
    config.contentScaleFactor = 2;
    auto view = RenderView::createNull(config);
    Director* director = Director::getInstance();
    // Wraps the bare view so the shared director's dispatcher receives its touches.
    director->setOpenGLView(GLViewImpl::createWithEAGLView(view.get()));
    {
        TouchCounter counter(director);
        // The point is given as id, x, y; with scale 2, (100.5, 40) becomes (201, 80).
        view->touchesBegan({{1, 100.5f, 40.0f}});
        ASSERT_EQ(counter.began.size(), 1u);
        EXPECT_FLOAT_EQ(counter.began[0][0].x, 201.0f);
        EXPECT_FLOAT_EQ(counter.began[0][0].y, 80.0f);
    }
    // Ending the director and running one loop tears it down; touch 1 began and never ended, so
    // its slot is reset by hand for later tests.
    director->end();
    director->mainLoop();
    GLView::resetTouchSlots();
}

// A text receiver that accepts the keyboard and records what reaches it.
class RecordingReceiver : public IMEDelegate {
public:
    // One entry per insertText call, in order; deleted counts deleteBackward calls.
    std::vector<std::string> inserted;
    int deleted = 0;
    // contentSet logs every setContentText call, while content is what getContentText hands back,
    // so a test can set it directly.
    std::vector<std::string> contentSet;
    std::string content;
    std::vector<IMEKeyboardNotificationInfo> willShow;
    int didHide = 0;

    // Accepting both attach and detach lets SetUp attach it and lets closing the keyboard detach
    // it.
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t len) override { inserted.emplace_back(text, len); }
    void deleteBackward() override { ++deleted; }
    void setContentText(const char* text, size_t len) override {
        contentSet.emplace_back(text, len);
        content.assign(text, len);
    }
    const std::string& getContentText() override { return content; }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { willShow.push_back(info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override { ++didHide; }
};

class RenderViewKeyboardTest : public ::testing::Test {
protected:
    // Members initialise in declaration order, so env must come before view and field, which read
    // from it.
    test::DirectorTestEnv env{false};
    RenderView* view = env.view();
    KeyboardTextField* field = view->getTextView();
    RecordingReceiver receiver;

    // An ASSERT here stops the test before any keyboard step if the receiver could not attach.
    void SetUp() override { ASSERT_TRUE(receiver.attachWithIME()); }
};

TEST_F(RenderViewKeyboardTest, EachEditReachesTheReceiverAsItIsMade) {
    env.glView()->setIMEKeyboardState(true);
    EXPECT_TRUE(view->isKeyboardShown());
    EXPECT_TRUE(field->isInView());
    EXPECT_TRUE(field->typeText("a"));
    // An edit of several bytes reaches the receiver as one insert, not split into pieces.
    EXPECT_TRUE(field->typeText("b\xC3\xA9"));
    EXPECT_EQ(receiver.inserted, (std::vector<std::string>{"a", "b\xC3\xA9"}));
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(receiver.deleted, 1);
    EXPECT_FALSE(field->typeText("")) << "an empty edit is no edit";

    // Return goes to the receiver as a line feed, never into the text; this
    // receiver does not close the keyboard on it.
    field->pressReturn();
    EXPECT_EQ(receiver.inserted, (std::vector<std::string>{"a", "b\xC3\xA9", "\n"}));
    EXPECT_TRUE(view->isKeyboardShown());

    env.glView()->setIMEKeyboardState(false);
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_FALSE(field->isInView());
    EXPECT_EQ(field->getText(), "");
    EXPECT_EQ(receiver.didHide, 1);
    EXPECT_EQ(receiver.inserted.size(), 3u) << "closing the keyboard sends nothing more";
    EXPECT_FALSE(field->typeText("late")) << "a closed keyboard types nothing";
}

TEST_F(RenderViewKeyboardTest, TheFieldShowsTheReceiversTextWithoutTakingIt) {
    // Set before showing, so the field copies it when the keyboard opens.
    receiver.content = "hello";
    env.glView()->setIMEKeyboardState(true);
    EXPECT_EQ(field->getText(), "hello");
    EXPECT_TRUE(receiver.contentSet.empty()) << "the receiver keeps its text";
    // insertText here only records, so the test updates the receiver's text itself; the field then
    // shows the new content.
    receiver.content = "hello!";
    field->typeText("!");
    EXPECT_EQ(field->getText(), "hello!");

    env.glView()->setIMEKeyboardState(false);
    EXPECT_EQ(receiver.inserted, std::vector<std::string>{"!"});
}

TEST_F(RenderViewKeyboardTest, ReturnWithNobodyAttachedClosesTheKeyboard) {
    env.glView()->setIMEKeyboardState(true);
    // With no delegate attached, Return has nobody to send its line feed to and closes the
    // keyboard; the receiver is re-added afterwards.
    IMEDispatcher::sharedDispatcher()->removeDelegate(&receiver);
    field->pressReturn();
    EXPECT_FALSE(view->isKeyboardShown());
    IMEDispatcher::sharedDispatcher()->addDelegate(&receiver);
}

TEST_F(RenderViewKeyboardTest, KeyboardFramesReachTheReceiverInDesignPoints) {
    env.glView()->setIMEKeyboardState(true);
    ASSERT_EQ(receiver.willShow.size(), 1u);
    // The 216-point keyboard at the bottom of a 960 x 640 view, GL orientation.
    EXPECT_EQ(receiver.willShow[0].end, Rect(0, 0, 960, 216));
    // The begin frame sits just below the view, at y -216, and the keyboard slides up to the end
    // frame.
    EXPECT_EQ(receiver.willShow[0].begin, Rect(0, -216, 960, 216));
    // Re-posting the stored notification reaches the receiver again.
    view->doAnimationWhenAnotherEditBeClicked();
    EXPECT_EQ(receiver.willShow.size(), 2u);
    env.glView()->setIMEKeyboardState(false);
}

TEST_F(RenderViewKeyboardTest, KeyboardTypeAndFieldRectangle) {
    struct Case {
        int type;
        bool secureBefore;
        bool secureAfter;
    };
    // Type 1 turns secure entry on, type 0 turns it off, and type 2 leaves whatever was set
    // before.
    const Case cases[] = {{1, false, true}, {0, true, false}, {2, true, true}, {2, false, false}};
    for (const Case& c : cases) {
        field->setSecureTextEntry(c.secureBefore);
        env.glView()->setIMEKeyboardType(c.type);
        EXPECT_EQ(field->isSecureTextEntry(), c.secureAfter) << c.type;
    }

    // Frame and design are both 960 x 640, so sx = sy = 1.
    env.glView()->setTextFieldRect(Rect(10, 20, 300, 150));
    // The y axis is flipped: 640 - (20 + 150) = 470. The height comes out as 36, not 150, with a
    // 20-point font.
    EXPECT_EQ(field->getFrame(), Rect(10, 640 - 170, 300, 36));
    EXPECT_FLOAT_EQ(field->getFontSize(), 20.0f);
    // A rect 18 high keeps that height and gives a 14-point font.
    env.glView()->setTextFieldRect(Rect(0, 0, 100, 18));
    EXPECT_EQ(field->getFrame().size.height, 18);
    EXPECT_FLOAT_EQ(field->getFontSize(), 14.0f);
}

TEST_F(RenderViewKeyboardTest, ATouchWhileTheKeyboardIsUpClosesIt) {
    env.glView()->setIMEKeyboardState(true);
    field->typeText("x");
    // Touch id 5 at (10, 10) closes the keyboard without sending the typed text again.
    view->touchesBegan({{5, 10, 10}});
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_EQ(receiver.inserted, std::vector<std::string>{"x"});
    // Ending the touch frees its slot for the tests that follow.
    view->touchesEnded({{5, 10, 10}});
}

TEST_F(RenderViewKeyboardTest, KeyboardMoveShiftsTheViewUp) {
    // The frame is read at once, with no frame stepped: a distance of 100 moves the origin to
    // -100.
    env.glView()->doAnimationWhenKeyboardMove(0.25f, 100);
    EXPECT_EQ(view->getFrame().origin.y, -100);
    env.glView()->doAnimationWhenKeyboardMove(0.25f, -40);
    EXPECT_EQ(view->getFrame(), view->getOriginalRect()) << "negative distances move nothing";
}

TEST_F(RenderViewKeyboardTest, MarkedTextIsCommittedByUnmark) {
    // The first unmark commits "ka" as one insert. The second unmark has nothing marked, and the
    // empty insert is no edit, so exactly one insert arrives.
    view->setMarkedText("ka");
    view->unmarkText();
    view->unmarkText();
    view->insertText("");
    EXPECT_EQ(receiver.inserted, std::vector<std::string>{"ka"});
}

} // namespace
} // namespace kiln
