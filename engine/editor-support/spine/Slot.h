#pragma once

#include "editor-support/spine/Attachment.h"
#include "editor-support/spine/Bone.h"
#include "editor-support/spine/SlotData.h"

namespace spine {

// What a slot shows: colour, attachment and deformed mesh vertices.
struct spSlot {
    spSlotData* data;
    spBone* bone;
    float r, g, b, a;
    spAttachment* attachment;
    int attachmentVerticesCapacity;
    int attachmentVerticesCount;
    float* attachmentVertices;  // written by deformation timelines
    float _attachmentTime;      // the skeleton time when the attachment was last set
};

// A slot at its setup pose.
spSlot* spSlot_create(spSlotData* data, spBone* bone);
void spSlot_dispose(spSlot* slot);
// Sets the attachment (the same one included) and drops the deformation.
void spSlot_setAttachment(spSlot* slot, spAttachment* attachment);
void spSlot_setAttachmentTime(spSlot* slot, float time);
float spSlot_getAttachmentTime(const spSlot* slot);
void spSlot_setToSetupPose(spSlot* slot);

} // namespace spine
