/*
 * Tile grid effects are tested on a NodeGrid without the manager: each run clears the node's grid,
 * starts the action on the node so that it installs a new tiled grid, then applies one progress
 * value through update. The test reads tile quads back and compares them with the unmoved layout
 * that `flat` computes. Several tests also check the random order a tiled effect draws: which seed
 * it uses, when the seed is applied, and what clones and repeated starts get.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "actions/FadeOutTiles.h"
#include "actions/ShuffleTiles.h"
#include "actions/TiledGridEffects.h"
#include "actions/TurnOffTiles.h"
#include "core/Random.h"
#include "scene/NodeGrid.h"
#include "scene/TiledGrid3D.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

using Place = std::pair<int, int>;

// Tile effects on a 960 x 640 window. A grid covers its whole texture,
// 1024 x 1024 pixels: the tile (i, j) of a W x H grid spans (i * sx, j * sy)
// to ((i + 1) * sx, (j + 1) * sy), with sx = 1024 / W and sy = 1024 / H.
class TiledGridEffectsTest : public ::testing::Test {
protected:
    // The node is retained for the whole test and TearDown releases it, so tests can drop into the
    // same node across many runs.
    void SetUp() override {
        node = NodeGrid::create();
        node->retain();
    }
    void TearDown() override { node->release(); }

    // The old grid is cleared first, so the grid returned is always the one this start installs.
    // The dynamic_cast yields null if that grid is not a TiledGrid3D, which the ASSERT_NE checks
    // catch.
    TiledGrid3D* start(TiledGrid3DAction* action) {
        node->setGrid(nullptr);
        action->startWithTarget(node);
        return dynamic_cast<TiledGrid3D*>(node->getGrid());
    }
    // A single direct update, so no frame timing or manager steps are involved; t is the effect's
    // progress.
    TiledGrid3D* run(TiledGrid3DAction* action, float t) {
        TiledGrid3D* grid = start(action);
        action->update(t);
        return grid;
    }
    // Example: on a 4 x 4 grid sx = sy = 256, so tile (1, 2) has bl (256, 512) and tr (512, 768).
    // The corners are returned in the order bl, br, tl, tr.
    static Quad3 flat(const Size& size, int i, int j) {
        const float sx = 1024 / size.width;
        const float sy = 1024 / size.height;
        const float x = i * sx;
        const float y = j * sy;
        return {Vec3(x, y, 0), Vec3(x + sx, y, 0), Vec3(x, y + sy, 0), Vec3(x + sx, y + sy, 0)};
    }
    static Quad3 tile(TiledGrid3D* grid, int i, int j) {
        return grid->getTile(Vec2(static_cast<float>(i), static_cast<float>(j)));
    }
    // A switched-off tile has all four corners at the origin; no whole or shrunk tile can match
    // that.
    static bool isOff(const Quad3& q) {
        return q.bl == Vec3() && q.br == Vec3() && q.tl == Vec3() && q.tr == Vec3();
    }
    // Corner k of the failure message is 0 = bl, 1 = br, 2 = tl, 3 = tr. A tolerance of 0 demands
    // exact equality.
    static void expectQuad(const Quad3& got, const Quad3& want, float tolerance = 0.01f) {
        const Vec3* g[4] = {&got.bl, &got.br, &got.tl, &got.tr};
        const Vec3* w[4] = {&want.bl, &want.br, &want.tl, &want.tr};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(g[k]->x, w[k]->x, tolerance) << "corner " << k;
            EXPECT_NEAR(g[k]->y, w[k]->y, tolerance) << "corner " << k;
            EXPECT_NEAR(g[k]->z, w[k]->z, tolerance) << "corner " << k;
        }
    }
    // The tiles that are switched off, in column-major order.
    static std::vector<Place> offTiles(TiledGrid3D* grid, int w, int h) {
        std::vector<Place> off;
        for (int i = 0; i < w; ++i) {
            for (int j = 0; j < h; ++j) {
                if (isOff(tile(grid, i, j))) {
                    off.push_back({i, j});
                }
            }
        }
        return off;
    }

    test::DirectorTestEnv env;
    NodeGrid* node = nullptr;
};

// The four tile fades on a 4 x 4 grid (tiles of 256 x 256) at chosen times:
// each tile off, shrunk by its test value, or whole.
TEST_F(TiledGridEffectsTest, FadesSwitchShrinkOrKeepEachTileByItsTestValue) {
    // Off is an all-zero quad, Shrunk has each corner pulled toward the centre, and On is the flat
    // tile. In these cases a test value of 0 means off, a value below 1 means shrunk, and 1 or
    // more means whole.
    enum State { Off, Shrunk, On };
    struct Tile {
        int i, j;
        float test;
        State state;
    };
    struct Case {
        const char* name;
        std::function<FadeOutTRTiles*()> make;
        bool vertical;  // shrinks along y only
        float t;
        std::vector<Tile> tiles;
    };
    const Size size(4, 4);
    // The other three fades are used through FadeOutTRTiles pointers, so testFunc and the tile
    // switching are reached through the base type.
    auto tr = [] { return FadeOutTRTiles::create(1, Size(4, 4)); };
    auto bl = [] { return static_cast<FadeOutTRTiles*>(FadeOutBLTiles::create(1, Size(4, 4))); };
    auto up = [] { return static_cast<FadeOutTRTiles*>(FadeOutUpTiles::create(1, Size(4, 4))); };
    auto down = [] { return static_cast<FadeOutTRTiles*>(FadeOutDownTiles::create(1, Size(4, 4))); };
    // 0.5^6 = 1/64 = 0.015625, the shrink value of the tiles just past the fading front.
    const float p6 = std::pow(0.5f, 6.0f);
    const Case cases[] = {
        {"TR t=0", tr, false, 0, {{0, 0, 1, On}, {3, 3, 1, On}}},
        {"TR t=0.5", tr, false, 0.5f, {{0, 0, 0, Off}, {1, 1, p6, Shrunk}, {2, 2, 1, On}, {3, 3, 11.390625f, On}}},
        {"BL t=0.5", bl, false, 0.5f,
         {{0, 0, 1, On}, {1, 1, 64, On}, {2, 2, 1, On}, {3, 3, std::pow(4.0f / 6, 6.0f), Shrunk}}},
        {"BL t=1", bl, false, 1, {{0, 0, 1, On}, {1, 0, 0, Off}, {3, 3, 0, Off}}},
        {"Up t=0.5", up, true, 0.5f, {{0, 0, 0, Off}, {3, 0, 0, Off}, {2, 1, p6, Shrunk}, {1, 2, 1, On}}},
        {"Down t=0.5", down, true, 0.5f,
         {{0, 0, 1, On}, {2, 1, 64, On}, {1, 2, 1, On}, {3, 3, std::pow(2.0f / 3, 6.0f), Shrunk}}},
        {"Down t=1 keeps row 0", down, true, 1, {{0, 0, 1, On}, {3, 0, 1, On}, {0, 1, 0, Off}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FadeOutTRTiles* fade = c.make();
        TiledGrid3D* grid = run(fade, c.t);
        ASSERT_NE(grid, nullptr);
        for (const Tile& want : c.tiles) {
            SCOPED_TRACE(testing::Message() << "tile " << want.i << "," << want.j);
            // The tolerance is relative to the expected value, so a test value of 0 must come out
            // exactly 0.
            EXPECT_NEAR(fade->testFunc(Size(static_cast<float>(want.i), static_cast<float>(want.j)), c.t), want.test,
                        want.test * 1e-5f);
            const Quad3 got = tile(grid, want.i, want.j);
            Quad3 expected = flat(size, want.i, want.j);
            if (want.state == Off) {
                expected = Quad3();
            } else if (want.state == Shrunk) {
                // 128 is half of a 256-pixel tile. With test = 1/64, dx = 126, so tile (1, 1)
                // shrinks from x 256..512 to x 382..386. Vertical fades leave x alone.
                const float dx = c.vertical ? 0 : (1 - want.test) * 128;
                const float dy = (1 - want.test) * 128;
                expected.bl = expected.bl + Vec3(dx, dy, 0);
                expected.br = expected.br + Vec3(-dx, dy, 0);
                expected.tl = expected.tl + Vec3(dx, -dy, 0);
                expected.tr = expected.tr + Vec3(-dx, -dy, 0);
            }
            expectQuad(got, expected);
        }
    }
}

// Called through a FadeOutTRTiles pointer, testFunc must still run Up's own function.
TEST_F(TiledGridEffectsTest, FadeTestFunctionsAreVirtualThroughTheBase) {
    FadeOutTRTiles* up = FadeOutUpTiles::create(1, Size(4, 4));
    EXPECT_FLOAT_EQ(up->testFunc(Size(3, 1), 0.5f), std::pow(0.5f, 6.0f)) << "Up's own function, not TR's";
    // Before a start there is no grid: switching tiles does nothing.
    up->turnOffTile(Vec2(0, 0));
    up->turnOnTile(Vec2(0, 0));
    up->transformTile(Vec2(0, 0), 0.5f);
    TurnOffTiles* off = TurnOffTiles::create(1, Size(2, 2));
    off->turnOffTile(Vec2(1, 1));
    off->turnOnTile(Vec2(1, 1));
    // With no grid, getTile reads back an all-zero quad, which isOff counts as off.
    EXPECT_TRUE(isOff(off->getTile(Vec2(0, 0))));
}

TEST_F(TiledGridEffectsTest, TurnOffTilesSwitchesOffAGrowingPrefixOfOneOrder) {
    TurnOffTiles* turnOff = TurnOffTiles::create(1, Size(4, 4));
    TiledGrid3D* grid = run(turnOff, 0.5f);
    const std::vector<Place> half = offTiles(grid, 4, 4);
    EXPECT_EQ(half.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Every tile that is not switched off must be exactly where the flat layout puts it.
            if (std::find(half.begin(), half.end(), Place{i, j}) == half.end()) {
                expectQuad(tile(grid, i, j), flat(Size(4, 4), i, j));
            }
        }
    }
    // Going back to 0.25 on the same grid turns 4 of the 8 tiles back on. The remaining 4 must
    // come from the earlier 8.
    turnOff->update(0.25f);
    const std::vector<Place> quarter = offTiles(grid, 4, 4);
    EXPECT_EQ(quarter.size(), 4u);
    for (const Place& p : quarter) {
        EXPECT_NE(std::find(half.begin(), half.end(), p), half.end()) << "a prefix of the same order";
    }
    turnOff->update(1);
    EXPECT_EQ(offTiles(grid, 4, 4).size(), 16u);

    // Seed 0 is applied at every start: the same order, whatever was drawn since.
    random::seed(99);
    random::next();
    EXPECT_EQ(offTiles(run(TurnOffTiles::create(1, Size(4, 4)), 0.5f), 4, 4), half);
    // A clone gets the same order as the original object; only an explicit seed such as 7 changes
    // it.
    EXPECT_EQ(offTiles(run(turnOff->clone(), 0.5f), 4, 4), half);
    EXPECT_NE(offTiles(run(TurnOffTiles::create(1, Size(4, 4), 7), 0.5f), 4, 4), half) << "another seed";
}

TEST_F(TiledGridEffectsTest, ShuffleTilesLandEveryTileOnAnotherPlaceInASeededOrder) {
    const Size size(4, 4);
    auto landing = [&](TiledGrid3D* grid) {
        std::vector<Place> places;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                const Quad3 q = tile(grid, i, j);
                // Every corner moved by the same whole number of tiles.
                const int col = static_cast<int>(std::lround(q.bl.x / 256));
                const int row = static_cast<int>(std::lround(q.bl.y / 256));
                expectQuad(q, flat(size, col, row), 0.0f);
                places.push_back({col, row});
            }
        }
        return places;
    };
    ShuffleTiles* shuffle = ShuffleTiles::create(1, size, 5);
    const std::vector<Place> first = landing(run(shuffle, 1));
    std::vector<Place> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    // With no duplicates among the 16 landing places, the shuffle is a permutation of the grid.
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "a permutation of the places";
    EXPECT_EQ(landing(run(shuffle, 1)), first) << "seeded again at the start";
    // Tile (0, 0) starts at place (0, 0), so its delta equals its landing place, first[0].
    const Size delta = shuffle->getDelta(Size(0, 0));
    EXPECT_EQ(Place(static_cast<int>(delta.width), static_cast<int>(delta.height)), first[0]);

    // Half way every tile is half way, in whole pixels.
    TiledGrid3D* grid = run(shuffle, 0.5f);
    const Quad3 halfWay = tile(grid, 0, 0);
    EXPECT_FLOAT_EQ(halfWay.bl.x, std::trunc(delta.width * 0.5f * 256));
    EXPECT_FLOAT_EQ(halfWay.bl.y, std::trunc(delta.height * 0.5f * 256));

    // With the seed -1 the order continues the current sequence.
    random::seed(11);
    // A seed of -1 applies no seed of its own, so the order depends only on the shared generator.
    // Reseeding it with 11 reproduces the order.
    const std::vector<Place> continued = landing(run(ShuffleTiles::create(1, size, static_cast<unsigned>(-1)), 1));
    random::seed(11);
    EXPECT_EQ(landing(run(ShuffleTiles::create(1, size, static_cast<unsigned>(-1)), 1)), continued);

    // A 1 x 1 grid has only one place, so its tile stays exactly put.
    ShuffleTiles* one = ShuffleTiles::create(1, Size(1, 1), 3);
    expectQuad(tile(run(one, 1), 0, 0), flat(Size(1, 1), 0, 0), 0.0f);
    EXPECT_EQ(ShuffleTiles::create(1, size, 5)->getDelta(Size(2, 2)), Size(0, 0)) << "no order before a start";
}

TEST_F(TiledGridEffectsTest, ShakingTearsTilesApartAndShatteringHappensOnce) {
    random::seed(3);
    // Random numbers are seeded with 3 so the shake is repeatable. The tile offsets are checked
    // against a range of -4 to 3. When the last argument is false, z stays 0.
    TiledGrid3D* grid = run(ShakyTiles3D::create(1, Size(3, 2), 4, false), 0.5f);
    bool torn = false;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 2; ++j) {
            const Quad3 q = tile(grid, i, j);
            const Quad3 f = flat(Size(3, 2), i, j);
            for (float d : {q.bl.x - f.bl.x, q.br.x - f.br.x, q.tl.y - f.tl.y, q.tr.y - f.tr.y}) {
                EXPECT_GE(d, -4.0f);
                EXPECT_LE(d, 3.0f);
            }
            EXPECT_EQ(q.bl.z, 0.0f);
            // At least one tile must have its bl and br corners shifted by different amounts,
            // which shows that the corners are not moved as a block.
            torn = torn || (q.bl.x - f.bl.x) != (q.br.x - f.br.x);
        }
    }
    EXPECT_TRUE(torn) << "corners move independently";
    // With a range of 0 nothing moves, even when the last argument is true.
    expectQuad(tile(run(ShakyTiles3D::create(1, Size(3, 2), 0, true), 0.5f), 1, 1), flat(Size(3, 2), 1, 1), 0.0f);

    ShatteredTiles3D* shatter = ShatteredTiles3D::create(1, Size(3, 2), 6, true);
    grid = run(shatter, 0.1f);
    const Quad3 shattered = tile(grid, 1, 1);
    // After the shatter at 0.1, a later update must leave the tile exactly as it was.
    shatter->update(0.9f);
    expectQuad(tile(grid, 1, 1), shattered, 0.0f);
    // The same object run again: its once flag stays set.
    expectQuad(tile(run(shatter, 0.2f), 1, 1), flat(Size(3, 2), 1, 1), 0.0f);
    // A clone has its own once flag, so its tile is not left all-zero.
    EXPECT_FALSE(isOff(tile(run(shatter->clone(), 0.2f), 1, 1)));
}

TEST_F(TiledGridEffectsTest, WavingAndJumpingMoveWholeTilesAlongZ) {
    const float t = 0.3f;
    TiledGrid3D* grid = run(WavesTiles3D::create(1, Size(4, 4), 2, 20), t);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const Quad3 f = flat(Size(4, 4), i, j);
            Quad3 want = f;
            // All four corners share the z of the bl corner: sin(pi * t * 2 * waves + (x + y) *
            // 0.01) * amplitude, with 2 waves, an amplitude of 20 and t = 0.3.
            const float z = static_cast<float>(std::sin(3.14159265 * t * 2 * 2 + (f.bl.x + f.bl.y) * 0.01) * 20);
            want.bl.z = want.br.z = want.tl.z = want.tr.z = z;
            expectQuad(tile(grid, i, j), want, 1e-3f);
        }
    }
    grid = run(JumpTiles3D::create(1, Size(4, 4), 1, 30), 0.125f);
    // One jump of 30 at t = 0.125 gives sin(pi / 4) * 30 ≈ 21.21. Tiles whose i + j is odd, such
    // as (1, 0), get the negated value.
    const float s1 = static_cast<float>(std::sin(3.14159265 * 0.25) * 30);
    EXPECT_NEAR(tile(grid, 0, 0).tr.z, s1, 1e-3);
    EXPECT_NEAR(tile(grid, 1, 0).tr.z, -s1, 1e-3) << "neighbours in opposite phase";
    EXPECT_NEAR(tile(grid, 1, 1).bl.z, s1, 1e-3);
}

TEST_F(TiledGridEffectsTest, SplitsSlideAlternateRowsAndColumnsAWindowApart) {
    TiledGrid3D* grid = run(SplitRows::create(1, 3), 0.5f);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getGridSize(), Size(1, 3));
    // Half way, alternate rows are shifted by half the 960-pixel window width: rows 0 and 2 go
    // left and row 1 goes right.
    const float shifts[] = {-480, 480, -480};
    for (int j = 0; j < 3; ++j) {
        Quad3 want = flat(Size(1, 3), 0, j);
        for (Vec3* v : {&want.bl, &want.br, &want.tl, &want.tr}) {
            v->x += shifts[j];
        }
        expectQuad(tile(grid, 0, j), want);
    }
    SplitCols* cols = SplitCols::create(1, 3);
    grid = run(cols, 1);
    EXPECT_EQ(grid->getGridSize(), Size(3, 1));
    // At the end, columns are a whole window height of 640 apart: columns 0 and 2 move down and
    // column 1 moves up from its top edge at 1024.
    EXPECT_FLOAT_EQ(tile(grid, 0, 0).bl.y, -640);
    EXPECT_FLOAT_EQ(tile(grid, 1, 0).tl.y, 1024 + 640);
    EXPECT_FLOAT_EQ(tile(grid, 2, 0).bl.y, -640);
    EXPECT_EQ(typeid(*cols->clone()), typeid(SplitCols));
}

}  // namespace
}  // namespace kiln
