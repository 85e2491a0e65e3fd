/*
 * Loads skeleton and texture-atlas XML through the engine's file utilities into a lazily created
 * singleton factory. It also supplies the engine-specific pieces the base factory builds armatures
 * from: an armature with a container node and an owned event dispatcher, engine slots, and sprites
 * cut from atlas textures. Each load looks the name up among registered data first and registers
 * what it parses. An atlas gets its image path resolved against the atlas file, and its texture is
 * reloaded both when it is loaded and when it is found again. The buildArmatureNode calls wrap a
 * built armature into a scene node.
 */
#include "editor-support/dragonbones/renderer/DBCCFactory.h"

#include <tinyxml2.h>

#include "core/Log.h"
#include "director/Director.h"
#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/core/ObjectLifetime.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "editor-support/dragonbones/core/TextureAtlasData.h"
#include "editor-support/dragonbones/parsers/XMLDataParser.h"
#include "editor-support/dragonbones/renderer/DBCCArmature.h"
#include "editor-support/dragonbones/renderer/DBCCArmatureNode.h"
#include "editor-support/dragonbones/renderer/DBCCEventDispatcher.h"
#include "editor-support/dragonbones/renderer/DBCCSlot.h"
#include "editor-support/dragonbones/renderer/DBCCTextureAtlas.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "scene/EventDispatcher.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

namespace dragonBones {

namespace {
// Set by getInstance, and cleared by destroyInstance and by the destructor of the instance it
// points at.
DBCCFactory* s_instance = nullptr;

float contentScaleFactor() {
    kiln::Director* director = kiln::Director::peekInstance();
    // Falls back to 1 before any director exists, so parsing and sprite frames then use unscaled
    // values.
    return director ? director->getContentScaleFactor() : 1.f;
}

// Parses a whole file; null (and a log line) when it cannot be read or
// parsed, or has no root element.
bool loadDocument(const std::string& path, tinyxml2::XMLDocument& document) {
    kiln::Data bytes = kiln::FileUtils::getInstance()->getDataFromFile(path);
    // An empty file is treated like an unreadable one.
    if (bytes.isNull() || bytes.getSize() == 0) {
        kiln::log("DBCCFactory: cannot read \"%s\"", path.c_str());
        return false;
    }
    // The explicit size is passed, so the buffer need not end in a zero byte.
    tinyxml2::XMLError error =
        document.Parse(reinterpret_cast<const char*>(bytes.getBytes()), static_cast<size_t>(bytes.getSize()));
    if (error != tinyxml2::XML_SUCCESS) {
        kiln::log("DBCCFactory: \"%s\" is not well-formed XML: %s", path.c_str(), document.ErrorStr());
        return false;
    }
    if (!document.RootElement()) {
        kiln::log("DBCCFactory: \"%s\" has no root element", path.c_str());
        return false;
    }
    return true;
}

} // namespace

DBCCFactory* DBCCFactory::getInstance() {
    if (!s_instance) {
        s_instance = new DBCCFactory();
    }
    return s_instance;
}

void DBCCFactory::destroyInstance() {
    DBCCFactory* instance = s_instance;
    // Cleared before the delete; a later getInstance makes a fresh factory.
    s_instance = nullptr;
    delete instance;
}

DBCCFactory::~DBCCFactory() {
    // Also covers an instance that is deleted directly rather than through destroyInstance.
    if (s_instance == this) {
        s_instance = nullptr;
    }
    objectGone(this);
}

DBCCArmature* DBCCFactory::buildArmature(const std::string& armatureName) {
    // generateArmature below makes DBCCArmature objects, and this static_cast relies on that.
    return static_cast<DBCCArmature*>(BaseFactory::buildArmature(armatureName));
}

DBCCArmature* DBCCFactory::buildArmature(const std::string& armatureName, const std::string& dragonBonesDataName) {
    return static_cast<DBCCArmature*>(BaseFactory::buildArmature(armatureName, dragonBonesDataName));
}

DBCCArmature* DBCCFactory::buildArmature(const std::string& armatureName, const std::string& skinName,
                                         const std::string& animationName, const std::string& dragonBonesDataName,
                                         const std::string& textureAtlasName) {
    return static_cast<DBCCArmature*>(
        BaseFactory::buildArmature(armatureName, skinName, animationName, dragonBonesDataName, textureAtlasName));
}

DBCCArmatureNode* DBCCFactory::buildArmatureNode(const std::string& armatureName) {
    DBCCArmature* armature = buildArmature(armatureName);
    // No node is made when the armature cannot be built.
    return armature ? DBCCArmatureNode::create(armature) : nullptr;
}

DBCCArmatureNode* DBCCFactory::buildArmatureNode(const std::string& armatureName,
                                                 const std::string& dragonBonesDataName) {
    DBCCArmature* armature = buildArmature(armatureName, dragonBonesDataName);
    return armature ? DBCCArmatureNode::create(armature) : nullptr;
}

DBCCArmatureNode* DBCCFactory::buildArmatureNode(const std::string& armatureName, const std::string& skinName,
                                                 const std::string& animationName,
                                                 const std::string& dragonBonesDataName,
                                                 const std::string& textureAtlasName) {
    DBCCArmature* armature = buildArmature(armatureName, skinName, animationName, dragonBonesDataName, textureAtlasName);
    return armature ? DBCCArmatureNode::create(armature) : nullptr;
}

DragonBonesData* DBCCFactory::loadDragonBonesData(const std::string& dragonBonesFilePath, const std::string& name) {
    if (DragonBonesData* existing = getDragonBonesData(name)) {
        return existing;
    }
    // Entities are processed and whitespace is preserved while parsing.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!loadDocument(dragonBonesFilePath, document)) {
        return nullptr;
    }
    XMLDataParser parser;
    DragonBonesData* data = parser.parseDragonBonesData(document.RootElement(), contentScaleFactor());
    addDragonBonesData(data, name);
    return data;
}

