/*
 * Draws many sprites that share one texture with a single batch command over a texture atlas.
 * _descendants lists every batched sprite in atlas order, and appendChild, removeSpriteFromAtlas
 * and swap keep each sprite's atlas index equal to its position there. Adding a child appends its
 * quads depth-first and marks the order dirty; at the next visit sortAllChildren sorts children
 * and updateAtlasIndex swaps quads into z order, negative-z children ahead of their parent. draw
 * refreshes the children's transforms and queues one command for the whole atlas.
 */
#include "scene/SpriteBatchNode.h"

#include <algorithm>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/SceneServices.h"
#include "scene/Sprite.h"

namespace kiln {

// A capacity of 0 asks for DEFAULT_CAPACITY; a negative one makes initialisation fail.
SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity) {
    return createAutoreleased(new (std::nothrow) SpriteBatchNode(), [&](SpriteBatchNode* batch) {
        return batch->initWithTexture(texture, capacity);
    });
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity) {
    return createAutoreleased(new (std::nothrow) SpriteBatchNode(), [&](SpriteBatchNode* batch) {
        return batch->initWithFile(fileImage, capacity);
    });
}

SpriteBatchNode::SpriteBatchNode() = default;

SpriteBatchNode::~SpriteBatchNode() {
    // Sprites that outlive the batch (held elsewhere) must not keep pointers
    // to it or to its atlas.
    for (Sprite* sprite : _descendants) {
        sprite->setBatchNode(nullptr);
    }
    KILN_SAFE_RELEASE(_textureAtlas);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (!texture) {
        log("SpriteBatchNode: a texture is required");
        return false;
    }
    // Both checks run before anything changes, so a failed call leaves the batch as it was.
    if (capacity < 0) {
        log("SpriteBatchNode: negative capacity %zd", capacity);
        return false;
    }
    _blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                  : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    if (capacity == 0) {
        capacity = DEFAULT_CAPACITY;
    }
    // The new atlas is built before the old one is released, so a failed build leaves any existing
    // atlas in place.
    TextureAtlas* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas || !atlas->initWithTexture(texture, capacity)) {
        log("SpriteBatchNode: can't make an atlas of %zd quads", capacity);
        KILN_SAFE_RELEASE(atlas);
        return false;
    }
    KILN_SAFE_RELEASE(_textureAtlas);
    _textureAtlas = atlas;

    updateBlendFunc();
    _children.reserve(capacity);
    _descendants.reserve(static_cast<size_t>(capacity));
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity) {
    Texture2D* texture = SceneServices::get()->getTextureCache()->addImage(fileImage);
    if (!texture) {
        log("SpriteBatchNode: can't load the image '%s'", fileImage.c_str());
        return false;
    }
    return initWithTexture(texture, capacity);
}

// Starts from a new empty texture, handed to autorelease, with the default capacity.
bool SpriteBatchNode::init() {
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        return false;
    }
    texture->autorelease();
    return initWithTexture(texture, 0);
}

// --- texture and blending ---------------------------------------------------------

Texture2D* SpriteBatchNode::getTexture() const {
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

// Without an atlas the texture is dropped, and updateBlendFunc falls back to non-premultiplied
// since getTexture answers null.
void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (_textureAtlas) {
        _textureAtlas->setTexture(texture);
    }
    updateBlendFunc();
}

// A null atlas is refused and the current one kept.
void SpriteBatchNode::setTextureAtlas(TextureAtlas* textureAtlas) {
    if (!textureAtlas) {
        log("SpriteBatchNode: a batch node needs an atlas; kept its own");
        return;
    }
    if (textureAtlas != _textureAtlas) {
        KILN_SAFE_RETAIN(textureAtlas);
        // The batch command queued this frame may still draw the old atlas.
        Renderer::releaseAfterCurrentDraw(_textureAtlas);
        _textureAtlas = textureAtlas;
    }
}

void SpriteBatchNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// --- children -------------------------------------------------------------------

