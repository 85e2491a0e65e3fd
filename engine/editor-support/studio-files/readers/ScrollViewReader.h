#pragma once

#include <string>

#include "editor-support/studio-files/readers/LayoutReader.h"

namespace kilnstudio {

// Reader of ui::ScrollView: the panel's properties, then the inner container
// size, scroll direction and bounce; options table ScrollViewOptions.
class ScrollViewReader : public LayoutReader {
    KILN_STUDIO_READER_DECLARE(ScrollViewReader)

public:
    ScrollViewReader() = default;
    ~ScrollViewReader() override = default;

    void setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    int getResourceType(std::string type);
};

} // namespace kilnstudio
