/*
 * Draws a layout's content through one of two clipping paths and computes the scissor rectangle.
 * visit picks the path on each frame, after arranging the children. The stencil path wraps a mask
 * node and the children in one render group with three queued commands: begin the mask, switch to
 * content, end. The scissor path queues one command before and one after the ordinary node visit,
 * to set and then restore the GL scissor box. Clipping rectangles are in world points and are
 * intersected upward with each enclosing clipping layout.
 */
#include <algorithm>

#include "renderer/Renderer.h"
#include "scene/DrawNode.h"
#include "scene/NodeParts.h"
#include "scene/SceneServices.h"
#include "ui/Layout.h"

namespace kiln::ui {

namespace {

// The scissor box goes through the director and its GL view.
SceneServices* director() { return SceneServices::get(); }

} // namespace

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An invisible layout neither lays out nor queues any command.
    if (!_visible) {
        return;
    }
    adaptRenderers();
    // Children are arranged before any draw path runs, so they are visited in their new places.
    doLayout();

    if (_clippingEnabled) {
        switch (_clippingType) {
        case ClippingType::STENCIL:
            stencilClippingVisit(renderer, parentTransform, parentFlags);
            break;
        case ClippingType::SCISSOR:
            scissorClippingVisit(renderer, parentTransform, parentFlags);
            break;
        }
    } else {
        Widget::visit(renderer, parentTransform, parentFlags);
    }
}

// --- switching ---

