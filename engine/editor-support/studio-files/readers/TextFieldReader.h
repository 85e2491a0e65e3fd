/*
 * Declares the TextField reader, which overrides the five WidgetReader hooks for JSON, binary,
 * XML-to-flatbuffer, flatbuffer property setting and node creation.
 */
#pragma once

#include "editor-support/studio-files/readers/WidgetReader.h"

namespace kilnstudio {

// Reader of ui::TextField (an editable text input); options table TextFieldOptions.
class TextFieldReader : public WidgetReader {
    KILN_STUDIO_READER_DECLARE(TextFieldReader)

public:
    TextFieldReader() = default;
    ~TextFieldReader() override = default;

    // Calls the base reader first, then sets the text, font, length and password settings.
    void setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) override;
    // Returns a null offset when either argument is null.
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    // Returns null if the TextField cannot be created.
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace kilnstudio
