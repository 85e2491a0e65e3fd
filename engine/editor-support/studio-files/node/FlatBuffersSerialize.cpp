/*
 * Converts editor XML text into a CSParseBinary flatbuffer. createFlatBuffersWithXMLContent parses
 * the text and finds the Content element. Its ObjectData child becomes a NodeTree: createNodeTree
 * recurses through "Children", and a per-class reader writes each node's options. Its Animation
 * child becomes a NodeAction through createNodeAction, createTimeLine and createFrame. A
 * Conversion carries the builder, the texture list and the simulator flag through the walk, and
 * ReaderContext's scope shows the mode and list to readers during that one conversion. Simulator
 * builders stay in a stack until deleteFlatBufferBuilder pops the newest one.
 */
#include "editor-support/studio-files/node/FlatBuffersSerialize.h"

#include <cstring>
#include <new>

#include <tinyxml2.h>

#include "CSParseBinary_generated.h"
#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "editor-support/studio-files/gui/WidgetPropertiesReader.h"
#include "editor-support/studio-files/node/ComAudioReader.h"
#include "editor-support/studio-files/node/EditorXmlValues.h"
#include "editor-support/studio-files/node/NodeReaderRegistry.h"
#include "editor-support/studio-files/node/ProjectNodeReader.h"
#include "editor-support/studio-files/readers/NodeReaderProtocol.h"
#include "editor-support/studio-files/readers/ContainerReaderRegistry.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio-files/readers/ReaderRegistry.h"
#include "platform/FileUtils.h"