void Layout::setClippingEnabled(bool enabled) {
    // Repeated calls do nothing, so an enabled stencil node is never created twice.
    if (enabled == _clippingEnabled) {
        return;
    }
    _clippingEnabled = enabled;
    // Scissor clipping keeps no node, so only the flag changes.
    if (_clippingType != ClippingType::STENCIL) {
        return;
    }
    if (enabled) {
        _clippingStencil = DrawNode::create();
        // On failure the flag stays set, and stencil visits then run without a mask node.
        if (!_clippingStencil) {
            return;
        }
        // A node made while the layout is already running is entered here by hand, and it is
        // exited by hand when clipping is switched off. The retain is paired with the release in
        // that branch.
        if (_running) {
            _clippingStencil->onEnter();
        }
        _clippingStencil->retain();
        setStencilClippingSize(_contentSize);
    } else if (_clippingStencil) {
        if (_running) {
            _clippingStencil->onExit();
        }
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

void Layout::setClippingType(ClippingType type) {
    if (type == _clippingType) {
        return;
    }
    // Clipping is switched off under the old type and back on under the new one, so the stencil
    // node follows the type. Going from STENCIL to SCISSOR with clipping on releases the node, and
    // the reverse creates one.
    const bool clippingEnabled = _clippingEnabled;
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(clippingEnabled);
}

void Layout::setStencilClippingSize(const Size& size) {
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || !_clippingStencil) {
        return;
    }
    // A quad from the node-space origin to (width, height), covering the whole content box.
    const Vec2 rect[4] = {Vec2::ZERO, Vec2(size.width, 0), Vec2(size.width, size.height), Vec2(0, size.height)};
    const Color4F green(0, 1, 0, 1);
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(rect, 4, green, 0, green);
}

// --- stencil ---

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // These flags are passed on to both the mask node and the children.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    SceneServices* director = SceneServices::get();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // Everything queued between pushGroup and popGroup goes into this group's own queue, which
    // keeps the mask, the content and the end step together in that order.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmdStencil.init(_globalZOrder);
    // The function is reset on every visit and captures this, so the layout must still exist when
    // the renderer runs it.
    _beforeVisitCmdStencil.func = [this]() { onBeforeVisitStencil(); };
    renderer->addCommand(&_beforeVisitCmdStencil);

    if (_clippingStencil) {
        // Queued between the begin-mask and begin-content commands, so this node is what draws the
        // mask.
        _clippingStencil->visit(renderer, _modelViewTransform, flags);
    }

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [this]() { onAfterDrawStencil(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    sortAllChildren();
    sortAllProtectedChildren();

    // Children and protected children are sorted and then visited in z order between begin-content
    // and end, so all of them are masked.
    nodeparts::visitInZOrder(this, _children, _protectedChildren, renderer, flags, true);

    _afterVisitCmdStencil.init(_globalZOrder);
    _afterVisitCmdStencil.func = [this]() { onAfterVisitStencil(); };
    renderer->addCommand(&_afterVisitCmdStencil);

    // Popped in the reverse order of the pushes above.
    renderer->popGroup();
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Layout::onBeforeVisitStencil() { _stencilClip.beginMask(false, "Layout"); }

void Layout::onAfterDrawStencil() { _stencilClip.beginContent(); }

void Layout::onAfterVisitStencil() { _stencilClip.end(); }

// --- scissor ---

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // The rectangle follows moves and scales of this layout and its ancestors.
    _clippingRectDirty = true;

    // Queued before the node visit so the scissor box is in place while the children's commands
    // run; the after-command restores it once they are done.
    _beforeVisitCmdScissor.init(_globalZOrder);
    _beforeVisitCmdScissor.func = [this]() { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeVisitCmdScissor);

    ProtectedNode::visit(renderer, parentTransform, parentFlags);

    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this]() { onAfterVisitScissor(); };
    renderer->addCommand(&_afterVisitCmdScissor);
}

void Layout::onBeforeVisitScissor() {
    SceneServices* services = director();
    // Records whether an enclosing layout already has scissoring on and, if so, its box, so that
    // onAfterVisitScissor can put it back.
    _scissorWasEnabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (_scissorWasEnabled && services) {
        _outerScissorRect = services->getScissorRect();
    }
    // Recomputed at render time, so the box uses the transforms current at that point.
    _clippingRectDirty = true;
    const Rect clippingRect = getClippingRect();
    glEnable(GL_SCISSOR_TEST);
    if (services) {
        // Without services the test is switched on but no box is set.
        services->setScissorInPoints(clippingRect.origin.x, clippingRect.origin.y, clippingRect.size.width,
                                     clippingRect.size.height);
    }
}

void Layout::onAfterVisitScissor() {
    // An enclosing scissor-clipped layout goes on clipping what it draws next.
    if (_scissorWasEnabled) {
        if (SceneServices* services = director()) {
            services->setScissorInPoints(_outerScissorRect.origin.x, _outerScissorRect.origin.y,
                                         _outerScissorRect.size.width, _outerScissorRect.size.height);
        }
    } else {
        // Scissoring was off before this layout, so it is turned off again.
        glDisable(GL_SCISSOR_TEST);
    }
}

const Rect& Layout::getClippingRect() {
    // Serves the cached rectangle until something marks it dirty.
    if (_clippingRectDirty) {
        _clippingRect = computeClippingRect();
        _clippingRectDirty = false;
    }
    return _clippingRect;
}

Rect Layout::computeClippingRect() {
    const Vec2 worldPos = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    // The size is scaled by the transform's diagonal terms a and d. For example, content 200 by
    // 100 under an x scale of 0.5 gives a width of 100.
    const float scissorWidth = _contentSize.width * t.a;
    const float scissorHeight = _contentSize.height * t.d;

    // The enclosing clipping layout is looked up afresh each time: a kept
    // pointer would outlive a layout that has been moved or destroyed.
    _clippingParent = nullptr;
    // Walks up only while the ancestors are layouts; the first layout with clipping enabled is the
    // one intersected.
    for (Node* parent = _parent; parent; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout) {
            break;
        }
        if (layout->isClippingEnabled()) {
            _clippingParent = layout;
            break;
        }
    }

    // The node-space origin is already the lower-left corner: the anchor
    // point must not be taken off again.
    Rect result(worldPos.x, worldPos.y, scissorWidth, scissorHeight);
    if (_clippingParent) {
        Layout* clippingParent = _clippingParent;
        // Marking the parent dirty makes it recompute, and it in turn intersects with its own
        // clipping parent. The result is therefore clipped by every enclosing clipping layout on
        // that chain.
        clippingParent->_clippingRectDirty = true;
        const Rect parentRect = clippingParent->getClippingRect();
        float finalX = worldPos.x;
        float finalY = worldPos.y;
        float finalWidth = scissorWidth;
        float finalHeight = scissorHeight;

        // Example: a parent box of (0, 0, 300, 200) and this box at (-50, 150) sized 100 by 100.
        // leftOffset is -50, so x becomes 0 and the width 50. topOffset is 50, so the height
        // becomes 50. The result is (0, 150, 50, 50).
        const float leftOffset = worldPos.x - parentRect.origin.x;
        if (leftOffset < 0.0f) {
            finalX = parentRect.origin.x;
            finalWidth += leftOffset;
        }
        const float rightOffset = (worldPos.x + scissorWidth) - (parentRect.origin.x + parentRect.size.width);
        if (rightOffset > 0.0f) {
            finalWidth -= rightOffset;
        }
        const float topOffset = (worldPos.y + scissorHeight) - (parentRect.origin.y + parentRect.size.height);
        if (topOffset > 0.0f) {
            finalHeight -= topOffset;
        }
        const float bottomOffset = worldPos.y - parentRect.origin.y;
        if (bottomOffset < 0.0f) {
            finalY = parentRect.origin.y;
            finalHeight += bottomOffset;
        }
        // A box lying wholly outside the parent gets a zero width or height rather than a negative
        // one.
        result = Rect(finalX, finalY, std::max(0.0f, finalWidth), std::max(0.0f, finalHeight));
        _clippingParent = nullptr;
    }
    return result;
}

} // namespace kiln::ui
