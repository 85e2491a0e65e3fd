/*
 * Declares a node that shows one texture region as a single coloured quad. A self-rendered sprite
 * keeps its own retained texture and submits its quad through its own QuadCommand; a sprite under
 * a SpriteBatchNode keeps a Batched record with the batch, its atlas and its slot index, and the
 * batch draws the quad from the atlas. With no Batched record the batch getters answer null or
 * INDEX_NOT_INITIALIZED. Geometry lives in _rect, _offsetPosition and _quad, which setTextureRect
 * and setTextureCoords keep consistent.
 */
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

#include "core/Geometry.h"
#include "core/Types.h"
#include "core/math/Mat4.h"
#include "renderer/QuadCommand.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace kiln {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

// A node showing one rectangular region of a texture as a coloured quad.
// Self-rendered it submits its own quad command; under a SpriteBatchNode it
// owns a slot of the batch's atlas and writes its quad there instead.
class Sprite : public Node, public TextureProtocol {
public:
    // The slot index of a sprite that has none; getAtlasIndex answers it when no Batched record
    // exists, and updateColor won't write to such a slot.
    static constexpr int INDEX_NOT_INITIALIZED = -1;

    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    // --- batch membership ---
    virtual SpriteBatchNode* getBatchNode() const { return _batched ? _batched->batchNode : nullptr; }
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);

    // --- texture and region ---
    virtual void setTexture(const std::string& filename);
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    // Stores the region only; the corners follow when setTextureRect calls
    // setQuadVerticesFromRect.
    virtual void setVertexRect(const Rect& rect) { _rect = rect; }

    // --- frames ---
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    // The display-frame names forward to the sprite-frame methods, and each getter builds a new
    // frame on every call.
    virtual void setDisplayFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName,
                                                  ssize_t frameIndex);

    // Set when a batched sprite's region changes or its colour can't reach its atlas slot;
    // initialisation leaves it true.
    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }

    // A blend set here holds until updateBlendFunc runs again on the next texture change.
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // --- initialisers ---
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    // --- texture coordinates, blending, batch bookkeeping ---
    virtual void setTextureCoords(Rect rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);

    // --- Node overrides ---
    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchor) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void ignoreAnchorPointForPosition(bool value) override;
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void updateTransform() override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    bool init() override;
    void updateColor() override;

    // --- plain accessors ---
    TextureAtlas* getTextureAtlas() const { return _batched ? _batched->textureAtlas : nullptr; }
    void setTextureAtlas(TextureAtlas* textureAtlas);
    ssize_t getAtlasIndex() const { return _batched ? _batched->atlasIndex : INDEX_NOT_INITIALIZED; }
    void setAtlasIndex(ssize_t atlasIndex);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }
    bool isFlippedX() const { return _flippedX; }
    void setFlippedX(bool flippedX);
    bool isFlippedY() const { return _flippedY; }
    void setFlippedY(bool flippedY);
    const QuadCommand& getQuadCommand() const { return _quadCommand; }

    // The key of the built-in 2x2 white texture that stands in for none.
    static const char* WHITE_TEXTURE_KEY;

protected:
    Sprite();
    ~Sprite() override;

    // Marks the quad for recomputation after a transform change.
    void markTransformChanged();
    // Corner positions from the offset position and rect (self-rendered).
    void setQuadVerticesFromRect();

    // A retained reference released in the destructor; setTexture never changes it while the
    // sprite is batched.
    Texture2D* _texture = nullptr;
    // Replaced by updateBlendFunc whenever the texture changes.
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    // What only sprites drawn by a batch node use, made on first use.
    struct Batched {
        SpriteBatchNode* batchNode = nullptr;
        TextureAtlas* textureAtlas = nullptr;
        // This sprite's quad slot in the batch's atlas.
        ssize_t atlasIndex = INDEX_NOT_INITIALIZED;
        Mat4 transformToBatch;
    };
    std::unique_ptr<Batched> _batched;
    Batched& batched();
    SpriteBatchNode* batchNode() const { return _batched ? _batched->batchNode : nullptr; }
    Mat4& transformToBatch() { return batched().transformToBatch; }
    // Reinitialised and queued by draw each frame the sprite is visible and not batched.
    QuadCommand _quadCommand;
    // The texture region in points, before content scaling.
    Rect _rect;
    // Bottom-left corner of the quad in node space: the frame offset, flipped, plus half the space
    // the region leaves in the content size.
    Vec2 _offsetPosition;
    // The frame's offset from centre as given, with no flip applied.
    Vec2 _unflippedOffsetPositionFromCenter;
    // Positions, colours and texture coordinates of the four corners; a batched sprite's copy is
    // what the atlas receives.
    V3F_C4B_T2F_Quad _quad;
    // One bit each; set in the constructor.
    bool _dirty : 1;
    bool _recursiveDirty : 1;
    bool _shouldBeHidden : 1;
    bool _rectRotated : 1;
    bool _opacityModifyRGB : 1;
    bool _flippedX : 1;
    bool _flippedY : 1;
    // Result of the last visibility check in draw, reused on frames without a transform change.
    bool _insideBounds : 1;
};

} // namespace kiln
