#pragma once

#include "editor-support/spine/BoneData.h"

namespace spine {

struct spSlotData {
    const char* name;
    spBoneData* boneData;
    const char* attachmentName;  // shown in the setup pose, or null
    float r, g, b, a;
    int additiveBlending;
};

// White and opaque, without a setup attachment.
spSlotData* spSlotData_create(const char* name, spBoneData* boneData);
void spSlotData_dispose(spSlotData* data);
// Stores a copy of the name, or null.
void spSlotData_setAttachmentName(spSlotData* data, const char* attachmentName);

} // namespace spine
