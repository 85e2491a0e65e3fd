#pragma once

namespace spine {

struct spBoneData {
    const char* name;
    spBoneData* parent;  // null for a root
    float length;
    float x, y;
    float rotation;
    float scaleX, scaleY;
    int inheritScale, inheritRotation;
};

// Scale 1, inheriting scale and rotation, everything else 0.
spBoneData* spBoneData_create(const char* name, spBoneData* parent);
void spBoneData_dispose(spBoneData* data);

} // namespace spine
