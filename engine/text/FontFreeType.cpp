/*
 * Renders TrueType letters with FreeType for atlases that grow as text needs new letters. One
 * library lives in file statics. A generation counter, bumped on each successful initialisation,
 * makes face() and stroker() answer null for objects made under an earlier library. Font bytes are
 * cached by path with a user count, because FreeType memory faces read straight from the caller's
 * buffer. Glyph images are normalised to 8-bit coverage. Outlined fonts blend stroke and fill into
 * two-byte pixels, and distance-field letters are widened by the spread on each side. The call
 * order is create, then createFontObject, then createFontAtlas, which hands the font's own
 * reference to the atlas.
 */
#include "text/FontFreeType.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include "core/Data.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "platform/FileUtils.h"
#include "text/ContentScale.h"
#include "text/FontAtlas.h"

namespace kiln {

// Pixels added on every side of a distance-field letter, so renderedSize adds 6 to each dimension.
const int FontFreeType::DistanceMapSpread = 3;

namespace {

// Meaningful only while s_initialized is true.
FT_Library s_library = nullptr;
bool s_initialized = false;
// Counts library lifetimes: faces and strokers die with the library that made them.
unsigned s_generation = 0;

// users counts the fonts whose face reads these bytes. The entry goes when the last of them is
// destroyed, so the bytes outlive every face made from them.
struct FontData {
    Data bytes;
    unsigned int users = 0;
};

std::unordered_map<std::string, FontData>& fontDataCache() {
    static std::unordered_map<std::string, FontData> cache;
    return cache;
}

// Copies a rendered FreeType bitmap into width x rows bytes of 8-bit coverage,
// whatever its pitch or pixel mode (embedded strikes may be 1-bit).
bool copyCoverage(const FT_Bitmap& bitmap, std::vector<unsigned char>& out) {
    const unsigned width = bitmap.width;
    const unsigned rows = bitmap.rows;
    out.assign(static_cast<size_t>(width) * rows, 0);
    // An empty bitmap succeeds with empty output; getGlyphBitmap uses this to recognise letters
    // with no image, such as a space.
    if (width == 0 || rows == 0) {
        return true;
    }
    if (!bitmap.buffer) {
        return false;
    }
    const int pitch = bitmap.pitch;
    for (unsigned y = 0; y < rows; ++y) {
        // A negative pitch stores rows bottom-up, so row y is read from the other end.
        const unsigned char* row = pitch >= 0 ? bitmap.buffer + static_cast<size_t>(y) * pitch
                                              : bitmap.buffer + static_cast<size_t>(rows - 1 - y) * (-pitch);
        unsigned char* target = out.data() + static_cast<size_t>(y) * width;
        switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_GRAY:
            if (bitmap.num_grays == 256) {
                std::memcpy(target, row, width);
            } else {
                // Other gray depths are rescaled to 0–255. With num_grays 5, levels is 4 and a
                // value of 2 becomes 127.
                const unsigned levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1u : 1u;
                for (unsigned x = 0; x < width; ++x) {
                    target[x] = static_cast<unsigned char>(std::min(255u, row[x] * 255u / levels));
                }
            }
            break;
        case FT_PIXEL_MODE_MONO:
            for (unsigned x = 0; x < width; ++x) {
                // Bit 7 of each byte is the leftmost pixel: x = 9 reads byte 1 with mask 0x40.
                target[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            }
            break;
        default:
            // Any other mode (colour, LCD) fails, and the letter gets no image.
            return false;
        }
    }
    return true;
}

} // namespace

bool FontFreeType::initFreeType() {
    if (!s_initialized) {
        // On failure the generation stays as it was and the next call tries again.
        if (FT_Init_FreeType(&s_library) != 0) {
            s_library = nullptr;
            log("FontFreeType: FreeType could not be initialised");
            return false;
        }
        s_initialized = true;
        ++s_generation;
    }
    return true;
}

void FontFreeType::shutdownFreeType() {
    if (s_initialized) {
        FT_Done_FreeType(s_library);
        s_library = nullptr;
        s_initialized = false;
    }
}

bool FontFreeType::isFreeTypeInitialized() { return s_initialized; }

FT_FaceRec_* FontFreeType::face() const {
    // After a shutdown or a re-initialisation this answers null, so every method that asks for the
    // face acts as if there were none.
    return s_initialized && _libraryGeneration == s_generation ? _fontRef : nullptr;
}

FT_StrokerRec_* FontFreeType::stroker() const {
    return s_initialized && _libraryGeneration == s_generation ? _stroker : nullptr;
}

size_t FontFreeType::getCachedFontDataCount() { return fontDataCache().size(); }

FontFreeType* FontFreeType::create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline) {
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (!font) {
        return nullptr;
    }
    font->setCurrentGlyphCollection(glyphs, customGlyphs);
    if (!font->createFontObject(fontName, fontSize)) {
        font->release();
        return nullptr;
    }
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline) : _distanceFieldEnabled(distanceFieldEnabled) {
    if (outline > 0) {
        // The outline is kept in pixels and handed to FreeType in 26.6 fixed point: outline 2 at
        // scale 1.5 gives 3 pixels and a radius of 192.
        _outlineSize = outline * textContentScale();
        if (initFreeType()) {
            _libraryGeneration = s_generation;
            FT_Stroker stroker = nullptr;
            if (FT_Stroker_New(s_library, &stroker) == 0) {
                _stroker = stroker;
                FT_Stroker_Set(stroker, static_cast<FT_Fixed>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                               FT_STROKER_LINEJOIN_ROUND, 0);
            }
        }
    }
}

