/*
 * Drives grid actions by hand on a node grid and checks the grid each start leaves on the node:
 * its kind, size and active state, and how ReuseGrid and StopGrid change what later starts do.
 * Several tests read the installed grid back through grid3D, which gives null when the node holds
 * a grid of another kind. Other tests cover targets that are plain nodes, a tiled effect meeting a
 * reused Grid3D, and how reverse and clone behave for grid actions.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "actions/FadeOutTiles.h"
#include "actions/Grid3DEffects.h"
#include "actions/ReuseGrid.h"
#include "actions/ReverseTime.h"
#include "actions/StopGrid.h"
#include "actions/TiledGridEffects.h"
#include "scene/Grid3D.h"
#include "scene/NodeGrid.h"
#include "scene/TiledGrid3D.h"
#include "support/DirectorTestEnv.h"
#include "support/LogCapture.h"

namespace kiln {
namespace {

// Grid actions driven by hand on a node grid: start, then updates at chosen
// progress values. The window is 960 x 640.
class GridActionTest : public ::testing::Test {
protected:
    // Retained so that actions and grids attached during the test never outlive the node; TearDown
    // releases it.
    void SetUp() override {
        node = NodeGrid::create();
        node->retain();
    }
    void TearDown() override { node->release(); }

    // Null when the node has no grid or its grid is not a Grid3D, such as a tiled grid.
    Grid3D* grid3D() const { return dynamic_cast<Grid3D*>(node->getGrid()); }

    test::DirectorTestEnv env;
    NodeGrid* node = nullptr;
};

TEST_F(GridActionTest, AStartInstallsAnActiveGridOfTheEffectsKindAndSize) {
    Waves3D* waves = Waves3D::create(1, Size(4, 3), 1, 10);
    // Starting the effect alone must install an active 4 x 3 Grid3D.
    waves->startWithTarget(node);
    ASSERT_NE(grid3D(), nullptr);
    EXPECT_TRUE(node->getGrid()->isActive());
    EXPECT_EQ(node->getGrid()->getGridSize(), Size(4, 3));

    // Another size with no reuse asked: the first grid goes off, a new one comes.
    GridBase* first = node->getGrid();
    // Kept alive by the test so it can still be queried after the node takes on a new grid.
    first->retain();
    JumpTiles3D* jump = JumpTiles3D::create(1, Size(2, 2), 1, 5);
    jump->startWithTarget(node);
    // The replaced grid is switched off, and the node now holds an active tiled grid of the new
    // size.
    EXPECT_FALSE(first->isActive());
    ASSERT_NE(dynamic_cast<TiledGrid3D*>(node->getGrid()), nullptr);
    EXPECT_TRUE(node->getGrid()->isActive());
    EXPECT_EQ(node->getGrid()->getGridSize(), Size(2, 2));
    first->release();
}

TEST_F(GridActionTest, ReuseGridLetsTheNextEffectContinueFromTheDistortion) {
    Waves3D::create(1, Size(4, 4), 1, 10)->startWithTarget(node);
    Waves3D* waves = Waves3D::create(1, Size(4, 4), 1, 10);
    waves->startWithTarget(node);
    waves->update(0.25f);
    GridBase* grid = node->getGrid();
    const Vec3 distorted = grid3D()->getVertex(Vec2(2, 2));
    ASSERT_NE(distorted.z, 0.0f);

    // ReuseGrid raises the grid's reuse count; the next effect's start uses up one of it, bringing
    // it back to 0.
    ReuseGrid::create(1)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 1);
    Shaky3D* shaky = Shaky3D::create(1, Size(4, 4), 0, false);  // range 0: moves nothing
    shaky->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), grid) << "the same grid object, not a new one";
    EXPECT_EQ(grid->getReuseGrid(), 0);
    // On reuse, the distorted vertices become the originals, so an effect that moves nothing keeps
    // the distortion.
    EXPECT_EQ(grid3D()->getOriginalVertex(Vec2(2, 2)), distorted) << "frozen as the new originals";
    shaky->update(0.5f);
    EXPECT_EQ(grid3D()->getVertex(Vec2(2, 2)), distorted);

    // No reuse left: the effect after that starts from a new, flat grid.
    Shaky3D::create(1, Size(4, 4), 0, false)->startWithTarget(node);
    EXPECT_NE(node->getGrid(), grid);
    EXPECT_EQ(grid3D()->getOriginalVertex(Vec2(2, 2)).z, 0.0f);
}

TEST_F(GridActionTest, ReuseAndStopOnlyTouchAnActiveGrid) {
    Waves3D::create(1, Size(2, 2), 1, 10)->startWithTarget(node);
    GridBase* grid = node->getGrid();

    // ReuseGrid adds its count to the one already set: 1 + 2 gives 3.
    grid->setReuseGrid(1);
    ReuseGrid::create(2)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 3);

    // StopGrid deactivates but leaves the grid attached; a second stop leaves it inactive.
    StopGrid::create()->startWithTarget(node);
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(node->getGrid(), grid) << "stays attached, inactive";
    StopGrid::create()->startWithTarget(node);
    EXPECT_FALSE(grid->isActive());

    // With the grid inactive, ReuseGrid leaves the count at 3.
    ReuseGrid::create(2)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 3) << "an inactive grid is left alone";

    // A positive reuse count with an inactive grid: the start changes nothing,
    // and the updates of an effect of another size leave that grid alone.
    Waves3D* waves = Waves3D::create(1, Size(3, 3), 1, 10);
    waves->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), grid);
    EXPECT_FALSE(grid->isActive());
    waves->update(0.5f);
    EXPECT_EQ(grid3D()->getVertex(Vec2(1, 1)).z, 0.0f);
    // The 3 x 3 effect reads its vertex (3, 3) as a zero vector here.
    EXPECT_EQ(waves->getVertex(Vec2(3, 3)), Vec3());
}

TEST_F(GridActionTest, ATargetThatIsNoGridNodeChangesNothing) {
    // Captures the log so the warning about a plain target can be checked.
    test::LogCapture logs;
    Node* plain = Node::create();
    Waves3D* waves = Waves3D::create(1, Size(2, 2), 1, 10);
    waves->startWithTarget(plain);
    waves->update(0.5f);
    waves->setVertex(Vec2(0, 0), Vec3(1, 2, 3));
    // The vertex write is dropped, and the read gives a zero vector.
    EXPECT_EQ(waves->getOriginalVertex(Vec2(0, 0)), Vec3());
    EXPECT_TRUE(logs.contains("not a NodeGrid"));

    // A tiled effect, StopGrid and ReuseGrid are also started on the plain node, and each must
    // return without fault.
    FadeOutTRTiles* fade = FadeOutTRTiles::create(1, Size(2, 2));
    fade->startWithTarget(plain);
    fade->update(0.5f);
    StopGrid::create()->startWithTarget(plain);
    ReuseGrid::create(1)->startWithTarget(plain);
}

TEST_F(GridActionTest, AReusedGridOfAnotherKindIsNotAddressedAsTiles) {
    Waves3D* waves = Waves3D::create(1, Size(3, 3), 1, 10);
    waves->startWithTarget(node);
    waves->update(0.25f);
    const Vec3 before = grid3D()->getVertex(Vec2(1, 1));
    ReuseGrid::create(1)->startWithTarget(node);

    JumpTiles3D* jump = JumpTiles3D::create(1, Size(3, 3), 2, 30);
    jump->startWithTarget(node);
    jump->update(0.3f);
    // The reused grid is a Grid3D, so a tile read gives a zero quad and the jump's update leaves
    // the distorted vertex as it was.
    EXPECT_EQ(jump->getTile(Vec2(0, 0)).bl, Vec3()) << "no tiled grid to read";
    EXPECT_EQ(grid3D()->getVertex(Vec2(1, 1)), before);
}

// The reverse is a ReverseTime of the same duration, and at each t its vertex must equal a
// separate reference run at 1 - t on another node grid.
TEST_F(GridActionTest, ReverseIsAReverseTimeOverAClone) {
    Waves3D* waves = Waves3D::create(2, Size(2, 2), 1, 10);
    ActionInterval* reverse = waves->reverse();
    ASSERT_NE(reverse, nullptr);
    EXPECT_EQ(typeid(*reverse), typeid(ReverseTime));
    EXPECT_FLOAT_EQ(reverse->getDuration(), 2.0f);

    Waves3D* reference = Waves3D::create(2, Size(2, 2), 1, 10);
    NodeGrid* other = NodeGrid::create();
    reference->startWithTarget(other);
    reverse->startWithTarget(node);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        reverse->update(t);
        reference->update(1 - t);
        const Vec2 p(1, 1);
        EXPECT_FLOAT_EQ(grid3D()->getVertex(p).z, dynamic_cast<Grid3D*>(other->getGrid())->getVertex(p).z)
            << "at " << t;
    }
}

TEST_F(GridActionTest, ClonesAndInstantsAnswerTheirOwnKind) {
    // A StopGrid's clone and its reverse are both StopGrids; a ReuseGrid reverses to a ReuseGrid.
    EXPECT_EQ(typeid(*StopGrid::create()->clone()), typeid(StopGrid));
    EXPECT_EQ(typeid(*StopGrid::create()->reverse()), typeid(StopGrid));
    ReuseGrid* reuse = ReuseGrid::create(4);
    EXPECT_EQ(typeid(*reuse->reverse()), typeid(ReuseGrid));
    Waves3D::create(1, Size(2, 2), 1, 10)->startWithTarget(node);
    // The clone carries the count 4 onto the grid the waves just installed.
    reuse->clone()->startWithTarget(node);
    EXPECT_EQ(node->getGrid()->getReuseGrid(), 4);
}

}  // namespace
}  // namespace kiln
