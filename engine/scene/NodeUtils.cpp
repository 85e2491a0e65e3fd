#include "scene/NodeUtils.h"

#include <unordered_set>

#include "core/AffineTransform.h"
#include "scene/Node.h"

namespace kiln {

namespace utils {

std::vector<Node*> findChildren(const Node& node, const std::string& name) {
    std::vector<Node*> nodes;
    node.enumerateChildren(name, [&nodes](Node* child) {
        nodes.push_back(child);
        return false;
    });
    return nodes;
}

Rect getCascadeBoundingBox(Node* node) {
    Rect cbb;
    bool merged = false;
    Size contentSize = node->getContentSize();

    for (Node* child : node->getChildren()) {
        if (!child->isVisible()) {
            continue;
        }
        Rect box = getCascadeBoundingBox(child);
        if (box.size.width <= 0 || box.size.height <= 0) {
            continue;
        }
        if (!merged) {
            cbb = box;
            merged = true;
        } else {
            cbb.merge(box);
        }
    }

    if (contentSize.width > 0 && contentSize.height > 0) {
        Rect box = RectApplyAffineTransform(Rect(0, 0, contentSize.width, contentSize.height),
                                            node->getNodeToWorldAffineTransform());
        if (!merged) {
            cbb = box;
        } else {
            cbb.merge(box);
        }
    }
    return cbb;
}

bool wouldCloseLoop(const Node* parent, const Node* child) {
    // (Node::canLinkBelow walks the plain parent chain itself and comes here
    // only when a node on it is held.) Up the parent chain; a node on it that is held (a stencil, a grid
    // target) has more nodes above it: their chains are walked after, each
    // node once, for two holders may share what is above them.
    std::vector<const Node*> pending;
    std::unordered_set<const Node*> seen;
    bool firstChain = true;
    for (const Node* start = parent;; firstChain = false) {
        for (const Node* at = start; at; at = at->getParent()) {
            if (at == child) {
                return true;
            }
            if (!firstChain && !seen.insert(at).second) {
                break;
            }
            for (const Node* holder : at->getHolders()) {
                pending.push_back(holder);
            }
        }
        if (pending.empty()) {
            return false;
        }
        start = pending.back();
        pending.pop_back();
    }
}

} // namespace utils

} // namespace kiln
