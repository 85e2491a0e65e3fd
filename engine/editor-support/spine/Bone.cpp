/*
 * Keeps a bone's local pose and turns it into a world transform. Create copies the setup pose from
 * the bone data. spBone_updateWorldTransform reads the parent's world values, so it must run on a
 * parent before its children. The result is a 2x2 matrix plus a translation, which worldToLocal
 * and localToWorld then use.
 */
#include "editor-support/spine/Bone.h"

#include <cmath>

#include "editor-support/spine/Extension.h"
#include "editor-support/spine/Skeleton.h"

namespace spine {

spBone* spBone_create(spBoneData* data, spSkeleton* skeleton, spBone* parent) {
    spBone* bone = SP_NEW(spBone);
    bone->data = data;
    bone->skeleton = skeleton;
    bone->parent = parent;
    spBone_setToSetupPose(bone);
    return bone;
}

void spBone_dispose(spBone* bone) { SP_FREE(bone); }

void spBone_setToSetupPose(spBone* bone) {
    const spBoneData* data = bone->data;
    bone->x = data->x;
    bone->y = data->y;
    bone->rotation = data->rotation;
    // rotationIK starts equal to rotation, so a bone that no IK touches uses its own rotation.
    bone->rotationIK = data->rotation;
    bone->scaleX = data->scaleX;
    bone->scaleY = data->scaleY;
}

void spBone_updateWorldTransform(spBone* bone) {
    const spSkeleton* skeleton = bone->skeleton;
    const spBone* parent = bone->parent;
    if (parent) {
        // The local position goes through the parent's matrix. Example: x 2, y 0 under a parent
        // turned 90 degrees with scale 1 (m00 0, m10 1) lands 2 above the parent's world position.
        bone->worldX = bone->x * parent->m00 + bone->y * parent->m01 + parent->worldX;
        bone->worldY = bone->x * parent->m10 + bone->y * parent->m11 + parent->worldY;
        if (bone->data->inheritScale) {
            bone->worldScaleX = parent->worldScaleX * bone->scaleX;
            bone->worldScaleY = parent->worldScaleY * bone->scaleY;
        } else {
            bone->worldScaleX = bone->scaleX;
            bone->worldScaleY = bone->scaleY;
        }
        bone->worldRotation =
            bone->data->inheritRotation ? parent->worldRotation + bone->rotationIK : bone->rotationIK;
    } else {
        // A root bone's position is mirrored here directly; children's positions are mirrored
        // through the flipped parent matrix instead.
        bone->worldX = skeleton->flipX ? -bone->x : bone->x;
        bone->worldY = skeleton->flipY ? -bone->y : bone->y;
        bone->worldScaleX = bone->scaleX;
        bone->worldScaleY = bone->scaleY;
        bone->worldRotation = bone->rotationIK;
    }
    // worldRotation is in degrees, while std::cos and std::sin take radians.
    const float radians = bone->worldRotation * 0.017453292f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    bone->m00 = c * bone->worldScaleX;
    bone->m01 = -s * bone->worldScaleY;
    bone->m10 = s * bone->worldScaleX;
    bone->m11 = c * bone->worldScaleY;
    // flipX negates the row that yields world x and flipY the row that yields world y, which
    // mirrors everything this matrix maps.
    if (skeleton->flipX) {
        bone->m00 = -bone->m00;
        bone->m01 = -bone->m01;
    }
    if (skeleton->flipY) {
        bone->m10 = -bone->m10;
        bone->m11 = -bone->m11;
    }
}

void spBone_worldToLocal(const spBone* bone, float worldX, float worldY, float* localX, float* localY) {
    const float dx = worldX - bone->worldX;
    const float dy = worldY - bone->worldY;
    // The matrix already carries the flips, so its plain inverse undoes them.
    const float determinant = bone->m00 * bone->m11 - bone->m01 * bone->m10;
    if (determinant == 0) {
        *localX = 0;
        *localY = 0;
        return;
    }
    // Example: with m00 2, m11 2 and no rotation the determinant is 4, so a point 4 to the right
    // of the bone gives localX (4 * 2) * 0.25 = 2.
    const float inverse = 1 / determinant;
    *localX = (dx * bone->m11 - dy * bone->m01) * inverse;
    *localY = (dy * bone->m00 - dx * bone->m10) * inverse;
}

void spBone_localToWorld(const spBone* bone, float localX, float localY, float* worldX, float* worldY) {
    *worldX = localX * bone->m00 + localY * bone->m01 + bone->worldX;
    *worldY = localX * bone->m10 + localY * bone->m11 + bone->worldY;
}

} // namespace spine
