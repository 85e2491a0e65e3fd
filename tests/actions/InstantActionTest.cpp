/*
 * Runs each instant action once on a node and checks its single effect: visibility, position,
 * sprite flips, removal from the parent, or a callback. Every instant action is expected to report
 * done with zero duration before running, and its reverse and clone are checked for their type and
 * for keeping the needed state. The run helper and the action manager come from the shared action
 * fixture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include "ActionTestSupport.h"
#include "actions/CallFunc.h"
#include "actions/CallFuncN.h"
#include "actions/FlipX.h"
#include "actions/FlipY.h"
#include "actions/Hide.h"
#include "actions/MoveBy.h"
#include "actions/Place.h"
#include "actions/RemoveSelf.h"
#include "actions/Show.h"
#include "actions/ToggleVisibility.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

// Uses the fixture's manager and its run helper, called here as run(action, node, steps, step
// length).
class InstantActionTest : public test::ActionFixture {};

TEST_F(InstantActionTest, VisibilityActionsAndTheirReverses) {
    struct Case {
        const char* label;
        std::function<ActionInstant*()> make;
        bool visibleBefore;
        bool visibleAfter;
        const std::type_info& reverseType;
    };
    // Show and Hide reverse into each other, while ToggleVisibility reverses into itself.
    const Case cases[] = {
        {"show", [] { return Show::create(); }, false, true, typeid(Hide)},
        {"hide", [] { return Hide::create(); }, true, false, typeid(Show)},
        {"toggle from visible", [] { return ToggleVisibility::create(); }, true, false, typeid(ToggleVisibility)},
        {"toggle from hidden", [] { return ToggleVisibility::create(); }, false, true, typeid(ToggleVisibility)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* node = Node::create();
        node->setVisible(c.visibleBefore);
        ActionInstant* action = c.make();
        // An instant action counts as done and has zero duration before it has run.
        EXPECT_TRUE(action->isDone());
        EXPECT_EQ(action->getDuration(), 0);
        run(action, node, 1, 0.1f);
        EXPECT_EQ(node->isVisible(), c.visibleAfter);
        ActionInstant* reverse = action->reverse();
        ASSERT_NE(reverse, nullptr);
        EXPECT_EQ(typeid(*reverse), c.reverseType);
        // A clone must be a new object, not the action itself.
        EXPECT_NE(action->clone(), action);
    }

    Node* node = Node::create();
    // Two toggles on a new node bring it back to visible.
    run(ToggleVisibility::create(), node, 1, 0.1f);
    run(ToggleVisibility::create(), node, 1, 0.1f);
    EXPECT_TRUE(node->isVisible());
}

TEST_F(InstantActionTest, PlaceSetsThePositionExactlyOverRunningMoves) {
    Node* node = Node::create();
    // MoveBy is stepped partway before Place is added, so Place runs while the move is still
    // active.
    manager->addAction(MoveBy::create(1, Vec2(100, 0)), node, false);
    manager->update(0.1f);
    manager->update(0.5f);
    manager->addAction(Place::create(Vec2(7, 8)), node, false);
    // A zero step applies the Place, and the exact position (7, 8) must be what the node reports
    // after it.
    manager->update(0.0f);
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));
    // The reverse of a Place is a Place to the same position.
    Place* reversed = Place::create(Vec2(1, 2))->reverse();
    ASSERT_NE(reversed, nullptr);
    reversed->startWithTarget(node);
    reversed->update(1);
    EXPECT_EQ(node->getPosition(), Vec2(1, 2));
}

TEST_F(InstantActionTest, FlipsActOnSpritesOnly) {
    test::DirectorTestEnv env;
    Sprite* sprite = Sprite::create();
    ASSERT_NE(sprite, nullptr);
    run(FlipX::create(true), sprite, 1, 0.1f);
    run(FlipY::create(true), sprite, 1, 0.1f);
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_TRUE(sprite->isFlippedY());
    // The reverse of a flip to true sets the flag back to false, also when taken from a clone.
    run(FlipX::create(true)->reverse(), sprite, 1, 0.1f);
    run(FlipY::create(true)->clone()->reverse(), sprite, 1, 0.1f);
    EXPECT_FALSE(sprite->isFlippedX());
    EXPECT_FALSE(sprite->isFlippedY());
    // A plain node is left alone.
    run(FlipX::create(true), Node::create(), 1, 0.1f);
}

TEST_F(InstantActionTest, RemoveSelfRemovesAndCleansUp) {
    struct Case {
        const char* label;
        bool useDefault;
        bool cleanup;
        // Running actions the child still has after removal.
        ssize_t actionsLeft;
    };
    const Case cases[] = {
        {"default cleans up", true, true, 0},
        {"without cleanup the other actions stay", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* parent = Node::create();
        Node* child = Node::create();
        parent->addChild(child);
        child->setActionManager(manager);
        manager->addAction(MoveBy::create(5, Vec2(1, 0)), child, false);
        manager->addAction(c.useDefault ? RemoveSelf::create() : RemoveSelf::create(c.cleanup), child, false);
        // Retained so the child survives being taken from its parent and can still be queried.
        child->retain();
        manager->update(0.1f);
        EXPECT_EQ(child->getParent(), nullptr);
        EXPECT_EQ(parent->getChildrenCount(), 0);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(child), c.actionsLeft);
        // Stopping the remaining MoveBy before the release leaves nothing running on the child.
        child->stopAllActions();
        child->release();
    }
    // No parent: nothing happens.
    Node* lonely = Node::create();
    run(RemoveSelf::create(), lonely, 1, 0.1f);
    // A reverse and a clone of a RemoveSelf are still instant, with duration 0.
    EXPECT_EQ(RemoveSelf::create(false)->reverse()->clone()->getDuration(), 0);
}

TEST_F(InstantActionTest, CallbacksAndTheirClones) {
    int plainCalls = 0;
    Node* received = nullptr;
    Node* node = Node::create();
    CallFunc* plain = CallFunc::create([&] { ++plainCalls; });
    CallFuncN* withNode = CallFuncN::create([&](Node* n) { received = n; });
    // Each callback runs once; CallFuncN receives the node it ran on.
    run(plain, node, 1, 0.1f);
    run(withNode, node, 1, 0.1f);
    EXPECT_EQ(plainCalls, 1);
    EXPECT_EQ(received, node);

    // A callback owner travels with the clone, and so does the function.
    Ref* owner = Node::create();
    CallFunc* owned = CallFunc::create([&] { ++plainCalls; });
    owned->setTargetCallback(owner);
    CallFunc* ownedClone = owned->clone();
    ASSERT_NE(ownedClone, nullptr);
    EXPECT_EQ(ownedClone->getTargetCallback(), owner);
    ownedClone->execute();
    EXPECT_EQ(plainCalls, 2);
    // The reverse of a CallFunc calls the same function.
    plain->reverse()->execute();
    EXPECT_EQ(plainCalls, 3);

    CallFuncN* nodeClone = withNode->clone();
    received = nullptr;
    // The clone's start and final update call the function with the node.
    nodeClone->startWithTarget(node);
    nodeClone->update(1);
    EXPECT_EQ(received, node);

    // Without a function, nothing is called and nothing breaks.
    CallFunc::create(nullptr)->execute();
    CallFuncN::create(nullptr)->clone()->execute();
}

}  // namespace
}  // namespace kiln
