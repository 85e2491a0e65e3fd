/*
 * Checks each 3D grid effect by starting it on a node grid, applying one progress value, and
 * comparing every vertex with the effect's formula recomputed in double precision from the flat
 * grid. The fixture's run helper clears the node's grid before each start, so every case begins
 * from undistorted vertices. Further tests cover the two flips on their single cell, the page
 * turn's depth test and its finite end state, when the lens recomputes, the seeded shake, and the
 * amplitude rate that clones reset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "actions/Flip3D.h"
#include "actions/Grid3DEffects.h"
#include "actions/PageTurn3D.h"
#include "core/Random.h"
#include "scene/Grid3D.h"
#include "scene/NodeGrid.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

// The vertex effects against their formulas, worked in double precision from
// the flat grid. A grid covers its whole texture, 1024 x 1024 pixels for the
// 960 x 640 window: a W x H grid has the original vertex (i * 1024 / W,
// j * 1024 / H, 0) at column i, row j.
constexpr double kPi = 3.14159265358979;

// A vertex in double precision, so the expected values carry no float rounding of their own.
struct V {
    double x, y, z;
};

class Grid3DEffectsTest : public ::testing::Test {
protected:
    // The node is retained here and released in TearDown, so it outlives every action started on
    // it within a test.
    void SetUp() override {
        node = NodeGrid::create();
        node->retain();
    }
    void TearDown() override { node->release(); }

    // Starts the action on a fresh node grid and applies progress t.
    Grid3D* run(Grid3DAction* action, float t) {
        // Dropping the old grid makes the start install a new flat one instead of carrying over an
        // earlier case's distortion.
        node->setGrid(nullptr);
        action->startWithTarget(node);
        action->update(t);
        // Null when the installed grid is not a Grid3D; each caller asserts non-null before
        // reading vertices.
        return dynamic_cast<Grid3D*>(node->getGrid());
    }
    // Vertex (i, j) of a W x H grid before any effect: with 4 x 4, vertex (1, 3) is (256, 768, 0).
    static V flat(const Size& size, int i, int j) { return {i * 1024.0 / size.width, j * 1024.0 / size.height, 0}; }
    // The vertex is read by its integer grid index, passed as a Vec2 of floats.
    static void expectVertex(Grid3D* grid, int i, int j, const V& want, double tolerance = 0.02) {
        const Vec3 v = grid->getVertex(Vec2(static_cast<float>(i), static_cast<float>(j)));
        EXPECT_NEAR(v.x, want.x, tolerance) << "x at " << i << "," << j;
        EXPECT_NEAR(v.y, want.y, tolerance) << "y at " << i << "," << j;
        EXPECT_NEAR(v.z, want.z, tolerance) << "z at " << i << "," << j;
    }

    test::DirectorTestEnv env;
    NodeGrid* node = nullptr;
};

// Every vertex of each effect at chosen times against the effect's formula.
TEST_F(Grid3DEffectsTest, EveryVertexFollowsTheFormula) {
    using Expected = std::function<V(V, int, int)>;
    // One effect, its grid size, the progress applied, and the expected vertex as a function of
    // the flat vertex and its indices.
    struct Case {
        std::string name;
        std::function<Grid3DAction*()> make;
        Size size;
        float t;
        Expected expected;
    };
    const Size s4(4, 4);
    // The expected displacement uses the 2 waves and amplitude 30 passed to create; at t = 0.3 the
    // phase is 1.2 pi, so vertex (0, 0) moves to z = 30 sin(1.2 pi), about -17.63.
    auto waves3D = [](double t) {
        return [t](V v, int, int) {
            v.z += std::sin(kPi * t * 2 * 2 + (v.x + v.y) * 0.01) * 30;
            return v;
        };
    };
    // Only vertices within 300 of (480, 320) rise, weighted by the square of their distance from
    // the rim; vertex (0, 0) lies about 577 away and keeps z = 0.
    auto ripple = [](double t) {
        return [t](V v, int, int) {
            const double d = std::hypot(480 - v.x, 320 - v.y);
            if (d < 300) {
                const double e = 300 - d;
                v.z += (e / 300) * (e / 300) * std::sin(e * 0.1 + kPi * t * 2 * 2) * 40;
            }
            return v;
        };
    };
    // Three waves of amplitude 25; a vertical wave shifts x by a sine of y and a horizontal one
    // shifts y by a sine of x, and with both off the vertex stays flat.
    auto waves = [](double t, bool vertical, bool horizontal) {
        return [=](V v, int, int) {
            const double w = kPi * t * 3 * 2;
            if (vertical) {
                v.x += std::sin(v.y * 0.01 + w) * 25;
            }
            if (horizontal) {
                v.y += std::sin(v.x * 0.01 + w) * 25;
            }
            return v;
        };
    };
    // Each entry's make builds a new action, so no case sees another's state.
    const Case cases[] = {
        {"Waves3D t=0 still displaces", [] { return Waves3D::create(1, Size(4, 4), 2, 30); }, s4, 0.0f,
         waves3D(0)},
        {"Waves3D t=0.3", [] { return Waves3D::create(1, Size(4, 4), 2, 30); }, s4, 0.3f, waves3D(0.3)},
        {"Ripple3D t=0.25", [] { return Ripple3D::create(1, Size(6, 4), Vec2(480, 320), 300, 2, 40); }, Size(6, 4),
         0.25f, ripple(0.25)},
        {"Liquid moves the inner vertices only",
         [] { return Liquid::create(1, Size(4, 4), 2, 20); }, s4, 0.35f,
         [](V v, int i, int j) {
             // On the 4 x 4 grid, indices 0 and 4 form the border, which Liquid is expected to
             // leave exactly in place.
             if (i == 0 || j == 0 || i == 4 || j == 4) {
                 return v;
             }
             const double w = kPi * 0.35 * 2 * 2;
             return V{v.x + std::sin(v.x * 0.01 + w) * 20, v.y + std::sin(v.y * 0.01 + w) * 20, v.z};
         }},
        {"Waves vertical and horizontal", [] { return Waves::create(1, Size(4, 4), 3, 25, true, true); }, s4, 0.4f,
         waves(0.4, true, true)},
        {"Waves vertical only", [] { return Waves::create(1, Size(4, 4), 3, 25, false, true); }, s4, 0.4f,
         waves(0.4, true, false)},
        {"Waves with both flags off", [] { return Waves::create(1, Size(4, 4), 3, 25, false, false); }, s4, 0.4f,
         waves(0.4, false, false)},
        {"Twirl t=0.2", [] { return Twirl::create(1, Size(4, 4), Vec2(480, 320), 1, 5); }, s4, 0.2f,
         [](V v, int i, int j) {
             // The radius is measured in grid cells from the middle vertex (2, 2), while the
             // rotation turns the pixel offset around (480, 320); vertex (2, 2) has r = 0, so
             // angle 0 leaves it at (512, 512).
             const double r = std::hypot(i - 2.0, j - 2.0);
             const double angle = 5 * 0.1 * r * std::cos(kPi / 2 + kPi * 0.2 * 1 * 2);
             const double dx = std::sin(angle) * (v.y - 320) + std::cos(angle) * (v.x - 480);
             const double dy = std::cos(angle) * (v.y - 320) - std::sin(angle) * (v.x - 480);
             return V{480 + dx, 320 + dy, v.z};
         }},
        {"Lens3D ignores progress", [] { return Lens3D::create(1, Size(4, 4), Vec2(512, 512), 250); }, s4, 0.9f,
         [](V v, int, int) {
             // The formula has no t, so progress 0.9 must not matter; with vertices 256 pixels
             // apart on this grid, each one is either the centre (r = 0) or at least 256 away, so
             // the expected z stays 0 everywhere.
             const double r = std::hypot(512 - v.x, 512 - v.y);
             if (r < 250 && r > 0) {
                 const double l = std::exp(std::log((250 - r) / 250) * 0.7);
                 v.z += 250 * l * 0.7;
             }
             return v;
         }},
        {"PageTurn3D t=0 keeps x and y, z 0.5", [] { return PageTurn3D::create(1, Size(4, 4)); }, s4, 0.0f,
         [](V v, int, int) { return V{v.x, v.y, 0.5}; }},
        {"PageTurn3D t=0.5", [] { return PageTurn3D::create(1, Size(4, 4)); }, s4, 0.5f,
         [](V v, int, int) {
             // At t = 0.5, ay = -100 - 500 * 0.0625 = -131.25 and theta = pi/2 - sqrt(0.5) pi/2,
             // about 0.46; z is floored at 0.5.
             const double ay = -100 - 500 * 0.25 * 0.25;
             const double theta = kPi / 2 - std::sqrt(0.5) * kPi / 2;
             const double R = std::hypot(v.x, v.y - ay);
             const double r = R * std::sin(theta);
             const double beta = std::asin(v.x / R) / std::sin(theta);
             const double x = beta <= kPi ? r * std::sin(beta) : 0;
             const double y = R + ay - std::sin(theta) * r * (1 - std::cos(beta));
             const double z = std::max(0.5, std::cos(theta) * r * (1 - std::cos(beta)) / 7);
             return V{x, y, z};
         }},
        {"PageTurn3D t=1 is the turned page's limit", [] { return PageTurn3D::create(1, Size(4, 4)); }, s4, 1.0f,
         [](V v, int, int) {
             // At t = 1, ay = -381.25, every x folds to 0, and vertex (0, 0) gets y = 381.25 -
             // 381.25 = 0.
             const double ay = -100 - 500 * 0.75 * 0.75;
             return V{0, std::hypot(v.x, v.y - ay) + ay, 0.5};
         }},
    };
    // SCOPED_TRACE tags each failure with its case name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid3D* grid = run(c.make(), c.t);
        ASSERT_NE(grid, nullptr);
        // The bounds are inclusive because a W x H grid has (W + 1) x (H + 1) vertices.
        for (int i = 0; i <= c.size.width; ++i) {
            for (int j = 0; j <= c.size.height; ++j) {
                // The looser 0.05 tolerance replaces the helper's default of 0.02 for every case.
                expectVertex(grid, i, j, c.expected(flat(c.size, i, j), i, j), 0.05);
            }
        }
    }
}

// At t = 0.5 FlipX3D stands the cell at 45 degrees: bottom-left x is 1024 - 1024 cos(pi/4), about
// 299.9, with z = 256, and the right edge mirrors it at z = -256.
TEST_F(Grid3DEffectsTest, FlipsTurnTheirOneCellOverTheDuration) {
    struct Case {
        const char* name;
        bool flipY;
        float t;
        V bl, br, tl, tr;  // vertices (0,0), (1,0), (0,1), (1,1)
    };
    // At t = 1 single-precision sin(pi) lies just below 0, so the swinging
    // edge stands 1 out of the plane and the other one 1 behind it.
    const Case cases[] = {
        {"FlipX t=0", false, 0, {0, 0, 0}, {1024, 0, 0}, {0, 1024, 0}, {1024, 1024, 0}},
        {"FlipX t=1 mirrored", false, 1, {1024, 0, 1}, {0, 0, -1}, {1024, 1024, 1}, {0, 1024, -1}},
        {"FlipX t=0.5", false, 0.5f, {1024 - 1024 * std::cos(kPi / 4), 0, 256}, {1024 * std::cos(kPi / 4), 0, -256},
         {1024 - 1024 * std::cos(kPi / 4), 1024, 256}, {1024 * std::cos(kPi / 4), 1024, -256}},
        {"FlipY t=0", true, 0, {0, 0, 0}, {1024, 0, 0}, {0, 1024, 0}, {1024, 1024, 0}},
        {"FlipY t=1 mirrored", true, 1, {0, 1024, 1}, {1024, 1024, 1}, {0, 0, -1}, {1024, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The static_cast gives both arms of the conditional the common type Grid3DAction*.
        Grid3DAction* flip = c.flipY ? static_cast<Grid3DAction*>(FlipY3D::create(1)) : FlipX3D::create(1);
        Grid3D* grid = run(flip, c.t);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->getGridSize(), Size(1, 1));
        expectVertex(grid, 0, 0, c.bl, 0.05);
        expectVertex(grid, 1, 0, c.br, 0.05);
        expectVertex(grid, 0, 1, c.tl, 0.05);
        expectVertex(grid, 1, 1, c.tr, 0.05);
    }
    FlipX3D* flip = FlipX3D::create(1);
    // A grid of any size other than 1 x 1 is refused by initWithSize.
    EXPECT_FALSE(flip->initWithSize(Size(2, 2), 1)) << "a flip has one cell";
    // A clone reports the FlipY3D type itself.
    EXPECT_EQ(typeid(*FlipY3D::create(1)->clone()), typeid(FlipY3D));
}

// Reads the grid the action makes without running it; a second getGrid call must give another
// object.
TEST_F(Grid3DEffectsTest, PageTurnDrawsWithTheDepthTestAndStaysFiniteAtTheEnd) {
    PageTurn3D* turn = PageTurn3D::create(1, Size(16, 12));
    auto* made = dynamic_cast<Grid3D*>(turn->getGrid());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->getNeedDepthTestForBlit());
    EXPECT_NE(turn->getGrid(), made) << "a new grid on every call";

    // Both a time just short of the end and the end itself are checked on a 16 x 12 grid, so no
    // vertex may come out NaN or infinite.
    for (float t : {0.999f, 1.0f}) {
        Grid3D* grid = run(PageTurn3D::create(1, Size(16, 12)), t);
        for (int i = 0; i <= 16; ++i) {
            for (int j = 0; j <= 12; ++j) {
                const Vec3 v = grid->getVertex(Vec2(static_cast<float>(i), static_cast<float>(j)));
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
                    << i << "," << j << " at " << t;
            }
        }
    }
}

TEST_F(Grid3DEffectsTest, LensIsComputedOnlyAfterItsPositionChanged) {
    // Radius 400 reaches vertex (2, 1) at (512, 256), which lies 256 from the centre and so is
    // lifted.
    Lens3D* lens = Lens3D::create(1, Size(4, 4), Vec2(512, 512), 400);
    Grid3D* grid = run(lens, 0.1f);
    const Vec2 inside(2, 2);  // the lens centre itself: r = 0 keeps z
    const Vec2 near(2, 1);
    EXPECT_EQ(grid->getVertex(inside).z, 0.0f);
    const float lifted = grid->getVertex(near).z;
    EXPECT_GT(lifted, 0.0f);

    // Setting concave and the effect strength alone must not recompute the vertices on the next
    // update.
    lens->setConcave(true);
    lens->setLensEffect(2);
    lens->update(0.5f);
    EXPECT_EQ(grid->getVertex(near).z, lifted) << "concave and effect wait for a move";
    // Setting the position the lens already has counts as no move.
    lens->setPosition(Vec2(512, 512));
    lens->update(0.5f);
    EXPECT_EQ(grid->getVertex(near).z, lifted) << "the same position is no move";
    // A move of 10 pixels makes the next update recompute with the concave setting, so the lifted
    // vertex now sinks below 0.
    lens->setPosition(Vec2(512, 522));
    lens->update(0.5f);
    EXPECT_LT(grid->getVertex(near).z, 0.0f) << "concave now";

    // The same object run again without a move leaves a new grid flat.
    Grid3D* second = run(lens, 0.5f);
    // z of 0 shows the lens computed nothing for the second grid, since its position did not
    // change between the runs.
    EXPECT_EQ(second->getVertex(near).z, 0.0f);

    // The clone carries lens effect 0.7 rather than the 2 set above, and it computes on its first
    // update even at t = 0.
    Lens3D* copy = lens->clone();
    EXPECT_FLOAT_EQ(copy->getLensEffect(), 0.7f);
    EXPECT_GT(run(copy, 0)->getVertex(near).z, 0.0f) << "a clone is convex and dirty";
}

TEST_F(Grid3DEffectsTest, ShakySeededRepeatsWithinItsRangeAndRangeZeroStaysStill) {
    auto shakeOnce = [&](int range, bool z) {
        // Reseeding before every run gives each shake the same random sequence, so equal arguments
        // give equal vertices.
        random::seed(42);
        Grid3D* grid = run(Shaky3D::create(1, Size(3, 3), range, z), 0.5f);
        std::vector<Vec3> out;
        for (int i = 0; i <= 3; ++i) {
            for (int j = 0; j <= 3; ++j) {
                // Pushed with i outer and j inner, so entry k holds vertex (k / 4, k % 4) on the 3
                // x 3 grid.
                out.push_back(grid->getVertex(Vec2(static_cast<float>(i), static_cast<float>(j))));
            }
        }
        return out;
    };
    const std::vector<Vec3> first = shakeOnce(5, true);
    EXPECT_EQ(shakeOnce(5, true), first) << "the same seed, the same shake";
    std::set<float> offsets;
    for (int k = 0; k < 16; ++k) {
        const V flatV = flat(Size(3, 3), k / 4, k % 4);
        // x and y offsets are taken from the flat vertex; z is the offset itself, as the flat z is
        // 0.
        for (double offset : {first[k].x - flatV.x, first[k].y - flatV.y, static_cast<double>(first[k].z)}) {
            // Range 5 is expected to give whole offsets from -5 to 4, each with a small float
            // allowance.
            EXPECT_GE(offset, -5.0 - 1e-3);
            EXPECT_LE(offset, 4.0 + 1e-3);
            EXPECT_NEAR(offset, std::round(offset), 1e-3) << "whole offsets";
            offsets.insert(static_cast<float>(std::round(offset)));
        }
    }
    // More than three distinct offsets shows the shake is not one value repeated.
    EXPECT_GT(offsets.size(), 3u);
    // Both a zero and a negative range must leave every vertex exactly flat.
    for (int range : {0, -3}) {
        const std::vector<Vec3> still = shakeOnce(range, true);
        for (int k = 0; k < 16; ++k) {
            const V flatV = flat(Size(3, 3), k / 4, k % 4);
            EXPECT_EQ(still[k], Vec3(static_cast<float>(flatV.x), static_cast<float>(flatV.y), 0)) << range;
        }
    }
}

TEST_F(Grid3DEffectsTest, AmplitudeRateIsTheEffectsOwnAndClonesStartAtOne) {
    Waves3D* waves = Waves3D::create(1, Size(2, 2), 1, 30);
    // A new effect starts with amplitude rate 1 and the amplitude given to create.
    EXPECT_FLOAT_EQ(waves->getAmplitudeRate(), 1.0f);
    EXPECT_FLOAT_EQ(waves->getAmplitude(), 30.0f);
    // Halving the rate before the run halves the displacement read at vertex (1, 1).
    waves->setAmplitudeRate(0.5f);
    Grid3D* grid = run(waves, 0.25f);
    const float half = grid->getVertex(Vec2(1, 1)).z;
    // The clone starts again at rate 1, so its displacement at the same time is twice the halved
    // one.
    Waves3D* copy = waves->clone();
    EXPECT_FLOAT_EQ(copy->getAmplitudeRate(), 1.0f);
    EXPECT_NEAR(run(copy, 0.25f)->getVertex(Vec2(1, 1)).z, 2 * half, 1e-3);
    Lens3D* lens = Lens3D::create(1, Size(2, 2), Vec2(0, 0), 10);
    // Read through the ActionInterval interface, Lens3D answers an amplitude rate of 0.
    EXPECT_FLOAT_EQ(static_cast<ActionInterval*>(lens)->getAmplitudeRate(), 0.0f);
}

}  // namespace
}  // namespace kiln
