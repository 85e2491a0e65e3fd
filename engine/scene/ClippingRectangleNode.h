#pragma once

#include "core/Geometry.h"
#include "renderer/CustomCommand.h"
#include "scene/Node.h"

namespace kiln {

// Clips its children to an axis-aligned rectangle (in this node's space) with
// the GL scissor test, intersected with every enclosing enabled one.
class ClippingRectangleNode : public Node {
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    const Rect& getClippingRegion() const { return _clippingRegion; }
    void setClippingRegion(const Rect& clippingRegion) { _clippingRegion = clippingRegion; }
    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // The scissor rectangle in world points that this node applies.
    Rect computeScissorRect() const;

protected:
    ClippingRectangleNode();
    ~ClippingRectangleNode() override;

    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    // r1 and r2 in world space; the result's origin in this node's space.
    Rect intersectionRect(const Rect& r1, const Rect& r2) const;

    Rect _clippingRegion;
    bool _clippingEnabled = true;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;
};

} // namespace kiln
