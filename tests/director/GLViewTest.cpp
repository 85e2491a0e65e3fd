/*
 * Tests GLView in three areas. The first is how each resolution policy maps a 960 × 640 design
 * space onto a 2048 × 1536 frame, which sets scale, viewport, visible area and the director's
 * window size. The second is touch handling: platform ids are given small slot ids (at most 15 at
 * once, lowest free first), and events go to the dispatcher, which TouchRecorder captures.
 * Positions are converted through the viewport and scale. The last test sets the static context
 * attributes, converts them, and checks the view's default values.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <vector>

#include "core/EventListenerTouchAllAtOnce.h"
#include "core/EventTouch.h"
#include "core/Touch.h"
#include "director/Director.h"
#include "director/GLViewImpl.h"
#include "scene/EventDispatcher.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

TEST(GLViewDesignResolutionTest, EachPolicyMapsTheDesignSpaceOntoTheFrame) {
    // Each row holds the scales, viewport, design, visible size and visible origin expected for
    // one policy.
    struct Case {
        ResolutionPolicy policy;
        float scaleX, scaleY;
        Rect viewport;
        Size design;
        Size visible;
        Vec2 origin;
    };
    // Frame 2048 x 1536, design 960 x 640.
    const Case cases[] = {
        {ResolutionPolicy::NO_BORDER, 2.4f, 2.4f, Rect(-128, 0, 2304, 1536), Size(960, 640),
         Size(853.333f, 640), Vec2(53.333f, 0)},
        {ResolutionPolicy::FIXED_WIDTH, 2.13333f, 2.13333f, Rect(0, 0, 2048, 1536), Size(960, 720),
         Size(960, 720), Vec2(0, 0)},
        {ResolutionPolicy::FIXED_HEIGHT, 2.4f, 2.4f, Rect(-0.8f, 0, 2049.6f, 1536), Size(854, 640),
         Size(854, 640), Vec2(0, 0)},
        {ResolutionPolicy::SHOW_ALL, 2.13333f, 2.4f, Rect(0, 0, 2048, 1536), Size(960, 640),
         Size(960, 640), Vec2(0, 0)},
        {ResolutionPolicy::EXACT_FIT, 2.13333f, 2.4f, Rect(0, 0, 2048, 1536), Size(960, 640),
         Size(960, 640), Vec2(0, 0)},
        {ResolutionPolicy::UNKNOWN, 2.13333f, 2.4f, Rect(0, 0, 2048, 1536), Size(960, 640),
         Size(960, 640), Vec2(0, 0)},
    };
    // Worked for NO_BORDER: scale = max(2048/960 ≈ 2.1333, 1536/640 = 2.4) = 2.4, viewport width
    // 960 × 2.4 = 2304 centred at (2048 − 2304)/2 = −128, visible width 2048/2.4 ≈ 853.333 at
    // origin (960 − 853.333)/2 ≈ 53.333. FIXED_WIDTH keeps scale 2.1333 and stretches the design
    // height to 1536/2.1333 = 720; FIXED_HEIGHT keeps 2.4 and widens the design to 854, so the
    // viewport is 854 × 2.4 = 2049.6 wide at −0.8.
    for (const Case& c : cases) {
        // Tags failures with the policy's numeric value, since all rows run in one test.
        SCOPED_TRACE(static_cast<int>(c.policy));
        // A fresh environment per policy keeps one row's view state from carrying into the next.
        test::DirectorTestEnv env(true, 2048, 1536);
        GLView* view = env.glView();
        view->setDesignResolutionSize(960, 640, c.policy);
        EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-4);
        EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-4);
        const Rect& vp = view->getViewPortRect();
        EXPECT_NEAR(vp.origin.x, c.viewport.origin.x, 1e-2);
        EXPECT_NEAR(vp.origin.y, c.viewport.origin.y, 1e-2);
        EXPECT_NEAR(vp.size.width, c.viewport.size.width, 1e-2);
        EXPECT_NEAR(vp.size.height, c.viewport.size.height, 1e-2);
        EXPECT_EQ(view->getDesignResolutionSize(), c.design);
        EXPECT_NEAR(view->getVisibleSize().width, c.visible.width, 1e-2);
        EXPECT_NEAR(view->getVisibleSize().height, c.visible.height, 1e-2);
        EXPECT_NEAR(view->getVisibleOrigin().x, c.origin.x, 1e-2);
        EXPECT_NEAR(view->getVisibleOrigin().y, c.origin.y, 1e-2);
        // The director follows the design size.
        EXPECT_EQ(env.director()->getWinSize(), c.design);
        EXPECT_EQ(env.director()->getVisibleSize(), view->getVisibleSize());
    }
}

TEST(GLViewDesignResolutionTest, ViewportAndScissorAreSetInDesignPoints) {
    test::DirectorTestEnv env(true, 2048, 1536);
    GLView* view = env.glView();
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);

    // setGLDefaultValues ran: the viewport covers the window in design points.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // These match the NO_BORDER viewport rectangle from the table above.
    EXPECT_EQ(viewport[0], -128);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 2304);
    EXPECT_EQ(viewport[3], 1536);

    // isScissorEnabled follows the GL scissor state set here, as the disable below shows.
    glEnable(GL_SCISSOR_TEST);
    view->setScissorInPoints(100, 50, 200, 100);
    EXPECT_TRUE(view->isScissorEnabled());
    Rect scissor = view->getScissorRect();
    // The half-point tolerance allows for converting the rectangle to integer pixels and back.
    EXPECT_NEAR(scissor.origin.x, 100, 0.5);
    EXPECT_NEAR(scissor.origin.y, 50, 0.5);
    EXPECT_NEAR(scissor.size.width, 200, 0.5);
    EXPECT_NEAR(scissor.size.height, 100, 0.5);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view->isScissorEnabled());
}

TEST(GLViewDesignResolutionTest, ZeroSizesAreIgnored) {
    test::DirectorTestEnv env(false, 1024, 768);
    GLView* view = env.glView();
    // A zero width makes the call do nothing: the policy stays UNKNOWN, the design size stays the
    // 1024 × 768 frame and the scale stays 1.
    view->setDesignResolutionSize(0, 640, ResolutionPolicy::NO_BORDER);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::UNKNOWN);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(1024, 768));
    EXPECT_FLOAT_EQ(view->getScaleX(), 1.0f);
}

// Records the touch events the dispatcher delivers.
struct TouchRecorder {
    // One entry per listener call, holding the event code and, in order, each touch's id and view
    // position.
    struct Delivery {
        EventTouch::EventCode code;
        std::vector<int> ids;
        std::vector<Vec2> points;
    };
    std::vector<Delivery> deliveries;
    EventListenerTouchAllAtOnce* listener = nullptr;

    explicit TouchRecorder(Director* director) {
        listener = EventListenerTouchAllAtOnce::create();
        // Builds one handler per event code; each appends a Delivery, so a test can read order and
        // grouping from the vector.
        auto record = [this](EventTouch::EventCode code) {
            return [this, code](const std::vector<Touch*>& touches, Event*) {
                Delivery delivery{code, {}, {}};
                for (Touch* touch : touches) {
                    delivery.ids.push_back(touch->getID());
                    delivery.points.push_back(touch->getLocationInView());
                }
                deliveries.push_back(delivery);
            };
        };
        listener->onTouchesBegan = record(EventTouch::EventCode::BEGAN);
        listener->onTouchesMoved = record(EventTouch::EventCode::MOVED);
        listener->onTouchesEnded = record(EventTouch::EventCode::ENDED);
        listener->onTouchesCancelled = record(EventTouch::EventCode::CANCELLED);
        // A fixed priority listener receives the events whatever the scene graph holds.
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
};

class GLViewTouchTest : public ::testing::Test {
protected:
    test::DirectorTestEnv env{false};
    GLView* view = env.glView();
    TouchRecorder recorder{env.director()};

    void begin(std::vector<intptr_t> ids, float x = 10, float y = 20) {
        send(&GLView::handleTouchesBegin, ids, x, y);
    }
    // Every id is sent at the same (x, y), and the coordinate arrays are sized to the id count to
    // match the entry point's parallel arrays.
    void send(void (GLView::*entry)(int, intptr_t[], float[], float[]), std::vector<intptr_t> ids,
              float x = 10, float y = 20) {
        std::vector<float> xs(ids.size(), x);
        std::vector<float> ys(ids.size(), y);
        (view->*entry)(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
};

// Platform id 101, repeated in one call and sent again later, maps to slot 0 only once; the second
// begin finds no new touch and dispatches nothing.
TEST_F(GLViewTouchTest, RepeatedBeganIdsMakeOneTouch) {
    begin({101, 101});
    begin({101});
    ASSERT_EQ(recorder.deliveries.size(), 1u);
    EXPECT_EQ(recorder.deliveries[0].ids, std::vector<int>{0});
    EXPECT_EQ(GLView::getTouchSlotsInUse(), 1);
}

// Fifteen slots are available: the sixteenth id (1015) gets none. Ending 1003 frees slot 3, so
// 2000 takes 3 as the lowest free slot. Delivery 1 is that ENDED event and delivery 2 the new
// BEGAN.
TEST_F(GLViewTouchTest, SixteenthFingerIsIgnoredAndFreedSlotsAreReusedLowestFirst) {
    std::vector<intptr_t> fingers;
    for (intptr_t i = 0; i < 16; ++i) {
        fingers.push_back(1000 + i);
    }
    begin(fingers);
    ASSERT_EQ(recorder.deliveries.size(), 1u);
    EXPECT_EQ(recorder.deliveries[0].ids.size(), 15u);
    EXPECT_EQ(GLView::getTouchSlotsInUse(), 15);

    // The ignored finger's later notifications are ignored too.
    send(&GLView::handleTouchesMove, {1015});
    EXPECT_EQ(recorder.deliveries.size(), 1u);

    send(&GLView::handleTouchesEnd, {1003});
    begin({2000});
    ASSERT_EQ(recorder.deliveries.size(), 3u);
    EXPECT_EQ(recorder.deliveries[2].ids, std::vector<int>{3});
    EXPECT_EQ(view->getAllTouches().size(), 15u);
}

// Platform ids 7 and 8 take slots 0 and 1, so moving only 8 reports slot 1, and ending both sends
// a single event with both slots.
TEST_F(GLViewTouchTest, EndingTwoFingersSendsOneEventAndFreesBothSlots) {
    begin({7, 8});
    send(&GLView::handleTouchesMove, {8}, 30, 40);
    send(&GLView::handleTouchesEnd, {7, 8}, 50, 60);
    ASSERT_EQ(recorder.deliveries.size(), 3u);
    EXPECT_EQ(recorder.deliveries[1].code, EventTouch::EventCode::MOVED);
    EXPECT_EQ(recorder.deliveries[1].ids, std::vector<int>{1});
    EXPECT_EQ(recorder.deliveries[2].code, EventTouch::EventCode::ENDED);
    EXPECT_EQ(recorder.deliveries[2].ids, (std::vector<int>{0, 1}));
    EXPECT_EQ(GLView::getTouchSlotsInUse(), 0);
    EXPECT_TRUE(view->getAllTouches().empty());

    // Cancel follows the same path with its own code.
    begin({9});
    send(&GLView::handleTouchesCancel, {9});
    EXPECT_EQ(recorder.deliveries.back().code, EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(GLView::getTouchSlotsInUse(), 0);
}

// Ids that never began have no slot, so move, end and cancel for them send nothing.
TEST_F(GLViewTouchTest, UnknownIdsDispatchNothing) {
    send(&GLView::handleTouchesMove, {55, 56});
    send(&GLView::handleTouchesEnd, {55});
    send(&GLView::handleTouchesCancel, {56});
    EXPECT_TRUE(recorder.deliveries.empty());
}

// With NO_BORDER the viewport starts at x = −128 and the scale is 2.4, so the frame point (0, 768)
// becomes ((0 + 128)/2.4, 768/2.4) = (53.333, 320).
TEST(GLViewTouchPositionTest, PositionsAreConvertedThroughViewportAndScale) {
    test::DirectorTestEnv env(false, 2048, 1536);
    TouchRecorder recorder(env.director());
    env.glView()->setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);
    intptr_t id = 1;
    float x = 0;
    float y = 768;
    env.glView()->handleTouchesBegin(1, &id, &x, &y);
    ASSERT_EQ(recorder.deliveries.size(), 1u);
    // (0 - (-128)) / 2.4 and (768 - 0) / 2.4.
    EXPECT_NEAR(recorder.deliveries[0].points[0].x, 53.333f, 1e-3);
    EXPECT_NEAR(recorder.deliveries[0].points[0].y, 320.0f, 1e-3);
}

TEST(GLViewBaseTest, DefaultsAndContextAttributes) {
    // The context attributes are static and shared by other tests, so the old value is saved and
    // restored after the conversion check.
    GLContextAttrs before = GLView::getGLContextAttrs();
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
    // convertAttrs turns the attributes just set into the static pixel and depth format values
    // checked below.
    GLViewImpl::convertAttrs();
    EXPECT_EQ(GLViewImpl::_pixelFormat, "RGBA8");
    EXPECT_EQ(GLViewImpl::_depthFormat, 0x88F0u);
    GLView::setGLContextAttrs(before);

    test::DirectorTestEnv env(false, 320, 480);
    GLView* view = env.glView();
    EXPECT_EQ(view->getFrameSize(), Size(320, 480));
    EXPECT_FALSE(view->windowShouldClose());
    EXPECT_FLOAT_EQ(view->getFrameZoomFactor(), 1.0f);
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_EQ(view->getEAGLView(), env.view());
    // Changing the content scale sets the scale and marks the view as needing a new layout.
    EXPECT_TRUE(view->setContentScaleFactor(2.0f));
    EXPECT_FLOAT_EQ(view->getScaleX(), 2.0f);
    EXPECT_TRUE(env.view()->needsLayout());
}

} // namespace
} // namespace kiln
