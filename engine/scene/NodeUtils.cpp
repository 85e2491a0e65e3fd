#include "scene/NodeUtils.h"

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
    for (const Node* at = parent; at; at = at->getParent()) {
        if (at == child) {
            return true;
        }
    }
    return false;
}

} // namespace utils

} // namespace kiln
