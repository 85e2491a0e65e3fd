/*
 * Builds and configures TextBMFont labels from a JSON dictionary, a binary node tree, an XML
 * element turned into a TextBMFontOptions flatbuffer table, and that table read back. Each path
 * loads the .fnt file only when its resource type is 0 and sets the label string separately. The
 * string is still set when the font is skipped. createNodeWithFlatBuffers pairs TextBMFont::create
 * with setPropsWithFlatBuffers.
 */
#include "editor-support/studio-files/readers/TextBMFontReader.h"

#include <string>

#include "ContainerReaderOptions_generated.h"
#include "editor-support/studio-files/readers/ContainerReaderSupport.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "ui/TextBMFont.h"

namespace kilnstudio {

KILN_STUDIO_READER_DEFINE(TextBMFontReader)

using kiln::ui::TextBMFont;

void TextBMFontReader::setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    TextBMFont* label = containers::widgetAs<TextBMFont>(widget, "TextBMFontReader");
    if (!label) {
        return;
    }
    auto* dict = DictionaryHelper::getInstance();
    const rapidjson::Value& file = dict->getSubDictionary_json(options, "fileNameData");
    // A missing resourceType reads as 0. The path is joined to the document folder, so a folder of
    // ui/ and a path of font.fnt load ui/font.fnt.
    if (dict->getIntValue_json(file, "resourceType", 0) == 0) {
        // A missing path loads no font (an empty name is ignored).
        if (const char* path = dict->getStringValue_json(file, "path")) {
            label->setFntFile(ReaderContext::getDocumentFolder() + path);
        }
    }
    // The string is set whatever the resource type, defaulting to Text Label.
    label->setString(dict->getStringValue_json(options, "text", "Text Label"));
    setColorPropsFromJsonDictionary(widget, options);
}

void TextBMFontReader::setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    TextBMFont* label = containers::widgetAs<TextBMFont>(widget, "TextBMFontReader");
    if (!label) {
        return;
    }
    beginSetBasicProperties(widget);
    forEachOwnBinaryProperty(widget, csbLoader, csbNode, [&](stExpCsbNode* child, const std::string& key, const char* value) {
        // The font type and path come from the child node, not from value.
        if (key == "fileNameData") {
            const int resourceType = containers::binaryResourceType(csbLoader, child, valueToInt);
            if (resourceType == 0) {
                label->setFntFile(getResourcePath(csbLoader, child, resourceType));
            }
        } else if (key == "text") {
            // Keys are applied in the order the node lists them.
            label->setString(value);
        }
    });
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextBMFontReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // A null argument yields offset 0, the flatbuffers null offset.
    if (!objectData || !builder) {
        return 0;
    }
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // This default is kept when no LabelText attribute is present.
    std::string text = "Fnt Text Label";
    for (auto* attribute = objectData->FirstAttribute(); attribute; attribute = attribute->Next()) {
        if (containers::sameText(attribute->Name(), "LabelText")) {
            text = attribute->Value();
        }
    }
    // The file element and string are finished before the options builder opens, as flatbuffers
    // requires.
    auto fileNameData = containers::writeFileElement(objectData, "LabelBMFontFile_CNB", builder);
    auto textOffset = builder->CreateString(text);

    flatbuffers::TextBMFontOptionsBuilder options(*builder);
    options.add_text(textOffset);
    options.add_fileNameData(fileNameData);
    options.add_widgetOptions(flatbuffers::Offset<flatbuffers::WidgetOptions>(widgetOptions.o));
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void TextBMFontReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* optionsTable) {
    TextBMFont* label = containers::widgetAs<TextBMFont>(node, "TextBMFontReader");
    if (!label || !optionsTable) {
        return;
    }
    const auto* options = reinterpret_cast<const flatbuffers::TextBMFontOptions*>(optionsTable);
    const auto* file = options->fileNameData();
    // The font is loaded before the string is set. A missing file entry or a non-zero type leaves
    // the font unchanged.
    if (file && file->resourceType() == 0) {
        label->setFntFile(containers::textOf(file->path()));
    }
    // The text is set even when no font was loaded.
    label->setString(containers::textOf(options->text()));
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        label, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
}

// Returns the new label with its properties set, or null when create fails.
kiln::Node* TextBMFontReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    TextBMFont* label = TextBMFont::create();
    if (label) {
        setPropsWithFlatBuffers(label, options);
    }
    return label;
}

} // namespace kilnstudio
