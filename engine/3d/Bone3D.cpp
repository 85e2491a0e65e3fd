/*
 * Holds one skeleton bone and turns the animation values gathered during a frame into its local
 * matrix, then into a world matrix by chaining parents. Callers hand values in with
 * setAnimationValue, mark bones with setWorldMatDirty, then call updateWorldMat or getWorldMat.
 * The next local update consumes the blend list, so values must be handed in again each frame.
 * Child links are kept in _children, and removals clear a child's _parent only when it points back
 * to this bone.
 */
#include "3d/Bone3D.h"

#include <new>

namespace kiln {

Bone3D* Bone3D::create(const std::string& id) {
    auto* bone = new (std::nothrow) Bone3D(id);
    if (bone) {
        bone->autorelease();
    }
    return bone;
}

Bone3D::Bone3D(const std::string& id) : _name(id) {}

// Clears the children's back links so none keeps pointing at this freed bone.
Bone3D::~Bone3D() { removeAllChildBone(); }

void Bone3D::resetPose() {
    _local = _oriPose;
    for (Bone3D* child : _children) {
        child->resetPose();
    }
}

void Bone3D::setAnimationValue(float* trans, float* rot, float* scale, void* tag, float weight) {
    // A linear search by tag: an entry with the same tag has its given channels overwritten and
    // its weight replaced, while channels passed as null keep the entry's earlier values.
    for (BoneBlendState& state : _blendStates) {
        if (state.tag == tag) {
            if (trans) state.localTranslate.set(trans);
            if (rot) state.localRot.set(rot);
            if (scale) state.localScale.set(scale);
            state.weight = weight;
            return;
        }
    }
    // A new tag starts from the defaults (scale ONE, weight 1) for any null channel.
    BoneBlendState state;
    if (trans) state.localTranslate.set(trans);
    if (rot) state.localRot.set(rot);
    if (scale) state.localScale.set(scale);
    state.weight = weight;
    state.tag = tag;
    _blendStates.push_back(state);
}

void Bone3D::setWorldMatDirty(bool dirty) {
    _worldDirty = dirty;
    for (Bone3D* child : _children) {
        child->setWorldMatDirty(dirty);
    }
}

void Bone3D::updateWorldMat() {
    // Parents update before children, so each child's getWorldMat finds its parent already clean.
    getWorldMat();
    for (Bone3D* child : _children) {
        child->updateWorldMat();
    }
}

// The update is lazy: a dirty bone first asks its parent, which updates itself the same way, so
// one call walks up to the first clean ancestor.
const Mat4& Bone3D::getWorldMat() {
    if (_worldDirty) {
        updateLocalMat();
        _world = _parent ? _parent->getWorldMat() * _local : _local;
        _worldDirty = false;
    }
    return _world;
}

void Bone3D::updateLocalMat() {
    if (_blendStates.empty()) {
        return;
    }
    float total = 0.0f;
    for (const BoneBlendState& state : _blendStates) {
        total += state.weight;
    }
    // Values that weigh nothing in total would collapse the bone to a point:
    // the bone keeps its pose instead.
    if (total == 0.0f) {
        _blendStates.clear();
        return;
    }
    Vec3 translate;
    Vec3 scale;
    Quaternion quat = Quaternion::ZERO;
    // A single value is taken as it is, whatever its weight.
    if (_blendStates.size() == 1) {
        translate = _blendStates[0].localTranslate;
        scale = _blendStates[0].localScale;
        quat = _blendStates[0].localRot;
    } else {
        // Weights are normalised by the total, so weights 1 and 3 become 0.25 and 0.75.
        const float invTotal = 1.0f / total;
        for (const BoneBlendState& state : _blendStates) {
            float w = invTotal * state.weight;
            translate += state.localTranslate * w;
            scale.x += state.localScale.x * w;
            scale.y += state.localScale.y * w;
            scale.z += state.localScale.z * w;
            // q and -q are one rotation: add each on the side of the sum, or
            // opposite ones cancel out. (Testing the first value against the
            // sum, which always agrees with it, would never flip.)
            if (!quat.isZero()) {
                const Quaternion& q = state.localRot;
                const float dot = q.x * quat.x + q.y * quat.y + q.z * quat.z + q.w * quat.w;
                if (dot < 0.0f) {
                    w = -w;
                }
            }
            quat.x += state.localRot.x * w;
            quat.y += state.localRot.y * w;
            quat.z += state.localRot.z * w;
            quat.w += state.localRot.w * w;
        }
        // A weighted sum of unit quaternions is in general not of unit length.
        quat.normalize();
    }
    // The result is translate * rotate * scale: a point is scaled first, then rotated, then
    // translated.
    Mat4::createTranslation(translate, &_local);
    _local.rotate(quat);
    _local.scale(scale);
    // The values are consumed here, so a frame without new values keeps the last local matrix.
    _blendStates.clear();
}

Bone3D* Bone3D::getChildBoneByIndex(int index) const {
    if (index < 0 || index >= _children.size()) {
        return nullptr;
    }
    return _children.at(index);
}

void Bone3D::addChildBone(Bone3D* bone) {
    if (bone && !_children.contains(bone)) {
        _children.pushBack(bone);
    }
}

void Bone3D::removeChildBoneByIndex(int index) {
    if (Bone3D* child = getChildBoneByIndex(index)) {
        removeChildBone(child);
    }
}

void Bone3D::removeChildBone(Bone3D* bone) {
    if (bone && _children.contains(bone)) {
        if (bone->_parent == this) {
            bone->_parent = nullptr;
        }
        _children.eraseObject(bone);
    }
}

void Bone3D::removeAllChildBone() {
    for (Bone3D* child : _children) {
        if (child->_parent == this) {
            child->_parent = nullptr;
        }
    }
    _children.clear();
}

} // namespace kiln
