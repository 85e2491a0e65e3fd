/*
 * Declares a node that draws one source sprite, held in _scale9Image, as up to nine slice sprites
 * kept in its own _protectedChildren list rather than in Node's children. The create and init
 * overloads take a file, a sprite frame, a frame name, a sprite or a batch node; the
 * updateWithSprite and setSpriteFrame methods swap the source later. The sizing and inset setters
 * and the node overrides change or lay out those slices, while the inline getters return stored
 * fields as they are.
 */
#pragma once

#include <string>

#include "core/Vector.h"
#include "scene/Node.h"

namespace kiln {
// Only pointers to these types appear below, so declaring them is enough and their headers need
// not be included here.
class Sprite;
class SpriteBatchNode;
class SpriteFrame;
} // namespace kiln

namespace kiln::ui {

// Shows one image at any content size while its borders keep their size: cap
// insets cut the image into a three-by-three grid whose corners stay unscaled,
// whose edges stretch along one axis and whose centre stretches both ways.
// Trimmed and rotated atlas frames are supported. With nine-slicing off the
// source sprite is drawn unstretched.
class Scale9Sprite : public Node {
public:
    // The factory overloads take the same argument lists as the init overloads further down.
    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    // Cap insets come first here, which sets this overload apart from the one taking a file and a
    // texture rectangle.
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);

    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    bool init() override;
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    // The widest overload also takes an offset and an original size, which describe a trimmed
    // atlas frame; getOriginalSize later returns the stored original size.
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                      const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchnode, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchnode, const Rect& rect, const Rect& capInsets);

    // Being const, this cannot change this sprite's insets; it hands back a separate Scale9Sprite
    // pointer.
    Scale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets) const;

    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    // Leaving out the insets passes Rect::ZERO.
    virtual void setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets = Rect::ZERO);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Returns the unsliced source sprite, which may be null before any init has run.
    Sprite* getSprite() const { return _scale9Image; }

    const Size& getOriginalSize() const { return _originalSize; }
    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return _preferredSize; }
    void setCapInsets(const Rect& capInsets);
    // The rectangle and the four single-side values are separate members, and each getter returns
    // its own field unchanged.
    const Rect& getCapInsets() const { return _capInsets; }
    void setInsetLeft(float value);
    float getInsetLeft() const { return _insetLeft; }
    void setInsetTop(float value);
    float getInsetTop() const { return _insetTop; }
    void setInsetRight(float value);
    float getInsetRight() const { return _insetRight; }
    void setInsetBottom(float value);
    float getInsetBottom() const { return _insetBottom; }

    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }

    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    float getScale() const override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;
    void setGLProgramState(GLProgramState* glProgramState) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;
    std::string getDescription() const override;

    // The slices in creation order (centre, top, bottom, left, right, then
    // the corners); pieces whose rectangle is empty are not made.
    const Vector<Node*>& getSlices() const { return _protectedChildren; }

    virtual void sortAllProtectedChildren();

protected:
    // A protected constructor and destructor mean outside code cannot build or delete one
    // directly, so it has to come from a create function.
    Scale9Sprite();
    ~Scale9Sprite() override;

    void updateCapInset();
    void updatePositions();
    void createSlicedSprites();
    void cleanupSlicedSprites();
    void adjustScale9ImagePosition();

    // False until slice sprites have been made for the current source.
    bool _spritesGenerated = false;
    Rect _spriteRect;
    bool _spriteFrameRotated = false;
    // Kept apart from the public _capInsets that getCapInsets returns.
    Rect _capInsetsInternal;
    // Starts true, so slice positions count as stale until something clears the flag.
    bool _positionsAreDirty = true;

    // Each slice pointer is a raw, non-owning pointer that stays null when its piece is not made.
    Sprite* _scale9Image = nullptr;
    Sprite* _topLeftSprite = nullptr;
    Sprite* _topSprite = nullptr;
    Sprite* _topRightSprite = nullptr;
    Sprite* _leftSprite = nullptr;
    Sprite* _centerSprite = nullptr;
    Sprite* _rightSprite = nullptr;
    Sprite* _bottomLeftSprite = nullptr;
    Sprite* _bottomSprite = nullptr;
    Sprite* _bottomRightSprite = nullptr;

    // Nine-slicing starts enabled, so a new object slices unless setScale9Enabled(false) is
    // called.
    bool _scale9Enabled = true;
    Size _topLeftSize;
    Size _centerSize;
    Size _bottomRightSize;
    Vec2 _centerOffset;
    Size _originalSize;
    Vec2 _offset;
    Size _preferredSize;
    Rect _capInsets;
    float _insetLeft = 0.0f;
    float _insetTop = 0.0f;
    float _insetRight = 0.0f;
    float _insetBottom = 0.0f;
    // getSlices exposes this list by const reference, so callers can read the slices but cannot
    // add or remove any.
    Vector<Node*> _protectedChildren;
    // Starts false; sortAllProtectedChildren is the declared entry point for reordering this list.
    bool _reorderProtectedChildDirty = false;
    bool _flippedX = false;
    bool _flippedY = false;
};

} // namespace kiln::ui
