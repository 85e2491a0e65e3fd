#pragma once

#include "core/Geometry.h"
#include "scene/Component.h"

namespace kiln::ui {

// Keeps its owner's position as a percentage of the parent's size or as an
// offset from one of the parent's corners, and its size as a percentage of
// the parent's size; Helper::doLayout re-applies these rules.
class LayoutComponent : public Component {
public:
    enum class ReferencePoint { BOTTOM_LEFT = 0, TOP_LEFT, BOTTOM_RIGHT, TOP_RIGHT };

    // The component name a node carries it under.
    static const char* const COMPONENT_NAME;

    static LayoutComponent* create();
    bool init() override;

    const Vec2& getPercentContentSize() const { return _percentContentSize; }
    void setPercentContentSize(const Vec2& percent);
    bool isUsingPercentContentSize() const { return _usingPercentContentSize; }
    void setUsingPercentContentSize(bool flag) { _usingPercentContentSize = flag; }
    const Vec2& getPercentPosition() const { return _percentPosition; }
    void setPercentPosition(const Vec2& percent);
    bool isUsingPercentPosition() const { return _usingPercentPosition; }
    void setUsingPercentPosition(bool flag) { _usingPercentPosition = flag; }
    const Vec2& getRelativePosition() const { return _relativePosition; }
    void setRelativePosition(const Vec2& position);
    ReferencePoint getReferencePoint() const { return _referencePoint; }
    void setReferencePoint(ReferencePoint point) { _referencePoint = point; }
    bool isActive() const { return _actived; }
    void setActive(bool active) { _actived = active; }

    Vec2 converPointWithReferencePointAndSize(const Vec2& point, const Size& size) const;

protected:
    LayoutComponent() = default;

    Vec2 _percentContentSize;
    bool _usingPercentContentSize = false;
    ReferencePoint _referencePoint = ReferencePoint::BOTTOM_LEFT;
    Vec2 _relativePosition;
    Vec2 _percentPosition;
    bool _usingPercentPosition = false;
    bool _actived = true;
};

} // namespace kiln::ui
