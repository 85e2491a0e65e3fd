#pragma once

#include "editor-support/spine/BoneData.h"

namespace spine {

struct spIkConstraintData {
    const char* name;
    int bonesCount;
    spBoneData** bones;  // the array is owned, the bones are not
    spBoneData* target;
    int bendDirection;  // 1 or -1
    float mix;
};

// Bend direction 1 and mix 1, no bones.
spIkConstraintData* spIkConstraintData_create(const char* name);
void spIkConstraintData_dispose(spIkConstraintData* data);

} // namespace spine
