/*
 * Clips a node's children to the shape of a stencil node. At visit time everything is wrapped in a
 * group command that keeps this order: a command that starts the stencil mask, the stencil's
 * draws, a command that switches to content, the children and this node's own draw, and a command
 * that ends clipping. Those three callbacks drive the StencilClip member. The stencil is held but
 * is not a child, so the life-cycle overrides forward events to it by hand: it enters after this
 * node and exits before it. An alpha threshold below 1 swaps an alpha-test program into the
 * stencil subtree.
 */
#include "scene/ClippingNode.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/ScriptEngineManager.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "scene/SceneServices.h"

namespace kiln {

namespace {

// Sets the program on the node and every descendant, depth first, so the whole stencil subtree
// draws with it.
void setProgramRecursively(Node* node, GLProgram* program) {
    node->setGLProgram(program);
    for (Node* child : node->getChildren()) {
        setProgramRecursively(child, program);
    }
}

} // namespace

ClippingNode::ClippingNode() = default;

ClippingNode::~ClippingNode() {
    if (_stencil) {
        _stencil->stopAllActions();
        // The stencil is not a child, so its actions are stopped and it is let go here rather than
        // along with the children.
        dropHeld(_stencil);
    }
}

ClippingNode* ClippingNode::create() {
    return createAutoreleased(new (std::nothrow) ClippingNode(),
                              [](ClippingNode* node) { return node->init(); });
}

ClippingNode* ClippingNode::create(Node* stencil) {
    return createAutoreleased(new (std::nothrow) ClippingNode(),
                              [&](ClippingNode* node) { return node->init(stencil); });
}

bool ClippingNode::init() { return init(nullptr); }

bool ClippingNode::init(Node* stencil) {
    setStencil(stencil);
    // A threshold of 1 turns the alpha test off, since visit applies it only below 1.
    _alphaThreshold = 1.0f;
    _inverted = false;
    StencilClip::stencilBits();
    return true;
}

GLint ClippingNode::getStencilBits() { return StencilClip::stencilBits(); }

// Only children count as content, so a node with a stencil but no children draws nothing, not even
// the stencil.
bool ClippingNode::hasContent() const { return !_children.empty(); }

void ClippingNode::setStencil(Node* stencil) {
    // The stencil is walked below this node (entered, exited, visited) but
    // is no child: it may have a parent of its own.
    holdBelow(_stencil, stencil, "ClippingNode::setStencil");
}

// ---------------------------------------------------------------------------
// Life cycle: the stencil runs while the clipping node runs.

void ClippingNode::onEnter() {
    // When a script engine handles the enter event, the native enter is skipped, including the
    // stencil's.
    if (_scriptType == kScriptTypeJavascript && hasScriptEngine() &&
        ScriptEngineManager::sendNodeEventToJSExtended(this, kNodeOnEnter)) {
        return;
    }
    Node::onEnter();
    if (_stencil) {
        _stencil->onEnter();
    }
}

void ClippingNode::onEnterTransitionDidFinish() {
    // Enter events reach this node before the stencil; the exit events below reach the stencil
    // first.
    Node::onEnterTransitionDidFinish();
    if (_stencil) {
        _stencil->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onExitTransitionDidStart() {
    if (_stencil) {
        _stencil->onExitTransitionDidStart();
    }
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (_stencil) {
        _stencil->onExit();
    }
    Node::onExit();
}

// ---------------------------------------------------------------------------
// Visiting

void ClippingNode::visitChildren(Renderer* renderer, uint32_t flags) {
    // Sorting puts children with negative local z before this node's own draw and the rest after
    // it.
    sortAllChildren();
    ssize_t i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0) {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }
    // This node's own draw happens only when the current camera may see it.
    if (isVisitableByVisitingCamera()) {
        draw(renderer, _modelViewTransform, flags);
    }
    for (; i < _children.size(); ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An invisible or childless node queues nothing, so no stencil work happens for it.
    if (!_visible || !hasContent()) {
        return;
    }
    // Without a stencil there is nothing to clip against: the children are
    // drawn as a plain node would draw them, and the stencil buffer is left alone.
    if (!_stencil) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }

    uint32_t flags = processParentFlags(parentTransform, parentFlags);

    SceneServices* director = SceneServices::get();
    // The model-view stack is pushed and loaded for the nodes visited below, and popped at the end
    // to restore the parent's matrix.
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // The whole clipped subtree goes into a queue of its own, so no outside
    // command can be sorted between the stencil and the content.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmd.init(_globalZOrder);
    // The callbacks capture this, so the node must stay alive until the queued commands have run.
    _beforeVisitCmd.func = [this]() { onBeforeVisit(); };
    renderer->addCommand(&_beforeVisitCmd);

    if (_alphaThreshold < 1.0f) {
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
        if (program) {
            GLint alphaValueLocation =
                glGetUniformLocation(program->getProgram(), GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
            program->use();
            // The uniform is set now, at visit time, on the program shared through the cache, not
            // inside a queued command.
            program->setUniformLocationWith1f(alphaValueLocation, _alphaThreshold);
            // The stencil keeps this program from now on.
            setProgramRecursively(_stencil, program);
        }
    }
    // The stencil's commands land between the mask start and the switch to content.
    _stencil->visit(renderer, _modelViewTransform, flags);

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [this]() { onAfterDrawStencil(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    // Children are queued after the switch to content, so they are drawn against the mask.
    visitChildren(renderer, flags);

    _afterVisitCmd.init(_globalZOrder);
    _afterVisitCmd.func = [this]() { onAfterVisit(); };
    renderer->addCommand(&_afterVisitCmd);

    // The group and the matrix are popped in the reverse of the order they were pushed.
    renderer->popGroup();
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// ---------------------------------------------------------------------------
// Render time

void ClippingNode::onBeforeVisit() { _stencilClip.beginMask(_inverted, "ClippingNode"); }

// Switches StencilClip from writing the mask to drawing content against it.
void ClippingNode::onAfterDrawStencil() { _stencilClip.beginContent(); }

// Ends clipping after the children; the three callbacks must run in the order visit queued them.
void ClippingNode::onAfterVisit() { _stencilClip.end(); }

} // namespace kiln
