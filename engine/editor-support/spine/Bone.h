#pragma once

#include "editor-support/spine/BoneData.h"

namespace spine {

struct spSkeleton;

// A posable bone: a local pose that animations change and the world
// transform computed from it. A point (px, py) in the bone's space is at
// (px m00 + py m01 + worldX, px m10 + py m11 + worldY) in skeleton space.
struct spBone {
    spBoneData* data;
    spSkeleton* skeleton;
    spBone* parent;
    float x, y;
    float rotation;
    float rotationIK;  // the rotation the world transform uses: rotation with IK on top
    float scaleX, scaleY;
    float m00, m01, worldX;
    float m10, m11, worldY;
    float worldRotation;
    float worldScaleX, worldScaleY;
};

spBone* spBone_create(spBoneData* data, spSkeleton* skeleton, spBone* parent);
void spBone_dispose(spBone* bone);
void spBone_setToSetupPose(spBone* bone);
void spBone_updateWorldTransform(spBone* bone);
// Skeleton space to the bone's space: the inverse of spBone_localToWorld
// (both outputs 0 for a bone scaled to nothing).
void spBone_worldToLocal(const spBone* bone, float worldX, float worldY, float* localX, float* localY);
void spBone_localToWorld(const spBone* bone, float localX, float localY, float* worldX, float* worldY);

} // namespace spine
