/*
 * Keeps an owner node's position and size tied to its parent's content size. Each setter stores
 * its value and applies it at once when the owner has a parent and the component is active.
 * converPointWithReferencePointAndSize turns a corner-relative point into bottom-left coordinates
 * before it is set as the position.
 */
#include "ui/LayoutComponent.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kiln::ui {

const char* const LayoutComponent::COMPONENT_NAME = "__ui_layout";

LayoutComponent* LayoutComponent::create() {
    return createAutoreleased(new (std::nothrow) LayoutComponent(), [&](LayoutComponent* component) {
        return component->init();
    });
}

bool LayoutComponent::init() {
    if (!Component::init()) {
        return false;
    }
    // Each component built through init carries COMPONENT_NAME as its name.
    setName(COMPONENT_NAME);
    return true;
}

// Mirrors the point across the parent's size on the axes the chosen corner flips, so the mapping
// is its own inverse. For example, TOP_LEFT with a height of 400 sends (10, 30) to (10, 370).
Vec2 LayoutComponent::converPointWithReferencePointAndSize(const Vec2& point, const Size& size) const {
    switch (_referencePoint) {
    case ReferencePoint::TOP_LEFT:
        return Vec2(point.x, size.height - point.y);
    case ReferencePoint::BOTTOM_RIGHT:
        return Vec2(size.width - point.x, point.y);
    case ReferencePoint::TOP_RIGHT:
        return Vec2(size.width - point.x, size.height - point.y);
    default:
        return point;
    }
}

void LayoutComponent::setPercentContentSize(const Vec2& percent) {
    _percentContentSize = percent;
    Node* parent = _owner ? _owner->getParent() : nullptr;
    // Applied only when the percent-size flag is also on; the percent is stored either way.
    if (parent && _actived && _usingPercentContentSize) {
        const Size size = parent->getContentSize();
        _owner->setContentSize(Size(size.width * percent.x, size.height * percent.y));
    }
}

void LayoutComponent::setPercentPosition(const Vec2& percent) {
    _percentPosition = percent;
    Node* parent = _owner ? _owner->getParent() : nullptr;
    // Unlike the size setter, this does not check _usingPercentPosition. Example: a parent of 800
    // by 600 and a percent of (0.25, 0.5) give a relative position of (200, 300), placed at (600,
    // 300) under TOP_RIGHT.
    if (parent && _actived) {
        const Size size = parent->getContentSize();
        _relativePosition = Vec2(size.width * percent.x, size.height * percent.y);
        _owner->setPosition(converPointWithReferencePointAndSize(_relativePosition, size));
    }
}

void LayoutComponent::setRelativePosition(const Vec2& position) {
    _relativePosition = position;
    Node* parent = _owner ? _owner->getParent() : nullptr;
    if (parent && _actived) {
        const Size size = parent->getContentSize();
        _owner->setPosition(converPointWithReferencePointAndSize(_relativePosition, size));
        // A parent with a zero dimension leaves the percent at zero instead of dividing by zero.
        if (size.width != 0.0f && size.height != 0.0f) {
            _percentPosition = Vec2(_relativePosition.x / size.width, _relativePosition.y / size.height);
        } else {
            _percentPosition = Vec2::ZERO;
        }
    }
}

} // namespace kiln::ui
