#pragma once

#include "editor-support/spine/Attachment.h"

namespace spine {

struct spBone;

// Corner order of offset and uvs: bottom-left, top-left, top-right,
// bottom-right, each an (x, y) or (u, v) pair.
enum { SP_VERTEX_X1 = 0, SP_VERTEX_Y1, SP_VERTEX_X2, SP_VERTEX_Y2, SP_VERTEX_X3, SP_VERTEX_Y3, SP_VERTEX_X4, SP_VERTEX_Y4 };

// A textured rectangle placed in its bone's space.
struct spRegionAttachment : spAttachment {
    const char* path;
    float x, y, scaleX, scaleY, rotation, width, height;
    float r, g, b, a;
    void* rendererObject;  // the atlas region
    int regionOffsetX, regionOffsetY;
    int regionWidth, regionHeight;
    int regionOriginalWidth, regionOriginalHeight;
    float offset[8];
    float uvs[8];
};

spRegionAttachment* spRegionAttachment_create(const char* name);
void spRegionAttachment_setUVs(spRegionAttachment* region, float u, float v, float u2, float v2, int rotate);
// The corners in the bone's space from placement and region sizes.
void spRegionAttachment_updateOffset(spRegionAttachment* region);
// Eight floats: the corners in skeleton space plus the skeleton position.
void spRegionAttachment_computeWorldVertices(const spRegionAttachment* region, const spBone* bone, float* out);

} // namespace spine
