/*
 * Tests the affine transform helpers against hand-worked points and rectangles: the composition
 * order of concat, translate and rotate, inversion, conversion to and from a 4x4 GL matrix, and
 * bounding rectangles under both affine and Mat4 transforms. Results are compared exactly where
 * the arithmetic stays on whole numbers and with tolerances where rotation by a rounded right
 * angle leaves small errors.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/AffineTransform.h"
#include "core/math/Mat4.h"

using namespace kiln;

namespace {

// Compares all four rect fields with a 1e-4 tolerance, needed after rotations, where exact
// equality would fail.
void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.origin.x, x, 1e-4f);
    EXPECT_NEAR(r.origin.y, y, 1e-4f);
    EXPECT_NEAR(r.size.width, w, 1e-4f);
    EXPECT_NEAR(r.size.height, h, 1e-4f);
}

}  // namespace

TEST(AffineTransformTest, ConcatAppliesTheFirstTransformFirst) {
    const AffineTransform translate = AffineTransformMake(1, 0, 0, 1, 10, 0);
    const AffineTransform scale = AffineTransformMake(2, 0, 0, 2, 0, 0);
    // Translate first: (1,1) becomes (11,1), then scaling by 2 gives (22,2); the other order gives
    // (2,2) and then (12,2).
    const Vec2 a = PointApplyAffineTransform(Vec2(1, 1), AffineTransformConcat(translate, scale));
    EXPECT_EQ(a, Vec2(22, 2));
    const Vec2 b = PointApplyAffineTransform(Vec2(1, 1), AffineTransformConcat(scale, translate));
    EXPECT_EQ(b, Vec2(12, 2));
    EXPECT_TRUE(AffineTransformEqualToTransform(AffineTransformConcat(AffineTransform::IDENTITY, translate),
                                                translate));
}

TEST(AffineTransformTest, TranslateAndRotateApplyBeforeTheTransform) {
    const AffineTransform scale = AffineTransformMake(2, 0, 0, 3, 5, 5);
    // For (0,0): the translation gives (1,1), then the scale and its offset give (1*2+5, 1*3+5) =
    // (7,8).
    const AffineTransform moved = AffineTransformTranslate(scale, 1, 1);
    // The translation is applied first, then the scale.
    EXPECT_EQ(PointApplyAffineTransform(Vec2(0, 0), moved), Vec2(7, 8));
    const AffineTransform turned = AffineTransformRotate(AffineTransform::IDENTITY, 1.5707963f);
    const Vec2 p = PointApplyAffineTransform(Vec2(1, 0), turned);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    // Rotation comes first here too: (1,0) turns to (0,1), then the scale gives (0*2+5, 1*3+5) =
    // (5,8).
    const AffineTransform both = AffineTransformRotate(scale, 1.5707963f);
    const Vec2 q = PointApplyAffineTransform(Vec2(1, 0), both);
    EXPECT_NEAR(q.x, 5.0f, 1e-5f);
    EXPECT_NEAR(q.y, 8.0f, 1e-5f);
}

TEST(AffineTransformTest, InvertRoundTripsAndSingularGivesNonFinite) {
    const AffineTransform t = AffineTransformMake(2, 0.5f, -1, 3, 7, -4);
    const AffineTransform inv = AffineTransformInvert(t);
    const Vec2 p(3, 9);
    const Vec2 back = PointApplyAffineTransform(PointApplyAffineTransform(p, t), inv);
    EXPECT_NEAR(back.x, p.x, 1e-4f);
    EXPECT_NEAR(back.y, p.y, 1e-4f);
    // The determinant 1*4 - 2*2 is 0, so this matrix has no inverse and the test expects a
    // non-finite a.
    const AffineTransform singular = AffineTransformInvert(AffineTransformMake(1, 2, 2, 4, 0, 0));
    EXPECT_FALSE(std::isfinite(singular.a));
}

TEST(AffineTransformTest, GLConversionsRoundTrip) {
    const AffineTransform t = AffineTransformMake(1, 2, 3, 4, 5, 6);
    float m[16];
    // Every slot starts at 99, so the check proves CGAffineToGL writes all 16, the zeros included.
    for (float& v : m) {
        v = 99;
    }
    CGAffineToGL(t, m);
    // Column-major layout: a,b in the first column, c,d in the second, the z axis in the third,
    // and tx,ty in the fourth.
    const float expected[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], expected[i]) << i;
    }
    AffineTransform back{};
    GLToCGAffine(m, &back);
    EXPECT_TRUE(AffineTransformEqualToTransform(back, t));
    // A point through the GL form lands where the affine form puts it.
    const Vec2 viaMat = PointApplyTransform(Vec2(2, 3), Mat4(m));
    EXPECT_EQ(viaMat, PointApplyAffineTransform(Vec2(2, 3), t));
}

TEST(AffineTransformTest, RectBoundsUnderTransforms) {
    const AffineTransform rotate90 = AffineTransformMake(0, 1, -1, 0, 0, 0);
    // Rotating (x,y) to (-y,x) sends the corners of the 10 by 20 rect to x from -20 to 0 and y
    // from 0 to 10; scaling (1,1,2,2) by 2 and shifting by 5 spans (7,2) to (11,6).
    expectRect(RectApplyAffineTransform(Rect(0, 0, 10, 20), rotate90), -20, 0, 20, 10);
    expectRect(RectApplyAffineTransform(Rect(1, 1, 2, 2), AffineTransformMake(2, 0, 0, 2, 5, 0)), 7, 2, 4, 4);

    Mat4 m;
    Mat4::createRotationZ(1.5707963f, &m);
    expectRect(RectApplyTransform(Rect(0, 0, 10, 20), m), -20, 0, 20, 10);
    Mat4 t;
    Mat4::createTranslation(5, 6, 100, &t);
    // The z translation of 100 does not affect the 2D bounds, leaving only the (5,6) shift.
    expectRect(RectApplyTransform(Rect(1, 2, 3, 4), t), 6, 8, 3, 4);
    // TransformConcat(t, m) must equal t multiplied by m, in that order.
    const Mat4 product = TransformConcat(t, m);
    Mat4 expected = t;
    expected.multiply(m);
    EXPECT_EQ(product, expected);
}
