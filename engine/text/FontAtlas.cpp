/*
 * Holds a font's glyph pages as textures keyed by slot, together with the letter definitions that
 * point into them. For FreeType fonts it keeps one CPU-side page buffer. prepareLetterDefinitions
 * renders each new character into that buffer on rows one line height tall, uploads only the
 * touched rows to the current page texture, and opens a new page when a row no longer fits.
 * purgeTexturesAtlas drops every page but slot 0 and all definitions so they are rebuilt on
 * demand, and announces this by event and by a counter.
 */
#include "text/FontAtlas.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/Log.h"
#include "renderer/Texture2D.h"
#include "scene/EventDispatcher.h"
#include "scene/SceneServices.h"
#include "text/ContentScale.h"
#include "text/FontFreeType.h"

namespace kiln {

// The page side in pixels; a glyph rendered larger than this is never placed.
const int FontAtlas::CacheTextureWidth = 512;
const int FontAtlas::CacheTextureHeight = 512;
const char* FontAtlas::CMD_PURGE_FONTATLAS = "__cc_PURGE_FONTATLAS";
const char* FontAtlas::EVENT_PURGE_TEXTURES = "__cc_FontAtlasPurgeTextures";

namespace {

// Builds a page texture from a whole page buffer, using AI88 (two bytes per pixel) for outlined
// fonts and A8 otherwise. Alias parameters are set before init when antialiasing is off. The
// caller owns the one reference and releases it after addTexture; the result is null on failure.
Texture2D* makePage(const unsigned char* data, int bytes, bool outlined, bool antialias) {
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        return nullptr;
    }
    if (!antialias) {
        texture->setAliasTexParameters();
    }
    const float side = static_cast<float>(FontAtlas::CacheTextureWidth);
    if (!texture->initWithData(data, bytes, outlined ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8,
                               FontAtlas::CacheTextureWidth, FontAtlas::CacheTextureHeight, Size(side, side))) {
        texture->release();
        return nullptr;
    }
    return texture;
}

} // namespace

// Retains the font until the destructor. For a font that is not FreeType, the constructor stops
// here: there is no page buffer and no page 0. Distance-field fonts pad each letter by 2*spread.
// An outline doubles the buffer from 262144 to 524288 bytes and adds the outline size above and
// below the line.
FontAtlas::FontAtlas(Font& theFont) : _font(&theFont) {
    _font->retain();
    _fontFreeType = dynamic_cast<FontFreeType*>(_font);
    if (!_fontFreeType) {
        return;
    }
    _commonLineHeight = static_cast<float>(_fontFreeType->getFontMaxHeight());
    _fontAscender = _fontFreeType->getFontAscender();
    if (_fontFreeType->isDistanceFieldEnabled()) {
        _letterPadding = 2.0f * FontFreeType::DistanceMapSpread;
    }
    _currentPageDataSize = CacheTextureWidth * CacheTextureHeight;
    const float outline = _fontFreeType->getOutlineSize();
    if (outline > 0) {
        _bytesPerPixel = 2;
        _currentPageDataSize *= 2;
        _commonLineHeight += 2 * outline;
    }
    // On allocation failure the size becomes 0 and no page 0 exists; prepareLetterDefinitions then
    // returns true without adding letters.
    _currentPageData = new (std::nothrow) unsigned char[static_cast<size_t>(_currentPageDataSize)];
    if (!_currentPageData) {
        _currentPageDataSize = 0;
        return;
    }
    std::memset(_currentPageData, 0, static_cast<size_t>(_currentPageDataSize));
    // addTexture retains the page, so the local reference is dropped right after.
    if (Texture2D* page = makePage(_currentPageData, _currentPageDataSize, outline > 0, true)) {
        addTexture(page, 0);
        page->release();
    }
}

FontAtlas::~FontAtlas() {
    _font->release();
    relaseTextures();
    delete[] _currentPageData;
}

// Releases each page and empties the map; letter definitions are kept.
void FontAtlas::relaseTextures() {
    for (auto& page : _atlasTextures) {
        page.second->release();
    }
    _atlasTextures.clear();
}

