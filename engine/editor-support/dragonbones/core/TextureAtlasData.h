#pragma once

#include <string>
#include <vector>

#include "editor-support/dragonbones/core/GeometryTypes.h"

// What a texture-atlas file describes, and the atlas interface the renderer
// implements.
namespace dragonBones {

class TextureData {
public:
    TextureData() = default;
    TextureData(const TextureData&) = delete;
    TextureData& operator=(const TextureData&) = delete;
    virtual ~TextureData();
    void dispose();

    // Stored turned by 90°.
    bool rotated = false;
    std::string name;
    // In points.
    Rectangle region;
    // The untrimmed frame of a trimmed image (x, y: the file's offsets), or null.
    Rectangle* frame = nullptr;  // owned
};

class TextureAtlasData {
public:
    TextureAtlasData() = default;
    TextureAtlasData(const TextureAtlasData&) = delete;
    TextureAtlasData& operator=(const TextureAtlasData&) = delete;
    virtual ~TextureAtlasData();
    void dispose();

    TextureData* getTextureData(const std::string& textureName) const;

    bool autoSearch = false;
    std::string name;
    std::string imagePath;
    std::vector<TextureData*> textureDataList;  // owned
};

class ITextureAtlas {
public:
    ITextureAtlas() = default;
    ITextureAtlas(const ITextureAtlas&) = delete;
    ITextureAtlas& operator=(const ITextureAtlas&) = delete;
    virtual ~ITextureAtlas() = default;
    virtual void dispose() = 0;
    // The renderer's texture object, opaque here.
    virtual void* getTexture() = 0;
    virtual void reloadTexture() = 0;

    TextureAtlasData* textureAtlasData = nullptr;
};

} // namespace dragonBones
