/*
 * Reads button widgets from three sources: old JSON dictionaries, old binary csb nodes, and editor
 * XML. The XML is converted into a ButtonOptions table, which setPropsWithFlatBuffers later
 * applies to a live Button. Each path hands the shared widget settings to WidgetReader, through
 * the base call, the begin/end basic-property pair or the WidgetOptions sub-table. It then sets
 * the three state textures listed in kButtonTextures, the title text, font and color, and the
 * nine-slice settings. The nine-slice size and cap insets are set only when nine-slice is on, and
 * always after the base widget settings, so the nine-slice size is the one that stays.
 */
#include "editor-support/studio-files/readers/ButtonReader.h"

#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "WidgetReaderOptions_generated.h"
#include "editor-support/studio-files/readers/WidgetTextures.h"
#include "core/TextNumbers.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "ui/Button.h"

namespace kilnstudio {

using kiln::Rect;
using kiln::Size;
using kiln::ui::Button;
using kiln::ui::Widget;

KILN_STUDIO_READER_DEFINE(ButtonReader)

namespace {

// The three state textures (old-format key and loader) and the editor XML
// elements, in the options table's order; the font file's sheet is no
// texture of the document.
const TextureSlot<Button> kButtonTextures[] = {
    {"normalData", &Button::loadTextureNormal},
    {"pressedData", &Button::loadTexturePressed},
    {"disabledData", &Button::loadTextureDisabled},
};
// Four slots give four tables in createOptionsWithFlatBuffers: tables[0] to tables[2] are the
// normal, pressed and disabled images, and tables[3] is the font file.
const WidgetReader::XmlResourceSlot kButtonElements[] = {
    {"NormalFileData"}, {"PressedFileData"}, {"DisabledFileData"}, {"FontResource", false}};

} // namespace

// Maps the editor's resource-type text to the number stored in ResourceData through ReaderContext.
int ButtonReader::getResourceType(std::string key) { return ReaderContext::resourceTypeFromXml(key.c_str()); }

bool ButtonReader::verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table) {
    return verifyOptionsTable<flatbuffers::ButtonOptions>(data, size, table);
}

void ButtonReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* button = dynamic_cast<Button*>(widget);
    if (!button) {
        return;
    }
    DictionaryHelper* dic = DictionaryHelper::getInstance();

    // The flag is applied before the textures load and is kept for the inset and size step below.
    bool scale9 = dic->getBooleanValue_json(options, "scale9Enable");
    button->setScale9Enabled(scale9);

    loadJsonTextures(*this, button, kButtonTextures, options);

    if (scale9) {
        // Missing inset keys default to 0 here; ImageViewReader uses 1 instead.
        button->setCapInsets(jsonCapInsets(options, 0.0f));
        // The size is set only when both width and height are present; one of them alone changes
        // nothing.
        if (dic->checkObjectExist_json(options, "scale9Width") && dic->checkObjectExist_json(options, "scale9Height")) {
            button->setContentSize(Size(dic->getFloatValue_json(options, "scale9Width"),
                                        dic->getFloatValue_json(options, "scale9Height")));
        }
    }
    // A missing or non-string "text" leaves the title untouched, unlike the table path, which
    // clears it.
    if (options.IsObject()) {
        auto text = options.FindMember("text");
        if (text != options.MemberEnd() && text->value.IsString()) {
            button->setTitleText(text->value.GetString());
        }
    }
    // Each channel defaults to 255 and is narrowed to uint8_t, so a stored 300 becomes 44 (300
    // minus 256).
    button->setTitleColor(kiln::Color3B(static_cast<uint8_t>(dic->getIntValue_json(options, "textColorR", 255)),
                                        static_cast<uint8_t>(dic->getIntValue_json(options, "textColorG", 255)),
                                        static_cast<uint8_t>(dic->getIntValue_json(options, "textColorB", 255))));
    // The font size is stored as an int and defaults to 14.
    button->setTitleFontSize(static_cast<float>(dic->getIntValue_json(options, "fontSize", 14)));
    button->setTitleFontName(dic->getStringValue_json(options, "fontName", ""));

    // The color properties come last, after all button-specific settings.
    setColorPropsFromJsonDictionary(widget, options);
}

