/*
 * Declares the PageView reader as a LayoutReader subclass. It overrides every read and apply hook
 * with PageView versions, and it has its own getResourceType. The JSON and binary hooks defer to
 * LayoutReader. The options-table hooks use PageViewOptions.
 */
#pragma once

#include <string>

#include "editor-support/studio-files/readers/LayoutReader.h"

namespace kilnstudio {

// Reader of ui::PageView: the panel's properties alone, under the page view's
// name and options table PageViewOptions.
class PageViewReader : public LayoutReader {
    KILN_STUDIO_READER_DECLARE(PageViewReader)

public:
    PageViewReader() = default;
    ~PageViewReader() override = default;

    void setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    int getResourceType(std::string type);
};

} // namespace kilnstudio
