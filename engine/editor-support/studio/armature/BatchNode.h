#pragma once

#include <string>
#include <vector>

#include "scene/Node.h"

namespace kiln {
class GroupCommand;
}

namespace kilnstudio {

// Collects the render commands of each run of consecutive armature children
// into one render group.
class BatchNode : public kiln::Node {
public:
    static BatchNode* create();

    BatchNode();
    ~BatchNode() override;

    bool init() override;
    using kiln::Node::addChild;
    void addChild(kiln::Node* child, int zOrder, int tag) override;
    void addChild(kiln::Node* child, int zOrder, const std::string& name) override;
    void removeChild(kiln::Node* child, bool cleanup) override;
    void visit(kiln::Renderer* renderer, const kiln::Mat4& parentTransform,
               uint32_t parentFlags) override;
    using kiln::Node::visit;
    void draw(kiln::Renderer* renderer, const kiln::Mat4& transform, uint32_t flags) override;
    using kiln::Node::draw;

protected:
    // Opens the next group of this frame.
    void generateGroupCommand();
    void adopt(kiln::Node* child);

    // One group command per run of armatures in a frame: a command added
    // twice in one frame would draw only its last queue.
    kiln::GroupCommand* _groupCommand = nullptr;
    std::vector<kiln::GroupCommand*> _extraGroupCommands;
    size_t _groupsThisFrame = 0;
};

} // namespace kilnstudio
