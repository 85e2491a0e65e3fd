/*
 * Builds and refreshes the nodes that bones draw. The `add*` functions make a fresh record of the
 * matching type that copies the given one, attach it to the decorative display, then call the
 * matching `create*`. The `create*` functions build the node from the record already attached: a
 * skin, a nested armature or a particle system. `updateDisplay` runs per tick on the bone's
 * current node and, when the bone is dirty, moves the collision contours to match.
 */
#include "editor-support/studio/armature/DisplayFactory.h"

#include "core/AffineTransform.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/DecorativeDisplay.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/Skin.h"
#include "editor-support/studio/armature/TransformHelp.h"
#include "particles/ParticleSystemQuad.h"

namespace kilnstudio {

// `displayData` must be non-null because its type is read directly. An unknown type leaves the
// decorative display untouched.
void DisplayFactory::addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData) {
    switch (displayData->displayType) {
    case CS_DISPLAY_SPRITE: addSpriteDisplay(bone, decoDisplay, displayData); break;
    case CS_DISPLAY_ARMATURE: addArmatureDisplay(bone, decoDisplay, displayData); break;
    case CS_DISPLAY_PARTICLE: addParticleDisplay(bone, decoDisplay, displayData); break;
    default: break;
    }
}

void DisplayFactory::createDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    DisplayData* data = decoDisplay->getDisplayData();
    // A display without a record falls through to the default case and builds nothing.
    switch (data ? data->displayType : CS_DISPLAY_MAX) {
    case CS_DISPLAY_SPRITE: createSpriteDisplay(bone, decoDisplay); break;
    case CS_DISPLAY_ARMATURE: createArmatureDisplay(bone, decoDisplay); break;
    case CS_DISPLAY_PARTICLE: createParticleDisplay(bone, decoDisplay); break;
    default: break;
    }
}

// Particles and nested armatures advance on every call, while skins and colliders are refreshed
// only when `dirty` is set.
void DisplayFactory::updateDisplay(Bone* bone, float dt, bool dirty) {
    kiln::Node* display = bone->getDisplayRenderNode();
    if (!display) {
        return;
    }
    switch (bone->getDisplayRenderNodeType()) {
    case CS_DISPLAY_SPRITE:
        if (dirty) {
            if (auto* skin = dynamic_cast<Skin*>(display)) {
                skin->updateArmatureTransform();
            }
        }
        break;
    case CS_DISPLAY_PARTICLE:
        if (auto* particles = dynamic_cast<kiln::ParticleSystemQuad*>(display)) {
            updateParticleDisplay(bone, particles, dt);
        }
        break;
    case CS_DISPLAY_ARMATURE:
        if (auto* armature = dynamic_cast<Armature*>(display)) {
            armature->sortAllChildren();
            armature->update(dt);
        }
        break;
    // Any other display type follows the bone through an additional transform.
    default: {
        kiln::Mat4 transform = bone->getNodeToArmatureTransform();
        display->setAdditionalTransform(&transform);
        break;
    }
    }

    if (!dirty) {
        return;
    }
    DecorativeDisplay* decoDisplay = bone->getDisplayManager()->getCurrentDecorativeDisplay();
    ColliderDetector* detector = decoDisplay ? decoDisplay->getColliderDetector() : nullptr;
    if (!detector || !bone->getArmature()) {
        return;
    }
    // Contours are placed at the display's anchor and expressed in the
    // space of the armature's parent.
    kiln::Mat4 displayTransform = display->getNodeToParentTransform();
    // m[12] and m[13] are the translation of the 4x4 matrix. Replacing them with the transformed
    // anchor point moves the contours' origin from the node origin to the anchor.
    const kiln::Vec2 anchor =
        kiln::PointApplyTransform(display->getAnchorPointInPoints(), displayTransform);
    displayTransform.m[12] = anchor.x;
    displayTransform.m[13] = anchor.y;
    detector->updateTransform(
        kiln::TransformConcat(bone->getArmature()->getNodeToParentTransform(), displayTransform));
}

void DisplayFactory::addSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay,
                                      DisplayData* displayData) {
    // `copy` takes the name and type. If the source is a sprite record, it also takes `skinData`.
    SpriteDisplayData* spriteData = SpriteDisplayData::create();
    spriteData->copy(displayData);
    decoDisplay->setDisplayData(spriteData);
    createSpriteDisplay(bone, decoDisplay);
}

