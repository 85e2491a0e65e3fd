#pragma once

#include <string>
#include <vector>

#include "core/Geometry.h"

namespace kiln {

class Node;

namespace utils {

// Every node enumerateChildren(name) visits, in visiting order (not retained).
std::vector<Node*> findChildren(const Node& node, const std::string& name);

// The world-space union of the visible content of a subtree.
Rect getCascadeBoundingBox(Node* node);

// Whether `child` is `parent` itself or one of its ancestors: `parent` taking
// it as a child would close a loop in the tree, and every walk up it would
// never end. Every way of giving a node a parent asks first (addChild,
// setParent, protected children, a DragonBones slot's display); the walk goes
// up from `parent` only, through parents and holders (Node::getHolders), so a
// loop through a stencil or a grid target counts too.
bool wouldCloseLoop(const Node* parent, const Node* child);

} // namespace utils

} // namespace kiln
