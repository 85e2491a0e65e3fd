/*
 * Builds a runtime skeleton from shared skeleton data and drives its pose. spSkeleton_create
 * creates bones, slots and IK constraints in that order, because slots and constraints look bones
 * up. It then calls spSkeleton_updateCache, which sorts bones into one group per constraint plus
 * one, and spSkeleton_updateWorldTransform walks those groups, applying each constraint between
 * them. The groups reflect the constraint chains only as of the last updateCache call. The rest
 * resets the setup pose, finds bones and slots by name and switches skins.
 */
#include "editor-support/spine/Skeleton.h"

#include <cstring>

#include "editor-support/spine/Extension.h"

namespace spine {

spSkeleton* spSkeleton_create(spSkeletonData* data) {
    spSkeleton* skeleton = SP_NEW(spSkeleton);
    skeleton->data = data;

    skeleton->bonesCount = data->bonesCount;
    skeleton->bones = SP_CALLOC(spBone*, data->bonesCount);
    for (int i = 0; i < data->bonesCount; ++i) {
        spBoneData* boneData = data->bones[i];
        spBone* parent = nullptr;
        if (boneData->parent) {
            // A parent is searched for only among earlier bones, so parents must come before their
            // children in the data. A parent listed later leaves the bone with no parent.
            for (int j = 0; j < i; ++j) {
                if (data->bones[j] == boneData->parent) {
                    parent = skeleton->bones[j];
                    break;
                }
            }
        }
        skeleton->bones[i] = spBone_create(boneData, skeleton, parent);
    }
    skeleton->root = skeleton->bonesCount > 0 ? skeleton->bones[0] : nullptr;

    skeleton->slotsCount = data->slotsCount;
    skeleton->slots = SP_CALLOC(spSlot*, data->slotsCount);
    for (int i = 0; i < data->slotsCount; ++i) {
        spSlotData* slotData = data->slots[i];
        spBone* bone = nullptr;
        // A slot whose bone data is not in the skeleton gets a null bone.
        for (int j = 0; j < data->bonesCount; ++j) {
            if (data->bones[j] == slotData->boneData) {
                bone = skeleton->bones[j];
                break;
            }
        }
        skeleton->slots[i] = spSlot_create(slotData, bone);
    }
    // The draw order starts as the slot order but is a separate array, so reordering it never
    // moves the slots themselves.
    skeleton->drawOrder = SP_CALLOC(spSlot*, skeleton->slotsCount);
    if (skeleton->slotsCount) {
        std::memcpy(skeleton->drawOrder, skeleton->slots, sizeof(spSlot*) * skeleton->slotsCount);
    }

    skeleton->r = skeleton->g = skeleton->b = skeleton->a = 1;

    skeleton->ikConstraintsCount = data->ikConstraintsCount;
    skeleton->ikConstraints = SP_CALLOC(spIkConstraint*, data->ikConstraintsCount);
    for (int i = 0; i < data->ikConstraintsCount; ++i) {
        // Constraints are created after all bones exist, because they look their bones up by name.
        skeleton->ikConstraints[i] = spIkConstraint_create(data->ikConstraints[i], skeleton);
    }

    spSkeleton_updateCache(skeleton);
    return skeleton;
}

namespace {
void freeCache(spSkeleton* skeleton) {
    for (int i = 0; i < skeleton->boneCacheCount; ++i) {
        SP_FREE(skeleton->boneCache[i]);
    }
    SP_FREE(skeleton->boneCache);
    SP_FREE(skeleton->boneCacheCounts);
    // The fields are reset so the cache can be freed and rebuilt any number of times.
    skeleton->boneCache = nullptr;
    skeleton->boneCacheCounts = nullptr;
    skeleton->boneCacheCount = 0;
}

// Whether `bone` lies on the constraint's chain: its last bone and that
// bone's ancestors up to and including the first.
bool inChain(const spIkConstraint* constraint, const spBone* bone) {
    if (constraint->bonesCount == 0) {
        return false;
    }
    const spBone* first = constraint->bones[0];
    // Walks up from the last bone and stops at the first bone. If the first bone is not an
    // ancestor, the walk continues to the root. A one-bone chain checks only that bone.
    for (const spBone* link = constraint->bones[constraint->bonesCount - 1]; link; link = link->parent) {
        if (link == bone) {
            return true;
        }
        if (link == first) {
            break;
        }
    }
    return false;
}
} // namespace

void spSkeleton_dispose(spSkeleton* skeleton) {
    if (!skeleton) {
        return;
    }
    freeCache(skeleton);
    for (int i = 0; i < skeleton->bonesCount; ++i) {
        spBone_dispose(skeleton->bones[i]);
    }
    SP_FREE(skeleton->bones);
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        spSlot_dispose(skeleton->slots[i]);
    }
    SP_FREE(skeleton->slots);
    for (int i = 0; i < skeleton->ikConstraintsCount; ++i) {
        spIkConstraint_dispose(skeleton->ikConstraints[i]);
    }
    SP_FREE(skeleton->ikConstraints);
    SP_FREE(skeleton->drawOrder);
    SP_FREE(skeleton);
}

