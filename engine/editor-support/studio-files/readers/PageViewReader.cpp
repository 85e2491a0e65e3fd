/*
 * Reads a PageView as a plain panel. The JSON and binary paths hand the whole widget to
 * LayoutReader, whose JSON colour defaults already pick the PageView set by class. XML conversion
 * writes the same panel parts into a PageViewOptions table. Applying a table sets the background,
 * then the common properties and size.
 */
#include "editor-support/studio-files/readers/PageViewReader.h"

#include <string>

#include "editor-support/studio-files/readers/ContainerReaderSupport.h"
#include "editor-support/studio-files/readers/PanelOptionsParts.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "ui/PageView.h"

namespace kilnstudio {

KILN_STUDIO_READER_DEFINE(PageViewReader)

using kiln::ui::PageView;

int PageViewReader::getResourceType(std::string type) { return ReaderContext::resourceTypeFromXml(type.c_str()); }

// The old formats read a page view exactly as a panel (the JSON colour
// defaults follow the widget's class).
void PageViewReader::setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) {
    LayoutReader::setPropsFromJsonDictionary(widget, options);
}

void PageViewReader::setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    LayoutReader::setPropsFromBinary(widget, csbLoader, csbNode);
}

flatbuffers::Offset<flatbuffers::Table> PageViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    if (!objectData || !builder) {
        // A null input yields the empty offset 0.
        return 0;
    }
    // Read before PageViewOptionsBuilder opens, since no strings or tables can be created while it
    // is open.
    const containers::PanelXml panel = containers::readPanelXml(objectData, builder);
    flatbuffers::PageViewOptionsBuilder options(*builder);
    containers::addPanelStructsAndTables(options, panel);
    containers::addPanelFlags(options, panel);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void PageViewReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* optionsTable) {
    PageView* view = containers::widgetAs<PageView>(node, "PageViewReader");
    if (!view || !optionsTable) {
        return;
    }
    // The caller must pass a PageViewOptions table; the cast does not check it.
    const auto* options = reinterpret_cast<const flatbuffers::PageViewOptions*>(optionsTable);
    containers::applyPanelBackground(view, options, "PageViewReader");
    containers::applyPanelCommonAndSize(view, options);
}

kiln::Node* PageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    PageView* view = PageView::create();
    // If create fails, null is returned and no options are applied.
    if (view) {
        setPropsWithFlatBuffers(view, options);
    }
    return view;
}

} // namespace kilnstudio
