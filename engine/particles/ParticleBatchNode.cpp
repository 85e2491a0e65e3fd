/*
 * Keeps a node's quad emitters in ascending local Z order and maps each to a contiguous run of
 * quads in one TextureAtlas, drawn with one BatchCommand. Adding an emitter grows the atlas when
 * needed, places the emitter by Z, opens a run at the sum of the totals before it and renumbers
 * every child's atlas index. Reordering moves the emitter's run, and removal closes it and pads
 * the end with empty quads. _attached, kept by ParticleSystem through the friend hooks, lists
 * every emitter pointing at this batch so the destructor can unlink them.
 */
#include "particles/ParticleBatchNode.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "particles/ParticleSystemQuad.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace kiln {

namespace {

// Largest atlas a batch node starts with or grows to, in quads.
constexpr ssize_t kMaxCapacity = 1 << 20;

}  // namespace

ParticleBatchNode::~ParticleBatchNode() {
    // Emitters that outlive the batch must not keep writing into its atlas.
    const std::vector<ParticleSystem*> attached = _attached;
    for (ParticleSystem* system : attached) {
        system->setBatchNode(nullptr);
    }
    KILN_SAFE_RELEASE_NULL(_textureAtlas);
}

void ParticleBatchNode::attachSystem(ParticleSystem* system) {
    // Duplicates are ignored, so attaching twice still takes one detach.
    if (std::find(_attached.begin(), _attached.end(), system) == _attached.end()) {
        _attached.push_back(system);
    }
}

void ParticleBatchNode::detachSystem(ParticleSystem* system) {
    _attached.erase(std::remove(_attached.begin(), _attached.end(), system), _attached.end());
}

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity) {
    return createAutoreleased(new (std::nothrow) ParticleBatchNode(), [&](ParticleBatchNode* node) {
        return node->initWithTexture(texture, capacity);
    });
}

ParticleBatchNode* ParticleBatchNode::create(const std::string& fileImage, int capacity) {
    return createAutoreleased(new (std::nothrow) ParticleBatchNode(), [&](ParticleBatchNode* node) {
        return node->initWithFile(fileImage, capacity);
    });
}

bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity) {
    if (!texture) {
        log("ParticleBatchNode: no texture");
        return false;
    }
    // A capacity of 0 is accepted; the atlas grows later through ensureRoom.
    if (capacity < 0 || capacity > kMaxCapacity) {
        log("ParticleBatchNode: a capacity of %d quads is outside 0..%zd", capacity, kMaxCapacity);
        return false;
    }
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas || !atlas->initWithTexture(texture, capacity)) {
        KILN_SAFE_RELEASE(atlas);
        log("ParticleBatchNode: can't make an atlas of %d quads", capacity);
        return false;
    }
    // Any atlas from an earlier init is released, so a second init holds only the new one.
    KILN_SAFE_RELEASE(_textureAtlas);
    _textureAtlas = atlas;
    // At most 64 child slots are reserved, since capacity counts quads, not emitters.
    _children.reserve(capacity < 64 ? capacity : 64);
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool ParticleBatchNode::initWithFile(const std::string& fileImage, int capacity) {
    RenderServices* director = RenderServices::get();
    Texture2D* texture = director && director->getTextureCache() ? director->getTextureCache()->addImage(fileImage)
                                                                 : nullptr;
    if (!texture) {
        log("ParticleBatchNode: can't load \"%s\"", fileImage.c_str());
        return false;
    }
    return initWithTexture(texture, capacity);
}

void ParticleBatchNode::setTextureAtlas(TextureAtlas* atlas) {
    if (!atlas) {
        log("ParticleBatchNode::setTextureAtlas: the atlas is null");
        return;
    }
    // Retained before the old atlas is handed off, so passing the current atlas again keeps its
    // count unchanged.
    atlas->retain();
    // The batch command queued this frame may still draw the old atlas.
    Renderer::releaseAfterCurrentDraw(_textureAtlas);
    _textureAtlas = atlas;
}

Texture2D* ParticleBatchNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void ParticleBatchNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) {
        return;
    }
    _textureAtlas->setTexture(texture);
    // Only the premultiplied default is switched; a custom blend the user set is kept.
    if (texture && !texture->hasPremultipliedAlpha() && _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

// --- children ---------------------------------------------------------------------

void ParticleBatchNode::addChild(Node* child, int zOrder, int tag) {
    addChildByTagOrName(child, zOrder, tag, std::string(), true);
}

void ParticleBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
    addChildByTagOrName(child, zOrder, 0, name, false);
}

