/*
 * Declares the TextBMFont reader, which overrides the five WidgetReader hooks for JSON, binary,
 * XML-to-flatbuffer, flatbuffer property setting and node creation.
 */
#pragma once

#include "editor-support/studio-files/readers/WidgetReader.h"

namespace kilnstudio {

// Reader of ui::TextBMFont (a label in a bitmap font); options table TextBMFontOptions.
class TextBMFontReader : public WidgetReader {
    KILN_STUDIO_READER_DECLARE(TextBMFontReader)

public:
    TextBMFontReader() = default;
    ~TextBMFontReader() override = default;

    // Calls the base reader first, then the font file and the label text.
    void setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) override;
    // Returns a null offset when either argument is null.
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    // Returns null if the TextBMFont cannot be created.
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace kilnstudio
