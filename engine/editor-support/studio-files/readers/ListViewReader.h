#pragma once

#include <string>

#include "editor-support/studio-files/readers/ScrollViewReader.h"

namespace kilnstudio {

// Reader of ui::ListView: the scroll view's properties, then the list's
// direction, item gravity and item margin; options table ListViewOptions.
class ListViewReader : public ScrollViewReader {
    KILN_STUDIO_READER_DECLARE(ListViewReader)

public:
    ListViewReader() = default;
    ~ListViewReader() override = default;

    void setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    int getResourceType(std::string type);
};

} // namespace kilnstudio
