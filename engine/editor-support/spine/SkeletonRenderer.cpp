/*
 * Builds a scene node that owns a Spine skeleton and draws it through the engine's renderer. The
 * create functions hand a new node to an init path. The atlas-file overload reads the atlas, the
 * atlas overload parses the skeleton file, and both end in initWithData, which sets up the batch,
 * shader and scheduled update and then creates the skeleton. Each update advances skeleton time by
 * the scaled delta. Each draw queues a custom command whose callback, drawSkeleton, computes world
 * vertices for every visible attachment into one shared scratch buffer and feeds them to the
 * polygon batch, flushing whenever the blend mode changes. getBoundingBox reuses the same scratch
 * buffer.
 */
#include "editor-support/spine/SkeletonRenderer.h"

#include <GLES2/gl2.h>

#include <cfloat>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "editor-support/spine/Extension.h"
#include "editor-support/spine/PolygonBatch.h"
#include "editor-support/spine/SkeletonJson.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/DrawPrimitives.h"

namespace spine {

namespace {

// Capacity given to the polygon batch when a node creates its own batch.
constexpr int kBatchCapacity = 2000;
// Initial scratch size in floats, which is 500 vertex pairs; larger meshes grow the buffer on
// demand.
constexpr int kWorldVertices = 1000;
// Two triangles over a region's four corners, 0-1-2 and 2-3-0, indexing the vertex pairs that the
// region's world-vertex computation writes.
const int kQuadTriangles[6] = {0, 1, 2, 2, 3, 0};

// Turns an attachment's renderer object, an atlas region, into the texture stored on its page. It
// returns null when either the region or its page is absent, and drawSkeleton then skips that
// slot.
kiln::Texture2D* pageTexture(void* region) {
    if (!region) {
        return nullptr;
    }
    const spAtlasPage* page = static_cast<spAtlasRegion*>(region)->page;
    return page ? static_cast<kiln::Texture2D*>(page->rendererObject) : nullptr;
}

// The low eight bits of the truncated value.
uint8_t channel(float value) { return static_cast<uint8_t>(_spToInt(value) & 0xFF); }

} // namespace

// The node is handed to createAutoreleased together with the matching init call; the other two
// factories follow the same pattern.
SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                   float scale) {
    return kiln::createAutoreleased(new (std::nothrow) SkeletonRenderer(), [&](SkeletonRenderer* node) {
        return node->initWithFile(skeletonDataFile, atlasFile, scale);
    });
}

SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile, spAtlas* atlas,
                                                   float scale) {
    return kiln::createAutoreleased(new (std::nothrow) SkeletonRenderer(), [&](SkeletonRenderer* node) {
        return node->initWithFile(skeletonDataFile, atlas, scale);
    });
}

SkeletonRenderer* SkeletonRenderer::createWithData(spSkeletonData* skeletonData, bool ownsSkeletonData) {
    return kiln::createAutoreleased(new (std::nothrow) SkeletonRenderer(), [&](SkeletonRenderer* node) {
        return node->initWithData(skeletonData, ownsSkeletonData);
    });
}

SkeletonRenderer::SkeletonRenderer() = default;

SkeletonRenderer::~SkeletonRenderer() {
    // The skeleton points into the data, whose attachments point into the
    // atlas: they go in that order.
    spSkeletonData* data = _skeleton ? _skeleton->data : nullptr;
    // data was read from the skeleton above because it cannot be reached once the skeleton is
    // disposed.
    spSkeleton_dispose(_skeleton);
    if (_ownsData) {
        spSkeletonData_dispose(data);
    }
    // _atlas is set only by the atlas-file init path, so an atlas passed in by a caller is left
    // for that caller to dispose.
    spAtlas_dispose(_atlas);
    if (_batch) {
        _batch->release();
    }
    SP_FREE(_worldVertices);
}

