#pragma once

#include "scene/Node.h"

namespace kiln {

class Bone3D;

// A child of a 3D sprite that follows one bone: what is added under it moves
// with the bone.
class AttachNode : public Node {
public:
    static AttachNode* create(Bone3D* attachBone);

    Bone3D* getAttachBone() const { return _attachBone; }

    Mat4 getWorldToNodeTransform() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    AttachNode() = default;
    ~AttachNode() override;

    // Retained, so that a node kept after its sprite let go of the skeleton
    // never follows a freed bone.
    Bone3D* _attachBone = nullptr;
};

} // namespace kiln
