#pragma once

#include <string>
#include <vector>

#include "core/Ref.h"
#include "core/Vector.h"
#include "core/math/Mat4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vec3.h"

namespace kiln {

// One bone of a skeleton: its initial pose, local and world matrices, and
// the animation values handed to it during a frame.
class Bone3D : public Ref {
public:
    struct BoneBlendState {
        Vec3 localTranslate;
        Quaternion localRot;
        Vec3 localScale = Vec3::ONE;
        float weight = 1.0f;
        void* tag = nullptr;
    };

    static Bone3D* create(const std::string& id);

    const std::string& getName() const { return _name; }
    void setOriPose(const Mat4& m) { _oriPose = m; }
    const Mat4& getOriPose() const { return _oriPose; }
    void resetPose();

    // Any channel may be null: no value for it. Values with the same tag
    // replace each other within a frame.
    void setAnimationValue(float* trans, float* rot, float* scale, void* tag = nullptr,
                           float weight = 1.0f);
    void clearBoneBlendState() { _blendStates.clear(); }
    size_t getBlendStateCount() const { return _blendStates.size(); }

    void setWorldMatDirty(bool dirty = true);
    void updateWorldMat();
    const Mat4& getWorldMat();

    Bone3D* getParentBone() const { return _parent; }
    ssize_t getChildBoneCount() const { return _children.size(); }
    Bone3D* getChildBoneByIndex(int index) const;
    void addChildBone(Bone3D* bone);
    void removeChildBoneByIndex(int index);
    void removeChildBone(Bone3D* bone);
    void removeAllChildBone();

    const Mat4& getLocalMat() const { return _local; }

protected:
    explicit Bone3D(const std::string& id);
    ~Bone3D() override;

    void updateLocalMat();

    friend class Skeleton3D;

    std::string _name;
    Mat4 _oriPose;
    Bone3D* _parent = nullptr;
    Vector<Bone3D*> _children;
    bool _worldDirty = true;
    Mat4 _world;
    Mat4 _local;
    std::vector<BoneBlendState> _blendStates;
};

} // namespace kiln
