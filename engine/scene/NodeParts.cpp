/*
 * Traversal and propagation helpers for nodes that keep a second list beside their children. visit
 * handles the matrix push and pop and delegates the ordering to visitInZOrder. The other functions
 * apply a step, opacity or colour to each part, or sort the parts when they are flagged.
 */
#include "scene/NodeParts.h"

#include <algorithm>

#include "scene/SceneServices.h"

namespace kiln {

namespace nodeparts {

void visit(Node* node, const Vector<Node*>& children, const PartList& parts, Renderer* renderer,
           const Mat4& parentTransform, uint32_t parentFlags, bool drawSelf) {
    // The processed flags, not parentFlags, are what reach every child and part.
    const uint32_t flags = node->processParentFlags(parentTransform, parentFlags);

    SceneServices* director = SceneServices::get();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, node->getModelViewTransform());
    visitInZOrder(node, children, parts, renderer, flags, drawSelf);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void visitInZOrder(Node* node, const Vector<Node*>& children, const PartList& parts, Renderer* renderer,
                   uint32_t flags, bool drawSelf) {
    const Mat4& transform = node->getModelViewTransform();
    // By index: a visit may change either list.
    ssize_t i = 0;
    // The loops interleave by list, not by Z alone. For example, with children at Z -1 and 2 and
    // parts at -3 and 0, the order is child -1, part -3, draw, part 0, child 2, so child -1
    // precedes the lower part -3.
    for (; i < children.size(); ++i) {
        Node* child = children.at(i);
        if (child->getLocalZOrder() >= 0) {
            break;
        }
        child->visit(renderer, transform, flags);
    }
    ssize_t j = 0;
    for (; j < parts.size(); ++j) {
        Node* part = parts.at(j);
        if (part->getLocalZOrder() >= 0) {
            break;
        }
        part->visit(renderer, transform, flags);
    }

    if (drawSelf) {
        node->draw(renderer, transform, flags);
    }

    // j and i resume where the first loops stopped, so each node is visited once.
    for (; j < parts.size(); ++j) {
        parts.at(j)->visit(renderer, transform, flags);
    }
    for (; i < children.size(); ++i) {
        children.at(i)->visit(renderer, transform, flags);
    }
}

// The step is called through the member pointer on each part in list order; an empty list does
// nothing.
void forEach(const Vector<Node*>& parts, void (Node::*step)()) {
    for (ssize_t i = 0; i < parts.size(); ++i) {
        (parts.at(i)->*step)();
    }
}

void updateDisplayedOpacity(const Vector<Node*>& parts, uint8_t parentOpacity) {
    for (ssize_t i = 0; i < parts.size(); ++i) {
        parts.at(i)->updateDisplayedOpacity(parentOpacity);
    }
}

void updateDisplayedColor(const Vector<Node*>& parts, const Color3B& parentColor) {
    for (ssize_t i = 0; i < parts.size(); ++i) {
        parts.at(i)->updateDisplayedColor(parentColor);
    }
}

void sort(Vector<Node*>& parts, bool& dirty) {
    if (dirty) {
        // A stable sort keeps parts with equal keys in their current order; clearing the flag
        // makes later calls no-ops until it is set again.
        std::stable_sort(parts.begin(), parts.end(), Node::nodeComparisonLess);
        dirty = false;
    }
}

} // namespace nodeparts

} // namespace kiln
