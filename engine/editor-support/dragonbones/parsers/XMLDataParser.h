#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor-support/dragonbones/parsers/BaseDataParser.h"

namespace tinyxml2 {
class XMLElement;
}

namespace dragonBones {

class ArmatureData;
class BoneData;
class ColorTransform;
class DisplayData;
class Frame;
class IAreaData;
class Point;
class SkinData;
class SlotData;
class TextData;
class TextureData;
class Timeline;

// Reads the skeleton and texture-atlas XML files into skeleton and atlas
// data. Lengths are divided by the scale given (the content scale factor),
// angles turned into radians and frame counts into milliseconds.
class XMLDataParser : public BaseDataParser {
public:
    // rawData is the document's root element (tinyxml2::XMLElement); the
    // caller owns the result.
    TextureAtlasData* parseTextureAtlasData(const void* rawData, float scale = 1.f) override;
    DragonBonesData* parseDragonBonesData(const void* rawData, float scale = 1.f) override;

    // An attribute as a boolean: `defaultValue` when absent; "0", "NaN",
    // "false", "null", "undefined" and "" are false.
    static bool getBoolean(const tinyxml2::XMLElement* element, const char* name, bool defaultValue);
    // An attribute as a number: valueIfAbsent when absent, valueIfInvalid for
    // "NaN", "false", "null", "undefined" and "".
    static float getNumber(const tinyxml2::XMLElement* element, const char* name, float valueIfAbsent,
                           float valueIfInvalid);

private:
    ArmatureData* parseArmatureData(const tinyxml2::XMLElement* element) const;
    BoneData* parseBoneData(const tinyxml2::XMLElement* element) const;
    SkinData* parseSkinData(const tinyxml2::XMLElement* element) const;
    SlotData* parseSlotData(const tinyxml2::XMLElement* element) const;
    DisplayData* parseDisplayData(const tinyxml2::XMLElement* element) const;
    TextData* parseTextData(const tinyxml2::XMLElement* element) const;
    AnimationData* parseAnimationData(const tinyxml2::XMLElement* element, const ArmatureData* armatureData) const;
    TransformTimeline* parseTransformTimeline(const tinyxml2::XMLElement* element, int32_t duration) const;
    void parseFrame(const tinyxml2::XMLElement* element, Frame* frame) const;
    TransformFrame* parseTransformFrame(const tinyxml2::XMLElement* element) const;
    void parseTransform(const tinyxml2::XMLElement* element, Transform* transform) const;
    // The <transform> child of `element`, if any, into `transform`, and its
    // pivot into `pivot` where one is given.
    void parseTransformChild(const tinyxml2::XMLElement* element, Transform* transform, Point* pivot) const;
    ColorTransform* parseColorTransform(const tinyxml2::XMLElement* element) const;
    // A rectangle or an ellipse (RectangleData, EllipseData).
    template <class Area>
    Area* parseAreaData(const tinyxml2::XMLElement* element) const;
    // The rectangles, then the ellipses, among `element`'s children.
    void parseAreas(const tinyxml2::XMLElement* element, std::vector<IAreaData*>* areas) const;
    TextureData* parseTextureData(const tinyxml2::XMLElement* element) const;
    static void parseTimeline(Timeline* timeline);
    int32_t framesToMilliseconds(int frames) const;

    float _textureScale = 1;
    float _armatureScale = 1;
    int32_t _frameRate = 30;
};

} // namespace dragonBones
