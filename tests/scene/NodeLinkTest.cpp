#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "SpecialNodeFixture.h"
#include "core/ccArray.h"
#include "renderer/Texture2D.h"
#include "scene/ClippingNode.h"
#include "scene/NodeGrid.h"
#include "scene/ParallaxNode.h"
#include "scene/PointObject.h"
#include "scene/ProtectedNode.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "support/ChildTestRun.h"
#include "support/LogCapture.h"

namespace kiln {
namespace {

Texture2D* whiteTexture() {
    std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888, 4, 4,
                          Size(4, 4));
    texture->autorelease();
    return texture;
}

template <class T>
int countOf(const std::vector<T*>& list, const Node* node) {
    return static_cast<int>(std::count(list.begin(), list.end(), node));
}

int countOf(const Vector<Node*>& list, const Node* node) {
    return static_cast<int>(std::count(list.begin(), list.end(), node));
}

// One way of linking a node below a holder.
struct Link {
    const char* who;  // what its log lines start with
    bool asChild;     // the node becomes a child: one held elsewhere is refused too
    // Makes the holder and places it below `below`.
    std::function<Node*(Node* below, Texture2D* texture)> place;
    std::function<void(Node* holder, Node* node)> link;
    // How many times the holder keeps the node (lists it, points at it, or
    // has its batch draw it).
    std::function<int(Node* holder, Node* node)> kept;
};

// The node given to the link.
enum class Given { Itself, Ancestor, HeldElsewhere, Twice };

class NodeLinkTest : public test::SpecialNodeFixture {};

// Every link below a node refuses the node itself and its ancestors, and a
// link that makes a child refuses a node held elsewhere, once linked too. The
// holder keeps nothing it refused (a walk down a kept loop never ends; a
// refused child kept unheld is used after its parent frees it), and a line
// names the link. Run in a child process (the next test): a loop kept by the
// link would make the enter or the visit below recurse without end.
TEST_F(NodeLinkTest, LinkCasesChild) {
    if (!std::getenv("KILN_NODE_LINK_CHILD")) {
        GTEST_SKIP() << "run by NodeLinkTest.NoLinkPutsANodeBelowItselfOrKeepsWhatTheTreeRefused";
    }
    const Link links[] = {
        {"Node::addChild", true,
         [](Node* below, Texture2D*) {
             Node* holder = Node::create();
             below->addChild(holder);
             return holder;
         },
         [](Node* holder, Node* node) { holder->addChild(node); },
         [](Node* holder, Node* node) { return countOf(holder->getChildren(), node); }},
        {"ProtectedNode::addProtectedChild", true,
         [](Node* below, Texture2D*) {
             Node* holder = ProtectedNode::create();
             below->addChild(holder);
             return holder;
         },
         [](Node* holder, Node* node) { static_cast<ProtectedNode*>(holder)->addProtectedChild(node); },
         [](Node* holder, Node* node) {
             return countOf(static_cast<ProtectedNode*>(holder)->getProtectedChildren(), node);
         }},
        {"ClippingNode::setStencil", false,
         [](Node* below, Texture2D* texture) {
             ClippingNode* clip = ClippingNode::create();
             clip->addChild(Sprite::createWithTexture(texture));
             below->addChild(clip);
             return clip;
         },
         [](Node* holder, Node* node) { static_cast<ClippingNode*>(holder)->setStencil(node); },
         [](Node* holder, Node* node) { return static_cast<ClippingNode*>(holder)->getStencil() == node ? 1 : 0; }},
        {"NodeGrid::setTarget", false,
         [](Node* below, Texture2D*) {
             NodeGrid* grid = NodeGrid::create();
             below->addChild(grid);
             return grid;
         },
         [](Node* holder, Node* node) { static_cast<NodeGrid*>(holder)->setTarget(node); },
         [](Node* holder, Node* node) { return static_cast<NodeGrid*>(holder)->getTarget() == node ? 1 : 0; }},
        {"SpriteBatchNode::addChild", true,
         [](Node* below, Texture2D* texture) {
             SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
             below->addChild(batch);
             return batch;
         },
         [](Node* holder, Node* node) { holder->addChild(node); },
         [](Node* holder, Node* node) {
             return countOf(static_cast<SpriteBatchNode*>(holder)->getDescendants(), node);
         }},
        {"SpriteBatchNode::addSpriteWithoutQuad", true,
         [](Node* below, Texture2D* texture) {
             SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
             below->addChild(batch);
             return batch;
         },
         [](Node* holder, Node* node) {
             // Only sprites are given; the batch itself is given as no sprite.
             static_cast<SpriteBatchNode*>(holder)->addSpriteWithoutQuad(dynamic_cast<Sprite*>(node), 0, 0);
         },
         [](Node* holder, Node* node) {
             return countOf(static_cast<SpriteBatchNode*>(holder)->getDescendants(), node);
         }},
        {"Sprite::addChild", true,  // a sprite drawn by a batch
         [](Node* below, Texture2D* texture) {
             SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
             below->addChild(batch);
             Sprite* sprite = Sprite::createWithTexture(texture);
             batch->addChild(sprite);
             return sprite;
         },
         [](Node* holder, Node* node) { holder->addChild(node); },
         [](Node* holder, Node* node) {
             // The holder has a slot of its own.
             return node == holder ? countOf(holder->getChildren(), node)
                                   : countOf(static_cast<Sprite*>(holder)->getBatchNode()->getDescendants(), node);
         }},
        {"ParallaxNode::addChild", true,
         [](Node* below, Texture2D*) {
             ParallaxNode* parallax = ParallaxNode::create();
             below->addChild(parallax);
             return parallax;
         },
         [](Node* holder, Node* node) {
             static_cast<ParallaxNode*>(holder)->addChild(node, 0, Vec2(0.5f, 0.5f), Vec2::ZERO);
         },
         [](Node* holder, Node* node) {
             const ccArray* points = static_cast<ParallaxNode*>(holder)->getParallaxArray();
             int count = 0;
             for (ssize_t i = 0; i < points->num; ++i) {
                 count += static_cast<PointObject*>(points->arr[i])->getChild() == node ? 1 : 0;
             }
             return count;
         }},
    };
    struct Case {
        const char* name;
        Given given;
    };
    const Case cases[] = {
        {"the holder itself", Given::Itself},
        {"the sprite two levels above the holder", Given::Ancestor},
        {"a sprite another node holds", Given::HeldElsewhere},
        {"a free sprite, linked twice", Given::Twice},
    };
    Texture2D* texture = whiteTexture();
    texture->retain();  // past the frames' pool
    for (const Link& l : links) {
        for (const Case& c : cases) {
            // Linked before the tree enters the scene (the ancestor is then
            // a root) and while it runs.
            for (bool running : {false, true}) {
                SCOPED_TRACE(std::string(l.who) + ", " + c.name + (running ? ", running" : ", before entering"));
                Sprite* root = Sprite::createWithTexture(texture);
                Node* mid = Node::create();
                root->addChild(mid);
                Node* holder = l.place(mid, texture);
                Node* other = Node::create();
                Sprite* held = Sprite::createWithTexture(texture);
                other->addChild(held);
                Sprite* free = Sprite::createWithTexture(texture);
                for (Node* n : {static_cast<Node*>(root), other, static_cast<Node*>(free)}) {
                    n->retain();
                }
                if (running) {
                    scene->addChild(root);
                    scene->addChild(other);
                }
                Node* node = c.given == Given::Itself     ? holder
                             : c.given == Given::Ancestor ? static_cast<Node*>(root)
                             : c.given == Given::HeldElsewhere ? static_cast<Node*>(held)
                                                               : static_cast<Node*>(free);
                Node* const holderParent = holder->getParent();
                const bool refused = c.given == Given::Itself || c.given == Given::Ancestor ||
                                     (c.given == Given::HeldElsewhere && l.asChild);
                {
                    test::LogCapture log;
                    l.link(holder, node);
                    if (c.given == Given::Twice) {
                        l.link(holder, node);
                    }
                    EXPECT_EQ(l.kept(holder, node), refused ? 0 : 1);
                    const bool named = log.contains(std::string(l.who) + ":");
                    EXPECT_EQ(named, refused || (c.given == Given::Twice && l.asChild))
                        << "a refusal, and only a refusal, names the link";
                }
                // The tree around is as it was.
                EXPECT_EQ(holder->getParent(), holderParent);
                EXPECT_EQ(root->getParent(), running ? static_cast<Node*>(scene) : nullptr);
                EXPECT_EQ(held->getParent(), other);
                // Enter, draw and leave with whatever the holder kept.
                if (!running) {
                    scene->addChild(root);
                }
                frame();
                root->removeFromParent();
                other->removeFromParent();
                frame();
                for (Node* n : {static_cast<Node*>(root), other, static_cast<Node*>(free)}) {
                    n->release();
                }
            }
        }
    }
    texture->release();
}

TEST(NodeLinkRunTest, NoLinkPutsANodeBelowItselfOrKeepsWhatTheTreeRefused) {
    // The cases take well under a second; a loop kept by a link recurses or freezes.
    test::ChildTestEnd end = test::runTestInChild("NodeLinkTest.LinkCasesChild", "KILN_NODE_LINK_CHILD", 60);
    EXPECT_NE(end, test::ChildTestEnd::TimedOut) << "a walk down a link did not end";
    EXPECT_NE(end, test::ChildTestEnd::Failed) << "see the child's output above";
}

// A loop through a link a node walks itself (a stencil, a grid target, a
// render texture's sprite), closed by a later link: each row builds the
// shape, makes the closing link before or after the tree entered the running
// scene, and says whether that link was kept and which node to put in the
// scene. Kept, the next enter, visit or exit recursed without end.
struct LoopShape {
    const char* name;
    const char* who;  // the closing link's log lines start with it
    struct Built {
        bool kept;
        Node* top;  // in the running scene once built
    };
    std::function<Built(Scene* scene, bool entered, Texture2D* texture)> build;
};

ClippingNode* clippingWithContent(Texture2D* texture) {
    ClippingNode* clip = ClippingNode::create();
    clip->addChild(Sprite::createWithTexture(texture));
    return clip;
}

// Puts `top` in the scene before the closing link when `entered`, after it
// otherwise; `close` makes the link and says whether it was kept.
LoopShape::Built closedAround(Scene* scene, bool entered, Node* top, const std::function<bool()>& close) {
    if (entered) {
        scene->addChild(top);
    }
    const bool kept = close();
    if (!entered) {
        scene->addChild(top);
    }
    return {kept, top};
}

// root holds `holder`, which holds `held` through `hold`; the closing link
// puts root below `held`.
LoopShape::Built heldAboveItsHolder(Scene* scene, bool entered, Texture2D* texture, Node* holder,
                                    const std::function<void(Sprite* held)>& hold) {
    Node* root = Node::create();
    root->addChild(holder);
    Sprite* held = Sprite::createWithTexture(texture);
    hold(held);
    return closedAround(scene, entered, held, [root, held] {
        held->addChild(root);
        return root->getParent() == held;
    });
}

class NodeHeldLoopTest : public test::SpecialNodeFixture {};

TEST_F(NodeHeldLoopTest, LoopCasesChild) {
    if (!std::getenv("KILN_NODE_LOOP_CHILD")) {
        GTEST_SKIP() << "run by NodeLinkRunTest.NoLinkClosesALoopThroughAStencilOrGridTarget";
    }
    const LoopShape shapes[] = {
        {"a stencil's child is the clipping node's parent", "Node::addChild",
         [](Scene* scene, bool entered, Texture2D* texture) {
             ClippingNode* clip = clippingWithContent(texture);
             return heldAboveItsHolder(scene, entered, texture, clip, [clip](Sprite* held) { clip->setStencil(held); });
         }},
        {"a grid target's child is the grid's parent", "Node::addChild",
         [](Scene* scene, bool entered, Texture2D* texture) {
             NodeGrid* grid = NodeGrid::create();
             return heldAboveItsHolder(scene, entered, texture, grid, [grid](Sprite* held) { grid->setTarget(held); });
         }},
        {"a render texture's sprite's child is its parent", "Node::addChild",
         [](Scene* scene, bool entered, Texture2D* texture) {
             RenderTexture* rt = RenderTexture::create(8, 8);
             return heldAboveItsHolder(scene, entered, texture, rt, [rt](Sprite* held) { rt->setSprite(held); });
         }},
        {"two clipping nodes, each the other's stencil", "ClippingNode::setStencil",
         [](Scene* scene, bool entered, Texture2D* texture) {
             ClippingNode* a = clippingWithContent(texture);
             ClippingNode* b = clippingWithContent(texture);
             a->setStencil(b);
             return closedAround(scene, entered, a, [a, b] {
                 b->setStencil(a);
                 return b->getStencil() == a;
             });
         }},
        {"a grid targeting the grid whose target it is", "NodeGrid::setTarget",
         [](Scene* scene, bool entered, Texture2D*) {
             NodeGrid* a = NodeGrid::create();
             NodeGrid* b = NodeGrid::create();
             Node* mid = Node::create();
             a->setTarget(mid);
             mid->addChild(b);
             return closedAround(scene, entered, a, [a, b] {
                 b->setTarget(a);
                 return b->getTarget() == a;
             });
         }},
        {"a render texture given a sprite above it", "RenderTexture::setSprite",
         [](Scene* scene, bool entered, Texture2D* texture) {
             Sprite* root = Sprite::createWithTexture(texture);
             RenderTexture* rt = RenderTexture::create(8, 8);
             root->addChild(rt);
             return closedAround(scene, entered, root, [root, rt] {
                 rt->setSprite(root);
                 return rt->getSprite() == root;
             });
         }},
        // The scene (a root) below a stencil of a clipping node in it; before
        // entering, a scene not yet shown stands for it.
        {"a scene below the stencil of a clipping node in it", "Node::addChild",
         [](Scene* scene, bool entered, Texture2D* texture) {
             Scene* target = entered ? scene : Scene::create();
             ClippingNode* clip = clippingWithContent(texture);
             target->addChild(clip);
             Node* stencil = Node::create();
             clip->setStencil(stencil);
             stencil->addChild(target);
             const bool kept = target->getParent() == stencil;
             if (!entered) {
                 scene->addChild(target);
             }
             return LoopShape::Built{kept, entered ? static_cast<Node*>(clip) : target};
         }},
    };
    Texture2D* texture = whiteTexture();
    texture->retain();  // past the frames' pool
    for (const LoopShape& shape : shapes) {
        for (bool entered : {false, true}) {
            SCOPED_TRACE(std::string(shape.name) + (entered ? ", closed once running" : ", closed before entering"));
            test::LogCapture log;
            const LoopShape::Built built = shape.build(scene, entered, texture);
            EXPECT_FALSE(built.kept);
            EXPECT_TRUE(log.contains(std::string(shape.who) + ": a node cannot be linked below itself"));
            // Refused at once, the tree draws and leaves as any other.
            ASSERT_FALSE(built.kept) << "not drawn: the walk would not end";
            built.top->retain();
            frame();
            built.top->removeFromParent();
            frame();
            built.top->release();
        }
    }
    texture->release();
}

TEST(NodeLinkRunTest, NoLinkClosesALoopThroughAStencilOrGridTarget) {
    test::ChildTestEnd end = test::runTestInChild("NodeHeldLoopTest.LoopCasesChild", "KILN_NODE_LOOP_CHILD", 60);
    EXPECT_NE(end, test::ChildTestEnd::TimedOut) << "a walk down a link did not end";
    EXPECT_NE(end, test::ChildTestEnd::Failed) << "see the child's output above";
}

// A holder is recorded on the node it walks for as long as it holds it: not
// after the node is replaced or unset, nor once the holder is freed (asan
// sees a holder entry read after its node was freed).
TEST_F(NodeHeldLoopTest, HoldersAreRecordedOnlyWhileTheyHold) {
    Node* stencil = Node::create();
    Node* other = Node::create();
    stencil->retain();
    other->retain();
    ClippingNode* clip = ClippingNode::create();
    ClippingNode* second = ClippingNode::create(stencil);
    NodeGrid* grid = NodeGrid::create();
    for (Node* n : {static_cast<Node*>(clip), static_cast<Node*>(second), static_cast<Node*>(grid)}) {
        n->retain();
    }
    clip->setStencil(stencil);
    grid->setTarget(stencil);
    EXPECT_EQ(stencil->getHolders(), (std::vector<Node*>{second, clip, grid}));
    clip->setStencil(stencil);  // the same again: still once
    EXPECT_EQ(countOf(stencil->getHolders(), clip), 1);

    clip->setStencil(other);
    EXPECT_EQ(stencil->getHolders(), (std::vector<Node*>{second, grid}));
    EXPECT_EQ(other->getHolders(), (std::vector<Node*>{clip}));
    // Above its target while it holds it, and no more once it lets it go.
    stencil->addChild(grid);
    EXPECT_EQ(grid->getParent(), nullptr);
    grid->setTarget(nullptr);
    EXPECT_EQ(stencil->getHolders(), (std::vector<Node*>{second}));
    stencil->addChild(grid);
    EXPECT_EQ(grid->getParent(), stencil);
    stencil->removeChild(grid);

    // Freed (the frame empties the pool of made nodes): the entry goes with it.
    second->release();
    frame();
    EXPECT_TRUE(stencil->getHolders().empty());
    clip->release();
    grid->release();
    frame();
    EXPECT_TRUE(other->getHolders().empty());
    stencil->release();
    other->release();
}

} // namespace
} // namespace kiln
