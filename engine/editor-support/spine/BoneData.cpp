/*
 * Creates and frees bone definitions. The record is zero-filled, so only the scales and the two
 * inherit flags need setting.
 */
#include "editor-support/spine/BoneData.h"

#include "editor-support/spine/Extension.h"

namespace spine {

spBoneData* spBoneData_create(const char* name, spBoneData* parent) {
    spBoneData* data = SP_NEW(spBoneData);
    data->name = SP_COPY_TEXT(name);
    data->parent = parent;
    data->scaleX = data->scaleY = 1;
    data->inheritScale = data->inheritRotation = 1;
    return data;
}

void spBoneData_dispose(spBoneData* data) {
    if (!data) {
        return;
    }
    // The parent is another bone's data and is not freed here.
    SP_FREE(data->name);
    SP_FREE(data);
}

} // namespace spine
