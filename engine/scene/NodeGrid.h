#pragma once

#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "scene/Node.h"

namespace kiln {

class GridBase;

// Draws its target and children into a grid's texture and shows them through
// the grid's mesh while the grid is active; draws them normally otherwise.
class NodeGrid : public Node {
public:
    static NodeGrid* create();

    GridBase* getGrid() { return _nodeGrid; }
    const GridBase* getGrid() const { return _nodeGrid; }
    void setGrid(GridBase* grid);

    Node* getTarget() const { return _gridTarget; }
    void setTarget(Node* target);

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

protected:
    NodeGrid() = default;
    ~NodeGrid() override;

    void onGridBeginDraw();
    void onGridEndDraw();

    Node* _gridTarget = nullptr;
    GridBase* _nodeGrid = nullptr;
    GroupCommand _groupCommand;
    CustomCommand _gridBeginCommand;
    CustomCommand _gridEndCommand;
};

}  // namespace kiln
