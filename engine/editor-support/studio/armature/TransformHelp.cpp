/*
 * Converts between bone transform records (position, scale and skew in radians) and 2D matrices in
 * both affine and 4×4 form. One shared routine each way keeps both forms in agreement.
 * transformFromParent re-expresses a node relative to its parent through the parent's inverse.
 * nodeConcat and nodeSub add or subtract records field by field, and isSpriteContainPoint
 * hit-tests a point against a sprite.
 */
#include "editor-support/studio/armature/TransformHelp.h"

#include <cmath>

#include "core/Geometry.h"
#include "editor-support/studio/armature/Datas.h"
#include "scene/Sprite.h"

namespace kilnstudio {

namespace {

// The four linear entries of a record's matrix, in double precision.
void recordLinearPart(const BaseData& node, double& a, double& b, double& c, double& d) {
    // When skewX equals -skewY, this branch yields the same numbers as the general one from a
    // single sine and cosine.
    if (node.skewX == -node.skewY) {
        const double sine = std::sin(node.skewX);
        const double cosine = std::cos(node.skewX);
        a = node.scaleX * cosine;
        b = node.scaleX * -sine;
        c = node.scaleY * sine;
        d = node.scaleY * cosine;
    } else {
        a = node.scaleX * std::cos(node.skewY);
        b = node.scaleX * std::sin(node.skewY);
        c = node.scaleY * std::sin(node.skewX);
        d = node.scaleY * std::cos(node.skewX);
    }
}

void affineToNode(float a, float b, float c, float d, float tx, float ty, BaseData& node) {
    // (0, 1) and (1, 0) through the matrix, without the translation.
    const float p1x = c;
    const float p1y = d;
    const float p2x = a;
    const float p2y = b;
    const float halfPi = 1.5707963267948966f;
    // This inverts recordLinearPart. For the identity matrix, atan2(1, 0) is π/2 so skewX is 0,
    // skewY is atan2(0, 1) = 0, and both scales are 1.
    node.skewX = -(std::atan2(p1y, p1x) - halfPi);
    node.skewY = std::atan2(p2y, p2x);
    // Scales come back non-negative: scaleX -1 with zero skews returns as scaleX 1 with skewY π.
    node.scaleX = std::sqrt(a * a + b * b);
    node.scaleY = std::sqrt(c * c + d * d);
    node.x = tx;
    node.y = ty;
}

} // namespace

void TransformHelp::transformFromParent(BaseData& node, const BaseData& parentNode) {
    kiln::AffineTransform nodeMatrix;
    kiln::AffineTransform parentMatrix;
    nodeToMatrix(node, nodeMatrix);
    nodeToMatrix(parentNode, parentMatrix);
    // Concatenating with the inverted parent removes the parent's transform from the node's matrix
    // before it is turned back into a record.
    parentMatrix = kiln::AffineTransformInvert(parentMatrix);
    nodeMatrix = kiln::AffineTransformConcat(nodeMatrix, parentMatrix);
    matrixToNode(nodeMatrix, node);
}

void TransformHelp::nodeToMatrix(const BaseData& node, kiln::AffineTransform& transform) {
    double a, b, c, d;
    recordLinearPart(node, a, b, c, d);
    transform.a = static_cast<float>(a);
    transform.b = static_cast<float>(b);
    transform.c = static_cast<float>(c);
    transform.d = static_cast<float>(d);
    transform.tx = node.x;
    transform.ty = node.y;
}

void TransformHelp::nodeToMatrix(const BaseData& node, kiln::Mat4& transform) {
    double a, b, c, d;
    recordLinearPart(node, a, b, c, d);
    transform = kiln::Mat4::IDENTITY;
    transform.m[0] = static_cast<float>(a);
    transform.m[1] = static_cast<float>(b);
    transform.m[4] = static_cast<float>(c);
    transform.m[5] = static_cast<float>(d);
    transform.m[12] = node.x;
    transform.m[13] = node.y;
}

void TransformHelp::matrixToNode(const kiln::AffineTransform& transform, BaseData& node) {
    affineToNode(transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty, node);
}

void TransformHelp::matrixToNode(const kiln::Mat4& transform, BaseData& node) {
    affineToNode(transform.m[0], transform.m[1], transform.m[4], transform.m[5], transform.m[12],
                 transform.m[13], node);
}

// Fields are added directly, scales included, so scale 1 plus scale 1 gives 2; this suits deltas,
// not composing transforms.
void TransformHelp::nodeConcat(BaseData& target, BaseData& source) {
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

void TransformHelp::nodeSub(BaseData& target, BaseData& source) {
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

// outPoint gets the point in the sprite's space, hit or miss, or the unchanged point when the
// sprite is null. The test rectangle runs from the origin to the content size.
bool isSpriteContainPoint(kiln::Sprite* sprite, kiln::Vec2 point, kiln::Vec2& outPoint) {
    if (!sprite) {
        outPoint = point;
        return false;
    }
    outPoint = sprite->convertToNodeSpace(point);
    const kiln::Size& size = sprite->getContentSize();
    return kiln::Rect(0, 0, size.width, size.height).containsPoint(outPoint);
}

} // namespace kilnstudio
