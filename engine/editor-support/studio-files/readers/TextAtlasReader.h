/*
 * Declares the TextAtlas reader, which overrides the five WidgetReader hooks: JSON dictionary,
 * binary node, XML-to-flatbuffer conversion, flatbuffer property setting and node creation.
 */
#pragma once

#include "editor-support/studio-files/readers/WidgetReader.h"

namespace kilnstudio {

// Reader of ui::TextAtlas (characters cut from a character map image); options table TextAtlasOptions.
class TextAtlasReader : public WidgetReader {
    KILN_STUDIO_READER_DECLARE(TextAtlasReader)

public:
    TextAtlasReader() = default;
    ~TextAtlasReader() override = default;

    // Calls the base reader first, then sets the atlas only when the character map resource type
    // is 0.
    void setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) override;
    // Returns a null offset when either argument is null.
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    // Returns null if the TextAtlas cannot be created.
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace kilnstudio
