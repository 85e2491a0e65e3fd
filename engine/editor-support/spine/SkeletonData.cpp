/*
 * Owns the disposal of skeleton data and the name lookups into its arrays. Dispose frees each
 * element of each array through its own disposer, then the arrays, the version and hash texts and
 * the struct. Every lookup is a linear scan through one shared helper that compares names exactly
 * and returns the first match.
 */
#include "editor-support/spine/SkeletonData.h"

#include <cstring>

#include "editor-support/spine/Animation.h"
#include "editor-support/spine/Extension.h"

namespace spine {

namespace {
// A null on either side never matches, so a null query finds nothing and items with null names are
// skipped.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Scans from index 0 and stops at the first hit, so with bones named "a", "b", "a" a search for
// "a" returns 0 and the later duplicate is never found.
template <class T>
int indexByName(T* const* items, int count, const char* name) {
    for (int i = 0; i < count; ++i) {
        if (same(items[i]->name, name)) {
            return i;
        }
    }
    return -1;
}

template <class T>
T* byName(T* const* items, int count, const char* name) {
    const int index = indexByName(items, count, name);
    // Turns the -1 "not found" index into a null pointer.
    return index >= 0 ? items[index] : nullptr;
}
} // namespace

spSkeletonData* spSkeletonData_create() { return SP_NEW(spSkeletonData); }

// A null data is ignored. Each loop stops at its count, so partly filled arrays, such as a failed
// read leaves behind, are disposed only as far as they were filled.
void spSkeletonData_dispose(spSkeletonData* data) {
    if (!data) {
        return;
    }
    for (int i = 0; i < data->bonesCount; ++i) {
        spBoneData_dispose(data->bones[i]);
    }
    SP_FREE(data->bones);
    for (int i = 0; i < data->slotsCount; ++i) {
        spSlotData_dispose(data->slots[i]);
    }
    SP_FREE(data->slots);
    for (int i = 0; i < data->skinsCount; ++i) {
        spSkin_dispose(data->skins[i]);
    }
    SP_FREE(data->skins);
    for (int i = 0; i < data->eventsCount; ++i) {
        spEventData_dispose(data->events[i]);
    }
    SP_FREE(data->events);
    for (int i = 0; i < data->animationsCount; ++i) {
        spAnimation_dispose(data->animations[i]);
    }
    SP_FREE(data->animations);
    for (int i = 0; i < data->ikConstraintsCount; ++i) {
        spIkConstraintData_dispose(data->ikConstraints[i]);
    }
    SP_FREE(data->ikConstraints);
    // The version and hash are text copies owned by the data.
    SP_FREE(data->version);
    SP_FREE(data->hash);
    SP_FREE(data);
}

spBoneData* spSkeletonData_findBone(const spSkeletonData* data, const char* name) {
    return byName(data->bones, data->bonesCount, name);
}

int spSkeletonData_findBoneIndex(const spSkeletonData* data, const char* name) {
    return indexByName(data->bones, data->bonesCount, name);
}

spSlotData* spSkeletonData_findSlot(const spSkeletonData* data, const char* name) {
    return byName(data->slots, data->slotsCount, name);
}

int spSkeletonData_findSlotIndex(const spSkeletonData* data, const char* name) {
    return indexByName(data->slots, data->slotsCount, name);
}

spSkin* spSkeletonData_findSkin(const spSkeletonData* data, const char* name) {
    return byName(data->skins, data->skinsCount, name);
}

spEventData* spSkeletonData_findEvent(const spSkeletonData* data, const char* name) {
    return byName(data->events, data->eventsCount, name);
}

spAnimation* spSkeletonData_findAnimation(const spSkeletonData* data, const char* name) {
    return byName(data->animations, data->animationsCount, name);
}

spIkConstraintData* spSkeletonData_findIkConstraint(const spSkeletonData* data, const char* name) {
    return byName(data->ikConstraints, data->ikConstraintsCount, name);
}

} // namespace spine
