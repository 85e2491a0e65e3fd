/*
 * Checks Ray against axis-aligned and oriented boxes, then checks that transforming a ray moves
 * its origin through the matrix and leaves a unit direction. Each table row builds its own Ray, so
 * no state passes from one case to the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "3d/Ray.h"

namespace kiln {
namespace {

TEST(RayTest, HitsAxisAlignedBoxesOnlyFromOutside) {
    const AABB box(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    struct Case {
        const char* label;
        Vec3 origin, direction;
        bool hit;
    };
    // A row expects a hit only when the ray starts outside the box and heads into it. Starting at
    // the centre, or running along the x = 1, y = 1 edge, counts as a miss. A direction of length
    // 2 still hits.
    const Case cases[] = {
        {"from the front", Vec3(0, 0, -5), Vec3(0, 0, 1), true},
        {"pointing away", Vec3(0, 0, 5), Vec3(0, 0, 1), false},
        {"from the centre", Vec3(0, 0, 0), Vec3(0, 0, 1), false},
        {"along an edge", Vec3(1, 1, -5), Vec3(0, 0, 1), false},
        {"from the side", Vec3(5, 0.5f, 0.5f), Vec3(-1, 0, 0), true},
        {"from above, slanted", Vec3(0.5f, 5, 0), Vec3(-0.1f, -1, 0.1f), true},
        {"passing by", Vec3(0, 5, -5), Vec3(0, 0, 1), false},
        {"direction of length 2", Vec3(0, 0, -5), Vec3(0, 0, 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Ray ray(c.origin, c.direction);
        EXPECT_EQ(ray.intersects(box), c.hit);
    }
    // The constructor keeps a non-unit direction exactly as given, and the default ray points
    // along +z.
    const Ray stored(Vec3(1, 2, 3), Vec3(0, 0, 2));
    EXPECT_EQ(stored._direction, Vec3(0, 0, 2));
    EXPECT_EQ(Ray()._direction, Vec3(0, 0, 1));
}

TEST(RayTest, HitsOrientedBoxesInTheirOwnSpace) {
    OBB box(AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1)));
    Mat4 m;
    Mat4::createTranslation(10, 0, 0, &m);
    m.rotateZ(static_cast<float>(M_PI / 4));
    box.transform(m);
    // The turned box reaches sqrt(2) along y at its centre.
    EXPECT_TRUE(Ray(Vec3(10, 1.3f, -5), Vec3(0, 0, 1)).intersects(box));
    // 1.3 lies below sqrt(2) ≈ 1.414 and 1.5 lies above it.
    EXPECT_FALSE(Ray(Vec3(10, 1.5f, -5), Vec3(0, 0, 1)).intersects(box));
    // The box was moved to x = 10, so a ray at the origin passes it.
    EXPECT_FALSE(Ray(Vec3(0, 0, -5), Vec3(0, 0, 1)).intersects(box));
}

TEST(RayTest, TransformMovesTheOriginAndNormalisesTheDirection) {
    Ray ray(Vec3(1, 0, 0), Vec3(0, 0, 3));
    Mat4 m;
    Mat4::createTranslation(0, 5, 0, &m);
    // The quarter turn about y maps x to -z and z to x. The origin (1,0,0) becomes (0,5,-1), and
    // the direction (0,0,3) becomes (3,0,0), which is then scaled to length 1.
    m.rotateY(static_cast<float>(M_PI / 2));
    ray.transform(m);
    EXPECT_NEAR(ray._origin.x, 0, 1e-5);
    EXPECT_NEAR(ray._origin.y, 5, 1e-5);
    EXPECT_NEAR(ray._origin.z, -1, 1e-5);
    EXPECT_NEAR(ray._direction.x, 1, 1e-5);
    EXPECT_NEAR(ray._direction.length(), 1, 1e-5);
}

} // namespace
} // namespace kiln
