#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "scene/Node.h"

namespace kiln {

// A node's parts: nodes it keeps in a list of its own beside its children (a
// protected node's protected children, a nine-slice sprite's slices) and
// visits, enters and colours itself. These are the steps every such node
// shares, so that they walk the parts one way.
namespace nodeparts {

// The parts as one visit sees them: a list, or a single node that may be null.
class PartList {
public:
    PartList(const Vector<Node*>& list) : _list(&list) {}
    explicit PartList(Node* single) : _single(single) {}

    ssize_t size() const { return _list ? _list->size() : (_single ? 1 : 0); }
    Node* at(ssize_t index) const { return _list ? _list->at(index) : _single; }

private:
    const Vector<Node*>* _list = nullptr;
    Node* _single = nullptr;
};

// Visits in Z order, each list in its own order: the children below local Z 0,
// the parts below 0, the node's own drawing (when `drawSelf`), the remaining
// parts and the remaining children; all under the node's model-view transform
// and between a push and a pop of the director's model-view matrix. Both lists
// must be sorted already.
void visit(Node* node, const Vector<Node*>& children, const PartList& parts, Renderer* renderer,
           const Mat4& parentTransform, uint32_t parentFlags, bool drawSelf);

// The middle of that visit, for nodes that wrap it in commands of their own.
// `flags` are the node's processed flags.
void visitInZOrder(Node* node, const Vector<Node*>& children, const PartList& parts, Renderer* renderer,
                   uint32_t flags, bool drawSelf);

// Runs a life-cycle step (onEnter, onExit, cleanup and the like) on each part,
// for parts that do not have the node as parent (a nine-slice sprite's
// slices, which nothing else reaches). Parts that do, such as protected
// children, are walked as the children are (Node::stepChildren).
void forEach(const Vector<Node*>& parts, void (Node::*step)());

void updateDisplayedOpacity(const Vector<Node*>& parts, uint8_t parentOpacity);
void updateDisplayedColor(const Vector<Node*>& parts, const Color3B& parentColor);

// When `dirty`: sorts by local Z, then order of arrival, keeping the order of
// parts equal on both (slices are), and clears the flag.
void sort(Vector<Node*>& parts, bool& dirty);

} // namespace nodeparts

} // namespace kiln
