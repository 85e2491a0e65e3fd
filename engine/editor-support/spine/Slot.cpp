/*
 * Creates slots and tracks what each one shows. Attachment time is stored as the skeleton time at
 * which the attachment was set, and the getter and setter convert between that stamp and elapsed
 * time. setToSetupPose restores the data colour and finds the setup attachment through the slot
 * data's index in the skeleton data.
 */
#include "editor-support/spine/Slot.h"

#include "editor-support/spine/Extension.h"
#include "editor-support/spine/Skeleton.h"

namespace spine {

spSlot* spSlot_create(spSlotData* data, spBone* bone) {
    spSlot* slot = SP_NEW(spSlot);
    slot->data = data;
    slot->bone = bone;
    // bone->skeleton must already be set, because the setup pose reads the skeleton's time and
    // data.
    spSlot_setToSetupPose(slot);
    return slot;
}

void spSlot_dispose(spSlot* slot) {
    if (!slot) {
        return;
    }
    SP_FREE(slot->attachmentVertices);
    SP_FREE(slot);
}

void spSlot_setAttachment(spSlot* slot, spAttachment* attachment) {
    slot->attachment = attachment;
    slot->_attachmentTime = slot->bone->skeleton->time;
    // The deformation belonged to the previous attachment, so its count is cleared; the buffer
    // itself is kept for reuse.
    slot->attachmentVerticesCount = 0;
}

// Back-dates the stamp. At skeleton time 5, setting 2 stores 3, and a get at time 6 then returns
// 3.
void spSlot_setAttachmentTime(spSlot* slot, float time) {
    slot->_attachmentTime = slot->bone->skeleton->time - time;
}

float spSlot_getAttachmentTime(const spSlot* slot) { return slot->bone->skeleton->time - slot->_attachmentTime; }

void spSlot_setToSetupPose(spSlot* slot) {
    slot->r = slot->data->r;
    slot->g = slot->data->g;
    slot->b = slot->data->b;
    slot->a = slot->data->a;

    spAttachment* attachment = nullptr;
    const spSkeleton* skeleton = slot->bone->skeleton;
    if (slot->data->attachmentName) {
        const spSkeletonData* data = skeleton->data;
        // The slot's index is found by pointer identity in the data's slot list; if there is no
        // match, the slot gets no attachment.
        for (int i = 0; i < data->slotsCount; ++i) {
            if (data->slots[i] == slot->data) {
                attachment = spSkeleton_getAttachmentForSlotIndex(skeleton, i, slot->data->attachmentName);
                break;
            }
        }
    }
    spSlot_setAttachment(slot, attachment);
}

} // namespace spine
