/*
 * Implements the static helpers: three widget-tree searches that share one recursive walk and
 * differ only in the test they pass to it, a substring taken by UTF-8 character positions, and a
 * pass that re-applies LayoutComponent settings to the direct children of a node. A single static
 * flag, set through changeLayoutSystemActiveState, switches doLayout off for the whole program.
 */
#include "ui/Helper.h"

#include <functional>

#include "ui/LayoutComponent.h"
#include "ui/Widget.h"

namespace kiln::ui {

bool Helper::_activeLayout = true;

namespace {

// Depth-first, parent before children, children in their stored order; the first match wins. A
// child that is not a Widget is skipped together with its whole subtree, so widgets under a plain
// node are never found.
Widget* seek(Widget* root, const std::function<bool(Widget*)>& matches) {
    if (!root) {
        return nullptr;
    }
    if (matches(root)) {
        return root;
    }
    const auto& children = root->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) {
        if (auto* child = dynamic_cast<Widget*>(children.at(i))) {
            if (Widget* found = seek(child, matches)) {
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace

Widget* Helper::seekWidgetByTag(Widget* root, int tag) {
    return seek(root, [tag](Widget* w) { return w->getTag() == tag; });
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name) {
    return seek(root, [&name](Widget* w) { return w->getName() == name; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int tag) {
    return seek(root, [tag](Widget* w) { return w->getActionTag() == tag; });
}

std::string Helper::getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                             std::string::size_type length) {
    if (length == 0) {
        return "";
    }
    std::string::size_type characterIndex = 0;
    std::string::size_type first = std::string::npos;
    std::string::size_type end = str.length();
    const std::string::size_type last =
        length == std::string::npos ? std::string::npos : start + length;
    // Walks lead bytes and counts characters; first and end record the byte offsets where the
    // count reaches start and start+length. Example: "aéb" (bytes 1, 2, 1) with start 1 and length
    // 1 gives first 1, last 2, end 3, and returns the two bytes of é.
    for (std::string::size_type offset = 0; offset < str.length();) {
        if (characterIndex == start) {
            first = offset;
        }
        if (last != std::string::npos && characterIndex == last) {
            end = offset;
            break;
        }
        const unsigned char lead = static_cast<unsigned char>(str[offset]);
        std::string::size_type size;
        if (lead < 0x80) {
            size = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            size = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            size = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            size = 4;
        } else {
            // A byte that cannot open a character, met before the range closes, discards the whole
            // result.
            return "";
        }
        offset += size;
        ++characterIndex;
    }
    // A start at or past the character count never sets first.
    if (first == std::string::npos) {
        return "";
    }
    if (end > str.length()) {
        end = str.length();
    }
    return str.substr(first, end - first);
}

void Helper::changeLayoutSystemActiveState(bool active) { _activeLayout = active; }

// Only the direct children are visited, not deeper descendants.
void Helper::doLayout(Node* rootNode) {
    if (!_activeLayout || !rootNode) {
        return;
    }
    auto& children = rootNode->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) {
        Node* node = children.at(i);
        auto* component = dynamic_cast<LayoutComponent*>(node->getComponent(LayoutComponent::COMPONENT_NAME));
        if (!component || !node->getParent()) {
            continue;
        }
        // Each branch hands the component its own stored value back so that its setter runs again;
        // a relative position from the bottom-left reference point is not re-applied.
        if (component->isUsingPercentPosition()) {
            component->setPercentPosition(component->getPercentPosition());
        } else if (component->getReferencePoint() != LayoutComponent::ReferencePoint::BOTTOM_LEFT) {
            component->setRelativePosition(component->getRelativePosition());
        }
        if (component->isUsingPercentContentSize()) {
            component->setPercentContentSize(component->getPercentContentSize());
        }
    }
}

} // namespace kiln::ui
