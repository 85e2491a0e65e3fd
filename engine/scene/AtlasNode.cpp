/*
 * Sets up and draws a grid-cut image held in a texture atlas. Initialisation loads or takes a
 * texture, checks the cell size and builds a TextureAtlas for itemsToRender quads. It then derives
 * the blend function, the opacity flag and the grid's rows and columns from that texture. The
 * colour and opacity setters share _colorUnmodified and _isOpacityModifyRGB, so the colour handed
 * to Node can be scaled by the displayed opacity. draw queues one quad command over the atlas
 * quads, with the count clamped to what the atlas holds.
 */
#include "scene/AtlasNode.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/SceneServices.h"

namespace kiln {

AtlasNode* AtlasNode::create(const std::string& tile, int tileWidth, int tileHeight,
                             int itemsToRender) {
    return createAutoreleased(new (std::nothrow) AtlasNode(), [&](AtlasNode* node) {
        return node->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender);
    });
}

AtlasNode::~AtlasNode() { KILN_SAFE_RELEASE(_textureAtlas); }

bool AtlasNode::initWithTileFile(const std::string& tile, int tileWidth, int tileHeight,
                                 int itemsToRender) {
    Texture2D* texture = SceneServices::get()->getTextureCache()->addImage(tile);
    if (!texture) {
        log("AtlasNode: can't load the image '%s'", tile.c_str());
        return false;
    }
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight,
                                int itemsToRender) {
    // Without a texture or with empty cells there is nothing to measure.
    if (!texture) {
        log("AtlasNode: a texture is required");
        return false;
    }
    // Zero items is accepted, but zero or negative cell sizes are refused because
    // calculateMaxItems divides the texture size by them.
    if (tileWidth <= 0 || tileHeight <= 0 || itemsToRender < 0) {
        log("AtlasNode: bad cell size %d x %d or item count %d", tileWidth, tileHeight, itemsToRender);
        return false;
    }
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    TextureAtlas* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas || !atlas->initWithTexture(texture, itemsToRender)) {
        log("AtlasNode: can't make an atlas of %d quads", itemsToRender);
        KILN_SAFE_RELEASE(atlas);
        return false;
    }
    // The earlier atlas is released only after the new one is built, so a failed atlas build
    // leaves the old atlas in place.
    KILN_SAFE_RELEASE(_textureAtlas);
    _textureAtlas = atlas;

    // updateBlendFunc reads the texture through _textureAtlas, so it can run only once the atlas
    // is set; it also calls setOpacityModifyRGB, which reapplies the colour.
    updateBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
    // Like updateBlendFunc, this reads the texture through the atlas just installed.
    calculateMaxItems();
    // Draws as many quads as the atlas was made for; updateAtlasValues is where subclasses write
    // them.
    _quadsToDraw = itemsToRender;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::calculateMaxItems() {
    Texture2D* texture = getTexture();
    if (!texture || _itemWidth <= 0 || _itemHeight <= 0) {
        _itemsPerRow = _itemsPerColumn = 0;
        return;
    }
    // Example: a 256 x 128 texture with 32 x 32 cells gives 8 per row and 4 per column. Leftovers
    // are truncated, so a width of 100 with 32-wide cells gives 3.
    Size size = texture->getContentSize();
    // With the flag set, the grid is measured in pixels rather than in points.
    if (_ignoreContentScaleFactor) {
        size = texture->getContentSizeInPixels();
    }
    _itemsPerColumn = static_cast<int>(size.height / _itemHeight);
    _itemsPerRow = static_cast<int>(size.width / _itemWidth);
}

// Does nothing in the base; subclasses override it to fill the quads.
void AtlasNode::updateAtlasValues() {}

void AtlasNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    // A premultiplied texture lets opacity scale RGB. A non-premultiplied or null texture gets the
    // non-premultiplied blend and leaves the colour unscaled.
    if (texture && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

Texture2D* AtlasNode::getTexture() const {
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) {
        return;
    }
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    // A null texture is passed on to the atlas and leaves the flag false.
    _isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas) {
    if (!textureAtlas) {
        log("AtlasNode: an atlas node needs an atlas; kept its own");
        return;
    }
    // The new atlas is retained before the old one is handed off, so passing in the current atlas
    // again keeps the references balanced.
    KILN_SAFE_RETAIN(textureAtlas);
    // The quad command queued this frame may still point at its quads.
    Renderer::releaseAfterCurrentDraw(_textureAtlas);
    _textureAtlas = textureAtlas;
}

// --- colour and opacity ------------------------------------------------------

const Color3B& AtlasNode::getColor() const {
    // While opacity scales RGB, Node holds the scaled colour, so the unscaled one is returned
    // instead.
    return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor();
}

void AtlasNode::setColor(const Color3B& color) {
    // The unscaled colour is kept so that later opacity changes rescale from it, not from an
    // already scaled value.
    _colorUnmodified = color;
    Color3B tmp = color;
    if (_isOpacityModifyRGB) {
        // Example: red 200 at displayed opacity 128 becomes 200 * 128 / 255 = 100 in integer
        // arithmetic.
        tmp.r = static_cast<uint8_t>(tmp.r * _displayedOpacity / 255);
        tmp.g = static_cast<uint8_t>(tmp.g * _displayedOpacity / 255);
        tmp.b = static_cast<uint8_t>(tmp.b * _displayedOpacity / 255);
    }
    Node::setColor(tmp);
}

void AtlasNode::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    if (_isOpacityModifyRGB) {
        // Reapplies the stored colour so its scaling follows the new opacity.
        setColor(_colorUnmodified);
    }
}

void AtlasNode::setOpacityModifyRGB(bool value) {
    // The colour is read under the old flag and reapplied under the new one, so switching neither
    // scales an already scaled colour nor loses the unscaled one.
    const Color3B oldColor = getColor();
    _isOpacityModifyRGB = value;
    setColor(oldColor);
}

// --- drawing -------------------------------------------------------------------

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    Texture2D* texture = getTexture();
    if (!texture || !getGLProgramState()) {
        return;
    }
    // Never more quads than have been written: the rest of the atlas is
    // uninitialised memory.
    ssize_t count = _quadsToDraw;
    if (count > _textureAtlas->getTotalQuads()) {
        count = _textureAtlas->getTotalQuads();
    }
    // A negative setQuadsToDraw value draws nothing.
    if (count < 0) {
        count = 0;
    }
    // The command is given the atlas's quad pointer, which is why setTextureAtlas defers releasing
    // an old atlas until after the current draw.
    _quadCommand.init(_globalZOrder, texture->getName(), getGLProgramState(), _blendFunc,
                      _textureAtlas->getQuads(), count, transform);
    renderer->addCommand(&_quadCommand);
}

} // namespace kiln
