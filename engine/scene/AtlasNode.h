/*
 * Declares the atlas node: creation from a tile file or a texture, grid measurements derived from
 * that texture, how many atlas quads a draw covers, and the colour state kept for opacity that
 * scales RGB. The quad command is a member, so it lives as long as the node and draw can queue it
 * every frame.
 */
#pragma once

#include <string>
#include <sys/types.h>

#include "core/Types.h"
#include "renderer/QuadCommand.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace kiln {

class Texture2D;
class TextureAtlas;

// Base of nodes that draw equal cells of a grid-cut image as quads of a
// texture atlas; subclasses fill the quads in updateAtlasValues.
class AtlasNode : public Node, public TextureProtocol {
public:
    static AtlasNode* create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);

    bool initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    // Empty in the base; subclasses write the quads here.
    virtual void updateAtlasValues();

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // A null atlas is refused: the node draws from its atlas.
    void setTextureAtlas(TextureAtlas* textureAtlas);
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // The value is not checked here; draw clamps it to zero and to the atlas's quad count.
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    // Takes effect at the next calculateMaxItems, which initWithTexture runs.
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }

    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }

    // --- Node overrides ---
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void setOpacity(uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    const QuadCommand& getQuadCommand() const { return _quadCommand; }

protected:
    AtlasNode() = default;
    ~AtlasNode() override;

    void calculateMaxItems();
    void updateBlendFunc();

    // Grid size in cells, set by calculateMaxItems from the texture; it is zero until a texture
    // and positive cell sizes are set.
    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    // The colour as set, before opacity scaling; getColor returns it while opacity scales RGB.
    Color3B _colorUnmodified;
    TextureAtlas* _textureAtlas = nullptr;
    bool _isOpacityModifyRGB = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    // May be negative or exceed the atlas's quads; draw clamps it.
    ssize_t _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;
    // Kept in the node because the renderer is given its address, not a copy.
    QuadCommand _quadCommand;
};

} // namespace kiln
