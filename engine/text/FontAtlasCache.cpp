/*
 * Shares one font atlas per font configuration through a process-wide map from a generated key
 * string to the atlas. Each getter builds its key, then lookUpOrMake either returns the stored
 * atlas with one more reference or asks a newly created Font to build an atlas and stores it. The
 * map holds no reference of its own, so an atlas's reference count equals the number of callers
 * holding it. releaseFontAtlas gives back one reference and erases the entry when it was the last.
 * purgeCachedData asks every stored atlas to purge while it holds an extra reference on each.
 */
#include "text/FontAtlasCache.h"

#include <cstdio>
#include <vector>

#include "core/Log.h"
#include "core/StringUtils.h"
#include "renderer/Texture2D.h"
#include "text/ContentScale.h"
#include "text/FontAtlas.h"
#include "text/FontCharMap.h"
#include "text/FontFNT.h"
#include "text/FontFreeType.h"

namespace kiln {

namespace {

// Distance-field atlases are rendered at this size divided by the content scale, whatever the
// configured font size. Two such configurations of one file that differ only in font size
// therefore get the same key.
const int kDistanceFieldFontSize = 50;

// Looks the key up (a hit gains a reference) or builds the atlas and stores it.
template <class MakeFont>
FontAtlas* lookUpOrMake(std::unordered_map<std::string, FontAtlas*>& map, const std::string& key,
                        MakeFont makeFont) {
    auto it = map.find(key);
    if (it != map.end()) {
        it->second->retain();
        return it->second;
    }
    Font* font = makeFont();
    if (!font) {
        return nullptr;
    }
    FontAtlas* atlas = font->createFontAtlas();
    if (atlas) {
        // No retain here: the atlas's creation reference becomes the first caller's reference.
        // When createFontAtlas answers null, nothing is stored.
        map[key] = atlas;
    }
    return atlas;
}

} // namespace

// A function-local static is built on first use, so the map exists even when a getter runs during
// other static initialisation.
std::unordered_map<std::string, FontAtlas*>& FontAtlasCache::atlasMap() {
    static std::unordered_map<std::string, FontAtlas*> map;
    return map;
}

// For example, ("a.ttf", 20, DYNAMIC, true) gives "a.ttf_DYNAMIC_df20", and ("m.fnt", 0, CUSTOM,
// false) gives "m.fnt_CUSTOM_0". An unlisted collection adds no tag.
std::string FontAtlasCache::generateFontName(const std::string& fontFileName, int size, GlyphCollection theGlyphs,
                                             bool useDistanceField) {
    std::string name = fontFileName;
    switch (theGlyphs) {
    case GlyphCollection::DYNAMIC:
        name += "_DYNAMIC_";
        break;
    case GlyphCollection::NEHE:
        name += "_NEHE_";
        break;
    case GlyphCollection::ASCII:
        name += "_ASCII_";
        break;
    case GlyphCollection::CUSTOM:
        name += "_CUSTOM_";
        break;
    default:
        break;
    }
    if (useDistanceField) {
        name += "df";
    }
    return name + std::to_string(size);
}

std::string FontAtlasCache::generateTTFKey(const TTFConfig& config) {
    // A distance field is used only without an outline. The key always names DYNAMIC, whatever
    // config.glyphs holds. With scale 2 and outline 0, "f.ttf" gives
    // "f.ttf_DYNAMIC_df25_outline_0".
    const bool useDistanceField = config.distanceFieldEnabled && config.outlineSize <= 0;
    const int size = useDistanceField ? static_cast<int>(kDistanceFieldFontSize / textContentScale()) : config.fontSize;
    return generateFontName(config.fontFilePath, size, GlyphCollection::DYNAMIC, useDistanceField) + "_outline_" +
           std::to_string(config.outlineSize);
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig& config) {
    // These two values must match generateTTFKey, so that the stored key describes the font that
    // is actually built.
    const bool useDistanceField = config.distanceFieldEnabled && config.outlineSize <= 0;
    const int size = useDistanceField ? static_cast<int>(kDistanceFieldFontSize / textContentScale()) : config.fontSize;
    // The lambda runs only on a miss.
    return lookUpOrMake(atlasMap(), generateTTFKey(config), [&]() -> Font* {
        return FontFreeType::create(config.fontFilePath, size, config.glyphs, config.customGlyphs, useDistanceField,
                                    config.outlineSize);
    });
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset) {
    // The image offset is not part of the key, so a later request for the same file returns the
    // atlas built with the first request's offset.
    return lookUpOrMake(atlasMap(), generateFontName(fontFileName, 0, GlyphCollection::CUSTOM, false),
                        [&]() -> Font* { return FontFNT::create(fontFileName, imageOffset); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile) {
    return lookUpOrMake(atlasMap(), generateFontName(plistFile, 0, GlyphCollection::CUSTOM, false),
                        [&]() -> Font* { return FontCharMap::create(plistFile); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (!texture) {
        log("FontAtlasCache: a character map needs a texture");
        return nullptr;
    }
    char key[255];
    // The key is built from the texture's name and the cell layout: name 7, 16x24 cells from 32
    // gives "name:7_16_24_32", and generateFontName then appends "_CUSTOM_0".
    std::snprintf(key, sizeof(key), "name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    return lookUpOrMake(atlasMap(), generateFontName(key, 0, GlyphCollection::CUSTOM, false), [&]() -> Font* {
        return FontCharMap::create(texture, itemWidth, itemHeight, startCharMap);
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap) {
    char key[255];
    // snprintf cuts the key to fit its buffer when the path is long.
    std::snprintf(key, 250, "name:%s_%d_%d_%d", charMapFile.c_str(), itemWidth, itemHeight, startCharMap);
    return lookUpOrMake(atlasMap(), generateFontName(key, 0, GlyphCollection::CUSTOM, false), [&]() -> Font* {
        return FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (!atlas) {
        return false;
    }
    auto& map = atlasMap();
    // The search is linear and compares pointer values.
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->second == atlas) {
            // A count of 1 means the caller holds the last reference. The entry is erased before
            // release destroys the atlas, so the map never keeps a freed pointer.
            if (atlas->getReferenceCount() == 1) {
                map.erase(it);
            }
            atlas->release();
            return true;
        }
    }
    return false;
}

void FontAtlasCache::purgeCachedData() {
    // A purge tells labels, which may ask the cache again: walk a copy.
    std::vector<FontAtlas*> atlases;
    for (auto& entry : atlasMap()) {
        // The extra reference keeps each atlas alive while labels release theirs during the purge.
        entry.second->retain();
        atlases.push_back(entry.second);
    }
    for (FontAtlas* atlas : atlases) {
        atlas->purgeTexturesAtlas();
    }
    for (FontAtlas* atlas : atlases) {
        // A count of 1 means only this function's reference is left. releaseFontAtlas erases the
        // entry and destroys the atlas.
        if (atlas->getReferenceCount() == 1) {
            // Its last label let it go during the purge.
            releaseFontAtlas(atlas);
        } else {
            atlas->release();
        }
    }
}

size_t FontAtlasCache::getCachedAtlasCount() { return atlasMap().size(); }

// Adds no reference.
FontAtlas* FontAtlasCache::findAtlas(const std::string& key) {
    auto it = atlasMap().find(key);
    return it != atlasMap().end() ? it->second : nullptr;
}

} // namespace kiln
