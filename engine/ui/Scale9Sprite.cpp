/*
 * Draws a source sprite either whole or, with slicing on, as nine sprites cut from its texture.
 * The corners keep their size while the edges and the centre stretch to the content size.
 * updateWithSprite stores the source and its frame geometry and, when slicing is on, has
 * createSlicedSprites cut the pieces into protected children; cleanupSlicedSprites releases them
 * before any rebuild. Layout is lazy: size, anchor and slicing changes set _positionsAreDirty, and
 * visit lays the pieces out through sortAllProtectedChildren before drawing. Lifecycle calls go on
 * to the pieces, and displayed colour and opacity updates go to the pieces and the source sprite.
 */
#include "ui/Scale9Sprite.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "renderer/Texture2D.h"
#include "scene/NodeParts.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace kiln::ui {

namespace {

// Origin of the larger origins; sizes clipped at the smaller far edges.
Rect intersect(const Rect& a, const Rect& b) {
    // Example: (0,0,10,10) and (5,5,10,10) give (5,5,5,5); rects that do not overlap give a zero
    // width or height instead of a negative one.
    const float x = std::max(a.origin.x, b.origin.x);
    const float y = std::max(a.origin.y, b.origin.y);
    const float right = std::min(a.getMaxX(), b.getMaxX());
    const float top = std::min(a.getMaxY(), b.getMaxY());
    return Rect(x, y, std::max(0.0f, right - x), std::max(0.0f, top - y));
}

// A stretch factor; a centre of no extent stretches nothing (instead of
// dividing by zero and placing pieces at non-finite positions).
float stretch(float available, float centre) {
    // Negated so that a NaN or negative centre also counts as no extent.
    if (!(centre > 0.0f)) {
        return 0.0f;
    }
    return available / centre;
}

} // namespace

Scale9Sprite::Scale9Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Scale9Sprite::~Scale9Sprite() {
    // Slices are released first, while the source sprite they were cut from is still held.
    cleanupSlicedSprites();
    dropHeld(_scale9Image);
}

std::string Scale9Sprite::getDescription() const { return "Scale9Sprite"; }

