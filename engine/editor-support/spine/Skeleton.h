#pragma once

#include "editor-support/spine/Bone.h"
#include "editor-support/spine/IkConstraint.h"
#include "editor-support/spine/SkeletonData.h"
#include "editor-support/spine/Slot.h"

namespace spine {

// One posable instance of a skeleton data, which it points into and which
// must outlive it.
struct spSkeleton {
    spSkeletonData* data;

    int bonesCount;
    spBone** bones;
    spBone* root;

    int slotsCount;
    spSlot** slots;      // setup order
    spSlot** drawOrder;  // a permutation of slots

    int ikConstraintsCount;
    spIkConstraint** ikConstraints;

    spSkin* skin;
    float r, g, b, a;
    float time;
    int flipX, flipY;
    float x, y;

    // Update groups: IK constraint count + 1 lists of bones, parents first.
    int boneCacheCount;
    int* boneCacheCounts;
    spBone*** boneCache;
};

spSkeleton* spSkeleton_create(spSkeletonData* data);
void spSkeleton_dispose(spSkeleton* skeleton);

// Rebuilds the update groups after the IK constraints or the hierarchy change.
void spSkeleton_updateCache(spSkeleton* skeleton);
void spSkeleton_updateWorldTransform(const spSkeleton* skeleton);

void spSkeleton_setToSetupPose(const spSkeleton* skeleton);
void spSkeleton_setBonesToSetupPose(const spSkeleton* skeleton);
void spSkeleton_setSlotsToSetupPose(const spSkeleton* skeleton);

spBone* spSkeleton_findBone(const spSkeleton* skeleton, const char* name);
spSlot* spSkeleton_findSlot(const spSkeleton* skeleton, const char* name);

// A null name clears the skin and answers 1; an unknown name answers 0 and
// changes nothing.
int spSkeleton_setSkinByName(spSkeleton* skeleton, const char* name);
void spSkeleton_setSkin(spSkeleton* skeleton, spSkin* skin);
// The current skin's attachment, else the default skin's; null for index -1.
spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* skeleton, int slotIndex, const char* name);

void spSkeleton_update(spSkeleton* skeleton, float delta);

} // namespace spine
