/*
 * Reads one node's properties from a binary document and applies them to that node.
 * parseProperties reads each property's header and hands the type to parseOne. parseOne calls the
 * matching parsePropType* reader, which moves the reader past the value, and then calls the
 * onHandlePropType* handler only when the property applies and no read has failed. Some parsers
 * already set the node or record animation base values or script callbacks on the reader. The base
 * handlers set common node fields and keep unrecognized floats, ints, bools and strings in
 * _customProperties, which loadNode clears right after createNode. Nested documents are read by a
 * child CCBReader.
 */
#include "editor-support/builder/NodeLoader.h"

#include <cmath>
#include <memory>
#include <new>

#include "core/Log.h"
#include "editor-support/builder/CCBFile.h"
#include "editor-support/builder/CCBReader.h"
#include "platform/FileUtils.h"
#include "platform/LegacyArray.h"
#include "platform/LegacyString.h"
#include "renderer/RenderServices.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Animation.h"
#include "scene/AnimationCache.h"
#include "scene/Node.h"
#include "scene/SpriteFrame.h"

namespace kilnbuilder {

using PT = CCBReader::PropertyType;

// Converts a stored point into the container's coordinates by the corner or unit it is measured
// from. With a 480x320 container and point (10, 20), TOP_RIGHT gives (470, 300). PERCENT with (50,
// 25) gives (240, 80). The property name is ignored.
kiln::Vec2 getAbsolutePosition(const kiln::Vec2& point, int positionType, const kiln::Size& containerSize,
                               const std::string& /*propertyName*/) {
    float w = containerSize.width;
    float h = containerSize.height;
    // The int is cast straight to the enum, so a value that matches no case leaves the switch and
    // yields Vec2::ZERO.
    switch (static_cast<CCBReader::PositionType>(positionType)) {
    case CCBReader::PositionType::RELATIVE_BOTTOM_LEFT:
        return point;
    case CCBReader::PositionType::RELATIVE_TOP_LEFT:
        return kiln::Vec2(point.x, h - point.y);
    case CCBReader::PositionType::RELATIVE_TOP_RIGHT:
        return kiln::Vec2(w - point.x, h - point.y);
    case CCBReader::PositionType::RELATIVE_BOTTOM_RIGHT:
        return kiln::Vec2(w - point.x, point.y);
    case CCBReader::PositionType::PERCENT:
        // Whole points, cut toward zero (std::trunc: a value past the int
        // range from a damaged file stays a float instead of overflowing).
        return kiln::Vec2(std::trunc(w * point.x / 100.0f), std::trunc(h * point.y / 100.0f));
    // Both axes take the reader's resolution scale: with scale 2, (10, 20) becomes (20, 40).
    case CCBReader::PositionType::MULTIPLY_RESOLUTION: {
        float scale = CCBReader::getResolutionScale();
        return kiln::Vec2(point.x * scale, point.y * scale);
    }
    }
    return kiln::Vec2::ZERO;
}

// Only MULTIPLY_RESOLUTION changes the values. Any other scale type is written to the node as
// read, so 0.5 stays 0.5 unless the resolution scale applies.
void setRelativeScale(kiln::Node* node, float scaleX, float scaleY, int scaleType, const std::string& /*propertyName*/) {
    if (scaleType == static_cast<int>(CCBReader::ScaleType::MULTIPLY_RESOLUTION)) {
        float scale = CCBReader::getResolutionScale();
        scaleX *= scale;
        scaleY *= scale;
    }
    node->setScaleX(scaleX);
    node->setScaleY(scaleY);
}

// Allocates without throwing. When allocation fails, null comes back and autorelease is skipped.
// Callers must check for null.
NodeLoader* NodeLoader::loader() {
    auto* made = new (std::nothrow) NodeLoader();
    if (made != nullptr) {
        made->autorelease();
    }
    return made;
}

NodeLoader::~NodeLoader() = default;

// createNode is virtual, so a subclass picks the node class. Clearing afterwards keeps one node's
// leftover custom values out of the next node built by the same loader.
kiln::Node* NodeLoader::loadNode(kiln::Node* parent, CCBReader* reader) {
    kiln::Node* node = createNode(parent, reader);
    _customProperties.clear();
    return node;
}

// The base loader builds a plain Node. Loaders for other node kinds override this.
kiln::Node* NodeLoader::createNode(kiln::Node* /*parent*/, CCBReader* /*reader*/) { return kiln::Node::create(); }

// A null parent means the node is a document root, so the root container size held by the reader's
// animation manager is used instead.
kiln::Size NodeLoader::containerSize(kiln::Node* parent, CCBReader* reader) const {
    return parent != nullptr ? parent->getContentSize() : reader->getAnimationManager()->getRootContainerSize();
}

// Logs and otherwise ignores the property. Every base handler below that does not recognize a name
// ends here.
void NodeLoader::unexpected(const char* propertyName) { kiln::log("Unexpected property: '%s'!\n", propertyName); }

// Property list layout: two counts, then for each property an int type, a cached-string name, a
// platform byte and a value whose layout depends on the type.
void NodeLoader::parseProperties(kiln::Node* node, kiln::Node* parent, CCBReader* reader) {
    // Regular properties come first, then the extra ones. For a placeholder node, the extra ones
    // are matched against the nested root's name list.
    int regularCount = reader->readCount(3);
    int extraCount = reader->readCount(3);
    // Every property takes at least three bytes: its type, name and platform.
    if (reader->hasFailed() || static_cast<long>(regularCount) + extraCount > 0x7fffffff / 3) {
        return;
    }
    // Once the first extra property on a placeholder switches this to the nested root, it stays
    // there for the remaining properties. All extras come after all regular ones.
    kiln::Node* current = node;
    for (int i = 0; i < regularCount + extraCount && !reader->hasFailed(); ++i) {
        // Example: with 4 regular and 2 extra properties, indexes 4 and 5 are extra.
        bool extra = i >= regularCount;
        int type = reader->readInt(false);
        std::string name = reader->readCachedString();
        unsigned char platform = reader->readByte();
        // A header cut short stops the loop before any value is read or dispatched.
        if (reader->hasFailed()) {
            return;
        }
        // A property for another platform is still parsed below, so the stream stays aligned, but
        // its handler is not called.
        bool apply = platform == static_cast<unsigned char>(CCBReader::PlatformType::ALL) ||
                     platform == static_cast<unsigned char>(CCBReader::PlatformType::IOS);

        // When the node is a CCBFile placeholder, the extra properties target the root of the
        // document it embeds.
        auto* placeholder = dynamic_cast<CCBFile*>(node);
        if (extra && placeholder != nullptr && placeholder->getCCBFileNode() != nullptr) {
            // The embedding document may override only what the nested root lists.
            current = placeholder->getCCBFileNode();
            bool listed = false;
            // The nested root's user object holds the names recorded by the root branch below when
            // that document was read. The search is linear and stops at the first entry that is
            // not a string.
            auto* names = dynamic_cast<kiln::LegacyArray*>(current->getUserObject());
            for (ssize_t n = 0; names != nullptr && n < names->count(); ++n) {
                auto* entry = dynamic_cast<kiln::LegacyString*>(names->getObjectAtIndex(n));
                if (entry == nullptr) {
                    break;
                }
                if (entry->compare(name.c_str()) == 0) {
                    listed = true;
                    break;
                }
            }
            // Both tests must pass: the right platform byte and a name the nested root declared.
            apply = apply && listed;
        } else if (extra && placeholder == nullptr && node == reader->getAnimationManager()->getRootNode()) {
            auto* names = dynamic_cast<kiln::LegacyArray*>(node->getUserObject());
            if (names == nullptr) {
                names = kiln::LegacyArray::create();
                node->setUserObject(names);
            }
            names->addObject(kiln::LegacyString::create(name));
        }

        // The type is checked before dispatch because parseOne casts it straight to the enum.
        if (type < 0 || type >= CCBReader::kPropertyTypeCount) {
            kiln::log("Unexpected property type: '%d'!\n", type);
            // Its value cannot be stepped over: the rest of the record is out of step.
            reader->fail("CCBReader: stopped at the property '%s' of an unknown type", name.c_str());
            return;
        }
        // Called even when apply is false, so the value's bytes are consumed.
        parseOne(type, current, parent, name, apply, reader);
    }
}

// Each case parses first and then calls the handler only if ok() holds. Parsers that return heap
// arrays or BlockData pass ownership to a unique_ptr that frees them at the end of the case. A
// handler gets a raw pointer that is valid only during its call and must not keep or delete it.
void NodeLoader::parseOne(int type, kiln::Node* node, kiln::Node* parent, const std::string& name, bool apply,
                          CCBReader* reader) {
    const char* n = name.c_str();
    // Handlers see nothing of a value read past the end of the data.
    auto ok = [&]() { return apply && !reader->hasFailed(); };
    switch (static_cast<PT>(type)) {
    case PT::POSITION: {
        kiln::Vec2 value = parsePropTypePosition(node, parent, reader, n);
        if (ok()) onHandlePropTypePosition(node, parent, n, value, reader);
        break;
    }
    case PT::SIZE: {
        kiln::Size value = parsePropTypeSize(node, parent, reader);
        if (ok()) onHandlePropTypeSize(node, parent, n, value, reader);
        break;
    }
    case PT::POINT: {
        kiln::Vec2 value = parsePropTypePoint(node, parent, reader);
        if (ok()) onHandlePropTypePoint(node, parent, n, value, reader);
        break;
    }
    case PT::POINT_LOCK: {
        kiln::Vec2 value = parsePropTypePointLock(node, parent, reader);
        if (ok()) onHandlePropTypePointLock(node, parent, n, value, reader);
        break;
    }
    case PT::SCALE_LOCK: {
        // The unique_ptr<float[]> pairs with the new float[2] in parsePropTypeScaleLock.
        std::unique_ptr<float[]> value(parsePropTypeScaleLock(node, parent, reader, n));
        if (ok()) onHandlePropTypeScaleLock(node, parent, n, value.get(), reader);
        break;
    }
    case PT::DEGREES: {
        float value = parsePropTypeDegrees(node, parent, reader, n);
        if (ok()) onHandlePropTypeDegrees(node, parent, n, value, reader);
        break;
    }
    case PT::FLOAT_SCALE: {
        float value = parsePropTypeFloatScale(node, parent, reader);
        if (ok()) onHandlePropTypeFloatScale(node, parent, n, value, reader);
        break;
    }
    case PT::INTEGER: {
        int value = parsePropTypeInteger(node, parent, reader);
        if (ok()) onHandlePropTypeInteger(node, parent, n, value, reader);
        break;
    }
    case PT::INTEGER_LABELED: {
        int value = parsePropTypeIntegerLabeled(node, parent, reader);
        if (ok()) onHandlePropTypeIntegerLabeled(node, parent, n, value, reader);
        break;
    }
    case PT::FLOAT: {
        float value = parsePropTypeFloat(node, parent, reader);
        if (ok()) onHandlePropTypeFloat(node, parent, n, value, reader);
        break;
    }
    case PT::FLOAT_VAR: {
        std::unique_ptr<float[]> value(parsePropTypeFloatVar(node, parent, reader));
        if (ok()) onHandlePropTypeFloatVar(node, parent, n, value.get(), reader);
        break;
    }
    case PT::CHECK: {
        bool value = parsePropTypeCheck(node, parent, reader, n);
        if (ok()) onHandlePropTypeCheck(node, parent, n, value, reader);
        break;
    }
    case PT::SPRITEFRAME: {
        // The frame may be null when no frame is found or a read failed. Overriding handlers get
        // it as is.
        kiln::SpriteFrame* value = parsePropTypeSpriteFrame(node, parent, reader, n);
        if (ok()) onHandlePropTypeSpriteFrame(node, parent, n, value, reader);
        break;
    }
    case PT::ANIMATION: {
        kiln::Animation* value = parsePropTypeAnimation(node, parent, reader);
        if (ok()) onHandlePropTypeAnimation(node, parent, n, value, reader);
        break;
    }
    case PT::TEXTURE: {
        kiln::Texture2D* value = parsePropTypeTexture(node, parent, reader);
        if (ok()) onHandlePropTypeTexture(node, parent, n, value, reader);
        break;
    }
    case PT::BYTE: {
        unsigned char value = parsePropTypeByte(node, parent, reader, n);
        if (ok()) onHandlePropTypeByte(node, parent, n, value, reader);
        break;
    }
    case PT::COLOR3: {
        kiln::Color3B value = parsePropTypeColor3(node, parent, reader, n);
        if (ok()) onHandlePropTypeColor3(node, parent, n, value, reader);
        break;
    }
    case PT::COLOR4F_VAR: {
        std::unique_ptr<kiln::Color4F[]> value(parsePropTypeColor4FVar(node, parent, reader));
        if (ok()) onHandlePropTypeColor4FVar(node, parent, n, value.get(), reader);
        break;
    }
    case PT::FLIP: {
        std::unique_ptr<bool[]> value(parsePropTypeFlip(node, parent, reader));
        if (ok()) onHandlePropTypeFlip(node, parent, n, value.get(), reader);
        break;
    }
    case PT::BLEND_MODE: {
        kiln::BlendFunc value = parsePropTypeBlendFunc(node, parent, reader);
        if (ok()) onHandlePropTypeBlendFunc(node, parent, n, value, reader);
        break;
    }
    case PT::FNT_FILE: {
        // The root path is prefixed before the handler sees the name: root "ui/" and "font.fnt"
        // give "ui/font.fnt".
        std::string value = reader->getCCBRootPath() + parsePropTypeFntFile(node, parent, reader);
        if (ok()) onHandlePropTypeFntFile(node, parent, n, value.c_str(), reader);
        break;
    }
    case PT::FONT_TTF: {
        std::string value = parsePropTypeFontTTF(node, parent, reader);
        if (ok()) onHandlePropTypeFontTTF(node, parent, n, value.c_str(), reader);
        break;
    }
    case PT::STRING: {
        std::string value = parsePropTypeString(node, parent, reader);
        if (ok()) onHandlePropTypeString(node, parent, n, value.c_str(), reader);
        break;
    }
    case PT::TEXT: {
        std::string value = parsePropTypeText(node, parent, reader);
        if (ok()) onHandlePropTypeText(node, parent, n, value.c_str(), reader);
        break;
    }
    case PT::BLOCK: {
        std::unique_ptr<BlockData> value(parsePropTypeBlock(node, parent, reader));
        // Unlike BLOCK_CONTROL below, a null BlockData is still passed here. Overrides of
        // onHandlePropTypeBlock must accept null, which they receive for TargetType::NONE,
        // script-controlled documents, or an unresolved handler.
        if (ok()) onHandlePropTypeBlock(node, parent, n, value.get(), reader);
        break;
    }
    case PT::BLOCK_CONTROL: {
        std::unique_ptr<BlockControlData> value(parsePropTypeBlockControl(node, parent, reader));
        // parsePropTypeBlockControl returns null in many cases, so the handler only ever sees a
        // resolved handler with its target.
        if (ok() && value != nullptr) onHandlePropTypeBlockControl(node, parent, n, value.get(), reader);
        break;
    }
    case PT::CCB_FILE: {
        kiln::Node* value = parsePropTypeCCBFile(node, parent, reader);
        // The nested root is null when the file could not be entered or read.
        if (ok()) onHandlePropTypeCCBFile(node, parent, n, value, reader);
        break;
    }
    case PT::FLOAT_XY: {
        std::unique_ptr<float[]> value(parsePropTypeFloatXY(node, parent, reader));
        if (ok()) onHandlePropTypeFloatXY(node, parent, n, value.get(), reader);
        break;
    }
    }
}

// --- parsers ---------------------------------------------------------------------------

kiln::Vec2 NodeLoader::parsePropTypePosition(kiln::Node* node, kiln::Node* parent, CCBReader* reader,
                                             const char* propertyName) {
    // Sets the node's position directly as well as returning it. For an animated property, the raw
    // x, y and type are stored as the base value, not the converted point.
    float x = reader->readFloat();
    float y = reader->readFloat();
    int type = reader->readInt(false);
    kiln::Vec2 position = getAbsolutePosition(kiln::Vec2(x, y), type, containerSize(parent, reader), propertyName);
    node->setPosition(position);
    if (reader->getAnimatedProperties()->count(propertyName) != 0) {
        reader->getAnimationManager()->setBaseValue(
            kiln::Value(kiln::ValueVector{kiln::Value(x), kiln::Value(y), kiln::Value(type)}), node, propertyName);
    }
    return position;
}

// Two floats with no unit or conversion, unlike POSITION.
kiln::Vec2 NodeLoader::parsePropTypePoint(kiln::Node*, kiln::Node*, CCBReader* reader) {
    float x = reader->readFloat();
    float y = reader->readFloat();
    return kiln::Vec2(x, y);
}

// Same layout as POINT. The base handler rejects every name for this type.
kiln::Vec2 NodeLoader::parsePropTypePointLock(kiln::Node*, kiln::Node*, CCBReader* reader) {
    float x = reader->readFloat();
    float y = reader->readFloat();
    return kiln::Vec2(x, y);
}

// Unlike position, the size is only returned and the handler applies it. With a 480 wide
// container, PERCENT 50 gives 240, and RELATIVE_CONTAINER 10 gives 470. An unknown type is logged
// and the raw values pass through.
kiln::Size NodeLoader::parsePropTypeSize(kiln::Node*, kiln::Node* parent, CCBReader* reader) {
    float w = reader->readFloat();
    float h = reader->readFloat();
    int type = reader->readInt(false);
    kiln::Size container = containerSize(parent, reader);
    // Percent results are cut toward zero: 33.3% of 100 gives 33.
    auto truncated = [](float v) { return std::trunc(v); };
    switch (type) {
    case static_cast<int>(CCBReader::SizeType::ABSOLUTE):
        break;
    case static_cast<int>(CCBReader::SizeType::PERCENT):
        w = truncated(container.width * w / 100.0f);
        h = truncated(container.height * h / 100.0f);
        break;
    case static_cast<int>(CCBReader::SizeType::RELATIVE_CONTAINER):
        w = container.width - w;
        h = container.height - h;
        break;
    case static_cast<int>(CCBReader::SizeType::HORIZONTAL_PERCENT):
        w = truncated(container.width * w / 100.0f);
        break;
    case static_cast<int>(CCBReader::SizeType::VERTICAL_PERCENT):
        h = truncated(container.height * h / 100.0f);
        break;
    case static_cast<int>(CCBReader::SizeType::MULTIPLY_RESOLUTION): {
        float scale = CCBReader::getResolutionScale();
        w *= scale;
        h *= scale;
        break;
    }
    default:
        kiln::log("Unknown CCB type.");
        break;
    }
    return kiln::Size(w, h);
}

float* NodeLoader::parsePropTypeScaleLock(kiln::Node* node, kiln::Node*, CCBReader* reader, const char* propertyName) {
    float x = reader->readFloat();
    float y = reader->readFloat();
    int type = reader->readInt(false);
    setRelativeScale(node, x, y, type, propertyName);
    if (reader->getAnimatedProperties()->count(propertyName) != 0) {
        reader->getAnimationManager()->setBaseValue(
            kiln::Value(kiln::ValueVector{kiln::Value(x), kiln::Value(y), kiln::Value(type)}), node, propertyName);
    }
    if (type == static_cast<int>(CCBReader::ScaleType::MULTIPLY_RESOLUTION)) {
        x *= CCBReader::getResolutionScale();
        y *= CCBReader::getResolutionScale();
    }
    // Freed by the unique_ptr in parseOne.
    return new float[2]{x, y};
}

float NodeLoader::parsePropTypeFloat(kiln::Node*, kiln::Node*, CCBReader* reader) { return reader->readFloat(); }

// Only records the base value for animated properties. Rotation is applied by the handler.
float NodeLoader::parsePropTypeDegrees(kiln::Node* node, kiln::Node*, CCBReader* reader, const char* propertyName) {
    float degrees = reader->readFloat();
    if (reader->getAnimatedProperties()->count(propertyName) != 0) {
        reader->getAnimationManager()->setBaseValue(kiln::Value(degrees), node, propertyName);
    }
    return degrees;
}

// Example: a value of 1.5 with MULTIPLY_RESOLUTION and scale 2 returns 3.0. Other types return the
// value unchanged.
float NodeLoader::parsePropTypeFloatScale(kiln::Node*, kiln::Node*, CCBReader* reader) {
    float value = reader->readFloat();
    int type = reader->readInt(false);
    if (type == static_cast<int>(CCBReader::ScaleType::MULTIPLY_RESOLUTION)) {
        value *= CCBReader::getResolutionScale();
    }
    return value;
}

// Both integer kinds read with readInt(true), while type, target and event fields elsewhere use
// readInt(false).
int NodeLoader::parsePropTypeInteger(kiln::Node*, kiln::Node*, CCBReader* reader) { return reader->readInt(true); }
int NodeLoader::parsePropTypeIntegerLabeled(kiln::Node*, kiln::Node*, CCBReader* reader) { return reader->readInt(true); }

// Returns an array of value then variance, freed by parseOne.
float* NodeLoader::parsePropTypeFloatVar(kiln::Node*, kiln::Node*, CCBReader* reader) {
    float value = reader->readFloat();
    float variance = reader->readFloat();
    return new float[2]{value, variance};
}

// Records the raw bool as the animation base value when the property is animated.
bool NodeLoader::parsePropTypeCheck(kiln::Node* node, kiln::Node*, CCBReader* reader, const char* propertyName) {
    bool check = reader->readBool();
    if (reader->getAnimatedProperties()->count(propertyName) != 0) {
        reader->getAnimationManager()->setBaseValue(kiln::Value(check), node, propertyName);
    }
    return check;
}

// The sheet name is read before the file name. Only a frame that was found is registered with the
// animation manager as the animated object.
kiln::SpriteFrame* NodeLoader::parsePropTypeSpriteFrame(kiln::Node* node, kiln::Node*, CCBReader* reader,
                                                        const char* propertyName) {
    std::string sheet = reader->readCachedString();
    std::string file = reader->readCachedString();
    if (reader->hasFailed()) {
        return nullptr;
    }
    kiln::SpriteFrame* frame = reader->spriteFrameFor(sheet, file);
    if (frame != nullptr && reader->getAnimatedProperties()->count(propertyName) != 0) {
        reader->getAnimationManager()->setObject(frame, node, propertyName);
    }
    return frame;
}

// The joined path is cut down to its last component, so directories are dropped: root "ui/" with
// "anims/walk.plist" gives "walk.plist". An empty name returns null before the cache is touched.
kiln::Animation* NodeLoader::parsePropTypeAnimation(kiln::Node*, kiln::Node*, CCBReader* reader) {
    std::string file = reader->readCachedString();
    std::string name = reader->readCachedString();
    if (reader->hasFailed()) {
        return nullptr;
    }
    file = CCBReader::lastPathComponent((reader->getCCBRootPath() + file).c_str());
    name = CCBReader::lastPathComponent(name.c_str());
    if (name.empty()) {
        return nullptr;
    }
    auto* cache = kiln::AnimationCache::getInstance();
    // Called on every animation property, even when the file was added before. Each call goes
    // through the shared AnimationCache instance.
    cache->addAnimationsWithFile(file);
    return cache->getAnimation(name);
}

// The root path is prefixed before the empty test, so file is empty only when both parts are
// empty.
kiln::Texture2D* NodeLoader::parsePropTypeTexture(kiln::Node*, kiln::Node*, CCBReader* reader) {
    std::string file = reader->getCCBRootPath() + reader->readCachedString();
    if (reader->hasFailed() || file.empty()) {
        return nullptr;
    }
    auto* services = kiln::RenderServices::peek();
    // No render services or no texture cache yields a null texture instead of an error.
    kiln::TextureCache* cache = services != nullptr ? services->getTextureCache() : nullptr;
    return cache != nullptr ? cache->addImage(file) : nullptr;
}

unsigned char NodeLoader::parsePropTypeByte(kiln::Node* node, kiln::Node*, CCBReader* reader, const char* propertyName) {
    unsigned char value = reader->readByte();
    if (reader->getAnimatedProperties()->count(propertyName) != 0) {
        reader->getAnimationManager()->setBaseValue(kiln::Value(value), node, propertyName);
    }
    return value;
}

// The base value is a map with keys r, g and b, built only for animated properties.
kiln::Color3B NodeLoader::parsePropTypeColor3(kiln::Node* node, kiln::Node*, CCBReader* reader,
                                              const char* propertyName) {
    unsigned char r = reader->readByte();
    unsigned char g = reader->readByte();
    unsigned char b = reader->readByte();
    if (reader->getAnimatedProperties()->count(propertyName) != 0) {
        reader->getAnimationManager()->setBaseValue(
            kiln::Value(kiln::ValueMap{{"r", kiln::Value(r)}, {"g", kiln::Value(g)}, {"b", kiln::Value(b)}}), node,
            propertyName);
    }
    return kiln::Color3B(r, g, b);
}

// Eight floats: the first four build the first color, the next four build the second. The array of
// two is freed by parseOne.
kiln::Color4F* NodeLoader::parsePropTypeColor4FVar(kiln::Node*, kiln::Node*, CCBReader* reader) {
    float v[8];
    for (float& component : v) {
        component = reader->readFloat();
    }
    return new kiln::Color4F[2]{kiln::Color4F(v[0], v[1], v[2], v[3]), kiln::Color4F(v[4], v[5], v[6], v[7])};
}

// Returns two bools, x then y, freed by parseOne.
bool* NodeLoader::parsePropTypeFlip(kiln::Node*, kiln::Node*, CCBReader* reader) {
    bool x = reader->readBool();
    bool y = reader->readBool();
    return new bool[2]{x, y};
}

kiln::BlendFunc NodeLoader::parsePropTypeBlendFunc(kiln::Node*, kiln::Node*, CCBReader* reader) {
    int source = reader->readInt(false);
    int destination = reader->readInt(false);
    // Both ints are read signed-less and then cast to unsigned int.
    return kiln::BlendFunc{static_cast<unsigned int>(source), static_cast<unsigned int>(destination)};
}

float* NodeLoader::parsePropTypeFloatXY(kiln::Node*, kiln::Node*, CCBReader* reader) {
    float x = reader->readFloat();
    float y = reader->readFloat();
    return new float[2]{x, y};
}

// This and the three string parsers below differ only in type. Each returns the next cached string
// as is.
std::string NodeLoader::parsePropTypeFntFile(kiln::Node*, kiln::Node*, CCBReader* reader) {
    return reader->readCachedString();
}
std::string NodeLoader::parsePropTypeString(kiln::Node*, kiln::Node*, CCBReader* reader) {
    return reader->readCachedString();
}
std::string NodeLoader::parsePropTypeText(kiln::Node*, kiln::Node*, CCBReader* reader) {
    return reader->readCachedString();
}
std::string NodeLoader::parsePropTypeFontTTF(kiln::Node*, kiln::Node*, CCBReader* reader) {
    return reader->readCachedString();
}

// The object a callback property names: the document's root or the owner.
static kiln::Ref* callbackTarget(CCBReader* reader, int targetType) {
    if (targetType == static_cast<int>(CCBReader::TargetType::DOCUMENT_ROOT)) {
        return reader->getAnimationManager()->getRootNode();
    }
    if (targetType == static_cast<int>(CCBReader::TargetType::OWNER)) {
        return reader->getOwner();
    }
    // Any other target type gives null, so the block parsers return null without resolving.
    return nullptr;
}

// A callback of a script-controlled document: kept by name for the script,
// with the node that fires it and its control events.
static void recordScriptCallback(CCBReader* reader, kiln::Node* node, const std::string& selector, bool onDocumentRoot,
                                 int events) {
    // Each callback appends to three lists together, so one index across name, node and events
    // describes one callback.
    if (onDocumentRoot) {
        reader->addDocumentCallbackNode(node);
        reader->addDocumentCallbackName(selector);
        reader->addDocumentCallbackControlEvents(events);
    } else {
        reader->addOwnerCallbackNode(node);
        reader->addOwnerCallbackName(selector);
        reader->addOwnerCallbackControlEvents(events);
    }
}

// The handler that the target, or else the reader's resolver, gives for a name.
template <class Handler>
static Handler resolveHandler(CCBReader* reader, kiln::Ref* target, const std::string& selector,
                              Handler (CCBSelectorResolver::*resolve)(kiln::Ref*, const char*)) {
    // The target gets the first chance when it implements CCBSelectorResolver. The reader's
    // resolver is asked only if that gives nothing. Null comes back if neither resolves the name.
    Handler handler = nullptr;
    if (auto* resolver = dynamic_cast<CCBSelectorResolver*>(target)) {
        handler = (resolver->*resolve)(target, selector.c_str());
    }
    if (handler == nullptr && reader->getCCBSelectorResolver() != nullptr) {
        handler = (reader->getCCBSelectorResolver()->*resolve)(target, selector.c_str());
    }
    return handler;
}

// Reads the selector and target type. Then, in order: returns null for a failed read or NONE
// target, records script callbacks, or resolves a native handler into a new BlockData.
BlockData* NodeLoader::parsePropTypeBlock(kiln::Node* node, kiln::Node*, CCBReader* reader) {
    std::string selector = reader->readCachedString();
    int targetType = reader->readInt(false);
    if (reader->hasFailed() || targetType == static_cast<int>(CCBReader::TargetType::NONE)) {
        return nullptr;
    }
    if (reader->isJSControlled()) {
        const bool onRoot = targetType == static_cast<int>(CCBReader::TargetType::DOCUMENT_ROOT);
        if (onRoot || targetType == static_cast<int>(CCBReader::TargetType::OWNER)) {
            // Block properties record a fixed events value of 1, while block-control properties
            // record the events they read.
            recordScriptCallback(reader, node, selector, onRoot, 1);
        }
        // Script-controlled documents never get a BlockData, so their handlers receive null.
        return nullptr;
    }
    kiln::Ref* target = callbackTarget(reader, targetType);
    if (target == nullptr || selector.empty()) {
        return nullptr;
    }
    MenuHandler handler = resolveHandler(reader, target, selector, &CCBSelectorResolver::resolveMenuItemSelector);
    if (handler == nullptr) {
        return nullptr;
    }
    auto* data = new BlockData();
    data->mSELMenuHandler = handler;
    data->_target = target;
    return data;
}

// The events int is read before any early return, so the stream stays aligned whichever path is
// taken.
BlockControlData* NodeLoader::parsePropTypeBlockControl(kiln::Node* node, kiln::Node*, CCBReader* reader) {
    std::string selector = reader->readCachedString();
    int targetType = reader->readInt(false);
    int events = reader->readInt(false);
    if (reader->hasFailed() || targetType == static_cast<int>(CCBReader::TargetType::NONE)) {
        return nullptr;
    }
    if (reader->isJSControlled()) {
        // Any target type other than NONE is recorded here. Every type except DOCUMENT_ROOT goes
        // to the owner lists.
        recordScriptCallback(reader, node, selector,
                             targetType == static_cast<int>(CCBReader::TargetType::DOCUMENT_ROOT), events);
        return nullptr;
    }
    kiln::Ref* target = callbackTarget(reader, targetType);
    if (target == nullptr || selector.empty()) {
        return nullptr;
    }
    ControlHandler handler = resolveHandler(reader, target, selector, &CCBSelectorResolver::resolveControlSelector);
    if (handler == nullptr) {
        return nullptr;
    }
    // Owned by the unique_ptr in parseOne and freed after the handler returns.
    auto* data = new BlockControlData();
    data->mSELControlHandler = handler;
    data->_target = target;
    data->mControlEvents = events;
    return data;
}

kiln::Node* NodeLoader::parsePropTypeCCBFile(kiln::Node*, kiln::Node* parent, CCBReader* reader) {
    std::string name = reader->readCachedString();
    if (reader->hasFailed()) {
        return nullptr;
    }
    // The name's extension is replaced with ".ccbi": root "ui/" and "button.ccb" give
    // "ui/button.ccbi".
    std::string file = CCBReader::deletePathExtension((reader->getCCBRootPath() + name).c_str()) + ".ccbi";
    auto* files = kiln::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(file);
    // enterDocument and leaveDocument bracket the nested read. Each path after a successful enter
    // calls leaveDocument once.
    if (!reader->enterDocument(fullPath)) {
        return nullptr;
    }
    auto data = std::make_shared<kiln::Data>(files->getDataFromFile(fullPath));

    // The child reader is built from the parent reader and handed to autorelease.
    auto* nested = new (std::nothrow) CCBReader(reader);
    if (nested == nullptr) {
        reader->leaveDocument();
        return nullptr;
    }
    nested->autorelease();
    // A nested document at the root has no parent to size it: it takes the
    // container of the document that embeds it.
    nested->getAnimationManager()->setRootContainerSize(
        parent != nullptr ? parent->getContentSize() : reader->getAnimationManager()->getRootContainerSize());
    // The nested document shares the parent's owner for both its data and its animation manager.
    nested->setData(data, reader->getOwner());
    nested->getAnimationManager()->setOwner(reader->getOwner());
    // The parent's animation manager collection is passed in, so the nested document's managers
    // join it.
    kiln::Node* root = nested->readFileWithCleanUp(false, reader->getAnimationManagers());
    reader->leaveDocument();
    // The auto-play sequence runs with zero tween only when a root was read and the id is not -1.
    if (root != nullptr && nested->getAnimationManager()->getAutoPlaySequenceId() != -1) {
        nested->getAnimationManager()->runAnimationsForSequenceIdTweenDuration(
            nested->getAnimationManager()->getAutoPlaySequenceId(), 0);
    }
    // When both documents are script-controlled and the nested one has no owner, its owner
    // callbacks and outlets move up into the parent's lists. Names and nodes are paired by index
    // up to the shorter list.
    if (reader->isJSControlled() && nested->isJSControlled() && nested->getOwner() == nullptr) {
        kiln::ValueVector callbackNames = nested->getOwnerCallbackNames();
        auto& callbackNodes = nested->getOwnerCallbackNodes();
        for (size_t i = 0; i < callbackNames.size() && i < static_cast<size_t>(callbackNodes.size()); ++i) {
            reader->addOwnerCallbackName(callbackNames[i].asString());
            reader->addOwnerCallbackNode(callbackNodes.at(static_cast<ssize_t>(i)));
        }
        kiln::ValueVector outletNames = nested->getOwnerOutletNames();
        auto& outletNodes = nested->getOwnerOutletNodes();
        for (size_t i = 0; i < outletNames.size() && i < static_cast<size_t>(outletNodes.size()); ++i) {
            reader->addOwnerOutletName(outletNames[i].asString());
            reader->addOwnerOutletNode(outletNodes.at(static_cast<ssize_t>(i)));
        }
    }
    return root;
}

// --- base handlers -------------------------------------------------------------------------

void NodeLoader::onHandlePropTypePosition(kiln::Node* node, kiln::Node*, const char* propertyName,
                                          const kiln::Vec2& position, CCBReader*) {
    // The parser already set the position. This sets the same converted value again for the
    // "position" name.
    if (std::string(propertyName) == "position") {
        node->setPosition(position);
    } else {
        unexpected(propertyName);
    }
}

void NodeLoader::onHandlePropTypePoint(kiln::Node* node, kiln::Node*, const char* propertyName, const kiln::Vec2& point,
                                       CCBReader*) {
    // Only "anchorPoint" is recognized. Any other point name is logged.
    if (std::string(propertyName) == "anchorPoint") {
        node->setAnchorPoint(point);
    } else {
        unexpected(propertyName);
    }
}

// Rejects every name. Subclasses must override this to accept locked points.
void NodeLoader::onHandlePropTypePointLock(kiln::Node*, kiln::Node*, const char* propertyName, const kiln::Vec2&,
                                           CCBReader*) {
    unexpected(propertyName);
}

void NodeLoader::onHandlePropTypeSize(kiln::Node* node, kiln::Node*, const char* propertyName, const kiln::Size& size,
                                      CCBReader*) {
    // Only "contentSize" applies the size computed by parsePropTypeSize.
    if (std::string(propertyName) == "contentSize") {
        node->setContentSize(size);
    } else {
        unexpected(propertyName);
    }
}

void NodeLoader::onHandlePropTypeScaleLock(kiln::Node* node, kiln::Node*, const char* propertyName, float* scaleLock,
                                           CCBReader*) {
    // The pair holds the same scaled values setRelativeScale already gave the node in the parser.
    if (std::string(propertyName) == "scale") {
        node->setScaleX(scaleLock[0]);
        node->setScaleY(scaleLock[1]);
    } else {
        unexpected(propertyName);
    }
}

void NodeLoader::onHandlePropTypeFloatXY(kiln::Node* node, kiln::Node*, const char* propertyName, float* floatXY,
                                         CCBReader*) {
    // Only "skew" is recognized. The two floats are the x and y skew.
    if (std::string(propertyName) == "skew") {
        node->setSkewX(floatXY[0]);
        node->setSkewY(floatXY[1]);
    } else {
        unexpected(propertyName);
    }
}

void NodeLoader::onHandlePropTypeFloat(kiln::Node*, kiln::Node*, const char* propertyName, float value, CCBReader*) {
    // Every float is stored under its name without checking it. A repeated name overwrites the
    // earlier value.
    _customProperties[propertyName] = kiln::Value(value);
}

void NodeLoader::onHandlePropTypeDegrees(kiln::Node* node, kiln::Node*, const char* propertyName, float degrees,
                                         CCBReader*) {
    std::string name = propertyName;
    // The three rotation names map to separate setters. Any other name is logged.
    if (name == "rotation") {
        node->setRotation(degrees);
    } else if (name == "rotationX") {
        node->setRotationSkewX(degrees);
    } else if (name == "rotationY") {
        node->setRotationSkewY(degrees);
    } else {
        unexpected(propertyName);
    }
}

void NodeLoader::onHandlePropTypeFloatScale(kiln::Node*, kiln::Node*, const char* propertyName, float, CCBReader*) {
    unexpected(propertyName);
}

void NodeLoader::onHandlePropTypeInteger(kiln::Node* node, kiln::Node*, const char* propertyName, int value,
                                         CCBReader*) {
    // "tag" sets the node tag. Any other integer is kept as a custom property.
    if (std::string(propertyName) == "tag") {
        node->setTag(value);
    } else {
        _customProperties[propertyName] = kiln::Value(value);
    }
}

void NodeLoader::onHandlePropTypeIntegerLabeled(kiln::Node*, kiln::Node*, const char* propertyName, int, CCBReader*) {
    unexpected(propertyName);
}

void NodeLoader::onHandlePropTypeFloatVar(kiln::Node*, kiln::Node*, const char* propertyName, float*, CCBReader*) {
    unexpected(propertyName);
}

void NodeLoader::onHandlePropTypeCheck(kiln::Node* node, kiln::Node*, const char* propertyName, bool check,
                                       CCBReader*) {
    std::string name = propertyName;
    // The two known names set node flags. Any other bool is stored as a custom property.
    if (name == "visible") {
        node->setVisible(check);
    } else if (name == "ignoreAnchorPointForPosition") {
        node->ignoreAnchorPointForPosition(check);
    } else {
        _customProperties[propertyName] = kiln::Value(check);
    }
}

// This base handler and the others below that only call unexpected reject every name. A loader
// must override them to use these types.
void NodeLoader::onHandlePropTypeSpriteFrame(kiln::Node*, kiln::Node*, const char* propertyName, kiln::SpriteFrame*,
                                             CCBReader*) {
    unexpected(propertyName);
}

void NodeLoader::onHandlePropTypeAnimation(kiln::Node*, kiln::Node*, const char* propertyName, kiln::Animation*,
                                           CCBReader*) {
    unexpected(propertyName);
}

void NodeLoader::onHandlePropTypeTexture(kiln::Node*, kiln::Node*, const char* propertyName, kiln::Texture2D*,
                                         CCBReader*) {
    unexpected(propertyName);
}

void NodeLoader::onHandlePropTypeByte(kiln::Node*, kiln::Node*, const char* propertyName, unsigned char, CCBReader*) {
    unexpected(propertyName);
}

void NodeLoader::onHandlePropTypeColor3(kiln::Node*, kiln::Node*, const char* propertyName, kiln::Color3B, CCBReader*) {
    unexpected(propertyName);
}

void NodeLoader::onHandlePropTypeColor4FVar(kiln::Node*, kiln::Node*, const char* propertyName, kiln::Color4F*,
                                            CCBReader*) {
    unexpected(propertyName);
}

void NodeLoader::onHandlePropTypeFlip(kiln::Node*, kiln::Node*, const char* propertyName, bool*, CCBReader*) {
    unexpected(propertyName);
}

void NodeLoader::onHandlePropTypeBlendFunc(kiln::Node*, kiln::Node*, const char* propertyName, kiln::BlendFunc,
                                           CCBReader*) {
    unexpected(propertyName);
}

void NodeLoader::onHandlePropTypeFntFile(kiln::Node*, kiln::Node*, const char* propertyName, const char*, CCBReader*) {
    unexpected(propertyName);
}

void NodeLoader::onHandlePropTypeString(kiln::Node*, kiln::Node*, const char* propertyName, const char* text,
                                        CCBReader*) {
    // Strings are stored as custom properties under their name, with no check on the name.
    _customProperties[propertyName] = kiln::Value(text);
}

void NodeLoader::onHandlePropTypeText(kiln::Node*, kiln::Node*, const char* propertyName, const char*, CCBReader*) {
    unexpected(propertyName);
}

void NodeLoader::onHandlePropTypeFontTTF(kiln::Node*, kiln::Node*, const char* propertyName, const char*, CCBReader*) {
    unexpected(propertyName);
}

// Receives null BlockData as described in parseOne, so overrides must check it before use.
void NodeLoader::onHandlePropTypeBlock(kiln::Node*, kiln::Node*, const char* propertyName, BlockData*, CCBReader*) {
    unexpected(propertyName);
}

void NodeLoader::onHandlePropTypeBlockControl(kiln::Node*, kiln::Node*, const char* propertyName, BlockControlData*,
                                              CCBReader*) {
    unexpected(propertyName);
}

// The nested root is given to the handler only. The base loader logs it and does nothing else.
void NodeLoader::onHandlePropTypeCCBFile(kiln::Node*, kiln::Node*, const char* propertyName, kiln::Node*, CCBReader*) {
    unexpected(propertyName);
}

} // namespace kilnbuilder
