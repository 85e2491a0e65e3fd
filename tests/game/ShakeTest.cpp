/*
 * Tests the Shake action on a node driven by an ActionManager. The offset must stay within a reach
 * of strength times elapsed over duration, and the node must return to its start both at the end
 * and when stopped early. A seeded random source must make the paths repeat. SetUp creates the
 * manager and seeds the random source. TearDown releases the manager and clears the autorelease
 * pool that holds the nodes and shakes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Random.h"
#include "scene/ActionManager.h"
#include "scene/Node.h"
#include "tarn/common/Shake.h"

namespace kiln {
namespace {

class ShakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = new ActionManager();
        random::seed(1234);
    }
    void TearDown() override {
        manager->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    ActionManager* manager = nullptr;
};

TEST_F(ShakeTest, StaysWithinAGrowingReachAndEndsOnTheStart) {
    struct Case {
        const char* label;
        float strengthX;
        float strengthY;
    };
    const Case cases[] = {
        {"no strength never moves", 0, 0},
        {"horizontal only", 10, 0},
        {"both ways", 6, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* node = Node::create();
        const Vec2 start(40, 25);
        node->setPosition(start);
        Shake* shake = Shake::createWithStrength(1, c.strengthX, c.strengthY);
        ASSERT_NE(shake, nullptr);
        manager->addAction(shake, node, false);
        // One update runs before the checked loop, so every checked frame has the action already
        // started.
        manager->update(0.1f);
        bool movedX = false;
        for (int frame = 1; frame <= 9; ++frame) {
            manager->update(0.1f);
            float t = shake->getElapsed() / shake->getDuration();
            Vec2 offset = node->getPosition() - start;
            // The bound grows with the elapsed fraction, plus 1e-4 for float rounding. For
            // example, at t 0.5 with strength 10, the x offset may be at most 5.
            EXPECT_LE(std::fabs(offset.x), c.strengthX * t + 1e-4f);
            EXPECT_LE(std::fabs(offset.y), c.strengthY * t + 1e-4f);
            movedX = movedX || offset.x != 0;
        }
        // Only a case with horizontal strength must move in x at some frame; zero strength must
        // never move.
        EXPECT_EQ(movedX, c.strengthX > 0);
        // Across all updates, the steps add up to 1.2 s, past the 1 s duration. The action
        // finishes, leaves the manager and puts the node back on its start.
        manager->update(0.2f);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
        EXPECT_EQ(node->getPosition(), start);
    }
}

TEST_F(ShakeTest, SeededRunsRepeatAndStoppingRestores) {
    // Runs five 0.1 steps after seeding and returns the positions seen. The same seed must give
    // the same path, and seeds 7 and 8 must differ.
    auto positions = [this](uint32_t seed) {
        random::seed(seed);
        Node* node = Node::create();
        manager->addAction(Shake::create(1, 5), node, false);
        std::vector<Vec2> seen;
        for (int i = 0; i < 5; ++i) {
            manager->update(0.1f);
            seen.push_back(node->getPosition());
        }
        // Stopped by its holder before the end: back on the start.
        manager->removeAllActionsFromTarget(node);
        return seen;
    };
    EXPECT_EQ(positions(7), positions(7));
    EXPECT_NE(positions(7), positions(8));

    Node* node = Node::create();
    node->setPosition(Vec2(3, 4));
    Shake* shake = Shake::create(1, 5);
    // Driven by hand without a manager: update at 0.8 followed by stop still restores the start
    // position.
    shake->startWithTarget(node);
    shake->update(0.8f);
    shake->stop();
    EXPECT_EQ(node->getPosition(), Vec2(3, 4));
    // Both clone and reverse answer null for this action.
    EXPECT_EQ(shake->clone(), nullptr);
    EXPECT_EQ(shake->reverse(), nullptr);
}

TEST_F(ShakeTest, InitialisesInTwoSteps) {
    Shake* shake = new Shake();
    // A zero duration is accepted, but it is stored as a positive duration.
    EXPECT_TRUE(shake->initWithDuration(0, 2, 3));
    EXPECT_GT(shake->getDuration(), 0);
    shake->release();
}

}  // namespace
}  // namespace kiln