Scale9Sprite* Scale9Sprite::create() {
    return createAutoreleased(new (std::nothrow) Scale9Sprite(), [](Scale9Sprite* s) { return s->init(); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return createAutoreleased(new (std::nothrow) Scale9Sprite(),
                              [&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
    return createAutoreleased(new (std::nothrow) Scale9Sprite(),
                              [&](Scale9Sprite* s) { return s->initWithFile(capInsets, file); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect) {
    return createAutoreleased(new (std::nothrow) Scale9Sprite(),
                              [&](Scale9Sprite* s) { return s->initWithFile(file, rect); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    return createAutoreleased(new (std::nothrow) Scale9Sprite(),
                              [&](Scale9Sprite* s) { return s->initWithFile(file); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    return createAutoreleased(new (std::nothrow) Scale9Sprite(),
                              [&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    return createAutoreleased(new (std::nothrow) Scale9Sprite(),
                              [&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    Scale9Sprite* sprite = createAutoreleased(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) {
        return s->initWithSpriteFrameName(spriteFrameName);
    });
    // Only this factory logs a failure; the others return null without a message.
    if (!sprite) {
        log("Could not allocate Scale9Sprite()");
    }
    return sprite;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    return createAutoreleased(new (std::nothrow) Scale9Sprite(),
                              [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName, capInsets); });
}

// Succeeds with no sprite: the node is made empty, and updateWithSprite or setSpriteFrame can give
// it a sprite later.
bool Scale9Sprite::init() { return init(nullptr, Rect::ZERO, Rect::ZERO); }

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    Sprite* sprite = Sprite::create(file);
    return init(sprite, rect, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
    return initWithFile(file, rect, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file) { return initWithFile(file, Rect::ZERO); }

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (!spriteFrame) {
        return false;
    }
    Sprite* sprite = Sprite::createWithSpriteFrame(spriteFrame);
    // The frame's rect, rotation, offset and untrimmed size are passed on so that the slices can
    // be placed as in the untrimmed image.
    return init(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                spriteFrame->getOriginalSize(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) { return initWithSpriteFrame(spriteFrame, Rect::ZERO); }

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    return initWithSpriteFrameName(spriteFrameName, Rect::ZERO);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets) {
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    // Without frame data the sprite is taken as untrimmed: zero offset, and an original size equal
    // to the rect's.
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                        const Rect& capInsets) {
    // The result of updateWithSprite is not passed on, so a null or rejected sprite still yields a
    // node, just an empty one.
    if (sprite) {
        updateWithSprite(sprite, rect, rotated, offset, originalSize, capInsets);
    }
    return true;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchnode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
    // Only the batch node's texture is used; a null batch node gives no sprite and so an empty
    // node.
    Sprite* sprite = batchnode ? Sprite::createWithTexture(batchnode->getTexture()) : nullptr;
    return init(sprite, rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchnode, const Rect& rect, const Rect& capInsets) {
    return initWithBatchNode(batchnode, rect, false, capInsets);
}

// The copy shares this node's source sprite and frame geometry; only the insets differ.
Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) const {
    return createAutoreleased(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* sprite) {
        return sprite->init(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
    });
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& textureRect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets) {
    // Drawn below this node when slicing is off, though no child.
    if (sprite && sprite != _scale9Image && !canLinkBelow(sprite, "Scale9Sprite::updateWithSprite", false)) {
        return false;
    }
    // Read before the slices are dropped, so that the new slices can be given them below.
    const GLubyte opacity = getOpacity();
    const Color3B color = getColor();

    cleanupSlicedSprites();

    holdBelow(_scale9Image, sprite, "Scale9Sprite::updateWithSprite");
    // A failure here leaves the node with no slices, since cleanup already ran.
    if (!_scale9Image || !_scale9Image->getSpriteFrame()) {
        return false;
    }

    _capInsets = capInsets;
    Rect rect = textureRect;
    Size size = originalSize;
    // A zero rect means the whole texture: a 64 by 32 texture gives (0, 0, 64, 32).
    if (rect.equals(Rect::ZERO)) {
        const Size textureSize =
            _scale9Image->getTexture() ? _scale9Image->getTexture()->getContentSize() : Size::ZERO;
        rect = Rect(0, 0, textureSize.width, textureSize.height);
    }
    // A zero original size means the frame is untrimmed, so it equals the rect size.
    if (size.equals(Size::ZERO)) {
        size = rect.size;
    }

    _spriteRect = rect;
    _offset = offset;
    _spriteFrameRotated = rotated;
    _originalSize = size;
    _preferredSize = size;
    _capInsetsInternal = capInsets;

    if (_scale9Enabled) {
        createSlicedSprites();
    }

    // The content size is reset to the original size; setCapInsets restores the previous size
    // afterwards.
    setContentSize(size);

    // Colour and opacity are put back on every update after the first successful one.
    if (_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    _spritesGenerated = true;
    return true;
}

void Scale9Sprite::createSlicedSprites() {
    const float width = _originalSize.width;
    const float height = _originalSize.height;
    const float trimWidth = _spriteRect.size.width;
    const float trimHeight = _spriteRect.size.height;

    // Margins of the trimmed area inside the untrimmed image. The frame's
    // offset points up, so its vertical value measures the bottom margin;
    // the top margin is what is left above the trimmed area.
    const float leftMargin = std::ceil(_offset.x + (width - trimWidth) * 0.5f);
    const float bottomMargin = std::ceil(_offset.y + (height - trimHeight) * 0.5f);
    const float topMargin = height - trimHeight - bottomMargin;

    if (_capInsetsInternal.equals(Rect::ZERO)) {
        // Zero insets mean equal thirds: a 90 by 60 image gets (30, 20, 30, 20), that is a 30 by
        // 20 centre.
        _capInsetsInternal = Rect(width / 3, height / 3, width / 3, height / 3);
    }

    float originX;
    float originY;
    // Where the untrimmed image would start in the texture; for a rotated frame the margins swap
    // axes.
    if (_spriteFrameRotated) {
        originX = _spriteRect.origin.x - bottomMargin;
        originY = _spriteRect.origin.y - leftMargin;
    } else {
        originX = _spriteRect.origin.x - leftMargin;
        originY = _spriteRect.origin.y - topMargin;
    }

    // The grid is laid out in the untrimmed image with y counting down from the top. The right
    // column and bottom row take what the insets leave, 30 and 20 in the thirds example.
    const float leftWidth = _capInsetsInternal.origin.x;
    const float centerWidth = _capInsetsInternal.size.width;
    const float rightWidth = width - (leftWidth + centerWidth);
    const float topHeight = _capInsetsInternal.origin.y;
    const float centerHeight = _capInsetsInternal.size.height;
    const float bottomHeight = height - (topHeight + centerHeight);

    Rect leftTop(0, 0, leftWidth, topHeight);
    Rect centerTop(leftWidth, 0, centerWidth, topHeight);
    Rect rightTop(leftWidth + centerWidth, 0, rightWidth, topHeight);
    Rect leftCenter(0, topHeight, leftWidth, centerHeight);
    Rect center(leftWidth, topHeight, centerWidth, centerHeight);
    Rect rightCenter(leftWidth + centerWidth, topHeight, rightWidth, centerHeight);
    Rect leftBottom(0, topHeight + centerHeight, leftWidth, bottomHeight);
    Rect centerBottom(leftWidth, topHeight + centerHeight, centerWidth, bottomHeight);
    Rect rightBottom(leftWidth + centerWidth, topHeight + centerHeight, rightWidth, bottomHeight);
    // Copies kept before clipping, so that the corner and centre sizes stored below describe the
    // untrimmed grid.
    Rect leftTopBounds = leftTop;
    Rect centerBounds = center;
    Rect rightBottomBounds = rightBottom;

    // Pieces are clipped to the trimmed area, in the same top-down coordinates, so a piece lying
    // in a cut-away margin shrinks or becomes empty.
    if (leftWidth + centerWidth <= width || topHeight + centerHeight <= height) {
        const Rect trimmed(leftMargin, topMargin, trimWidth, trimHeight);
        for (Rect* r : {&leftTop, &centerTop, &rightTop, &leftCenter, &center, &rightCenter, &leftBottom,
                        &centerBottom, &rightBottom}) {
            *r = intersect(*r, trimmed);
        }
    }

    // Into texture space; a rotated frame is stored turned clockwise.
    auto toTexture = [&](Rect& r) {
        if (_spriteFrameRotated) {
            // For a rotated frame, the piece's vertical position becomes its texture x, measured
            // back from the image height, and its x becomes its texture y.
            r.origin = Vec2(originX + height - r.origin.y - r.size.height, originY + r.origin.x);
        } else {
            r.origin = Vec2(originX + r.origin.x, originY + r.origin.y);
        }
    };
    // The untrimmed bounds are moved too, though only their sizes are read below.
    for (Rect* r : {&leftTop, &centerTop, &rightTop, &leftCenter, &center, &rightCenter, &leftBottom, &centerBottom,
                    &rightBottom, &leftTopBounds, &centerBounds, &rightBottomBounds}) {
        toTexture(*r);
    }

    _topLeftSize = leftTopBounds.size;
    _centerSize = centerBounds.size;
    _bottomRightSize = rightBottomBounds.size;

    // How far the middle of the clipped centre lies from the middle of the full centre, with y
    // flipped because the grid counts down while the node counts up. It is zero for an untrimmed
    // frame, and updatePositions scales it along with the centre.
    if (_spriteFrameRotated) {
        const float a = (center.origin.x + center.size.height / 2) - (centerBounds.origin.x + centerBounds.size.height / 2);
        const float b = (centerBounds.origin.y + centerBounds.size.width / 2) - (center.origin.y + center.size.width / 2);
        _centerOffset = Vec2(-b, a);
    } else {
        _centerOffset.x = (center.origin.x + center.size.width / 2) - (centerBounds.origin.x + centerBounds.size.width / 2);
        _centerOffset.y = (centerBounds.origin.y + centerBounds.size.height / 2) - (center.origin.y + center.size.height / 2);
    }

    Texture2D* texture = _scale9Image->getTexture();
    auto makeSlice = [&](Sprite*& slot, const Rect& r) {
        // An empty piece gets no sprite and its slot stays null, so updatePositions skips it.
        if (r.size.width > 0 && r.size.height > 0) {
            slot = Sprite::createWithTexture(texture, r, _spriteFrameRotated);
            if (slot) {
                // The slot owns a retain, given back in cleanupSlicedSprites; the slice is put
                // straight into the protected list and a re-sort is requested.
                slot->retain();
                _protectedChildren.pushBack(slot);
                _reorderProtectedChildDirty = true;
            }
        }
    };
    makeSlice(_centerSprite, center);
    makeSlice(_topSprite, centerTop);
    makeSlice(_bottomSprite, centerBottom);
    makeSlice(_leftSprite, leftCenter);
    makeSlice(_rightSprite, rightCenter);
    makeSlice(_topLeftSprite, leftTop);
    makeSlice(_topRightSprite, rightTop);
    makeSlice(_bottomLeftSprite, leftBottom);
    makeSlice(_bottomRightSprite, rightBottom);
}

void Scale9Sprite::cleanupSlicedSprites() {
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i) {
        Node* slice = _protectedChildren.at(i);
        // The slices leave without removeChild, so any running ones are told that they exit first.
        if (slice->isRunning()) {
            slice->onExit();
        }
    }
    // Each slot gives back the retain it took in createSlicedSprites.
    for (Sprite** slot : {&_topLeftSprite, &_topSprite, &_topRightSprite, &_leftSprite, &_centerSprite, &_rightSprite,
                          &_bottomLeftSprite, &_bottomSprite, &_bottomRightSprite}) {
        if (*slot) {
            (*slot)->release();
            *slot = nullptr;
        }
    }
    _protectedChildren.clear();
}

// A null frame is ignored; otherwise the frame's texture becomes the new source, with the frame's
// rect, rotation, offset and original size.
void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (!spriteFrame) {
        return;
    }
    Sprite* sprite = Sprite::createWithTexture(spriteFrame->getTexture());
    updateWithSprite(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                     spriteFrame->getOriginalSize(), capInsets);
    // The insets are kept as four margins, with right and bottom being what the original size
    // leaves past the centre: 30 for a 90-wide image with insets (30, 20, 30, 20).
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) {
        return;
    }
    _scale9Enabled = enabled;
    cleanupSlicedSprites();
    markTransformDirty();
    // Turning slicing off only drops the slices; visit then draws the source sprite whole.
    if (_scale9Enabled && _scale9Image) {
        updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, _capInsets);
    }
    _positionsAreDirty = true;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    // updateWithSprite resets the content size to the original size, so the current size is saved
    // and restored.
    const Size contentSize = _contentSize;
    updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
    setContentSize(contentSize);
}

void Scale9Sprite::updateCapInset() {
    Rect insets;
    // With all four margins zero the default thirds apply; otherwise margins of 10 each on a 90 by
    // 60 image give (10, 10, 70, 40).
    if (_insetLeft == 0 && _insetTop == 0 && _insetRight == 0 && _insetBottom == 0) {
        insets = Rect::ZERO;
    } else {
        insets = Rect(_insetLeft, _insetTop, _originalSize.width - _insetLeft - _insetRight,
                      _originalSize.height - _insetTop - _insetBottom);
    }
    setCapInsets(insets);
}

void Scale9Sprite::setInsetLeft(float value) {
    // Each inset setter rebuilds the slices, so setting all four margins rebuilds them four times.
    _insetLeft = value;
    updateCapInset();
}

void Scale9Sprite::setInsetTop(float value) {
    _insetTop = value;
    updateCapInset();
}

void Scale9Sprite::setInsetRight(float value) {
    _insetRight = value;
    updateCapInset();
}

void Scale9Sprite::setInsetBottom(float value) {
    _insetBottom = value;
    updateCapInset();
}

void Scale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
    _preferredSize = size;
}

void Scale9Sprite::setContentSize(const Size& size) {
    // Any size change defers the slice layout to the next visit.
    Node::setContentSize(size);
    _positionsAreDirty = true;
}

void Scale9Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    // The source sprite follows the anchor only in whole mode; adjustScale9ImagePosition then
    // places it by that anchor.
    if (!_scale9Enabled && _scale9Image) {
        _scale9Image->setAnchorPoint(anchorPoint);
        _positionsAreDirty = true;
    }
}

void Scale9Sprite::setGLProgramState(GLProgramState* glProgramState) {
    if (_scale9Image) {
        _scale9Image->setGLProgramState(glProgramState);
    }
    // Every slice is given the same shader state as the source.
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i) {
        _protectedChildren.at(i)->setGLProgramState(glProgramState);
    }
}

void Scale9Sprite::updatePositions() {
    const Size size = _contentSize;
    // How much the edges and the centre stretch: a 200-wide node with 30-wide corners and a
    // 30-wide centre scales by 140 / 30, about 4.67.
    const float horizontalScale =
        stretch(size.width - _topLeftSize.width - _bottomRightSize.width, _centerSize.width);
    const float verticalScale =
        stretch(size.height - _topLeftSize.height - _bottomRightSize.height, _centerSize.height);

    if (_centerSprite) {
        _centerSprite->setScaleX(horizontalScale);
        _centerSprite->setScaleY(verticalScale);
    }

    const Vec2 offset(_centerOffset.x * horizontalScale, _centerOffset.y * verticalScale);
    const float leftWidth = _topLeftSize.width;
    const float bottomHeight = _bottomRightSize.height;
    const float rescaledWidth = _centerSize.width * horizontalScale;
    const float rescaledHeight = _centerSize.height * verticalScale;

    // The stretched centre starts at (leftWidth, bottomHeight). Each corner is anchored by its
    // inner corner on that rectangle's edge, so corners keep their size while edges stretch along
    // one axis.
    if (_bottomLeftSprite) {
        _bottomLeftSprite->setAnchorPoint(Vec2(1, 1));
        _bottomLeftSprite->setPosition(leftWidth, bottomHeight);
    }
    if (_bottomRightSprite) {
        _bottomRightSprite->setAnchorPoint(Vec2(0, 1));
        _bottomRightSprite->setPosition(leftWidth + rescaledWidth, bottomHeight);
    }
    if (_topLeftSprite) {
        _topLeftSprite->setAnchorPoint(Vec2(1, 0));
        _topLeftSprite->setPosition(leftWidth, bottomHeight + rescaledHeight);
    }
    if (_topRightSprite) {
        _topRightSprite->setAnchorPoint(Vec2(0, 0));
        _topRightSprite->setPosition(leftWidth + rescaledWidth, bottomHeight + rescaledHeight);
    }
    if (_leftSprite) {
        _leftSprite->setAnchorPoint(Vec2(1, 0.5f));
        // Edges and centre move by the centre offset, scaled like the centre, so a trimmed centre
        // lands where it would lie in the untrimmed image.
        _leftSprite->setPosition(leftWidth, bottomHeight + rescaledHeight / 2 + offset.y);
        _leftSprite->setScaleY(verticalScale);
    }
    if (_rightSprite) {
        _rightSprite->setAnchorPoint(Vec2(0, 0.5f));
        _rightSprite->setPosition(leftWidth + rescaledWidth, bottomHeight + rescaledHeight / 2 + offset.y);
        _rightSprite->setScaleY(verticalScale);
    }
    if (_topSprite) {
        _topSprite->setAnchorPoint(Vec2(0.5f, 0));
        _topSprite->setPosition(leftWidth + rescaledWidth / 2 + offset.x, bottomHeight + rescaledHeight);
        _topSprite->setScaleX(horizontalScale);
    }
    if (_bottomSprite) {
        _bottomSprite->setAnchorPoint(Vec2(0.5f, 1));
        _bottomSprite->setPosition(leftWidth + rescaledWidth / 2 + offset.x, bottomHeight);
        _bottomSprite->setScaleX(horizontalScale);
    }
    if (_centerSprite) {
        _centerSprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        _centerSprite->setPosition(leftWidth + rescaledWidth / 2 + offset.x,
                                   bottomHeight + rescaledHeight / 2 + offset.y);
    }
}

void Scale9Sprite::adjustScale9ImagePosition() {
    if (_scale9Image) {
        const Vec2 anchor = _scale9Image->getAnchorPoint();
        // Placed at its anchor's share of the content size, so with the anchor it shares with this
        // node it covers the node's box.
        _scale9Image->setPosition(_contentSize.width * anchor.x, _contentSize.height * anchor.y);
    }
}

void Scale9Sprite::sortAllProtectedChildren() {
    // Layout waits until here, once per visit, however many sizes or anchors changed before.
    if (_positionsAreDirty) {
        updatePositions();
        adjustScale9ImagePosition();
        _positionsAreDirty = false;
    }
    nodeparts::sort(_protectedChildren, _reorderProtectedChildDirty);
}

void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Unlike a protected node, a camera that does not see this node still sees its
    // children and slices: only the node's own drawing is left out.
    if (!_visible) {
        return;
    }
    sortAllChildren();
    sortAllProtectedChildren();
    // Slices are drawn when slicing is on; otherwise the source sprite is drawn alone.
    const nodeparts::PartList parts =
        _scale9Enabled ? nodeparts::PartList(_protectedChildren) : nodeparts::PartList(_scale9Image);
    nodeparts::visit(this, _children, parts, renderer, parentTransform, parentFlags, isVisitableByVisitingCamera());
}

void Scale9Sprite::onEnter() {
    Node::onEnter();
    // The protected slices get each lifecycle call after the node itself.
    nodeparts::forEach(_protectedChildren, &Node::onEnter);
}

void Scale9Sprite::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    nodeparts::forEach(_protectedChildren, &Node::onEnterTransitionDidFinish);
}

void Scale9Sprite::onExit() {
    Node::onExit();
    nodeparts::forEach(_protectedChildren, &Node::onExit);
}

void Scale9Sprite::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    nodeparts::forEach(_protectedChildren, &Node::onExitTransitionDidStart);
}

void Scale9Sprite::cleanup() {
    Node::cleanup();
    nodeparts::forEach(_protectedChildren, &Node::cleanup);
}

// The source sprite follows colour and opacity like a slice, but is not
// reset to full opacity when cascading turns off.
void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    if (_scale9Image) {
        _scale9Image->updateDisplayedColor(_displayedColor);
    }
    nodeparts::updateDisplayedColor(_protectedChildren, _displayedColor);
}

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    if (_scale9Image) {
        _scale9Image->updateDisplayedOpacity(_displayedOpacity);
    }
    nodeparts::updateDisplayedOpacity(_protectedChildren, _displayedOpacity);
}

void Scale9Sprite::disableCascadeColor() {
    Node::disableCascadeColor();
    // Turning colour cascade off resets both the slices and the source sprite to white.
    nodeparts::updateDisplayedColor(_protectedChildren, Color3B::WHITE);
    if (_scale9Image) {
        _scale9Image->updateDisplayedColor(Color3B::WHITE);
    }
}

void Scale9Sprite::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    nodeparts::updateDisplayedOpacity(_protectedChildren, 255);
}

void Scale9Sprite::setFlippedX(bool flippedX) {
    // The flip is kept as the sign of the stored scale: the visible scale is read, the flag
    // changes, and the scale is stored again with the new sign. Flipping a scale of 2 stores -2,
    // while getScaleX still returns 2.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Scale9Sprite::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

void Scale9Sprite::setScaleX(float scaleX) { Node::setScaleX(_flippedX ? -scaleX : scaleX); }

void Scale9Sprite::setScaleY(float scaleY) { Node::setScaleY(_flippedY ? -scaleY : scaleY); }

void Scale9Sprite::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
    // The z scale is never flipped.
    setScaleZ(scale);
}

void Scale9Sprite::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

float Scale9Sprite::getScaleX() const {
    const float scale = Node::getScaleX();
    return _flippedX ? -scale : scale;
}

float Scale9Sprite::getScaleY() const {
    const float scale = Node::getScaleY();
    return _flippedY ? -scale : scale;
}

// Returns the x scale only, with any flip removed.
float Scale9Sprite::getScale() const { return getScaleX(); }

} // namespace kiln::ui
