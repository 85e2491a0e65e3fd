/*
 * Exercises the meshes a NodeGrid draws through: Grid3D, where neighbouring cells share corner
 * points, and TiledGrid3D, where each tile has four corners of its own. The first tests check the
 * index, vertex and texture-coordinate layout, tile edits, the reuse counter, and that resized or
 * textureless grids stay inside the arrays they filled. The last two draw through the fixture's
 * scene and read pixels back. Textures come from blankTexture or, for window-sized grids, are made
 * by the grid itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SpecialNodeFixture.h"
#include "renderer/Texture2D.h"
#include "scene/DrawNode.h"
#include "scene/Grabber.h"
#include "scene/Grid3D.h"
#include "scene/NodeGrid.h"
#include "scene/TiledGrid3D.h"

namespace kiln {
namespace {

// Allocates w * h * 4 zeroed bytes, one RGBA8888 pixel each, so 128 x 64 gives 32768 bytes; the
// texture is autoreleased, so it outlives the current pool only if a grid takes a reference to it.
Texture2D* blankTexture(int w, int h) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 4), 0);
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888, w, h,
                          Size(static_cast<float>(w), static_cast<float>(h)));
    texture->autorelease();
    return texture;
}

// Copies the first count indices into a vector so a whole index list compares, and prints on
// failure, in one EXPECT_EQ.
std::vector<int> indices(const GLushort* data, int count) { return std::vector<int>(data, data + count); }

class NodeGridTest : public test::SpecialNodeFixture {};

TEST_F(NodeGridTest, SharedCornerGridLayout) {
    // Two cells over a 128 x 64 texture give a step of 128 / 2 = 64 across and 64 / 1 = 64 up.
    Grid3D* grid = Grid3D::create(Size(2, 1), blankTexture(128, 64), false);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getStep(), Vec2(64, 64));
    EXPECT_FALSE(grid->isActive());
    // With height 1, cell (0, 0) has corners 0 (0,0), 1 (0,1), 2 (1,0) and 3 (1,1), split into
    // triangles 0,2,1 and 2,3,1; cell (1, 0) repeats that two points on, so 2 cells x 2 triangles
    // x 3 = 12 indices.
    EXPECT_EQ(indices(grid->getIndices(), 12), (std::vector<int>{0, 2, 1, 2, 3, 1, 2, 4, 3, 4, 5, 3}));
    // Point (x, y) is element x * (height + 1) + y.
    EXPECT_EQ(grid->getOriginalVertex(Vec2(1, 1)), Vec3(64, 64, 0));
    // Point (2, 0) is element 2 * 2 + 0 = 4 and sits at x = 2 * 64.
    EXPECT_EQ(grid->getOriginalVertex(Vec2(2, 0)), Vec3(128, 0, 0));
    // Point (2, 1) is element 2 * 2 + 1 = 5, with two floats per point, so its u is at index 10
    // and its v at 11; the far corner samples u = v = 1.
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[2 * 5], 1.0f);      // point (2, 1): u
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[2 * 5 + 1], 1.0f);  // v

    Grid3D* flipped = Grid3D::create(Size(2, 1), blankTexture(128, 64), true);
    EXPECT_FLOAT_EQ(flipped->getTexCoordinates()[0], 0.0f);
    EXPECT_FLOAT_EQ(flipped->getTexCoordinates()[1], 1.0f) << "point (0, 0) samples the top when flipped";
    // Changing the flip recomputes the coordinates in place, so point (0, 0) samples v = 0 again.
    flipped->setTextureFlipped(false);
    EXPECT_FLOAT_EQ(flipped->getTexCoordinates()[1], 0.0f);
}

TEST_F(NodeGridTest, TiledGridLayout) {
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 1), blankTexture(128, 64), false);
    ASSERT_NE(grid, nullptr);
    // Tile k owns points 4k to 4k + 3 and shares none, so tile 0 gives 0,1,2 and 1,2,3, and tile 1
    // the same plus four.
    EXPECT_EQ(indices(grid->getIndices(), 12), (std::vector<int>{0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7}));
    // Tile (1, 0) spans x from 1 * 64 to 2 * 64 and y from 0 to 64.
    const Quad3 tile = grid->getOriginalTile(Vec2(1, 0));
    EXPECT_EQ(tile.bl, Vec3(64, 0, 0));
    EXPECT_EQ(tile.br, Vec3(128, 0, 0));
    EXPECT_EQ(tile.tl, Vec3(64, 64, 0));
    EXPECT_EQ(tile.tr, Vec3(128, 64, 0));

    Quad3 moved = tile;
    moved.bl.z = 5;
    // setTile edits only the current tile; the original tile stays as the grid made it.
    grid->setTile(Vec2(1, 0), moved);
    EXPECT_EQ(grid->getTile(Vec2(1, 0)).bl, Vec3(64, 0, 5));
    EXPECT_EQ(grid->getOriginalTile(Vec2(1, 0)).bl, Vec3(64, 0, 0));
    grid->setTile(Vec2(7, 7), moved);  // outside the grid: ignored
}

TEST_F(NodeGridTest, ReuseCopiesCurrentVerticesWhileRequestsRemain) {
    Grid3D* grid = Grid3D::create(Size(2, 2), blankTexture(64, 64), false);
    // With two requests, each reuse() copies the current vertices into the originals and uses one
    // up: rounds 1 and 2 copy x = 1 and x = 2, round 3 finds none left, so the original keeps 2
    // and the counter ends at 0.
    grid->setReuseGrid(2);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        grid->setVertex(Vec2(1, 1), Vec3(static_cast<float>(round), 0, 0));
        grid->reuse();
        const float expected = round <= 2 ? static_cast<float>(round) : 2.0f;
        EXPECT_EQ(grid->getOriginalVertex(Vec2(1, 1)).x, expected);
    }
    EXPECT_EQ(grid->getReuseGrid(), 0);
}

// A grid's size can change (scripts set it) after its arrays were filled:
// the arrays keep their own shape until the grid fills them again, so
// nothing reads or draws past them; a grid made without a texture draws nothing.
TEST_F(NodeGridTest, ResizedOrTexturelessGridsStayWithinTheirArrays) {
    for (bool tiled : {false, true}) {
        SCOPED_TRACE(tiled ? "tiled" : "shared corners");
        GridBase* grid = tiled ? static_cast<GridBase*>(TiledGrid3D::create(Size(2, 2), blankTexture(64, 64), false))
                               : Grid3D::create(Size(2, 2), blankTexture(64, 64), false);
        ASSERT_NE(grid, nullptr);
        // 40 x 40 would need 41 * 41 points, far more than the 3 * 3 filled for a 2 x 2 grid;
        // reuse and one draw then run against the old arrays.
        grid->setGridSize(Size(40, 40));
        grid->setReuseGrid(1);
        grid->reuse();
        grid->setActive(true);
        grid->beforeDraw();
        grid->afterDraw(nullptr);
        if (auto* shared = dynamic_cast<Grid3D*>(grid)) {
            // (1, 1) still reads from the 2 x 2 layout: 64 / 2 = 32 on each axis.
            EXPECT_EQ(shared->getVertex(Vec2(30, 30)), Vec3()) << "outside the filled arrays";
            EXPECT_EQ(shared->getVertex(Vec2(1, 1)), Vec3(32, 32, 0));
        } else {
            EXPECT_EQ(static_cast<TiledGrid3D*>(grid)->getTile(Vec2(30, 30)).tr, Vec3());
        }
        // 1000 x 1000 needs 1001 * 1001 points, more than the 65536 a GLushort index can name; the
        // test expects the grid to stay active and a later afterDraw to run.
        grid->setGridSize(Size(1000, 1000));  // beyond what 16-bit indices address
        grid->calculateVertexPoints();
        EXPECT_EQ(grid->isActive(), true);
        grid->afterDraw(nullptr);
    }
    // Bare is made with new and never given a texture, so it has no arrays: calculating, drawing
    // and blitting must draw nothing, and getVertex reads a zero vector.
    struct Bare : Grid3D {};
    auto* bare = new Bare();
    bare->setGridSize(Size(2, 2));
    bare->calculateVertexPoints();
    bare->beforeDraw();
    bare->afterDraw(nullptr);
    bare->blit();
    EXPECT_EQ(bare->getVertex(Vec2(1, 1)), Vec3());
    // Made with new rather than create, it starts with one reference that only this call drops.
    bare->release();
}

TEST_F(NodeGridTest, WindowSizedGridOwnsAPowerOfTwoTexture) {
    // Given only a size, the grid makes its own texture; the test expects 1024 pixels per side, so
    // a 4 x 4 grid has steps of 1024 / 4 = 256, and a grabber with a framebuffer.
    Grid3D* grid = Grid3D::create(Size(4, 4));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 1024);
    EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 1024);
    // The texture's content size is its pixel size, so the cells cover it all.
    EXPECT_EQ(grid->getStep(), Vec2(256, 256));
    EXPECT_NE(grid->getGrabber()->getFramebuffer(), 0u);
}

TEST_F(NodeGridTest, DrawsItsSubtreeNormallyWithoutAnActiveGrid) {
    frame();
    const test::Pixel bg = test::readPixel(5, 5);
    NodeGrid* nodeGrid = NodeGrid::create();
    DrawNode* target = DrawNode::create();
    target->drawSolidRect(Vec2(100, 100), Vec2(200, 200), Color4F(1, 0, 0, 1));
    nodeGrid->setTarget(target);
    DrawNode* child = DrawNode::create();
    child->drawSolidRect(Vec2(300, 100), Vec2(400, 200), Color4F(0, 1, 0, 1));
    nodeGrid->addChild(child);
    // Position 10 moves the target's rect to x 110..210 and the child's to 310..410, so x 160 and
    // 360 fall inside each.
    nodeGrid->setPosition(10, 0);
    scene->addChild(nodeGrid);
    frame();
    EXPECT_TRUE(test::pixelIs(160, 150, {255, 0, 0, 255}));
    EXPECT_TRUE(test::pixelIs(360, 150, {0, 255, 0, 255}));

    // An inactive grid changes nothing.
    nodeGrid->setGrid(Grid3D::create(Size(4, 4)));
    frame();
    EXPECT_TRUE(test::pixelIs(160, 150, {255, 0, 0, 255}));
    // x 500 lies outside both rects, so any extra drawing by the inactive grid would show there.
    EXPECT_TRUE(test::pixelIs(500, 150, bg));
}

TEST_F(NodeGridTest, ActiveGridsDrawTheSubtreeThroughTheirMesh) {
    frame();
    const test::Pixel bg = test::readPixel(5, 5);
    const test::Pixel red{255, 0, 0, 255};
    NodeGrid* nodeGrid = NodeGrid::create();
    DrawNode* child = DrawNode::create();
    child->drawSolidRect(Vec2(100, 100), Vec2(200, 200), Color4F(1, 0, 0, 1));
    nodeGrid->addChild(child);
    scene->addChild(nodeGrid);

    Grid3D* grid = Grid3D::create(Size(4, 4));
    nodeGrid->setGrid(grid);
    // Once active, the subtree reaches the screen through the mesh; undeformed, it lands where it
    // would have been drawn.
    grid->setActive(true);
    frame();
    EXPECT_TRUE(test::pixelIs(150, 150, red)) << "an undeformed mesh shows the picture in place";
    EXPECT_TRUE(test::pixelIs(250, 150, bg));

    // Moving every grid point moves the picture.
    for (int x = 0; x <= 4; ++x) {
        for (int y = 0; y <= 4; ++y) {
            const Vec2 point(static_cast<float>(x), static_cast<float>(y));
            // Starting from the original vertex keeps the shift at exactly 300, so the rect at x
            // 100..200 shows at 400..500 and x 150 turns to background.
            Vec3 v = grid->getOriginalVertex(point);
            v.x += 300;
            grid->setVertex(point, v);
        }
    }
    frame();
    EXPECT_TRUE(test::pixelIs(450, 150, red));
    EXPECT_TRUE(test::pixelIs(150, 150, bg));

    // A tiled grid whose first column of tiles is lifted by 200.
    TiledGrid3D* tiles = TiledGrid3D::create(Size(4, 4));
    nodeGrid->setGrid(tiles);
    tiles->setActive(true);
    // Lifting all four corners of each tile in column 0 by 200 moves the rect, which lies in that
    // column, from y 100..200 to 300..400.
    for (int y = 0; y < 4; ++y) {
        Quad3 q = tiles->getOriginalTile(Vec2(0, static_cast<float>(y)));
        for (Vec3* corner : {&q.bl, &q.br, &q.tl, &q.tr}) {
            corner->y += 200;
        }
        tiles->setTile(Vec2(0, static_cast<float>(y)), q);
    }
    frame();
    EXPECT_TRUE(test::pixelIs(150, 350, red));
    EXPECT_TRUE(test::pixelIs(150, 150, bg));

    // Switching off restores the plain drawing and the director's projection.
    const Mat4 projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    tiles->setActive(false);
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), projection);
    frame();
    EXPECT_TRUE(test::pixelIs(150, 150, red));
    EXPECT_TRUE(test::pixelIs(150, 350, bg));
}

}  // namespace
}  // namespace kiln