void DisplayFactory::createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    auto* displayData = dynamic_cast<SpriteDisplayData*>(decoDisplay->getDisplayData());
    if (!displayData) {
        return;
    }
    const std::string textureName = DisplayData::changeDisplayToTexture(displayData->displayName);
    // The texture name drops the extension and ".png" is appended again, so "arm.png" and "arm"
    // both look up "arm.png". An empty name gives a skin with no frame.
    Skin* skin = textureName.empty() ? Skin::create() : Skin::createWithSpriteFrameName(textureName + ".png");
    // This runs before the null check, so a failed lookup still replaces any earlier display with
    // null.
    decoDisplay->setDisplay(skin);
    if (!skin) {
        return;
    }
    skin->setBone(bone);
    initSpriteDisplay(bone, decoDisplay, displayData->displayName, skin);

    Armature* armature = bone->getArmature();
    if (armature) {
        ArmatureData* armatureData = armature->getArmatureData();
        // Records at `VERSION_COMBINED` or later use the transform stored in the display record.
        // Older data falls back to the bone's own transform. Without an armature, no skin data is
        // set.
        if (armatureData && armatureData->dataVersion >= VERSION_COMBINED) {
            skin->setSkinData(displayData->skinData);
        } else {
            skin->setSkinData(*bone->getBoneData());
        }
    }
}

void DisplayFactory::initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay,
                                       const std::string& displayName, Skin* skin) {
    const std::string textureName = DisplayData::changeDisplayToTexture(displayName);
    // The texture lookup uses the name without its extension. If no texture is found, the skin
    // keeps its default anchor and no collider is made.
    TextureData* textureData = ArmatureDataManager::getInstance()->getTextureData(textureName);
    if (!textureData) {
        return;
    }
    skin->setAnchorPoint(kiln::Vec2(textureData->pivotX, textureData->pivotY));
    // A collider is attached only when the texture has contours, so displays without contours keep
    // whatever detector they already had.
    if (!textureData->contours.empty()) {
        ColliderDetector* detector = ColliderDetector::create(bone);
        detector->addContourDataList(textureData->contours);
        decoDisplay->setColliderDetector(detector);
    }
}

void DisplayFactory::addArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay,
                                        DisplayData* displayData) {
    ArmatureDisplayData* armatureData = ArmatureDisplayData::create();
    armatureData->copy(displayData);
    decoDisplay->setDisplayData(armatureData);
    createArmatureDisplay(bone, decoDisplay);
}

// The display must already carry a record, because its name is read without a check.
void DisplayFactory::createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    DisplayData* displayData = decoDisplay->getDisplayData();
    decoDisplay->setDisplay(Armature::create(displayData->displayName, bone));
}

void DisplayFactory::addParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay,
                                        DisplayData* displayData) {
    ParticleDisplayData* particleData = ParticleDisplayData::create();
    particleData->copy(displayData);
    decoDisplay->setDisplayData(particleData);
    createParticleDisplay(bone, decoDisplay);
}

void DisplayFactory::createParticleDisplay(Bone* /*bone*/, DecorativeDisplay* decoDisplay) {
    DisplayData* displayData = decoDisplay->getDisplayData();
    // A null result still goes to `setDisplay`, which clears the previous node.
    kiln::ParticleSystemQuad* system = kiln::ParticleSystemQuad::create(displayData->displayName);
    if (system) {
        // The bone positions, advances and draws it; it is no child node
        // and keeps no parent pointer that could outlive the armature.
        system->removeFromParent();
        system->cleanup();
    }
    decoDisplay->setDisplay(system);
}

void DisplayFactory::updateParticleDisplay(Bone* bone, kiln::ParticleSystemQuad* particleSystem,
                                           float dt) {
    // Only position and scale are taken from the bone's transform. Skew and rotation are not
    // applied to the particle system.
    BaseData node;
    TransformHelp::matrixToNode(bone->getNodeToArmatureTransform(), node);
    particleSystem->setPosition(node.x, node.y);
    particleSystem->setScaleX(node.scaleX);
    particleSystem->setScaleY(node.scaleY);
    particleSystem->update(dt);
}

} // namespace kilnstudio
