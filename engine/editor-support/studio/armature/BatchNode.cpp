/*
 * Groups the render commands of consecutive armature children into shared render groups. `adopt`
 * links each armature child to this node after the base `addChild` has run. `draw` walks the
 * sorted children and opens one group per run of armatures, then closes it at the first other
 * child or after the last child. The group commands belong to this node: the first one is reused
 * every frame, extra ones are created as needed and kept for later frames, and the destructor
 * deletes them all.
 */
#include "editor-support/studio/armature/BatchNode.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "editor-support/studio/armature/Armature.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GroupCommand.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"

namespace kilnstudio {

BatchNode* BatchNode::create() {
    return kiln::createAutoreleased(new (std::nothrow) BatchNode(), [&](BatchNode* batchNode) {
        return batchNode->init();
    });
}

BatchNode::BatchNode() = default;

// Armature children that still point here are unlinked first, so no armature is left holding a
// pointer to the deleted batch node.
BatchNode::~BatchNode() {
    for (kiln::Node* child : _children) {
        if (auto* armature = dynamic_cast<Armature*>(child)) {
            armature->setBatchNode(nullptr);
        }
    }
    delete _groupCommand;
    for (kiln::GroupCommand* command : _extraGroupCommands) {
        delete command;
    }
}

bool BatchNode::init() {
    const bool result = Node::init();
    setGLProgramState(kiln::GLProgramState::getOrCreateWithGLProgramName(
        kiln::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return result;
}

// Only an armature that the base `addChild` actually parented here is linked. Any other child is
// left as it is. The first group command is created as soon as an armature arrives.
void BatchNode::adopt(kiln::Node* child) {
    if (auto* armature = dynamic_cast<Armature*>(child)) {
        if (armature->getParent() != this) {
            return;
        }
        armature->setBatchNode(this);
        if (!_groupCommand) {
            _groupCommand = new kiln::GroupCommand();
        }
    }
}

void BatchNode::addChild(kiln::Node* child, int zOrder, int tag) {
    Node::addChild(child, zOrder, tag);
    adopt(child);
}

void BatchNode::addChild(kiln::Node* child, int zOrder, const std::string& name) {
    Node::addChild(child, zOrder, name);
    adopt(child);
}

void BatchNode::removeChild(kiln::Node* child, bool cleanup) {
    // The link is cleared only if it points at this node, so an armature batched by another node
    // keeps its link.
    if (auto* armature = dynamic_cast<Armature*>(child)) {
        if (armature->getBatchNode() == this) {
            armature->setBatchNode(nullptr);
        }
    }
    Node::removeChild(child, cleanup);
}

void BatchNode::visit(kiln::Renderer* renderer, const kiln::Mat4& parentTransform, uint32_t parentFlags) {
    // Children are reached only through `draw` below, never through the base `Node::visit`.
    if (!_visible || !isVisitableByVisitingCamera()) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    kiln::RenderServices* director = kiln::RenderServices::get();
    director->pushMatrix(kiln::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(kiln::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    sortAllChildren();
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(kiln::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void BatchNode::draw(kiln::Renderer* renderer, const kiln::Mat4& transform, uint32_t flags) {
    // The count is reset every frame so that command numbering starts again. For children [A1, A2,
    // S, A3], where A is an armature and S is not: a group opens before A1, closes at S, a second
    // opens before A3 and is closed after the loop, leaving `_groupsThisFrame` at 2.
    _groupsThisFrame = 0;
    bool groupOpen = false;
    for (ssize_t i = 0; i < _children.size(); ++i) {
        kiln::Node* child = _children.at(i);
        if (dynamic_cast<Armature*>(child)) {
            if (!groupOpen) {
                generateGroupCommand();
                groupOpen = true;
            }
        } else if (groupOpen) {
            kiln::RenderServices::get()->getRenderer()->popGroup();
            groupOpen = false;
        }
        child->visit(renderer, transform, flags);
    }
    if (groupOpen) {
        kiln::RenderServices::get()->getRenderer()->popGroup();
    }
}

// The first group of a frame uses `_groupCommand`, and group n (n ≥ 2) uses
// `_extraGroupCommands[n-2]`. For the third group, `_groupsThisFrame` is 2, the vector is grown to
// size 2, and index 1 is taken.
void BatchNode::generateGroupCommand() {
    kiln::Renderer* renderer = kiln::RenderServices::get()->getRenderer();
    kiln::GroupCommand* command = nullptr;
    if (_groupsThisFrame == 0) {
        if (!_groupCommand) {
            _groupCommand = new kiln::GroupCommand();
        }
        command = _groupCommand;
    } else {
        while (_extraGroupCommands.size() < _groupsThisFrame) {
            _extraGroupCommands.push_back(new kiln::GroupCommand());
        }
        command = _extraGroupCommands[_groupsThisFrame - 1];
    }
    ++_groupsThisFrame;
    // After `pushGroup`, the renderer routes the commands that follow into this group's queue
    // until `draw` calls `popGroup`.
    command->init(_globalZOrder);
    renderer->addCommand(command);
    renderer->pushGroup(command->getRenderQueueID());
}

} // namespace kilnstudio
