#pragma once

#include "editor-support/spine/Atlas.h"
#include "editor-support/spine/AttachmentLoader.h"
#include "editor-support/spine/SkeletonData.h"

namespace spine {

struct Json;

// Reads skeleton JSON into skeleton data; lengths are multiplied by `scale`.
struct spSkeletonJson {
    float scale;
    spAttachmentLoader* attachmentLoader;
    const char* error;  // the last error, or null
    int ownsLoader;
};

spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* attachmentLoader);
// With an atlas attachment loader of its own.
spSkeletonJson* spSkeletonJson_create(spAtlas* atlas);
void spSkeletonJson_dispose(spSkeletonJson* json);

// Null with `error` set on a fatal error; an animation that fails is left out
// (and `error` set) while the rest loads.
spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* json, const char* text);
spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* json, const char* path);

// Keeps text1 followed by text2 (at most 255 characters) as the error and
// disposes `root` when given.
void _spSkeletonJson_setError(spSkeletonJson* json, Json* root, const char* text1, const char* text2);

} // namespace spine
