#pragma once

#include <cstddef>
#include <memory>

#include "core/math/Vec2.h"

namespace kiln {

class PointArray;

// Point lists shared by the draw node and the immediate drawing functions.
// Each answers null (and sets the count to 0) when the list cannot be
// allocated or the arguments describe no points.
namespace drawing {

// The most segments one call draws. Each segment is a point computed and a
// vertex kept, and the count comes from scripts: a billion took minutes.
// Curves and circles look smooth long before this.
constexpr unsigned int kMaxSegments = 4096;

// `segments`, or kMaxSegments with a log line naming `call` when it is larger.
unsigned int boundedSegments(unsigned int segments, const char* call);

// Points i = first .. first + count - 1 on the (scaled) circle of `segments`
// steps starting at `angle`.
std::unique_ptr<Vec2[]> circlePoints(const Vec2& center, float radius, float angle,
                                     unsigned int segments, float scaleX, float scaleY,
                                     unsigned int count);

// segments + 1 points; the last is exactly the destination.
std::unique_ptr<Vec2[]> quadBezierPoints(const Vec2& origin, const Vec2& control,
                                         const Vec2& destination, unsigned int segments);
std::unique_ptr<Vec2[]> cubicBezierPoints(const Vec2& origin, const Vec2& control1,
                                          const Vec2& control2, const Vec2& destination,
                                          unsigned int segments);

// segments + 1 points through the control points; null for an empty array.
std::unique_ptr<Vec2[]> cardinalSplinePoints(const PointArray* config, float tension,
                                             unsigned int segments);

}  // namespace drawing
}  // namespace kiln
