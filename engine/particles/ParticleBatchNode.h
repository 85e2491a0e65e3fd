#pragma once

#include <string>
#include <vector>

#include "core/Types.h"
#include "renderer/BatchCommand.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace kiln {

class ParticleSystem;
class Texture2D;
class TextureAtlas;

// Draws the quads of several emitters that share one texture in one batch.
// Children (quad emitters only) stay in ascending local Z order; child i owns
// the atlas quads from the sum of the totals before it, for its own total.
class ParticleBatchNode : public Node, public TextureProtocol {
public:
    static constexpr int DEFAULT_CAPACITY = 500;

    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity = DEFAULT_CAPACITY);
    static ParticleBatchNode* create(const std::string& fileImage, int capacity = DEFAULT_CAPACITY);

    bool initWithTexture(Texture2D* texture, int capacity);
    bool initWithFile(const std::string& fileImage, int capacity);

    // Reserves `system`'s quads at atlasIndex and renumbers the children.
    void insertChild(ParticleSystem* system, int atlasIndex);
    void removeChildAtIndex(int index, bool doCleanup);
    // Hides the atlas quad at `particleIndex` (its corners collapse to 0).
    void disableParticle(int particleIndex);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Holds one reference to whichever atlas it has.
    void setTextureAtlas(TextureAtlas* atlas);

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // --- Node overrides ---
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool doCleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    const BatchCommand& getBatchCommand() const { return _batchCommand; }

protected:
    ParticleBatchNode() = default;
    ~ParticleBatchNode() override;

private:
    friend class ParticleSystem;
    // Every emitter whose batch node is this one, child or not (a script can
    // set the batch node of any emitter): they are let go when this node dies.
    void attachSystem(ParticleSystem* system);
    void detachSystem(ParticleSystem* system);

    void addChildByTagOrName(Node* child, int zOrder, int tag, const std::string& name, bool setTag);
    // Makes room for `amount` more quads; false (logged) when the atlas can't grow.
    bool ensureRoom(ssize_t amount);
    // Each child's atlas index := the sum of the totals before it.
    void updateAllAtlasIndexes();
    // The child's position and its position for local Z `z`, in one scan.
    void getCurrentIndex(int* oldIndex, int* newIndex, Node* child, int z) const;

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    std::vector<ParticleSystem*> _attached;
};

} // namespace kiln
