#include "editor-support/dragonbones/DragonBonesTestKit.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <tinyxml2.h>

#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/animation/AnimationState.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "editor-support/dragonbones/core/TextureAtlasData.h"
#include "editor-support/dragonbones/parsers/XMLDataParser.h"
#include "platform/Image.h"

namespace dragonBones::test {

DragonBonesData* parseSkeleton(const std::string& xml, float scale) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xml.c_str(), xml.size()) != tinyxml2::XML_SUCCESS || !document.RootElement()) {
        return nullptr;
    }
    XMLDataParser parser;
    return parser.parseDragonBonesData(document.RootElement(), scale);
}

TextureAtlasData* parseAtlas(const std::string& xml, float scale) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xml.c_str(), xml.size()) != tinyxml2::XML_SUCCESS || !document.RootElement()) {
        return nullptr;
    }
    XMLDataParser parser;
    return parser.parseTextureAtlasData(document.RootElement(), scale);
}

void RecordingDispatcher::dispatchEvent(EventData* eventData) {
    std::string text = eventData->getStringType();
    if (eventData->animationState) {
        text += ":" + eventData->animationState->getName();
    }
    if (!eventData->frameLabel.empty()) {
        text += ":" + eventData->frameLabel;
    }
    events.push_back(text);
    if (sink) {
        sink->push_back(text);
    }
    if (onEvent) {
        onEvent(eventData);
    }
}

void TestSlot::disposeDisplayList() {
    for (DisplayEntry& entry : _displayList) {
        if (entry.second == DisplayType::ARMATURE && entry.first) {
            Armature::destroy(static_cast<Armature*>(entry.first));
        }
        entry.first = nullptr;
    }
    _childArmature = nullptr;
    _display = nullptr;
}

Armature* TestFactory::generateArmature(ArmatureData* armatureData) const {
    // A container token: any non-null pointer the slots can be "added" to.
    static int container = 0;
    return new TestArmature(armatureData, new Animation(), new RecordingDispatcher(), &container);
}

void DataOnlyAtlas::dispose() {
    delete textureAtlasData;
    textureAtlasData = nullptr;
}

bool writeBodyPng(const std::string& path) {
    const int width = 24;
    const int height = 8;
    std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[static_cast<size_t>((y * width + x) * 4)];
            p[0] = x < 16 ? 255 : 0;
            p[1] = x < 16 ? 0 : 255;
            p[2] = 0;
            p[3] = 255;
        }
    }
    kiln::Image image;
    return image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8) &&
           image.saveToFile(path, false);
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TempFolder::TempFolder() {
    char pattern[] = "/tmp/kiln-bones-XXXXXX";
    if (mkdtemp(pattern) != nullptr) {
        _path = pattern;
    }
}

TempFolder::~TempFolder() {
    if (!_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
}

std::string bodySkeletonXml() {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<dragonBones name="body" version="2.3" frameRate="10">
  <armature name="body">
    <bone name="arm" parent="root" length="40">
      <transform x="130" y="50" skX="0" skY="0" scX="1" scY="1"/>
    </bone>
    <bone name="root">
      <transform x="100" y="50" skX="0" skY="0" scX="1" scY="1"/>
    </bone>
    <skin name="">
      <slot name="armSlot" parent="arm" z="1">
        <display name="red" type="image"><transform x="10" y="0" pX="8" pY="4"/></display>
        <display name="green" type="image"><transform x="0" y="0" pX="4" pY="4"/></display>
      </slot>
      <slot name="rootSlot" parent="root" z="0">
        <display name="green" type="image"><transform x="0" y="0" pX="4" pY="4"/></display>
      </slot>
    </skin>
    <animation name="walk" duration="10" loop="0" fadeInTime="0.5" autoTween="1">
      <frame duration="5" event="step"/>
      <frame duration="5" event="stepB"/>
      <timeline name="root">
        <frame duration="10"><transform x="100" y="50"/></frame>
      </timeline>
      <timeline name="arm">
        <frame duration="5" tweenEasing="0"><transform x="130" y="50"/></frame>
        <frame duration="5" event="armUp"><transform x="150" y="50"/></frame>
      </timeline>
    </animation>
    <animation name="idle" duration="4" loop="2">
      <timeline name="root">
        <frame duration="4"><transform x="100" y="40"/></frame>
      </timeline>
    </animation>
  </armature>
</dragonBones>
)";
}

std::string bodyAtlasXml(const std::string& imagePath) {
    return "<TextureAtlas name=\"body\" imagePath=\"" + imagePath +
           "\">\n"
           "  <SubTexture name=\"red\" x=\"0\" y=\"0\" width=\"16\" height=\"8\"/>\n"
           "  <SubTexture name=\"green\" x=\"16\" y=\"0\" width=\"8\" height=\"8\"/>\n"
           "</TextureAtlas>\n";
}

} // namespace dragonBones::test
