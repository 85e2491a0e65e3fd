#pragma once

#include <string>

#include "scene/Node.h"

namespace kiln {

struct ccArray;

// Moves each child by its own share of the node's absolute movement, so that
// layers at different ratios suggest depth.
class ParallaxNode : public Node {
public:
    static ParallaxNode* create();

    // The only way to add a child: with its ratio and offset.
    virtual void addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset);

    // A child without ratio and offset is not added at all.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using Node::addChild;

    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    ccArray* getParallaxArray() { return _parallaxArray; }
    const ccArray* getParallaxArray() const { return _parallaxArray; }
    void setParallaxArray(ccArray* parallaxArray) { _parallaxArray = parallaxArray; }

    // The node's position plus its ancestors' positions (no scale or rotation).
    Vec2 absolutePosition() const;

protected:
    ParallaxNode();
    ~ParallaxNode() override;

    Vec2 _lastPosition;
    ccArray* _parallaxArray = nullptr;
};

}  // namespace kiln