bool SpriteBatchNode::acceptChild(Node* child) const {
    if (!canLinkBelow(child, "SpriteBatchNode::addChild")) {
        return false;
    }
    if (!dynamic_cast<Sprite*>(child)) {
        log("SpriteBatchNode::addChild: only sprites can be batched");
        return false;
    }
    // A batch made without its initialisation (a script's "new") has no atlas.
    if (!_textureAtlas) {
        log("SpriteBatchNode::addChild: the batch has no texture atlas");
        return false;
    }
    return true;
}

// Both overloads link the child through Node::addChild only if it is accepted, and put its quads
// in the atlas only if linking succeeded.
void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
    if (acceptChild(child) &&
        linkChild(child, "SpriteBatchNode::addChild", [&] { Node::addChild(child, zOrder, tag); })) {
        appendChild(static_cast<Sprite*>(child));
    }
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
    if (acceptChild(child) &&
        linkChild(child, "SpriteBatchNode::addChild", [&] { Node::addChild(child, zOrder, name); })) {
        appendChild(static_cast<Sprite*>(child));
    }
}

// Grows by about a third: capacity 29 becomes (29+1)*4/3 = 40, and 0 becomes 1. A failed resize
// keeps the old capacity, which callers detect by comparing.
void SpriteBatchNode::increaseAtlasCapacity() {
    if (!_textureAtlas) {
        return;
    }
    const ssize_t quantity = (_textureAtlas->getCapacity() + 1) * 4 / 3;
    if (!_textureAtlas->resizeCapacity(quantity)) {
        log("SpriteBatchNode: can't grow the atlas to %zd quads", quantity);
    }
}

// Appends the sprite's quad at the end of the atlas, then its children's, depth-first; a
// non-Sprite child arrives as null and is skipped. The z order is fixed later by sortAllChildren,
// hence the dirty flag.
void SpriteBatchNode::appendChild(Sprite* sprite) {
    if (!sprite || !_textureAtlas) {
        return;
    }
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    // When the atlas is full and cannot grow, the batch link set above is undone and nothing is
    // appended for this sprite or its children.
    if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity()) {
        increaseAtlasCapacity();
        if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity()) {
            // No room: the sprite stays self-rendered rather than writing past the atlas.
            sprite->setBatchNode(nullptr);
            return;
        }
    }

    _descendants.push_back(sprite);
    // The new slot is the last one, so index and _descendants position agree.
    const ssize_t index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);

    auto& children = sprite->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) {
        appendChild(dynamic_cast<Sprite*>(children.at(i)));
    }
}

// Only direct children of this batch are handled; the atlas slots go before the node is unlinked.
void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    if (!child || child->getParent() != this) {
        return;
    }
    if (Sprite* sprite = dynamic_cast<Sprite*>(child)) {
        removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(ssize_t index, bool doCleanup) {
    if (index < 0 || index >= _children.size()) {
        log("SpriteBatchNode: no child at index %zd", index);
        return;
    }
    removeChild(_children.at(index), doCleanup);
}

// Removes the sprite's quad, unlinks it, and shifts every later descendant down one slot. Example:
// with A, B, C in slots 0, 1, 2, removing B leaves C at 1. Its children follow recursively, each
// shifting the rest again.
void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    if (!sprite) {
        return;
    }
    const ssize_t atlasIndex = sprite->getAtlasIndex();
    // The quad is removed only for an index inside the atlas; the sprite is unlinked either way.
    if (_textureAtlas && atlasIndex >= 0 && atlasIndex < _textureAtlas->getTotalQuads()) {
        _textureAtlas->removeQuadAtIndex(atlasIndex);
    }
    sprite->setBatchNode(nullptr);

    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end()) {
        for (auto next = it + 1; next != _descendants.end(); ++next) {
            (*next)->setAtlasIndex((*next)->getAtlasIndex() - 1);
        }
        _descendants.erase(it);
    }

    auto& children = sprite->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) {
        removeSpriteFromAtlas(dynamic_cast<Sprite*>(children.at(i)));
    }
}

// Every batched sprite gets setBatchNode(nullptr) before Node removes the children; the list and
// the quads are cleared afterwards.
void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    for (Sprite* sprite : _descendants) {
        sprite->setBatchNode(nullptr);
    }
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    if (_textureAtlas) {
        _textureAtlas->removeAllQuads();
    }
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder) {
    if (!child || zOrder == child->getLocalZOrder()) {
        return;
    }
    Node::reorderChild(child, zOrder);
}

