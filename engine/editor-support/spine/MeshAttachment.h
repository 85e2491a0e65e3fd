#pragma once

#include "editor-support/spine/Attachment.h"

namespace spine {

struct spSlot;

// A textured triangle mesh moved by one bone.
struct spMeshAttachment : spAttachment {
    const char* path;
    int verticesCount;  // floats
    float* vertices;    // setup positions, x, y pairs in the bone's space
    int hullLength;
    float* regionUVs;  // verticesCount floats, 0 to 1 within the region
    float* uvs;        // verticesCount floats in the page texture
    int trianglesCount;
    int* triangles;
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

spMeshAttachment* spMeshAttachment_create(const char* name);
// Page texture coordinates from the region UVs.
void spMeshAttachment_updateUVs(spMeshAttachment* mesh);
// verticesCount floats: the slot's deformed vertices when it holds exactly as
// many, otherwise the setup vertices, in skeleton space.
void spMeshAttachment_computeWorldVertices(const spMeshAttachment* mesh, const spSlot* slot, float* out);

// Shared by the mesh kinds: `count` page coordinates from region UVs.
float* _spMesh_pageUVs(const float* regionUVs, int count, float u, float v, float u2, float v2, int rotate);

} // namespace spine
