#pragma once

#include "editor-support/spine/Attachment.h"

namespace spine {

struct spSlot;

// A textured triangle mesh whose vertices are weighted over several bones.
struct spSkinnedMeshAttachment : spAttachment {
    const char* path;
    // Per vertex: the count n of bones moving it, then n skeleton bone indexes.
    int bonesCount;
    int* bones;
    // Per (vertex, bone) pair: x and y in that bone's space, and the weight.
    int weightsCount;
    float* weights;
    int trianglesCount;
    int* triangles;
    int uvsCount;  // floats, two per vertex
    float* regionUVs;
    float* uvs;
    int hullLength;
    float r, g, b, a;
    void* rendererObject;  // the atlas region
    int regionOffsetX, regionOffsetY;
    int regionWidth, regionHeight;
    int regionOriginalWidth, regionOriginalHeight;
    float regionU, regionV, regionU2, regionV2;
    int regionRotate;
    int edgesCount;
    int* edges;
    float width, height;
};

spSkinnedMeshAttachment* spSkinnedMeshAttachment_create(const char* name);
void spSkinnedMeshAttachment_updateUVs(spSkinnedMeshAttachment* mesh);
// One pair per vertex (uvsCount floats): the weighted sum over its bones, with
// the slot's deformation offsets when it holds them, plus the skeleton position.
void spSkinnedMeshAttachment_computeWorldVertices(const spSkinnedMeshAttachment* mesh, const spSlot* slot,
                                                  float* out);

} // namespace spine
