/*
 * Maps a mesh's bone names to a skeleton's bones and builds the matrix palette for skinning.
 * create looks up each name once and retains the skeleton and each bone it finds. A missing name
 * keeps a null entry, so index i lines up in _skinBones and _invBindPoses. getMatrixPalette
 * rewrites three Vec4 per bone on each call, from the bone's world matrix times its inverse bind
 * pose. The destructor releases the bones and then the skeleton.
 */
#include "3d/MeshSkin.h"

#include <algorithm>
#include <new>

#include "3d/Bone3D.h"
#include "3d/Skeleton3D.h"
#include "core/Log.h"

namespace kiln {

MeshSkin* MeshSkin::create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                           const std::vector<Mat4>& invBindPose) {
    // Too many names are rejected before anything is allocated or retained.
    if (boneNames.size() > static_cast<size_t>(kMaxBones)) {
        log("MeshSkin: %zu bones, more than the %d the skinning programs hold", boneNames.size(),
            kMaxBones);
        return nullptr;
    }
    auto* skin = new (std::nothrow) MeshSkin();
    if (!skin) {
        return nullptr;
    }
    skin->_skeleton = skeleton;
    KILN_SAFE_RETAIN(skeleton);
    for (const std::string& name : boneNames) {
        Bone3D* bone = skeleton ? skeleton->getBoneByName(name) : nullptr;
        if (!bone) {
            log("MeshSkin: no bone '%s'; it stays at rest", name.c_str());
        }
        KILN_SAFE_RETAIN(bone);
        skin->_skinBones.push_back(bone);
    }
    skin->_invBindPoses = invBindPose;
    // Extra poses are dropped and missing ones are default-constructed, so there is exactly one
    // pose per name.
    skin->_invBindPoses.resize(boneNames.size());
    skin->autorelease();
    return skin;
}

MeshSkin::~MeshSkin() {
    removeAllBones();
    KILN_SAFE_RELEASE(_skeleton);
}

void MeshSkin::removeAllBones() {
    for (Bone3D* bone : _skinBones) {
        KILN_SAFE_RELEASE(bone);
    }
    _skinBones.clear();
    // After this the bone list is empty, so the next getMatrixPalette sizes the palette to zero
    // and returns null.
    _matrixPalette.clear();
    _matrixPalette.shrink_to_fit();
}

Bone3D* MeshSkin::getBoneByIndex(unsigned int index) const {
    return index < _skinBones.size() ? _skinBones[index] : nullptr;
}

Bone3D* MeshSkin::getBoneByName(const std::string& id) const {
    for (Bone3D* bone : _skinBones) {
        if (bone && bone->getName() == id) {
            return bone;
        }
    }
    return nullptr;
}

int MeshSkin::getBoneIndex(Bone3D* bone) const {
    if (!bone) {
        return -1;
    }
    auto it = std::find(_skinBones.begin(), _skinBones.end(), bone);
    return it == _skinBones.end() ? -1 : static_cast<int>(it - _skinBones.begin());
}

const Mat4& MeshSkin::getInvBindPose(const Bone3D* bone) {
    for (size_t i = 0; i < _skinBones.size(); ++i) {
        // A null bone never matches, even though null entries exist in the list.
        if (bone && _skinBones[i] == bone) {
            return _invBindPoses[i];
        }
    }
    // An unknown bone gets one shared, default-constructed Mat4.
    static const Mat4 identity;
    return identity;
}

Bone3D* MeshSkin::getRootBone() const {
    Bone3D* bone = _skinBones.empty() ? nullptr : _skinBones[0];
    // The walk climbs while the parent is also in this skin. With skin bones [hand, arm], where
    // hand's parent is arm and arm's parent is outside the skin, the result is arm.
    while (bone && bone->getParentBone() &&
           std::find(_skinBones.begin(), _skinBones.end(), bone->getParentBone()) !=
               _skinBones.end()) {
        bone = bone->getParentBone();
    }
    return bone;
}

const Vec4* MeshSkin::getMatrixPalette() {
    // The palette is sized only when empty, so its size stays fixed after the first call until
    // removeAllBones.
    if (_matrixPalette.empty()) {
        _matrixPalette.resize(_skinBones.size() * 3);
    }
    for (size_t i = 0; i < _skinBones.size(); ++i) {
        // A missing bone contributes a default-constructed Mat4.
        const Mat4 t = _skinBones[i] ? _skinBones[i]->getWorldMat() * _invBindPoses[i] : Mat4();
        const float* m = t.m;
        // Each Vec4 takes every fourth element, starting at 0, 1 and 2, so elements 3, 7, 11 and
        // 15 are not stored. Bone 2, for example, fills entries 6 to 8.
        _matrixPalette[i * 3] = Vec4(m[0], m[4], m[8], m[12]);
        _matrixPalette[i * 3 + 1] = Vec4(m[1], m[5], m[9], m[13]);
        _matrixPalette[i * 3 + 2] = Vec4(m[2], m[6], m[10], m[14]);
    }
    // With no bones the palette is empty and null is returned.
    return _matrixPalette.empty() ? nullptr : _matrixPalette.data();
}

} // namespace kiln
