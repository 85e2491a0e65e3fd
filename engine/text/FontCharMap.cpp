/*
 * Makes character-map fonts from a property list, an image file or a texture. The first two build
 * paths end in the texture overload. createFontAtlas slices the texture into equal cells, row by
 * row, and gives each whole cell a letter definition on page 0 with the one texture. Kerning is
 * always zero, one entry per UTF-16 unit.
 */
#include "text/FontCharMap.h"

#include <algorithm>
#include <new>

#include "core/Log.h"
#include "core/Value.h"
#include "platform/FileUtils.h"
#include "renderer/RenderServices.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "text/ContentScale.h"
#include "text/FontAtlas.h"

namespace kiln {

namespace {

Texture2D* loadImage(const std::string& file) {
    RenderServices* director = RenderServices::peek();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    // Null without render services, without a texture cache, or for an empty name. Otherwise the
    // result is whatever the texture cache's addImage returns.
    return cache && !file.empty() ? cache->addImage(file) : nullptr;
}

int valueInt(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    // A missing key reads as 0. A missing item size then becomes an empty cell, which the file
    // overload rejects.
    return it != map.end() ? it->second.asInt() : 0;
}

} // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    const std::string path = FileUtils::getInstance()->fullPathForFilename(plistFile);
    const ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(path);
    if (dict.empty()) {
        log("FontCharMap: can't read the character map list '%s'", plistFile.c_str());
        return nullptr;
    }
    auto name = dict.find("textureFilename");
    const std::string textureName = name != dict.end() ? name->second.asString() : std::string();
    // Relative to the list's folder, and kept inside the resource folders.
    const std::string imagePath = FileUtils::getInstance()->resolveReferencedName(textureName, path);
    // Empty when the list names no texture or the name could not be resolved.
    if (imagePath.empty()) {
        return nullptr;
    }
    const float scale = textContentScale();
    // List sizes are divided by the content scale, so itemWidth 32 at scale 2 gives 16-point
    // cells.
    const auto width = static_cast<unsigned int>(valueInt(dict, "itemWidth") / scale);
    const auto height = static_cast<unsigned int>(valueInt(dict, "itemHeight") / scale);
    const int first = valueInt(dict, "firstChar");
    return create(imagePath, static_cast<int>(width), static_cast<int>(height), first);
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    // Rejected before any image is loaded.
    if (itemWidth <= 0 || itemHeight <= 0) {
        log("FontCharMap: '%s' has an empty cell (%dx%d)", charMapFile.c_str(), itemWidth, itemHeight);
        return nullptr;
    }
    Texture2D* texture = loadImage(charMapFile);
    if (!texture) {
        log("FontCharMap: can't load the character map '%s'", charMapFile.c_str());
        return nullptr;
    }
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (!texture || itemWidth <= 0 || itemHeight <= 0) {
        log("FontCharMap: a character map needs a texture and cells of at least one point");
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (font) {
        font->autorelease();
    }
    return font;
}

int* FontCharMap::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.size());
    // Empty text gives null with a count of 0. Otherwise the caller receives a new[] array of
    // zeros and frees it with delete[].
    if (text.empty()) {
        return nullptr;
    }
    int* sizes = new (std::nothrow) int[text.size()];
    if (sizes) {
        std::fill(sizes, sizes + text.size(), 0);
    }
    return sizes;
}

FontAtlas* FontCharMap::createFontAtlas() {
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas) {
        return nullptr;
    }
    const Size size = _texture->getContentSize();
    const float cellWidth = static_cast<float>(_itemWidth);
    const float cellHeight = static_cast<float>(_itemHeight);
    // Both counts are truncated, so partial cells at the right and bottom edges get no letter. A
    // 100x64 texture with 16x16 cells gives 6 columns, 4 rows and 24 letters.
    const int rows = static_cast<int>(size.height / cellHeight);
    const int columns = static_cast<int>(size.width / cellWidth);
    atlas->setCommonLineHeight(cellHeight);

    FontLetterDefinition letter;
    letter.width = cellWidth;
    letter.height = cellHeight;
    letter.offsetX = 0;
    letter.offsetY = 0;
    letter.pageIndex = 0;
    letter.isValid = true;
    // Advance is in pixels while cell sizes stay in points: 16-point cells at scale 2 advance 32.
    letter.advanceX = static_cast<int>(cellWidth * textContentScale());
    letter.bottomMargin = 0;
    unsigned int index = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // index counts on across rows, and cellCode wraps at 16 bits: starting at 65535, the
            // second cell gets code 0.
            letter.charCode = cellCode(_mapStartChar, index++);
            letter.u = cellWidth * column;
            letter.v = cellHeight * row;
            atlas->addLetterDefinition(letter);
        }
    }
    atlas->addTexture(_texture, 0);
    return atlas;
}

} // namespace kiln
