/*
 * Keeps a list of PointObjects beside the ordinary child list, each pairing a child with a ratio
 * and an offset. It moves those children whenever the node's summed position changes. Only the
 * four-argument addChild adds anything. Removal drops a child's point before the tree lets the
 * child go, because points do not retain their child.
 */
#include "scene/ParallaxNode.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/ccArray.h"
#include "scene/PointObject.h"

namespace kiln {

namespace {

// The position is relative to the node: ratio (0.5, 1), offset (10, 0) and pos (100, 40) give
// (-40, 0), so the child ends up at offset + pos * ratio = (60, 40).
Vec2 parallaxPosition(const PointObject* point, const Vec2& pos) {
    const Vec2& ratio = point->getRatio();
    const Vec2& offset = point->getOffset();
    return Vec2(offset.x + pos.x * ratio.x - pos.x, offset.y + pos.y * ratio.y - pos.y);
}

}  // namespace

// The first visit places every child unless the node sits at exactly (-100, -100).
ParallaxNode::ParallaxNode() : _lastPosition(-100.0f, -100.0f) { _parallaxArray = ccArrayNew(5); }

ParallaxNode::~ParallaxNode() {
    if (_parallaxArray != nullptr) {
        ccArrayFree(_parallaxArray);
        _parallaxArray = nullptr;
    }
}

ParallaxNode* ParallaxNode::create() {
    // The constructor makes the child array; without it the node is no use.
    return createAutoreleased(new (std::nothrow) ParallaxNode(),
                              [](ParallaxNode* node) { return node->_parallaxArray != nullptr; });
}

void ParallaxNode::addChild(Node* child, int zOrder, int tag) {
    (void)child;
    (void)zOrder;
    (void)tag;
}

void ParallaxNode::addChild(Node* child, int zOrder, const std::string& name) {
    (void)child;
    (void)zOrder;
    (void)name;
}

void ParallaxNode::addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset) {
    // The point list keeps only a child the tree took: it holds no reference.
    PointObject* point = nullptr;
    // The point is made and the child added inside linkChild's callback; when linkChild returns
    // false, nothing reaches the point list.
    if (!linkChild(child, "ParallaxNode::addChild", [&] {
            point = PointObject::create(ratio, offset);
            if (point != nullptr) {
                Node::addChild(child, z, child->getName());
            }
        })) {
        return;
    }
    point->setChild(child);
    ccArrayAppendObjectWithResize(_parallaxArray, point);
    child->setPosition(parallaxPosition(point, absolutePosition()));
}

void ParallaxNode::removeChild(Node* child, bool cleanup) {
    // The point goes first: after Node::removeChild the child may be destroyed, and the point does
    // not keep it alive.
    for (ssize_t i = 0; i < _parallaxArray->num; ++i) {
        auto* point = static_cast<PointObject*>(_parallaxArray->arr[i]);
        if (point->getChild() == child) {
            ccArrayRemoveObjectAtIndex(_parallaxArray, i, true);
            break;
        }
    }
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    ccArrayRemoveAllObjects(_parallaxArray);
    Node::removeAllChildrenWithCleanup(cleanup);
}

// A node at (10, 0) under a parent at (5, 5) gives (15, 5).
Vec2 ParallaxNode::absolutePosition() const {
    Vec2 sum = _position;
    for (const Node* node = getParent(); node != nullptr; node = node->getParent()) {
        sum = sum + node->getPosition();
    }
    return sum;
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    const Vec2 pos = absolutePosition();
    // Children move only when the summed position has changed since the last visit, and before
    // Node::visit, so they draw at their new place in this frame.
    if (!pos.equals(_lastPosition)) {
        for (ssize_t i = 0; i < _parallaxArray->num; ++i) {
            auto* point = static_cast<PointObject*>(_parallaxArray->arr[i]);
            point->getChild()->setPosition(parallaxPosition(point, pos));
        }
        _lastPosition = pos;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

}  // namespace kiln
