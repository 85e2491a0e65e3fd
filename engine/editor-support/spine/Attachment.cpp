/*
 * Shared handling for the attachment head. Init keeps a private copy of the name and records the
 * kind and its table, and dispose dispatches through that table so each kind frees its own arrays.
 * The bounding box kind and its table are defined here.
 */
#include "editor-support/spine/Attachment.h"

#include "editor-support/spine/Extension.h"

namespace spine {

void _spAttachment_init(spAttachment* attachment, const char* name, spAttachmentType type,
                        const spAttachmentVtable* vtable) {
    attachment->name = SP_COPY_TEXT(name);
    attachment->type = type;
    attachment->vtable = vtable;
}

void _spAttachment_deinit(spAttachment* attachment) { SP_FREE(attachment->name); }

void spAttachment_dispose(spAttachment* attachment) {
    if (attachment) {
        attachment->vtable->dispose(attachment);
    }
}

namespace {
// The name and the vertices are freed before the box itself, because both pointers are read from
// the box.
void disposeBoundingBox(spAttachment* attachment) {
    auto* box = static_cast<spBoundingBoxAttachment*>(attachment);
    _spAttachment_deinit(box);
    SP_FREE(box->vertices);
    SP_FREE(box);
}
const spAttachmentVtable kBoundingBoxTable = {disposeBoundingBox};
} // namespace

spBoundingBoxAttachment* spBoundingBoxAttachment_create(const char* name) {
    spBoundingBoxAttachment* box = SP_NEW(spBoundingBoxAttachment);
    _spAttachment_init(box, name, SP_ATTACHMENT_BOUNDING_BOX, &kBoundingBoxTable);
    return box;
}

} // namespace spine
