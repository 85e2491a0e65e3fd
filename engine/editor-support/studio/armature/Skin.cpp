/*
 * Implements an armature image display on top of Sprite, created from a frame name or a file whose
 * name it keeps as the display name. setSkinData applies a record's scale, skew and position and
 * caches the result as _skinTransform. updateArmatureTransform then sets the node transform to the
 * bone-to-armature transform concatenated with _skinTransform. updateTransform writes the quad
 * from that transform, and draw submits it with the current model-view matrix instead of the
 * transform the renderer passes in.
 */
#include "editor-support/studio/armature/Skin.h"

#include <new>

#include "core/AffineTransform.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/Bone.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/SpriteFrameCache.h"

namespace kilnstudio {

Skin* Skin::create() {
    return kiln::createAutoreleased(new (std::nothrow) Skin(), [&](Skin* skin) {
        return skin->init();
    });
}

Skin* Skin::create(const std::string& fileName) {
    return kiln::createAutoreleased(new (std::nothrow) Skin(), [&](Skin* skin) {
        return skin->initWithFile(fileName);
    });
}

Skin* Skin::createWithSpriteFrameName(const std::string& spriteFrameName) {
    return kiln::createAutoreleased(new (std::nothrow) Skin(), [&](Skin* skin) {
        return skin->initWithSpriteFrameName(spriteFrameName);
    });
}

Skin::Skin() = default;
Skin::~Skin() = default;

// The display name is kept even when no cached frame has that name and init fails.
bool Skin::initWithSpriteFrameName(const std::string& spriteFrameName) {
    bool result = false;
    if (kiln::SpriteFrame* frame =
            kiln::SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName)) {
        result = initWithSpriteFrame(frame);
    } else {
        kiln::log("Skin: no sprite frame named '%s'", spriteFrameName.c_str());
    }
    _displayName = spriteFrameName;
    return result;
}

bool Skin::initWithFile(const std::string& fileName) {
    const bool result = Sprite::initWithFile(fileName);
    _displayName = fileName;
    return result;
}

void Skin::setSkinData(const BaseData& data) {
    _skinData.copy(&data);
    setScaleX(_skinData.scaleX);
    setScaleY(_skinData.scaleY);
    // Record skews are in radians and 57.29578 is degrees per radian; the Y skew is applied with
    // its sign flipped, so skewY 0.5 becomes -28.6 degrees.
    setRotationSkewX(_skinData.skewX * 57.29578f);
    setRotationSkewY(-_skinData.skewY * 57.29578f);
    setPosition(_skinData.x, _skinData.y);
    // It is captured before updateArmatureTransform overwrites _transform, so it holds the
    // record's transform alone.
    _skinTransform = getNodeToParentTransform();
    updateArmatureTransform();
}

void Skin::updateArmatureTransform() {
    // Without a bone, the sprite's own transform is left unchanged.
    if (!_bone) {
        return;
    }
    // Clearing _transformDirty marks _transform as current, and _inverseDirty forces the inverse
    // to be rebuilt.
    _transform = kiln::TransformConcat(_bone->getNodeToArmatureTransform(), _skinTransform);
    _transformDirty = false;
    _inverseDirty = true;
    _transformUpdated = true;
}

void Skin::updateTransform() {
    // A hidden skin collapses all four corners to the origin, so its quad has no area.
    if (!_visible) {
        _quad.bottomLeft.position = kiln::Vec3(0, 0, 0);
        _quad.bottomRight.position = kiln::Vec3(0, 0, 0);
        _quad.topLeft.position = kiln::Vec3(0, 0, 0);
        _quad.topRight.position = kiln::Vec3(0, 0, 0);
    } else {
        const kiln::Mat4& m = getNodeToParentTransform();
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        const float z = Node::getPositionZ();
        // Only the 2D part of the matrix is used, and z is the node's own z. For example, a
        // translation of (10,5) with a 4×2 rect at offset 0 gives corners (10,5), (14,5), (10,7)
        // and (14,7).
        auto corner = [&m, z](float x, float y) {
            return kiln::Vec3(x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13], z);
        };
        _quad.bottomLeft.position = corner(x1, y1);
        _quad.bottomRight.position = corner(x2, y1);
        _quad.topLeft.position = corner(x1, y2);
        _quad.topRight.position = corner(x2, y2);
    }
    // In a sprite batch the skin owns one slot of the atlas: it rewrites
    // that slot, never appending a new quad each frame.
    kiln::TextureAtlas* atlas = getTextureAtlas();
    const ssize_t index = getAtlasIndex();
    if (atlas && index >= 0 && index < atlas->getTotalQuads()) {
        atlas->updateQuad(&_quad, index);
    }
}

// The bone's own node is not in the chain, since the skin's transform already includes the bone.
kiln::Mat4 Skin::getNodeToWorldTransform() const {
    if (!_bone || !_bone->getArmature()) {
        return Sprite::getNodeToWorldTransform();
    }
    return kiln::TransformConcat(_bone->getArmature()->getNodeToWorldTransform(),
                                 getNodeToParentTransform());
}

// The translation is replaced by where the anchor point lands under the skin's transform.
kiln::Mat4 Skin::getNodeToWorldTransformAR() const {
    kiln::Mat4 displayTransform = getNodeToParentTransform();
    const kiln::Vec2 anchor = kiln::PointApplyTransform(_anchorPointInPoints, displayTransform);
    displayTransform.m[12] = anchor.x;
    displayTransform.m[13] = anchor.y;
    if (!_bone || !_bone->getArmature()) {
        return displayTransform;
    }
    return kiln::TransformConcat(_bone->getArmature()->getNodeToWorldTransform(), displayTransform);
}

void Skin::draw(kiln::Renderer* renderer, const kiln::Mat4& /*transform*/, uint32_t /*flags*/) {
    if (!_texture || !getGLProgramState() || !renderer) {
        return;
    }
    const kiln::Mat4& mv =
        kiln::RenderServices::get()->getMatrix(kiln::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, &_quad, 1, mv);
    renderer->addCommand(&_quadCommand);
}

// _armature changes only when the new bone has an armature, so a null bone keeps the previous
// pointer.
void Skin::setBone(Bone* bone) {
    _bone = bone;
    if (_bone && _bone->getArmature()) {
        _armature = _bone->getArmature();
    }
}

} // namespace kilnstudio
