/*
 * Builds a bone tree for each root record of the skeleton data and keeps two lists: every bone,
 * with children added before their parent, and the roots. Lookups go by index, name or bone.
 * Updating walks from the roots down. The bones are unlinked when the skeleton is destroyed.
 */
#include "3d/Skeleton3D.h"

#include <new>

namespace kiln {

Skeleton3D* Skeleton3D::create(const std::vector<NodeData*>& skeletondata) {
    auto* skeleton = new (std::nothrow) Skeleton3D();
    if (!skeleton) {
        return nullptr;
    }
    // Null records are skipped, and a root whose bone cannot be created is left out, so the root
    // count can be lower than the record count.
    for (const NodeData* node : skeletondata) {
        if (!node) {
            continue;
        }
        if (Bone3D* root = skeleton->createBone3D(*node)) {
            root->resetPose();
            skeleton->_rootBones.pushBack(root);
        }
    }
    // The caller gets an autoreleased object and must retain it to keep it.
    skeleton->autorelease();
    return skeleton;
}

Skeleton3D::~Skeleton3D() { removeAllBones(); }

void Skeleton3D::removeAllBones() {
    // Child lists retain their children: unlinking them frees the trees.
    for (Bone3D* bone : _bones) {
        bone->removeAllChildBone();
    }
    _bones.clear();
    _rootBones.clear();
}

// Recurses depth-first and pushes each bone only after all its children. For a root R with
// children A and B, `_bones` gets A, B, R.
Bone3D* Skeleton3D::createBone3D(const NodeData& nodedata) {
    Bone3D* bone = Bone3D::create(nodedata.id);
    if (!bone) {
        return nullptr;
    }
    for (const NodeData* child : nodedata.children) {
        if (!child) {
            continue;
        }
        if (Bone3D* childBone = createBone3D(*child)) {
            bone->addChildBone(childBone);
            childBone->_parent = bone;
        }
    }
    _bones.pushBack(bone);
    bone->setOriPose(nodedata.transform);
    return bone;
}

Bone3D* Skeleton3D::getBoneByIndex(unsigned int index) const {
    if (index >= static_cast<unsigned int>(_bones.size())) {
        return nullptr;
    }
    // The bounds check above keeps `at` in range; any larger index gives null.
    return _bones.at(static_cast<ssize_t>(index));
}

Bone3D* Skeleton3D::getBoneByName(const std::string& id) const {
    for (Bone3D* bone : _bones) {
        if (bone->getName() == id) {
            return bone;
        }
    }
    return nullptr;
}

Bone3D* Skeleton3D::getRootBone(int index) const {
    if (index < 0 || index >= _rootBones.size()) {
        return nullptr;
    }
    return _rootBones.at(index);
}

int Skeleton3D::getBoneIndex(Bone3D* bone) const {
    const ssize_t index = _bones.getIndex(bone);
    // A bone that is not in this skeleton gives -1.
    return index < 0 ? -1 : static_cast<int>(index);
}

void Skeleton3D::updateBoneMatrix() {
    for (Bone3D* root : _rootBones) {
        // Each root is flagged dirty before its update, so every call recomputes from every root.
        root->setWorldMatDirty(true);
        root->updateWorldMat();
    }
}

} // namespace kiln
