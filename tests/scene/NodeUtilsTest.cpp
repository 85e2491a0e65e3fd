/*
 * Checks two helpers on a small tree: getCascadeBoundingBox, which joins the world-space boxes of
 * a node and its visible descendants, and findChildren, where a plain name matches direct children
 * only and a leading // searches the whole subtree.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene/Node.h"
#include "scene/NodeUtils.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

TEST(NodeUtilsTest, CascadeBoundingBoxAndFindChildren) {
    test::DirectorTestEnv env(false);
    Node* root = Node::create();
    Node* hidden = Node::create();
    hidden->setContentSize(Size(50, 50));
    hidden->setVisible(false);
    root->addChild(hidden);
    EXPECT_EQ(utils::getCascadeBoundingBox(root), Rect::ZERO)
        << "an invisible child and no own content give the empty rectangle";

    Node* a = Node::create();
    a->setName("item");
    a->setContentSize(Size(10, 10));
    a->setPosition(Vec2(100, 100));
    root->addChild(a);
    Node* b = Node::create();
    b->setName("item");
    b->setContentSize(Size(20, 5));
    b->setPosition(Vec2(-10, 0));
    a->addChild(b);
    // Moving the root after the children are added still shifts every world box by (1, 2).
    root->setPosition(Vec2(1, 2));
    // b spans (91..111, 102..107) in the world, a (101..111, 102..112).
    EXPECT_EQ(utils::getCascadeBoundingBox(root), Rect(91, 102, 20, 10));

    std::vector<Node*> found = utils::findChildren(*root, "item");
    EXPECT_EQ(found, std::vector<Node*>{a});
    // The // prefix searches deeper, so b under a is found as well, listed after a.
    found = utils::findChildren(*root, "//item");
    EXPECT_EQ(found, (std::vector<Node*>{a, b}));
}

} // namespace
} // namespace kiln