void ButtonReader::setPropsFromBinary(Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    auto* button = dynamic_cast<Button*>(widget);
    if (!button || !csbLoader || !csbNode) {
        return;
    }
    beginSetBasicProperties(widget);
    // Insets, nine-slice size and color channels are gathered over the loop and applied after it,
    // because the scale9 flag and these keys can come in any order.
    Rect caps = Rect::ZERO;
    float scale9Width = 0, scale9Height = 0;
    int colorR = 255, colorG = 255, colorB = 255;
    forEachOwnBinaryProperty(widget, csbLoader, csbNode, [&](stExpCsbNode* child, const std::string& key,
                                                             const char* value) {
        // A key that a texture slot or a cap-inset reader takes is used up and not matched against
        // the keys below.
        if (loadBinaryTexture(*this, button, kButtonTextures, key, csbLoader, child) ||
            readBinaryCapInset(key, value, caps)) {
            return;
        }
        if (key == "scale9Enable") {
            button->setScale9Enabled(valueToBool(value));
        } else if (key == "text") {
            button->setTitleText(value);
        } else if (key == "scale9Width") {
            scale9Width = valueToFloat(value);
        } else if (key == "scale9Height") {
            scale9Height = valueToFloat(value);
        } else if (key == "textColorR") {
            // Missing channels stay 255; the three are combined into one color after the loop.
            colorR = valueToInt(value);
        } else if (key == "textColorG") {
            colorG = valueToInt(value);
        } else if (key == "textColorB") {
            colorB = valueToInt(value);
        } else if (key == "fontSize") {
            button->setTitleFontSize(valueToFloat(value));
        } else if (key == "fontName") {
            button->setTitleFontName(value);
        }
    });
    endSetBasicProperties(widget);
    // With nine-slice on, a missing width or height key leaves that side at 0.
    if (button->isScale9Enabled()) {
        button->setCapInsets(caps);
        button->setContentSize(Size(scale9Width, scale9Height));
    }
    // Channel values outside 0 to 255 wrap when cast, so 256 becomes 0.
    button->setTitleColor(kiln::Color3B(static_cast<uint8_t>(colorR), static_cast<uint8_t>(colorG),
                                        static_cast<uint8_t>(colorB)));
}

