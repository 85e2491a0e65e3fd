/*
 * Tests the Size and Rect value types together with Vec2. It covers approximate equality,
 * arithmetic, point containment, rectangle and circle intersection, merging, and conversions
 * between Size and Vec2. Most tests build a table of inputs with expected answers, check every row
 * and print the input on failure.
 */
#include <gtest/gtest.h>

#include "core/Geometry.h"

using kiln::Rect;
using kiln::Size;
using kiln::Vec2;

TEST(GeometryTest, SizeEqualsAndArithmetic) {
    // This is the float epsilon. A difference of this size counts as unequal, while a single float
    // step near 0.5, about half of it, counts as equal.
    const float eps = 1.1920929e-7f;
    struct Case {
        Size a, b;
        bool equal;
    } cases[] = {
        {Size(0.5f, 2), Size(0.50000006f, 2), true},  // one float step apart
        {Size(1, 2), Size(1, 2.001f), false},
        {Size(0, 0), Size(eps, 0), false},  // exactly one epsilon
        {Size(0, 0), Size(0, eps), false},
        {Size(3, 4), Size(3, 4), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.b.width << "x" << c.b.height;
    }
    EXPECT_EQ(Size(1, 2) + Size(3, 4), Size(4, 6));
    EXPECT_EQ(Size(5, 5) - Size(1, 2), Size(4, 3));
    EXPECT_EQ(Size(1, 2) * 3.0f, Size(3, 6));
    EXPECT_EQ(Size(), Size::ZERO);
    Size s;
    s.setSize(7, 8);
    EXPECT_EQ(s, Size(7, 8));
}

TEST(GeometryTest, RectContainsPointIncludesEveryEdge) {
    const Rect r(0, 0, 10, 10);
    struct Case {
        Vec2 p;
        bool inside;
    } cases[] = {
        {Vec2(10, 10), true}, {Vec2(0, 0), true},     {Vec2(0, 10), true},
        {Vec2(5, 5), true},   {Vec2(10.001f, 5), false}, {Vec2(5, -0.001f), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
    // A negative width is kept, so no point is inside.
    const Rect negative(0, 0, -10, 10);
    EXPECT_EQ(negative.size.width, -10.0f);
    EXPECT_FALSE(negative.containsPoint(Vec2(-5, 5)));
    // At most one of these two points may be inside, so the rect never spans from x=0 to x=-1.
    EXPECT_FALSE(negative.containsPoint(Vec2(0, 5)) && negative.containsPoint(Vec2(-1, 5)));
}

TEST(GeometryTest, RectIntersectionCountsTouchingEdges) {
    const Rect r(0, 0, 10, 10);
    struct Case {
        Rect other;
        bool hit;
    } cases[] = {
        {Rect(10, 0, 5, 5), true},      // shared edge
        {Rect(10, 10, 5, 5), true},     // shared corner
        {Rect(10.5f, 0, 5, 5), false},
        {Rect(-5, -5, 4, 4), false},
        {Rect(2, 2, 2, 2), true},       // inside
        {Rect(-5, -5, 30, 30), true},   // around
        {Rect(0, 10.5f, 1, 1), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.intersectsRect(c.other), c.hit) << c.other.origin.x << "," << c.other.origin.y;
        // Each row is also checked with the rects swapped, so the answer must be the same in both
        // orders.
        EXPECT_EQ(c.other.intersectsRect(r), c.hit);
    }
}

TEST(GeometryTest, RectMergeAndEquality) {
    Rect r(0, 0, 10, 10);
    r.merge(Rect(20, -5, 5, 5));
    // Merging keeps the smallest near edges and the largest far edges: x runs from 0 to 25 and y
    // from -5 to 10, giving width 25 and height 15.
    EXPECT_EQ(r, Rect(0, -5, 25, 15));
    EXPECT_EQ(r.getMinX(), 0);
    EXPECT_EQ(r.getMaxX(), 25);
    EXPECT_EQ(r.getMinY(), -5);
    EXPECT_EQ(r.getMaxY(), 10);
    // 2.00000001f rounds to the same float as 2, so this pair is equal even without a tolerance;
    // 4.001 is well outside it.
    EXPECT_TRUE(Rect(1, 2, 3, 4).equals(Rect(1, 2.00000001f, 3, 4)));
    EXPECT_FALSE(Rect(1, 2, 3, 4).equals(Rect(1, 2, 3, 4.001f)));
    EXPECT_EQ(Rect(), Rect::ZERO);
    Rect s;
    s.setRect(1, 2, 3, 4);
    EXPECT_EQ(s, Rect(1, 2, 3, 4));
}

TEST(GeometryTest, RectCircleIntersectionUsesTheNearestPoint) {
    const Rect r(0, 0, 10, 10);
    // A circle hits when the rect point nearest its centre lies within the radius, edge included.
    // From (12,5) the nearest point is (10,5), at distance 2. From (13,14) it is the corner
    // (10,10), 3 across and 4 up, so the distance is 5.
    struct Case {
        Vec2 centre;
        float radius;
        bool hit;
    } cases[] = {
        {Vec2(5, 5), 1, true},        // inside
        {Vec2(12, 5), 2, true},       // touches the right edge
        {Vec2(12, 5), 1.9f, false},
        {Vec2(13, 14), 5, true},      // corner at distance 5
        {Vec2(13, 14), 4.9f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.intersectsCircle(c.centre, c.radius), c.hit) << c.centre.x << "," << c.centre.y;
    }
    const Vec2 asPoint = Size(3, 4);
    EXPECT_EQ(asPoint, Vec2(3, 4));
    EXPECT_EQ(Size(Vec2(5, 6)), Size(5, 6));
    EXPECT_EQ(r.getMidX(), 5.0f);
    // The union spans x from -1 to 10 and y from 0 to 10, giving width 11 and height 10.
    EXPECT_EQ(r.unionWithRect(Rect(-1, 0, 1, 1)), Rect(-1, 0, 11, 10));
}