void spSkeleton_updateCache(spSkeleton* skeleton) {
    freeCache(skeleton);
    const int groups = skeleton->ikConstraintsCount + 1;
    skeleton->boneCacheCount = groups;
    skeleton->boneCacheCounts = SP_CALLOC(int, groups);
    // Group i holds the bones updated before constraint i runs, and the last group holds the bones
    // updated after all constraints.
    skeleton->boneCache = SP_CALLOC(spBone**, groups);
    for (int i = 0; i < groups; ++i) {
        // Each bone enters any group at most once, so bonesCount entries always suffice.
        skeleton->boneCache[i] = SP_CALLOC(spBone*, skeleton->bonesCount);
    }

    for (int i = 0; i < skeleton->bonesCount; ++i) {
        spBone* bone = skeleton->bones[i];
        int group = -1;
        // The nearest bone on or above this bone that lies on some chain decides its group. Among
        // several chains, the lowest constraint index wins.
        for (const spBone* current = bone; current && group < 0; current = current->parent) {
            for (int j = 0; j < skeleton->ikConstraintsCount; ++j) {
                if (inChain(skeleton->ikConstraints[j], current)) {
                    group = j;
                    break;
                }
            }
        }
        // Bones under no chain are updated once, before any constraint runs.
        if (group < 0) {
            skeleton->boneCache[0][skeleton->boneCacheCounts[0]++] = bone;
        } else {
            // A bone under constraint j's chain is updated before that constraint runs and again
            // in the next group, so it follows the result the constraint produced.
            skeleton->boneCache[group][skeleton->boneCacheCounts[group]++] = bone;
            skeleton->boneCache[group + 1][skeleton->boneCacheCounts[group + 1]++] = bone;
        }
    }
}

void spSkeleton_updateWorldTransform(const spSkeleton* skeleton) {
    for (int i = 0; i < skeleton->bonesCount; ++i) {
        // Every pass starts from the posed rotation, so a rotationIK left by an earlier pass does
        // not carry over.
        skeleton->bones[i]->rotationIK = skeleton->bones[i]->rotation;
    }
    const int last = skeleton->boneCacheCount - 1;
    for (int i = 0; i <= last; ++i) {
        spBone** group = skeleton->boneCache[i];
        for (int j = 0, n = skeleton->boneCacheCounts[i]; j < n; ++j) {
            spBone_updateWorldTransform(group[j]);
        }
        // With two constraints the order is: group 0, constraint 0, group 1, constraint 1, group
        // 2.
        if (i < last) {
            spIkConstraint_apply(skeleton->ikConstraints[i]);
        }
    }
}

