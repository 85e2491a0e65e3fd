#pragma once

#include "core/AffineTransform.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"

namespace kiln {
class Sprite;
}

namespace kilnstudio {

class BaseData;

// Conversions between transform records and matrices. Every intermediate
// value is local to the call: the loader thread and the main thread use
// these at the same time.
class TransformHelp {
public:
    // Re-expresses `node` in the space of `parentNode`.
    static void transformFromParent(BaseData& node, const BaseData& parentNode);

    static void nodeToMatrix(const BaseData& node, kiln::AffineTransform& transform);
    static void nodeToMatrix(const BaseData& node, kiln::Mat4& transform);
    static void matrixToNode(const kiln::AffineTransform& transform, BaseData& node);
    static void matrixToNode(const kiln::Mat4& transform, BaseData& node);

    // Adds or subtracts position, skews and scales.
    static void nodeConcat(BaseData& target, BaseData& source);
    static void nodeSub(BaseData& target, BaseData& source);
};

// Whether the sprite's content rectangle holds `point` (a world point);
// `outPoint` always receives the point in the sprite's space.
bool isSpriteContainPoint(kiln::Sprite* sprite, kiln::Vec2 point, kiln::Vec2& outPoint);

} // namespace kilnstudio
