#include "editor-support/studio-files/readers/CheckBoxReader.h"

#include <cstring>

#include <tinyxml2.h>

#include "WidgetReaderOptions_generated.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "ui/CheckBox.h"

namespace kilnstudio {

using kiln::ui::CheckBox;
using kiln::ui::Widget;

KILN_STUDIO_READER_DEFINE(CheckBoxReader)

namespace {

using CheckBoxLoader = void (CheckBox::*)(const std::string&, Widget::TextureResType);

// The five textures: old-format key and loader, in reading order.
struct CheckBoxTexture {
    const char* key;
    CheckBoxLoader load;
};
const CheckBoxTexture kCheckBoxTextures[] = {
    {"backGroundBoxData", &CheckBox::loadTextureBackGround},
    {"backGroundBoxSelectedData", &CheckBox::loadTextureBackGroundSelected},
    {"frontCrossData", &CheckBox::loadTextureFrontCross},
    {"backGroundBoxDisabledData", &CheckBox::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", &CheckBox::loadTextureFrontCrossDisabled},
};

} // namespace

int CheckBoxReader::getResourceType(std::string key) {
    if (key == "Normal" || key == "Default" || key == "MarkedSubImage") {
        return 0;
    }
    return 1;
}

bool CheckBoxReader::verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table) {
    return verifyOptionsTable<flatbuffers::CheckBoxOptions>(data, size, table);
}

void CheckBoxReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* checkBox = dynamic_cast<CheckBox*>(widget);
    if (!checkBox) {
        return;
    }
    for (const CheckBoxTexture& texture : kCheckBoxTextures) {
        std::string path;
        int type = 0;
        jsonResource(options, texture.key, path, type);
        (checkBox->*texture.load)(path, static_cast<Widget::TextureResType>(textureResType(type)));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void CheckBoxReader::setPropsFromBinary(Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    auto* checkBox = dynamic_cast<CheckBox*>(widget);
    if (!checkBox || !csbLoader || !csbNode) {
        return;
    }
    beginSetBasicProperties(widget);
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
        for (const CheckBoxTexture& texture : kCheckBoxTextures) {
            if (key == texture.key) {
                std::string path;
                int type = 0;
                binaryResource(csbLoader, child, path, type);
                (checkBox->*texture.load)(path, static_cast<Widget::TextureResType>(textureResType(type)));
                break;
            }
        }
    }
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> CheckBoxReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    if (!objectData || !builder) {
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    bool selectedState = false;
    bool displayState = true;
    for (const tinyxml2::XMLAttribute* attr = objectData->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "CheckedState") == 0) {
            selectedState = std::strcmp(attr->Value(), "True") == 0;
        } else if (std::strcmp(attr->Name(), "DisplayState") == 0) {
            displayState = std::strcmp(attr->Value(), "True") == 0;
        }
    }
    // Element names in the order the tables are built.
    static const char* const kElements[] = {"NormalBackFileData", "PressedBackFileData", "NodeNormalFileData",
                                            "DisableBackFileData", "NodeDisableFileData"};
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
    auto options = flatbuffers::CreateCheckBoxOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(widgetOptions.o), tables[0], tables[1], tables[2],
        tables[3], tables[4], selectedState, displayState);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void CheckBoxReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) {
    auto* checkBox = dynamic_cast<CheckBox*>(node);
    if (!checkBox || !options) {
        return;
    }
    auto* data = reinterpret_cast<const flatbuffers::CheckBoxOptions*>(options);
    const flatbuffers::ResourceData* resources[5] = {data->backGroundBoxData(), data->backGroundBoxSelectedData(),
                                                     data->frontCrossData(), data->backGroundBoxDisabledData(),
                                                     data->frontCrossDisabledData()};
    for (int i = 0; i < 5; ++i) {
        // The loader is taken into a local first: calling through an indexed
        // member pointer trips the bounds instrumentation of the sanitizer build.
        CheckBoxLoader load = kCheckBoxTextures[i].load;
        (checkBox->*load)(resourcePath(resources[i]),
                          static_cast<Widget::TextureResType>(textureResType(resourceType(resources[i]))));
    }
    checkBox->setSelected(data->selectedState());
    bool displayState = data->displayState();
    checkBox->setBright(displayState);
    checkBox->setEnabled(displayState);

    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        checkBox, reinterpret_cast<const flatbuffers::Table*>(data->widgetOptions()));
}

kiln::Node* CheckBoxReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    CheckBox* checkBox = CheckBox::create();
    if (!checkBox) {
        return nullptr;
    }
    setPropsWithFlatBuffers(checkBox, options);
    return checkBox;
}

} // namespace kilnstudio
