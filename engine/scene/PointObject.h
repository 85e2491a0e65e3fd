#pragma once

#include "core/Ref.h"
#include "core/math/Vec2.h"

namespace kiln {

class Node;

// Ties a parallax child to the share of its parent's movement it follows and
// to its position when the parent sits at the origin.
class PointObject : public Ref {
public:
    static PointObject* create(const Vec2& ratio, const Vec2& offset);
    bool initWithPoint(const Vec2& ratio, const Vec2& offset);

    const Vec2& getRatio() const { return _ratio; }
    void setRatio(const Vec2& ratio) { _ratio = ratio; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    // Not retained: the parallax node's child list owns the child.
    Node* getChild() const { return _child; }
    void setChild(Node* child) { _child = child; }

    PointObject() = default;
    ~PointObject() override = default;

private:
    Vec2 _ratio;
    Vec2 _offset;
    Node* _child = nullptr;
};

}  // namespace kiln
