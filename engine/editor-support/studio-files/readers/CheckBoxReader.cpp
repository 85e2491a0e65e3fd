/*
 * Reads checkbox widgets from old JSON dictionaries, old binary csb nodes, and editor XML
 * converted into CheckBoxOptions tables. Each path hands the shared widget settings to
 * WidgetReader and loads the five textures through the slots in kCheckBoxTextures. Only the
 * XML-to-table path and setPropsWithFlatBuffers carry the checked and display states; the JSON and
 * binary paths set textures and, for JSON, colors.
 */
#include "editor-support/studio-files/readers/CheckBoxReader.h"

#include <cstring>

#include <tinyxml2.h>

#include "WidgetReaderOptions_generated.h"
#include "editor-support/studio-files/readers/WidgetTextures.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "ui/CheckBox.h"

namespace kilnstudio {

using kiln::ui::CheckBox;
using kiln::ui::Widget;

KILN_STUDIO_READER_DEFINE(CheckBoxReader)

namespace {

// The five textures (old-format key and loader) and their editor XML
// elements, in the options table's order.
const TextureSlot<CheckBox> kCheckBoxTextures[] = {
    {"backGroundBoxData", &CheckBox::loadTextureBackGround},
    {"backGroundBoxSelectedData", &CheckBox::loadTextureBackGroundSelected},
    {"frontCrossData", &CheckBox::loadTextureFrontCross},
    {"backGroundBoxDisabledData", &CheckBox::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", &CheckBox::loadTextureFrontCrossDisabled},
};
// Five elements give five tables in createOptionsWithFlatBuffers, in the same order as the texture
// slots above.
const WidgetReader::XmlResourceSlot kCheckBoxElements[] = {
    {"NormalBackFileData"}, {"PressedBackFileData"}, {"NodeNormalFileData"},
    {"DisableBackFileData"}, {"NodeDisableFileData"},
};

} // namespace

// Unlike ButtonReader, this uses its own mapping and not ReaderContext's.
int CheckBoxReader::getResourceType(std::string key) {
    if (key == "Normal" || key == "Default" || key == "MarkedSubImage") {
        return 0;
    }
    // Any text other than these three gives 1, so an unrecognised type name is stored as type 1.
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
    // Neither the selected state nor the display state is read from JSON.
    loadJsonTextures(*this, checkBox, kCheckBoxTextures, options);
    setColorPropsFromJsonDictionary(widget, options);
}

void CheckBoxReader::setPropsFromBinary(Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    auto* checkBox = dynamic_cast<CheckBox*>(widget);
    if (!checkBox || !csbLoader || !csbNode) {
        return;
    }
    beginSetBasicProperties(widget);
    forEachOwnBinaryProperty(widget, csbLoader, csbNode, [&](stExpCsbNode* child, const std::string& key, const char*) {
        // Keys that match none of the five texture slots change nothing here.
        loadBinaryTexture(*this, checkBox, kCheckBoxTextures, key, csbLoader, child);
    });
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> CheckBoxReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    if (!objectData || !builder) {
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // These defaults apply when the attributes are absent: unchecked and shown enabled.
    bool selectedState = false;
    bool displayState = true;
    for (const tinyxml2::XMLAttribute* attr = objectData->FirstAttribute(); attr; attr = attr->Next()) {
        if (std::strcmp(attr->Name(), "CheckedState") == 0) {
            // Only the exact text "True" checks the box.
            selectedState = std::strcmp(attr->Value(), "True") == 0;
        } else if (std::strcmp(attr->Name(), "DisplayState") == 0) {
            displayState = std::strcmp(attr->Value(), "True") == 0;
        }
    }
    auto typeOf = [this](const std::string& t) { return getResourceType(t); };
    // The tables come back in kCheckBoxElements order, which is the order CreateCheckBoxOptions
    // expects.
    auto tables = createXmlResourceTables(objectData, kCheckBoxElements, typeOf, builder);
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
    // The five table fields are passed in kCheckBoxTextures order, so each one reaches its
    // matching loader.
    loadTableTextures(checkBox, kCheckBoxTextures, {data->backGroundBoxData(), data->backGroundBoxSelectedData(),
                                           data->frontCrossData(), data->backGroundBoxDisabledData(),
                                           data->frontCrossDisabledData()});
    checkBox->setSelected(data->selectedState());
    bool displayState = data->displayState();
    // One flag drives both brightness and enabled.
    checkBox->setBright(displayState);
    checkBox->setEnabled(displayState);

    // The shared widget options are applied last.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        checkBox, reinterpret_cast<const flatbuffers::Table*>(data->widgetOptions()));
}

kiln::Node* CheckBoxReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    // Null options still yield a default CheckBox, because setPropsWithFlatBuffers returns early.
    CheckBox* checkBox = CheckBox::create();
    if (!checkBox) {
        return nullptr;
    }
    setPropsWithFlatBuffers(checkBox, options);
    return checkBox;
}

} // namespace kilnstudio
