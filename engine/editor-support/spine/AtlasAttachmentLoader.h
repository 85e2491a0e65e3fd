#pragma once

#include "editor-support/spine/Atlas.h"
#include "editor-support/spine/AttachmentLoader.h"

namespace spine {

// Binds region, mesh and skinned mesh attachments to the atlas region named
// by their path.
struct spAtlasAttachmentLoader : spAttachmentLoader {
    spAtlas* atlas;  // not owned; may be null (then every region is missing)
};

spAtlasAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas);

} // namespace spine