FontFreeType::~FontFreeType() {
    // Strokers and faces belong to the library: a shut-down library took them along.
    if (_libraryGeneration == s_generation && s_initialized) {
        if (_stroker) {
            FT_Stroker_Done(_stroker);
        }
        if (_fontRef) {
            FT_Done_Face(_fontRef);
        }
    }
    // _holdsFontData is set only after this font counted itself as a user, so only those fonts
    // give a use back.
    if (_holdsFontData) {
        auto& cache = fontDataCache();
        auto it = cache.find(_fontName);
        if (it != cache.end() && --it->second.users == 0) {
            cache.erase(it);
        }
    }
}

bool FontFreeType::createFontObject(const std::string& fontName, int fontSize) {
    _fontName = fontName;
    auto& cache = fontDataCache();
    auto it = cache.find(fontName);
    if (it != cache.end()) {
        // The file is read once per path; later fonts share its bytes.
        ++it->second.users;
    } else {
        Data bytes = FileUtils::getInstance()->getDataFromFile(fontName);
        if (bytes.isNull() || bytes.getSize() <= 0) {
            log("FontFreeType: can't read the font file '%s'", fontName.c_str());
            return false;
        }
        it = cache.emplace(fontName, FontData{std::move(bytes), 1}).first;
    }
    // Set before the steps that can fail, so the destructor still gives the use back.
    _holdsFontData = true;

    if (!initFreeType()) {
        return false;
    }
    // The constructor could not make the stroker; it is made here under the current library.
    if (_outlineSize > 0 && !_stroker) {
        // The stroker was not made (the library was shut down since, or it failed).
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(s_library, &stroker) != 0) {
            return false;
        }
        _stroker = stroker;
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }
    FT_Face face = nullptr;
    const Data& bytes = it->second.bytes;
    if (FT_New_Memory_Face(s_library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0, &face) != 0) {
        log("FontFreeType: '%s' is not a font FreeType can read", fontName.c_str());
        return false;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        log("FontFreeType: '%s' has no Unicode character map", fontName.c_str());
        FT_Done_Face(face);
        return false;
    }
    // 26.6 fixed point: size 20 at scale 2 gives 2560. At 72 dpi one point is one pixel.
    const auto size = static_cast<FT_F26Dot6>(fontSize * 64 * textContentScale());
    if (FT_Set_Char_Size(face, size, size, 72, 72) != 0) {
        log("FontFreeType: '%s' can't be set to size %d", fontName.c_str(), fontSize);
        FT_Done_Face(face);
        return false;
    }
    // The face is stored and stamped with the generation only on full success.
    _fontRef = face;
    _libraryGeneration = s_generation;
    return true;
}

FontAtlas* FontFreeType::createFontAtlas() {
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas) {
        return nullptr;
    }
    // Fixed collections render their whole set now; dynamic atlases wait for text.
    if (_usedGlyphs != GlyphCollection::DYNAMIC) {
        if (const char* glyphs = getCurrentGlyphCollection()) {
            std::u16string utf16;
            if (StringUtils::UTF8ToUTF16(glyphs, utf16)) {
                atlas->prepareLetterDefinitions(utf16);
            }
        }
    }
    // The atlas holds this font from now on.
    release();
    return atlas;
}

bool FontFreeType::hasKerning() const { return face() && FT_HAS_KERNING(face()); }

int* FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.size());
    if (!face() || text.empty()) {
        return nullptr;
    }
    int* sizes = new (std::nothrow) int[text.size()];
    if (!sizes) {
        return nullptr;
    }
    std::fill(sizes, sizes + text.size(), 0);
    // Without kerning the array stays all zeros.
    if (hasKerning() && text.size() >= 2) {
        for (size_t c = 1; c < text.size(); ++c) {
            sizes[c] = getHorizontalKerningForChars(text[c - 1], text[c]);
        }
    }
    return sizes;
}

