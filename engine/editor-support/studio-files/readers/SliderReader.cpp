/*
 * Reads a Slider's options from old JSON and binary data, converts its editor XML into a
 * SliderOptions table, and applies such a table to a slider. Two parallel arrays drive the
 * textures. kSliderTextures pairs each old key with its Slider loader, and kSliderElements names
 * the matching XML elements. Both follow the SliderOptions order: bar, ball normal, ball pressed,
 * ball disabled, progress bar. An index therefore links an XML element, a table field and a
 * loader.
 */
#include "editor-support/studio-files/readers/SliderReader.h"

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
#include "ui/Slider.h"

namespace kilnstudio {

using kiln::Size;
using kiln::ui::Slider;
using kiln::ui::Widget;

// Defines the shared instance and the "SliderReader" factory entry.
KILN_STUDIO_READER_DEFINE(SliderReader)

namespace {

// The five textures (old-format key and loader) and their editor XML
// elements, in the options table's order: bar, ball normal, pressed and
// disabled, progress bar.
const TextureSlot<Slider> kSliderTextures[] = {
    {"barFileNameData", &Slider::loadBarTexture},
    {"ballNormalData", &Slider::loadSlidBallTextureNormal},
    {"ballPressedData", &Slider::loadSlidBallTexturePressed},
    {"ballDisabledData", &Slider::loadSlidBallTextureDisabled},
    {"progressBarData", &Slider::loadProgressBarTexture},
};
// Index i here must match index i in kSliderTextures and the i-th resource argument of
// CreateSliderOptions.
const WidgetReader::XmlResourceSlot kSliderElements[] = {
    {"BackGroundData"}, {"BallNormalData"}, {"BallPressedData"}, {"BallDisabledData"}, {"ProgressBarData"},
};

} // namespace

int SliderReader::getResourceType(std::string key) { return ReaderContext::resourceTypeFromXml(key.c_str()); }

// ReaderRegistry hands this out as the verifier for "SliderReader".
bool SliderReader::verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table) {
    return verifyOptionsTable<flatbuffers::SliderOptions>(data, size, table);
}

void SliderReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    // The base widget properties apply first; a non-Slider widget gets only those.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider) {
        return;
    }
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    bool scale9 = dic->getBooleanValue_json(options, "scale9Enable");
    slider->setScale9Enabled(scale9);
    slider->setPercent(dic->getIntValue_json(options, "percent"));
    // A missing length defaults to 290, and the length is used only when nine-slice is on.
    float length = dic->getFloatValue_json(options, "length", 290.0f);

    // The length applies to the bar before the others load.
    loadJsonTexture(*this, slider, kSliderTextures[0], options);
    // For example, with scale9Enable true and length 120, the width becomes 120 while the height
    // stays whatever it is after the bar loads.
    if (scale9) {
        slider->setContentSize(Size(length, slider->getContentSize().height));
    }
    // Indices 1 to 4 are the three ball textures and the progress bar, loaded after the width is
    // fixed.
    for (size_t i = 1; i < 5; ++i) {
        loadJsonTexture(*this, slider, kSliderTextures[i], options);
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void SliderReader::setPropsFromBinary(Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider || !csbLoader || !csbNode) {
        return;
    }
    beginSetBasicProperties(widget);
    // Starting from the slider's current percent means a node without a "percent" key leaves it
    // unchanged. Length starts at 0, so a nine-slice node without "length" ends up 0 wide.
    int percent = slider->getPercent();
    float length = 0.0f;
    forEachOwnBinaryProperty(widget, csbLoader, csbNode, [&](stExpCsbNode* child, const std::string& key,
                                                             const char* value) {
        if (key == "scale9Enable") {
            slider->setScale9Enabled(valueToBool(value));
        } else if (key == "percent") {
            percent = valueToInt(value);
        } else if (key == "length") {
            length = valueToFloat(value);
        } else {
            // Every other key, with its child node, goes to loadBinaryTexture together with all
            // five slots.
            loadBinaryTexture(*this, slider, kSliderTextures, key, csbLoader, child);
        }
    });
    // Checked after the loop, so the result does not depend on whether "scale9Enable" came before
    // or after "length".
    if (slider->isScale9Enabled()) {
        slider->setContentSize(Size(length, slider->getContentSize().height));
    }
    // The percent is set after the size.
    slider->setPercent(percent);
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> SliderReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    if (!objectData || !builder) {
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    // The widget options table is finished before the resource tables and the slider table, since
    // the builder holds one open table at a time.
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    int percent = 0;
    bool displayState = true;
    for (const tinyxml2::XMLAttribute* attr = objectData->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "PercentInfo") == 0) {
            percent = kiln::textnum::readInt(attr->Value());
        } else if (std::strcmp(attr->Name(), "DisplayState") == 0) {
            // Only the exact text "True" enables; "true" or "1" give false. A missing attribute
            // keeps the default of true.
            displayState = std::strcmp(attr->Value(), "True") == 0;
        }
    }
    // Binds this reader's getResourceType, so each resource element's Type text becomes 0 or 1 as
    // resourceTypeFromXml decides.
    auto typeOf = [this](const std::string& t) { return getResourceType(t); };
    // tables[i] is the ResourceData for kSliderElements[i], so the argument order below follows
    // the element array.
    auto tables = createXmlResourceTables(objectData, kSliderElements, typeOf, builder);
    auto options = flatbuffers::CreateSliderOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(widgetOptions.o), tables[0], tables[1], tables[2],
        tables[3], tables[4], percent, displayState);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void SliderReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) {
    auto* slider = dynamic_cast<Slider*>(node);
    if (!slider || !options) {
        return;
    }
    auto* data = reinterpret_cast<const flatbuffers::SliderOptions*>(options);
    slider->setPercent(data->percent());
    loadTableTextures(slider, kSliderTextures, {data->barFileNameData(), data->ballNormalData(), data->ballPressedData(),
                                         data->ballDisabledData(), data->progressBarData()});
    // One flag drives both brightness and the enabled state: false turns off both.
    bool displayState = data->displayState();
    slider->setBright(displayState);
    slider->setEnabled(displayState);

    // The common widget properties go last, after the percent and textures.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        slider, reinterpret_cast<const flatbuffers::Table*>(data->widgetOptions()));
}

kiln::Node* SliderReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    Slider* slider = Slider::create();
    if (!slider) {
        return nullptr;
    }
    setPropsWithFlatBuffers(slider, options);
    return slider;
}

} // namespace kilnstudio
