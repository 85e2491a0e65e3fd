#pragma once

#include <cstdint>
#include <string>

#include "core/Ref.h"
#include "text/TTFConfig.h"

namespace kiln {

class FontAtlas;

// A source of letter shapes. Each kind of font builds the atlas its labels
// draw from: TrueType fonts fill theirs glyph by glyph, bitmap and
// character-map fonts fill theirs completely at creation.
class Font : public Ref {
public:
    // The built-in glyph texts (UTF-8).
    static const char* _glyphASCII;
    static const char* _glyphNEHE;

    // The caller receives the only reference (not autoreleased); null on failure.
    virtual FontAtlas* createFontAtlas() = 0;
    // One entry per UTF-16 unit of text, owned by the caller (delete[]); null
    // for an empty text. outNumLetters receives the text's length.
    virtual int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const = 0;
    // The custom text when one is stored, else the built-in text of the
    // collection; null for DYNAMIC and for CUSTOM without text.
    virtual const char* getCurrentGlyphCollection() const;
    virtual int getFontMaxHeight() const { return 0; }

    void setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);
    GlyphCollection getCurrentGlyphCollectionKind() const { return _usedGlyphs; }

protected:
    Font() = default;
    ~Font() override;

    GlyphCollection _usedGlyphs = GlyphCollection::ASCII;
    char* _customGlyphs = nullptr;
};

} // namespace kiln
