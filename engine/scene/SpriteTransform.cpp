// Sprite: batch membership, children under a batch, and the transform
// setters that mark the batched quad for recomputation.
#include <algorithm>

#include "core/Log.h"
#include "renderer/TextureAtlas.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"

namespace kiln {

// Creates the batch-only state on first use, so a sprite never batched carries none.
Sprite::Batched& Sprite::batched() {
    if (!_batched) {
        _batched = std::make_unique<Batched>();
    }
    return *_batched;
}

void Sprite::setTextureAtlas(TextureAtlas* textureAtlas) {
    // Clearing the atlas of a sprite without batch state allocates nothing; a non-null atlas
    // always creates the state.
    if (textureAtlas || _batched) {
        batched().textureAtlas = textureAtlas;
    }
}

void Sprite::setAtlasIndex(ssize_t atlasIndex) {
    // The same rule: INDEX_NOT_INITIALIZED on an unbatched sprite allocates nothing.
    if (atlasIndex != INDEX_NOT_INITIALIZED || _batched) {
        batched().atlasIndex = atlasIndex;
    }
}

void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode) {
    // Leaving a batch resets the batch state but keeps it allocated, clears both dirty flags and
    // rebuilds the quad from the rect, because updateTransform wrote its positions from the
    // transform to the batch.
    if (!spriteBatchNode) {
        if (_batched) {
            _batched->batchNode = nullptr;
            _batched->atlasIndex = INDEX_NOT_INITIALIZED;
            _batched->textureAtlas = nullptr;
        }
        _recursiveDirty = false;
        setDirty(false);
        setQuadVerticesFromRect();
    } else {
        Batched& batch = batched();
        batch.batchNode = spriteBatchNode;
        // Joining restarts the transform to the batch at identity and takes the batch node's
        // atlas; the atlas index is not set here.
        batch.transformToBatch = Mat4::IDENTITY;
        batch.textureAtlas = spriteBatchNode->getTextureAtlas();
    }
}

// --- transform setters ------------------------------------------------------

void Sprite::markTransformChanged() {
    // The guard makes repeated setters cheap: only the first marks this sprite, and its sprite
    // subtree when it has children, until updateTransform clears _recursiveDirty.
    if (!_recursiveDirty) {
        _recursiveDirty = true;
        setDirty(true);
        if (!_children.empty()) {
            setDirtyRecursively(true);
        }
    }
}

void Sprite::setPosition(const Vec2& position) {
    Node::setPosition(position);
    markTransformChanged();
}

void Sprite::setPosition(float x, float y) {
    Node::setPosition(x, y);
    markTransformChanged();
}

void Sprite::setPositionZ(float positionZ) {
    Node::setPositionZ(positionZ);
    markTransformChanged();
}

void Sprite::setRotation(float rotation) {
    Node::setRotation(rotation);
    markTransformChanged();
}

void Sprite::setRotationSkewX(float rotationX) {
    Node::setRotationSkewX(rotationX);
    markTransformChanged();
}

void Sprite::setRotationSkewY(float rotationY) {
    Node::setRotationSkewY(rotationY);
    markTransformChanged();
}

void Sprite::setSkewX(float skewX) {
    Node::setSkewX(skewX);
    markTransformChanged();
}

void Sprite::setSkewY(float skewY) {
    Node::setSkewY(skewY);
    markTransformChanged();
}

void Sprite::setScaleX(float scaleX) {
    Node::setScaleX(scaleX);
    markTransformChanged();
}

void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    markTransformChanged();
}

void Sprite::setScale(float scale) {
    Node::setScale(scale);
    markTransformChanged();
}

void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    markTransformChanged();
}

void Sprite::setAnchorPoint(const Vec2& anchor) {
    Node::setAnchorPoint(anchor);
    markTransformChanged();
}

void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    markTransformChanged();
}

// Unlike the other setters, this one does not mark the transform changed.
void Sprite::ignoreAnchorPointForPosition(bool value) { Node::ignoreAnchorPointForPosition(value); }

// Sets value on this sprite but true on every sprite below, so false clears only this level.
// Non-sprite children are skipped and not descended into.
void Sprite::setDirtyRecursively(bool value) {
    _recursiveDirty = value;
    setDirty(value);
    for (ssize_t i = 0; i < _children.size(); ++i) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(_children.at(i))) {
            sprite->setDirtyRecursively(true);
        }
    }
}

// --- children -------------------------------------------------------------------

namespace {

// Under a batch only sprites can hold an atlas slot, and only one the tree
// will take: the slot is taken before the child is added.
Sprite* batchableChild(const Sprite* parent, Node* child) {
    if (!parent->canLinkBelow(child, "Sprite::addChild")) {
        return nullptr;
    }
    Sprite* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("Sprite::addChild: a batched sprite accepts only sprites as children");
    }
    return sprite;
}

// A child added to a sprite under a batch takes its atlas slot first; false
// (with a log line) when it cannot have one.
bool joinBatch(Sprite* parent, SpriteBatchNode* batch, Node* child) {
    Sprite* sprite = batchableChild(parent, child);
    if (!sprite) {
        return false;
    }
    // The batch takes the sprite before Node::addChild runs.
    batch->appendChild(sprite);
    // Marks this sprite and its sprite ancestors below the batch as needing a sort, once.
    if (!parent->isReorderChildDirty()) {
        parent->setReorderChildDirtyRecursively();
    }
    return true;
}

} // namespace

