/*
 * Reads a ScrollView from the old JSON and binary formats, converts its editor XML into a
 * ScrollViewOptions table, and applies such a table to a view. Panel fields come from the
 * LayoutReader base and the shared panel helpers. This file adds the inner container size, scroll
 * direction and bounce. Directions from every format pass through the same range check, which logs
 * and skips values outside 0 to 3.
 */
#include "editor-support/studio-files/readers/ScrollViewReader.h"

#include <string>

#include "editor-support/studio-files/readers/ContainerReaderSupport.h"
#include "editor-support/studio-files/readers/PanelOptionsParts.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "ui/ScrollView.h"

namespace kilnstudio {

// Gives the class its single lazily created instance and its factory registration under
// "ScrollViewReader".
KILN_STUDIO_READER_DEFINE(ScrollViewReader)

using kiln::ui::ScrollView;

// Never passes markedSubImageIsLocal, so "MarkedSubImage" maps to 0 only in simulator mode.
int ScrollViewReader::getResourceType(std::string type) {
    return ReaderContext::resourceTypeFromXml(type.c_str());
}

void ScrollViewReader::setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) {
    // The base layout properties are applied before the cast, so a widget that is not a ScrollView
    // still gets them.
    LayoutReader::setPropsFromJsonDictionary(widget, options);
    ScrollView* view = containers::widgetAs<ScrollView>(widget, "ScrollViewReader");
    if (!view) {
        return;
    }
    auto* dict = DictionaryHelper::getInstance();
    // Missing inner dimensions fall back to 200 each here, whereas a table without innerSize gives
    // 200 by 300.
    view->setInnerContainerSize(kiln::Size(dict->getFloatValue_json(options, "innerWidth", 200.0f),
                                           dict->getFloatValue_json(options, "innerHeight", 200.0f)));
    // The direction is read as a float defaulting to 1 and goes through truncToInt before the
    // range check.
    containers::setScrollDirection(view, containers::truncToInt(dict->getFloatValue_json(options, "direction", 1.0f)), "ScrollViewReader");
    view->setBounceEnabled(dict->getBooleanValue_json(options, "bounceEnable"));
    setColorPropsFromJsonDictionary(widget, options);
}

void ScrollViewReader::setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    // Here the cast comes first, so a non-ScrollView widget gets no properties at all, not even
    // the base layout ones.
    ScrollView* view = containers::widgetAs<ScrollView>(widget, "ScrollViewReader");
    if (!view) {
        return;
    }
    LayoutReader::setPropsFromBinary(widget, csbLoader, csbNode);
    // A dimension the node lacks takes the JSON form's default.
    kiln::Size inner(200.0f, 200.0f);
    containers::forEachBinaryChild(csbLoader, csbNode, [&](stExpCsbNode*, const std::string& key, const char* value) {
        if (key == "innerWidth") {
            inner.width = valueToFloat(value);
        } else if (key == "innerHeight") {
            inner.height = valueToFloat(value);
        } else if (key == "direction") {
            containers::setScrollDirection(view, valueToInt(value), "ScrollViewReader");
        } else if (key == "bounceEnable") {
            view->setBounceEnabled(valueToBool(value));
        }
    });
    // Applied once after the loop, so both dimensions, read in any order, are set together.
    view->setInnerContainerSize(inner);
}

flatbuffers::Offset<flatbuffers::Table> ScrollViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // Null input yields a null offset instead of a table.
    if (!objectData || !builder) {
        return 0;
    }
    // Both reads come before the options builder, because readPanelXml writes strings and tables
    // into builder, and those must be finished before ScrollViewOptionsBuilder opens its table.
    const containers::PanelXml panel = containers::readPanelXml(objectData, builder);
    const containers::ScrollXml scroll = containers::readScrollXml(objectData, true);
    flatbuffers::ScrollViewOptionsBuilder options(*builder);
    // Fields are added in the editor's order: scroll fields first, then the panel's structs and
    // tables, then the one-byte flags (bounce, then the panel's) last.
    options.add_direction(scroll.direction);
    options.add_innerSize(&scroll.innerSize);
    containers::addPanelStructsAndTables(options, panel);
    options.add_bounceEnabled(scroll.bounceEnabled);
    containers::addPanelFlags(options, panel);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void ScrollViewReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* optionsTable) {
    ScrollView* view = containers::widgetAs<ScrollView>(node, "ScrollViewReader");
    if (!view || !optionsTable) {
        return;
    }
    const auto* options = reinterpret_cast<const flatbuffers::ScrollViewOptions*>(optionsTable);
    // The background is applied first, then the scroll fields, with applyPanelCommonAndSize last,
    // so the content size it sets comes after the inner container size.
    containers::applyPanelBackground(view, options, "ScrollViewReader");
    const auto* inner = options->innerSize();
    view->setInnerContainerSize(inner ? kiln::Size(inner->width(), inner->height()) : kiln::Size(200.0f, 300.0f));
    containers::setScrollDirection(view, options->direction(), "ScrollViewReader");
    view->setBounceEnabled(options->bounceEnabled());
    containers::applyPanelCommonAndSize(view, options);
}

kiln::Node* ScrollViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    // A failed create returns null without reading options.
    ScrollView* view = ScrollView::create();
    if (view) {
        setPropsWithFlatBuffers(view, options);
    }
    return view;
}

} // namespace kilnstudio