void spSkeleton_setToSetupPose(const spSkeleton* skeleton) {
    spSkeleton_setBonesToSetupPose(skeleton);
    spSkeleton_setSlotsToSetupPose(skeleton);
}

void spSkeleton_setBonesToSetupPose(const spSkeleton* skeleton) {
    for (int i = 0; i < skeleton->bonesCount; ++i) {
        spBone_setToSetupPose(skeleton->bones[i]);
    }
    for (int i = 0; i < skeleton->ikConstraintsCount; ++i) {
        spIkConstraint* constraint = skeleton->ikConstraints[i];
        // Constraints go back to their data's bend direction and mix along with the bones.
        constraint->bendDirection = constraint->data->bendDirection;
        constraint->mix = constraint->data->mix;
    }
}

void spSkeleton_setSlotsToSetupPose(const spSkeleton* skeleton) {
    if (skeleton->slotsCount) {
        // The setup draw order is the slot order.
        std::memcpy(skeleton->drawOrder, skeleton->slots, sizeof(spSlot*) * skeleton->slotsCount);
    }
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        spSlot_setToSetupPose(skeleton->slots[i]);
    }
}

spBone* spSkeleton_findBone(const spSkeleton* skeleton, const char* name) {
    if (!name) {
        return nullptr;
    }
    for (int i = 0; i < skeleton->bonesCount; ++i) {
        // Names are compared exactly, with case mattering, and the first match wins.
        if (std::strcmp(skeleton->bones[i]->data->name, name) == 0) {
            return skeleton->bones[i];
        }
    }
    return nullptr;
}

spSlot* spSkeleton_findSlot(const spSkeleton* skeleton, const char* name) {
    if (!name) {
        return nullptr;
    }
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        if (std::strcmp(skeleton->slots[i]->data->name, name) == 0) {
            return skeleton->slots[i];
        }
    }
    return nullptr;
}

int spSkeleton_setSkinByName(spSkeleton* skeleton, const char* name) {
    if (!name) {
        // A null name clears the skin and counts as success. An unknown name returns 0 and leaves
        // the current skin in place.
        spSkeleton_setSkin(skeleton, nullptr);
        return 1;
    }
    spSkin* skin = spSkeletonData_findSkin(skeleton->data, name);
    if (!skin) {
        return 0;
    }
    spSkeleton_setSkin(skeleton, skin);
    return 1;
}

void spSkeleton_setSkin(spSkeleton* skeleton, spSkin* skin) {
    if (skin) {
        if (skeleton->skin) {
            // When switching from a skin, attachment handover is left to spSkin_attachAll with the
            // old skin.
            spSkin_attachAll(skin, skeleton, skeleton->skin);
        } else {
            // With no previous skin, each slot that has a setup attachment name takes that
            // attachment from the new skin, when the new skin has one.
            for (int i = 0; i < skeleton->slotsCount; ++i) {
                spSlot* slot = skeleton->slots[i];
                if (const char* name = slot->data->attachmentName) {
                    if (spAttachment* attachment = spSkin_getAttachment(skin, i, name)) {
                        spSlot_setAttachment(slot, attachment);
                    }
                }
            }
        }
    }
    // Setting a null skin only clears the pointer; attachments already on slots stay.
    skeleton->skin = skin;
}

spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* skeleton, int slotIndex, const char* name) {
    if (slotIndex == -1) {
        return nullptr;
    }
    // The current skin is tried first, and the data's default skin is the fallback.
    if (skeleton->skin) {
        if (spAttachment* attachment = spSkin_getAttachment(skeleton->skin, slotIndex, name)) {
            return attachment;
        }
    }
    if (skeleton->data->defaultSkin) {
        return spSkin_getAttachment(skeleton->data->defaultSkin, slotIndex, name);
    }
    return nullptr;
}

// Only accumulates time; it does not pose anything.
void spSkeleton_update(spSkeleton* skeleton, float delta) { skeleton->time += delta; }

} // namespace spine
