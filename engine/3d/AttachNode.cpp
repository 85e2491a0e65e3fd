/*
 * Makes a node that places its children relative to one bone. It does this by putting the bone's
 * world matrix between the parent's transform and the node's own local transform, both when
 * drawing and when mapping world points into the node. Without a bone, the identity matrix takes
 * its place.
 */
#include "3d/AttachNode.h"

#include <new>

#include "3d/Bone3D.h"
#include "core/CreateAutoreleased.h"

namespace kiln {

AttachNode* AttachNode::create(Bone3D* attachBone) {
    return createAutoreleased(new (std::nothrow) AttachNode(), [&](AttachNode* node) {
        if (!node->init()) {
            return false;
        }
        node->_attachBone = attachBone;
        // Held until the destructor releases it; a null bone is allowed and acts as the identity.
        KILN_SAFE_RETAIN(attachBone);
        return true;
    });
}

AttachNode::~AttachNode() { KILN_SAFE_RELEASE(_attachBone); }

Mat4 AttachNode::getWorldToNodeTransform() const {
    const Mat4 bone = _attachBone ? _attachBone->getWorldMat() : Mat4();
    const Mat4& local = getNodeToParentTransform();
    if (const Node* parent = getParent()) {
        // The order is parent, then bone, then local: the bone's pose applies outside the node's
        // own position, rotation and scale.
        return parent->getWorldToNodeTransform() * bone * local;
    }
    return bone * local;
}

void AttachNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t /*parentFlags*/) {
    const Mat4 bone = _attachBone ? _attachBone->getWorldMat() : Mat4();
    // Bones move without marking anything dirty: recompute the subtree each frame.
    Node::visit(renderer, parentTransform * bone, FLAGS_DIRTY_MASK);
}

} // namespace kiln
