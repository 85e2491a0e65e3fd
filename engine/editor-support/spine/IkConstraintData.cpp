/*
 * Allocates IK constraint data that holds its own copy of the name, and frees that copy, the owned
 * bones array and the struct; disposing null does nothing.
 */
#include "editor-support/spine/IkConstraintData.h"

#include "editor-support/spine/Extension.h"

namespace spine {

spIkConstraintData* spIkConstraintData_create(const char* name) {
    spIkConstraintData* data = SP_NEW(spIkConstraintData);
    data->name = SP_COPY_TEXT(name);
    data->bendDirection = 1;
    data->mix = 1;
    return data;
}

void spIkConstraintData_dispose(spIkConstraintData* data) {
    if (!data) {
        return;
    }
    SP_FREE(data->name);
    SP_FREE(data->bones);
    SP_FREE(data);
}

} // namespace spine
