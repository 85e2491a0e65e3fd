#pragma once

#include <string>
#include <vector>

#include "3d/Bone3D.h"
#include "3d/Bundle3DData.h"
#include "core/Ref.h"
#include "core/Vector.h"

namespace kiln {

// The bone hierarchy of one 3D sprite. Bones are listed each after all of
// its descendants (post-order of the skeleton records).
class Skeleton3D : public Ref {
public:
    static Skeleton3D* create(const std::vector<NodeData*>& skeletondata);

    ssize_t getBoneCount() const { return _bones.size(); }
    Bone3D* getBoneByIndex(unsigned int index) const;
    Bone3D* getBoneByName(const std::string& id) const;
    ssize_t getRootCount() const { return _rootBones.size(); }
    Bone3D* getRootBone(int index) const;
    int getBoneIndex(Bone3D* bone) const;
    // Blends the frame's animation values and recomputes every world matrix.
    void updateBoneMatrix();

protected:
    Skeleton3D() = default;
    ~Skeleton3D() override;

    void removeAllBones();
    Bone3D* createBone3D(const NodeData& nodedata);

    Vector<Bone3D*> _bones;
    Vector<Bone3D*> _rootBones;
};

} // namespace kiln
