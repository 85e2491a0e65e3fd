#pragma once

namespace spine {

enum spAttachmentType {
    SP_ATTACHMENT_REGION,
    SP_ATTACHMENT_BOUNDING_BOX,
    SP_ATTACHMENT_MESH,
    SP_ATTACHMENT_SKINNED_MESH
};

struct spAttachment;

// Filled by each attachment kind's creating function.
struct spAttachmentVtable {
    void (*dispose)(spAttachment* attachment);
};

// The head every attachment kind starts with.
struct spAttachment {
    const char* name;
    spAttachmentType type;
    const spAttachmentVtable* vtable;
};

void _spAttachment_init(spAttachment* attachment, const char* name, spAttachmentType type,
                        const spAttachmentVtable* vtable);
// Frees what the head holds.
void _spAttachment_deinit(spAttachment* attachment);
// The attachment's own dispose: its arrays, texts and the attachment.
void spAttachment_dispose(spAttachment* attachment);

// A polygon in the bone's space; never drawn.
struct spBoundingBoxAttachment : spAttachment {
    int verticesCount;  // floats
    float* vertices;    // x, y pairs
};

spBoundingBoxAttachment* spBoundingBoxAttachment_create(const char* name);

} // namespace spine
