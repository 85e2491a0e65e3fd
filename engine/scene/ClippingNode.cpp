#include "scene/ClippingNode.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/ScriptEngineManager.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scene/SceneServices.h"

namespace kiln {

namespace {

// Stencil bits of the GL context, read by the first initialisation.
GLint g_sStencilBits = -1;
// The stencil bit of the clipping node whose commands are running; -1 outside.
GLint s_layer = -1;

void readStencilBits() {
    if (g_sStencilBits > 0) {
        return;
    }
    GLint bits = -1;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    // Without a current context nothing is written; try again later.
    if (bits > 0) {
        g_sStencilBits = bits;
    }
}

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
        _stencil->release();
        _stencil = nullptr;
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
    KILN_SAFE_RETAIN(stencil);
    KILN_SAFE_RELEASE(_stencil);
    _stencil = stencil;
    _alphaThreshold = 1.0f;
    _inverted = false;
    readStencilBits();
    return true;
}

GLint ClippingNode::getStencilBits() { return g_sStencilBits; }

bool ClippingNode::hasContent() const { return !_children.empty(); }

void ClippingNode::setStencil(Node* stencil) {
    KILN_SAFE_RETAIN(stencil);
    KILN_SAFE_RELEASE(_stencil);
    _stencil = stencil;
}

// ---------------------------------------------------------------------------
// Life cycle: the stencil runs while the clipping node runs.

void ClippingNode::onEnter() {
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
    sortAllChildren();
    ssize_t i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0) {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (isVisitableByVisitingCamera()) {
        draw(renderer, _modelViewTransform, flags);
    }
    for (; i < _children.size(); ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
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
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // The whole clipped subtree goes into a queue of its own, so no outside
    // command can be sorted between the stencil and the content.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmd.init(_globalZOrder);
    _beforeVisitCmd.func = [this]() { onBeforeVisit(); };
    renderer->addCommand(&_beforeVisitCmd);

    if (_alphaThreshold < 1.0f) {
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
        if (program) {
            GLint alphaValueLocation =
                glGetUniformLocation(program->getProgram(), GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
            program->use();
            program->setUniformLocationWith1f(alphaValueLocation, _alphaThreshold);
            // The stencil keeps this program from now on.
            setProgramRecursively(_stencil, program);
        }
    }
    _stencil->visit(renderer, _modelViewTransform, flags);

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [this]() { onAfterDrawStencil(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    visitChildren(renderer, flags);

    _afterVisitCmd.init(_globalZOrder);
    _afterVisitCmd.func = [this]() { onAfterVisit(); };
    renderer->addCommand(&_afterVisitCmd);

    renderer->popGroup();
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// ---------------------------------------------------------------------------
// Render time

void ClippingNode::onBeforeVisit() {
    ++s_layer;
    readStencilBits();

    _currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST);
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    _currentStencilWriteMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    _currentStencilFunc = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_REF, &_currentStencilRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    _currentStencilValueMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    _currentStencilFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    _currentStencilPassDepthFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    _currentStencilPassDepthPass = static_cast<GLenum>(value);

    glEnable(GL_STENCIL_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);
    glDepthMask(GL_FALSE);

    _clippingActive = g_sStencilBits <= 0 || s_layer < g_sStencilBits;
    if (!_clippingActive) {
        // No bit left: the stencil must still draw nothing, and the children
        // stay clipped by the enclosing nodes only.
        static bool s_warned = false;  // once, not every frame
        if (!s_warned) {
            s_warned = true;
            log("ClippingNode: nesting deeper than the %d stencil bits; the deeper levels do not clip",
                static_cast<int>(g_sStencilBits));
        }
        glStencilMask(0);
        glStencilFunc(GL_NEVER, 0, 0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        return;
    }

    const GLint maskLayer = 1 << s_layer;
    _maskLayerLe = maskLayer | (maskLayer - 1);
    glStencilMask(static_cast<GLuint>(maskLayer));

    // Clear this node's bit (inverted: set it) over the whole screen.
    glStencilFunc(GL_NEVER, maskLayer, static_cast<GLuint>(maskLayer));
    glStencilOp(_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();

    // Every stencil pixel sets (inverted: clears) the bit and colours nothing.
    glStencilFunc(GL_NEVER, maskLayer, static_cast<GLuint>(maskLayer));
    glStencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void ClippingNode::onAfterDrawStencil() {
    glDepthMask(_currentDepthWriteMask);
    if (!_clippingActive) {
        glStencilMask(_currentStencilWriteMask);
        glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
        glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
        return;
    }
    glStencilFunc(GL_EQUAL, _maskLayerLe, static_cast<GLuint>(_maskLayerLe));
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void ClippingNode::onAfterVisit() {
    glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
    glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
    glStencilMask(_currentStencilWriteMask);
    if (!_currentStencilEnabled) {
        glDisable(GL_STENCIL_TEST);
    }
    --s_layer;
}

void ClippingNode::drawFullScreenQuadClearStencil() {
    SceneServices* director = SceneServices::get();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (program) {
        GLint colorLocation = glGetUniformLocation(program->getProgram(), "u_color");
        program->use();
        program->setUniformsForBuiltins();
        program->setUniformLocationWith4f(colorLocation, 1.0f, 1.0f, 1.0f, 1.0f);

        static const GLfloat vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        GL::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);

        if (Renderer* renderer = director->getRenderer()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(4);
        }
    }

    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

} // namespace kiln
