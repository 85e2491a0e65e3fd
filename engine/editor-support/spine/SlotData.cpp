/*
 * Creates, frees and renames slot data. The data owns copies of its name and its setup attachment
 * name, so renaming frees the old copy first and disposal frees both.
 */
#include "editor-support/spine/SlotData.h"

#include "editor-support/spine/Extension.h"

namespace spine {

spSlotData* spSlotData_create(const char* name, spBoneData* boneData) {
    spSlotData* data = SP_NEW(spSlotData);
    data->name = SP_COPY_TEXT(name);
    data->boneData = boneData;
    data->r = data->g = data->b = data->a = 1;
    return data;
}

void spSlotData_dispose(spSlotData* data) {
    if (!data) {
        return;
    }
    SP_FREE(data->name);
    SP_FREE(data->attachmentName);
    SP_FREE(data);
}

void spSlotData_setAttachmentName(spSlotData* data, const char* attachmentName) {
    SP_FREE(data->attachmentName);
    data->attachmentName = SP_COPY_TEXT(attachmentName);
}

} // namespace spine
