/*
 * Test helpers for the spine runtime: a PNG writer, an attachment loader that needs no atlas, a
 * JSON skeleton reader built on that loader, a scene fixture and builders for atlas text.
 * `readSkeleton` creates the loader with `createTestLoader`, and the loader uses
 * `newTestAttachment` to make region, bounding-box and mesh attachments, each with a fixed 32 by
 * 32 region that covers the whole texture. `SpineSceneTest` sets up a 2D director with a running
 * scene and empties the texture cache when it is torn down. `atlasPage` and `atlasRegion` build
 * atlas text one page and one region at a time.
 */
#include "SpineTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/Log.h"
#include "director/Director.h"
#include "editor-support/spine/AttachmentLoader.h"
#include "editor-support/spine/Extension.h"
#include "editor-support/spine/MeshAttachment.h"
#include "editor-support/spine/RegionAttachment.h"
#include "editor-support/spine/SkeletonJson.h"
#include "editor-support/spine/SkinnedMeshAttachment.h"
#include "platform/Image.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"

namespace spine::test {

// Every pixel gets `colour`, because the callback ignores its coordinates.
bool writeSolidPng(const std::string& path, int width, int height, const kiln::Color4B& colour) {
    return writePng(path, width, height, [colour](int, int) { return colour; });
}

namespace {

// Covers the whole texture: UVs run from 0 to 1 and the region is 32 by 32 pixels, with the same
// size packed and original.
template <class Mesh>
void bindWholeTexture(Mesh* mesh) {
    // Only the upper UV bounds are set here. The lower bounds keep whatever value the create call
    // gave them.
    mesh->regionU2 = 1;
    mesh->regionV2 = 1;
    mesh->regionWidth = mesh->regionHeight = 32;
    mesh->regionOriginalWidth = mesh->regionOriginalHeight = 32;
}

// The loader's create callback. It ignores the skin and path and builds the attachment for `type`
// without reading any texture.
spAttachment* newTestAttachment(spAttachmentLoader* loader, spSkin*, spAttachmentType type, const char* name,
                                const char*) {
    switch (type) {
    case SP_ATTACHMENT_REGION: {
        spRegionAttachment* region = spRegionAttachment_create(name);
        // Region attachments get their UVs through the setter, with UVs 0 to 1 and no rotation,
        // instead of through the mesh fields.
        spRegionAttachment_setUVs(region, 0, 0, 1, 1, 0);
        region->regionWidth = region->regionHeight = 32;
        region->regionOriginalWidth = region->regionOriginalHeight = 32;
        return region;
    }
    case SP_ATTACHMENT_BOUNDING_BOX:
        return spBoundingBoxAttachment_create(name);
    case SP_ATTACHMENT_MESH: {
        spMeshAttachment* mesh = spMeshAttachment_create(name);
        bindWholeTexture(mesh);
        return mesh;
    }
    case SP_ATTACHMENT_SKINNED_MESH: {
        spSkinnedMeshAttachment* mesh = spSkinnedMeshAttachment_create(name);
        bindWholeTexture(mesh);
        return mesh;
    }
    }
    // Every handled type returns inside the switch, so control only gets here for a type not
    // listed. The error is recorded on the loader and null is returned.
    _spAttachmentLoader_setUnknownTypeError(loader, type);
    return nullptr;
}

// Dispatch table for the loader: attachments are made by `newTestAttachment` and teardown uses
// `_spAttachmentLoader_deinit`.
const spAttachmentLoaderVtable kTestLoaderTable = {newTestAttachment, _spAttachmentLoader_deinit};

} // namespace

spAttachmentLoader* createTestLoader() {
    spAttachmentLoader* loader = SP_NEW(spAttachmentLoader);
    // Attaches the dispatch table, so every attachment this loader makes comes from
    // `newTestAttachment`.
    _spAttachmentLoader_init(loader, &kTestLoaderTable);
    return loader;
}

spSkeletonData* readSkeleton(const std::string& json, std::string* error, float scale) {
    spSkeletonJson* reader = spSkeletonJson_createWithLoader(createTestLoader());
    // `ownsLoader` makes disposing the reader also free the loader from `createTestLoader`, so the
    // caller never frees it.
    reader->ownsLoader = 1;
    reader->scale = scale;
    // An exactly sized copy, so that a read past the text is caught.
    std::vector<char> text(json.size() + 1, '\0');
    // The buffer was zero-filled with one extra byte, so the copy is NUL-terminated exactly at the
    // end of the JSON.
    std::copy(json.begin(), json.end(), text.begin());
    // Returns null when the JSON cannot be read. The reason stays in `reader->error`.
    spSkeletonData* data = spSkeletonJson_readSkeletonData(reader, text.data());
    // The message is copied out before `spSkeletonJson_dispose`, because it is stored in the
    // reader. A read with no error gives an empty string.
    if (error) {
        *error = reader->error ? reader->error : "";
    }
    spSkeletonJson_dispose(reader);
    return data;
}

// Runs the director with a new scene under a 2D projection, so tests can call `frame` right away.
SpineSceneTest::SpineSceneTest() : env(true) {
    kiln::Director* director = env.director();
    director->setProjection(kiln::Director::Projection::_2D);
    scene = kiln::Scene::create();
    director->runWithScene(scene);
}

// Empties the texture cache so that textures loaded by one test are not shared with the next. A
// null cache is skipped.
SpineSceneTest::~SpineSceneTest() {
    if (kiln::TextureCache* cache = env.director()->getTextureCache()) {
        cache->removeAllTextures();
    }
}

// Starts a page with its image name, then `size`, `format`, `filter` and `repeat` lines, then the
// region text, for example `atlasPage("a.png", 64, 32, regions)`.
std::string atlasPage(const std::string& image, int width, int height, const std::string& regions) {
    return image + "\nsize: " + std::to_string(width) + "," + std::to_string(height) +
           "\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n" + regions;
}

// For example, `atlasRegion("r", 0, 0, 4, 4)` gives `r`, then `rotate: false`, `xy: 0, 0`, `size:
// 4, 4`, `orig: 4, 4`, `offset: 0, 0` and `index: -1`, each on its own indented line.
std::string atlasRegion(const std::string& name, int x, int y, int width, int height, bool rotate) {
    const std::string size = std::to_string(width) + ", " + std::to_string(height);
    return name + "\n  rotate: " + (rotate ? "true" : "false") + "\n  xy: " + std::to_string(x) + ", " +
           std::to_string(y) + "\n  size: " + size + "\n  orig: " + size + "\n  offset: 0, 0\n  index: -1\n";
}

} // namespace spine::test
