#pragma once

#include <string>

#include "editor-support/studio-files/readers/WidgetReader.h"

namespace kilnstudio {

// Reader of ui::Layout (the editor's "Panel"): background colour or gradient,
// background image (optionally nine-slice), clipping and layout type; options
// table PanelOptions. The scroll, page and list view readers build on it.
class LayoutReader : public WidgetReader {
    KILN_STUDIO_READER_DECLARE(LayoutReader)

public:
    LayoutReader() = default;
    ~LayoutReader() override = default;

    void setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // An editor XML resource "Type" text as a texture resource type.
    int getResourceType(std::string type);
};

} // namespace kilnstudio