// Shared setup for every init path. It resets the debug flags and time scale, preallocates the
// scratch buffer and creates and retains the batch. It selects premultiplied-alpha blending with
// opacity folded into RGB and the position-texture-colour shader, then schedules update so
// skeleton time advances every frame.
void SkeletonRenderer::initialize() {
    _debugSlotsEnabled = false;
    _debugBonesEnabled = false;
    _timeScale = 1;
    reserveWorldVertices(kWorldVertices);
    // Guarded so a batch kept from an earlier call is reused rather than replaced.
    if (!_batch) {
        _batch = PolygonBatch::createWithCapacity(kBatchCapacity);
        if (_batch) {
            _batch->retain();
        }
    }
    _blendFunc = kiln::BlendFunc::ALPHA_PREMULTIPLIED;
    setOpacityModifyRGB(true);
    setGLProgram(kiln::GLProgramCache::getInstance()->getGLProgram(
        kiln::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    scheduleUpdate();
}

// Rejects null data and a node that already has a skeleton, so a node is initialised at most once.
// A failed batch allocation also fails the init. Ownership is recorded only on success, so on
// false the caller still owns the data.
bool SkeletonRenderer::initWithData(spSkeletonData* skeletonData, bool ownsSkeletonData) {
    if (!skeletonData || _skeleton || !Node::init()) {
        return false;
    }
    initialize();
    if (!_batch) {
        return false;
    }
    _skeleton = spSkeleton_create(skeletonData);
    _ownsData = ownsSkeletonData;
    return true;
}

// The atlas is stored in _atlas only after the skeleton loads. On failure it is disposed here, so
// the destructor never sees it.
bool SkeletonRenderer::initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) {
    if (_skeleton) {
        return false;
    }
    spAtlas* atlas = spAtlas_createFromFile(atlasFile.c_str(), nullptr);
    if (!atlas) {
        kiln::log("Spine: could not read the atlas %s", atlasFile.c_str());
        return false;
    }
    if (!initWithFile(skeletonDataFile, atlas, scale)) {
        spAtlas_dispose(atlas);
        return false;
    }
    _atlas = atlas;
    return true;
}

// Parses the skeleton file against the atlas at the given scale, then hands the data to
// initWithData as owned. Every exit disposes the JSON reader.
bool SkeletonRenderer::initWithFile(const std::string& skeletonDataFile, spAtlas* atlas, float scale) {
    if (_skeleton || !atlas) {
        return false;
    }
    spSkeletonJson* json = spSkeletonJson_create(atlas);
    json->scale = scale;
    spSkeletonData* data = spSkeletonJson_readSkeletonDataFile(json, skeletonDataFile.c_str());
    if (!data) {
        kiln::log("Spine: could not read the skeleton %s: %s", skeletonDataFile.c_str(),
                  json->error ? json->error : "");
        spSkeletonJson_dispose(json);
        return false;
    }
    if (json->error) {
        // An animation that failed was left out; the rest loaded.
        kiln::log("Spine: %s: %s", skeletonDataFile.c_str(), json->error);
    }
    spSkeletonJson_dispose(json);
    // If initWithData refuses, ownership never passed, so the data is disposed here.
    if (!initWithData(data, true)) {
        spSkeletonData_dispose(data);
        return false;
    }
    return true;
}

// Only advances skeleton time. With a time scale of 0.5, a 0.016 s frame adds 0.008 s.
void SkeletonRenderer::update(float deltaTime) {
    if (_skeleton) {
        spSkeleton_update(_skeleton, deltaTime * _timeScale);
    }
}

// Queues rather than draws. The callback runs drawSkeleton later with copies of the transform and
// flags, but it captures this by pointer, so the node must outlive the renderer's execution of the
// command. One command object is reused on every draw.
void SkeletonRenderer::draw(kiln::Renderer* renderer, const kiln::Mat4& transform, uint32_t flags) {
    if (!_skeleton) {
        return;
    }
    _command.init(_globalZOrder);
    _command.func = [this, transform, flags]() { drawSkeleton(transform, flags); };
    renderer->addCommand(&_command);
}

// Only grows. A request at or below capacity succeeds at once. A new block replaces the old one
// without copying its contents; every shown caller writes all the vertices after reserving, so
// nothing is lost. On allocation failure the old buffer and capacity stay as they were. The fields
// are mutable so const getBoundingBox can call this.
bool SkeletonRenderer::reserveWorldVertices(int floats) const {
    if (floats <= _worldVerticesCapacity) {
        return true;
    }
    float* vertices = SP_CALLOC(float, floats);
    if (!vertices) {
        return false;
    }
    SP_FREE(_worldVertices);
    _worldVertices = vertices;
    _worldVerticesCapacity = floats;
    return true;
}

// Runs inside the queued command. It walks the slots in draw order, computes each visible
// attachment's world vertices into the scratch buffer and adds them to the batch with a per-slot
// tint.
void SkeletonRenderer::drawSkeleton(const kiln::Mat4& transform, uint32_t) {
    if (!_skeleton || !_batch) {
        return;
    }
    if (kiln::GLProgramState* state = getGLProgramState()) {
        state->apply(transform);
    }
    // The node colour becomes the skeleton colour in 0 to 1: (255, 128, 0) gives 1, about 0.502
    // and 0.
    const kiln::Color3B& color = getColor();
    _skeleton->r = color.r / 255.0f;
    _skeleton->g = color.g / 255.0f;
    _skeleton->b = color.b / 255.0f;
    _skeleton->a = getDisplayedOpacity() / 255.0f;

    int additive = -1;  // unset: the first slot drawn sets the blend function
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        const spSlot* slot = _skeleton->drawOrder[i];
        spAttachment* attachment = slot->attachment;
        if (!attachment) {
            continue;
        }
        const float* uvs = nullptr;
        const int* triangles = nullptr;
        int verticesCount = 0;
        int trianglesCount = 0;
        float r = 1;
        float g = 1;
        float b = 1;
        float a = 1;
        kiln::Texture2D* texture = nullptr;
        switch (attachment->type) {
        case SP_ATTACHMENT_REGION: {
            auto* region = static_cast<spRegionAttachment*>(attachment);
            reserveWorldVertices(8);
            spRegionAttachment_computeWorldVertices(region, slot->bone, _worldVertices);
            texture = getTexture(region);
            uvs = region->uvs;
            verticesCount = 8;
            triangles = kQuadTriangles;
            trianglesCount = 6;
            r = region->r;
            g = region->g;
            b = region->b;
            a = region->a;
            break;
        }
        case SP_ATTACHMENT_MESH: {
            auto* mesh = static_cast<spMeshAttachment*>(attachment);
            // Mesh vertex counts are in floats, two per vertex. A mesh whose buffer cannot be
            // grown is skipped rather than drawn from a short buffer.
            if (!reserveWorldVertices(mesh->verticesCount)) {
                continue;
            }
            spMeshAttachment_computeWorldVertices(mesh, slot, _worldVertices);
            texture = getTexture(mesh);
            uvs = mesh->uvs;
            verticesCount = mesh->verticesCount;
            triangles = mesh->triangles;
            trianglesCount = mesh->trianglesCount;
            r = mesh->r;
            g = mesh->g;
            b = mesh->b;
            a = mesh->a;
            break;
        }
        case SP_ATTACHMENT_SKINNED_MESH: {
            auto* mesh = static_cast<spSkinnedMeshAttachment*>(attachment);
            // A skinned mesh writes one pair per UV pair, so it needs uvsCount floats.
            if (!reserveWorldVertices(mesh->uvsCount)) {
                continue;
            }
            spSkinnedMeshAttachment_computeWorldVertices(mesh, slot, _worldVertices);
            texture = getTexture(mesh);
            uvs = mesh->uvs;
            verticesCount = mesh->uvsCount;
            triangles = mesh->triangles;
            trianglesCount = mesh->trianglesCount;
            r = mesh->r;
            g = mesh->g;
            b = mesh->b;
            a = mesh->a;
            break;
        }
        // Bounding boxes have no texture to draw and are skipped.
        case SP_ATTACHMENT_BOUNDING_BOX:
            continue;
        }
        // Attachments without a page texture are skipped before they can change the blend mode.
        if (!texture) {
            continue;
        }

        // The batch is flushed before a blend change so triangles already queued keep the old
        // mode. Additive slots keep the source factor and use GL_ONE as the destination factor. A
        // run of slots with the same mode shares one flush.
        const int slotAdditive = slot->data->additiveBlending ? 1 : 0;
        if (slotAdditive != additive) {
            _batch->flush();
            kiln::GL::blendFunc(_blendFunc.src, slotAdditive ? GL_ONE : _blendFunc.dst);
            additive = slotAdditive;
        }

        // Combines skeleton, slot and attachment alpha: 1 × 0.5 × 1 × 255 gives 127 after
        // truncation.
        const int alpha = _spToInt(_skeleton->a * slot->a * a * 255);
        // With opacityModifyRGB, RGB is premultiplied by alpha, so a white slot at alpha 127 gets
        // red 127. Without it red stays 255 and only the alpha byte carries the opacity.
        const float multiplier = _opacityModifyRGB ? static_cast<float>(alpha) : 255.0f;
        const kiln::Color4B tint(channel(r * _skeleton->r * slot->r * multiplier),
                                 channel(g * _skeleton->g * slot->g * multiplier),
                                 channel(b * _skeleton->b * slot->b * multiplier),
                                 static_cast<uint8_t>(alpha & 0xFF));
        _batch->add(texture, _worldVertices, uvs, verticesCount, triangles, trianglesCount, tint);
    }
    // This final flush draws whatever the last run of slots left in the batch.
    _batch->flush();

    if (_debugSlotsEnabled || _debugBonesEnabled) {
        drawDebug(transform);
    }
}

