#pragma once

#include <string>

#include "editor-support/studio-files/readers/WidgetReader.h"

namespace kilnstudio {

// Reader of ui::LoadingBar: one texture, a percent and a direction.
class LoadingBarReader : public WidgetReader {
    KILN_STUDIO_READER_DECLARE(LoadingBarReader)

public:
    LoadingBarReader() = default;
    ~LoadingBarReader() override = default;

    void setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // An XML resource "Type" text as a resource type.
    int getResourceType(std::string key);

    // Checks a LoadingBarOptions table inside [data, data + size).
    static bool verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table);
};

} // namespace kilnstudio
