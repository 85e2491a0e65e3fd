/*
 * Checks getEaseAction, which wraps a one-second MoveTo to x=100 in the easing chosen by a
 * keyframe's type number and option. Each case names the wrapper class it expects and, where the
 * curve's midpoint is easy to state, the x reached halfway through. Type 14 is unknown: it logs a
 * warning and comes back as the bare move.
 */
#include <gtest/gtest.h>

#include "support/LogCapture.h"

#include "actions/EaseBack.h"
#include "actions/EaseBounce.h"
#include "actions/EaseElastic.h"
#include "actions/EaseRateAction.h"
#include "actions/MoveTo.h"
#include "core/AutoreleasePool.h"
#include "editor-support/builder/CCBEaseInstant.h"
#include "scene/Node.h"

namespace kiln {
namespace {

using kilnbuilder::getEaseAction;

TEST(CCBEasing, KeyframeEasingTypesWrapTheSegment) {
    struct Case {
        int type;
        float option;
        bool (*isRight)(ActionInterval*);
        float xAtHalf;  // a move of 100 over one second, half way
    };
    // xAtHalf of -1 skips the position check. With rate 2, ease in gives 0.5^2 = 0.25, so 25, and
    // ease out gives 0.5^(1/2) ≈ 0.7071, so 70.71. Ease in-out and linear give 50, and the instant
    // kind is already at 100.
    const Case cases[] = {
        {0, 0, [](ActionInterval* a) { return dynamic_cast<kilnbuilder::CCBEaseInstant*>(a) != nullptr; }, 100},
        {1, 0, [](ActionInterval* a) { return dynamic_cast<MoveTo*>(a) != nullptr; }, 50},
        {2, 2, [](ActionInterval* a) { return dynamic_cast<EaseIn*>(a) != nullptr; }, 25},
        {3, 2, [](ActionInterval* a) { return dynamic_cast<EaseOut*>(a) != nullptr; }, 70.71f},
        {4, 2, [](ActionInterval* a) { return dynamic_cast<EaseInOut*>(a) != nullptr; }, 50},
        {5, 0.3f, [](ActionInterval* a) { return dynamic_cast<EaseElasticIn*>(a) != nullptr; }, -1},
        {6, 0.3f, [](ActionInterval* a) { return dynamic_cast<EaseElasticOut*>(a) != nullptr; }, -1},
        {7, 0.3f, [](ActionInterval* a) { return dynamic_cast<EaseElasticInOut*>(a) != nullptr; }, -1},
        {8, 0, [](ActionInterval* a) { return dynamic_cast<EaseBounceIn*>(a) != nullptr; }, -1},
        {9, 0, [](ActionInterval* a) { return dynamic_cast<EaseBounceOut*>(a) != nullptr; }, -1},
        {10, 0, [](ActionInterval* a) { return dynamic_cast<EaseBounceInOut*>(a) != nullptr; }, -1},
        {11, 0, [](ActionInterval* a) { return dynamic_cast<EaseBackIn*>(a) != nullptr; }, -1},
        {12, 0, [](ActionInterval* a) { return dynamic_cast<EaseBackOut*>(a) != nullptr; }, -1},
        {13, 0, [](ActionInterval* a) { return dynamic_cast<EaseBackInOut*>(a) != nullptr; }, -1},
        {14, 0, [](ActionInterval* a) { return dynamic_cast<MoveTo*>(a) != nullptr; }, 50},
    };
    for (const auto& c : cases) {
        // A fresh pool for each case frees the action and node it creates.
        AutoreleasePool pool("ease");
        test::LogCapture log;
        Node* node = Node::create();
        ActionInterval* eased = getEaseAction(MoveTo::create(1, Vec2(100, 0)), c.type, c.option);
        ASSERT_NE(eased, nullptr) << "type " << c.type;
        EXPECT_TRUE(c.isRight(eased)) << "type " << c.type;
        // Only type 14 may log, and the expected text matches the reader's message exactly,
        // spelling included.
        EXPECT_EQ(log.contains("CCBReader: Unkown easing type 14"), c.type == 14) << "type " << c.type;
        if (c.xAtHalf >= 0) {
            eased->startWithTarget(node);
            // update(0.5) evaluates the eased action at half its time, so the node's x shows the
            // curve's value there.
            eased->update(0.5f);
            EXPECT_NEAR(node->getPosition().x, c.xAtHalf, 0.01f) << "type " << c.type;
        }
    }
}

} // namespace
} // namespace kiln
