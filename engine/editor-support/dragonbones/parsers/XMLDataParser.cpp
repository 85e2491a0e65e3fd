/*
 * Reads tinyxml2 element trees into skeleton and texture-atlas data objects, each allocated with
 * new and handed back to the caller. parseDragonBonesData records the armature scale and frame
 * rate as parser state before walking the tree. Later reads depend on that state: lengths are
 * divided by the scale, and durations written in frames become milliseconds. Within each armature,
 * bones and skins are read first, bone transforms are made relative and sorted, and only then are
 * animations parsed, because their processing reads the bone transforms and slot zOrders.
 * parseTextureAtlasData keeps its own scale for region lengths.
 */
#include "editor-support/dragonbones/parsers/XMLDataParser.h"

#include <cmath>
#include <cstring>

#include <tinyxml2.h>

#include "core/Log.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "editor-support/dragonbones/core/TextureAtlasData.h"
#include "editor-support/dragonbones/parsers/ConstValues.h"

using tinyxml2::XMLElement;

namespace dragonBones {

namespace {
// The typed reader (int, unsigned, float or bool): the preset stays where the
// attribute is absent or unreadable as a T.
template <class T>
T readAs(const XMLElement* element, const std::string& name, T preset = T()) {
    T value = preset;
    element->QueryAttribute(name.c_str(), &value);
    return value;
}

int readInt(const XMLElement* element, const std::string& name) { return readAs<int>(element, name); }

float readFloat(const XMLElement* element, const std::string& name, float preset = 0) {
    return readAs<float>(element, name, preset);
}

// Colour offsets are added to 8-bit channels: beyond +-255 they change
// nothing more, and a tween subtracts one from another.
int readColorOffset(const XMLElement* element, const std::string& name) {
    const int value = readInt(element, name);
    // For example, 300 becomes 255 and -400 becomes -255.
    return value < -255 ? -255 : value > 255 ? 255 : value;
}

std::string readText(const XMLElement* element, const std::string& name) {
    const char* text = element->Attribute(name.c_str());
    return text ? text : "";
}

bool isInvalidNumberText(const char* text) {
    static const char* const kInvalid[] = {"NaN", "false", "null", "undefined", ""};
    for (const char* invalid : kInvalid) {
        if (std::strcmp(text, invalid) == 0) {
            return true;
        }
    }
    return false;
}

const XMLElement* firstChild(const XMLElement* element, const std::string& name) {
    return element->FirstChildElement(name.c_str());
}

template <class Fn>
void forEachChild(const XMLElement* element, const std::string& name, Fn fn) {
    for (const XMLElement* child = element->FirstChildElement(name.c_str()); child;
         child = child->NextSiblingElement(name.c_str())) {
        fn(child);
    }
}

// A NaN, infinite, zero or negative scale becomes 1, because lengths are divided by it.
float usableScale(float scale) { return std::isfinite(scale) && scale > 0 ? scale : 1.f; }
} // namespace

// An absent attribute gives defaultValue, while "0" or a listed invalid word gives false. Anything
// else goes through tinyxml2's ToBool, and text that ToBool cannot parse also gives false.
bool XMLDataParser::getBoolean(const XMLElement* element, const char* name, bool defaultValue) {
    const char* text = element->Attribute(name);
    if (!text) {
        return defaultValue;
    }
    if (std::strcmp(text, "0") == 0 || isInvalidNumberText(text)) {
        return false;
    }
    bool value = false;
    return tinyxml2::XMLUtil::ToBool(text, &value) ? value : false;
}

// An absent attribute and a listed invalid word get separate presets. Other unparseable text gives
// 0 rather than either preset: for a frame's easing, absent is 10, "NaN" is 20 and "abc" is 0.
float XMLDataParser::getNumber(const XMLElement* element, const char* name, float valueIfAbsent,
                               float valueIfInvalid) {
    const char* text = element->Attribute(name);
    if (!text) {
        return valueIfAbsent;
    }
    if (isInvalidNumberText(text)) {
        return valueIfInvalid;
    }
    float value = 0;
    return tinyxml2::XMLUtil::ToFloat(text, &value) ? value : 0.f;
}

// Rounds half away from zero. At 24 fps, 1 frame is 41.67 ms and becomes 42, and -1 frame becomes
// -42.
int32_t XMLDataParser::framesToMilliseconds(int frames) const {
    float ms = static_cast<float>(frames) * 1000.f / static_cast<float>(_frameRate);
    return truncToInt(ms > 0 ? std::floor(ms + 0.5f) : std::ceil(ms - 0.5f));
}

DragonBonesData* XMLDataParser::parseDragonBonesData(const void* rawData, float scale) {
    auto* root = static_cast<const XMLElement*>(rawData);
    if (!root) {
        return nullptr;
    }
    // Must be set before any armature is read: parseTransform divides by it, and it stays in place
    // for later calls on the same parser.
    _armatureScale = usableScale(scale);
    _frameRate = readInt(root, ConstValues::A_FRAME_RATE);
    if (_frameRate <= 0) {
        // Every duration divides by the frame rate.
        kiln::log("skeleton data \"%s\": frame rate %d taken as 30", readText(root, ConstValues::A_NAME).c_str(),
                  static_cast<int>(_frameRate));
        _frameRate = 30;
    }
    auto* data = new DragonBonesData();
    data->name = readText(root, ConstValues::A_NAME);
    forEachChild(root, ConstValues::ARMATURE,
                 [&](const XMLElement* e) { data->addArmatureData(parseArmatureData(e)); });
    return data;
}

ArmatureData* XMLDataParser::parseArmatureData(const XMLElement* element) const {
    auto* armature = new ArmatureData();
    armature->name = readText(element, ConstValues::A_NAME);
    forEachChild(element, ConstValues::BONE,
                 [&](const XMLElement* e) { armature->boneDataList.push_back(parseBoneData(e)); });
    forEachChild(element, ConstValues::SKIN,
                 [&](const XMLElement* e) { armature->skinDataList.push_back(parseSkinData(e)); });
    // Needs every bone read first, and it must precede the animations, which subtract
    // bone->transform from their frames.
    transformArmatureData(armature);
    armature->sortBoneDataList();
    forEachChild(element, ConstValues::ANIMATION,
                 [&](const XMLElement* e) { armature->animationDataList.push_back(parseAnimationData(e, armature)); });
    parseAreas(element, &armature->areaDataList);
    return armature;
}

BoneData* XMLDataParser::parseBoneData(const XMLElement* element) const {
    auto* bone = new BoneData();
    bone->name = readText(element, ConstValues::A_NAME);
    bone->parent = readText(element, ConstValues::A_PARENT);
    bone->length = readFloat(element, ConstValues::A_LENGTH);
    bone->inheritRotation = getBoolean(element, ConstValues::A_INHERIT_ROTATION.c_str(), true);
    bone->inheritScale = getBoolean(element, ConstValues::A_INHERIT_SCALE.c_str(), false);
    // Without a transform child, bone->global keeps its constructed values.
    parseTransformChild(element, &bone->global, nullptr);
    // Starts as a copy of global; transformArmatureData replaces it for bones whose parent is
    // found.
    bone->transform = bone->global;
    parseAreas(element, &bone->areaDataList);
    return bone;
}

SkinData* XMLDataParser::parseSkinData(const XMLElement* element) const {
    auto* skin = new SkinData();
    skin->name = readText(element, ConstValues::A_NAME);
    forEachChild(element, ConstValues::SLOT, [&](const XMLElement* e) { skin->slotDataList.push_back(parseSlotData(e)); });
    return skin;
}

SlotData* XMLDataParser::parseSlotData(const XMLElement* element) const {
    auto* slot = new SlotData();
    slot->name = readText(element, ConstValues::A_NAME);
    slot->parent = readText(element, ConstValues::A_PARENT);
    slot->zOrder = readFloat(element, ConstValues::A_Z_ORDER);
    // The blend mode changes only when the attribute is present.
    if (const char* mode = element->Attribute(ConstValues::A_BLENDMODE.c_str())) {
        slot->blendMode = getBlendModeByString(mode);
    }
    forEachChild(element, ConstValues::DISPLAY,
                 [&](const XMLElement* e) { slot->displayDataList.push_back(parseDisplayData(e)); });
    return slot;
}

DisplayData* XMLDataParser::parseDisplayData(const XMLElement* element) const {
    auto* display = new DisplayData();
    display->name = readText(element, ConstValues::A_NAME);
    std::string type = readText(element, ConstValues::A_TYPE);
    // An absent or unrecognised type is an image.
    if (type == "armature") {
        display->type = DisplayType::ARMATURE;
    } else if (type == "frame") {
        display->type = DisplayType::FRAME;
    } else if (type == "text") {
        display->type = DisplayType::TEXT;
    } else {
        display->type = DisplayType::IMAGE;
    }
    // Only the first grid child is read, and its presence alone turns the grid on.
    if (const XMLElement* grid = firstChild(element, ConstValues::SCALING_GRID)) {
        display->scalingGrid = true;
        display->scalingGridLeft = readInt(grid, ConstValues::A_LEFT);
        display->scalingGridRight = readInt(grid, ConstValues::A_RIGHT);
        display->scalingGridTop = readInt(grid, ConstValues::A_TOP);
        display->scalingGridBottom = readInt(grid, ConstValues::A_BOTTOM);
    }
    parseTransformChild(element, &display->transform, &display->pivot);
    if (const XMLElement* text = firstChild(element, ConstValues::TEXT)) {
        display->textData = parseTextData(text);
    }
    return display;
}

TextData* XMLDataParser::parseTextData(const XMLElement* element) const {
    auto* text = new TextData();
    text->bold = getBoolean(element, ConstValues::A_BOLD.c_str(), false);
    text->italic = getBoolean(element, ConstValues::A_ITALIC.c_str(), false);
    // Truncated to 8 bits: a size of 300 is stored as 44. Width and height below are cut to 16
    // bits the same way.
    text->size = static_cast<uint8_t>(readAs<unsigned>(element, ConstValues::A_SIZE));
    if (const XMLElement* color = firstChild(element, ConstValues::COLOR)) {
        static const std::pair<const std::string*, uint8_t TextData::*> kChannels[] = {
            {&ConstValues::A_ALPHA, &TextData::alpha},
            {&ConstValues::A_RED, &TextData::red},
            {&ConstValues::A_GREEN, &TextData::green},
            {&ConstValues::A_BLUE, &TextData::blue},
        };
        for (const auto& channel : kChannels) {
            text->*channel.second = static_cast<uint8_t>(readAs<unsigned>(color, *channel.first));
        }
    }
    text->width = static_cast<uint16_t>(readAs<unsigned>(element, ConstValues::A_WIDTH));
    text->height = static_cast<uint16_t>(readAs<unsigned>(element, ConstValues::A_HEIGHT));
    text->face = readText(element, ConstValues::A_FACE);
    text->text = readText(element, ConstValues::A_TEXT);
    text->alignH = getAlignHType(readText(element, ConstValues::A_ALIGN_H));
    text->alignV = getAlignVType(readText(element, ConstValues::A_ALIGN_V));
    return text;
}

AnimationData* XMLDataParser::parseAnimationData(const XMLElement* element, const ArmatureData* armatureData) const {
    auto* animation = new AnimationData();
    animation->frameRate = _frameRate;
    animation->name = readText(element, ConstValues::A_NAME);
    // The clip's duration in milliseconds, later given to each timeline so that its last frame can
    // stretch to the clip's end.
    animation->duration = framesToMilliseconds(readInt(element, ConstValues::A_DURATION));
    animation->playTimes = readInt(element, ConstValues::A_LOOP);
    animation->fadeTime = readFloat(element, ConstValues::A_FADE_IN_TIME);
    // An absent or invalid scale is 1, and an absent or invalid clip easing is 30.
    animation->scale = getNumber(element, ConstValues::A_SCALE.c_str(), 1, 1);
    animation->tweenEasing = getNumber(element, ConstValues::A_TWEEN_EASING.c_str(), 30, 30);
    animation->autoTween = getBoolean(element, ConstValues::A_AUTO_TWEEN.c_str(), true);
    forEachChild(element, ConstValues::FRAME, [&](const XMLElement* e) {
        auto* frame = new Frame();
        parseFrame(e, frame);
        animation->frameList.push_back(frame);
    });
    // Lays out the clip-level frames, using the clip's own duration.
    parseTimeline(animation);
    forEachChild(element, ConstValues::TIMELINE, [&](const XMLElement* e) {
        animation->timelineList.push_back(parseTransformTimeline(e, animation->duration));
    });
    // The hidden-bone list is built before the transform pass; both need every timeline already in
    // the clip.
    addHideTimeline(animation, armatureData);
    transformAnimationData(animation, armatureData);
    return animation;
}

TransformTimeline* XMLDataParser::parseTransformTimeline(const XMLElement* element, int32_t duration) const {
    auto* timeline = new TransformTimeline();
    timeline->name = readText(element, ConstValues::A_NAME);
    // The playhead is divided by the scale: an absent, zero or unreadable
    // one is the timeline's default of 1.
    float scale = readFloat(element, ConstValues::A_SCALE, 1);
    timeline->scale = (scale == 0 || std::isnan(scale)) ? 1.f : scale;
    timeline->offset = readFloat(element, ConstValues::A_OFFSET);
    timeline->duration = duration;
    forEachChild(element, ConstValues::FRAME,
                 [&](const XMLElement* e) { timeline->frameList.push_back(parseTransformFrame(e)); });
    parseTimeline(timeline);
    return timeline;
}

// Gives frames cumulative start positions and stretches the last frame to the timeline's end.
// Durations of 100, 200 and 50 in a 500 ms timeline give positions 0, 100 and 300, and the last
// frame's duration becomes 200. The 64-bit running sum keeps long timelines from overflowing.
void XMLDataParser::parseTimeline(Timeline* timeline) {
    if (timeline->frameList.empty()) {
        return;
    }
    int64_t position = 0;
    for (Frame* frame : timeline->frameList) {
        frame->position = truncToInt(static_cast<double>(position));
        position += frame->duration;
    }
    Frame* last = timeline->frameList.back();
    last->duration = truncToInt(static_cast<double>(timeline->duration) - last->position);
}

void XMLDataParser::parseFrame(const XMLElement* element, Frame* frame) const {
    frame->duration = framesToMilliseconds(readInt(element, ConstValues::A_DURATION));
    frame->action = readText(element, ConstValues::A_ACTION);
    frame->event = readText(element, ConstValues::A_EVENT);
    frame->sound = readText(element, ConstValues::A_SOUND);
}

TransformFrame* XMLDataParser::parseTransformFrame(const XMLElement* element) const {
    auto* frame = new TransformFrame();
    parseFrame(element, frame);
    frame->visible = !getBoolean(element, ConstValues::A_HIDE.c_str(), false);
    // Absent gives 10 and invalid gives 20, both read as linear timing when frames are
    // interpolated.
    frame->tweenEasing = getNumber(element, ConstValues::A_TWEEN_EASING.c_str(), 10, 20);
    frame->tweenRotate = readInt(element, ConstValues::A_TWEEN_ROTATE);
    frame->tweenScale = getBoolean(element, ConstValues::A_TWEEN_SCALE.c_str(), true);
    frame->displayIndex = readInt(element, ConstValues::A_DISPLAY_INDEX);
    // The slot's zOrder is later subtracted from this value.
    frame->zOrder = getNumber(element, ConstValues::A_Z_ORDER.c_str(), 0, 0);
    // The file gives global poses; transform starts as a copy and is made relative by
    // transformAnimationData.
    parseTransformChild(element, &frame->global, &frame->pivot);
    frame->transform = frame->global;
    frame->scaleOffset.x = getNumber(element, ConstValues::A_SCALE_X_OFFSET.c_str(), 0, 0);
    frame->scaleOffset.y = getNumber(element, ConstValues::A_SCALE_Y_OFFSET.c_str(), 0, 0);
    if (const XMLElement* color = firstChild(element, ConstValues::COLOR_TRANSFORM)) {
        frame->color = parseColorTransform(color);
    }
    return frame;
}

void XMLDataParser::parseTransform(const XMLElement* element, Transform* transform) const {
    // With a scale of 2, an x of 100 becomes 50.
    transform->x = readFloat(element, ConstValues::A_X) / _armatureScale;
    transform->y = readFloat(element, ConstValues::A_Y) / _armatureScale;
    // 90 degrees becomes about 1.5708 radians.
    transform->skewX = readFloat(element, ConstValues::A_SKEW_X) * kDegreesToRadians;
    transform->skewY = readFloat(element, ConstValues::A_SKEW_Y) * kDegreesToRadians;
    // An absent scale is the identity: 0 would hide whatever the transform carries.
    transform->scaleX = readFloat(element, ConstValues::A_SCALE_X, 1);
    transform->scaleY = readFloat(element, ConstValues::A_SCALE_Y, 1);
}

void XMLDataParser::parseTransformChild(const XMLElement* element, Transform* transform, Point* pivot) const {
    const XMLElement* child = firstChild(element, ConstValues::TRANSFORM);
    if (!child) {
        return;
    }
    parseTransform(child, transform);
    if (pivot) {
        pivot->x = readFloat(child, ConstValues::A_PIVOT_X) / _armatureScale;
        pivot->y = readFloat(child, ConstValues::A_PIVOT_Y) / _armatureScale;
    }
}

ColorTransform* XMLDataParser::parseColorTransform(const XMLElement* element) const {
    static const struct {
        const std::string& offsetName;
        int32_t ColorTransform::*offset;
        const std::string& multiplierName;
        float ColorTransform::*multiplier;
    } kChannels[] = {
        {ConstValues::A_ALPHA_OFFSET, &ColorTransform::alphaOffset, ConstValues::A_ALPHA_MULTIPLIER,
         &ColorTransform::alphaMultiplier},
        {ConstValues::A_RED_OFFSET, &ColorTransform::redOffset, ConstValues::A_RED_MULTIPLIER,
         &ColorTransform::redMultiplier},
        {ConstValues::A_GREEN_OFFSET, &ColorTransform::greenOffset, ConstValues::A_GREEN_MULTIPLIER,
         &ColorTransform::greenMultiplier},
        {ConstValues::A_BLUE_OFFSET, &ColorTransform::blueOffset, ConstValues::A_BLUE_MULTIPLIER,
         &ColorTransform::blueMultiplier},
    };
    auto* color = new ColorTransform();
    for (const auto& channel : kChannels) {
        color->*channel.offset = readColorOffset(element, channel.offsetName);
        // Percentages; an absent one is 100 (unchanged), not 0 (invisible).
        color->*channel.multiplier = readFloat(element, channel.multiplierName, 100) * 0.01f;
    }
    return color;
}

template <class Area>
Area* XMLDataParser::parseAreaData(const XMLElement* element) const {
    auto* area = new Area();
    area->name = readText(element, ConstValues::A_NAME);
    area->width = readFloat(element, ConstValues::A_WIDTH);
    area->height = readFloat(element, ConstValues::A_HEIGHT);
    parseTransformChild(element, &area->transform, &area->pivot);
    return area;
}

// All rectangles are appended before any ellipse, whatever their order in the document.
void XMLDataParser::parseAreas(const XMLElement* element, std::vector<IAreaData*>* areas) const {
    forEachChild(element, ConstValues::RECTANGLE,
                 [&](const XMLElement* e) { areas->push_back(parseAreaData<RectangleData>(e)); });
    forEachChild(element, ConstValues::ELLIPSE,
                 [&](const XMLElement* e) { areas->push_back(parseAreaData<EllipseData>(e)); });
}

TextureAtlasData* XMLDataParser::parseTextureAtlasData(const void* rawData, float scale) {
    auto* root = static_cast<const XMLElement*>(rawData);
    if (!root) {
        return nullptr;
    }
    _textureScale = usableScale(scale);
    auto* atlas = new TextureAtlasData();
    atlas->name = readText(root, ConstValues::A_NAME);
    atlas->imagePath = readText(root, ConstValues::A_IMAGE_PATH);
    forEachChild(root, ConstValues::SUB_TEXTURE,
                 [&](const XMLElement* e) { atlas->textureDataList.push_back(parseTextureData(e)); });
    return atlas;
}

TextureData* XMLDataParser::parseTextureData(const XMLElement* element) const {
    auto* texture = new TextureData();
    texture->name = readText(element, ConstValues::A_NAME);
    // An absent or unreadable value is false.
    texture->rotated = readAs<bool>(element, ConstValues::A_ROTATED);
    // Every length is divided by the texture scale: with a scale of 2, a width of 64 becomes 32.
    auto length = [&](const std::string& name) { return readFloat(element, name) / _textureScale; };
    texture->region = Rectangle(length(ConstValues::A_X), length(ConstValues::A_Y), length(ConstValues::A_WIDTH),
                                length(ConstValues::A_HEIGHT));
    Rectangle frame(length(ConstValues::A_FRAME_X), length(ConstValues::A_FRAME_Y),
                    length(ConstValues::A_FRAME_WIDTH), length(ConstValues::A_FRAME_HEIGHT));
    // Otherwise texture->frame keeps its constructed value.
    if (frame.width > 0 && frame.height > 0) {
        texture->frame = new Rectangle(frame);
    }
    return texture;
}

} // namespace dragonBones
