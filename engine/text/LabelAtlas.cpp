/*
 * Builds a text label from fixed-size glyph cells cut out of one texture and draws it as one quad
 * per byte of the string. Three initWithString overloads chain inward: a property list yields an
 * image path and cell sizes, the image path yields a cached texture, and the texture form sets up
 * the atlas node and stores the start code. setString then owns the layout. It grows the atlas
 * capacity, rebuilds every quad through updateAtlasValues and sets the content size. updateColor
 * rewrites only the vertex colours of the quads already built.
 */
#include "text/LabelAtlas.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "core/Types.h"
#include "core/Value.h"
#include "platform/FileUtils.h"
#include "renderer/RenderServices.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace kiln {

LabelAtlas* LabelAtlas::create() {
    // The nothrow new can return null; only a real object is autoreleased, and null goes back to
    // the caller unchanged.
    LabelAtlas* label = new (std::nothrow) LabelAtlas();
    if (label) {
        label->autorelease();
    }
    return label;
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startCharMap) {
    // The lambda's initWithString result goes to createAutoreleased together with the new label;
    // the header documents null when the map can't be loaded.
    return createAutoreleased(new (std::nothrow) LabelAtlas(), [&](LabelAtlas* label) {
        return label->initWithString(text, charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& fntFile) {
    return createAutoreleased(new (std::nothrow) LabelAtlas(),
                              [&](LabelAtlas* label) { return label->initWithString(text, fntFile); });
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& fntFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(fntFile);
    const ValueMap dict = files->getValueMapFromFile(path);
    // A missing, unreadable or empty list all give an empty map here, so all three fail the same
    // way before any key is read.
    if (dict.empty()) {
        log("LabelAtlas: can't read the character map list '%s'", fntFile.c_str());
        return false;
    }
    // A key absent from the list yields a default-constructed Value rather than a map lookup
    // failure.
    auto value = [&dict](const char* key) { auto it = dict.find(key); return it != dict.end() ? it->second : Value(); };
    const std::string textureName = value("textureFilename").asString();
    // Relative to the list's folder, and kept inside the resource folders.
    const std::string imagePath = files->resolveReferencedName(textureName, path);
    // An empty result means the texture name could not be resolved, so nothing is loaded and the
    // label is not set up.
    if (imagePath.empty()) {
        return false;
    }
    const float scale = RenderServices::get()->getContentScaleFactor();
    // The list gives cell sizes in image pixels, while updateAtlasValues multiplies them back by
    // the scale. With an itemWidth of 32 and a scale of 2 the stored width is 16, and the texture
    // cell is 16 × 2 = 32 pixels again.
    const auto width = static_cast<unsigned int>(value("itemWidth").asInt() / scale);
    const auto height = static_cast<unsigned int>(value("itemHeight").asInt() / scale);
    return initWithString(text, imagePath, static_cast<int>(width), static_cast<int>(height),
                          value("firstChar").asInt());
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap) {
    // The texture comes from the shared cache, so two labels built on the same image use one
    // texture.
    Texture2D* texture = RenderServices::get()->getTextureCache()->addImage(charMapFile);
    if (!texture) {
        log("LabelAtlas: can't load the character map '%s'", charMapFile.c_str());
        return false;
    }
    return initWithString(text, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    // The atlas is sized for the initial text. setString below grows it if later strings are
    // longer.
    if (!initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(text.size()))) {
        return false;
    }
    // The start code must be stored before setString, because updateAtlasValues reads it through
    // cellOf for every character.
    _mapStartChar = startCharMap;
    setString(text);
    return true;
}

std::string LabelAtlas::getDescription() const {
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", _tag, _string.c_str());
}

void LabelAtlas::setString(const std::string& text) {
    const ssize_t length = static_cast<ssize_t>(text.size());
    // Capacity only grows. If the resize fails, the previous string, quads and content size are
    // all kept. With no atlas at all the text is stored anyway, and updateAtlasValues then returns
    // at once.
    if (_textureAtlas && length > _textureAtlas->getCapacity() && !_textureAtlas->resizeCapacity(length)) {
        log("LabelAtlas: can't make room for %d characters", static_cast<int>(length));
        return;
    }
    _string = text;
    updateAtlasValues();
    // Width is one cell per byte. Five characters of width 16 give a content size of 80 × cell
    // height.
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    // _quadsToDraw is set only after the quads are rebuilt, so it never exceeds the number of
    // quads just written.
    _quadsToDraw = length;
}

void LabelAtlas::updateAtlasValues() {
    if (!_textureAtlas || !getTexture()) {
        return;
    }
    Texture2D* texture = getTexture();
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    const ssize_t length = static_cast<ssize_t>(_string.size());
    // A string longer than the capacity is not drawn partially. No quad is touched at all.
    if (!quads || length > _textureAtlas->getCapacity()) {
        return;
    }

    // Cells are measured in texture pixels; the quads are laid out in cell units.
    const float scale = _ignoreContentScaleFactor ? 1.0f : RenderServices::get()->getContentScaleFactor();
    const float cellWide = _itemWidth * scale;
    const float cellHigh = _itemHeight * scale;
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    const int cells = _itemsPerRow * _itemsPerColumn;
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);

    for (ssize_t i = 0; i < length; ++i) {
        V3F_C4B_T2F_Quad quad{};
        // cellOf maps the byte relative to the start code. With a start of 48, byte 48 is cell 0
        // and byte 32 wraps to cell 240.
        const int cell = cellOf(static_cast<unsigned char>(_string[static_cast<size_t>(i)]), _mapStartChar);
        if (cell < cells && textureWide > 0 && textureHigh > 0) {
            // Cells are numbered row by row. If _itemsPerRow is 8, cell 10 is column 2, row 1.
            // With 32-pixel cells on a 256-pixel-wide texture that gives u from 0.25 to 0.375.
            const int column = cell % _itemsPerRow;
            const int row = cell / _itemsPerRow;
            const float left = column * cellWide / textureWide;
            const float right = left + cellWide / textureWide;
            const float top = row * cellHigh / textureHigh;
            const float bottom = top + cellHigh / textureHigh;
            // Positions use the unscaled cell size, so character i covers x from i × itemWidth to
            // (i+1) × itemWidth, with y from 0 to the cell height.
            const float x0 = static_cast<float>(i * _itemWidth);
            const float x1 = x0 + _itemWidth;
            const float y1 = static_cast<float>(_itemHeight);

            quad.topLeft.position = Vec3(x0, y1, 0);
            quad.topLeft.texCoord = Tex2F(left, top);
            quad.bottomLeft.position = Vec3(x0, 0, 0);
            quad.bottomLeft.texCoord = Tex2F(left, bottom);
            quad.topRight.position = Vec3(x1, y1, 0);
            quad.topRight.texCoord = Tex2F(right, top);
            quad.bottomRight.position = Vec3(x1, 0, 0);
            quad.bottomRight.texCoord = Tex2F(right, bottom);
        }
        // A character past the last cell keeps a zero-area quad: it draws nothing.
        quad.topLeft.color = quad.bottomLeft.color = quad.topRight.color = quad.bottomRight.color = color;
        // Every index up to the string length is written, including empty quads, so no stale glyph
        // from a longer previous string survives below that length.
        _textureAtlas->updateQuad(&quad, i);
    }
}

void LabelAtlas::updateColor() {
    if (!_textureAtlas || !_textureAtlas->getQuads()) {
        return;
    }
    // With opacity modifying the colour, the atlas node's setColor has
    // premultiplied the displayed colour already: once is enough.
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    // Only the quads in use are recoloured, not the full capacity.
    const ssize_t count = _textureAtlas->getTotalQuads();
    for (ssize_t i = 0; i < count; ++i) {
        quads[i].topLeft.color = quads[i].bottomLeft.color = quads[i].topRight.color =
            quads[i].bottomRight.color = color;
    }
    // Marks the atlas as changed so the new colours reach the next draw.
    _textureAtlas->setDirty(true);
}

} // namespace kiln
