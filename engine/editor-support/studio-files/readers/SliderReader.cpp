#include "editor-support/studio-files/readers/SliderReader.h"

#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "WidgetReaderOptions_generated.h"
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

KILN_STUDIO_READER_DEFINE(SliderReader)

namespace {

using SliderLoader = void (Slider::*)(const std::string&, Widget::TextureResType);

// The five textures: old-format key and loader.
struct SliderTexture {
    const char* key;
    SliderLoader load;
};
const SliderTexture kSliderBar = {"barFileNameData", &Slider::loadBarTexture};
const SliderTexture kSliderBalls[] = {
    {"ballNormalData", &Slider::loadSlidBallTextureNormal},
    {"ballPressedData", &Slider::loadSlidBallTexturePressed},
    {"ballDisabledData", &Slider::loadSlidBallTextureDisabled},
    {"progressBarData", &Slider::loadProgressBarTexture},
};

} // namespace

int SliderReader::getResourceType(std::string key) { return ReaderContext::resourceTypeFromXml(key.c_str()); }

bool SliderReader::verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table) {
    return verifyOptionsTable<flatbuffers::SliderOptions>(data, size, table);
}

void SliderReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider) {
        return;
    }
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    bool scale9 = dic->getBooleanValue_json(options, "scale9Enable");
    slider->setScale9Enabled(scale9);
    slider->setPercent(dic->getIntValue_json(options, "percent"));
    float length = dic->getFloatValue_json(options, "length", 290.0f);

    std::string path;
    int type = 0;
    jsonResource(options, kSliderBar.key, path, type);
    (slider->*kSliderBar.load)(path, static_cast<Widget::TextureResType>(textureResType(type)));
    if (scale9) {
        slider->setContentSize(Size(length, slider->getContentSize().height));
    }
    for (const SliderTexture& texture : kSliderBalls) {
        jsonResource(options, texture.key, path, type);
        (slider->*texture.load)(path, static_cast<Widget::TextureResType>(textureResType(type)));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void SliderReader::setPropsFromBinary(Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider || !csbLoader || !csbNode) {
        return;
    }
    beginSetBasicProperties(widget);
    int percent = slider->getPercent();
    float length = 0.0f;
    int count = csbNode->GetChildNum();
    stExpCsbNode* children = csbNode->GetChildArray(csbLoader);
    for (int i = 0; children && i < count; ++i) {
        stExpCsbNode* child = &children[i];
        const std::string key = child->GetName(csbLoader);
        const char* value = child->GetValue(csbLoader);
        if (setBasicPropertyFromBinary(widget, csbLoader, child, key, value) ||
            setColorPropertyFromBinary(widget, key, value)) {
            continue;
        }
        if (key == "scale9Enable") {
            slider->setScale9Enabled(valueToBool(value));
        } else if (key == "percent") {
            percent = valueToInt(value);
        } else if (key == "length") {
            length = valueToFloat(value);
        } else {
            const SliderTexture* texture = key == kSliderBar.key ? &kSliderBar : nullptr;
            for (const SliderTexture& ball : kSliderBalls) {
                if (!texture && key == ball.key) {
                    texture = &ball;
                }
            }
            if (texture) {
                std::string path;
                int type = 0;
                binaryResource(csbLoader, child, path, type);
                (slider->*texture->load)(path, static_cast<Widget::TextureResType>(textureResType(type)));
            }
        }
    }
    if (slider->isScale9Enabled()) {
        slider->setContentSize(Size(length, slider->getContentSize().height));
    }
    slider->setPercent(percent);
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> SliderReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    if (!objectData || !builder) {
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    int percent = 0;
    bool displayState = true;
    for (const tinyxml2::XMLAttribute* attr = objectData->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "PercentInfo") == 0) {
            percent = kiln::textnum::readInt(attr->Value());
        } else if (std::strcmp(attr->Name(), "DisplayState") == 0) {
            displayState = std::strcmp(attr->Value(), "True") == 0;
        }
    }
    // Element names in the order the tables are built: bar, ball normal,
    // pressed and disabled, progress bar.
    static const char* const kElements[] = {"BackGroundData", "BallNormalData", "BallPressedData", "BallDisabledData",
                                            "ProgressBarData"};
    XmlResource resources[5];
    auto typeOf = [this](const std::string& t) { return getResourceType(t); };
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        for (int i = 0; i < 5; ++i) {
            if (std::strcmp(child->Name(), kElements[i]) == 0) {
                resources[i] = readXmlResource(child, typeOf, builder, true);
                break;
            }
        }
    }
    flatbuffers::Offset<flatbuffers::ResourceData> tables[5];
    for (int i = 0; i < 5; ++i) {
        tables[i] = createResourceData(builder, resources[i]);
    }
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
    auto load = [&](const SliderTexture& texture, const flatbuffers::ResourceData* resource) {
        (slider->*texture.load)(resourcePath(resource),
                                static_cast<Widget::TextureResType>(textureResType(resourceType(resource))));
    };
    load(kSliderBar, data->barFileNameData());
    load(kSliderBalls[0], data->ballNormalData());
    load(kSliderBalls[1], data->ballPressedData());
    load(kSliderBalls[2], data->ballDisabledData());
    load(kSliderBalls[3], data->progressBarData());
    bool displayState = data->displayState();
    slider->setBright(displayState);
    slider->setEnabled(displayState);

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