int FontFreeType::getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const {
    if (!face()) {
        return 0;
    }
    const FT_UInt first = FT_Get_Char_Index(face(), firstChar);
    const FT_UInt second = FT_Get_Char_Index(face(), secondChar);
    if (first == 0 || second == 0) {
        return 0;
    }
    FT_Vector kerning;
    if (FT_Get_Kerning(face(), first, second, FT_KERNING_DEFAULT, &kerning) != 0) {
        return 0;
    }
    // 26.6 to whole pixels.
    return static_cast<int>(kerning.x >> 6);
}

int FontFreeType::getFontMaxHeight() const {
    return face() ? static_cast<int>(face()->size->metrics.height >> 6) : 0;
}

int FontFreeType::getFontAscender() const {
    return face() ? static_cast<int>(face()->size->metrics.ascender >> 6) : 0;
}

unsigned char* FontFreeType::getGlyphBitmap(unsigned short charCode, long& outWidth, long& outHeight,
                                            Rect& outRect, int& xAdvance) {
    auto fail = [&]() -> unsigned char* {
        outRect.size = Size::ZERO;
        xAdvance = 0;
        return nullptr;
    };
    if (!face()) {
        return fail();
    }
    const FT_UInt glyphIndex = FT_Get_Char_Index(face(), charCode);
    if (glyphIndex == 0) {
        return fail();
    }
    // Distance fields also turn hinting off. FT_LOAD_RENDER leaves a rendered bitmap in the glyph
    // slot.
    const FT_Int32 flags = _distanceFieldEnabled ? (FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT)
                                                 : (FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT);
    if (FT_Load_Glyph(face(), glyphIndex, flags) != 0) {
        return fail();
    }
    const FT_GlyphSlot slot = face()->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    outRect.origin.x = static_cast<float>(metrics.horiBearingX >> 6);
    // A bearing that rises from the baseline becomes an offset down from the pen: bearing 12 gives
    // -12.
    outRect.origin.y = static_cast<float>(-(metrics.horiBearingY >> 6));
    outRect.size.width = static_cast<float>(metrics.width >> 6);
    outRect.size.height = static_cast<float>(metrics.height >> 6);
    xAdvance = static_cast<int>(metrics.horiAdvance >> 6);
    // The result lives in _glyphBuffer and stays valid only until the next call overwrites it.
    if (!copyCoverage(slot->bitmap, _glyphBuffer)) {
        return fail();
    }
    outWidth = slot->bitmap.width;
    outHeight = slot->bitmap.rows;
    // Null with the advance kept; outWidth and outHeight are 0.
    if (_glyphBuffer.empty()) {
        // No image (a space): the stroke still widens the letter's advance.
        outRect.size = Size::ZERO;
        if (_outlineSize > 0) {
            xAdvance += static_cast<int>(2 * _outlineSize);
        }
        return nullptr;
    }

    if (_outlineSize > 0) {
        // The fill is copied because the outline call reloads the glyph and _glyphBuffer is
        // reassigned below.
        const std::vector<unsigned char> glyph = _glyphBuffer;
        GlyphBox box;
        unsigned char* outline = getGlyphBitmapWithOutline(charCode, box);
        if (!outline) {
            return fail();
        }
        const long glyphWidth = outWidth;
        const long glyphHeight = outHeight;
        const long outlineWidth = (box.xMax - box.xMin) >> 6;
        const long outlineHeight = (box.yMax - box.yMin) >> 6;
        const long blendWidth = std::max(outlineWidth, glyphWidth);
        const long blendHeight = std::max(outlineHeight, glyphHeight);
        // Byte 0 of each pixel is the stroke and byte 1 the fill, each centred in the larger box.
        // A 10x12 fill inside a 14x16 stroke makes a 14x16 blend with the fill at (2, 2).
        _glyphBuffer.assign(static_cast<size_t>(blendWidth * blendHeight * 2), 0);
        const long outlineX = (blendWidth - outlineWidth) / 2;
        const long outlineY = (blendHeight - outlineHeight) / 2;
        for (long y = 0; y < outlineHeight; ++y) {
            for (long x = 0; x < outlineWidth; ++x) {
                _glyphBuffer[static_cast<size_t>(((outlineY + y) * blendWidth + outlineX + x) * 2)] =
                    outline[y * outlineWidth + x];
            }
        }
        const long glyphX = (blendWidth - glyphWidth) / 2;
        const long glyphY = (blendHeight - glyphHeight) / 2;
        for (long y = 0; y < glyphHeight; ++y) {
            for (long x = 0; x < glyphWidth; ++x) {
                _glyphBuffer[static_cast<size_t>(((glyphY + y) * blendWidth + glyphX + x) * 2 + 1)] =
                    glyph[static_cast<size_t>(y * glyphWidth + x)];
            }
        }
        delete[] outline;
        outRect.size.width = static_cast<float>(blendWidth);
        outRect.size.height = static_cast<float>(blendHeight);
        outWidth = blendWidth;
        outHeight = blendHeight;
        // The stroke widens the letter on both sides: an outline of 3 adds 6.
        xAdvance += static_cast<int>(2 * _outlineSize);
    }
    return _glyphBuffer.data();
}