namespace kilnstudio {

namespace {

// destroyInstance deletes the instance and resets this pointer, so the next getInstance builds a
// new converter and registers the readers again.
FlatBuffersSerialize* s_serializer = nullptr;

// The XML parser refuses documents past 100 element levels (two per node
// level), so what it takes stays under this cut; the cut keeps the recursion
// and the verifier's table nesting bounded should that limit ever grow.
constexpr int kMaxNodeDepth = 48;

// Callers pass only elements they got from a non-null iteration, so element is never null here.
bool hasName(const tinyxml2::XMLElement* element, const char* name) {
    return std::strcmp(element->Name(), name) == 0;
}

// The "Tween" flag of every frame kind but the visibility frame: the word
// "True", and true when absent.
bool tweenFlag(const tinyxml2::XMLElement* frame) {
    const char* tween = frame->Attribute("Tween");
    // An absent "Tween" reads as true; "False", "1" or any other text reads as false.
    return tween == nullptr || editorxml::isTrue(tween);
}

int32_t frameIndex(const tinyxml2::XMLElement* frame) {
    // An absent index reads as 0; "12abc" reads as 12.
    return editorxml::toInt(frame->Attribute("FrameIndex"));
}

flatbuffers::Offset<flatbuffers::TimeLineBoolFrame> boolFrame(flatbuffers::FlatBufferBuilder& b,
                                                              const tinyxml2::XMLElement* frame) {
    // The visibility frame reads "Tween" as an integer: "True" gives 0.
    const char* tween = frame->Attribute("Tween");
    // "1" or "-2" give true, while "0", "True" and "False" give false; an absent attribute gives
    // true.
    bool tweened = tween == nullptr || editorxml::toInt(tween) != 0;
    return flatbuffers::CreateTimeLineBoolFrame(b, frameIndex(frame), tweened,
                                                editorxml::isTrue(frame->Attribute("Value")));
}

flatbuffers::Offset<flatbuffers::TimeLineIntFrame> intFrame(flatbuffers::FlatBufferBuilder& b,
                                                            const tinyxml2::XMLElement* frame) {
    // The value is read as an integer, so "3.7" becomes 3.
    return flatbuffers::CreateTimeLineIntFrame(b, frameIndex(frame), tweenFlag(frame),
                                               editorxml::toInt(frame->Attribute("Value")));
}

flatbuffers::Offset<flatbuffers::TimeLinePointFrame> pointFrame(flatbuffers::FlatBufferBuilder& b,
                                                                const tinyxml2::XMLElement* frame) {
    // A missing coordinate reads as 0.
    flatbuffers::Position position(editorxml::toFloat(frame->Attribute("X")),
                                   editorxml::toFloat(frame->Attribute("Y")));
    return flatbuffers::CreateTimeLinePointFrame(b, frameIndex(frame), tweenFlag(frame), &position);
}

flatbuffers::Offset<flatbuffers::TimeLineStringFrame> stringFrame(flatbuffers::FlatBufferBuilder& b,
                                                                  const tinyxml2::XMLElement* frame) {
    // An absent Value is still written, as an empty string.
    auto value = b.CreateString(editorxml::text(frame->Attribute("Value")));
    return flatbuffers::CreateTimeLineStringFrame(b, frameIndex(frame), tweenFlag(frame), value);
}

flatbuffers::Offset<flatbuffers::TimeLineColorFrame> colorFrame(flatbuffers::FlatBufferBuilder& b,
                                                                const tinyxml2::XMLElement* frame) {
    // Only the low 8 bits are kept: "300" gives 44, "256" gives 0 and "-1" gives 255.
    auto byte = [](const char* text) { return static_cast<uint8_t>(editorxml::toInt(text) & 0xFF); };
    // A frame without "Alpha" is transparent, as the editor writes it.
    uint8_t a = byte(frame->Attribute("Alpha"));
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t bl = 0;
    // Any child element may carry R, G or B. A later child overrides an earlier one, and a channel
    // that no child gives stays 0.
    for (const tinyxml2::XMLElement* child = frame->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (const char* v = child->Attribute("R")) {
            r = byte(v);
        }
        if (const char* v = child->Attribute("G")) {
            g = byte(v);
        }
        if (const char* v = child->Attribute("B")) {
            bl = byte(v);
        }
    }
    // Alpha comes first in the struct's argument order.
    flatbuffers::Color color(a, r, g, bl);
    return flatbuffers::CreateTimeLineColorFrame(b, frameIndex(frame), tweenFlag(frame), &color);
}

flatbuffers::Offset<flatbuffers::TimeLineTextureFrame> textureFrame(flatbuffers::FlatBufferBuilder& b,
                                                                    const tinyxml2::XMLElement* frame) {
    std::string path;
    std::string plist;
    int32_t resourceType = 0;
    // Path, Type and Plist keep the last value met across the children; resourceType is not reset
    // between children, so an earlier Type still applies to a later child that has none.
    for (const tinyxml2::XMLElement* child = frame->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (const char* v = child->Attribute("Path")) {
            path = v;
        }
        if (const char* v = child->Attribute("Type")) {
            resourceType = ReaderContext::resourceTypeFromXml(v);
        }
        if (const char* v = child->Attribute("Plist")) {
            plist = v;
        }
        // This check runs after each child, using the plist and type gathered so far, so it is not
        // limited to the final values.
        if (resourceType == 1) {
            ReaderContext::addTexture(&b, plist);
        }
    }
    // Both strings are written before CreateResourceData starts its table, because a flatbuffers
    // builder cannot create strings while a table is open.
    auto pathOffset = b.CreateString(path);
    auto plistOffset = b.CreateString(plist);
    auto resource = flatbuffers::CreateResourceData(b, pathOffset, plistOffset, resourceType);
    return flatbuffers::CreateTimeLineTextureFrame(b, frameIndex(frame), tweenFlag(frame), resource);
}

// Walks from the root element's first child: into an element's first child,
// else on to its next sibling, until a "Content" element without attributes.
const tinyxml2::XMLElement* findContent(const tinyxml2::XMLDocument& document) {
    const tinyxml2::XMLElement* root = document.RootElement();
    const tinyxml2::XMLElement* element = root != nullptr ? root->FirstChildElement() : nullptr;
    while (element != nullptr) {
        // A Content element that has attributes is not taken; the walk goes on into its children.
        if (hasName(element, "Content") && element->FirstAttribute() == nullptr) {
            return element;
        }
        const tinyxml2::XMLElement* child = element->FirstChildElement();
        // The walk never returns to a parent level: once an element has neither a child nor a next
        // sibling, the search ends with null.
        element = child != nullptr ? child : element->NextSiblingElement();
    }
    return nullptr;
}

// A frame table holding one value table in the slot of its kind.
template <class Value>
flatbuffers::Offset<flatbuffers::Frame> frameOf(flatbuffers::FlatBufferBuilder& b, flatbuffers::Offset<Value> value,
                                                void (flatbuffers::FrameBuilder::*add)(flatbuffers::Offset<Value>)) {
    // The value table is already finished when the caller passes it in, so the Frame table can
    // open now without nesting.
    flatbuffers::FrameBuilder fb(b);
    (fb.*add)(value);
    return fb.Finish();
}

// The frame kinds whose value is a point, by FrameType text.
struct PointFrameKind {
    const char* type;
    void (flatbuffers::FrameBuilder::*add)(flatbuffers::Offset<flatbuffers::TimeLinePointFrame>);
};
// Matched by exact FrameType text; the names are all different, so their order does not matter.
const PointFrameKind kPointFrameKinds[] = {
    {"RotationSkewFrame", &flatbuffers::FrameBuilder::add_rotationSkewFrame},
    {"AnchorPointFrame", &flatbuffers::FrameBuilder::add_anchorPointFrame},
    {"PositionFrame", &flatbuffers::FrameBuilder::add_positionFrame},
    {"ScaleFrame", &flatbuffers::FrameBuilder::add_scaleFrame},
};

} // namespace

struct FlatBuffersSerialize::Conversion {
    // Points into the unique_ptr held by createFlatBuffersWithXMLContent and does not own it.
    flatbuffers::FlatBufferBuilder* builder = nullptr;
    // Filled by the readers through ReaderContext's scope while the tree is walked, then written
    // as the document's textures vector.
    ReaderContext::TextureList textures;
    // Images of the sheets in `textures`; nothing fills it, so the document's
    // texturesPng is always empty.
    ReaderContext::TextureList textureImages;
    bool simulatorMode = false;
    // Keeps the too-deep warning to one log line per conversion, however many branches are cut.
    bool depthReported = false;
};

FlatBuffersSerialize* FlatBuffersSerialize::getInstance() {
    if (s_serializer == nullptr) {
        s_serializer = new (std::nothrow) FlatBuffersSerialize();
    }
    return s_serializer;
}

void FlatBuffersSerialize::destroyInstance() {
    delete s_serializer;
    s_serializer = nullptr;
}

FlatBuffersSerialize::FlatBuffersSerialize() {
    // The readers are registered here, before any conversion can look them up.
    registerNodeReaders();
    registerWidgetReaders();
    registerContainerReaders();
}

std::string FlatBuffersSerialize::getGUIClassName(const std::string& name) {
    return WidgetPropertiesReader::getGUIClassName(name);
}

int FlatBuffersSerialize::getResourceType(const std::string& typeName) {
    return ReaderContext::resourceTypeFromXml(typeName.c_str());
}

bool FlatBuffersSerialize::isSimulatorMode() {
    return ReaderContext::isSimulatorMode();
}

flatbuffers::FlatBufferBuilder* FlatBuffersSerialize::createFlatBuffersWithXMLFileForSimulator(
    const std::string& xmlFileName) {
    // The builder moves into _builders, so the returned pointer stays valid until
    // deleteFlatBufferBuilder pops it or destroyInstance runs.
    std::unique_ptr<flatbuffers::FlatBufferBuilder> builder = convertFile(xmlFileName, true);
    if (!builder) {
        return nullptr;
    }
    _builders.push_back(std::move(builder));
    return _builders.back().get();
}

void FlatBuffersSerialize::deleteFlatBufferBuilder() {
    // Only the most recently pushed builder is released; when none is held, the call does nothing.
    if (!_builders.empty()) {
        _builders.pop_back();
    }
}

std::unique_ptr<flatbuffers::FlatBufferBuilder> FlatBuffersSerialize::createFlatBuffersWithXMLFile(
    const std::string& xmlFileName) {
    return convertFile(xmlFileName, false);
}

std::unique_ptr<flatbuffers::FlatBufferBuilder> FlatBuffersSerialize::convertFile(const std::string& xmlFileName,
                                                                                  bool simulatorMode) {
    kiln::FileUtils* files = kiln::FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(xmlFileName);
    // An empty full path and a path with no file on disk are both reported as missing.
    if (fullPath.empty() || !files->isFileExist(fullPath)) {
        kiln::log("FlatBuffersSerialize: no editor file %s", xmlFileName.c_str());
        return nullptr;
    }
    return createFlatBuffersWithXMLContent(files->getStringFromFile(fullPath), simulatorMode);
}

std::unique_ptr<flatbuffers::FlatBufferBuilder> FlatBuffersSerialize::createFlatBuffersWithXMLContent(
    const std::string& xmlText, bool simulatorMode) {
    // Entities are decoded and whitespace in text is kept as written.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xmlText.data(), xmlText.size()) != tinyxml2::XML_SUCCESS) {
        kiln::log("FlatBuffersSerialize: editor XML does not parse: %s", document.ErrorStr());
        return nullptr;
    }
    const tinyxml2::XMLElement* content = findContent(document);
    if (content == nullptr) {
        kiln::log("FlatBuffersSerialize: editor XML has no Content element");
        return nullptr;
    }

