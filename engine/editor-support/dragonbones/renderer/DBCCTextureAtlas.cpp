/*
 * Wraps parsed atlas data, which it owns and frees on dispose. Its image is found in the
 * director's texture cache by image path and loaded there on first request.
 */
#include "editor-support/dragonbones/renderer/DBCCTextureAtlas.h"

#include "director/Director.h"
#include "editor-support/dragonbones/core/ObjectLifetime.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace dragonBones {

namespace {
kiln::TextureCache* textureCache() {
    kiln::Director* director = kiln::Director::getInstance();
    // Null without a director, so the texture calls then return nothing or do nothing.
    return director ? director->getTextureCache() : nullptr;
}
} // namespace

DBCCTextureAtlas::DBCCTextureAtlas(TextureAtlasData* data) { textureAtlasData = data; }

DBCCTextureAtlas::~DBCCTextureAtlas() {
    DBCCTextureAtlas::dispose();
    objectGone(this);
}

void DBCCTextureAtlas::dispose() {
    // The pointer is cleared, so the destructor's dispose after an explicit one deletes nothing
    // twice.
    delete textureAtlasData;
    textureAtlasData = nullptr;
}

kiln::Texture2D* DBCCTextureAtlas::getCCTexture() {
    kiln::TextureCache* cache = textureCache();
    if (!textureAtlasData || !cache) {
        return nullptr;
    }
    // The cache is looked up first; addImage runs only on a miss.
    if (kiln::Texture2D* texture = cache->getTextureForKey(textureAtlasData->imagePath)) {
        return texture;
    }
    return cache->addImage(textureAtlasData->imagePath);
}

void* DBCCTextureAtlas::getTexture() { return getCCTexture(); }

void DBCCTextureAtlas::reloadTexture() {
    kiln::TextureCache* cache = textureCache();
    if (textureAtlasData && cache) {
        // Goes through addImage even when the path is already cached.
        cache->addImage(textureAtlasData->imagePath);
    }
}

} // namespace dragonBones
