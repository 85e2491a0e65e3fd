#pragma once

// Conversions between the engine's single-precision points and the physics
// library's double-precision vectors. Only the adapter files include this.

#include <chipmunk/chipmunk.h>

#include "core/math/Vec2.h"

namespace kiln {

class PhysicsHelper {
public:
    static Vec2 cpv2point(const cpVect& v) { return Vec2(static_cast<float>(v.x), static_cast<float>(v.y)); }
    static cpVect point2cpv(const Vec2& p) { return cpv(p.x, p.y); }
    static void cpvs2points(const cpVect* vectors, Vec2* points, int count) {
        for (int i = 0; i < count; ++i) {
            points[i] = cpv2point(vectors[i]);
        }
    }
    static void points2cpvs(const Vec2* points, cpVect* vectors, int count) {
        for (int i = 0; i < count; ++i) {
            vectors[i] = point2cpv(points[i]);
        }
    }
};

} // namespace kiln
