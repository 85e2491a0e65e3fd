/*
 * Base loader machinery. Each loader kind supplies a table whose newAttachment builds attachments
 * and whose dispose frees its own state. The base keeps private copies of the two error texts.
 */
#include "editor-support/spine/AttachmentLoader.h"

#include <cstdio>

#include "editor-support/spine/Extension.h"

namespace spine {

void _spAttachmentLoader_init(spAttachmentLoader* loader, const spAttachmentLoaderVtable* vtable) {
    loader->vtable = vtable;
}

void _spAttachmentLoader_deinit(spAttachmentLoader* loader) {
    SP_FREE(loader->error1);
    SP_FREE(loader->error2);
    loader->error1 = loader->error2 = nullptr;
}

void _spAttachmentLoader_setError(spAttachmentLoader* loader, const char* error1, const char* error2) {
    // Frees any earlier texts first, so repeated errors keep only the latest pair.
    _spAttachmentLoader_deinit(loader);
    loader->error1 = SP_COPY_TEXT(error1);
    loader->error2 = SP_COPY_TEXT(error2);
}

void _spAttachmentLoader_setUnknownTypeError(spAttachmentLoader* loader, spAttachmentType type) {
    // Sixteen bytes hold any int in decimal, which takes at most eleven characters with the sign.
    char number[16];
    std::snprintf(number, sizeof(number), "%d", static_cast<int>(type));
    _spAttachmentLoader_setError(loader, "Unknown attachment type: ", number);
}

spAttachment* spAttachmentLoader_newAttachment(spAttachmentLoader* loader, spSkin* skin, spAttachmentType type,
                                               const char* name, const char* path) {
    // Clearing first lets a caller tell this request's error apart from an earlier one.
    _spAttachmentLoader_deinit(loader);
    return loader->vtable->newAttachment(loader, skin, type, name, path);
}

void spAttachmentLoader_dispose(spAttachmentLoader* loader) {
    if (!loader) {
        return;
    }
    loader->vtable->dispose(loader);
    SP_FREE(loader);
}

} // namespace spine
