/*
 * Clips children with the GL scissor test by queuing two custom commands around the commands that
 * the children queue in visit. At render time, the first command enables the test, applies this
 * node's computed rectangle and pushes the node onto a shared stack of open brackets. The second
 * command removes the node from that stack and either reapplies the enclosing node's rectangle or
 * disables the test. The destructor purges the node from the stack, so the stack never points at a
 * destroyed node.
 */
#include "scene/ClippingRectangleNode.h"

#include <GLES2/gl2.h>
#include <algorithm>
#include <new>
#include <vector>

#include "core/CreateAutoreleased.h"
#include "renderer/Renderer.h"
#include "scene/SceneServices.h"

namespace kiln {

namespace {

// The enabled rectangle nodes whose scissor brackets are open, innermost last,
// so that leaving a nested one restores the enclosing rectangle.
std::vector<const ClippingRectangleNode*>& openScissors() {
    // A function-local static shared by every rectangle node. Commands run in queue order, so
    // pushes and removals follow the nesting of the scene tree.
    static std::vector<const ClippingRectangleNode*> open;
    return open;
}

void applyScissor(const Rect& rect) {
    // With no SceneServices instance, the previous scissor box stays in effect even though the
    // test is enabled.
    if (SceneServices* director = SceneServices::get()) {
        director->setScissorInPoints(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    }
}

} // namespace

ClippingRectangleNode::ClippingRectangleNode() = default;

ClippingRectangleNode::~ClippingRectangleNode() {
    auto& open = openScissors();
    // The erase-remove idiom drops every entry for this node, however many there are.
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

ClippingRectangleNode* ClippingRectangleNode::create() {
    return createAutoreleased(new (std::nothrow) ClippingRectangleNode(),
                              [](ClippingRectangleNode* node) { return node->init(); });
}

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion) {
    return createAutoreleased(new (std::nothrow) ClippingRectangleNode(), [&](ClippingRectangleNode* node) {
        if (!node->init()) {
            return false;
        }
        node->setClippingRegion(clippingRegion);
        return true;
    });
}

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Both brackets use this node's global Z. Queued before and after Node::visit, they enclose
    // every command the node and its children add.
    _beforeVisitCmdScissor.init(_globalZOrder);
    _beforeVisitCmdScissor.func = [this]() { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeVisitCmdScissor);

    Node::visit(renderer, parentTransform, parentFlags);

    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this]() { onAfterVisitScissor(); };
    renderer->addCommand(&_afterVisitCmdScissor);
}

Rect ClippingRectangleNode::intersectionRect(const Rect& r1, const Rect& r2) const {
    // The overlap is the larger of the minimums and the smaller of the maximums. For example,
    // (0,0,100,100) and (50,20,100,100) give x 50, y 20, width 50, height 80.
    float x = std::max(r1.getMinX(), r2.getMinX());
    float y = std::max(r1.getMinY(), r2.getMinY());
    float width = std::min(r1.getMaxX(), r2.getMaxX()) - x;
    float height = std::min(r1.getMaxY(), r2.getMaxY()) - y;
    // Disjoint rectangles give zero width and height, but x and y keep their computed values.
    if (width < 0.0f || height < 0.0f) {
        width = 0.0f;
        height = 0.0f;
    }
    Vec2 origin = convertToNodeSpace(Vec2(x, y));
    return Rect(origin.x, origin.y, width, height);
}

Rect ClippingRectangleNode::computeScissorRect() const {
    Rect rect = _clippingRegion;
    float scaleX = _scaleX;
    float scaleY = _scaleY;
    // The scale is the product of this node's scale and the scale of every ancestor up to the
    // root. For example, own 2, parent 0.5 and grandparent 3 give 3. The rectangle is intersected
    // at each enabled ClippingRectangleNode ancestor.
    for (const Node* ancestor = _parent; ancestor; ancestor = ancestor->getParent()) {
        scaleX *= ancestor->getScaleX();
        scaleY *= ancestor->getScaleY();
        auto* enclosing = dynamic_cast<const ClippingRectangleNode*>(ancestor);
        if (enclosing && enclosing->isClippingEnabled()) {
            Rect enclosingRect = enclosing->getClippingRegion();
            enclosingRect.origin = enclosing->convertToWorldSpace(enclosingRect.origin);
            rect.origin = convertToWorldSpace(rect.origin);
            rect = intersectionRect(rect, enclosingRect);
        }
    }
    // The origin goes to world space once more, and the origin and size are multiplied by the
    // accumulated scales.
    Vec2 position = convertToWorldSpace(rect.origin);
    return Rect(scaleX * position.x, scaleY * position.y, scaleX * rect.size.width, scaleY * rect.size.height);
}

void ClippingRectangleNode::onBeforeVisitScissor() {
    // A disabled node neither enables the test nor pushes itself, and the closing command checks
    // the same flag.
    if (!_clippingEnabled) {
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    applyScissor(computeScissorRect());
    // The node is pushed after its rectangle is applied, so the stack top is always the rectangle
    // in effect.
    openScissors().push_back(this);
}

void ClippingRectangleNode::onAfterVisitScissor() {
    if (!_clippingEnabled) {
        return;
    }
    auto& open = openScissors();
    // The search runs from the back, so the innermost entry is removed. std::next(it).base()
    // converts the reverse iterator to the forward iterator for the same element.
    auto it = std::find(open.rbegin(), open.rend(), this);
    if (it != open.rend()) {
        open.erase(std::next(it).base());
    }
    // The rest of an enclosing node's children stay clipped by its rectangle.
    if (!open.empty()) {
        // The enclosing rectangle is recomputed rather than stored.
        applyScissor(open.back()->computeScissorRect());
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

} // namespace kiln
