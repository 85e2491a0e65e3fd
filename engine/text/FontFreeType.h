#pragma once

#include <string>
#include <vector>

#include "core/Geometry.h"
#include "text/Font.h"

struct FT_FaceRec_;
struct FT_StrokerRec_;

namespace kiln {

// A TrueType (or any FreeType-readable) font at one size: renders single
// glyphs as coverage bitmaps, stroked outlines or distance fields, and builds
// the growing atlas that TTF labels draw from. The bytes of each font file
// are loaded once and shared by every size and mode of it.
class FontFreeType : public Font {
public:
    static const int DistanceMapSpread;

    struct GlyphBox {
        long xMin = 0;
        long yMin = 0;
        long xMax = 0;
        long yMax = 0;
    };

    // Reference count 1, not autoreleased; null when the font cannot be used.
    static FontFreeType* create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);
    static void shutdownFreeType();
    static bool isFreeTypeInitialized();
    // Number of font files whose bytes are held for live fonts.
    static size_t getCachedFontDataCount();

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    int getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const;
    int getFontMaxHeight() const override;
    virtual int getFontAscender() const;

    // The glyph's coverage (width x height bytes, rows from the top), valid
    // until the next call; null for glyphs without image or on failure
    // (outRect then has zero size; xAdvance is 0 on failure only). With an
    // outline each pixel has two bytes: outline coverage, glyph coverage.
    unsigned char* getGlyphBitmap(unsigned short charCode, long& outWidth, long& outHeight, Rect& outRect,
                                  int& xAdvance);
    // The stroked border's coverage (caller frees with delete[]), or null.
    unsigned char* getGlyphBitmapWithOutline(unsigned short charCode, GlyphBox& outBox);
    // Writes a glyph from getGlyphBitmap into a page buffer 512 pixels wide at
    // (posX, posY). The caller has made sure it fits.
    void renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight);
    // Size of what renderCharAt writes for a bitmap of that size.
    void renderedSize(long bitmapWidth, long bitmapHeight, long& outWidth, long& outHeight) const;

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    float getOutlineSize() const { return _outlineSize; }
    const std::string& getFontName() const { return _fontName; }
    bool hasKerning() const;

protected:
    FontFreeType(bool distanceFieldEnabled = false, int outline = 0);
    ~FontFreeType() override;
    bool createFontObject(const std::string& fontName, int fontSize);

private:
    static bool initFreeType();
    // Null once the library that made them has been shut down.
    FT_FaceRec_* face() const;
    FT_StrokerRec_* stroker() const;

    FT_FaceRec_* _fontRef = nullptr;
    FT_StrokerRec_* _stroker = nullptr;
    std::string _fontName;
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0;
    unsigned _libraryGeneration = 0;
    bool _holdsFontData = false;
    std::vector<unsigned char> _glyphBuffer;
};

// The glyph's distance field: (width + 6) x (height + 6) bytes, owned by the
// caller (delete[]). 128 marks the edge; values above lie inside the glyph.
unsigned char* makeDistanceMap(const unsigned char* bitmap, long width, long height);

} // namespace kiln
