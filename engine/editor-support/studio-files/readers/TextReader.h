/*
 * Reader for ui::Text widgets. It overrides each of WidgetReader's entry points: old JSON and
 * binary input, editor XML to a FlatBuffers options table, and that table onto a node or into a
 * new node. This lets label options join the common widget ones.
 */
#pragma once

#include "editor-support/studio-files/readers/WidgetReader.h"

namespace kilnstudio {

// Reader of ui::Text (a label in a system or TrueType font); options table
// TextOptions.
class TextReader : public WidgetReader {
    KILN_STUDIO_READER_DECLARE(TextReader)

public:
    TextReader() = default;
    ~TextReader() override = default;

    void setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace kilnstudio
