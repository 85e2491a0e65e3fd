/*
 * Checks OBB from several sides: fitting to points and to an AABB, empty or null input, the
 * separating-axis intersection test, point containment, corner order, transforms and reset. The
 * tests read the public fields _center, _extents and the three axes directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "3d/OBB.h"

namespace kiln {
namespace {

void expectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(OBBTest, FittedToTheCornersOfAnAxisAlignedBoxGivesThatBox) {
    // Min (1, 2, 3) and max (5, 4, 9) give the centre (3, 3, 6) and half sizes (2, 1, 3).
    const AABB aabb(Vec3(1, 2, 3), Vec3(5, 4, 9));
    Vec3 corners[8];
    aabb.getCorners(corners);
    const OBB fitted(corners, 8);
    expectNear(fitted._center, Vec3(3, 3, 6));
    expectNear(fitted._extents, Vec3(2, 1, 3));
    expectNear(fitted._xAxis, Vec3(1, 0, 0));
    expectNear(fitted._yAxis, Vec3(0, 1, 0));
    expectNear(fitted._zAxis, Vec3(0, 0, 1));

    const OBB fromBox(aabb);
    expectNear(fromBox._center, fitted._center);
    expectNear(fromBox._extents, fitted._extents);
}

TEST(OBBTest, FitsARotatedPointCloudAlongItsAxes) {
    // A long thin cloud along (1, 1, 0).
    Vec3 points[6];
    for (int i = 0; i < 6; ++i) {
        // t runs from -2.5 to 2.5 in steps of 1 while z alternates between -0.1 and 0.1, so the
        // end points lie 2.5·√2 ≈ 3.54 from the middle along the diagonal.
        const float t = static_cast<float>(i) - 2.5f;
        points[i] = Vec3(t, t, i % 2 ? 0.1f : -0.1f);
    }
    const OBB box(points, 6);
    for (const Vec3& p : points) {
        const Vec3 d = p - box._center;
        // The slack of 1e-4 absorbs rounding in the fitted axes.
        EXPECT_LE(std::fabs(d.dot(box._xAxis)), box._extents.x + 1e-4f);
        EXPECT_LE(std::fabs(d.dot(box._yAxis)), box._extents.y + 1e-4f);
        EXPECT_LE(std::fabs(d.dot(box._zAxis)), box._extents.z + 1e-4f);
    }
    // The longest extent lies along the cloud.
    const float longest = std::fmax(box._extents.x, std::fmax(box._extents.y, box._extents.z));
    EXPECT_NEAR(longest, 2.5f * std::sqrt(2.0f), 1e-3f);
}

TEST(OBBTest, NoPointsLeaveTheBoxZero) {
    const Vec3 point(4, 5, 6);
    // A count of zero or below leaves every checked field zero, and a null pointer with a positive
    // count leaves a zero centre.
    for (int count : {0, -3}) {
        const OBB box(&point, count);
        EXPECT_EQ(box._center, Vec3::ZERO);
        EXPECT_EQ(box._extents, Vec3::ZERO);
        EXPECT_EQ(box._xAxis, Vec3::ZERO);
    }
    const OBB none(nullptr, 4);
    EXPECT_EQ(none._center, Vec3::ZERO);
}

TEST(OBBTest, SeparatingAxesDecideIntersection) {
    const OBB unit(AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1)));
    struct Case {
        const char* label;
        float dx;
        float turnDegrees;  // the other box turned about z
        bool intersects;
    };
    // Both boxes have a half width of 1, so their faces meet at dx = 2. Turned by 45°, the other
    // box reaches √2 ≈ 1.41 back towards the first. At 2.3 its corner sits at 0.89, inside the
    // face at 1, and at 2.5 it sits at 1.09, clear of it.
    const Case cases[] = {
        {"1.9 apart", 1.9f, 0, true},
        {"touching faces", 2.0f, 0, true},
        {"2.1 apart", 2.1f, 0, false},
        {"turned, corner reaches in", 2.3f, 45, true},
        {"turned, clear", 2.5f, 45, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OBB other = unit;
        Mat4 m;
        Mat4::createTranslation(c.dx, 0, 0, &m);
        m.rotateZ(c.turnDegrees * static_cast<float>(M_PI) / 180.0f);
        other.transform(m);
        EXPECT_EQ(unit.intersects(other), c.intersects);
        // Both orders are asked, because the test must give the same answer either way round.
        EXPECT_EQ(other.intersects(unit), c.intersects);
    }
}

TEST(OBBTest, ContainmentCornersAndTransform) {
    OBB box;
    // The box has centre (1, 0, 0), its x axis along world y, its y axis along world -x, and
    // extents (2, 1, 3).
    box.set(Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(2, 1, 3));
    // (1, 2, 3) lies 2 from the centre along the x axis and 3 along z, exactly the extents.
    EXPECT_TRUE(box.containPoint(Vec3(1, 2, 3)));   // on the surface
    EXPECT_TRUE(box.containPoint(Vec3(0, 0, 0)));
    // 2.1 along the x axis exceeds its extent of 2; (2.1, 0, 0) lies 1.1 along the y axis, past
    // its extent of 1.
    EXPECT_FALSE(box.containPoint(Vec3(1, 2.1f, 0)));
    EXPECT_FALSE(box.containPoint(Vec3(2.1f, 0, 0)));
    Vec3 corners[8];
    box.getCorners(corners);
    // Corner 0 is centre - ex + ey + ez.
    expectNear(corners[0], Vec3(1, 0, 0) - Vec3(0, 2, 0) + Vec3(-1, 0, 0) + Vec3(0, 0, 3));

    Mat4 m;
    Mat4::createTranslation(0, 0, 5, &m);
    m.scale(2, 2, 2);
    // The centre (1, 0, 0) is scaled to (2, 0, 0), then moved up 5 in z. The scale goes into the
    // extents, while the axes stay unit length.
    box.transform(m);
    expectNear(box._center, Vec3(2, 0, 5));
    expectNear(box._extents, Vec3(4, 2, 6));
    expectNear(box._xAxis, Vec3(0, 1, 0));
    box.reset();
    EXPECT_EQ(box._extents, Vec3::ZERO);
}

} // namespace
} // namespace kiln
