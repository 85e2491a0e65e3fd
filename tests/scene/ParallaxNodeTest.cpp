/*
 * Checks ParallaxNode, which keeps one record per child holding a ratio and an offset, and places
 * the child so it shows at offset plus the node's absolute position times the ratio. Children are
 * placed when added, and again at a visit after the node's absolute position has changed; other
 * visits leave their positions alone. The fixture builds a root to visit from and a parallax node
 * that each test attaches where it needs.
 */
#include <gtest/gtest.h>

#include "core/ccArray.h"
#include "scene/Node.h"
#include "scene/ParallaxNode.h"
#include "scene/PointObject.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

class ParallaxNodeTest : public ::testing::Test {
protected:
    // Declared first so the environment exists when the member initialisers below create the
    // nodes.
    test::DirectorTestEnv env{false};
    Node* root = Node::create();
    ParallaxNode* parallax = ParallaxNode::create();

    void visit() { root->visit(nullptr, Mat4::IDENTITY, 0); }
};

TEST_F(ParallaxNodeTest, ChildrenFollowTheirShareOfTheAbsoluteMovement) {
    Node* parent = Node::create();
    parent->setPosition(100, 0);
    root->addChild(parent);
    parent->addChild(parallax);
    // Absolute position is the parent's (100, 0) plus (200, 0), so (300, 0).
    parallax->setPosition(200, 0);

    struct Case {
        Vec2 ratio;
        Vec2 offset;
        Vec2 expectedAtStart;  // absolute position (300, 0)
        Vec2 expectedMoved;    // absolute position (400, 60)
    };
    // Child position = offset + absolute x ratio - absolute: first case x is 10 + 150 - 300 = -140
    // and y is 20; after the move to (400, 60), x is 10 + 200 - 400 = -190 and y is 20 + 60 - 60 =
    // 20.
    const Case cases[] = {
        {Vec2(0.5f, 1), Vec2(10, 20), Vec2(-140, 20), Vec2(-190, 20)},
        {Vec2(1, 1), Vec2(0, 0), Vec2(0, 0), Vec2(0, 0)},        // moves like an ordinary child
        {Vec2(0, 0), Vec2(5, 5), Vec2(-295, 5), Vec2(-395, -55)},  // stays still on screen
    };
    std::vector<Node*> children;
    for (const Case& c : cases) {
        Node* child = Node::create();
        parallax->addChild(child, 0, c.ratio, c.offset);
        children.push_back(child);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(children[i]->getPosition(), cases[i].expectedAtStart) << "placed when added";
    }

    parent->setPosition(150, 60);
    // The new absolute position is (150 + 250, 60 + 0) = (400, 60).
    parallax->setPosition(250, 0);
    for (Node* child : children) {
        child->setPosition(999, 999);  // overwritten at the next visit after a move
    }
    visit();
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(children[i]->getPosition(), cases[i].expectedMoved);
        // On screen (no scale or rotation): offset + absolute position x ratio.
        const Vec2 world = children[i]->convertToWorldSpace(Vec2::ZERO);
        EXPECT_FLOAT_EQ(world.x, cases[i].offset.x + 400 * cases[i].ratio.x);
        EXPECT_FLOAT_EQ(world.y, cases[i].offset.y + 60 * cases[i].ratio.y);
    }

    // Without a move a hand-set position survives the visit.
    children[0]->setPosition(1, 2);
    visit();
    EXPECT_EQ(children[0]->getPosition(), Vec2(1, 2));
}

TEST_F(ParallaxNodeTest, ChildrenWithoutRatioAreNotAdded) {
    Node* child = Node::create();
    // Only the overload with a ratio and an offset adds; the tag and name overloads leave the
    // child unparented and make no record.
    parallax->addChild(child, 0, 7);
    parallax->addChild(child, 0, std::string("name"));
    EXPECT_EQ(parallax->getChildrenCount(), 0);
    EXPECT_EQ(parallax->getParallaxArray()->num, 0);
    EXPECT_EQ(child->getParent(), nullptr);
}

TEST_F(ParallaxNodeTest, RemovingChildrenDropsTheirRecords) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    parallax->addChild(a, 0, Vec2(1, 1), Vec2::ZERO);
    parallax->addChild(b, 1, Vec2(0.5f, 0.5f), Vec2(3, 3));
    parallax->addChild(c, 2, Vec2(0, 0), Vec2::ZERO);
    ASSERT_EQ(parallax->getParallaxArray()->num, 3);

    parallax->removeChild(b, true);
    ASSERT_EQ(parallax->getParallaxArray()->num, 2);
    // The remaining records keep their order after b's is dropped.
    EXPECT_EQ(static_cast<PointObject*>(parallax->getParallaxArray()->arr[0])->getChild(), a);
    EXPECT_EQ(static_cast<PointObject*>(parallax->getParallaxArray()->arr[1])->getChild(), c);
    EXPECT_EQ(parallax->getChildrenCount(), 2);

    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parallax->getParallaxArray()->num, 0);
    EXPECT_EQ(parallax->getChildrenCount(), 0);

    // A moved node with no records visits without touching anything.
    parallax->setPosition(50, 50);
    root->addChild(parallax);
    // The visit only has to run: with no records there is nothing to place.
    visit();
}

}  // namespace
}  // namespace kiln
