#pragma once

#include "editor-support/spine/BoneData.h"
#include "editor-support/spine/Event.h"
#include "editor-support/spine/IkConstraintData.h"
#include "editor-support/spine/Skin.h"
#include "editor-support/spine/SlotData.h"

namespace spine {

struct spAnimation;

// What a skeleton file describes; shared read-only by every skeleton and
// animation state built on it, which it must outlive.
struct spSkeletonData {
    const char* version;
    const char* hash;
    float width, height;

    int bonesCount;
    spBoneData** bones;  // parents before children; index 0 is the root

    int slotsCount;
    spSlotData** slots;  // setup draw order

    int skinsCount;
    spSkin** skins;
    spSkin* defaultSkin;  // one of skins, or null

    int eventsCount;
    spEventData** events;

    int animationsCount;
    spAnimation** animations;

    int ikConstraintsCount;
    spIkConstraintData** ikConstraints;
};

spSkeletonData* spSkeletonData_create();
void spSkeletonData_dispose(spSkeletonData* data);

// Exact, case-sensitive names; the first match; null or -1 when none.
spBoneData* spSkeletonData_findBone(const spSkeletonData* data, const char* name);
int spSkeletonData_findBoneIndex(const spSkeletonData* data, const char* name);
spSlotData* spSkeletonData_findSlot(const spSkeletonData* data, const char* name);
int spSkeletonData_findSlotIndex(const spSkeletonData* data, const char* name);
spSkin* spSkeletonData_findSkin(const spSkeletonData* data, const char* name);
spEventData* spSkeletonData_findEvent(const spSkeletonData* data, const char* name);
spAnimation* spSkeletonData_findAnimation(const spSkeletonData* data, const char* name);
spIkConstraintData* spSkeletonData_findIkConstraint(const spSkeletonData* data, const char* name);

} // namespace spine
