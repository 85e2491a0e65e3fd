/*
 * Creates, frees and places meshes bound to several bones. Creation registers a dispose function
 * in a table, so disposing the attachment frees every array the mesh holds. updateUVs rebuilds
 * page-space UVs from the region-relative ones. computeWorldVertices blends each vertex over its
 * bones, adding per-slot deformation offsets when they line up.
 */
#include "editor-support/spine/SkinnedMeshAttachment.h"

#include "editor-support/spine/Extension.h"
#include "editor-support/spine/MeshAttachment.h"
#include "editor-support/spine/Skeleton.h"

namespace spine {

namespace {
void disposeSkinnedMesh(spAttachment* attachment) {
    auto* mesh = static_cast<spSkinnedMeshAttachment*>(attachment);
    _spAttachment_deinit(mesh);
    SP_FREE(mesh->path);
    SP_FREE(mesh->bones);
    SP_FREE(mesh->weights);
    SP_FREE(mesh->regionUVs);
    SP_FREE(mesh->uvs);
    SP_FREE(mesh->triangles);
    SP_FREE(mesh->edges);
    SP_FREE(mesh);
}
const spAttachmentVtable kSkinnedMeshTable = {disposeSkinnedMesh};
} // namespace

spSkinnedMeshAttachment* spSkinnedMeshAttachment_create(const char* name) {
    spSkinnedMeshAttachment* mesh = SP_NEW(spSkinnedMeshAttachment);
    _spAttachment_init(mesh, name, SP_ATTACHMENT_SKINNED_MESH, &kSkinnedMeshTable);
    // Starts opaque white, so the tint leaves the texture unchanged until colours are set.
    mesh->r = mesh->g = mesh->b = mesh->a = 1;
    return mesh;
}

// The old UVs are freed first; when there are no region UVs, a count of zero is passed.
void spSkinnedMeshAttachment_updateUVs(spSkinnedMeshAttachment* mesh) {
    SP_FREE(mesh->uvs);
    mesh->uvs = _spMesh_pageUVs(mesh->regionUVs, mesh->regionUVs ? mesh->uvsCount : 0, mesh->regionU,
                                mesh->regionV, mesh->regionU2, mesh->regionV2, mesh->regionRotate);
}

void spSkinnedMeshAttachment_computeWorldVertices(const spSkinnedMeshAttachment* mesh, const spSlot* slot,
                                                  float* out) {
    const spSkeleton* skeleton = slot->bone->skeleton;
    const float x = skeleton->x;
    const float y = skeleton->y;
    // Deformation offsets apply only when they are one pair per (vertex, bone).
    const int pairs = mesh->weightsCount / 3;
    // A count of zero, or any count other than two floats per pair, turns deformation off. For
    // example, 6 weight floats make 2 pairs, which need exactly 4 deformation floats.
    const float* deform =
        slot->attachmentVerticesCount != 0 && slot->attachmentVerticesCount == pairs * 2 ? slot->attachmentVertices
                                                                                          : nullptr;
    int w = 0;  // index into weights, 3 per pair
    int f = 0;  // index into the deformation, 2 per pair
    int o = 0;  // index into out
    // bones is read in runs. The run [2, 0, 3] moves one vertex by bones 0 and 3, and v advances
    // past the count and each index.
    for (int v = 0; v < mesh->bonesCount;) {
        const int n = mesh->bones[v++];
        float wx = 0;
        float wy = 0;
        // The extra bounds end a run that would overrun the bones or weights arrays. An invalid
        // bone index is skipped with continue, which still advances w and f so the later pairs
        // stay aligned.
        for (int i = 0; i < n && v < mesh->bonesCount && w + 2 < mesh->weightsCount; ++i, ++v, w += 3, f += 2) {
            const int index = mesh->bones[v];
            if (index < 0 || index >= skeleton->bonesCount) {
                continue;
            }
            const spBone* bone = skeleton->bones[index];
            float bx = mesh->weights[w];
            float by = mesh->weights[w + 1];
            if (deform) {
                bx += deform[f];
                by += deform[f + 1];
            }
            const float weight = mesh->weights[w + 2];
            // Each bone maps its local offset through its world matrix, and the results are summed
            // by weight. Weights 0.25 and 0.75 on world points (0,0) and (4,0) give x = 3.
            wx += (bx * bone->m00 + by * bone->m01 + bone->worldX) * weight;
            wy += (bx * bone->m10 + by * bone->m11 + bone->worldY) * weight;
        }
        // Output stops before exceeding uvsCount floats, so out needs room for only uvsCount
        // floats.
        if (o + 1 >= mesh->uvsCount) {
            break;
        }
        out[o++] = wx + x;
        out[o++] = wy + y;
    }
}

} // namespace spine
