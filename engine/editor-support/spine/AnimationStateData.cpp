/*
 * Stores cross-fade durations in a two-level linked list: one node per source animation, each
 * holding one node per target animation, both matched by pointer. setMix adds a pair or overwrites
 * its duration, getMix looks a pair up and falls back to defaultMix, and dispose frees every node
 * at both levels.
 */
#include "editor-support/spine/AnimationStateData.h"

#include "editor-support/spine/Extension.h"

namespace spine {

spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData) {
    spAnimationStateData* data = SP_NEW(spAnimationStateData);
    data->skeletonData = skeletonData;
    return data;
}

void spAnimationStateData_dispose(spAnimationStateData* data) {
    if (!data) {
        return;
    }
    spMixFrom* from = data->entries;
    while (from) {
        spMixTo* to = from->toEntries;
        while (to) {
            spMixTo* nextTo = to->next;
            SP_FREE(to);
            to = nextTo;
        }
        spMixFrom* nextFrom = from->next;
        SP_FREE(from);
        from = nextFrom;
    }
    SP_FREE(data);
}

void spAnimationStateData_setMix(spAnimationStateData* data, const spAnimation* from, const spAnimation* to,
                                 float duration) {
    // A new source node goes at the head of the list, so the most recently added sources are
    // searched first.
    spMixFrom* fromEntry = data->entries;
    while (fromEntry && fromEntry->animation != from) {
        fromEntry = fromEntry->next;
    }
    if (!fromEntry) {
        fromEntry = SP_NEW(spMixFrom);
        fromEntry->animation = from;
        fromEntry->next = data->entries;
        data->entries = fromEntry;
    }
    // An existing pair is overwritten in place, so each pair keeps exactly one node.
    for (spMixTo* toEntry = fromEntry->toEntries; toEntry; toEntry = toEntry->next) {
        if (toEntry->animation == to) {
            toEntry->duration = duration;
            return;
        }
    }
    spMixTo* toEntry = SP_NEW(spMixTo);
    toEntry->animation = to;
    toEntry->duration = duration;
    toEntry->next = fromEntry->toEntries;
    fromEntry->toEntries = toEntry;
}

void spAnimationStateData_setMixByName(spAnimationStateData* data, const char* fromName, const char* toName,
                                       float duration) {
    // Names are resolved through the skeleton data that was given at creation.
    const spAnimation* from = spSkeletonData_findAnimation(data->skeletonData, fromName);
    const spAnimation* to = spSkeletonData_findAnimation(data->skeletonData, toName);
    if (from && to) {
        spAnimationStateData_setMix(data, from, to, duration);
    }
}

float spAnimationStateData_getMix(const spAnimationStateData* data, const spAnimation* from, const spAnimation* to) {
    for (const spMixFrom* fromEntry = data->entries; fromEntry; fromEntry = fromEntry->next) {
        if (fromEntry->animation == from) {
            for (const spMixTo* toEntry = fromEntry->toEntries; toEntry; toEntry = toEntry->next) {
                if (toEntry->animation == to) {
                    return toEntry->duration;
                }
            }
        }
    }
    // A pair that was never set gets defaultMix; for example, defaultMix 0.2 gives every unset
    // pair a 0.2-second fade.
    return data->defaultMix;
}

} // namespace spine
