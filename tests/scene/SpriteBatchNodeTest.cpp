/*
 * Tests a sprite batch node, which holds sprites on one texture, keeps one texture-atlas quad per
 * descendant and draws them in one call. The fixture writes a 4x4 PNG and loads it through the
 * director's texture cache. texel() cuts single-texel sprites from that texture. drawFrame puts a
 * batch in a running scene once and then steps one frame, because sorting and quad updates happen
 * during that frame. descendantNames and expectAtlasInSync then compare the batch's descendant
 * list with its atlas. The tests cover drawing, slot order through add, reorder and remove,
 * capacity growth, transforms, hiding, colour, emptying the batch, the index helpers and refused
 * input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/math/Vec3.h"
#include "director/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"

namespace kiln {
namespace {

class SpriteBatchNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT in SetUp ends the test before any helper touches a null texture, because every
        // helper below uses `texture`.
        ASSERT_TRUE(test::writePng(folder.file("grid.png"), 4, 4));
        texture = director->getTextureCache()->addImage(folder.file("grid.png"));
        ASSERT_NE(texture, nullptr);
        // Alias parameters keep a single texel that is scaled up one flat colour, so pixelIs can
        // compare it with texelColor.
        texture->setAliasTexParameters();
    }

    // Rect(col, row, 1, 1) picks exactly one texel, so each sprite's colour is known from its
    // column and row. The name is used only to read the descendant order.
    Sprite* texel(int col, int row, const std::string& name = "") {
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(col, row, 1, 1));
        sprite->setName(name);
        return sprite;
    }

    // Runs the batch in a scene for one frame (sorting and quad updates happen there).
    void drawFrame(Node* root) {
        // Only the first call builds a scene around `root`. Later calls reuse the running scene,
        // so a second batch must be added to it by the caller, as the tag-or-name test does.
        if (director->getRunningScene() == nullptr) {
            Scene* scene = Scene::create();
            scene->addChild(root);
            director->runWithScene(scene);
        }
        // One step runs update, visit and draw, and the batch's pending reorders and quad writes
        // are applied there.
        sceneEnv.env().step();
    }

    // getDescendants is the batch's flat list in atlas order, so these names are the draw order.
    static std::vector<std::string> descendantNames(SpriteBatchNode* batch) {
        std::vector<std::string> names;
        for (Sprite* sprite : batch->getDescendants()) {
            names.push_back(sprite->getName());
        }
        return names;
    }

    // Every descendant's atlas index is its place in the list and its quad
    // sits in that slot.
    static void expectAtlasInSync(SpriteBatchNode* batch) {
        const auto& descendants = batch->getDescendants();
        TextureAtlas* atlas = batch->getTextureAtlas();
        // If the counts differ, the ASSERT leaves this helper before the loop below indexes quads
        // past the end.
        ASSERT_EQ(atlas->getTotalQuads(), static_cast<ssize_t>(descendants.size()));
        for (size_t i = 0; i < descendants.size(); ++i) {
            SCOPED_TRACE(descendants[i]->getName());
            // A sprite's atlas index must equal its place in the list, so inserting or removing a
            // sprite has to shift every index after it.
            EXPECT_EQ(descendants[i]->getAtlasIndex(), static_cast<ssize_t>(i));
            EXPECT_EQ(descendants[i]->getBatchNode(), batch);
            // The sprite's own quad and the atlas slot must match byte for byte. Otherwise the
            // atlas would draw a stale position or colour.
            EXPECT_EQ(std::memcmp(&atlas->getQuads()[i], &descendants[i]->getQuad(),
                                  sizeof(V3F_C4B_T2F_Quad)),
                      0);
        }
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    test::SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
    test::TempFolder folder;
    // Set in SetUp and owned by the texture cache, not by the fixture.
    Texture2D* texture = nullptr;
};

TEST_F(SpriteBatchNodeTest, DrawsManySpritesWithOneCall) {
    SpriteBatchNode* batch = SpriteBatchNode::create(folder.file("grid.png"));
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTexture(), texture);
    EXPECT_EQ(batch->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    // 40 sprites over 16 texels, laid out 10 per row in 4 rows, 60 points apart.
    const int count = 40;
    for (int i = 0; i < count; ++i) {
        // The texel cycles with i. For example, i = 5 gives column 1, row 1, and i = 17 gives
        // column 1, row 0.
        Sprite* sprite = texel(i % 4, (i / 4) % 4);
        sprite->setScale(20);
        // For example, i = 13 gives (40 + 3*60, 40 + 1*60) = (220, 100).
        sprite->setPosition(Vec2(40.0f + (i % 10) * 60, 40.0f + (i / 10) * 60));
        batch->addChild(sprite);
    }
    drawFrame(batch);

    // All 40 sprites go out in a single draw call.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    // Six vertices per sprite, that is two triangles per quad: 40 * 6 = 240.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), count * 6);
    for (int i = 0; i < count; ++i) {
        // Each sprite is sampled at its position, where its scaled-up texel covers the pixel.
        EXPECT_TRUE(test::pixelIs(40 + (i % 10) * 60, 40 + (i / 10) * 60,
                                  test::texelColor(i % 4, (i / 4) % 4)))
            << "sprite " << i;
    }
    expectAtlasInSync(batch);
}

TEST_F(SpriteBatchNodeTest, AtlasSlotsFollowAddReorderAndRemove) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* a = texel(0, 0, "a");
    Sprite* b = texel(1, 0, "b");
    Sprite* c = texel(2, 0, "c");
    Sprite* d = texel(3, 0, "d");
    Sprite* d1 = texel(0, 1, "d1");
    Sprite* d2 = texel(1, 1, "d2");
    Sprite* e = texel(2, 1, "e");
    Sprite* e2 = texel(3, 1, "e2");
    int x = 0;
    for (Sprite* s : {a, b, c, d, d1, d2, e, e2}) {
        s->setPosition(Vec2(30.0f + 20 * x++, 50));
        // Balanced by the release at the end. The removed sprites must stay alive so the checks
        // after the loop can read them.
        s->retain();  // some of them spend frames outside the tree
    }
    // d's children get their Z values before d joins a batch, so they enter the batch together
    // with d.
    d->addChild(d1, -1);
    d->addChild(d2, 1);

    struct Step {
        const char* label;
        std::function<void()> change;
        std::vector<std::string> order;
    };
    // Each row makes one change and then gives the descendant order expected after a frame. The
    // order is depth-first by local Z, with a sprite's negative-Z children before it and the rest
    // after it. For example, raising d to 9 moves the whole group {d1, d, d2} past b at 5.
    // Lowering c changes nothing because c already leads.
    const Step steps[] = {
        {"add three", [&] { batch->addChild(a); batch->addChild(b); batch->addChild(c); }, {"a", "b", "c"}},
        {"remove the first", [&] { batch->removeChild(a, true); }, {"b", "c"}},
        {"raise b", [&] { batch->reorderChild(b, 5); }, {"c", "b"}},
        // The parent takes the slot between its children at -1 and 1.
        {"add a parent with children", [&] { batch->addChild(d); }, {"c", "d1", "d", "d2", "b"}},
        {"lower c below everything", [&] { batch->reorderChild(c, -3); }, {"c", "d1", "d", "d2", "b"}},
        {"raise d above b", [&] { batch->reorderChild(d, 9); }, {"c", "b", "d1", "d", "d2"}},
        {"swap d's children", [&] { d->reorderChild(d1, 2); d->reorderChild(d2, -2); },
         {"c", "b", "d2", "d", "d1"}},
        {"remove a child of d", [&] { d->removeChild(d2, true); }, {"c", "b", "d", "d1"}},
        {"remove d with its child", [&] { batch->removeChild(d, true); }, {"c", "b"}},
        // Children added to a batched sprite join the batch at once.
        {"a child above batched c", [&] { c->addChild(e, 1); }, {"c", "e", "b"}},
        {"a child below batched c", [&] { c->addChild(e2, -1); }, {"e2", "c", "e", "b"}},
        {"remove c with its children", [&] { batch->removeChild(c, true); }, {"b"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        // The change runs before the frame because reorders are only marked dirty and are sorted
        // into the atlas during drawFrame.
        s.change();
        drawFrame(batch);
        EXPECT_EQ(descendantNames(batch), s.order);
        expectAtlasInSync(batch);
    }
    // Only b is still batched. Every other sprite left the batch, directly or with its parent, and
    // leaving clears its batch node, atlas index and atlas.
    for (Sprite* gone : {a, c, d, d1, d2, e, e2}) {
        EXPECT_EQ(gone->getBatchNode(), nullptr) << gone->getName();
        EXPECT_EQ(gone->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
        EXPECT_EQ(gone->getTextureAtlas(), nullptr);
    }

    // Reordering to the Z a child already has changes nothing.
    batch->reorderChild(b, b->getLocalZOrder());
    // No dirty flag means the next frame does no sort at all.
    EXPECT_FALSE(batch->isReorderChildDirty());
    for (Sprite* s : {a, b, c, d, d1, d2, e, e2}) {
        // Balances the retain taken before the steps.
        s->release();
    }
}

// Both ways of adding a child (with a tag or with a name) give a batched
// sprite's child its atlas slot, and both refuse what cannot hold one.
TEST_F(SpriteBatchNodeTest, ABatchedSpriteTakesParentlessSpritesByTagOrName) {
    struct Adder {
        const char* label;
        std::function<void(Sprite*, Node*, int)> add;
        // Adding by tag keeps the child's name "below"; adding by name renames it to "added".
        std::string name;  // the added child's name afterwards
    };
    const Adder adders[] = {
        {"by tag", [](Sprite* parent, Node* child, int z) { parent->addChild(child, z, 7); }, "below"},
        {"by name", [](Sprite* parent, Node* child, int z) { parent->addChild(child, z, std::string("added")); },
         "added"},
    };
    for (const Adder& adder : adders) {
        SCOPED_TRACE(adder.label);
        // Each adder gets a fresh batch and parent, so the expected order holds two names only.
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
        Sprite* parent = texel(0, 0, "parent");
        batch->addChild(parent);
        // Once a scene is running, drawFrame no longer adds its root, so the second batch is added
        // to that scene here.
        if (Scene* running = director->getRunningScene()) {
            running->addChild(batch);
        }
        drawFrame(batch);

        Sprite* below = texel(1, 0, "below");
        // Z -1 puts the child before its parent in the descendant list.
        adder.add(parent, below, -1);
        drawFrame(batch);
        EXPECT_EQ(below->getBatchNode(), batch);
        EXPECT_EQ(descendantNames(batch), (std::vector<std::string>{adder.name, "parent"}));
        expectAtlasInSync(batch);

        // LogCapture gathers the log lines written while it lives, for contains() below.
        test::LogCapture logs;
        Node* plain = Node::create();
        adder.add(parent, plain, 0);
        // A plain Node cannot hold an atlas quad, so it is refused and left without a parent.
        EXPECT_EQ(plain->getParent(), nullptr);
        EXPECT_TRUE(logs.contains("Sprite::addChild: a batched sprite accepts only sprites as children"));
        Node* holder = Node::create();
        Sprite* owned = texel(2, 0);
        holder->addChild(owned);
        adder.add(parent, owned, 0);
        // A sprite that already has a parent is refused and stays with holder.
        EXPECT_EQ(owned->getParent(), holder);
        EXPECT_TRUE(logs.contains("Sprite::addChild: the node already has a parent; refused"));
        // Neither refused add reached the parent's child list.
        EXPECT_EQ(parent->getChildrenCount(), 1);
        // The refused adds must leave the atlas as it was after the first add.
        drawFrame(batch);
        expectAtlasInSync(batch);
    }
}

TEST_F(SpriteBatchNodeTest, CapacityGrowsByAboutAThird) {
    struct Case {
        const char* label;
        ssize_t initial;
        std::function<void(SpriteBatchNode*)> fill;
        ssize_t capacity;
    };
    // A batch created with capacity 0 gets 29 slots. The first add past a full atlas grows it to
    // 40. A quad inserted at index 98 grows the atlas repeatedly rather than to an exact fit, and
    // the test expects it to end at 132.
    const Case cases[] = {
        {"capacity 0 means 29", 0, [](SpriteBatchNode*) {}, 29},
        {"29 children fit", 0, [&](SpriteBatchNode* batch) {
             // [&] captures the fixture's `this`, so texel can be called inside the stored lambda.
             for (int i = 0; i < 29; ++i) batch->addChild(texel(0, 0));
         }, 29},
        {"the 30th grows it to 40", 0, [&](SpriteBatchNode* batch) {
             for (int i = 0; i < 30; ++i) batch->addChild(texel(0, 0));
         }, 40},
        {"a quad past a full atlas", 29, [&](SpriteBatchNode* batch) {
             // The first 29 inserts fill the 29 slots at indices 0 to 28. Inserting at 29 then has
             // no free slot and forces one growth.
             for (int i = 0; i < 29; ++i) batch->insertQuadFromSprite(texel(0, 0), i);
             batch->insertQuadFromSprite(texel(0, 0), 29);
         }, 40},
        {"index 98 grows step by step", 29, [&](SpriteBatchNode* batch) {
             batch->insertQuadFromSprite(texel(1, 1), 98);
         }, 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from a fresh batch with its own initial capacity.
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, c.initial);
        ASSERT_NE(batch, nullptr);
        c.fill(batch);
        EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), c.capacity);
    }
}

TEST_F(SpriteBatchNodeTest, BatchedQuadsFollowTheNodeTransform) {
    struct Case {
        const char* label;
        Vec2 position;
        float rotation;
        Vec2 scale;
        Vec2 skew;
        Vec2 anchor;
        bool nested;  // under a transformed parent sprite
    };
    const Case cases[] = {
        {"moved", Vec2(100, 50), 0, Vec2(1, 1), Vec2(0, 0), Vec2(0.5f, 0.5f), false},
        {"rotated", Vec2(200, 120), 30, Vec2(1, 1), Vec2(0, 0), Vec2(0.5f, 0.5f), false},
        {"scaled unevenly", Vec2(300, 80), 0, Vec2(3, -2), Vec2(0, 0), Vec2(0, 0), false},
        {"skewed", Vec2(400, 300), 0, Vec2(1, 1), Vec2(20, -10), Vec2(1, 0), false},
        {"nested", Vec2(10, 20), -45, Vec2(2, 2), Vec2(0, 0), Vec2(0.5f, 0.5f), true},
    };
    // The parent sprite is moved, rotated and scaled, so the nested case checks that transforms
    // compose.
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* parent = texel(0, 0, "parent");
    parent->setPosition(Vec2(500, 400));
    parent->setRotation(15);
    parent->setScale(1.5f);
    batch->addChild(parent);

    std::vector<Sprite*> sprites;
    for (const Case& c : cases) {
        // A 3x2 rect gives four corners that are all different, so a swapped corner would fail.
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 3, 2));
        sprite->setPosition(c.position);
        sprite->setRotation(c.rotation);
        sprite->setScale(c.scale.x, c.scale.y);
        sprite->setSkewX(c.skew.x);
        sprite->setSkewY(c.skew.y);
        sprite->setAnchorPoint(c.anchor);
        (c.nested ? static_cast<Node*>(parent) : static_cast<Node*>(batch))->addChild(sprite);
        sprites.push_back(sprite);
    }
    drawFrame(batch);

    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].label);
        Sprite* sprite = sprites[k];
        // Quad positions are in the batch's space, so a direct child's node-to-parent transform
        // maps its content straight to its quad.
        Mat4 toBatch = sprite->getNodeToParentTransform();
        if (cases[k].nested) {
            // The parent's matrix is applied on the left, that is after the child's, matching how
            // the nested quad is built.
            toBatch = parent->getNodeToParentTransform() * toBatch;
        }
        const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
        const std::pair<Vec3, const V3F_C4B_T2F*> corners[] = {
            {Vec3(0, 0, 0), &quad.bottomLeft}, {Vec3(3, 0, 0), &quad.bottomRight},
            {Vec3(0, 2, 0), &quad.topLeft}, {Vec3(3, 2, 0), &quad.topRight}};
        // Each content corner, taken through the transform, must land on the matching quad vertex
        // within 1e-3.
        for (const auto& corner : corners) {
            Vec3 expected;
            toBatch.transformPoint(corner.first, &expected);
            EXPECT_NEAR(corner.second->position.x, expected.x, 1e-3);
            EXPECT_NEAR(corner.second->position.y, expected.y, 1e-3);
        }
    }
    expectAtlasInSync(batch);
}

TEST_F(SpriteBatchNodeTest, HiddenSpritesCollapseWithTheirChildren) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* parent = texel(0, 0, "parent");
    Sprite* child = texel(1, 0, "child");
    Sprite* other = texel(2, 0, "other");
    parent->setPosition(Vec2(100, 100));
    child->setPosition(Vec2(10, 10));
    other->setPosition(Vec2(200, 100));
    parent->addChild(child);
    batch->addChild(parent);
    batch->addChild(other);
    drawFrame(batch);
    // A non-zero corner shows that the first frame filled the child's quad.
    EXPECT_NE(child->getQuad().topRight.position, Vec3(0, 0, 0));

    parent->setVisible(false);
    drawFrame(batch);
    // Hiding the parent zeroes its own quad and its child's quad. This keeps their atlas slots in
    // place but draws nothing for them.
    for (Sprite* hidden : {parent, child}) {
        const V3F_C4B_T2F_Quad& quad = hidden->getQuad();
        for (const V3F_C4B_T2F* corner : {&quad.bottomLeft, &quad.bottomRight, &quad.topLeft, &quad.topRight}) {
            EXPECT_EQ(corner->position, Vec3(0, 0, 0)) << hidden->getName();
        }
    }
    // The hidden subtree does not affect a sibling's quad.
    EXPECT_NE(other->getQuad().topRight.position, Vec3(0, 0, 0));
    expectAtlasInSync(batch);

    parent->setVisible(true);
    drawFrame(batch);
    // Showing the parent again refills the child's quad on the next frame.
    EXPECT_NE(child->getQuad().topRight.position, Vec3(0, 0, 0));
    expectAtlasInSync(batch);
}

TEST_F(SpriteBatchNodeTest, BatchedSpritesKeepTextureAndWriteColourAtOnce) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* sprite = texel(0, 0);
    batch->addChild(sprite);
    Texture2D* before = sprite->getTexture();
    // The cast picks the Texture2D* overload. A batched sprite keeps the batch's texture, so the
    // null is ignored.
    sprite->setTexture(static_cast<Texture2D*>(nullptr));
    EXPECT_EQ(sprite->getTexture(), before);

    // Opacity is written into the atlas slot at once, with no frame in between.
    sprite->setOpacity(128);
    const Color4B written = batch->getTextureAtlas()->getQuads()[0].topLeft.color;
    // The rgb values equal the alpha, so the colour is written premultiplied by opacity.
    EXPECT_EQ(written, Color4B(128, 128, 128, 128));
    EXPECT_EQ(sprite->getDescription(),
              "<Sprite | Tag = -1, TextureID = " + std::to_string(texture->getName()) + ">");
    batch->setTag(3);
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = 3>");
}

TEST_F(SpriteBatchNodeTest, RemovingAllChildrenLetsSpritesDrawThemselves) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Scene* scene = Scene::create();
    scene->addChild(batch);
    // The scene is run directly rather than through drawFrame, because the sprites are later added
    // to this same scene.
    director->runWithScene(scene);
    std::vector<Sprite*> kept;
    for (int i = 0; i < 3; ++i) {
        Sprite* sprite = texel(i, 2);
        sprite->setScale(20);
        sprite->setPosition(Vec2(100.0f + 100 * i, 100));
        batch->addChild(sprite);
        kept.push_back(sprite);
        // Without this retain, removing the children with cleanup could free them before they are
        // re-added.
        sprite->retain();
    }
    sceneEnv.env().step();
    // The three sprites draw as one batch.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);

    batch->removeAllChildrenWithCleanup(true);
    // Removing every child also empties the atlas and the descendant list.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_TRUE(batch->getDescendants().empty());
    sceneEnv.env().step();
    // An empty batch submits nothing.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0);

    for (Sprite* sprite : kept) {
        EXPECT_EQ(sprite->getBatchNode(), nullptr);
        EXPECT_EQ(sprite->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
        // Out of the batch, each sprite joins the scene as an ordinary child and draws itself.
        scene->addChild(sprite);
        // The scene now holds each sprite, so the test's own hold is dropped.
        sprite->release();
    }
    sceneEnv.env().step();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(test::pixelIs(100 + 100 * i, 100, test::texelColor(i, 2))) << i;
    }
}

TEST_F(SpriteBatchNodeTest, LowLevelIndexHelpers) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* a = texel(0, 0, "a");
    Sprite* a1 = texel(0, 0, "a1");
    Sprite* a2 = texel(0, 0, "a2");
    Sprite* b = texel(0, 0, "b");
    // The tree is a (z -1) with children a1 (-2) and a2 (3), then b (2). The expected order is
    // therefore a1, a, a2, b.
    a->addChild(a1, -2);
    a->addChild(a2, 3);
    batch->addChild(a, -1);
    batch->addChild(b, 2);
    drawFrame(batch);
    EXPECT_EQ(descendantNames(batch), (std::vector<std::string>{"a1", "a", "a2", "b"}));

    // Rebuilding from index 0 numbers all four descendants and returns the next free index, 4.
    EXPECT_EQ(batch->rebuildIndexInOrder(batch, 0), 4);
    // a's subtree spans slots 0 (a1) to 2 (a2).
    EXPECT_EQ(batch->highestAtlasIndexInChild(a), 2);
    EXPECT_EQ(batch->lowestAtlasIndexInChild(a), 0);
    // a is the batch's first child and has no negative children before it here, so its slot is 0.
    // b follows a's whole subtree, so it gets 3.
    EXPECT_EQ(batch->atlasIndexForChild(a, -1), 0);
    EXPECT_EQ(batch->atlasIndexForChild(b, 2), 3);
    EXPECT_EQ(batch->atlasIndexForChild(a1, -2), 1);  // first child below its parent: the parent's slot
    EXPECT_EQ(batch->atlasIndexForChild(a2, 3), 2);   // after a negative sibling: right after the parent

    // Placing without a quad: descendants stay ordered by the given index.
    SpriteBatchNode* tiles = SpriteBatchNode::createWithTexture(texture);
    for (int z : {4, 1, 3}) {
        // The sprites are added in Z order 4, 1, 3 and end up sorted as 1, 3, 4. No atlas quad is
        // written for them.
        tiles->addSpriteWithoutQuad(texel(0, 0, std::to_string(z)), z, z);
    }
    EXPECT_EQ(descendantNames(tiles), (std::vector<std::string>{"1", "3", "4"}));
    EXPECT_EQ(tiles->getTextureAtlas()->getTotalQuads(), 0);
}

TEST_F(SpriteBatchNodeTest, BadInputIsRefusedWithALogLine) {
    {
        test::LogCapture logs;
        // A missing image gives no batch, and the log names the file.
        EXPECT_EQ(SpriteBatchNode::create(folder.file("missing.png")), nullptr);
        EXPECT_TRUE(logs.contains("missing.png"));
    }
    {
        test::LogCapture logs;
        // A null texture gives no batch, and the log mentions the texture.
        EXPECT_EQ(SpriteBatchNode::createWithTexture(nullptr), nullptr);
        EXPECT_TRUE(logs.contains("texture"));
    }
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* owned = texel(0, 0);
    Node* elsewhere = Node::create();
    // `owned` gets a parent before the batch ever sees it.
    elsewhere->addChild(owned);
    struct Case {
        const char* label;
        std::function<void()> call;
    };
    // Each call must write a log line and leave the batch with no children and no quads. Index 5
    // is past the end of an empty child list.
    const Case cases[] = {
        {"a plain node", [&] { batch->addChild(Node::create()); }},
        {"a sprite with a parent", [&] { batch->addChild(owned); }},
        {"a child index past the end", [&] { batch->removeChildAtIndex(5, true); }},
    };
    for (const Case& c : cases) {
        test::LogCapture logs;
        c.call();
        EXPECT_FALSE(logs.lines().empty()) << c.label;
        EXPECT_EQ(batch->getChildrenCount(), 0) << c.label;
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0) << c.label;
    }
    // The refused sprite never joined the batch.
    EXPECT_EQ(owned->getBatchNode(), nullptr);
}

} // namespace
} // namespace kiln