// --- order and atlas slots -----------------------------------------------------

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) {
        return;
    }
    // Stable, so siblings that compare equal keep their drawing order.
    std::stable_sort(_children.begin(), _children.end(), Node::nodeComparisonLess);
    // Children are sorted recursively first so updateAtlasIndex walks the final order; slots are
    // then handed out from 0 across the top-level sprites.
    if (!_children.empty()) {
        for (ssize_t i = 0; i < _children.size(); ++i) {
            _children.at(i)->sortAllChildren();
        }
        ssize_t index = 0;
        for (ssize_t i = 0; i < _children.size(); ++i) {
            if (Sprite* sprite = dynamic_cast<Sprite*>(_children.at(i))) {
                updateAtlasIndex(sprite, &index);
            }
        }
    }
    _reorderChildDirty = false;
}

// Hands out slots in drawing order: children with negative z, then the sprite, then the rest,
// recursively. Example: a sprite with children A (z -1) and B (z 0), starting at 5, gives A 5, the
// sprite 6, B 7. Whenever a sprite's slot changes, its quad is swapped with the one already at the
// new slot.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* curIndex) {
    auto place = [this, curIndex](Sprite* s) {
        const ssize_t oldIndex = s->getAtlasIndex();
        s->setAtlasIndex(*curIndex);
        s->setOrderOfArrival(0);
        if (oldIndex != *curIndex) {
            swap(oldIndex, *curIndex);
        }
        ++*curIndex;
    };

    auto& children = sprite->getChildren();
    if (children.empty()) {
        place(sprite);
        return;
    }
    bool placed = false;
    // If the first child already has z >= 0, the sprite precedes all of its children.
    if (children.at(0)->getLocalZOrder() >= 0) {
        place(sprite);
        placed = true;
    }
    for (ssize_t i = 0; i < children.size(); ++i) {
        Sprite* child = dynamic_cast<Sprite*>(children.at(i));
        if (!child) {
            continue;
        }
        if (!placed && child->getLocalZOrder() >= 0) {
            place(sprite);
            placed = true;
        }
        updateAtlasIndex(child, curIndex);
    }
    // All children negative: the sprite comes after all of them.
    if (!placed) {
        place(sprite);
    }
}

// The caller has already given the moving sprite newIndex; here the quads and list entries trade
// places and the displaced sprite takes oldIndex. Out-of-range slots are logged and nothing moves.
void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex) {
    const ssize_t count = static_cast<ssize_t>(_descendants.size());
    if (!_textureAtlas || oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count ||
        oldIndex >= _textureAtlas->getTotalQuads() || newIndex >= _textureAtlas->getTotalQuads()) {
        log("SpriteBatchNode: atlas slots %zd and %zd can't be swapped", oldIndex, newIndex);
        return;
    }
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    _descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<size_t>(oldIndex)], _descendants[static_cast<size_t>(newIndex)]);
}

// Assigns the same negative-z, self, non-negative-z order as updateAtlasIndex but only sets
// indices, moving no quads; the batch itself takes no slot and the next free index is returned.
ssize_t SpriteBatchNode::rebuildIndexInOrder(Node* parent, ssize_t index) {
    if (!parent) {
        return index;
    }
    auto& children = parent->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) {
        Node* child = children.at(i);
        if (child->getLocalZOrder() < 0) {
            index = rebuildIndexInOrder(child, index);
        }
    }
    if (parent != this) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(parent)) {
            sprite->setAtlasIndex(index);
            ++index;
        }
    }
    for (ssize_t i = 0; i < children.size(); ++i) {
        Node* child = children.at(i);
        if (child->getLocalZOrder() >= 0) {
            index = rebuildIndexInOrder(child, index);
        }
    }
    return index;
}

// Follows last children down while they are Sprites and answers the slot of the sprite reached; a
// null sprite answers INDEX_NOT_INITIALIZED.
ssize_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite) {
    while (sprite && !sprite->getChildren().empty()) {
        Sprite* last = dynamic_cast<Sprite*>(sprite->getChildren().back());
        if (!last) {
            break;
        }
        sprite = last;
    }
    return sprite ? sprite->getAtlasIndex() : Sprite::INDEX_NOT_INITIALIZED;
}