    // 1024 bytes is only the starting size; the builder grows as tables are added.
    auto builder = std::make_unique<flatbuffers::FlatBufferBuilder>(1024);
    Conversion conversion;
    conversion.builder = builder.get();
    conversion.simulatorMode = simulatorMode;
    // The mode and the texture list hold for this conversion alone.
    ReaderContext::ConversionScope scope(simulatorMode, &conversion.textures);

    // These stay null offsets when Content has no such child, and the generated Create function
    // then leaves those root fields out.
    flatbuffers::Offset<flatbuffers::NodeAction> action;
    flatbuffers::Offset<flatbuffers::NodeTree> nodeTree;
    // A later Animation or ObjectData child replaces the offset kept from an earlier one.
    for (const tinyxml2::XMLElement* element = content->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        if (hasName(element, "Animation")) {
            action = createNodeAction(conversion, element);
        } else if (hasName(element, "ObjectData")) {
            nodeTree = createNodeTree(conversion, element, "NodeObjectData", 0);
        }
    }
    // Written after the whole walk, because readers keep appending to conversion.textures while it
    // runs.
    auto textures = builder->CreateVector(conversion.textures);
    auto texturesPng = builder->CreateVector(conversion.textureImages);
    auto root = flatbuffers::CreateCSParseBinary(*builder, textures, texturesPng, nodeTree, action);
    builder->Finish(root);
    return builder;
}

