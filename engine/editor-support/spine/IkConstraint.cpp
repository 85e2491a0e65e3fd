/*
 * Applies inverse kinematics by writing rotationIK and leaving rotation at its animated value.
 * Creation binds the constraint's data to the skeleton's bones by name. Apply then either aims one
 * bone at the target or bends a parent and child so the child reaches it, blending by mix. It
 * reads current world values, and the bones' world transforms must be updated afterwards for the
 * result to show.
 */
#include "editor-support/spine/IkConstraint.h"

#include <cmath>

#include "editor-support/spine/Extension.h"
#include "editor-support/spine/Skeleton.h"

namespace spine {

namespace {
constexpr float kRadDeg = 57.295776f;

// Folds by a single 360 step, so inputs between -540 and 540 end up within -180 to 180.
float wrapDegrees(float degrees) {
    if (degrees > 180) {
        degrees -= 360;
    } else if (degrees < -180) {
        degrees += 360;
    }
    return degrees;
}
} // namespace

spIkConstraint* spIkConstraint_create(spIkConstraintData* data, const spSkeleton* skeleton) {
    spIkConstraint* constraint = SP_NEW(spIkConstraint);
    constraint->data = data;
    constraint->bendDirection = data->bendDirection;
    constraint->mix = data->mix;
    constraint->target = data->target ? spSkeleton_findBone(skeleton, data->target->name) : nullptr;
    constraint->bones = SP_CALLOC(spBone*, data->bonesCount);
    // If the target or any bone is missing, bonesCount becomes 0 and apply changes nothing; the
    // bones array is still allocated at full size.
    bool complete = constraint->target != nullptr;
    for (int i = 0; i < data->bonesCount; ++i) {
        constraint->bones[i] = data->bones[i] ? spSkeleton_findBone(skeleton, data->bones[i]->name) : nullptr;
        complete = complete && constraint->bones[i];
    }
    constraint->bonesCount = complete ? data->bonesCount : 0;
    return constraint;
}

void spIkConstraint_dispose(spIkConstraint* constraint) {
    if (!constraint) {
        return;
    }
    SP_FREE(constraint->bones);
    SP_FREE(constraint);
}

void spIkConstraint_apply(spIkConstraint* constraint) {
    const spBone* target = constraint->target;
    // Only chains of one or two bones are handled; other counts leave every bone untouched.
    switch (constraint->bonesCount) {
    case 1:
        spIkConstraint_apply1(constraint->bones[0], target->worldX, target->worldY, constraint->mix);
        break;
    case 2:
        spIkConstraint_apply2(constraint->bones[0], constraint->bones[1], target->worldX, target->worldY,
                              constraint->bendDirection, constraint->mix);
        break;
    default:
        break;
    }
}

void spIkConstraint_apply1(spBone* bone, float targetX, float targetY, float alpha) {
    const float parentRotation =
        bone->data->inheritRotation && bone->parent ? bone->parent->worldRotation : 0.0f;
    const float rotation = bone->rotation;
    // The target's angle in skeleton space minus the parent's world rotation gives a local angle.
    // Example: bone at (0, 0) and target at (1, 1) give 45 degrees; a parent at 30 leaves 15, and
    // rotation 5 with alpha 0.5 gives 5 + 10 * 0.5 = 10.
    const float angle = std::atan2(targetY - bone->worldY, targetX - bone->worldX) * kRadDeg - parentRotation;
    bone->rotationIK = rotation + (angle - rotation) * alpha;
}

void spIkConstraint_apply2(spBone* parent, spBone* child, float targetX, float targetY, int bendDirection,
                           float alpha) {
    const float childRotation = child->rotation;
    const float parentRotation = parent->rotation;
    if (alpha == 0) {
        child->rotationIK = childRotation;
        parent->rotationIK = parentRotation;
        return;
    }
    if (!child->parent) {
        return;
    }

    // The target in the parent's parent space, scaled like the parent sees it.
    float tx;
    float ty;
    if (const spBone* grandparent = parent->parent) {
        spBone_worldToLocal(grandparent, targetX, targetY, &tx, &ty);
        tx = (tx - parent->x) * grandparent->worldScaleX;
        ty = (ty - parent->y) * grandparent->worldScaleY;
    } else {
        tx = targetX - parent->x;
        ty = targetY - parent->y;
    }

    float cx;
    float cy;
    if (child->parent == parent) {
        cx = child->x;
        cy = child->y;
    } else {
        spBone_localToWorld(child->parent, child->x, child->y, &cx, &cy);
        spBone_worldToLocal(parent, cx, cy, &cx, &cy);
    }
    cx *= parent->worldScaleX;
    cy *= parent->worldScaleY;

    // offset is the angle of the child's position from the parent's x axis, len1 is the distance
    // from parent to child, and len2 is the child bone's scaled length.
    const float offset = std::atan2(cy, cx);
    const float len1 = std::sqrt(cx * cx + cy * cy);
    const float len2 = child->data->length * child->worldScaleX;
    const float denominator = 2 * len1 * len2;
    // With a length near zero there is no triangle, so only the child is aimed at the target and
    // the parent's rotationIK keeps its previous value.
    if (denominator < 0.0001f) {
        child->rotationIK =
            childRotation + (std::atan2(ty, tx) * kRadDeg - parentRotation - childRotation) * alpha;
        return;
    }
    // Law of cosines for the child's bend. Example: len1 = len2 = 1 and a target at distance
    // sqrt(2) give (2 - 1 - 1) / 2 = 0, a 90 degree bend; a target beyond reach clamps to 1, which
    // is a straight chain.
    float cosine = (tx * tx + ty * ty - len1 * len1 - len2 * len2) / denominator;
    if (cosine < -1) {
        cosine = -1;
    } else if (cosine > 1) {
        cosine = 1;
    }
    const float childAngle = std::acos(cosine) * static_cast<float>(bendDirection);
    const float adjacent = len1 + len2 * cosine;
    const float opposite = len2 * std::sin(childAngle);
    const float parentAngle = std::atan2(ty * adjacent - tx * opposite, tx * adjacent + ty * opposite);

    float rotation = wrapDegrees((parentAngle - offset) * kRadDeg - parentRotation);
    parent->rotationIK = parentRotation + rotation * alpha;

    rotation = wrapDegrees((childAngle + offset) * kRadDeg - childRotation);
    // Adding the difference between the parent's world rotation and the child's parent's world
    // rotation carries the angle into the child's parent space.
    child->rotationIK =
        childRotation + (rotation + parent->worldRotation - child->parent->worldRotation) * alpha;
}

} // namespace spine
