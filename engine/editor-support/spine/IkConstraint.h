#pragma once

#include "editor-support/spine/Bone.h"
#include "editor-support/spine/IkConstraintData.h"

namespace spine {

struct spSkeleton;

// Bends a one- or two-bone chain toward a target bone.
struct spIkConstraint {
    spIkConstraintData* data;
    int bonesCount;
    spBone** bones;  // parent first
    spBone* target;
    int bendDirection;
    float mix;
};

// Bones and target found by name; a constraint missing any of them has no
// bones and does nothing.
spIkConstraint* spIkConstraint_create(spIkConstraintData* data, const spSkeleton* skeleton);
void spIkConstraint_dispose(spIkConstraint* constraint);
void spIkConstraint_apply(spIkConstraint* constraint);
void spIkConstraint_apply1(spBone* bone, float targetX, float targetY, float alpha);
void spIkConstraint_apply2(spBone* parent, spBone* child, float targetX, float targetY, int bendDirection,
                           float alpha);

} // namespace spine
