#pragma once

#include <GLES2/gl2.h>

#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "scene/Node.h"
#include "scene/StencilClip.h"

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
    // The children, as Node::visit walks them.
    void visitChildren(Renderer* renderer, uint32_t flags);

    Node* _stencil = nullptr;
    GLfloat _alphaThreshold = 0.0f;
    bool _inverted = false;

    StencilClip _stencilClip;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmd;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmd;
};

} // namespace kiln
