/*
 * Builds and configures Text labels from a JSON dictionary, a binary node tree, an XML element
 * turned into a TextOptions flatbuffer table, and that table read back. Helpers in the anonymous
 * namespace do two jobs. One resolves a font name against the document folder for the JSON and
 * binary paths. The others accept only alignments 0 to 2 and log and ignore any other value. The
 * flatbuffer path uses fontName as stored and lets a font resource path replace it. It then sizes
 * the label from its stored size only when custom size is on.
 */
#include "editor-support/studio-files/readers/TextReader.h"

#include <string>

#include "ContainerReaderOptions_generated.h"
#include "core/TextNumbers.h"
#include "editor-support/studio-files/readers/ContainerReaderSupport.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "platform/FileUtils.h"
#include "ui/Text.h"

namespace kilnstudio {

KILN_STUDIO_READER_DEFINE(TextReader)

using kiln::ui::Text;

namespace {

// A font name names a file beside the document when one exists there;
// otherwise it is a system font name.
std::string textFontBesideDocument(const std::string& name) {
    // For example, with a folder of ui/, the name a.ttf is checked as ui/a.ttf. An empty name is
    // returned as is, without a file lookup.
    const std::string local = ReaderContext::getDocumentFolder() + name;
    if (!name.empty() && kiln::FileUtils::getInstance()->isFileExist(local)) {
        return local;
    }
    return name;
}

// 0, 1 and 2 are the only values passed on, matching the left/center/right and top/center/bottom
// codes written by createOptionsWithFlatBuffers.
bool textAlignmentIsValid(int value) { return value >= 0 && value <= 2; }

void textSetHAlignment(Text* text, int value) {
    if (textAlignmentIsValid(value)) {
        // The cast is reached only for 0 to 2, so no out-of-range value is turned into an enum.
        text->setTextHorizontalAlignment(static_cast<kiln::TextHAlignment>(value));
    } else {
        kiln::log("TextReader: horizontal alignment %d is not one of 0, 1, 2; ignored", value);
    }
}

void textSetVAlignment(Text* text, int value) {
    if (textAlignmentIsValid(value)) {
        text->setTextVerticalAlignment(static_cast<kiln::TextVAlignment>(value));
    } else {
        kiln::log("TextReader: vertical alignment %d is not one of 0, 1, 2; ignored", value);
    }
}

} // namespace

void TextReader::setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    Text* text = containers::widgetAs<Text>(widget, "TextReader");
    if (!text) {
        return;
    }
    auto* dict = DictionaryHelper::getInstance();
    // A missing touchScaleEnable reads as false; text and font size default to Text Label and 20.
    text->setTouchScaleChangeEnabled(dict->getBooleanValue_json(options, "touchScaleEnable"));
    text->setString(dict->getStringValue_json(options, "text", "Text Label"));
    text->setFontSize(dict->getIntValue_json(options, "fontSize", 20));
    text->setFontName(textFontBesideDocument(dict->getStringValue_json(options, "fontName", "")));
    // The area size is set only when both dimensions are present.
    if (dict->checkObjectExist_json(options, "areaWidth") && dict->checkObjectExist_json(options, "areaHeight")) {
        text->setTextAreaSize(kiln::Size(dict->getFloatValue_json(options, "areaWidth"),
                                         dict->getFloatValue_json(options, "areaHeight")));
    }
    // Alignment is touched only when its key exists; an out-of-range value is logged and left as
    // it was.
    if (dict->checkObjectExist_json(options, "hAlignment")) {
        textSetHAlignment(text, dict->getIntValue_json(options, "hAlignment"));
    }
    if (dict->checkObjectExist_json(options, "vAlignment")) {
        textSetVAlignment(text, dict->getIntValue_json(options, "vAlignment"));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void TextReader::setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    Text* text = containers::widgetAs<Text>(widget, "TextReader");
    if (!text) {
        return;
    }
    beginSetBasicProperties(widget);
    // Keys are applied in node order, and fontName goes through the same document-folder lookup as
    // the JSON path.
    forEachOwnBinaryProperty(widget, csbLoader, csbNode, [&](stExpCsbNode*, const std::string& key, const char* value) {
        if (key == "touchScaleEnable") {
            text->setTouchScaleChangeEnabled(valueToBool(value));
        } else if (key == "text") {
            text->setString(value);
        } else if (key == "fontSize") {
            text->setFontSize(valueToInt(value));
        } else if (key == "fontName") {
            text->setFontName(textFontBesideDocument(value));
        } else if (key == "areaWidth") {
            // Each area key replaces one dimension and keeps the other from the current area size,
            // so the keys work in either order.
            text->setTextAreaSize(kiln::Size(valueToFloat(value), text->getTextAreaSize().height));
        } else if (key == "areaHeight") {
            text->setTextAreaSize(kiln::Size(text->getTextAreaSize().width, valueToFloat(value)));
        } else if (key == "hAlignment") {
            textSetHAlignment(text, valueToInt(value));
        } else if (key == "vAlignment") {
            textSetVAlignment(text, valueToInt(value));
        }
    });
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    if (!objectData || !builder) {
        // A null argument yields offset 0, the flatbuffers null offset.
        return 0;
    }
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // Defaults for absent attributes: text Text Label, size 20, empty font, a 0x0 area and
    // alignment 0 on both axes.
    bool touchScaleEnable = false;
    bool isCustomSize = false;
    std::string fontName;
    int fontSize = 20;
    std::string text = "Text Label";
    int areaWidth = 0;
    int areaHeight = 0;
    int hAlignment = 0;
    int vAlignment = 0;
    for (auto* attribute = objectData->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (containers::sameText(name, "TouchScaleChangeAble")) {
            touchScaleEnable = containers::xmlTrue(value);
        } else if (containers::sameText(name, "LabelText")) {
            text = value;
        } else if (containers::sameText(name, "FontSize")) {
            fontSize = kiln::textnum::readInt(value);
        } else if (containers::sameText(name, "FontName")) {
            fontName = value;
        } else if (containers::sameText(name, "AreaWidth")) {
            areaWidth = kiln::textnum::readInt(value);
        } else if (containers::sameText(name, "AreaHeight")) {
            areaHeight = kiln::textnum::readInt(value);
        } else if (containers::sameText(name, "HorizontalAlignmentType")) {
            // An unrecognised alignment name leaves the value as it was, so HT_Middle keeps 0 or
            // an earlier setting.
            if (containers::sameText(value, "HT_Left")) {
                hAlignment = 0;
            } else if (containers::sameText(value, "HT_Center")) {
                hAlignment = 1;
            } else if (containers::sameText(value, "HT_Right")) {
                hAlignment = 2;
            }
        } else if (containers::sameText(name, "VerticalAlignmentType")) {
            if (containers::sameText(value, "VT_Top")) {
                vAlignment = 0;
            } else if (containers::sameText(value, "VT_Center")) {
                vAlignment = 1;
            } else if (containers::sameText(value, "VT_Bottom")) {
                vAlignment = 2;
            }
        } else if (containers::sameText(name, "IsCustomSize")) {
            isCustomSize = containers::xmlTrue(value);
        }
    }
    // The font file element and the strings are finished before the options builder opens, as
    // flatbuffers requires.
    auto fontResource = containers::writeFileElement(objectData, "FontResource", builder);
    auto fontNameOffset = builder->CreateString(fontName);
    auto textOffset = builder->CreateString(text);

    flatbuffers::TextOptionsBuilder options(*builder);
    options.add_vAlignment(vAlignment);
    options.add_hAlignment(hAlignment);
    options.add_areaHeight(areaHeight);
    options.add_areaWidth(areaWidth);
    options.add_text(textOffset);
    options.add_fontSize(fontSize);
    options.add_fontName(fontNameOffset);
    options.add_fontResource(fontResource);
    options.add_widgetOptions(flatbuffers::Offset<flatbuffers::WidgetOptions>(widgetOptions.o));
    options.add_isCustomSize(isCustomSize);
    options.add_touchScaleEnable(touchScaleEnable);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void TextReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* optionsTable) {
    Text* text = containers::widgetAs<Text>(node, "TextReader");
    if (!text || !optionsTable) {
        return;
    }
    const auto* options = reinterpret_cast<const flatbuffers::TextOptions*>(optionsTable);
    text->setTouchScaleChangeEnabled(options->touchScaleEnable());
    text->setString(containers::textOf(options->text()));
    text->setFontSize(options->fontSize());
    text->setFontName(containers::textOf(options->fontName()));
    // The area is applied when either side is non-zero, so 100x0 is set while 0x0 leaves the
    // current area.
    const kiln::Size area(static_cast<float>(options->areaWidth()), static_cast<float>(options->areaHeight()));
    if (!area.equals(kiln::Size::ZERO)) {
        text->setTextAreaSize(area);
    }
    // Both alignments are always passed to the helpers, which ignore values outside 0 to 2.
    textSetHAlignment(text, options->hAlignment());
    textSetVAlignment(text, options->vAlignment());
    // A non-empty font resource path replaces the stored font name; the name itself is used
    // without the document-folder lookup.
    const std::string fontFile = options->fontResource() ? containers::textOf(options->fontResource()->path()) : "";
    if (!fontFile.empty()) {
        text->setFontName(fontFile);
    }

    const auto* widgetOptions = options->widgetOptions();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        text, reinterpret_cast<const flatbuffers::Table*>(widgetOptions));

    text->setUnifySizeEnabled(false);
    // With isCustomSize off, the label adapts to its content and the stored size is not applied.
    // With it on, the size from the widget options is set, when present.
    text->ignoreContentAdaptWithSize(!options->isCustomSize());
    if (!text->isIgnoreContentAdaptWithSize() && widgetOptions && widgetOptions->size()) {
        text->setContentSize(kiln::Size(widgetOptions->size()->width(), widgetOptions->size()->height()));
    }
}

// Returns the new Text with its properties set, or null when create fails.
kiln::Node* TextReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    Text* text = Text::create();
    if (text) {
        setPropsWithFlatBuffers(text, options);
    }
    return text;
}

} // namespace kilnstudio
