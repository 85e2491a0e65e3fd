/*
 * A skeletal node that builds its bones from data held by ArmatureDataManager, animates them with
 * an ArmatureAnimation and draws their displays itself. init finds the named data, creates each
 * bone with its parents first and poses it from the first frame of the first movement. Every bone
 * is registered by name in _boneDic and added as a direct node child, while the bone hierarchy
 * lives in the bones and _topBoneList. Each update runs the animation, then the top bones; visit
 * draws the children in z order.
 */
#include "editor-support/studio/armature/Armature.h"

#include <new>
#include <vector>

#include "core/AffineTransform.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/ScriptEngineManager.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/Skin.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/DrawPrimitives.h"

namespace kilnstudio {

namespace {

const char kNewArmatureName[] = "new_armature";

} // namespace

// Each create runs the matching init on a newly made armature through createAutoreleased.
Armature* Armature::create() {
    return kiln::createAutoreleased(new (std::nothrow) Armature(), [&](Armature* armature) {
        return armature->init();
    });
}

Armature* Armature::create(const std::string& name) {
    return kiln::createAutoreleased(new (std::nothrow) Armature(), [&](Armature* armature) {
        return armature->init(name);
    });
}

Armature* Armature::create(const std::string& name, Bone* parentBone) {
    return kiln::createAutoreleased(new (std::nothrow) Armature(), [&](Armature* armature) {
        return armature->init(name, parentBone);
    });
}

Armature::Armature() = default;

// Bones are detached before the dictionary and list drop them, so a bone that outlives them sees
// no armature.
Armature::~Armature() {
    // Bones a script still holds must not reach back into a dead armature.
    for (const auto& entry : _boneDic) {
        entry.second->setArmature(nullptr);
    }
    _boneDic.clear();
    _topBoneList.clear();
    KILN_SAFE_RELEASE_NULL(_animation);
    KILN_SAFE_RELEASE_NULL(_armatureData);
}

bool Armature::init() { return init(""); }

// Walks outward through the enclosing armatures, from a bone to its armature and then to that
// armature's parent bone. An empty name never counts as a self-match.
bool Armature::init(const std::string& name, Bone* parentBone) {
    // An armature shown inside itself would nest without end.
    int depth = 0;
    for (Bone* bone = parentBone; bone; bone = bone->getArmature() ? bone->getArmature()->getParentBone() : nullptr) {
        Armature* outer = bone->getArmature();
        if (outer && !name.empty() && outer->getName() == name) {
            kiln::log("Armature: '%s' is shown inside itself; the nested copy is not made", name.c_str());
            return false;
        }
        if (++depth > kMaxNestingDepth) {
            kiln::log("Armature: '%s' is nested more than %d armatures deep", name.c_str(), kMaxNestingDepth);
            return false;
        }
    }
    _parentBone = parentBone;
    return init(name);
}

// Re-initialising is allowed: children, animation and bones from an earlier init are dropped
// first.
bool Armature::init(const std::string& name) {
    if (!Node::init()) {
        return false;
    }
    removeAllChildren();
    KILN_SAFE_RELEASE_NULL(_animation);
    _animation = new ArmatureAnimation();
    _animation->init(this);

    for (const auto& entry : _boneDic) {
        entry.second->setArmature(nullptr);
    }
    _boneDic.clear();
    _topBoneList.clear();
    _blendFunc = kiln::BlendFunc::ALPHA_PREMULTIPLIED;
    setName(name);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    // A named armature must already be loaded in the manager; missing animation data is only
    // logged.
    if (!name.empty()) {
        ArmatureData* armatureData = manager->getArmatureData(name);
        if (!armatureData) {
            kiln::log("Armature: no armature named '%s' is loaded", name.c_str());
            setArmatureData(nullptr);
            return false;
        }
        AnimationData* animationData = manager->getAnimationData(name);
        if (!animationData) {
            kiln::log("Armature: '%s' has no movements loaded; it keeps its rest pose", name.c_str());
        }
        _animation->setAnimationData(animationData);
        setArmatureData(armatureData);

        MovementData* firstMovement = nullptr;
        if (animationData && !animationData->movementOrder.empty()) {
            firstMovement = animationData->getMovement(animationData->movementOrder.front());
        }
        // Bones are made in the key order of the bone map; createBone builds any parent first, so
        // record order does not matter.
        for (const std::string& boneName : armatureData->bones.keys()) {
            Bone* bone = createBone(boneName);
            if (!bone || !firstMovement) {
                continue;
            }
            // The first key frame of the first movement is the initial pose.
            MovementBoneData* movBoneData = firstMovement->getMovementBoneData(bone->getName());
            if (movBoneData && !movBoneData->frames.empty()) {
                FrameData* frameData = movBoneData->getFrameData(0);
                bone->getTweenData()->copy(frameData);
                bone->changeDisplayWithIndex(frameData->displayIndex, false);
            }
        }
        // update(0) applies the copied pose before updateOffsetPoint measures the bones' bounds.
        update(0);
        updateOffsetPoint();
    } else {
        // An unnamed armature gets blank data registered in the manager under new_armature.
        setName(kNewArmatureName);
        ArmatureData* armatureData = ArmatureData::create();
        armatureData->name = kNewArmatureName;
        AnimationData* animationData = AnimationData::create();
        animationData->name = kNewArmatureName;
        manager->addArmatureData(kNewArmatureName, armatureData);
        manager->addAnimationData(kNewArmatureName, animationData);
        setArmatureData(armatureData);
        _animation->setAnimationData(animationData);
    }

    setGLProgramState(kiln::GLProgramState::getOrCreateWithGLProgramName(
        kiln::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

void Armature::setArmatureData(ArmatureData* armatureData) {
    if (_armatureData != armatureData) {
        KILN_SAFE_RETAIN(armatureData);
        KILN_SAFE_RELEASE(_armatureData);
        _armatureData = armatureData;
    }
}

// An existing bone of that name is returned, so each name is built once; a name without a bone
// record gives null and a log line.
Bone* Armature::createBone(const std::string& boneName, int depth) {
    if (Bone* existing = _boneDic.at(boneName)) {
        return existing;
    }
    BoneData* boneData = _armatureData ? _armatureData->getBoneData(boneName) : nullptr;
    if (!boneData) {
        kiln::log("Armature: '%s' has no bone named '%s'", getName().c_str(), boneName.c_str());
        return nullptr;
    }
    std::string parentName = boneData->parentName;
    // Example: bones A (parent B) and B (parent A) in a two-bone list, with the first call at
    // depth 0. A recurses to B at 1, then A at 2, then B at 3, which exceeds 2 and becomes a top
    // bone. A is then made under B, and the calls at depths 1 and 0 find B and A already made.
    if (!parentName.empty()) {
        // Parents first, whatever the record order; a parent loop in the
        // data ends at the depth of the whole bone list.
        if (depth > _armatureData->bones.size()) {
            kiln::log("Armature: the bones of '%s' form a parent loop at '%s'", getName().c_str(),
                      boneName.c_str());
            parentName.clear();
        } else {
            createBone(parentName, depth + 1);
            // The recursion through a parent loop may already have made this bone; returning it
            // keeps a second copy out of the armature.
            if (Bone* made = _boneDic.at(boneName)) {
                return made;
            }
        }
    }
    Bone* bone = Bone::create(boneName);
    addBone(bone, parentName);
    bone->setBoneData(boneData);
    bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
    return bone;
}

bool Armature::isAncestorOrSelf(Bone* candidate, Bone* bone) const {
    for (Bone* b = bone; b; b = b->getParentBone()) {
        if (b == candidate) {
            return true;
        }
    }
    return false;
}

// A missing parent, or one that would close a loop, leaves the bone at the top level. Every bone
// also becomes a direct node child of the armature, named after it.
void Armature::addBone(Bone* bone, const std::string& parentName) {
    if (!bone) {
        return;
    }
    Bone* parent = parentName.empty() ? nullptr : _boneDic.at(parentName);
    if (parent && !isAncestorOrSelf(bone, parent)) {
        parent->addChildBone(bone);
    } else {
        _topBoneList.pushBack(bone);
    }
    bone->setArmature(this);
    _boneDic.insert(bone->getName(), bone);
    addChild(bone, bone->getLocalZOrder(), bone->getName());
}

// The retain keeps the bone alive while it leaves its parent, the top list, the dictionary and the
// node children. The dictionary entry is erased only when it maps to this very bone.
void Armature::removeBone(Bone* bone, bool recursion) {
    if (!bone) {
        return;
    }
    bone->retain();
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    _topBoneList.eraseObject(bone);
    if (_boneDic.at(bone->getName()) == bone) {
        _boneDic.erase(bone->getName());
    }
    removeChild(bone, true);
    bone->release();
}

Bone* Armature::getBone(const std::string& name) const { return _boneDic.at(name); }

// Moves the bone within the bone hierarchy only; it stays a direct node child. A parent at or
// below the bone is refused with a log line.
void Armature::changeBoneParent(Bone* bone, const std::string& parentName) {
    if (!bone) {
        return;
    }
    Bone* parent = parentName.empty() ? nullptr : _boneDic.at(parentName);
    if (parent && isAncestorOrSelf(bone, parent)) {
        kiln::log("Armature: '%s' cannot become a child of its own descendant '%s'",
                  bone->getName().c_str(), parentName.c_str());
        return;
    }
    bone->retain();
    if (Bone* oldParent = bone->getParentBone()) {
        oldParent->getChildren().eraseObject(bone);
        bone->setParentBone(nullptr);
    }
    if (parent) {
        parent->addChildBone(bone);
        _topBoneList.eraseObject(bone);
    } else if (!_topBoneList.contains(bone)) {
        _topBoneList.pushBack(bone);
    }
    bone->release();
}

// Searched from last to first after sorting, so the bone drawn on top wins where displays overlap.
Bone* Armature::getBoneAtPoint(float x, float y) {
    sortAllChildren();
    for (ssize_t i = _children.size() - 1; i >= 0; --i) {
        auto* bone = dynamic_cast<Bone*>(_children.at(i));
        if (bone && bone->getDisplayManager()->containPoint(x, y)) {
            return bone;
        }
    }
    return nullptr;
}

// Bones are re-attached as well, so each sees the armature under its new parent.
void Armature::setParentBone(Bone* parentBone) {
    _parentBone = parentBone;
    for (const auto& entry : _boneDic) {
        entry.second->setArmature(this);
        // Placed under a new parent bone: recomputed at the next update even
        // when nothing moves.
        entry.second->setTransformDirty(true);
    }
}

// Notes that the node transform was dirty before the base class computes it, so the bones can tell
// during the frame; update clears the mark.
const kiln::Mat4& Armature::getNodeToParentTransform() const {
    if (_transformDirty) {
        _armatureTransformDirty = true;
    }
    return Node::getNodeToParentTransform();
}

// Example: bounds at origin (-50, -20) with size 100 by 80 give an offset of (50, 20) and an
// anchor of (0.5, 0.25). A zero width or height leaves the anchor unchanged.
void Armature::updateOffsetPoint() {
    const kiln::Rect rect = getBoundingBox();
    setContentSize(rect.size);
    _offsetPoint = kiln::Vec2(-rect.origin.x, -rect.origin.y);
    if (rect.size.width != 0 && rect.size.height != 0) {
        setAnchorPoint(kiln::Vec2(_offsetPoint.x / rect.size.width, _offsetPoint.y / rect.size.height));
    }
}

// The anchor in points is shifted back by the offset. With the example above, anchor (0.5, 0.25)
// on 100 by 80 gives (0, 0), while the real anchor in points is (50, 20).
void Armature::setAnchorPoint(const kiln::Vec2& point) {
    if (point.equals(_anchorPoint)) {
        return;
    }
    _anchorPoint = point;
    _anchorPointInPoints = kiln::Vec2(_contentSize.width * point.x - _offsetPoint.x,
                                      _contentSize.height * point.y - _offsetPoint.y);
    _realAnchorPointInPoints = kiln::Vec2(_contentSize.width * point.x, _contentSize.height * point.y);
    markTransformDirty();
}

void Armature::setAnimation(ArmatureAnimation* animation) {
    if (animation == _animation) {
        return;
    }
    KILN_SAFE_RETAIN(animation);
    KILN_SAFE_RELEASE(_animation);
    _animation = animation;
}

// The animation advances first so the bones read its new frame; only top bones are updated from
// here.
void Armature::update(float dt) {
    if (_animation) {
        _animation->update(dt);
    }
    for (ssize_t i = 0; i < _topBoneList.size(); ++i) {
        _topBoneList.at(i)->update(dt);
    }
    _armatureTransformDirty = false;
}

// Non-bone children and displays of other kinds are visited normally, and bones without a display
// node are skipped. Nested armatures are drawn straight through draw with this transform.
void Armature::draw(kiln::Renderer* renderer, const kiln::Mat4& transform, uint32_t flags) {
    for (ssize_t i = 0; i < _children.size(); ++i) {
        kiln::Node* child = _children.at(i);
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone) {
            child->visit(renderer, transform, flags);
            continue;
        }
        kiln::Node* node = bone->getDisplayRenderNode();
        if (!node) {
            continue;
        }
        switch (bone->getDisplayRenderNodeType()) {
        case CS_DISPLAY_SPRITE: {
            auto* skin = dynamic_cast<Skin*>(node);
            if (!skin) {
                node->visit(renderer, transform, flags);
                break;
            }
            skin->updateTransform();
            // A bone's own non-default blend wins. Otherwise, with the armature at its default, a
            // texture without premultiplied alpha gets the non-premultiplied blend. In all other
            // cases the armature's blend is used.
            const kiln::BlendFunc& boneBlend = bone->getBlendFunc();
            if (boneBlend != kiln::BlendFunc::ALPHA_PREMULTIPLIED) {
                skin->setBlendFunc(boneBlend);
            } else if (_blendFunc == kiln::BlendFunc::ALPHA_PREMULTIPLIED && skin->getTexture() &&
                       !skin->getTexture()->hasPremultipliedAlpha()) {
                skin->setBlendFunc(kiln::BlendFunc::ALPHA_NON_PREMULTIPLIED);
            } else {
                skin->setBlendFunc(_blendFunc);
            }
            skin->draw(renderer, transform, flags);
            break;
        }
        case CS_DISPLAY_ARMATURE:
            static_cast<Armature*>(node)->draw(renderer, transform, flags);
            break;
        default:
            node->visit(renderer, transform, flags);
            break;
        }
    }
}

// The model-view matrix is pushed and loaded with this node's transform for drawing, then popped,
// leaving the stack as it was.
void Armature::visit(kiln::Renderer* renderer, const kiln::Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !isVisitableByVisitingCamera()) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    kiln::RenderServices* director = kiln::RenderServices::get();
    director->pushMatrix(kiln::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(kiln::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    sortAllChildren();
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(kiln::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// A script handler that takes the enter event replaces both the base onEnter and the update
// scheduling.
void Armature::onEnter() {
    if (_scriptType == kiln::kScriptTypeJavascript &&
        kiln::ScriptEngineManager::sendNodeEventToJSExtended(this, kiln::kNodeOnEnter)) {
        return;
    }
    Node::onEnter();
    scheduleUpdate();
}

void Armature::onExit() {
    Node::onExit();
    unscheduleUpdate();
}

// Unions the non-zero display bounds of all bones in the armature's own space, then maps the
// result into the parent's space. With no visible bone, a zero rectangle is transformed.
kiln::Rect Armature::getBoundingBox() const {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    kiln::Rect boundingBox(0, 0, 0, 0);
    for (kiln::Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone) {
            continue;
        }
        const kiln::Rect r = bone->getDisplayManager()->getBoundingBox();
        if (r.equals(kiln::Rect::ZERO)) {
            continue;
        }
        if (first) {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        } else {
            minX = r.getMinX() < minX ? r.getMinX() : minX;
            minY = r.getMinY() < minY ? r.getMinY() : minY;
            maxX = r.getMaxX() > maxX ? r.getMaxX() : maxX;
            maxY = r.getMaxY() > maxY ? r.getMaxY() : maxY;
        }
        boundingBox.setRect(minX, minY, maxX - minX, maxY - minY);
    }
    return kiln::RectApplyTransform(boundingBox, getNodeToParentTransform());
}

// Draws each collider body of each bone as a closed polygon through its computed vertices.
void Armature::drawContour() {
    for (const auto& entry : _boneDic) {
        ColliderDetector* detector = entry.second->getColliderDetector();
        if (!detector) {
            continue;
        }
        for (ColliderBody* body : detector->getColliderBodyList()) {
            const std::vector<kiln::Vec2> vertices = body->getCalculatedVertexList();
            kiln::DrawPrimitives::drawPoly(vertices.data(), static_cast<unsigned int>(vertices.size()),
                                           true);
        }
    }
}

} // namespace kilnstudio