ITextureAtlas* DBCCFactory::loadTextureAtlas(const std::string& textureAtlasFile, const std::string& name) {
    if (ITextureAtlas* existing = getTextureAtlas(name)) {
        // A cached atlas still has its texture reloaded. With an empty name, the atlas data's own
        // name is the refresh key.
        refreshTextureAtlasTexture(name.empty() && existing->textureAtlasData ? existing->textureAtlasData->name
                                                                              : name);
        return existing;
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!loadDocument(textureAtlasFile, document)) {
        return nullptr;
    }
    XMLDataParser parser;
    TextureAtlasData* data = parser.parseTextureAtlasData(document.RootElement(), contentScaleFactor());
    if (!data->imagePath.empty()) {
        // Relative to the atlas's folder, and kept inside the resource folders.
        data->imagePath = kiln::FileUtils::getInstance()->resolveReferencedName(data->imagePath, textureAtlasFile);
        // An empty result means the path could not be resolved. The parsed data is freed and
        // nothing is registered.
        if (data->imagePath.empty()) {
            delete data;
            return nullptr;
        }
    }
    auto* atlas = new DBCCTextureAtlas(data);
    // The refresh key is the given name, or the atlas data's name when none was given.
    std::string key = name.empty() ? data->name : name;
    addTextureAtlas(atlas, name);
    refreshTextureAtlasTexture(key);
    return atlas;
}

void DBCCFactory::refreshTextureAtlasTexture(const std::string& name) {
    // Every entry whose key equals the name is reloaded; an unknown name reloads nothing.
    for (const auto& entry : _textureAtlasMap) {
        if (entry.first == name) {
            entry.second->reloadTexture();
        }
    }
}

void DBCCFactory::refreshAllTextureAtlasTexture() {
    for (const auto& entry : _textureAtlasMap) {
        entry.second->reloadTexture();
    }
}

bool DBCCFactory::hasDragonBones(const std::string& skeletonName, const std::string& armatureName,
                                 const std::string& animationName) {
    DragonBonesData* data = getDragonBonesData(skeletonName);
    if (!data) {
        return false;
    }
    // An empty armature name only asks whether the skeleton is registered. An empty animation name
    // skips the animation check.
    if (armatureName.empty()) {
        return true;
    }
    ArmatureData* armatureData = data->getArmatureData(armatureName);
    if (!armatureData) {
        return false;
    }
    if (!animationName.empty()) {
        return armatureData->getAnimationData(animationName) != nullptr;
    }
    return true;
}

