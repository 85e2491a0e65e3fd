/*
 * Computes the point lists behind circles, Bézier curves and cardinal splines for both the draw
 * node and the immediate drawing functions, each in a freshly allocated array the caller owns, and
 * clamps segment counts before any of them run. Every generator answers null when asked for zero
 * segments or points or when the non-throwing allocation fails, and the callers treat null as
 * drawing nothing.
 */
#include "scene/DrawingCurves.h"

#include <cmath>
#include <new>

#include "core/Log.h"
#include "core/PointArray.h"

namespace kiln::drawing {

namespace {

// 2π rounded to the nearest float.
constexpr float kTwoPi = 6.2831855f;

std::unique_ptr<Vec2[]> allocatePoints(size_t count) {
    return std::unique_ptr<Vec2[]>(new (std::nothrow) Vec2[count]);
}

}  // namespace

unsigned int boundedSegments(unsigned int segments, const char* call) {
    // Counts at or below the cap pass through unchanged, zero included, so the generators still
    // see and reject zero.
    if (segments <= kMaxSegments) {
        return segments;
    }
    log("%s: %u segments drawn as %u", call, segments, kMaxSegments);
    return kMaxSegments;
}

std::unique_ptr<Vec2[]> circlePoints(const Vec2& center, float radius, float angle,
                                     unsigned int segments, float scaleX, float scaleY,
                                     unsigned int count) {
    if (segments == 0 || count == 0) {
        return nullptr;
    }
    auto points = allocatePoints(count);
    if (!points) {
        return nullptr;
    }
    // Step per segment: 4 segments, angle 0, radius 1 at the origin and count 5 give (1,0), (0,1),
    // (-1,0), (0,-1) and (1,0) again, up to rounding.
    const float coef = kTwoPi / static_cast<float>(segments);
    for (unsigned int i = 0; i < count; ++i) {
        const float rads = static_cast<float>(i) * coef;
        // Scaling each axis separately turns the circle into an ellipse; angle rotates where the
        // first point lies.
        points[i].x = radius * std::cos(rads + angle) * scaleX + center.x;
        points[i].y = radius * std::sin(rads + angle) * scaleY + center.y;
    }
    return points;
}

std::unique_ptr<Vec2[]> quadBezierPoints(const Vec2& origin, const Vec2& control,
                                         const Vec2& destination, unsigned int segments) {
    if (segments == 0) {
        return nullptr;
    }
    auto points = allocatePoints(static_cast<size_t>(segments) + 1);
    if (!points) {
        return nullptr;
    }
    // The parameter accumulates in float on purpose: the curve's points follow
    // the running sum, not i / segments.
    float t = 0.0f;
    // With 2 segments t takes 0 and then 0.5: points[0] is the origin and points[1] is 0.25 origin
    // + 0.5 control + 0.25 destination.
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        points[i].x = u * u * origin.x + 2.0f * u * t * control.x + t * t * destination.x;
        points[i].y = u * u * origin.y + 2.0f * u * t * control.y + t * t * destination.y;
        t += 1.0f / static_cast<float>(segments);
    }
    // Written directly so rounding in the running t never moves the end point.
    points[segments] = destination;
    return points;
}

std::unique_ptr<Vec2[]> cubicBezierPoints(const Vec2& origin, const Vec2& control1,
                                          const Vec2& control2, const Vec2& destination,
                                          unsigned int segments) {
    if (segments == 0) {
        return nullptr;
    }
    auto points = allocatePoints(static_cast<size_t>(segments) + 1);
    if (!points) {
        return nullptr;
    }
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        // Bernstein weights of the cubic; for any t they add up to 1, so t 0 gives the origin
        // alone.
        const float a = u * u * u;
        const float b = 3.0f * u * u * t;
        const float c = 3.0f * u * t * t;
        const float d = t * t * t;
        points[i].x = a * origin.x + b * control1.x + c * control2.x + d * destination.x;
        points[i].y = a * origin.y + b * control1.y + c * control2.y + d * destination.y;
        t += 1.0f / static_cast<float>(segments);
    }
    points[segments] = destination;
    return points;
}

std::unique_ptr<Vec2[]> cardinalSplinePoints(const PointArray* config, float tension,
                                             unsigned int segments) {
    if (config == nullptr || segments == 0) {
        return nullptr;
    }
    const ssize_t n = config->count();
    if (n <= 0) {
        return nullptr;
    }
    auto points = allocatePoints(static_cast<size_t>(segments) + 1);
    if (!points) {
        return nullptr;
    }
    // Each control point owns an equal share of the whole parameter range: 4 points give deltaT
    // 0.25.
    const float deltaT = 1.0f / static_cast<float>(n);
    // Tangent scale: tension 0 gives 0.5, tension 0.5 gives 0.25 and tension 1 gives 0.
    const float s = (1.0f - tension) / 2.0f;
    for (unsigned int j = 0; j <= segments; ++j) {
        const float dt = static_cast<float>(j) / static_cast<float>(segments);
        ssize_t p = 0;
        float lt = 0.0f;
        // The final point is handled apart so that dt 1 doesn't fall into a span beyond the last
        // control point.
        if (dt == 1.0f) {
            p = n - 1;
            lt = 1.0f;
        } else {
            // With n 4 and segments 8, j 3 gives dt 0.375, p 1 and lt 0.5: halfway between control
            // points 1 and 2.
            p = static_cast<ssize_t>(dt / deltaT);
            lt = (dt - deltaT * static_cast<float>(p)) / deltaT;
        }
        const Vec2 pp0 = config->getControlPointAtIndex(p - 1);
        const Vec2 pp1 = config->getControlPointAtIndex(p);
        const Vec2 pp2 = config->getControlPointAtIndex(p + 1);
        const Vec2 pp3 = config->getControlPointAtIndex(p + 2);

        const float t2 = lt * lt;
        const float t3 = t2 * lt;
        // At lt 0 the four weights are 0, 1, 0, 0 and at lt 1 they are 0, 0, 1, 0, so the curve
        // passes through pp1 and pp2 exactly.
        const float b1 = s * (2.0f * t2 - t3 - lt);
        const float b2 = s * (t2 - t3) + (2.0f * t3 - 3.0f * t2 + 1.0f);
        const float b3 = s * (t3 - 2.0f * t2 + lt) + (3.0f * t2 - 2.0f * t3);
        const float b4 = s * (t3 - t2);
        points[j].x = pp0.x * b1 + pp1.x * b2 + pp2.x * b3 + pp3.x * b4;
        points[j].y = pp0.y * b1 + pp1.y * b2 + pp2.y * b3 + pp3.y * b4;
    }
    return points;
}

}  // namespace kiln::drawing
