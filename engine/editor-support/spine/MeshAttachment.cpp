/*
 * Creates mesh attachments, maps their region UVs into the atlas page and moves their vertices
 * into skeleton space. disposeMesh is reached through kMeshTable and frees each array the mesh
 * owns after the common attachment teardown. updateUVs rebuilds uvs from the region fields, so it
 * must run after those fields are set and again whenever they change.
 */
#include "editor-support/spine/MeshAttachment.h"

#include "editor-support/spine/Extension.h"
#include "editor-support/spine/Skeleton.h"

namespace spine {

namespace {
void disposeMesh(spAttachment* attachment) {
    auto* mesh = static_cast<spMeshAttachment*>(attachment);
    _spAttachment_deinit(mesh);
    SP_FREE(mesh->path);
    SP_FREE(mesh->vertices);
    SP_FREE(mesh->regionUVs);
    SP_FREE(mesh->uvs);
    SP_FREE(mesh->triangles);
    SP_FREE(mesh->edges);
    SP_FREE(mesh);
}
const spAttachmentVtable kMeshTable = {disposeMesh};
} // namespace

spMeshAttachment* spMeshAttachment_create(const char* name) {
    spMeshAttachment* mesh = SP_NEW(spMeshAttachment);
    _spAttachment_init(mesh, name, SP_ATTACHMENT_MESH, &kMeshTable);
    mesh->r = mesh->g = mesh->b = mesh->a = 1;
    return mesh;
}

float* _spMesh_pageUVs(const float* regionUVs, int count, float u, float v, float u2, float v2, int rotate) {
    float* uvs = SP_CALLOC(float, count);
    const float width = u2 - u;
    const float height = v2 - v;
    // Each pair is scaled into the page rectangle. For a rotated region the axes swap and v is
    // flipped. With u 0.5, u2 1, v 0 and v2 0.5, the region UV (0.25, 0.75) maps to (0.625, 0.375)
    // unrotated and to (0.875, 0.375) rotated.
    for (int i = 0; i + 1 < count; i += 2) {
        if (rotate) {
            uvs[i] = u + regionUVs[i + 1] * width;
            uvs[i + 1] = v + height - regionUVs[i] * height;
        } else {
            uvs[i] = u + regionUVs[i] * width;
            uvs[i + 1] = v + regionUVs[i + 1] * height;
        }
    }
    return uvs;
}

void spMeshAttachment_updateUVs(spMeshAttachment* mesh) {
    SP_FREE(mesh->uvs);
    // With no region UVs the count is zero, so nothing is read from the null array.
    mesh->uvs = _spMesh_pageUVs(mesh->regionUVs, mesh->regionUVs ? mesh->verticesCount : 0, mesh->regionU,
                                mesh->regionV, mesh->regionU2, mesh->regionV2, mesh->regionRotate);
}

void spMeshAttachment_computeWorldVertices(const spMeshAttachment* mesh, const spSlot* slot, float* out) {
    const spBone* bone = slot->bone;
    const float x = bone->skeleton->x;
    const float y = bone->skeleton->y;
    // Deformed vertices are used only when their count matches the mesh exactly, so a stale deform
    // of another size falls back to the setup shape.
    const float* vertices =
        slot->attachmentVerticesCount == mesh->verticesCount ? slot->attachmentVertices : mesh->vertices;
    for (int i = 0; i + 1 < mesh->verticesCount; i += 2) {
        const float vx = vertices[i];
        const float vy = vertices[i + 1];
        // Applies the bone's 2x2 world matrix and world translation, then adds the skeleton
        // position.
        out[i] = vx * bone->m00 + vy * bone->m01 + bone->worldX + x;
        out[i + 1] = vx * bone->m10 + vy * bone->m11 + bone->worldY + y;
    }
}

} // namespace spine