void FontAtlas::addLetterDefinition(const FontLetterDefinition& letterDefinition) {
    // Replaces any earlier definition of the same character code.
    _letterDefinitions[letterDefinition.charCode] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char16_t letteCharUTF16, FontLetterDefinition& letterDefinition) {
    auto it = _letterDefinitions.find(letteCharUTF16);
    if (it != _letterDefinitions.end()) {
        letterDefinition = it->second;
        return true;
    }
    // On a miss only isValid changes; the other fields keep the caller's values.
    letterDefinition.isValid = false;
    return false;
}

void FontAtlas::addTexture(Texture2D* texture, int slot) {
    if (!texture) {
        return;
    }
    // Retaining before the old texture is released keeps a texture alive when it is re-added to
    // its own slot; a null texture is ignored.
    texture->retain();
    auto it = _atlasTextures.find(slot);
    if (it != _atlasTextures.end()) {
        it->second->release();
        it->second = texture;
    } else {
        _atlasTextures[slot] = texture;
    }
}

Texture2D* FontAtlas::getTexture(int slot) {
    auto it = _atlasTextures.find(slot);
    // No retain is done: the atlas keeps ownership.
    return it != _atlasTextures.end() ? it->second : nullptr;
}

void FontAtlas::uploadRows(float startY, int rows) {
    Texture2D* page = getTexture(_currentPage);
    const int top = static_cast<int>(startY);
    // Rows are clamped to the page bottom: startY 500 with 40 rows uploads 12. The buffer holds
    // tightly packed rows, hence the offset of top * width * bytesPerPixel.
    rows = std::min(rows, CacheTextureHeight - top);
    if (!page || rows <= 0) {
        return;
    }
    page->updateWithData(_currentPageData + static_cast<size_t>(top) * CacheTextureWidth * _bytesPerPixel, 0, top,
                         CacheTextureWidth, rows);
}

bool FontAtlas::startNewPage(float& startY) {
    // Flushes the rest of the current page, then clears the buffer and resets startY, so later
    // uploads start at the top of the new page. It returns false without advancing _currentPage
    // when no texture can be made.
    uploadRows(startY, CacheTextureHeight - static_cast<int>(startY));
    startY = 0;
    _currentPageOrigY = 0;
    std::memset(_currentPageData, 0, static_cast<size_t>(_currentPageDataSize));
    Texture2D* page = makePage(_currentPageData, _currentPageDataSize, _bytesPerPixel == 2, _antialiasEnabled);
    if (!page) {
        log("FontAtlas: can't make page %d", _currentPage + 1);
        return false;
    }
    ++_currentPage;
    addTexture(page, _currentPage);
    page->release();
    return true;
}

