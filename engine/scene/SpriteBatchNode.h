#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "core/Types.h"
#include "renderer/BatchCommand.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace kiln {

class Sprite;
class Texture2D;
class TextureAtlas;

// Draws every sprite below it (all of one texture) with one batch command.
// Each batched sprite owns one quad slot of the atlas; slot order is drawing
// order, so reordering children moves quads inside the atlas.
class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr int DEFAULT_CAPACITY = 29;

    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    bool initWithTexture(Texture2D* texture, ssize_t capacity);
    bool initWithFile(const std::string& fileImage, ssize_t capacity);
    bool init() override;

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // A null atlas is refused: the node draws from its atlas.
    void setTextureAtlas(TextureAtlas* textureAtlas);
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    void increaseAtlasCapacity();
    void removeChildAtIndex(ssize_t index, bool doCleanup);
    void appendChild(Sprite* sprite);
    void removeSpriteFromAtlas(Sprite* sprite);
    // parent is a batched sprite or this batch.
    ssize_t rebuildIndexInOrder(Node* parent, ssize_t index);
    ssize_t highestAtlasIndexInChild(Sprite* sprite);
    ssize_t lowestAtlasIndexInChild(Sprite* sprite);
    ssize_t atlasIndexForChild(Sprite* sprite, int z);
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }

    // Lower-level insertion for nodes that place quads themselves.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int tag);

    // --- Node overrides ---
    std::string getDescription() const override;
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    const BatchCommand& getBatchCommand() const { return _batchCommand; }

protected:
    SpriteBatchNode();
    ~SpriteBatchNode() override;

    void updateAtlasIndex(Sprite* sprite, ssize_t* curIndex);
    void swap(ssize_t oldIndex, ssize_t newIndex);
    void updateBlendFunc();
    // Appends the child to the batch when it can hold a slot (a parentless sprite).
    bool acceptChild(Node* child) const;

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;
};

} // namespace kiln
