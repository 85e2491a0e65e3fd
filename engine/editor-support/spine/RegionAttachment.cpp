/*
 * Creates region attachments and computes the quad each one draws. setUVs fills the four texture
 * corners, updateOffset places the four corners in the bone's space from position, scale, rotation
 * and atlas packing, and computeWorldVertices carries those corners through the bone's world
 * transform. offset changes only in updateOffset, so that must run after any placement or region
 * field changes and before world vertices are computed.
 */
#include "editor-support/spine/RegionAttachment.h"

#include <cmath>

#include "editor-support/spine/Extension.h"
#include "editor-support/spine/Skeleton.h"

namespace spine {

namespace {
void disposeRegion(spAttachment* attachment) {
    auto* region = static_cast<spRegionAttachment*>(attachment);
    _spAttachment_deinit(region);
    SP_FREE(region->path);
    SP_FREE(region);
}
const spAttachmentVtable kRegionTable = {disposeRegion};

// Returns 0 when there are no pixels, instead of dividing by zero.
float ratio(float size, int pixels) { return pixels != 0 ? size / static_cast<float>(pixels) : 0.0f; }
} // namespace

spRegionAttachment* spRegionAttachment_create(const char* name) {
    spRegionAttachment* region = SP_NEW(spRegionAttachment);
    _spAttachment_init(region, name, SP_ATTACHMENT_REGION, &kRegionTable);
    region->scaleX = region->scaleY = 1;
    region->r = region->g = region->b = region->a = 1;
    return region;
}

void spRegionAttachment_setUVs(spRegionAttachment* region, float u, float v, float u2, float v2, int rotate) {
    float* uvs = region->uvs;
    // The rotated region lies a quarter turn in the page. Each corner takes the coordinates that
    // the unrotated layout gives the corner before it in the order, with bottom-left taking
    // bottom-right's.
    if (rotate) {
        uvs[SP_VERTEX_X1] = u2;
        uvs[SP_VERTEX_Y1] = v2;
        uvs[SP_VERTEX_X2] = u;
        uvs[SP_VERTEX_Y2] = v2;
        uvs[SP_VERTEX_X3] = u;
        uvs[SP_VERTEX_Y3] = v;
        uvs[SP_VERTEX_X4] = u2;
        uvs[SP_VERTEX_Y4] = v;
    } else {
        // v2 belongs to the bottom corners, so v grows downward in the texture.
        uvs[SP_VERTEX_X1] = u;
        uvs[SP_VERTEX_Y1] = v2;
        uvs[SP_VERTEX_X2] = u;
        uvs[SP_VERTEX_Y2] = v;
        uvs[SP_VERTEX_X3] = u2;
        uvs[SP_VERTEX_Y3] = v;
        uvs[SP_VERTEX_X4] = u2;
        uvs[SP_VERTEX_Y4] = v2;
    }
}

void spRegionAttachment_updateOffset(spRegionAttachment* region) {
    // A region without its unstripped size (no atlas region) has no scale.
    const float regionScaleX = ratio(region->width, region->regionOriginalWidth) * region->scaleX;
    const float regionScaleY = ratio(region->height, region->regionOriginalHeight) * region->scaleY;
    // The quad starts centred on the attachment, then shifts by the pixels trimmed from the packed
    // image. With width 100, original width 100, packed width 80 and offset 10, the scale is 1,
    // localX is -50 + 10 = -40 and localX2 is 40.
    const float localX = -region->width / 2 * region->scaleX + region->regionOffsetX * regionScaleX;
    const float localY = -region->height / 2 * region->scaleY + region->regionOffsetY * regionScaleY;
    const float localX2 = localX + region->regionWidth * regionScaleX;
    const float localY2 = localY + region->regionHeight * regionScaleY;
    // Converts rotation from degrees to radians.
    const float radians = region->rotation * 0.017453292f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // Listed in the corner order of the SP_VERTEX indexes. Each corner is rotated about the
    // attachment origin and then moved to x, y.
    const float corners[8] = {localX, localY, localX, localY2, localX2, localY2, localX2, localY};
    for (int i = 0; i < 8; i += 2) {
        const float px = corners[i];
        const float py = corners[i + 1];
        region->offset[i] = px * c - py * s + region->x;
        region->offset[i + 1] = px * s + py * c + region->y;
    }
}

void spRegionAttachment_computeWorldVertices(const spRegionAttachment* region, const spBone* bone, float* out) {
    const float x = bone->skeleton->x;
    const float y = bone->skeleton->y;
    const float* offset = region->offset;
    for (int i = 0; i < 8; i += 2) {
        // The same affine transform that meshes use. It reads offset as last computed by
        // updateOffset.
        out[i] = offset[i] * bone->m00 + offset[i + 1] * bone->m01 + bone->worldX + x;
        out[i + 1] = offset[i] * bone->m10 + offset[i + 1] * bone->m11 + bone->worldY + y;
    }
}

} // namespace spine