bool FontAtlas::prepareLetterDefinitions(const std::u16string& utf16String) {
    if (!_fontFreeType) {
        return false;
    }
    if (!_currentPageData) {
        return true;
    }
    // Placement is in pixels, but the stored u, v, width and height are divided by the content
    // scale: at scale 2, pixel u 100 is stored as 50.
    const float scale = textContentScale();
    const float padding = _letterPadding;
    const float halfPadding = padding / 2;
    const float lineHeight = _commonLineHeight;
    // The part of a line below the baseline, truncated: line height 20 with ascender 15.5 gives 4.
    const float bottomHeight = static_cast<float>(static_cast<int>(lineHeight - _fontAscender));
    const float pageSide = static_cast<float>(CacheTextureWidth);

    float startY = _currentPageOrigY;
    // The lowest row written since startY: a glyph may reach below one line height.
    float writtenBottom = startY;
    bool anyNew = false;

    for (char16_t c : utf16String) {
        // Characters already defined, including repeats earlier in this text, are skipped.
        if (_letterDefinitions.count(c) != 0) {
            continue;
        }
        anyNew = true;
        FontLetterDefinition definition;
        definition.charCode = c;
        long bitmapWidth = 0;
        long bitmapHeight = 0;
        Rect rect;
        int advance = 0;
        unsigned char* bitmap = _fontFreeType->getGlyphBitmap(c, bitmapWidth, bitmapHeight, rect, advance);
        long drawnWidth = 0;
        long drawnHeight = 0;
        if (bitmap) {
            _fontFreeType->renderedSize(bitmapWidth, bitmapHeight, drawnWidth, drawnHeight);
            // An oversized glyph is treated as having no bitmap, so it keeps its advance but gets
            // no image.
            if (drawnWidth > CacheTextureWidth || drawnHeight > CacheTextureHeight) {
                log("FontAtlas: the glyph of U+%04X (%ldx%ld pixels) is larger than a page", static_cast<unsigned>(c),
                    drawnWidth, drawnHeight);
                bitmap = nullptr;
            }
        }
        definition.advanceX = advance;
        if (bitmap) {
            definition.isValid = true;
            definition.width = rect.size.width + padding;
            definition.height = rect.size.height + padding;
            definition.offsetX = rect.origin.x + halfPadding;
            definition.offsetY = _fontAscender + rect.origin.y - halfPadding;
            definition.bottomMargin =
                static_cast<int>(bottomHeight - (definition.height + rect.origin.y + halfPadding));

            // The space the letter occupies: the larger of the padded rect and the rendered size.
            const float spanX = std::max(definition.width, static_cast<float>(drawnWidth));
            const float spanY = std::max(lineHeight, static_cast<float>(drawnHeight));
            // A letter that overruns the row's width moves to the next row, one line height lower.
            if (_currentPageOrigX + spanX > pageSide) {
                _currentPageOrigY += lineHeight;
                _currentPageOrigX = 0;
            }
            // A fresh page always takes the letter: it is no larger than a page.
            if (_currentPageOrigY > 0 &&
                (_currentPageOrigY + lineHeight >= pageSide || _currentPageOrigY + spanY > pageSide)) {
                if (!startNewPage(startY)) {
                    // No room left: the letter stays without image.
                    definition = FontLetterDefinition();
                    definition.charCode = c;
                    definition.advanceX = advance;
                    definition.isValid = advance != 0;
                    _letterDefinitions[c] = definition;
                    continue;
                }
                // startNewPage reset startY to 0, so the lowest written row starts over too.
                writtenBottom = 0;
            }
            _fontFreeType->renderCharAt(_currentPageData, static_cast<int>(_currentPageOrigX),
                                        static_cast<int>(_currentPageOrigY), bitmap, bitmapWidth, bitmapHeight);
            writtenBottom = std::max(writtenBottom, static_cast<float>(static_cast<int>(_currentPageOrigY)) +
                                                        static_cast<float>(drawnHeight));
            definition.u = _currentPageOrigX;
            definition.v = _currentPageOrigY;
            definition.pageIndex = _currentPage;
            // One empty column separates neighbouring letters.
            _currentPageOrigX += definition.width + 1;
            definition.u /= scale;
            definition.v /= scale;
            definition.width /= scale;
            definition.height /= scale;
        } else {
            // A letter without an image counts as valid only if it advances the pen, and it still
            // takes one column.
            definition.isValid = advance != 0;
            _currentPageOrigX += 1;
        }
        _letterDefinitions[c] = definition;
    }

    if (anyNew) {
        // The upload reaches the lower of the current row's line bottom and the lowest glyph
        // pixel: startY 0, origin 40, line height 40 and writtenBottom 70 give max(80, 70) = 80
        // rows.
        const float rows = std::max(_currentPageOrigY - startY + lineHeight, writtenBottom - startY);
        uploadRows(startY, static_cast<int>(rows));
    }
    return true;
}

void FontAtlas::purgeTexturesAtlas() {
    // Does nothing for fonts other than FreeType or when only page 0 exists. Page 0 keeps its
    // texture, while the cleared buffer and definitions make the next prepareLetterDefinitions
    // fill it again from the top.
    if (!_fontFreeType || _atlasTextures.size() < 2) {
        return;
    }
    for (auto it = _atlasTextures.begin(); it != _atlasTextures.end();) {
        if (it->first != 0) {
            it->second->release();
            it = _atlasTextures.erase(it);
        } else {
            ++it;
        }
    }
    _letterDefinitions.clear();
    if (_currentPageData) {
        std::memset(_currentPageData, 0, static_cast<size_t>(_currentPageDataSize));
    }
    _currentPage = 0;
    _currentPageOrigX = 0;
    _currentPageOrigY = 0;
    // Labels that do not hear the event (not on stage) see the count instead.
    ++_purgeCount;
    if (SceneServices* director = SceneServices::peek()) {
        if (EventDispatcher* dispatcher = director->getEventDispatcher()) {
            // Listeners receive this atlas as the event's user data.
            dispatcher->dispatchCustomEvent(EVENT_PURGE_TEXTURES, this);
        }
    }
}

} // namespace kiln
