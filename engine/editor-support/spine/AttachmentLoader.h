#pragma once

#include "editor-support/spine/Attachment.h"

namespace spine {

struct spSkin;
struct spAttachmentLoader;

// Filled by each loader kind's creating function.
struct spAttachmentLoaderVtable {
    spAttachment* (*newAttachment)(spAttachmentLoader* loader, spSkin* skin, spAttachmentType type,
                                   const char* name, const char* path);
    void (*dispose)(spAttachmentLoader* loader);
};

// Creates the attachments a reader asks for; the last error is kept in two parts.
struct spAttachmentLoader {
    const char* error1;
    const char* error2;
    const spAttachmentLoaderVtable* vtable;
};

void _spAttachmentLoader_init(spAttachmentLoader* loader, const spAttachmentLoaderVtable* vtable);
// The default dispose: frees both error texts.
void _spAttachmentLoader_deinit(spAttachmentLoader* loader);
void _spAttachmentLoader_setError(spAttachmentLoader* loader, const char* error1, const char* error2);
void _spAttachmentLoader_setUnknownTypeError(spAttachmentLoader* loader, spAttachmentType type);

// Clears the error, then asks the loader. Null with error1 set is an error;
// null without one asks the reader to skip the attachment.
spAttachment* spAttachmentLoader_newAttachment(spAttachmentLoader* loader, spSkin* skin, spAttachmentType type,
                                               const char* name, const char* path);
// The loader's own dispose, then frees the loader.
void spAttachmentLoader_dispose(spAttachmentLoader* loader);

} // namespace spine
