#pragma once

#include <GLES2/gl2.h>

#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "scene/Node.h"

namespace kiln {

// Draws its children only where a stencil tree covers the screen (or, inverted,
// only where it does not). Each clipping node owns one bit of the stencil
// buffer; nested clipping nodes use the next bits outwards-in, and a pixel is
// drawn only where the bits of every enclosing clipping node are set.
class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    bool init() override;
    virtual bool init(Node* stencil);
    // True when there is at least one (ordinary) child: without one nothing is drawn.
    virtual bool hasContent() const;

    // Neither enters the new stencil nor exits the old one.
    void setStencil(Node* stencil);
    Node* getStencil() const { return _stencil; }
    // Stencil pixels count only where their alpha is above the threshold (below 1).
    void setAlphaThreshold(GLfloat alphaThreshold) { _alphaThreshold = alphaThreshold; }
    GLfloat getAlphaThreshold() const { return _alphaThreshold; }
    void setInverted(bool inverted) { _inverted = inverted; }
    bool isInverted() const { return _inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // The stencil bit count read by the first initialisation (-1 until known).
    static GLint getStencilBits();

protected:
    ClippingNode();
    ~ClippingNode() override;

    // Render-time steps, in queue order around the stencil and the children.
    void onBeforeVisit();
    void onAfterDrawStencil();
    void onAfterVisit();
    void drawFullScreenQuadClearStencil();
    // The children, as Node::visit walks them.
    void visitChildren(Renderer* renderer, uint32_t flags);

    Node* _stencil = nullptr;
    GLfloat _alphaThreshold = 0.0f;
    bool _inverted = false;

    GLboolean _currentStencilEnabled = GL_FALSE;
    GLuint _currentStencilWriteMask = ~0u;
    GLenum _currentStencilFunc = GL_ALWAYS;
    GLint _currentStencilRef = 0;
    GLuint _currentStencilValueMask = ~0u;
    GLenum _currentStencilFail = GL_KEEP;
    GLenum _currentStencilPassDepthFail = GL_KEEP;
    GLenum _currentStencilPassDepthPass = GL_KEEP;
    GLboolean _currentDepthWriteMask = GL_TRUE;
    GLboolean _currentAlphaTestEnabled = GL_FALSE;
    GLenum _currentAlphaTestFunc = GL_ALWAYS;
    GLclampf _currentAlphaTestRef = 1.0f;
    GLint _maskLayerLe = 0;
    // False while this node is nested deeper than the stencil buffer has bits:
    // it then hides its stencil and leaves its children to the enclosing clip.
    bool _clippingActive = false;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmd;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmd;
};

} // namespace kiln
