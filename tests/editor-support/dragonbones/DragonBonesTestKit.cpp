/*
 * Support for the DragonBones tests: parses XML strings into skeleton and atlas data through
 * tinyxml2 and XMLDataParser, and supplies test subclasses of slot, factory and atlas. It records
 * dispatched events as strings and destroyed objects by address. GoneRecorder works through one
 * file-level pointer that the object-gone listener writes into, so recording lasts from its
 * construction to its destruction. The fixture helpers produce a 24 by 8 image, an atlas whose red
 * and green sub-textures cut that image at x = 16, and a skeleton whose slots show those two
 * images.
 */
#include "editor-support/dragonbones/DragonBonesTestKit.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <tinyxml2.h>

#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/animation/AnimationState.h"
#include "editor-support/dragonbones/core/ObjectLifetime.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "editor-support/dragonbones/core/TextureAtlasData.h"
#include "editor-support/dragonbones/parsers/XMLDataParser.h"

namespace dragonBones::test {

// Returns null when the text isn't well-formed XML or has no root element; otherwise returns what
// the parser builds, with `scale` passed on.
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
    // Builds "type", then ":state" and ":label" when present; a frame event of state walk labelled
    // step records as "<type>:walk:step".
    std::string text = eventData->getStringType();
    if (eventData->animationState) {
        text += ":" + eventData->animationState->getName();
    }
    if (!eventData->frameLabel.empty()) {
        text += ":" + eventData->frameLabel;
    }
    events.push_back(text);
    // The text also goes to the optional sink, a list that may be shared; onEvent runs only after
    // both are updated.
    if (sink) {
        sink->push_back(text);
    }
    if (onEvent) {
        onEvent(eventData);
    }
}

namespace {
// Only one recorder can be live: a newer one redirects this pointer, and destroying any of them
// stops recording.
std::vector<const void*>* s_gone = nullptr;
void recordGone(const void* object) {
    if (s_gone) {
        s_gone->push_back(object);
    }
}
} // namespace

GoneRecorder::GoneRecorder() {
    s_gone = &_gone;
    setObjectGoneListener(&recordGone);
}

GoneRecorder::~GoneRecorder() {
    // The listener is cleared before the pointer, and recordGone also checks the pointer for null.
    setObjectGoneListener(nullptr);
    s_gone = nullptr;
}

bool GoneRecorder::went(const void* object) const {
    return std::find(_gone.begin(), _gone.end(), object) != _gone.end();
}

void TestSlot::disposeDisplayList() {
    // Let go of the child shown first: its deletion may wait for its update.
    showChildArmature(nullptr);
    // Armature displays are destroyed, and every entry is then nulled, so the list holds no
    // display pointers afterwards.
    for (DisplayEntry& entry : _displayList) {
        if (entry.second == DisplayType::ARMATURE && entry.first) {
            Armature::destroy(static_cast<Armature*>(entry.first));
        }
        entry.first = nullptr;
    }
    _display = nullptr;
}

Armature* TestFactory::generateArmature(ArmatureData* armatureData) const {
    // A container token: any non-null pointer the slots can be "added" to.
    static int container = 0;
    // Each armature gets its own Animation and RecordingDispatcher, while all share the one
    // container token.
    return new TestArmature(armatureData, new Animation(), new RecordingDispatcher(), &container);
}

void DataOnlyAtlas::dispose() {
    // Nulling after delete makes a second dispose delete a null pointer, which does nothing.
    delete textureAtlasData;
    textureAtlasData = nullptr;
}

bool writeBodyPng(const std::string& path) {
    // Columns 0–15 are red and 16–23 green, matching the atlas's red (x 0, width 16) and green (x
    // 16, width 8) sub-textures.
    return kiln::test::writePng(path, 24, 8, [](int x, int) {
        return x < 16 ? kiln::Color4B(255, 0, 0, 255) : kiln::Color4B(0, 255, 0, 255);
    });
}

std::string readText(const std::string& path) {
    // Reads the whole file as bytes; a file that can't be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string bodySkeletonXml() {
    // Bone arm is listed before its parent root; walk carries the frame events step and stepB plus
    // armUp on the arm timeline, and idle only moves root.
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
    // imagePath is placed into the attribute exactly as given.
    return "<TextureAtlas name=\"body\" imagePath=\"" + imagePath +
           "\">\n"
           "  <SubTexture name=\"red\" x=\"0\" y=\"0\" width=\"16\" height=\"8\"/>\n"
           "  <SubTexture name=\"green\" x=\"16\" y=\"0\" width=\"8\" height=\"8\"/>\n"
           "</TextureAtlas>\n";
}

} // namespace dragonBones::test
