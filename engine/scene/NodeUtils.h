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

} // namespace utils

} // namespace kiln
