#pragma once

#include <string>
#include <vector>

#include "core/Ref.h"
#include "core/math/Mat4.h"
#include "core/math/Vec4.h"

namespace kiln {

class Bone3D;
class Skeleton3D;

// Binds a skinned mesh to skeleton bones and builds the palette (three rows
// per bone) that the skinning programs read.
class MeshSkin : public Ref {
public:
    // The built-in skinning programs hold this many bones.
    static constexpr int kMaxBones = 60;

    // Null (with a log line) for more bones than the programs hold. A name
    // the skeleton lacks keeps its slot and contributes the identity.
    static MeshSkin* create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                            const std::vector<Mat4>& invBindPose);

    ssize_t getBoneCount() const { return static_cast<ssize_t>(_skinBones.size()); }
    Bone3D* getBoneByIndex(unsigned int index) const;
    Bone3D* getBoneByName(const std::string& id) const;
    int getBoneIndex(Bone3D* bone) const;
    const Mat4& getInvBindPose(const Bone3D* bone);

    const Vec4* getMatrixPalette();
    ssize_t getMatrixPaletteSize() const { return static_cast<ssize_t>(_skinBones.size()) * 3; }
    // The first skin bone's topmost ancestor within the skin.
    Bone3D* getRootBone() const;
    void removeAllBones();

protected:
    MeshSkin() = default;
    ~MeshSkin() override;

    std::vector<Bone3D*> _skinBones;  // retained; null for a missing bone
    std::vector<Mat4> _invBindPoses;
    Skeleton3D* _skeleton = nullptr;
    std::vector<Vec4> _matrixPalette;
};

} // namespace kiln
