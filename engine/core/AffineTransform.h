#pragma once

#include "core/Geometry.h"
#include "core/math/Vec2.h"

namespace kiln {

class Mat4;

// A 2D affine transform mapping (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
// A plain aggregate: built from its six values in field order.
struct AffineTransform {
    float a, b, c, d;
    float tx, ty;

    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

AffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
inline AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return __CCAffineTransformMake(a, b, c, d, tx, ty);
}
AffineTransform AffineTransformMakeIdentity();

Vec2 __CCPointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
inline Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    return __CCPointApplyAffineTransform(point, t);
}
Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform);
Size __CCSizeApplyAffineTransform(const Size& size, const AffineTransform& t);
inline Size SizeApplyAffineTransform(const Size& size, const AffineTransform& t) {
    return __CCSizeApplyAffineTransform(size, t);
}
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
Rect RectApplyTransform(const Rect& rect, const Mat4& transform);

AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty);
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle);
AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy);
// The transform that applies t1 and then t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
Mat4 TransformConcat(const Mat4& m1, const Mat4& m2);
bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2);
// The determinant is not checked: a singular transform gives non-finite values.
AffineTransform AffineTransformInvert(const AffineTransform& t);

void CGAffineToGL(const AffineTransform& t, float* m);
void GLToCGAffine(const float* m, AffineTransform* t);

}  // namespace kiln