bool ParticleBatchNode::ensureRoom(ssize_t amount) {
    if (!_textureAtlas) {
        return false;
    }
    // Example: 400 quads used, capacity 500, amount 150 gives needed 550, so the atlas is resized
    // to exactly 550, never past kMaxCapacity.
    const ssize_t needed = _textureAtlas->getTotalQuads() + amount;
    if (needed <= _textureAtlas->getCapacity()) {
        return true;
    }
    if (needed > kMaxCapacity || !_textureAtlas->resizeCapacity(needed)) {
        log("ParticleBatchNode: the atlas can't grow to %zd quads", needed);
        return false;
    }
    return true;
}

void ParticleBatchNode::addChildByTagOrName(Node* child, int zOrder, int tag, const std::string& name, bool setTag) {
    // Other node kinds are refused with a log instead of being added.
    auto* system = dynamic_cast<ParticleSystemQuad*>(child);
    if (!system) {
        log("ParticleBatchNode::addChild: only quad particle systems can be batched");
        return;
    }
    if (!canLinkBelow(system, "ParticleBatchNode::addChild")) {
        return;
    }
    if (system->getBatchNode()) {
        log("ParticleBatchNode::addChild: the emitter already belongs to a batch");
        return;
    }
    // Room first: once the child is in the list, its range must exist.
    if (!ensureRoom(system->getTotalParticles())) {
        return;
    }
    // The first emitter sets the batch's blend; later ones don't change it.
    if (_children.empty()) {
        setBlendFunc(system->getBlendFunc());
    }

    ssize_t pos = 0;
    // pos lands after every child of equal Z, so equal Z keeps insertion order: Z values 1, 3, 3,
    // 5 with a new Z of 3 give pos 3.
    while (pos < _children.size() && _children.at(pos)->getLocalZOrder() <= zOrder) {
        ++pos;
    }
    // Keep the child alive while it moves from the end of the list to its place.
    system->retain();
    // addChildHelper appends at the end; if the system didn't become a child, the add stops here
    // with the atlas untouched.
    Node::addChildHelper(system, zOrder, tag, name, setTag);
    if (system->getParent() != this) {
        system->release();
        return;
    }
    const ssize_t last = _children.size() - 1;
    // Moved from the end to pos so _children stays sorted by Z.
    if (pos != last) {
        _children.erase(last);
        _children.insert(pos, system);
    }
    system->release();

    // The run starts right after the previous child's: a previous run at 100 of 50 particles gives
    // 150; the first child starts at 0.
    int atlasIndex = 0;
    if (pos > 0) {
        auto* previous = static_cast<ParticleSystem*>(_children.at(pos - 1));
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    insertChild(system, atlasIndex);
    system->setBatchNode(this);
}

void ParticleBatchNode::insertChild(ParticleSystem* system, int index) {
    if (!system || !_textureAtlas) {
        log("ParticleBatchNode::insertChild: no particle system");
        return;
    }
    const ssize_t total = system->getTotalParticles();
    // An index equal to the used total means the run is appended.
    if (index < 0 || index > _textureAtlas->getTotalQuads() || total < 0) {
        log("ParticleBatchNode::insertChild: index %d lies outside the %zd quads", index,
            _textureAtlas->getTotalQuads());
        return;
    }
    if (!ensureRoom(total)) {
        return;
    }
    system->setAtlasIndex(index);
    // Shifts the quads from index on to index + total, opening room for the new run.
    if (index + total != _textureAtlas->getTotalQuads()) {
        _textureAtlas->moveQuadsFromIndex(index, index + total);
    }
    // The used count rises by the emitter's full total, filled or not.
    _textureAtlas->increaseTotalQuadsWith(total);
    _textureAtlas->setDirty(true);
    updateAllAtlasIndexes();
}

void ParticleBatchNode::updateAllAtlasIndexes() {
    // Children that aren't emitters are skipped and take no quads.
    int index = 0;
    for (ssize_t i = 0; i < _children.size(); ++i) {
        if (auto* system = dynamic_cast<ParticleSystem*>(_children.at(i))) {
            system->setAtlasIndex(index);
            index += system->getTotalParticles();
        }
    }
}

// newIndex is the first child whose Z exceeds z, minus one when the child sits before that point,
// since erasing it shifts later slots down. Example: Z 1, 2, 4, 6 with the child at 0 moving to Z
// 5: the first Z above 5 is at 3, the child was found first, so newIndex is 2 and oldIndex 0.
void ParticleBatchNode::getCurrentIndex(int* oldIndex, int* newIndex, Node* child, int z) const {
    bool foundCurrent = false;
    bool foundNew = false;
    int minusOne = 0;
    const int count = static_cast<int>(_children.size());
    for (int i = 0; i < count; ++i) {
        Node* node = _children.at(i);
        if (!foundNew && node->getLocalZOrder() > z) {
            *newIndex = i;
            foundNew = true;
        }
        if (node == child) {
            *oldIndex = i;
            foundCurrent = true;
            if (!foundNew) {
                minusOne = -1;
            }
        }
        if (foundCurrent && foundNew) {
            break;
        }
    }
    // No child has a larger Z, so the target is the end.
    if (!foundNew) {
        *newIndex = count;
    }
    *newIndex += minusOne;
}

void ParticleBatchNode::reorderChild(Node* aChild, int zOrder) {
    auto* child = dynamic_cast<ParticleSystem*>(aChild);
    if (!child || child->getParent() != this) {
        return;
    }
    // Same Z: nothing moves.
    if (zOrder == child->getLocalZOrder()) {
        return;
    }
    if (!_children.empty()) {
        int oldIndex = 0;
        int newIndex = 0;
        getCurrentIndex(&oldIndex, &newIndex, child, zOrder);
        if (oldIndex != newIndex) {
            child->retain();
            _children.erase(oldIndex);
            _children.insert(newIndex, child);
            child->release();

            // Read before renumbering, which rewrites it.
            const int oldAtlasIndex = child->getAtlasIndex();
            updateAllAtlasIndexes();
            const int newAtlasIndex = child->getAtlasIndex();
            const ssize_t amount = child->getTotalParticles();
            // The quads move only when both runs lie within the used quads.
            if (_textureAtlas && oldAtlasIndex >= 0 && newAtlasIndex >= 0 &&
                oldAtlasIndex + amount <= _textureAtlas->getTotalQuads() &&
                newAtlasIndex + amount <= _textureAtlas->getTotalQuads()) {
                _textureAtlas->moveQuadsFromIndex(oldAtlasIndex, amount, newAtlasIndex);
            }
            child->updateWithNoTime();
        }
    }
    // The Z is stored only after the list and atlas have moved.
    child->setLocalZOrder(zOrder);
}

void ParticleBatchNode::removeChild(Node* aChild, bool cleanup) {
    if (!aChild || aChild->getParent() != this) {
        return;
    }
    auto* child = dynamic_cast<ParticleSystem*>(aChild);
    if (child && _textureAtlas) {
        const ssize_t quadCount = _textureAtlas->getTotalQuads();
        const ssize_t index = child->getAtlasIndex();
        ssize_t amount = child->getTotalParticles();
        // amount is clamped to the quads present: index 180 of 200 with 50 particles removes 20,
        // and as many empty quads then fill the freed tail past the new total.
        if (index >= 0 && index < quadCount && amount > 0) {
            amount = index + amount <= quadCount ? amount : quadCount - index;
            _textureAtlas->removeQuadsAtIndex(index, amount);
            _textureAtlas->fillWithEmptyQuadsFromIndex(_textureAtlas->getTotalQuads(), amount);
        }
    }
    if (child) {
        // Unlinked before Node::removeChild takes it out of _children.
        child->setBatchNode(nullptr);
    }
    Node::removeChild(aChild, cleanup);
    // Renumbers the remaining children to close the gap.
    updateAllAtlasIndexes();
}

void ParticleBatchNode::removeChildAtIndex(int index, bool doCleanup) {
    if (index < 0 || index >= _children.size()) {
        log("ParticleBatchNode: no child at index %d", index);
        return;
    }
    removeChild(_children.at(index), doCleanup);
}

void ParticleBatchNode::removeAllChildrenWithCleanup(bool doCleanup) {
    // Each emitter is unlinked first, then all children go and every quad is cleared at once
    // rather than per child.
    for (ssize_t i = 0; i < _children.size(); ++i) {
        if (auto* system = dynamic_cast<ParticleSystem*>(_children.at(i))) {
            system->setBatchNode(nullptr);
        }
    }
    Node::removeAllChildrenWithCleanup(doCleanup);
    if (_textureAtlas) {
        _textureAtlas->removeAllQuads();
    }
}

void ParticleBatchNode::disableParticle(int particleIndex) {
    // Bounded by capacity, not the used total, so a quad past the used range may be zeroed too.
    if (!_textureAtlas || particleIndex < 0 || particleIndex >= _textureAtlas->getCapacity()) {
        return;
    }
    V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[particleIndex];
    quad.bottomLeft.position.x = quad.bottomLeft.position.y = 0.0f;
    quad.bottomRight.position.x = quad.bottomRight.position.y = 0.0f;
    quad.topLeft.position.x = quad.topLeft.position.y = 0.0f;
    quad.topRight.position.x = quad.topRight.position.y = 0.0f;
}

// --- drawing ------------------------------------------------------------------------

void ParticleBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !isVisitableByVisitingCamera()) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    RenderServices* director = RenderServices::get();
    // The model-view is loaded so draw runs under this node's transform; children aren't visited,
    // as their quads are drawn through the atlas.
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void ParticleBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    // Nothing is queued while no quads are in use.
    if (!renderer || !_textureAtlas || _textureAtlas->getTotalQuads() == 0 || !getGLProgram()) {
        return;
    }
    // The member command is refilled and queued each frame; setTextureAtlas defers releasing the
    // old atlas until this draw is done.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform);
    renderer->addCommand(&_batchCommand);
}

} // namespace kiln