unsigned char* FontFreeType::getGlyphBitmapWithOutline(unsigned short charCode, GlyphBox& outBox) {
    if (!face() || !stroker()) {
        return nullptr;
    }
    const FT_UInt glyphIndex = FT_Get_Char_Index(face(), charCode);
    // FT_LOAD_NO_BITMAP skips embedded strikes, so a scalable outline can be stroked. Glyphs
    // without one get null.
    if (FT_Load_Glyph(face(), glyphIndex, FT_LOAD_NO_BITMAP) != 0 ||
        face()->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return nullptr;
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face()->glyph, &glyph) != 0) {
        return nullptr;
    }
    // Strokes the outer border only (inside 0), and the stroked glyph replaces the original
    // (destroy 1).
    FT_Glyph_StrokeBorder(&glyph, stroker(), 0, 1);
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    FT_BBox box;
    // A grid-fitted box has whole-pixel edges, so the shifts below are exact.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
    outBox.xMin = box.xMin;
    outBox.yMin = box.yMin;
    outBox.xMax = box.xMax;
    outBox.yMax = box.yMax;
    const long width = (box.xMax - box.xMin) >> 6;
    const long rows = (box.yMax - box.yMin) >> 6;
    if (width <= 0 || rows <= 0) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    auto* coverage = new (std::nothrow) unsigned char[static_cast<size_t>(width * rows)];
    if (!coverage) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    std::memset(coverage, 0, static_cast<size_t>(width * rows));
    FT_Bitmap bitmap;
    std::memset(&bitmap, 0, sizeof(bitmap));
    bitmap.buffer = coverage;
    bitmap.width = static_cast<unsigned>(width);
    bitmap.rows = static_cast<unsigned>(rows);
    bitmap.pitch = static_cast<int>(width);
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.num_grays = 256;
    FT_Raster_Params params;
    std::memset(&params, 0, sizeof(params));
    params.source = outline;
    params.target = &bitmap;
    params.flags = FT_RASTER_FLAG_AA;
    // Shifts the outline so the box's lower-left corner lands on the bitmap origin.
    FT_Outline_Translate(outline, -box.xMin, -box.yMin);
    FT_Outline_Render(s_library, outline, &params);
    FT_Done_Glyph(glyph);
    // The caller owns the buffer and frees it with delete[].
    return coverage;
}

void FontFreeType::renderedSize(long bitmapWidth, long bitmapHeight, long& outWidth, long& outHeight) const {
    // A 10x12 bitmap takes 16x18 in a distance-field atlas.
    const long spread = _distanceFieldEnabled ? 2 * DistanceMapSpread : 0;
    outWidth = bitmapWidth + spread;
    outHeight = bitmapHeight + spread;
}

void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                                long bitmapHeight) {
    // Pages are 512 pixels wide. Plain and distance-field pages use one byte per pixel, and
    // outline pages two, which doubles the offsets below. The caller must place the letter so it
    // fits inside the page.
    const long pageWidth = 512;
    if (_distanceFieldEnabled) {
        unsigned char* map = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        if (!map) {
            // A failed map leaves the page untouched.
            return;
        }
        const long width = bitmapWidth + 2 * DistanceMapSpread;
        const long height = bitmapHeight + 2 * DistanceMapSpread;
        for (long y = 0; y < height; ++y) {
            std::memcpy(dest + (posY + y) * pageWidth + posX, map + y * width, static_cast<size_t>(width));
        }
        delete[] map;
    } else if (_outlineSize > 0) {
        for (long y = 0; y < bitmapHeight; ++y) {
            std::memcpy(dest + ((posY + y) * pageWidth + posX) * 2, bitmap + y * bitmapWidth * 2,
                        static_cast<size_t>(bitmapWidth * 2));
        }
    } else {
        for (long y = 0; y < bitmapHeight; ++y) {
            std::memcpy(dest + (posY + y) * pageWidth + posX, bitmap + y * bitmapWidth,
                        static_cast<size_t>(bitmapWidth));
        }
    }
}

} // namespace kiln
