#pragma once

#include <string>
#include <unordered_map>

#include "core/math/Vec2.h"
#include "text/TTFConfig.h"

namespace kiln {

class FontAtlas;
class Texture2D;

// Shares font atlases between labels: one atlas per font configuration,
// counted through its reference count. Main thread only.
class FontAtlasCache {
public:
    // Each answers an atlas with one reference for the caller (given back
    // with releaseFontAtlas), or null.
    static FontAtlas* getFontAtlasTTF(const TTFConfig& config);
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                         int startCharMap);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);

    // False for null and for atlases the cache does not hold.
    static bool releaseFontAtlas(FontAtlas* atlas);
    // Shrinks every TrueType atlas back to one page.
    static void purgeCachedData();

    static std::string generateFontName(const std::string& fontFileName, int size, GlyphCollection theGlyphs,
                                        bool useDistanceField);
    static std::string generateTTFKey(const TTFConfig& config);
    static size_t getCachedAtlasCount();
    static FontAtlas* findAtlas(const std::string& key);

private:
    static std::unordered_map<std::string, FontAtlas*>& atlasMap();
};

} // namespace kiln