flatbuffers::Offset<flatbuffers::NodeTree> FlatBuffersSerialize::createNodeTree(Conversion& conversion,
                                                                               const tinyxml2::XMLElement* objectData,
                                                                               const std::string& classType,
                                                                               int depth) {
    flatbuffers::FlatBufferBuilder& b = *conversion.builder;
    size_t marker = classType.find("ObjectData");
    // The class is the text before the first "ObjectData": "ButtonObjectData" gives "Button",
    // "NodeObjectData" gives "Node", and a type without the marker is kept whole.
    std::string className = marker == std::string::npos ? classType : classType.substr(0, marker);

    auto data = createNodeOptions(conversion, objectData, className);
    if (data.IsNull()) {
        // An empty options table: the loader finds no reader and skips the node.
        data = flatbuffers::Offset<flatbuffers::Table>(b.EndTable(b.StartTable()));
    }
    auto options = flatbuffers::CreateOptions(b, flatbuffers::Offset<flatbuffers::OptionsData>(data.o));

    std::vector<flatbuffers::Offset<flatbuffers::NodeTree>> children;
    // Only the first "Children" element is read.
    const tinyxml2::XMLElement* childrenElement = objectData->FirstChildElement("Children");
    if (childrenElement != nullptr) {
        // The root is depth 0, so nodes at depths 0 to 47 are written; a node at depth 47 keeps
        // its own options, but its children are dropped.
        if (depth + 1 >= kMaxNodeDepth) {
            if (!conversion.depthReported) {
                kiln::log("FlatBuffersSerialize: node tree deeper than %d levels; the deeper nodes are dropped",
                          kMaxNodeDepth);
                conversion.depthReported = true;
            }
        } else {
            for (const tinyxml2::XMLElement* child = childrenElement->FirstChildElement(); child != nullptr;
                 child = child->NextSiblingElement()) {
                // A child without "ctype" is converted as a plain "Node".
                const char* ctype = child->Attribute("ctype");
                children.push_back(
                    createNodeTree(conversion, child, ctype != nullptr ? ctype : "NodeObjectData", depth + 1));
            }
        }
    }
    // The strings and the vector are created only after every child NodeTree is finished, since
    // this node's table may not start while a child is being built.
    auto classNameOffset = b.CreateString(className);
    auto childrenOffset = b.CreateVector(children);
    // An absent CustomClassName is written as an empty string.
    auto customClassName = b.CreateString(editorxml::text(objectData->Attribute("CustomClassName")));
    return flatbuffers::CreateNodeTree(b, classNameOffset, childrenOffset, options, customClassName);
}

