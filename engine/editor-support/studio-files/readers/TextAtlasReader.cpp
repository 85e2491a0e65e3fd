/*
 * Builds and configures TextAtlas widgets from four studio sources: a JSON dictionary, a binary
 * node tree read through CsbLoader, an XML element turned into a TextAtlasOptions flatbuffer
 * table, and that table read back. Each source ends in one TextAtlas::setProperty call that takes
 * text, image path, cell width, cell height and start character together, so the binary path holds
 * the values in locals until its loop ends. The character map is applied only when its resource
 * type is 0. Other types skip setProperty, but the generic widget steps still run.
 * createNodeWithFlatBuffers pairs TextAtlas::create with setPropsWithFlatBuffers.
 */
#include "editor-support/studio-files/readers/TextAtlasReader.h"

#include <cstdlib>
#include <string>

#include "ContainerReaderOptions_generated.h"
#include "core/TextNumbers.h"
#include "editor-support/studio-files/readers/ContainerReaderSupport.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "ui/TextAtlas.h"

namespace kilnstudio {

KILN_STUDIO_READER_DEFINE(TextAtlasReader)

using kiln::ui::TextAtlas;

void TextAtlasReader::setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) {
    // Generic widget properties are set first. When the cast below yields null, nothing
    // atlas-specific is set.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    TextAtlas* atlas = containers::widgetAs<TextAtlas>(widget, "TextAtlasReader");
    if (!atlas) {
        return;
    }
    auto* dict = DictionaryHelper::getInstance();
    const rapidjson::Value& file = dict->getSubDictionary_json(options, "charMapFileData");
    // A missing resourceType reads as 0. Only the file path is joined to the document folder: a
    // folder of ui/ and a path of digits.png give ui/digits.png. Without the key the defaults
    // apply, for example the text 12345678 in 24x32 cells.
    if (dict->getIntValue_json(file, "resourceType", 0) == 0) {
        // A missing path or start character reads as empty.
        const char* path = dict->getStringValue_json(file, "path");
        atlas->setProperty(dict->getStringValue_json(options, "stringValue", "12345678"),
                           path ? ReaderContext::getDocumentFolder() + path : std::string(),
                           dict->getIntValue_json(options, "itemWidth", 24),
                           dict->getIntValue_json(options, "itemHeight", 32),
                           dict->getStringValue_json(options, "startCharMap", ""));
    }
    // Colors are applied after setProperty, so they act on the atlas as just configured.
    setColorPropsFromJsonDictionary(widget, options);
}

void TextAtlasReader::setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    TextAtlas* atlas = containers::widgetAs<TextAtlas>(widget, "TextAtlasReader");
    if (!atlas) {
        return;
    }
    // Keys the node lacks take the JSON form's defaults.
    std::string stringValue;
    std::string startCharMap;
    std::string path;
    int resourceType = 0;
    float itemWidth = 24.0f;
    float itemHeight = 32.0f;
    beginSetBasicProperties(widget);
    // Only the atlas's own keys reach this callback. The values wait in the locals because
    // setProperty needs all five at once.
    forEachOwnBinaryProperty(widget, csbLoader, csbNode, [&](stExpCsbNode* child, const std::string& key, const char* value) {
        if (key == "stringValue") {
            stringValue = value;
        } else if (key == "startCharMap") {
            startCharMap = value;
        } else if (key == "charMapFileData") {
            // The resource type and path are read from the child node rather than from value.
            resourceType = containers::binaryResourceType(csbLoader, child, valueToInt);
            path = getResourcePath(csbLoader, child, resourceType);
        } else if (key == "itemWidth") {
            itemWidth = valueToFloat(value);
        } else if (key == "itemHeight") {
            itemHeight = valueToFloat(value);
        }
    });
    // With no charMapFileData key, resourceType stays 0, so setProperty still runs with an empty
    // path.
    if (resourceType == 0) {
        // The float cell sizes are converted by truncToInt, and the atlas is set before
        // endSetBasicProperties closes the block opened above.
        atlas->setProperty(stringValue, path, containers::truncToInt(itemWidth), containers::truncToInt(itemHeight), startCharMap);
    }
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextAtlasReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // A null argument yields offset 0, the flatbuffers null offset.
    if (!objectData || !builder) {
        return 0;
    }
    // The widget table, the file element and both strings are finished before
    // TextAtlasOptionsBuilder starts, because a flatbuffer cannot build a child while a table is
    // open.
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // These defaults are used for absent attributes: text 0123456789, a 0x0 cell and an empty
    // start character.
    std::string stringValue = "0123456789";
    std::string startCharMap;
    int itemWidth = 0;
    int itemHeight = 0;
    for (auto* attribute = objectData->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (containers::sameText(name, "LabelText")) {
            stringValue = value;
        } else if (containers::sameText(name, "CharWidth")) {
            itemWidth = kiln::textnum::readInt(value);
        } else if (containers::sameText(name, "CharHeight")) {
            itemHeight = kiln::textnum::readInt(value);
        } else if (containers::sameText(name, "StartChar")) {
            startCharMap = value;
        }
    }
    auto charMapFileData = containers::writeFileElement(objectData, "LabelAtlasFileImage_CNB", builder);
    auto stringValueOffset = builder->CreateString(stringValue);
    auto startCharMapOffset = builder->CreateString(startCharMap);

    // The add order only changes the layout inside the table, not the values read back.
    flatbuffers::TextAtlasOptionsBuilder options(*builder);
    options.add_itemHeight(itemHeight);
    options.add_itemWidth(itemWidth);
    options.add_startCharMap(startCharMapOffset);
    options.add_stringValue(stringValueOffset);
    options.add_charMapFileData(charMapFileData);
    options.add_widgetOptions(flatbuffers::Offset<flatbuffers::WidgetOptions>(widgetOptions.o));
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void TextAtlasReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* optionsTable) {
    TextAtlas* atlas = containers::widgetAs<TextAtlas>(node, "TextAtlasReader");
    if (!atlas || !optionsTable) {
        return;
    }
    // The table is taken as a TextAtlasOptions with no check, so the caller must pass that type.
    const auto* options = reinterpret_cast<const flatbuffers::TextAtlasOptions*>(optionsTable);
    const auto* file = options->charMapFileData();
    // A missing file entry or a non-zero type skips setProperty; the widget options below still
    // apply.
    if (file && file->resourceType() == 0) {
        atlas->setProperty(containers::textOf(options->stringValue()), containers::textOf(file->path()), options->itemWidth(),
                           options->itemHeight(), containers::textOf(options->startCharMap()));
    }
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        atlas, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
}

// Returns the new atlas with its properties set, or null when create fails.
kiln::Node* TextAtlasReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    TextAtlas* atlas = TextAtlas::create();
    if (atlas) {
        setPropsWithFlatBuffers(atlas, options);
    }
    return atlas;
}

} // namespace kilnstudio
