#pragma once

#include "editor-support/spine/Animation.h"
#include "editor-support/spine/SkeletonData.h"

namespace spine {

struct spMixTo {
    const spAnimation* animation;
    float duration;
    spMixTo* next;
};

struct spMixFrom {
    const spAnimation* animation;
    spMixTo* toEntries;  // newest first
    spMixFrom* next;
};

// Cross-fade durations between pairs of animations.
struct spAnimationStateData {
    spSkeletonData* skeletonData;  // not owned
    float defaultMix;
    spMixFrom* entries;  // newest first
};

spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData);
void spAnimationStateData_dispose(spAnimationStateData* data);
void spAnimationStateData_setMix(spAnimationStateData* data, const spAnimation* from, const spAnimation* to,
                                 float duration);
// Does nothing when either name matches no animation.
void spAnimationStateData_setMixByName(spAnimationStateData* data, const char* fromName, const char* toName,
                                       float duration);
// The pair's duration, else the default mix.
float spAnimationStateData_getMix(const spAnimationStateData* data, const spAnimation* from, const spAnimation* to);

} // namespace spine