flatbuffers::Offset<flatbuffers::Table> ButtonReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    if (!objectData || !builder) {
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    // Every string and sub-table is created before CreateButtonOptions, because the builder needs
    // sub-objects finished before the table that holds them.
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    XmlScale9 scale9;
    // These defaults apply when the element lacks an attribute: white text, size 14, no text or
    // font name, and the button shown enabled.
    uint8_t red = 255, green = 255, blue = 255;
    std::string text;
    std::string fontName;
    int fontSize = 14;
    bool displayState = true;

    for (const tinyxml2::XMLAttribute* attr = objectData->FirstAttribute(); attr; attr = attr->Next()) {
        const char* name = attr->Name();
        const char* value = attr->Value();
        // Attributes taken by XmlScale9 are skipped by the checks below.
        if (scale9.readAttribute(name, value)) {
            continue;
        }
        if (std::strcmp(name, "ButtonText") == 0) {
            text = value;
        } else if (std::strcmp(name, "FontSize") == 0) {
            fontSize = kiln::textnum::readInt(value);
        } else if (std::strcmp(name, "FontName") == 0) {
            fontName = value;
        } else if (std::strcmp(name, "DisplayState") == 0) {
            // Only the exact text "True" counts; "true" or "1" gives false.
            displayState = std::strcmp(value, "True") == 0;
        }
    }

    scale9.readSizeElements(objectData);
    // Every TextColor child is read, and a later one overrides the channels it names; each value
    // is cast to uint8_t, so 256 reads as 0.
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement("TextColor"); child;
         child = child->NextSiblingElement("TextColor")) {
        for (const tinyxml2::XMLAttribute* attr = child->FirstAttribute(); attr; attr = attr->Next()) {
            uint8_t byte = static_cast<uint8_t>(kiln::textnum::readInt(attr->Value()));
            if (std::strcmp(attr->Name(), "R") == 0) {
                red = byte;
            } else if (std::strcmp(attr->Name(), "G") == 0) {
                green = byte;
            } else if (std::strcmp(attr->Name(), "B") == 0) {
                blue = byte;
            }
        }
    }
    // Normal, pressed, disabled, font.
    auto typeOf = [this](const std::string& t) { return getResourceType(t); };
    // The tables come back in kButtonElements order, which is the order CreateButtonOptions
    // expects.
    auto tables = createXmlResourceTables(objectData, kButtonElements, typeOf, builder);
    auto textOffset = builder->CreateString(text);
    auto fontNameOffset = builder->CreateString(fontName);
    // The first field is fixed at 255, followed by the text color's three channels.
    flatbuffers::Color textColor(255, red, green, blue);
    flatbuffers::CapInsets capInsets(scale9.capX, scale9.capY, scale9.capWidth, scale9.capHeight);
    flatbuffers::FlatSize scale9Size(scale9.width, scale9.height);
    auto options = flatbuffers::CreateButtonOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(widgetOptions.o), tables[0], tables[1],
        tables[2], tables[3], textOffset, fontNameOffset, fontSize, &textColor, &capInsets, &scale9Size,
        scale9.enabled, displayState);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ButtonReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) {
    auto* button = dynamic_cast<Button*>(node);
    if (!button || !options) {
        return;
    }
    // The table is read as ButtonOptions without a further check here; verifyOptions is the check
    // for this layout.
    auto* data = reinterpret_cast<const flatbuffers::ButtonOptions*>(options);
    bool scale9Enabled = data->scale9Enabled();
    // The scale9 flag is set before the textures are loaded.
    button->setScale9Enabled(scale9Enabled);

    loadTableTextures(button, kButtonTextures, {data->normalData(), data->pressedData(), data->disabledData()});

    // An absent text field clears the title to an empty string.
    button->setTitleText(data->text() ? data->text()->str() : std::string());
    const flatbuffers::Color* color = data->textColor();
    // An absent color gives white.
    button->setTitleColor(color ? kiln::Color3B(color->r(), color->g(), color->b()) : kiln::Color3B(255, 255, 255));
    button->setTitleFontSize(static_cast<float>(data->fontSize()));
    button->setTitleFontName(data->fontName() ? data->fontName()->str() : std::string());
    // A non-empty font file path replaces the font name set just above.
    std::string fontFile = resourcePath(data->fontResource());
    if (!fontFile.empty()) {
        button->setTitleFontName(fontFile);
    }
    // One flag drives both brightness and enabled, so a button with DisplayState off is both
    // dimmed and disabled.
    bool displayState = data->displayState();
    button->setBright(displayState);
    button->setEnabled(displayState);

    // The shared widget options are applied after the button's own settings, and before the
    // nine-slice size below.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        button, reinterpret_cast<const flatbuffers::Table*>(data->widgetOptions()));

    if (scale9Enabled) {
        // Both options are turned off before the size is set, so the button keeps the stored
        // nine-slice size rather than one taken from its texture.
        button->setUnifySizeEnabled(false);
        button->ignoreContentAdaptWithSize(false);
        const flatbuffers::CapInsets* caps = data->capInsets();
        // Missing insets or size structs give zero rectangles and sizes.
        button->setCapInsets(caps ? Rect(caps->x(), caps->y(), caps->width(), caps->height()) : Rect::ZERO);
        const flatbuffers::FlatSize* size = data->scale9Size();
        button->setContentSize(size ? Size(size->width(), size->height()) : Size::ZERO);
    }
}

kiln::Node* ButtonReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    // Null options still yield a default Button, because setPropsWithFlatBuffers returns early
    // without touching it.
    Button* button = Button::create();
    if (!button) {
        return nullptr;
    }
    setPropsWithFlatBuffers(button, options);
    return button;
}

} // namespace kilnstudio
