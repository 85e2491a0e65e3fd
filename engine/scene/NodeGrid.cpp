/*
 * Wraps this node's target, children and own drawing in a render group, with one custom command
 * placed before them and one after. When the grid is active, those commands call the grid's
 * beforeDraw and afterDraw. While the grid is active during the visit, the director's projection
 * is switched to the grid's 2D projection and restored afterwards. setGrid and the destructor keep
 * a retain on the grid, and the target is held through holdBelow and dropHeld.
 */
#include "scene/NodeGrid.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "renderer/Renderer.h"
#include "scene/GridBase.h"
#include "scene/SceneServices.h"

namespace kiln {

NodeGrid* NodeGrid::create() {
    return createAutoreleased(new (std::nothrow) NodeGrid(),
                              [](NodeGrid* node) { return node->init(); });
}

NodeGrid::~NodeGrid() {
    KILN_SAFE_RELEASE(_nodeGrid);
    dropHeld(_gridTarget);
}

void NodeGrid::setGrid(GridBase* grid) {
    // Retaining before releasing means that passing the grid already held cannot drop its count to
    // zero before it is stored again.
    KILN_SAFE_RETAIN(grid);
    KILN_SAFE_RELEASE(_nodeGrid);
    _nodeGrid = grid;
}

void NodeGrid::setTarget(Node* target) {
    // Visited below this node, though no child: it may have a parent of its own.
    holdBelow(_gridTarget, target, "NodeGrid::setTarget");
}

void NodeGrid::onGridBeginDraw() {
    // This runs from a queued command rather than during the visit, so the grid is checked again
    // here.
    if (_nodeGrid != nullptr && _nodeGrid->isActive()) {
        _nodeGrid->beforeDraw();
    }
}

void NodeGrid::onGridEndDraw() {
    if (_nodeGrid != nullptr && _nodeGrid->isActive()) {
        _nodeGrid->afterDraw(this);
    }
}

void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }

    // Commands added until popGroup go into this group's own queue, which keeps the begin command,
    // the target, the children and the end command together.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    // The model-view transform is recomputed only when the parent passes the dirty flag or this
    // node changed. The flag is then cleared, and `flags` below passes the dirtiness on to the
    // target and children.
    const bool dirty = (parentFlags & FLAGS_TRANSFORM_DIRTY) != 0 || _transformUpdated;
    if (dirty) {
        _modelViewTransform = transform(parentTransform);
    }
    _transformUpdated = false;

    SceneServices* director = SceneServices::get();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // This value is used only when gridActive is set, which also overwrites it.
    SceneServices::Projection beforeProjectionType = SceneServices::Projection::DEFAULT;
    // The result is computed once, so the projection restore below pairs with this switch.
    const bool gridActive = _nodeGrid != nullptr && _nodeGrid->isActive();
    if (gridActive) {
        beforeProjectionType = director->getProjection();
        _nodeGrid->set2DProjection();
    }

    _gridBeginCommand.init(_globalZOrder);
    _gridBeginCommand.func = [this]() { onGridBeginDraw(); };
    renderer->addCommand(&_gridBeginCommand);

    const uint32_t flags = dirty ? FLAGS_TRANSFORM_DIRTY : 0;
    // The target is visited before any child.
    if (_gridTarget != nullptr) {
        _gridTarget->visit(renderer, _modelViewTransform, flags);
    }

    const bool visibleByCamera = isVisitableByVisitingCamera();
    // Children below local Z 0 come before draw, and the rest after, because i carries over
    // between the two loops. For example, with Z orders -2, -1, 0 and 3, the first two are visited
    // before draw.
    if (!_children.empty()) {
        sortAllChildren();
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child->getLocalZOrder() >= 0) {
                break;
            }
            child->visit(renderer, _modelViewTransform, flags);
        }
        if (visibleByCamera) {
            draw(renderer, _modelViewTransform, flags);
        }
        for (; i < _children.size(); ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }

    if (gridActive) {
        director->setProjection(beforeProjectionType);
    }

    _gridEndCommand.init(_globalZOrder);
    _gridEndCommand.func = [this]() { onGridEndDraw(); };
    renderer->addCommand(&_gridEndCommand);

    // Pops happen in reverse order of the pushes above.
    renderer->popGroup();
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

}  // namespace kiln