void Sprite::addChild(Node* child, int zOrder, int tag) {
    // Outside a batch the child goes straight to Node::addChild; inside one, a rejected child is
    // not added at all.
    if (batchNode() && !joinBatch(this, batchNode(), child)) {
        return;
    }
    Node::addChild(child, zOrder, tag);
}

void Sprite::addChild(Node* child, int zOrder, const std::string& name) {
    if (batchNode() && !joinBatch(this, batchNode(), child)) {
        return;
    }
    Node::addChild(child, zOrder, name);
}

void Sprite::removeChild(Node* child, bool cleanup) {
    // Only a child of this sprite has a slot this sprite may free.
    if (batchNode() && child && child->getParent() == this) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(child)) {
            batchNode()->removeSpriteFromAtlas(sprite);
        }
    }
    // Node::removeChild still runs for any child, including a null one or one belonging to another
    // parent.
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (batchNode()) {
        // Frees the atlas slot of each sprite child before Node clears the list.
        for (ssize_t i = 0; i < _children.size(); ++i) {
            if (Sprite* sprite = dynamic_cast<Sprite*>(_children.at(i))) {
                batchNode()->removeSpriteFromAtlas(sprite);
            }
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::reorderChild(Node* child, int zOrder) {
    if (!child) {
        return;
    }
    // The first reorder in a pass marks the sprite chain and asks the batch to re-sort; later
    // reorders skip both until sortAllChildren clears _reorderChildDirty.
    if (batchNode() && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        batchNode()->reorderBatch(true);
    }
    Node::reorderChild(child, zOrder);
}

void Sprite::sortAllChildren() {
    if (!_reorderChildDirty) {
        return;
    }
    // Stable, so siblings that compare equal keep their drawing order.
    std::stable_sort(_children.begin(), _children.end(), Node::nodeComparisonLess);
    if (batchNode()) {
        // Under a batch each child is sorted now too; a child whose own flag is clear returns at
        // once.
        for (ssize_t i = 0; i < _children.size(); ++i) {
            _children.at(i)->sortAllChildren();
        }
    }
    _reorderChildDirty = false;
}

void Sprite::setReorderChildDirtyRecursively() {
    if (_reorderChildDirty) {
        return;
    }
    _reorderChildDirty = true;
    // Climbs through sprite ancestors until the batch node or a non-sprite. The recursive call
    // already marks the rest of the chain, so later iterations find those ancestors dirty and
    // return at once.
    for (Node* node = _parent; node && node != batchNode(); node = node->getParent()) {
        Sprite* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite) {
            break;
        }
        sprite->setReorderChildDirtyRecursively();
    }
}

// --- batched transform ---------------------------------------------------------

void Sprite::updateTransform() {
    if (isDirty()) {
        // The parent's transform is chained only when the parent is a sprite other than the batch
        // node; a direct child of the batch uses its own node-to-parent transform.
        Sprite* parentSprite = (_parent && _parent != batchNode()) ? dynamic_cast<Sprite*>(_parent)
                                                                  : nullptr;
        // A sprite that is invisible, or whose parent sprite is hidden, collapses its quad to the
        // origin so it covers no pixels, and passes _shouldBeHidden on to its own children.
        if (!_visible || (parentSprite && parentSprite->_shouldBeHidden)) {
            const Vec3 origin(0, 0, 0);
            _quad.bottomLeft.position = origin;
            _quad.bottomRight.position = origin;
            _quad.topLeft.position = origin;
            _quad.topRight.position = origin;
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            if (!parentSprite) {
                transformToBatch() = getNodeToParentTransform();
            } else {
                transformToBatch() = parentSprite->transformToBatch() * getNodeToParentTransform();
            }

            // Column-major matrix: m[12] and m[13] are the translation, and each corner is
            // (px*m[0] + py*m[4] + x, px*m[1] + py*m[5] + y), since sr2 = -m[4]. Example: identity
            // with translation (10, 20), offset (0, 0) and a 4 by 2 rect gives bottomLeft (10, 20)
            // and topRight (14, 22).
            const float* m = transformToBatch().m;
            const float x = m[12];
            const float y = m[13];
            const float cr = m[0];
            const float sr = m[1];
            const float cr2 = m[5];
            const float sr2 = -m[4];
            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            // Every corner takes the sprite's own z, not a z from the chained transform.
            const float z = Node::getPositionZ();

            _quad.bottomLeft.position = Vec3(x1 * cr - y1 * sr2 + x, x1 * sr + y1 * cr2 + y, z);
            _quad.bottomRight.position = Vec3(x2 * cr - y1 * sr2 + x, x2 * sr + y1 * cr2 + y, z);
            _quad.topRight.position = Vec3(x2 * cr - y2 * sr2 + x, x2 * sr + y2 * cr2 + y, z);
            _quad.topLeft.position = Vec3(x1 * cr - y2 * sr2 + x, x1 * sr + y2 * cr2 + y, z);
        }

        TextureAtlas* atlas = getTextureAtlas();
        const ssize_t index = getAtlasIndex();
        // The quad is written only for an existing atlas and an index inside its capacity; a
        // negative index skips the write but still clears the dirty flags.
        if (atlas && index >= 0 && index < atlas->getCapacity()) {
            atlas->updateQuad(&_quad, index);
        }
        _recursiveDirty = false;
        setDirty(false);
    }
    // Runs whether or not this sprite was dirty.
    Node::updateTransform();
}



} // namespace kiln