Armature* DBCCFactory::generateArmature(ArmatureData* armatureData) const {
    auto* animation = new Animation();
    kiln::Node* container = kiln::Node::create();
    // Colour and opacity set on the container cascade to the slot displays added under it.
    container->setCascadeColorEnabled(true);
    container->setCascadeOpacityEnabled(true);
    // The armature holds the container; it releases it when disposed.
    container->retain();
    auto* dispatcher = new DBCCEventDispatcher();
    // The event bridge owns this engine dispatcher and releases it on dispose.
    dispatcher->eventDispatcher = new kiln::EventDispatcher();
    dispatcher->eventDispatcher->setEnabled(true);
    return new DBCCArmature(armatureData, animation, dispatcher, container);
}

Slot* DBCCFactory::generateSlot(SlotData* slotData) const { return new DBCCSlot(slotData); }

void* DBCCFactory::generateDisplay(const ITextureAtlas* textureAtlas, const TextureData* textureData,
                                   const DisplayData* displayData) const {
    if (!textureAtlas || !textureData) {
        return nullptr;
    }
    // getTexture is not const, hence the cast.
    auto* atlas = const_cast<ITextureAtlas*>(textureAtlas);
    auto* texture = static_cast<kiln::Texture2D*>(atlas->getTexture());
    if (!texture) {
        return nullptr;
    }
    const Rectangle& region = textureData->region;
    // For a rotated region, width and height swap: a region 40 wide and 60 tall gives a rect 60
    // wide and 40 tall.
    float width = textureData->rotated ? region.height : region.width;
    float height = textureData->rotated ? region.width : region.height;
    kiln::Rect rect(region.x, region.y, width, height);
    // Without a trim frame, the untrimmed size is the rect's own size.
    kiln::Size untrimmed(width, height);

    kiln::Sprite* sprite = nullptr;
    if (const Rectangle* frame = textureData->frame) {
        untrimmed = kiln::Size(frame->width, frame->height);
        // This is the trimmed rect's offset inside the untrimmed frame, with the y part signed
        // opposite to x. For example, width 60 and a frame 100 wide at x -20 give an x offset of
        // (60 - 100) / 2 + 20 = 0.
        kiln::Vec2 offset((width - frame->width) / 2 - frame->x, frame->y + (frame->height - height) / 2);
        // The frame takes pixels: points × the content scale factor.
        float scale = contentScaleFactor();
        // With scale 2, rect (10, 20, 30, 40) becomes (20, 40, 60, 80).
        kiln::Rect rectInPixels(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                                rect.size.height * scale);
        kiln::SpriteFrame* spriteFrame = kiln::SpriteFrame::createWithTexture(
            texture, rectInPixels, textureData->rotated, offset * scale, untrimmed * scale);
        sprite = spriteFrame ? kiln::Sprite::createWithSpriteFrame(spriteFrame) : nullptr;
    } else {
        // An untrimmed image takes the rect in points directly.
        sprite = kiln::Sprite::createWithTexture(texture, rect, textureData->rotated);
    }
    if (!sprite) {
        return nullptr;
    }
    sprite->setCascadeColorEnabled(true);
    sprite->setCascadeOpacityEnabled(true);
    // The slot's display list owns this reference.
    sprite->retain();

    // The anchor is the pivot over the untrimmed size, with y measured from the top: pivot (50,
    // 20) on 100×80 gives (0.5, 0.75). A zero size yields anchor 0 or 1 instead of dividing by
    // zero.
    Point pivot = displayData ? displayData->pivot : Point();
    float anchorX = untrimmed.width != 0 ? pivot.x / untrimmed.width : 0.f;
    float anchorY = untrimmed.height != 0 ? 1 - pivot.y / untrimmed.height : 1.f;
    sprite->setAnchorPoint(kiln::Vec2(anchorX, anchorY));
    // The content size is the untrimmed one, so the anchor fraction refers to the full frame.
    sprite->setContentSize(untrimmed);
    return sprite;
}

} // namespace dragonBones
