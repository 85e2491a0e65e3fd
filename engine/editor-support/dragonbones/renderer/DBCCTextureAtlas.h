#pragma once

#include "editor-support/dragonbones/core/TextureAtlasData.h"

namespace kiln {
class Texture2D;
}

namespace dragonBones {

// An atlas whose image is a texture of the engine's texture cache.
class DBCCTextureAtlas : public ITextureAtlas {
public:
    // Takes the atlas data over.
    explicit DBCCTextureAtlas(TextureAtlasData* data = nullptr);
    ~DBCCTextureAtlas() override;

    void dispose() override;
    // The cached texture of the image path (a kiln::Texture2D), loaded on
    // first use; null without data or when the image cannot be loaded.
    void* getTexture() override;
    void reloadTexture() override;
    kiln::Texture2D* getCCTexture();
};

} // namespace dragonBones
