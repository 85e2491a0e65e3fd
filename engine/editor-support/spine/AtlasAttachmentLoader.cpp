/*
 * Turns attachment requests into attachments bound to atlas regions. newAttachment, reached
 * through the loader's table, looks up the region named by the attachment's path. It copies that
 * region's texture coordinates, offsets and sizes onto a region, mesh or skinned mesh attachment;
 * bounding boxes need no region. A failed lookup or an unknown type leaves a two-part error on the
 * loader and returns null. The attachments keep a pointer to their region, so the atlas must
 * outlive them.
 */
#include "editor-support/spine/AtlasAttachmentLoader.h"

#include "editor-support/spine/Extension.h"
#include "editor-support/spine/MeshAttachment.h"
#include "editor-support/spine/RegionAttachment.h"
#include "editor-support/spine/SkinnedMeshAttachment.h"

namespace spine {

namespace {

// Serves both mesh kinds because they share these field names; the UVs are stored as they are,
// whereas region attachments take theirs through spRegionAttachment_setUVs.
template <class Mesh>
void bindMesh(Mesh* mesh, spAtlasRegion* region) {
    mesh->rendererObject = region;
    mesh->regionU = region->u;
    mesh->regionV = region->v;
    mesh->regionU2 = region->u2;
    mesh->regionV2 = region->v2;
    mesh->regionRotate = region->rotate;
    mesh->regionOffsetX = region->offsetX;
    mesh->regionOffsetY = region->offsetY;
    mesh->regionWidth = region->width;
    mesh->regionHeight = region->height;
    mesh->regionOriginalWidth = region->origWidth;
    mesh->regionOriginalHeight = region->origHeight;
}

spAttachment* newAttachment(spAttachmentLoader* base, spSkin*, spAttachmentType type, const char* name,
                            const char* path) {
    auto* loader = static_cast<spAtlasAttachmentLoader*>(base);
    switch (type) {
    case SP_ATTACHMENT_REGION:
    case SP_ATTACHMENT_MESH:
    case SP_ATTACHMENT_SKINNED_MESH: {
        // The lookup uses the path, not the name, so several attachments can share one region.
        spAtlasRegion* region = spAtlas_findRegion(loader->atlas, path);
        if (!region) {
            _spAttachmentLoader_setError(loader, "Region not found: ", path);
            return nullptr;
        }
        if (type == SP_ATTACHMENT_REGION) {
            spRegionAttachment* attachment = spRegionAttachment_create(name);
            attachment->rendererObject = region;
            spRegionAttachment_setUVs(attachment, region->u, region->v, region->u2, region->v2, region->rotate);
            attachment->regionOffsetX = region->offsetX;
            attachment->regionOffsetY = region->offsetY;
            attachment->regionWidth = region->width;
            attachment->regionHeight = region->height;
            attachment->regionOriginalWidth = region->origWidth;
            attachment->regionOriginalHeight = region->origHeight;
            return attachment;
        }
        if (type == SP_ATTACHMENT_MESH) {
            spMeshAttachment* attachment = spMeshAttachment_create(name);
            bindMesh(attachment, region);
            return attachment;
        }
        spSkinnedMeshAttachment* attachment = spSkinnedMeshAttachment_create(name);
        bindMesh(attachment, region);
        return attachment;
    }
    // A bounding box is only a polygon, so no region is looked up for it.
    case SP_ATTACHMENT_BOUNDING_BOX:
        return spBoundingBoxAttachment_create(name);
    }
    _spAttachmentLoader_setUnknownTypeError(loader, type);
    return nullptr;
}

const spAttachmentLoaderVtable kAtlasLoaderTable = {newAttachment, _spAttachmentLoader_deinit};

} // namespace

// SP_NEW zero-fills, so both error texts start null before the first request.
spAtlasAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas) {
    spAtlasAttachmentLoader* loader = SP_NEW(spAtlasAttachmentLoader);
    _spAttachmentLoader_init(loader, &kAtlasLoaderTable);
    loader->atlas = atlas;
    return loader;
}

} // namespace spine
