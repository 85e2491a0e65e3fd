/*
 * These types free atlas descriptions: each texture record owns its frame rectangle and the atlas
 * owns its records. A lookup by name is a linear scan that returns the first match.
 */
#include "editor-support/dragonbones/core/TextureAtlasData.h"

namespace dragonBones {

TextureData::~TextureData() { dispose(); }

void TextureData::dispose() {
    delete frame;
    frame = nullptr;
}

TextureAtlasData::~TextureAtlasData() { dispose(); }

void TextureAtlasData::dispose() {
    for (TextureData* texture : textureDataList) {
        // dispose runs once more from the destructor; by then frame is null, so nothing is deleted
        // twice.
        texture->dispose();
        delete texture;
    }
    textureDataList.clear();
}

TextureData* TextureAtlasData::getTextureData(const std::string& textureName) const {
    for (TextureData* texture : textureDataList) {
        if (texture->name == textureName) {
            return texture;
        }
    }
    return nullptr;
}

} // namespace dragonBones
