/*
 * Builds and configures TextField inputs from a JSON dictionary, a binary node tree, an XML
 * element turned into a TextFieldOptions flatbuffer table, and that table read back. Each path
 * sets the placeholder, text, font, maximum length and password settings. The JSON and flatbuffer
 * paths read the length and mask character only when their switch is on. The flatbuffer path also
 * lets a font resource path replace the font name. After the widget options it fixes the field to
 * the stored size with wrapping text. createNodeWithFlatBuffers pairs TextField::create with
 * setPropsWithFlatBuffers.
 */
#include "editor-support/studio-files/readers/TextFieldReader.h"

#include <cstdlib>
#include <string>

#include "ContainerReaderOptions_generated.h"
#include "core/TextNumbers.h"
#include "editor-support/studio-files/readers/ContainerReaderSupport.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "text/Label.h"
#include "ui/TextField.h"

namespace kilnstudio {

KILN_STUDIO_READER_DEFINE(TextFieldReader)

using kiln::ui::TextField;

void TextFieldReader::setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    TextField* field = containers::widgetAs<TextField>(widget, "TextFieldReader");
    if (!field) {
        return;
    }
    auto* dict = DictionaryHelper::getInstance();
    // The placeholder is set only when the key exists; otherwise the field keeps its own.
    if (dict->checkObjectExist_json(options, "placeHolder")) {
        field->setPlaceHolder(dict->getStringValue_json(options, "placeHolder", "input words here"));
    }
    field->setString(dict->getStringValue_json(options, "text", "Text Tield"));
    field->setFontSize(dict->getIntValue_json(options, "fontSize", 20));
    field->setFontName(dict->getStringValue_json(options, "fontName", ""));
    // The touch size is set only when both dimensions are present. One key alone is ignored.
    if (dict->checkObjectExist_json(options, "touchSizeWidth") &&
        dict->checkObjectExist_json(options, "touchSizeHeight")) {
        field->setTouchSize(kiln::Size(dict->getFloatValue_json(options, "touchSizeWidth"),
                                       dict->getFloatValue_json(options, "touchSizeHeight")));
    }
    // A missing maxLengthEnable reads as false, and then maxLength is not read. When it is on and
    // maxLength is absent, the limit is 10.
    const bool maxLengthEnabled = dict->getBooleanValue_json(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnabled);
    if (maxLengthEnabled) {
        field->setMaxLength(dict->getIntValue_json(options, "maxLength", 10));
    }
    // The mask character is read only when the password mode is on, defaulting to *.
    const bool passwordEnabled = dict->getBooleanValue_json(options, "passwordEnable");
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled) {
        field->setPasswordStyleText(dict->getStringValue_json(options, "passwordStyleText", "*"));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void TextFieldReader::setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    TextField* field = containers::widgetAs<TextField>(widget, "TextFieldReader");
    if (!field) {
        return;
    }
    beginSetBasicProperties(widget);
    // Keys are applied in node order. Unlike the JSON path, maxLength and passwordStyleText are
    // set even when their switch is off.
    forEachOwnBinaryProperty(widget, csbLoader, csbNode, [&](stExpCsbNode*, const std::string& key, const char* value) {
        if (key == "placeHolder") {
            field->setPlaceHolder(value);
        } else if (key == "text") {
            field->setString(value);
        } else if (key == "fontSize") {
            field->setFontSize(valueToInt(value));
        } else if (key == "fontName") {
            field->setFontName(value);
        } else if (key == "touchSizeWidth") {
            // Each touch-size key replaces one dimension and keeps the other from the current
            // size. Width and height can therefore come in either order: 40 then 30 gives a 40x30
            // touch size.
            field->setTouchSize(kiln::Size(valueToFloat(value), field->getTouchSize().height));
        } else if (key == "touchSizeHeight") {
            field->setTouchSize(kiln::Size(field->getTouchSize().width, valueToFloat(value)));
        } else if (key == "maxLengthEnable") {
            field->setMaxLengthEnabled(valueToBool(value));
        } else if (key == "maxLength") {
            field->setMaxLength(valueToInt(value));
        } else if (key == "passwordEnable") {
            field->setPasswordEnabled(valueToBool(value));
        } else if (key == "passwordStyleText") {
            field->setPasswordStyleText(value);
        }
    });
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextFieldReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // A null argument yields offset 0, the flatbuffers null offset.
    if (!objectData || !builder) {
        return 0;
    }
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // Defaults for absent attributes: placeholder Text Field, empty text and font, size 20, both
    // switches off, length 10 and mask *.
    std::string placeHolder = "Text Field";
    std::string text;
    int fontSize = 20;
    std::string fontName;
    bool maxLengthEnabled = false;
    int maxLength = 10;
    bool passwordEnabled = false;
    std::string passwordStyleText = "*";
    bool isCustomSize = false;
    for (auto* attribute = objectData->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (containers::sameText(name, "PlaceHolderText")) {
            placeHolder = value;
        } else if (containers::sameText(name, "LabelText")) {
            text = value;
        } else if (containers::sameText(name, "FontSize")) {
            fontSize = kiln::textnum::readInt(value);
        } else if (containers::sameText(name, "FontName")) {
            fontName = value;
        } else if (containers::sameText(name, "MaxLengthEnable")) {
            maxLengthEnabled = containers::xmlTrue(value);
        } else if (containers::sameText(name, "MaxLengthText")) {
            maxLength = kiln::textnum::readInt(value);
        } else if (containers::sameText(name, "PasswordEnable")) {
            passwordEnabled = containers::xmlTrue(value);
        } else if (containers::sameText(name, "PasswordStyleText")) {
            passwordStyleText = value;
        } else if (containers::sameText(name, "IsCustomSize")) {
            isCustomSize = containers::xmlTrue(value);
        }
    }
    // The font file element and all four strings are finished before the options builder opens, as
    // flatbuffers requires.
    auto fontResource = containers::writeFileElement(objectData, "FontResource", builder);
    auto fontNameOffset = builder->CreateString(fontName);
    auto textOffset = builder->CreateString(text);
    auto placeHolderOffset = builder->CreateString(placeHolder);
    auto passwordStyleOffset = builder->CreateString(passwordStyleText);

    // The two reserved slots (11, then 10) are written as 0, which stores
    // nothing.
    flatbuffers::TextFieldOptionsBuilder options(*builder);
    // The add order only changes the table layout.
    options.add_maxLength(maxLength);
    options.add_passwordStyleText(passwordStyleOffset);
    options.add_placeHolder(placeHolderOffset);
    options.add_text(textOffset);
    options.add_fontSize(fontSize);
    options.add_fontName(fontNameOffset);
    options.add_fontResource(fontResource);
    options.add_widgetOptions(flatbuffers::Offset<flatbuffers::WidgetOptions>(widgetOptions.o));
    options.add_isCustomSize(isCustomSize);
    options.add_maxLengthEnabled(maxLengthEnabled);
    options.add_passwordEnabled(passwordEnabled);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void TextFieldReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* optionsTable) {
    TextField* field = containers::widgetAs<TextField>(node, "TextFieldReader");
    if (!field || !optionsTable) {
        return;
    }
    const auto* options = reinterpret_cast<const flatbuffers::TextFieldOptions*>(optionsTable);
    // The placeholder and text are always set from the table, so an absent string replaces the
    // current one.
    field->setPlaceHolder(containers::textOf(options->placeHolder()));
    field->setString(containers::textOf(options->text()));
    field->setFontSize(options->fontSize());
    field->setFontName(containers::textOf(options->fontName()));
    // The limit is applied only when enabled, so a stored length is ignored while the switch is
    // off.
    field->setMaxLengthEnabled(options->maxLengthEnabled());
    if (options->maxLengthEnabled()) {
        field->setMaxLength(options->maxLength());
    }
    field->setPasswordEnabled(options->passwordEnabled());
    if (options->passwordEnabled()) {
        field->setPasswordStyleText(containers::textOf(options->passwordStyleText()).c_str());
    }
    // A non-empty font resource path replaces the font name set above; an empty or absent one
    // keeps the name.
    const std::string fontFile = options->fontResource() ? containers::textOf(options->fontResource()->path()) : "";
    if (!fontFile.empty()) {
        field->setFontName(fontFile);
    }

    const auto* widgetOptions = options->widgetOptions();
    // The generic widget options are applied after the text settings and before the sizing flags
    // below.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        field, reinterpret_cast<const flatbuffers::Table*>(widgetOptions));

    // The field always takes the editor's size; its text wraps inside it.
    field->setUnifySizeEnabled(false);
    field->ignoreContentAdaptWithSize(false);
    if (auto* label = dynamic_cast<kiln::Label*>(field->getVirtualRenderer())) {
        // The line-break setting is applied only when the virtual renderer is a Label; any other
        // renderer is left alone.
        label->setLineBreakWithoutSpace(true);
    }
    // The stored size is applied last, after adaptation is turned off. With no widget options or
    // no size, the field keeps its current size.
    if (widgetOptions && widgetOptions->size()) {
        field->setContentSize(kiln::Size(widgetOptions->size()->width(), widgetOptions->size()->height()));
    }
}

// Returns the new field with its properties set, or null when create fails.
kiln::Node* TextFieldReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    TextField* field = TextField::create();
    if (field) {
        setPropsWithFlatBuffers(field, options);
    }
    return field;
}

} // namespace kilnstudio
