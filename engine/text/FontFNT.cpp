/*
 * Wraps a parsed bitmap-font description over its page image. create loads the description and
 * checks that the page image can be loaded. The font then retains the description for its whole
 * life. createFontAtlas turns every character definition into a letter on page 0 over that image.
 * Kerning amounts come from the description's pair table.
 */
#include "text/FontFNT.h"

#include <algorithm>
#include <new>

#include "core/Log.h"
#include "renderer/RenderServices.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "text/BMFontConfiguration.h"
#include "text/ContentScale.h"
#include "text/FontAtlas.h"

namespace kiln {

namespace {

TextureCache* textureCache() {
    RenderServices* director = RenderServices::peek();
    return director ? director->getTextureCache() : nullptr;
}

} // namespace

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset) {
    // A null description stops creation.
    BMFontConfiguration* configuration = FNTConfigLoadFile(fntFilePath);
    if (!configuration) {
        return nullptr;
    }
    TextureCache* cache = textureCache();
    // The image is loaded here only as a check; createFontAtlas asks the texture cache for it
    // again.
    if (!cache || configuration->getAtlasName().empty() || !cache->addImage(configuration->getAtlasName())) {
        log("FontFNT: can't load the page image of '%s'", fntFilePath.c_str());
        return nullptr;
    }
    auto* font = new (std::nothrow) FontFNT(configuration, imageOffset);
    if (font) {
        font->autorelease();
    }
    return font;
}

void FontFNT::purgeCachedData() { FNTConfigRemoveCache(); }

FontFNT::FontFNT(BMFontConfiguration* theContfig, const Vec2& imageOffset)
    : _configuration(theContfig), _imageOffset(imageOffset / textContentScale()) {
    _configuration->retain();
}

FontFNT::~FontFNT() { _configuration->release(); }

int FontFNT::getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const {
    int amount = 0;
    // A pair missing from the table has an amount of 0.
    if (!_configuration->findKerning(BMFontConfiguration::kerningKey(firstChar, secondChar), amount)) {
        return 0;
    }
    return amount;
}

int* FontFNT::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.size());
    if (text.empty()) {
        return nullptr;
    }
    int* sizes = new (std::nothrow) int[text.size()];
    if (!sizes) {
        return nullptr;
    }
    // A pair's amount moves its second letter (and the pen after it), as the
    // bitmap-font format defines kerning: the first letter stays where it is.
    sizes[0] = 0;
    // For "AV", sizes[0] is 0 and sizes[1] is the amount of the pair (A, V).
    for (size_t c = 1; c < text.size(); ++c) {
        sizes[c] = getHorizontalKerningForChars(text[c - 1], text[c]);
    }
    return sizes;
}

FontAtlas* FontFNT::createFontAtlas() {
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas) {
        return nullptr;
    }
    const auto& definitions = _configuration->getFontDefDictionary();
    const std::set<unsigned int>* characters = _configuration->getCharacterSet();
    // The half-built atlas is released because the caller receives null.
    if (definitions.empty() || !characters || characters->empty() || _configuration->getCommonHeight() == 0) {
        log("FontFNT: the bitmap font has no characters or no line height");
        atlas->release();
        return nullptr;
    }
    atlas->setCommonLineHeight(static_cast<float>(_configuration->getCommonHeight()));

    const float scale = textContentScale();
    for (const BMFontDef& fontDef : definitions) {
        // Rectangles go from pixels to points; offsets and advance stay in pixels, as
        // FontLetterDefinition defines them.
        const Rect rect(fontDef.rect.origin.x / scale, fontDef.rect.origin.y / scale, fontDef.rect.size.width / scale,
                        fontDef.rect.size.height / scale);
        FontLetterDefinition letter;
        // charID is cut to 16 bits to match the atlas's UTF-16 keys.
        letter.charCode = static_cast<unsigned short>(fontDef.charID);
        letter.offsetX = fontDef.xOffset;
        letter.offsetY = fontDef.yOffset;
        letter.u = rect.origin.x + _imageOffset.x;
        letter.v = rect.origin.y + _imageOffset.y;
        letter.width = rect.size.width;
        letter.height = rect.size.height;
        letter.pageIndex = 0;
        letter.isValid = true;
        letter.advanceX = fontDef.xAdvance;
        letter.bottomMargin = 0;
        atlas->addLetterDefinition(letter);
    }

    TextureCache* cache = textureCache();
    // The page texture is fetched by name again. It goes into slot 0, the page every letter names.
    Texture2D* page = cache ? cache->addImage(_configuration->getAtlasName()) : nullptr;
    if (!page) {
        log("FontFNT: can't load the page image '%s'", _configuration->getAtlasName().c_str());
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(page, 0);
    return atlas;
}

} // namespace kiln