// Debug overlay drawn after the skeleton. The node transform is pushed onto the model-view stack
// for the primitives and popped at the end, so later drawing is unaffected. Only region
// attachments get outlines, taken from their four corners. Each bone is drawn as a line from its
// world origin along its length.
void SkeletonRenderer::drawDebug(const kiln::Mat4& transform) const {
    kiln::RenderServices* director = kiln::RenderServices::get();
    director->pushMatrix(kiln::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(kiln::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, transform);

    if (_debugSlotsEnabled) {
        kiln::DrawPrimitives::setDrawColor4B(0, 0, 255, 255);
        glLineWidth(1);
        // A local buffer, so the debug outlines do not touch the scratch vertices.
        float corners[8];
        for (int i = 0; i < _skeleton->slotsCount; ++i) {
            const spSlot* slot = _skeleton->drawOrder[i];
            if (!slot->attachment || slot->attachment->type != SP_ATTACHMENT_REGION) {
                continue;
            }
            spRegionAttachment_computeWorldVertices(static_cast<spRegionAttachment*>(slot->attachment), slot->bone,
                                                    corners);
            const kiln::Vec2 points[4] = {{corners[0], corners[1]},
                                          {corners[2], corners[3]},
                                          {corners[4], corners[5]},
                                          {corners[6], corners[7]}};
            kiln::DrawPrimitives::drawPoly(points, 4, true);
        }
    }
    if (_debugBonesEnabled) {
        glLineWidth(2);
        kiln::DrawPrimitives::setDrawColor4B(255, 0, 0, 255);
        for (int i = 0; i < _skeleton->bonesCount; ++i) {
            const spBone* bone = _skeleton->bones[i];
            // The tip follows the bone's first matrix column: length 10 with m00 1 and m10 0 from
            // origin (5,5) ends at (15,5).
            const float x = bone->data->length * bone->m00 + bone->worldX;
            const float y = bone->data->length * bone->m10 + bone->worldY;
            kiln::DrawPrimitives::drawLine(kiln::Vec2(bone->worldX, bone->worldY), kiln::Vec2(x, y));
        }
        // The root is blue, every other bone green.
        kiln::DrawPrimitives::setPointSize(4);
        kiln::DrawPrimitives::setDrawColor4B(0, 0, 255, 255);
        for (int i = 0; i < _skeleton->bonesCount; ++i) {
            const spBone* bone = _skeleton->bones[i];
            kiln::DrawPrimitives::drawPoint(kiln::Vec2(bone->worldX, bone->worldY));
            // The switch comes after the first point is drawn, so only bone 0 is drawn in blue.
            if (i == 0) {
                kiln::DrawPrimitives::setDrawColor4B(0, 255, 0, 255);
            }
        }
    }
    director->popMatrix(kiln::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// Walks the slots, computes world vertices the same way drawing does, scales each vertex by the
// node scale and keeps the extremes, then offsets the result by the node position. Vertices
// (-10,0) and (20,30) at scale 2 and position (100,100) give origin (80,100) and size 60 by 60.
kiln::Rect SkeletonRenderer::getBoundingBox() const {
    if (!_skeleton) {
        return Node::getBoundingBox();
    }
    float minX = FLT_MAX;
    float minY = FLT_MAX;
    float maxX = -FLT_MAX;
    float maxY = -FLT_MAX;
    const float scaleX = getScaleX();
    const float scaleY = getScaleY();
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        const spSlot* slot = _skeleton->slots[i];
        const spAttachment* attachment = slot->attachment;
        if (!attachment) {
            continue;
        }
        int count = 0;
        switch (attachment->type) {
        case SP_ATTACHMENT_REGION:
            reserveWorldVertices(8);
            spRegionAttachment_computeWorldVertices(static_cast<const spRegionAttachment*>(attachment), slot->bone,
                                                    _worldVertices);
            count = 8;
            break;
        case SP_ATTACHMENT_MESH: {
            auto* mesh = static_cast<const spMeshAttachment*>(attachment);
            if (!reserveWorldVertices(mesh->verticesCount)) {
                continue;
            }
            spMeshAttachment_computeWorldVertices(mesh, slot, _worldVertices);
            count = mesh->verticesCount;
            break;
        }
        case SP_ATTACHMENT_SKINNED_MESH: {
            auto* mesh = static_cast<const spSkinnedMeshAttachment*>(attachment);
            if (!reserveWorldVertices(mesh->uvsCount)) {
                continue;
            }
            spSkinnedMeshAttachment_computeWorldVertices(mesh, slot, _worldVertices);
            count = mesh->uvsCount;
            break;
        }
        case SP_ATTACHMENT_BOUNDING_BOX:
            continue;
        }
        // Steps by pairs and stops before an odd trailing float.
        for (int j = 0; j + 1 < count; j += 2) {
            const float x = _worldVertices[j] * scaleX;
            const float y = _worldVertices[j + 1] * scaleY;
            minX = x < minX ? x : minX;
            minY = y < minY ? y : minY;
            maxX = x > maxX ? x : maxX;
            maxY = y > maxY ? y : maxY;
        }
    }
    const kiln::Vec2& position = getPosition();
    return kiln::Rect(position.x + minX, position.y + minY, maxX - minX, maxY - minY);
}

void SkeletonRenderer::setBlendFunc(const kiln::BlendFunc& blendFunc) { _blendFunc = blendFunc; }

const kiln::BlendFunc& SkeletonRenderer::getBlendFunc() const { return _blendFunc; }

// Each attachment kind keeps its atlas region in rendererObject. These overloads are virtual so a
// subclass can supply a different texture.
kiln::Texture2D* SkeletonRenderer::getTexture(spRegionAttachment* attachment) const {
    return pageTexture(attachment->rendererObject);
}

kiln::Texture2D* SkeletonRenderer::getTexture(spMeshAttachment* attachment) const {
    return pageTexture(attachment->rendererObject);
}

kiln::Texture2D* SkeletonRenderer::getTexture(spSkinnedMeshAttachment* attachment) const {
    return pageTexture(attachment->rendererObject);
}

void SkeletonRenderer::setOpacityModifyRGB(bool value) { _opacityModifyRGB = value; }

bool SkeletonRenderer::isOpacityModifyRGB() const { return _opacityModifyRGB; }

// This and the other pose resets do nothing on a node without a skeleton.
void SkeletonRenderer::setToSetupPose() {
    if (_skeleton) {
        spSkeleton_setToSetupPose(_skeleton);
    }
}

void SkeletonRenderer::setBonesToSetupPose() {
    if (_skeleton) {
        spSkeleton_setBonesToSetupPose(_skeleton);
    }
}

void SkeletonRenderer::setSlotsToSetupPose() {
    if (_skeleton) {
        spSkeleton_setSlotsToSetupPose(_skeleton);
    }
}

// Also false without a skeleton; a nonzero result from spSkeleton_setSkinByName counts as success.
bool SkeletonRenderer::setSkin(const std::string& skinName) {
    return _skeleton && spSkeleton_setSkinByName(_skeleton, skinName.c_str()) != 0;
}

} // namespace spine
