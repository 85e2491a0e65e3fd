#pragma once

#include "scene/Node.h"

namespace kiln {

// A node with a second, private list of children. Composite display objects
// keep their own parts there, so the ordinary child operations (addChild,
// getChildByTag, removeAllChildren, enumerateChildren) only ever see the
// user's content. Protected children are full children otherwise: this node is
// their parent, they enter, exit and clean up with it, follow its colour and
// opacity, and are drawn in its visit.
class ProtectedNode : public Node {
public:
    static ProtectedNode* create();

    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    // Rejects (with a log line) a null child or one that already has a parent.
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    virtual Node* getProtectedChildByTag(int tag);
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    virtual void sortAllProtectedChildren();

    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

protected:
    ProtectedNode();
    ~ProtectedNode() override;

    void detachProtectedChild(Node* child, bool cleanup);
    // A protected child has left this node, by this node's own code or a
    // script's removeProtectedChild, and is no longer in the list. A node that
    // keeps pointers to its parts forgets that one here (or puts a fresh part
    // in its place), so that it never uses a part it no longer holds.
    virtual void onProtectedChildRemoved(Node* /*child*/) {}

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
};

} // namespace kiln
