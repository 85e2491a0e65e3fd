#pragma once

// Small helpers shared by the text and container readers' sources.

#include <cstring>
#include <string>
#include <typeinfo>

#include <flatbuffers/flatbuffers.h>
#include <tinyxml2.h>

#include "CSParseBinary_generated.h"
#include "core/Log.h"
#include "editor-support/studio/CsbLoader.h"
#include "renderer/RenderServices.h"

namespace kilnstudio::containers {

// The widget as the reader's kind, or null with a log line: a driver that
// pairs a reader with a widget of another class must not get a bad cast.
template <typename WidgetType, typename Base>
WidgetType* widgetAs(Base* widget, const char* readerName) {
    auto* typed = dynamic_cast<WidgetType*>(widget);
    if (!typed) {
        kiln::log("%s: the node is not a widget of the reader's kind; skipped", readerName);
    }
    return typed;
}

// A boolean of the editor's XML: true only for the text "True".
inline bool xmlTrue(const char* text) { return text && std::strcmp(text, "True") == 0; }

inline bool sameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// A string field that may be absent reads as empty.
inline std::string textOf(const flatbuffers::String* value) {
    return value ? std::string(value->c_str(), value->size()) : std::string();
}

// The view's size in points, or zero without a director.
inline kiln::Size winSize() {
    auto* services = kiln::RenderServices::get();
    return services ? services->getWinSize() : kiln::Size();
}

// "Path" and "Plist" of the child elements named `elementName` (a later one
// overrides); its "Type" is not read.
inline void readFileElement(const tinyxml2::XMLElement* objectData, const char* elementName, std::string& path,
                            std::string& plistFile) {
    for (auto* child = objectData->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (!sameText(child->Name(), elementName)) {
            continue;
        }
        if (const char* value = child->Attribute("Path")) {
            path = value;
        }
        if (const char* value = child->Attribute("Plist")) {
            plistFile = value;
        }
    }
}

// The ResourceData table of the `elementName` children (readFileElement):
// the path string, the sheet-name string, then the table, whose type is left
// at 0.
inline flatbuffers::Offset<flatbuffers::ResourceData> writeFileElement(const tinyxml2::XMLElement* objectData,
                                                                      const char* elementName,
                                                                      flatbuffers::FlatBufferBuilder* builder) {
    std::string path;
    std::string plistFile;
    readFileElement(objectData, elementName, path, plistFile);
    auto pathOffset = builder->CreateString(path);
    auto plistOffset = builder->CreateString(plistFile);
    flatbuffers::ResourceDataBuilder resource(*builder);
    resource.add_path(pathOffset);
    resource.add_plistFile(plistOffset);
    return resource.Finish();
}

// A float truncated towards zero, clamped into int (NaN gives 0).
inline int truncToInt(float value) {
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483647.0f) {
        return 2147483647;
    }
    if (value <= -2147483648.0f) {
        return -2147483647 - 1;
    }
    return static_cast<int>(value);
}

inline unsigned char lowByte(int value) { return static_cast<unsigned char>(value & 0xff); }

// Calls fn(child, key, value) for each child of an old binary options node,
// in stored order.
template <typename Fn>
void forEachBinaryChild(CsbLoader* loader, stExpCsbNode* node, Fn&& fn) {
    if (!loader || !node) {
        return;
    }
    const int count = node->GetChildNum();
    stExpCsbNode* children = node->GetChildArray(loader);
    if (!children) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        stExpCsbNode* child = &children[i];
        const std::string key = child->GetName(loader);
        fn(child, key, child->GetValue(loader));
    }
}

// The resource type of an old binary resource node: the value of its child 2
// (0 when the node has fewer children).
template <typename ToInt>
int binaryResourceType(CsbLoader* loader, stExpCsbNode* node, const ToInt& toInt) {
    if (node->GetChildNum() < 3) {
        return 0;
    }
    stExpCsbNode* children = node->GetChildArray(loader);
    return children ? toInt(children[2].GetValue(loader)) : 0;
}

} // namespace kilnstudio::containers
