#pragma once

#include <string>

namespace kiln {

// Which letters a TrueType font atlas prepares.
enum class GlyphCollection { DYNAMIC = 0, NEHE = 1, ASCII = 2, CUSTOM = 3 };

// How a label draws TrueType text. `customGlyphs` is not owned.
typedef struct _ttfConfig {
    std::string fontFilePath;
    int fontSize;
    GlyphCollection glyphs;
    const char* customGlyphs;
    bool distanceFieldEnabled;
    int outlineSize;

    _ttfConfig(const char* filePath = "", int size = 12, const GlyphCollection& glyphCollection = GlyphCollection::DYNAMIC,
               const char* customGlyphCollection = nullptr, bool useDistanceField = false, int outline = 0)
        : fontFilePath(filePath),
          fontSize(size),
          glyphs(glyphCollection),
          customGlyphs(customGlyphCollection),
          distanceFieldEnabled(useDistanceField),
          outlineSize(outline) {}
} TTFConfig;

} // namespace kiln
