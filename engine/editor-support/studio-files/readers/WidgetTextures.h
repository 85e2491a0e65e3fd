#pragma once

// The texture slots of the widget readers (button, check box, image view,
// loading bar, slider): one resource a slot, loaded through one of the
// widget's loaders, in each of the forms the readers read.

#include <cstddef>
#include <string>

#include "CSParseBinary_generated.h"
#include "editor-support/studio-files/readers/WidgetReader.h"
#include "ui/Widget.h"

namespace kilnstudio {

template <typename WidgetType>
using TextureLoader = void (WidgetType::*)(const std::string&, kiln::ui::Widget::TextureResType);

// A slot: its key in the old JSON and binary forms, and its loader.
template <typename WidgetType>
struct TextureSlot {
    const char* key;
    TextureLoader<WidgetType> load;
};

// Loads `path` of resource type `type` (0 a file, 1 a sheet frame).
template <typename WidgetType>
void loadTexture(WidgetType* widget, TextureLoader<WidgetType> load, const std::string& path, int type) {
    (widget->*load)(path, static_cast<kiln::ui::Widget::TextureResType>(WidgetReader::textureResType(type)));
}

// The slot's resource object in old JSON options.
template <typename WidgetType>
void loadJsonTexture(WidgetReader& reader, WidgetType* widget, const TextureSlot<WidgetType>& slot,
                     const rapidjson::Value& options) {
    std::string path;
    int type = 0;
    reader.jsonResource(options, slot.key, path, type);
    loadTexture(widget, slot.load, path, type);
}

// Every slot's resource object in old JSON options, in the slots' order.
template <typename WidgetType, size_t N>
void loadJsonTextures(WidgetReader& reader, WidgetType* widget, const TextureSlot<WidgetType> (&slots)[N],
                      const rapidjson::Value& options) {
    for (const TextureSlot<WidgetType>& slot : slots) {
        loadJsonTexture(reader, widget, slot, options);
    }
}

// An old binary child: when `key` is a slot's, loads its resource node and
// answers true.
template <typename WidgetType, size_t N>
bool loadBinaryTexture(WidgetReader& reader, WidgetType* widget, const TextureSlot<WidgetType> (&slots)[N],
                       const std::string& key, CsbLoader* csbLoader, stExpCsbNode* child) {
    for (const TextureSlot<WidgetType>& slot : slots) {
        if (key == slot.key) {
            std::string path;
            int type = 0;
            reader.binaryResource(csbLoader, child, path, type);
            loadTexture(widget, slot.load, path, type);
            return true;
        }
    }
    return false;
}

// A resource table of the binary node format; a missing table or an unknown
// type loads nothing.
template <typename WidgetType>
void loadTableTexture(WidgetType* widget, TextureLoader<WidgetType> load, const flatbuffers::ResourceData* data) {
    loadTexture(widget, load, WidgetReader::resourcePath(data), WidgetReader::resourceType(data));
}

// Each slot's resource table, `tables` given in the slots' order.
template <typename WidgetType, size_t N>
void loadTableTextures(WidgetType* widget, const TextureSlot<WidgetType> (&slots)[N],
                       const flatbuffers::ResourceData* const (&tables)[N]) {
    for (size_t i = 0; i < N; ++i) {
        loadTableTexture(widget, slots[i].load, tables[i]);
    }
}

} // namespace kilnstudio
