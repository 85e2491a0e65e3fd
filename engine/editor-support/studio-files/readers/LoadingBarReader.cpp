/*
 * Reads a LoadingBar's texture, nine-slice cap insets, direction and percent from JSON, a binary
 * node or an options table. One texture slot ties the "textureData" key to
 * LoadingBar::loadTexture, and the JSON and binary paths both use it. One XML slot names the
 * ImageFileData element for conversion. The binary path collects cap insets and percent during the
 * pass and applies them after it. XML conversion builds the base WidgetOptions first and nests its
 * offset in LoadingBarOptions.
 */
#include "editor-support/studio-files/readers/LoadingBarReader.h"

#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "WidgetReaderOptions_generated.h"
#include "editor-support/studio-files/readers/WidgetTextures.h"
#include "core/TextNumbers.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio-files/readers/ReaderKeys.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "ui/LoadingBar.h"

namespace kilnstudio {

using kiln::Rect;
using kiln::Size;
using kiln::ui::LoadingBar;
using kiln::ui::Widget;

KILN_STUDIO_READER_DEFINE(LoadingBarReader)

namespace {

// Maps the "textureData" key to LoadingBar::loadTexture.
const TextureSlot<LoadingBar> kLoadingBarTexture[] = {{"textureData", &LoadingBar::loadTexture}};
// Index 0 of the tables built from this list is the texture data.
const WidgetReader::XmlResourceSlot kLoadingBarElement[] = {{"ImageFileData"}};

} // namespace

int LoadingBarReader::getResourceType(std::string key) { return ReaderContext::resourceTypeFromXml(key.c_str()); }

// Bounds-checks a table as LoadingBarOptions inside the given buffer.
bool LoadingBarReader::verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table) {
    return verifyOptionsTable<flatbuffers::LoadingBarOptions>(data, size, table);
}

void LoadingBarReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    // A widget that is not a LoadingBar keeps only the base properties.
    auto* bar = dynamic_cast<LoadingBar*>(widget);
    if (!bar) {
        return;
    }
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    loadJsonTextures(*this, bar, kLoadingBarTexture, options);

    bool scale9 = dic->getBooleanValue_json(options, "scale9Enable");
    bar->setScale9Enabled(scale9);
    // The cap insets are read only when nine-slice is on, at scale 1.0f.
    if (scale9) {
        bar->setCapInsets(jsonCapInsets(options, 1.0f));
    }
    bar->setContentSize(Size(dic->getFloatValue_json(options, P_Width), dic->getFloatValue_json(options, P_Height)));
    bar->setDirection(static_cast<LoadingBar::Direction>(dic->getIntValue_json(options, "direction")));
    // The percent is an integer key defaulting to 100, turned into a float.
    bar->setPercent(static_cast<float>(dic->getIntValue_json(options, "percent", 100)));

    setColorPropsFromJsonDictionary(widget, options);
}

void LoadingBarReader::setPropsFromBinary(Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    auto* bar = dynamic_cast<LoadingBar*>(widget);
    if (!bar || !csbLoader || !csbNode) {
        return;
    }
    beginSetBasicProperties(widget);
    Rect caps = Rect::ZERO;
    // Starts from the bar's current percent, so a node without the "percent" key keeps it.
    int percent = static_cast<int>(bar->getPercent());
    forEachOwnBinaryProperty(widget, csbLoader, csbNode, [&](stExpCsbNode* child, const std::string& key,
                                                             const char* value) {
        // Texture and cap-inset keys are consumed first; the key chain only sees the rest.
        if (loadBinaryTexture(*this, bar, kLoadingBarTexture, key, csbLoader, child) ||
            readBinaryCapInset(key, value, caps)) {
            return;
        }
        if (key == "scale9Enable") {
            bar->setScale9Enabled(valueToBool(value));
        } else if (key == "direction") {
            bar->setDirection(static_cast<LoadingBar::Direction>(valueToInt(value)));
        } else if (key == "percent") {
            percent = valueToInt(value);
        }
    });
    // Applied after the loop, because scale9Enable may come after the cap-inset keys in the node.
    if (bar->isScale9Enabled()) {
        bar->setCapInsets(caps);
    }
    bar->setPercent(static_cast<float>(percent));
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> LoadingBarReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    if (!objectData || !builder) {
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    // The base options are built before LoadingBarOptions, whose creator takes their offset.
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // Defaults used when the XML has no ProgressInfo or ProgressType.
    int percent = 80;
    int direction = 0;
    for (const tinyxml2::XMLAttribute* attr = objectData->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "ProgressInfo") == 0) {
            percent = kiln::textnum::readInt(attr->Value());
        } else if (std::strcmp(attr->Name(), "ProgressType") == 0) {
            // Only the exact text "Left_To_Right" gives 0; any other ProgressType gives 1.
            direction = std::strcmp(attr->Value(), "Left_To_Right") == 0 ? 0 : 1;
        }
    }
    auto typeOf = [this](const std::string& t) { return getResourceType(t); };
    auto textureData = createXmlResourceTables(objectData, kLoadingBarElement, typeOf, builder)[0];
    auto options = flatbuffers::CreateLoadingBarOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(widgetOptions.o), textureData, percent, direction);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void LoadingBarReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) {
    auto* bar = dynamic_cast<LoadingBar*>(node);
    if (!bar || !options) {
        return;
    }
    auto* data = reinterpret_cast<const flatbuffers::LoadingBarOptions*>(options);
    // The bar-specific properties are applied first and the base widget options last.
    loadTableTexture(bar, &LoadingBar::loadTexture, data->textureData());
    bar->setDirection(static_cast<LoadingBar::Direction>(data->direction()));
    bar->setPercent(static_cast<float>(data->percent()));

    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        bar, reinterpret_cast<const flatbuffers::Table*>(data->widgetOptions()));
}

kiln::Node* LoadingBarReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    LoadingBar* bar = LoadingBar::create();
    if (!bar) {
        // Null when creation fails; no options are applied then.
        return nullptr;
    }
    setPropsWithFlatBuffers(bar, options);
    return bar;
}

} // namespace kilnstudio
