/*
 * Checks the axis-aligned box. An empty box takes on the first box merged into it, and its point
 * test counts the faces as inside. It also covers bounds grown from a point list, the fixed order
 * of the eight corners, and the box refitted around its corners after a matrix turns, moves or
 * scales it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "3d/AABB.h"

namespace kiln {
namespace {

TEST(AABBTest, EmptyBoxMergeAndContainment) {
    AABB box;
    EXPECT_TRUE(box.isEmpty());
    box.merge(AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)));
    EXPECT_FALSE(box.isEmpty());
    EXPECT_EQ(box._min, Vec3(0, 0, 0));
    EXPECT_EQ(box._max, Vec3(1, 1, 1));
    EXPECT_EQ(box.getCenter(), Vec3(0.5f, 0.5f, 0.5f));

    struct Case {
        Vec3 point;
        bool inside;
    };
    // Points on a face count as inside, such as (1, 1, 1) and (0, 0.5, 1). Points at 1.01 on x or
    // -0.1 on y are outside.
    const Case cases[] = {
        {Vec3(0.5f, 0.5f, 0.5f), true}, {Vec3(1, 1, 1), true},   {Vec3(0, 0.5f, 1), true},
        {Vec3(1.01f, 0.5f, 0.5f), false}, {Vec3(0.5f, -0.1f, 0.5f), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box.containPoint(c.point), c.inside) << c.point.x << "," << c.point.y;
    }
    box.reset();
    EXPECT_TRUE(box.isEmpty());
    const Vec3 points[] = {Vec3(1, 2, 3), Vec3(-1, 5, 0)};
    // A count of zero reads no points, so the reset box stays empty. With both points, each axis
    // takes the smaller and larger value, giving min (-1, 2, 0).
    box.updateMinMax(points, 0);
    EXPECT_TRUE(box.isEmpty());
    box.updateMinMax(points, 2);
    EXPECT_EQ(box._min, Vec3(-1, 2, 0));
    EXPECT_EQ(box._max, Vec3(1, 5, 3));
}

TEST(AABBTest, CornersFollowTheirNumbering) {
    const AABB box(Vec3(-1, -2, -3), Vec3(1, 2, 3));
    Vec3 corners[8];
    box.getCorners(corners);
    // Corners 0 to 3 lie on the z = 3 face, going top-left, bottom-left, bottom-right, top-right.
    // Corners 4 to 7 lie on z = -3, going top-right, bottom-right, bottom-left, top-left.
    const Vec3 expected[8] = {Vec3(-1, 2, 3),  Vec3(-1, -2, 3), Vec3(1, -2, 3),  Vec3(1, 2, 3),
                              Vec3(1, 2, -3),  Vec3(1, -2, -3), Vec3(-1, -2, -3), Vec3(-1, 2, -3)};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(corners[i], expected[i]) << i;
    }
}

TEST(AABBTest, TransformGrowsAroundTheTurnedBox) {
    struct Case {
        const char* label;
        Mat4 matrix;
        Vec3 min, max;
    };
    Mat4 turn;
    Mat4::createRotationZ(static_cast<float>(M_PI / 4), &turn);
    Mat4 shift;
    Mat4::createTranslation(10, 0, -5, &shift);
    Mat4 scale;
    Mat4::createScale(2, 3, 1, &scale);
    const float r = std::sqrt(2.0f);
    // A 45-degree turn about z sends corner (1, 1) to (0, sqrt 2). The refitted box therefore
    // spans plus or minus sqrt 2 on x and y, while z stays at -1 to 1.
    const Case cases[] = {
        {"45 degrees about z", turn, Vec3(-r, -r, -1), Vec3(r, r, 1)},
        {"translation", shift, Vec3(9, -1, -6), Vec3(11, 1, -4)},
        {"scale", scale, Vec3(-2, -3, -1), Vec3(2, 3, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AABB box(Vec3(-1, -1, -1), Vec3(1, 1, 1));
        box.transform(c.matrix);
        EXPECT_NEAR(box._min.x, c.min.x, 1e-5);
        EXPECT_NEAR(box._min.y, c.min.y, 1e-5);
        EXPECT_NEAR(box._min.z, c.min.z, 1e-5);
        EXPECT_NEAR(box._max.x, c.max.x, 1e-5);
        EXPECT_NEAR(box._max.y, c.max.y, 1e-5);
        EXPECT_NEAR(box._max.z, c.max.z, 1e-5);
    }
}

} // namespace
} // namespace kiln
