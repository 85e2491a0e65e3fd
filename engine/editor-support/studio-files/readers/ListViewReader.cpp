/*
 * Reads a ListView's direction, item gravity and item margin on top of the scroll view properties
 * that ScrollViewReader reads. The JSON and binary paths call the ScrollViewReader method, then
 * read the list's own keys. The JSON path gives every key a default. The binary path makes a
 * second pass over the node's children. XML conversion reads the panel, scroll and list
 * attributes, and creates every string before ListViewOptionsBuilder opens. Applying a table sets
 * the background, inner size and bounce, then maps the direction and alignment texts onto ListView
 * direction and gravity values. The common widget properties and size come last.
 */
#include "editor-support/studio-files/readers/ListViewReader.h"

#include <cstdlib>
#include <string>

#include "core/TextNumbers.h"
#include "editor-support/studio-files/readers/ContainerReaderSupport.h"
#include "editor-support/studio-files/readers/PanelOptionsParts.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "ui/ListView.h"

namespace kilnstudio {

KILN_STUDIO_READER_DEFINE(ListViewReader)

using kiln::ui::ListView;

namespace {

// Accepts only 0 to 5. For example, 7 is logged and the list's gravity is left unchanged.
void listSetGravity(ListView* list, int gravity) {
    if (gravity < 0 || gravity > 5) {
        kiln::log("ListViewReader: item gravity %d is not one of 0 to 5; ignored", gravity);
        return;
    }
    list->setGravity(static_cast<ListView::Gravity>(gravity));
}

} // namespace

int ListViewReader::getResourceType(std::string type) { return ReaderContext::resourceTypeFromXml(type.c_str()); }

void ListViewReader::setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) {
    // Unlike the binary path, the base reader runs before the type check, so a non-ListView still
    // gets the scroll view properties.
    ScrollViewReader::setPropsFromJsonDictionary(widget, options);
    ListView* list = containers::widgetAs<ListView>(widget, "ListViewReader");
    if (!list) {
        return;
    }
    auto* dict = DictionaryHelper::getInstance();
    // The direction is stored as a float, defaulting to 2.0, and becomes an int through
    // truncToInt.
    containers::setScrollDirection(list, containers::truncToInt(dict->getFloatValue_json(options, "direction", 2.0f)), "ListViewReader");
    // Gravity defaults to 3 when the key is absent.
    listSetGravity(list, dict->getIntValue_json(options, "gravity", 3));
    list->setItemsMargin(dict->getFloatValue_json(options, "itemMargin", 0.0f));
}

void ListViewReader::setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    ListView* list = containers::widgetAs<ListView>(widget, "ListViewReader");
    if (!list) {
        return;
    }
    // Runs after the type check. The loop below is a separate pass that handles only the three
    // list keys.
    ScrollViewReader::setPropsFromBinary(widget, csbLoader, csbNode);
    containers::forEachBinaryChild(csbLoader, csbNode, [&](stExpCsbNode*, const std::string& key, const char* value) {
        if (key == "direction") {
            containers::setScrollDirection(list, valueToInt(value), "ListViewReader");
        } else if (key == "gravity") {
            listSetGravity(list, valueToInt(value));
        } else if (key == "itemMargin") {
            list->setItemsMargin(valueToFloat(value));
        }
    });
}

flatbuffers::Offset<flatbuffers::Table> ListViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    if (!objectData || !builder) {
        return 0;
    }
    // Panel and scroll XML are read before the builder opens, so their strings and tables already
    // exist in the buffer.
    const containers::PanelXml panel = containers::readPanelXml(objectData, builder);
    const containers::ScrollXml scroll = containers::readScrollXml(objectData, false);
    std::string directionType;
    std::string horizontalType;
    std::string verticalType;
    int itemMargin = 0;
    // Unknown attributes are skipped. A repeated attribute keeps its last value.
    for (auto* attribute = objectData->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (containers::sameText(name, "DirectionType")) {
            directionType = value;
        } else if (containers::sameText(name, "HorizontalType")) {
            horizontalType = value;
        } else if (containers::sameText(name, "VerticalType")) {
            verticalType = value;
        } else if (containers::sameText(name, "ItemMargin")) {
            itemMargin = kiln::textnum::readInt(value);
        }
    }
    // The strings are created before ListViewOptionsBuilder starts, because no new objects can be
    // made while a table is being built.
    auto directionOffset = builder->CreateString(directionType);
    auto horizontalOffset = builder->CreateString(horizontalType);
    auto verticalOffset = builder->CreateString(verticalType);

    flatbuffers::ListViewOptionsBuilder options(*builder);
    options.add_verticalType(verticalOffset);
    options.add_horizontalType(horizontalOffset);
    options.add_directionType(directionOffset);
    options.add_itemMargin(itemMargin);
    // Always 0. On load, the direction comes from the directionType text instead.
    options.add_direction(0);
    options.add_innerSize(&scroll.innerSize);
    containers::addPanelStructsAndTables(options, panel);
    options.add_bounceEnabled(scroll.bounceEnabled);
    containers::addPanelFlags(options, panel);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void ListViewReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* optionsTable) {
    ListView* list = containers::widgetAs<ListView>(node, "ListViewReader");
    if (!list || !optionsTable) {
        return;
    }
    const auto* options = reinterpret_cast<const flatbuffers::ListViewOptions*>(optionsTable);
    containers::applyPanelBackground(list, options, "ListViewReader");
    const auto* inner = options->innerSize();
    // Falls back to 200 by 300 when the table has no inner size.
    list->setInnerContainerSize(inner ? kiln::Size(inner->width(), inner->height()) : kiln::Size(200.0f, 300.0f));
    list->setBounceEnabled(options->bounceEnabled());

    // Absent texts read as empty: a horizontal list.
    const std::string direction = containers::textOf(options->directionType());
    if (direction.empty()) {
        list->setDirection(kiln::ui::ScrollView::Direction::HORIZONTAL);
        const std::string gravity = containers::textOf(options->verticalType());
        // An empty alignment text means TOP. Any text other than the two named below leaves the
        // gravity unchanged.
        if (gravity.empty()) {
            list->setGravity(ListView::Gravity::TOP);
        } else if (gravity == "Align_Bottom") {
            list->setGravity(ListView::Gravity::BOTTOM);
        } else if (gravity == "Align_VerticalCenter") {
            list->setGravity(ListView::Gravity::CENTER_VERTICAL);
        }
    } else if (direction == "Vertical") {
        list->setDirection(kiln::ui::ScrollView::Direction::VERTICAL);
        const std::string gravity = containers::textOf(options->horizontalType());
        if (gravity.empty()) {
            list->setGravity(ListView::Gravity::LEFT);
        } else if (gravity == "Align_Right") {
            list->setGravity(ListView::Gravity::RIGHT);
        } else if (gravity == "Align_HorizontalCenter") {
            list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
        }
    }
    // The margin is stored as an int in the table, so fractional margins do not survive XML
    // conversion.
    list->setItemsMargin(static_cast<float>(options->itemMargin()));
    containers::applyPanelCommonAndSize(list, options);
}

kiln::Node* ListViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    ListView* list = ListView::create();
    if (list) {
        setPropsWithFlatBuffers(list, options);
    }
    return list;
}

} // namespace kilnstudio
