/*
 * Checks how a Node turns its position, anchor, scale, rotation, skew and additional transform
 * into matrices, and how visits, camera masks, visibility, opacity and colour flow through a tree.
 * Every node is built through create(), so it sits in the current autorelease pool, and TearDown
 * empties that pool after each test. DrawProbe stands in for a drawable node: its draw() records
 * the name, the flags and the matrix it was given, so the visit tests can read draw order and
 * dirty bits straight from the probes. Matrix checks go through apply(), which pushes a 2D point
 * through a Mat4 at z = 0.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/AffineTransform.h"
#include "core/AutoreleasePool.h"
#include "director/Director.h"
#include "scene/Camera.h"
#include "scene/Node.h"

namespace kiln {
namespace {

// Records its draws (name and flags) into a shared journal.
class DrawProbe : public Node {
public:
    // Initialises and names the probe, then autoreleases it so the current pool holds its first
    // reference and the fixture's TearDown drops it.
    static DrawProbe* create(const std::string& name, std::vector<std::string>* journal) {
        auto* node = new DrawProbe();
        node->init();
        node->setName(name);
        node->journal = journal;
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4& transform, uint32_t flags) override {
        // A null journal lets probes that only matter for their flags or matrix skip the record.
        if (journal) {
            journal->push_back(getName());
        }
        // These are overwritten on every draw, so after a visit they hold the flags and model-view
        // matrix of the last draw only.
        lastFlags = flags;
        lastTransform = transform;
        ++draws;
    }
    // Counts colour refreshes, so the cascade test can see that turning a cascade off reached the
    // child.
    void updateColor() override { ++colorUpdates; }

    std::vector<std::string>* journal = nullptr;
    uint32_t lastFlags = 0;
    Mat4 lastTransform;
    int draws = 0;
    int colorUpdates = 0;
};

// The 1e-4 tolerance absorbs float error from the trigonometry in rotated and skewed matrices.
void expectPoint(const Vec2& actual, float x, float y) {
    EXPECT_NEAR(actual.x, x, 1e-4f);
    EXPECT_NEAR(actual.y, y, 1e-4f);
}

Vec2 apply(const Mat4& m, const Vec2& p) {
    Vec3 out;
    // Using z = 0 keeps the point on the 2D plane; only x and y of the result are read back.
    m.transformPoint(Vec3(p.x, p.y, 0.0f), &out);
    return Vec2(out.x, out.y);
}

struct NodeTransformTest : ::testing::Test {
    // Emptying the pool here frees the nodes each test created, so no test sees another's nodes.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(NodeTransformTest, NodeToParentMatrixPlacesContentPoints) {
    struct Case {
        const char* label;
        std::function<void(Node*)> setup;
        Vec2 contentPoint;
        Vec2 expected;
        bool invertible = true;
    };
    const Case cases[] = {
        {"anchor centre folds into the translation",
         [](Node* n) {
             // Content of 100 x 40 with anchor (0.5, 0.5) puts the anchor at (50, 20) in content
             // space, and the matrix sends that point to the position (10, 20).
             n->setContentSize(Size(100, 40));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(10, 20);
         },
         Vec2(50, 20), Vec2(10, 20)},
        {"ignored anchor puts the bottom-left corner on the position",
         [](Node* n) {
             n->setContentSize(Size(100, 40));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(10, 20);
             // With the anchor ignored for positioning, the content origin (0, 0), not the anchor,
             // lands on (10, 20).
             n->ignoreAnchorPointForPosition(true);
         },
         Vec2(0, 0), Vec2(10, 20)},
        {"scale keeps the anchor on the position",
         [](Node* n) {
             n->setContentSize(Size(100, 40));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(10, 20);
             // Scaling happens about the anchor, so (50, 20) still maps to (10, 20).
             n->setScale(2, 3);
         },
         Vec2(50, 20), Vec2(10, 20)},
        {"scale doubles distances from the anchor",
         [](Node* n) {
             n->setContentSize(Size(100, 40));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             // The point (60, 30) lies (10, 10) from the anchor (50, 20); scaled by (2, 3) that
             // becomes (20, 30) from the position at the origin.
             n->setScale(2, 3);
         },
         Vec2(60, 30), Vec2(20, 30)},
        {"rotation 90 turns clockwise", [](Node* n) { n->setRotation(90); }, Vec2(1, 0), Vec2(0, -1)},
        {"rotation skew Y turns the X axis",
         [](Node* n) { n->setRotationSkewY(90); }, Vec2(1, 0), Vec2(0, -1), false},
        {"rotation skew X turns the Y axis",
         [](Node* n) { n->setRotationSkewX(90); }, Vec2(0, 1), Vec2(1, 0), false},
        {"skew X 45", [](Node* n) { n->setSkewX(45); }, Vec2(0, 1), Vec2(1, 1)},
        {"skew with anchor shifts by the unscaled anchor",
         [](Node* n) {
             n->setContentSize(Size(10, 10));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             // Skew also works about the anchor: the anchor (5, 5) still lands on the position
             // (100, 0).
             n->setSkewX(45);
             n->setPosition(100, 0);
         },
         Vec2(5, 5), Vec2(100, 0)},
        {"additional transform applies first to content points",
         [](Node* n) {
             n->setPosition(5, 0);
             // The additional transform first moves (1, 1) to (1, 8) in content space; the
             // position then adds (5, 0), which gives (6, 8).
             n->setAdditionalTransform(AffineTransformMake(1, 0, 0, 1, 0, 7));
         },
         Vec2(1, 1), Vec2(6, 8)},
        {"3D rotation about Y turns around the anchor, which stays on the position",
         [](Node* n) {
             n->setContentSize(Size(10, 10));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             // (10, 5) lies 5 to the right of the anchor (5, 5); a half turn about Y puts it 5 to
             // the left of the position at the origin, so (-5, 0).
             n->setRotation3D(Vec3(0, 180, 0));
         },
         Vec2(10, 5), Vec2(-5, 0)},
    };
    // Each case starts from a fresh node so settings from earlier cases cannot leak in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* node = Node::create();
        c.setup(node);
        expectPoint(apply(node->getNodeToParentTransform(), c.contentPoint), c.expected.x, c.expected.y);
        // The inverse maps back.
        if (c.invertible) {
            expectPoint(apply(node->getParentToNodeTransform(), c.expected), c.contentPoint.x, c.contentPoint.y);
        }
    }
}

TEST_F(NodeTransformTest, BoundingBoxesAndAffineForms) {
    Node* node = Node::create();
    node->setContentSize(Size(100, 40));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(10, 20);
    // Anchor (50, 20) placed on (10, 20) puts the bottom-left corner at (-40, 0).
    Rect box = node->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, -40);
    EXPECT_FLOAT_EQ(box.origin.y, 0);
    EXPECT_FLOAT_EQ(box.size.width, 100);
    EXPECT_FLOAT_EQ(box.size.height, 40);

    // A quarter turn swaps width and height about the same centre (10, 20): 40 x 100 with its
    // corner at (-10, -30).
    node->setRotation(90);
    box = node->getBoundingBox();
    EXPECT_NEAR(box.origin.x, -10, 1e-3f);
    EXPECT_NEAR(box.origin.y, -30, 1e-3f);
    EXPECT_NEAR(box.size.width, 40, 1e-3f);
    EXPECT_NEAR(box.size.height, 100, 1e-3f);

    // The affine form must carry exactly the 2D part of the column-major 4x4 matrix: a and b from
    // the first column, c and d from the second, tx and ty from the fourth.
    AffineTransform t = node->getNodeToParentAffineTransform();
    const Mat4& m = node->getNodeToParentTransform();
    EXPECT_EQ(t.a, m.m[0]);
    EXPECT_EQ(t.b, m.m[1]);
    EXPECT_EQ(t.c, m.m[4]);
    EXPECT_EQ(t.d, m.m[5]);
    EXPECT_EQ(t.tx, m.m[12]);
    EXPECT_EQ(t.ty, m.m[13]);
}

TEST_F(NodeTransformTest, WorldTransformsAndConversionsChainThroughAncestors) {
    Node* root = Node::create();
    Node* mid = Node::create();
    Node* leaf = Node::create();
    // The children are added before the setters run, so every conversion below reads the full
    // chain of ancestors.
    root->addChild(mid);
    mid->addChild(leaf);
    root->setPosition(100, 50);
    root->setScale(2);
    mid->setPosition(10, 0);
    mid->setRotation(90);
    leaf->setContentSize(Size(8, 6));
    leaf->setAnchorPoint(Vec2(0.5f, 0.5f));
    leaf->setPosition(3, 4);

    // leaf's anchor (4, 3) sits at (3, 4) in mid, which is (4, -3) + (10, 0) in root, then x2 + (100, 50).
    expectPoint(leaf->convertToWorldSpace(Vec2(4, 3)), 128, 44);
    expectPoint(leaf->convertToWorldSpaceAR(Vec2::ZERO), 128, 44);
    expectPoint(leaf->convertToNodeSpaceAR(Vec2(128, 44)), 0, 0);
    expectPoint(leaf->convertToNodeSpace(Vec2(128, 44)), 4, 3);

    // Arbitrary points, including negative and far-off ones, must survive a round trip, and the
    // affine and matrix forms must agree on each.
    const Vec2 samples[] = {Vec2(0, 0), Vec2(-7.5f, 12), Vec2(300, -2)};
    for (const Vec2& p : samples) {
        expectPoint(leaf->convertToWorldSpace(leaf->convertToNodeSpace(p)), p.x, p.y);
        AffineTransform world = leaf->getNodeToWorldAffineTransform();
        Vec2 viaAffine = PointApplyAffineTransform(p, world);
        Vec2 viaMatrix = apply(leaf->getNodeToWorldTransform(), p);
        expectPoint(viaAffine, viaMatrix.x, viaMatrix.y);
        Vec2 back = PointApplyAffineTransform(viaAffine, leaf->getWorldToNodeAffineTransform());
        expectPoint(back, p.x, p.y);
    }
}

TEST_F(NodeTransformTest, SettersCompareBeforeMarkingAndSideEffects) {
    Node* node = Node::create();
    // Setting z alone also sets the global Z order to the same value, as setPosition3D shows below
    // with 3.
    node->setPositionZ(5);
    EXPECT_FLOAT_EQ(node->getGlobalZOrder(), 5);
    EXPECT_EQ(node->getPosition3D(), Vec3(0, 0, 5));
    node->setPosition3D(Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(node->getGlobalZOrder(), 3);
    EXPECT_FLOAT_EQ(node->getPositionX(), 1);

    // The z angle of a 3D rotation also shows up as the rotation skew Y.
    node->setRotation3D(Vec3(10, 20, 30));
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 30);
    EXPECT_EQ(node->getRotation3D(), Vec3(10, 20, 30));
    node->setRotationX(7);  // the deprecated alias is the rotation skew X
    // Writing the skew X leaves the x of the 3D rotation untouched, while getRotation now reads 7.
    EXPECT_FLOAT_EQ(node->getRotation3D().x, 10);
    EXPECT_FLOAT_EQ(node->getRotation(), 7);

    // A cached matrix replaced through setNodeToParentTransform survives until a setter marks it.
    Mat4 custom;
    custom.m[12] = 42;
    node->setNodeToParentTransform(custom);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 42);
    node->setPosition(1, 2);  // unchanged value: still the custom matrix
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 42);
    // A real change to x marks the matrix dirty, so it is rebuilt from the position; with a zero
    // content size the anchor adds nothing, so tx is 9.
    node->setPosition(9, 2);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 9);

    node->setContentSize(Size(10, 20));
    node->setAnchorPoint(Vec2(0.25f, 0.5f));
    // Anchor in points is the anchor times the content size: 0.25 x 10 = 2.5 and 0.5 x 20 = 10;
    // the resize below recomputes it as (5, 10).
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(2.5f, 10));
    node->setContentSize(Size(20, 20));
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(5, 10));
}

TEST_F(NodeTransformTest, VisitOrderCameraMaskAndVisibility) {
    std::vector<std::string> journal;
    DrawProbe* parent = DrawProbe::create("parent", &journal);
    // The Z orders are added out of order; the visit must draw the negative ones first, then the
    // parent, then the rest in rising Z.
    const int zs[] = {3, -1, 0, -2};
    for (int z : zs) {
        parent->addChild(DrawProbe::create("z" + std::to_string(z), &journal), z);
    }
    DrawProbe* hidden = DrawProbe::create("hidden", &journal);
    hidden->addChild(DrawProbe::create("hiddenChild", &journal));
    // The hidden node sits at Z 1 and has a visible child, yet neither may appear while it is
    // hidden.
    hidden->setVisible(false);
    parent->addChild(hidden, 1);

    // DrawProbe::draw ignores its renderer argument, so a null renderer is passed.
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"z-2", "z-1", "parent", "z0", "z3"}));

    // Only the node's own draw depends on the camera mask; children judge for themselves.
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    camera->setCameraFlag(CameraFlag::USER1);
    // The recursive call puts USER1 on every descendant; the next call sets DEFAULT on the parent
    // alone, so only the parent stops matching the USER1 camera.
    parent->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1), true);
    parent->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT), false);
    EXPECT_EQ(static_cast<DrawProbe*>(parent->getChildByName("z0"))->getCameraMask(),
              static_cast<unsigned short>(CameraFlag::USER1));
    // The visiting camera is a static setting, so it is cleared straight after this visit to keep
    // it out of the later ones.
    Camera::setVisitingCamera(camera);
    journal.clear();
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    Camera::setVisitingCamera(nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"z-2", "z-1", "z0", "z3"}));

    // Shown again: visited, and its transform is rebuilt.
    hidden->setVisible(true);
    journal.clear();
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"z-2", "z-1", "parent", "z0", "hidden", "hiddenChild", "z3"}));
    // The masked value equals 1u only if the transform bit is the value 1, the same value the flag
    // checks in the next test read.
    EXPECT_EQ(hidden->lastFlags & Node::FLAGS_TRANSFORM_DIRTY, 1u);
}

TEST_F(NodeTransformTest, OnlyDirtySubtreesRebuildTheirModelView) {
    DrawProbe* root = DrawProbe::create("root", nullptr);
    DrawProbe* a = DrawProbe::create("a", nullptr);
    DrawProbe* a1 = DrawProbe::create("a1", nullptr);
    DrawProbe* b = DrawProbe::create("b", nullptr);
    root->addChild(a);
    a->addChild(a1);
    root->addChild(b);
    a->setPosition(10, 0);
    a1->setPosition(0, 5);
    b->setPosition(-3, 0);

    Mat4 parent;
    // This gives everything beneath root a y translation of 100.
    parent.m[13] = 100;
    // A new node starts with both marks set, so its first visit builds everything.
    root->visit(nullptr, parent, 0);
    EXPECT_EQ(a1->lastFlags, 3u);
    // a's (10, 0), a1's (0, 5) and the parent's 100 in y add up to (10, 105).
    expectPoint(apply(a1->getModelViewTransform(), Vec2::ZERO), 10, 105);

    // Nothing changed: no bit set anywhere.
    root->visit(nullptr, parent, 0);
    EXPECT_EQ(root->lastFlags, 0u);
    EXPECT_EQ(a1->lastFlags, 0u);
    EXPECT_EQ(b->lastFlags, 0u);

    // A move marks that subtree only.
    a->setPosition(20, 0);
    root->visit(nullptr, parent, 0);
    // Only a moved, so a and a1 see bit 1 and b sees nothing.
    EXPECT_EQ(a->lastFlags, 1u);
    EXPECT_EQ(a1->lastFlags, 1u);
    EXPECT_EQ(b->lastFlags, 0u);
    // a now at (20, 0) gives (20, 105).
    expectPoint(apply(a1->getModelViewTransform(), Vec2::ZERO), 20, 105);

    // Without a flag the parent's new matrix is not picked up (the cache is kept).
    Mat4 moved = parent;
    moved.m[12] = 1000;
    // The parent matrix moved 1000 in x, but with flags at 0 and nothing below dirty, b keeps its
    // cached (-3, 100).
    root->visit(nullptr, moved, 0);
    expectPoint(apply(b->getModelViewTransform(), Vec2::ZERO), -3, 100);
    // Passing the transform bit forces the rebuild: -3 + 1000 = 997.
    root->visit(nullptr, moved, Node::FLAGS_TRANSFORM_DIRTY);
    expectPoint(apply(b->getModelViewTransform(), Vec2::ZERO), 997, 100);

    // A content size change sends bit 2 down and positions normalized children.
    DrawProbe* follower = DrawProbe::create("follower", nullptr);
    // (0.5, 0.25) of b's 40 x 80 gives (20, 20) after the visit; at 80 x 80 it becomes (40, 20).
    follower->setNormalizedPosition(Vec2(0.5f, 0.25f));
    b->addChild(follower);
    b->setContentSize(Size(40, 80));
    root->visit(nullptr, moved, 0);
    // 3 is the transform bit plus the content-size bit.
    EXPECT_EQ(follower->lastFlags, 3u);
    EXPECT_EQ(follower->getPosition(), Vec2(20, 20));
    b->setContentSize(Size(80, 80));
    root->visit(nullptr, moved, 0);
    EXPECT_EQ(follower->getPosition(), Vec2(40, 20));
    // An explicit position ends normalized positioning.
    follower->setPosition(1, 1);
    // b's resize still reaches follower, but its explicit position is kept.
    b->setContentSize(Size(10, 10));
    root->visit(nullptr, moved, 0);
    EXPECT_EQ(follower->getPosition(), Vec2(1, 1));
}

TEST_F(NodeTransformTest, OpacityAndColourCascade) {
    DrawProbe* parent = DrawProbe::create("parent", nullptr);
    DrawProbe* child = DrawProbe::create("child", nullptr);
    DrawProbe* grandchild = DrawProbe::create("grandchild", nullptr);
    parent->addChild(child);
    child->addChild(grandchild);

    struct OpacityCase {
        uint8_t parentOpacity;
        uint8_t childOpacity;
        bool cascadeParent;
        uint8_t expectedChild;
    };
    const OpacityCase cases[] = {
        {128, 255, true, 128},
        {128, 200, true, 100},  // 200 x 128 / 255 = 100.4, truncated
        {128, 200, false, 200},
        {0, 255, true, 0},
    };
    for (const OpacityCase& c : cases) {
        // In each case the child's opacity is set before the parent's, so the parent's setOpacity
        // is what pushes the cascaded value down.
        parent->setCascadeOpacityEnabled(c.cascadeParent);
        child->setOpacity(c.childOpacity);
        parent->setOpacity(c.parentOpacity);
        EXPECT_EQ(child->getDisplayedOpacity(), c.expectedChild);
        // getOpacity keeps the node's own value; only the displayed value is multiplied.
        EXPECT_EQ(child->getOpacity(), c.childOpacity);
        EXPECT_EQ(parent->getDisplayedOpacity(), c.parentOpacity);
    }
    // The child does not cascade, so the grandchild keeps its own.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);

    // Turning the cascade off gives the children back their real opacity.
    parent->setCascadeOpacityEnabled(true);
    child->setOpacity(200);
    parent->setOpacity(128);
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 200);
    // updateColor ran at least once on the child while its displayed opacity was being reset.
    EXPECT_GT(child->colorUpdates, 0);

    // A newly added child picks up the cascade at once.
    DrawProbe* late = DrawProbe::create("late", nullptr);
    parent->setCascadeOpacityEnabled(true);
    // Cascade is on and the parent's opacity is still 128, so addChild alone sets the late child's
    // displayed opacity.
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 128);

    parent->setCascadeColorEnabled(true);
    child->setCascadeColorEnabled(true);
    grandchild->setColor(Color3B(200, 100, 255));
    parent->setColor(Color3B(128, 255, 0));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 255, 0));
    // Grandchild's own (200, 100, 255) times the child's displayed (128, 255, 0), over 255: 200 x
    // 128 / 255 = 100 after truncation, 100 x 255 / 255 = 100, 255 x 0 = 0.
    EXPECT_EQ(grandchild->getDisplayedColor(), Color3B(100, 100, 0));
    EXPECT_EQ(grandchild->getColor(), Color3B(200, 100, 255));

    // Disabling colour cascade resets the children but not the node itself.
    child->setColor(Color3B(10, 20, 30));
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(10, 20, 30));
    // Once the child stops cascading, the grandchild shows its own colour while the child keeps
    // (10, 20, 30).
    child->setCascadeColorEnabled(false);
    EXPECT_EQ(grandchild->getDisplayedColor(), Color3B(200, 100, 255));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(10, 20, 30));
}

}  // namespace
}  // namespace kiln