flatbuffers::Offset<flatbuffers::Table> FlatBuffersSerialize::createNodeOptions(Conversion& conversion,
                                                                               const tinyxml2::XMLElement* objectData,
                                                                               const std::string& className) {
    flatbuffers::FlatBufferBuilder* b = conversion.builder;
    if (className == "ProjectNode") {
        if (conversion.simulatorMode) {
            // The simulator opens the nested editor file itself.
            return ProjectNodeReader::writeOptions(objectData, b, editorxml::scanFileData(objectData).path);
        }
        // Outside simulator mode, the reader singleton writes the project node's options.
        return ProjectNodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, b);
    }
    if (className == "SimpleAudio") {
        // Audio is sent straight to its reader singleton instead of going through the object
        // factory lookup below.
        return ComAudioReader::getInstance()->createOptionsWithFlatBuffers(objectData, b);
    }
    // The reader is looked up under the mapped GUI class name with "Reader" appended.
    std::string readerName = getGUIClassName(className) + "Reader";
    kiln::Ref* object = kiln::ObjectFactory::getInstance()->createObject(readerName);
    // This is null both when the factory knows no such name and when the object it makes is not a
    // NodeReaderProtocol.
    auto* reader = dynamic_cast<NodeReaderProtocol*>(object);
    if (reader == nullptr) {
        kiln::log("FlatBuffersSerialize: no reader for class %s", className.c_str());
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    return reader->createOptionsWithFlatBuffers(objectData, b);
}

flatbuffers::Offset<flatbuffers::NodeAction> FlatBuffersSerialize::createNodeAction(
    Conversion& conversion, const tinyxml2::XMLElement* animation) {
    flatbuffers::FlatBufferBuilder& b = *conversion.builder;
    // Missing attributes read as 0 and 0.0.
    int32_t duration = editorxml::toInt(animation->Attribute("Duration"));
    float speed = editorxml::toFloat(animation->Attribute("Speed"));
    std::vector<flatbuffers::Offset<flatbuffers::TimeLine>> timelines;
    // Every child element is taken as a timeline, whatever its element name.
    for (const tinyxml2::XMLElement* timeline = animation->FirstChildElement(); timeline != nullptr;
         timeline = timeline->NextSiblingElement()) {
        timelines.push_back(createTimeLine(conversion, timeline));
    }
    auto timelinesOffset = b.CreateVector(timelines);
    return flatbuffers::CreateNodeAction(b, duration, speed, timelinesOffset);
}

flatbuffers::Offset<flatbuffers::TimeLine> FlatBuffersSerialize::createTimeLine(
    Conversion& conversion, const tinyxml2::XMLElement* timeline) {
    flatbuffers::FlatBufferBuilder& b = *conversion.builder;
    int32_t actionTag = editorxml::toInt(timeline->Attribute("ActionTag"));
    std::string frameType = editorxml::text(timeline->Attribute("FrameType"));
    std::vector<flatbuffers::Offset<flatbuffers::Frame>> frames;
    for (const tinyxml2::XMLElement* frame = timeline->FirstChildElement(); frame != nullptr;
         frame = frame->NextSiblingElement()) {
        auto written = createFrame(conversion, frameType, frame);
        // Frames of unknown types come back null and are skipped, so a timeline whose FrameType is
        // unknown is still written, with an empty frames vector.
        if (!written.IsNull()) {
            frames.push_back(written);
        }
    }
    auto framesOffset = b.CreateVector(frames);
    auto frameTypeOffset = b.CreateString(frameType);
    return flatbuffers::CreateTimeLine(b, frameTypeOffset, actionTag, framesOffset);
}

flatbuffers::Offset<flatbuffers::Frame> FlatBuffersSerialize::createFrame(Conversion& conversion,
                                                                         const std::string& frameType,
                                                                         const tinyxml2::XMLElement* frame) {
    flatbuffers::FlatBufferBuilder& b = *conversion.builder;
    // The checks compare the exact FrameType text, and the first match decides which Frame slot is
    // filled.
    if (frameType == "VisibleFrame") {
        return frameOf(b, boolFrame(b, frame), &flatbuffers::FrameBuilder::add_visibleFrame);
    }
    if (frameType == "ZOrderFrame") {
        return frameOf(b, intFrame(b, frame), &flatbuffers::FrameBuilder::add_zOrderFrame);
    }
    for (const PointFrameKind& kind : kPointFrameKinds) {
        if (frameType == kind.type) {
            return frameOf(b, pointFrame(b, frame), kind.add);
        }
    }
    if (frameType == "EventFrame") {
        return frameOf(b, stringFrame(b, frame), &flatbuffers::FrameBuilder::add_eventFrame);
    }
    if (frameType == "ColorFrame") {
        return frameOf(b, colorFrame(b, frame), &flatbuffers::FrameBuilder::add_colorFrame);
    }
    if (frameType == "TextureFrame") {
        return frameOf(b, textureFrame(b, frame), &flatbuffers::FrameBuilder::add_textureFrame);
    }
    // A null offset marks an unknown frame type; createTimeLine drops it.
    return flatbuffers::Offset<flatbuffers::Frame>();
}

} // namespace kilnstudio