ssize_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite) {
    while (sprite && !sprite->getChildren().empty()) {
        Sprite* first = dynamic_cast<Sprite*>(sprite->getChildren().front());
        if (!first) {
            break;
        }
        sprite = first;
    }
    return sprite ? sprite->getAtlasIndex() : Sprite::INDEX_NOT_INITIALIZED;
}

// The slot a sprite should take among its siblings. Under the batch it follows the previous
// sibling's subtree; a previous sibling that is not a Sprite gives -1 from
// highestAtlasIndexInChild, so 0.
ssize_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int z) {
    Node* parent = sprite ? sprite->getParent() : nullptr;
    if (!parent) {
        log("SpriteBatchNode: atlasIndexForChild needs a sprite with a parent");
        return 0;
    }
    auto& siblings = parent->getChildren();
    const ssize_t childIndex = siblings.getIndex(sprite);
    Sprite* previous = childIndex > 0 ? dynamic_cast<Sprite*>(siblings.at(childIndex - 1)) : nullptr;

    if (parent == this) {
        return childIndex <= 0 ? 0 : highestAtlasIndexInChild(previous) + 1;
    }
    Sprite* parentSprite = dynamic_cast<Sprite*>(parent);
    const ssize_t parentIndex = parentSprite ? parentSprite->getAtlasIndex() : 0;
    if (childIndex <= 0 || !previous) {
        // With no usable previous sibling, a negative z takes the parent's own slot, ahead of it,
        // and any other z the slot right after. Example: a parent in slot 4 gives 4 or 5.
        return z < 0 ? parentIndex : parentIndex + 1;
    }
    // A previous sibling on the same side of zero is followed directly; on the other side of zero
    // the sprite goes right after the parent.
    const bool sameSide = (previous->getLocalZOrder() < 0) == (z < 0);
    return sameSide ? highestAtlasIndexInChild(previous) + 1 : parentIndex + 1;
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index) {
    if (!sprite || index < 0 || !_textureAtlas) {
        log("SpriteBatchNode: insertQuadFromSprite needs a sprite, an index >= 0 and an atlas");
        return;
    }
    // Grows until the index fits and a free slot exists; if a growth step changes nothing, the
    // sprite is left untouched.
    while (index >= _textureAtlas->getCapacity() ||
           _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads()) {
        const ssize_t before = _textureAtlas->getCapacity();
        increaseAtlasCapacity();
        if (_textureAtlas->getCapacity() == before) {
            return;  // the atlas can't grow; already logged
        }
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

// Links without writing a quad and uses z as the atlas index; the sprite goes into _descendants
// before the first entry whose index is at least z. A failed link still answers this.
SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int tag) {
    if (!linkChild(child, "SpriteBatchNode::addSpriteWithoutQuad", [&] { Node::addChild(child, z, tag); })) {
        return this;
    }
    child->setAtlasIndex(z);
    auto it = std::find_if(_descendants.begin(), _descendants.end(),
                           [z](Sprite* s) { return s->getAtlasIndex() >= z; });
    _descendants.insert(it, child);
    reorderBatch(false);
    return this;
}

// --- drawing -------------------------------------------------------------------

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Children are not visited one by one; everything they show reaches the screen through this
    // batch's atlas.
    if (!_visible || !isVisitableByVisitingCamera()) {
        return;
    }
    // Sorting comes before draw so the atlas is in z order for the command queued this frame.
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    SceneServices* director = SceneServices::get();
    // The node's model-view matrix is loaded for the draw and the previous one restored
    // afterwards.
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// The incoming flags are ignored; when the atlas holds quads, every direct child's updateTransform
// runs before the command is queued, even when no GL program exists.
void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0) {
        return;
    }
    for (ssize_t i = 0; i < _children.size(); ++i) {
        _children.at(i)->updateTransform();
    }
    if (!getGLProgram()) {
        return;  // no GL program to draw with
    }
    // One command covers every quad in the atlas.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform);
    renderer->addCommand(&_batchCommand);
}

std::string SpriteBatchNode::getDescription() const {
    return StringUtils::format("<SpriteBatchNode | tag = %d>", _tag);
}

} // namespace kiln
