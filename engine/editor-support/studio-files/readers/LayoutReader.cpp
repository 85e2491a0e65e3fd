/*
 * Applies a Layout panel's background colour or gradient, background image, clipping, size and
 * layout type to a widget. It reads from three sources: an old JSON dictionary, an old binary csb
 * node, or an options table built from editor XML. The JSON path calls WidgetReader first, then
 * reads each key with a default. The binary path makes one pass over the node's own properties,
 * holds most values in locals and applies them in a fixed order after the loop.
 * beginSetBasicProperties and endSetBasicProperties wrap that pass. The XML and options-table
 * paths hand the panel parts to the containers helpers, which the page view and list view readers
 * also use.
 */
#include "editor-support/studio-files/readers/LayoutReader.h"

#include <string>

#include "editor-support/studio-files/readers/ContainerReaderSupport.h"
#include "editor-support/studio-files/readers/PanelOptionsParts.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"

namespace kilnstudio {

KILN_STUDIO_READER_DEFINE(LayoutReader)

using kiln::ui::Layout;

namespace {

// Fallback colours for the JSON path, one per colour group: solid background, gradient start and
// gradient end.
struct PanelJsonDefaults {
    kiln::Color3B color;
    kiln::Color3B start;
    kiln::Color3B end;
};

// The JSON colour defaults depend on the widget's class (first match wins).
PanelJsonDefaults panelJsonDefaultsFor(const Layout* layout) {
    if (dynamic_cast<const kiln::ui::PageView*>(layout)) {
        return {{150, 150, 100}, {255, 255, 255}, {255, 150, 100}};
    }
    if (dynamic_cast<const kiln::ui::ListView*>(layout)) {
        return {{150, 150, 255}, {255, 255, 255}, {150, 150, 255}};
    }
    if (dynamic_cast<const kiln::ui::ScrollView*>(layout)) {
        return {{255, 150, 100}, {255, 255, 255}, {255, 150, 100}};
    }
    // Any Layout that none of the three casts above matches, such as a plain panel, gets this set.
    return {{150, 200, 255}, {255, 255, 255}, {150, 200, 255}};
}

// Reads three integer keys as one colour. Each channel falls back on its own, so a dictionary with
// only bgColorR keeps the default green and blue. Each value goes through containers::lowByte
// before it becomes a channel.
kiln::Color3B panelJsonColor(const rapidjson::Value& options, const char* r, const char* g, const char* b,
                        const kiln::Color3B& fallback) {
    auto* dict = DictionaryHelper::getInstance();
    return kiln::Color3B(containers::lowByte(dict->getIntValue_json(options, r, fallback.r)),
                         containers::lowByte(dict->getIntValue_json(options, g, fallback.g)),
                         containers::lowByte(dict->getIntValue_json(options, b, fallback.b)));
}

} // namespace

int LayoutReader::getResourceType(std::string type) { return ReaderContext::resourceTypeFromXml(type.c_str()); }

void LayoutReader::setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) {
    // Base widget properties go first. The content size set below comes later, so it replaces any
    // size the base step set.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    // When this yields null, the widget keeps only the base properties applied above.
    Layout* layout = containers::widgetAs<Layout>(widget, "LayoutReader");
    if (!layout) {
        return;
    }
    auto* dict = DictionaryHelper::getInstance();
    // With adaptScreen true, the width and height keys are not read at all, and the panel takes
    // the window size.
    if (dict->getBooleanValue_json(options, "adaptScreen")) {
        layout->setContentSize(containers::winSize());
    } else {
        layout->setContentSize(kiln::Size(dict->getFloatValue_json(options, "width"),
                                          dict->getFloatValue_json(options, "height")));
    }
    layout->setClippingEnabled(dict->getBooleanValue_json(options, "clipAble"));
    // Kept so the cap insets further down are read only when nine-slice is on.
    const bool scale9 = dict->getBooleanValue_json(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);

    // The defaults are chosen by the widget's runtime class, so a PageView handed to this method
    // gets the PageView colours.
    const PanelJsonDefaults defaults = panelJsonDefaultsFor(layout);
    const kiln::Color3B background = panelJsonColor(options, "bgColorR", "bgColorG", "bgColorB", defaults.color);
    const kiln::Color3B start =
        panelJsonColor(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", defaults.start);
    const kiln::Color3B end = panelJsonColor(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", defaults.end);
    // With no vector keys, the vector is (0, -0.5).
    layout->setBackGroundColorVector(kiln::Vec2(dict->getFloatValue_json(options, "vectorX", 0.0f),
                                                dict->getFloatValue_json(options, "vectorY", -0.5f)));
    // Applied only after the colours, and 100 when the key is absent.
    const int opacity = dict->getIntValue_json(options, "bgColorOpacity", 100);
    containers::setBackGroundColorType(layout, dict->getIntValue_json(options, "colorType", 1), "LayoutReader");
    // The gradient pair and the solid colour are both set whatever colorType says.
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(background);
    layout->setBackGroundColorOpacity(containers::lowByte(opacity));

    const rapidjson::Value& image = dict->getSubDictionary_json(options, "backGroundImageData");
    // resourceType defaults to 0. The path is resolved before the type is checked.
    const int imageType = dict->getIntValue_json(image, "resourceType", 0);
    const std::string imagePath = getResourcePath(image, "path", imageType);
    // Only types 0 and 1 are cast to TextureResType. For example, resourceType 2 resolves a path
    // but sets no image.
    if (imageType == 0 || imageType == 1) {
        layout->setBackGroundImage(imagePath, static_cast<kiln::ui::Widget::TextureResType>(imageType));
    }
    if (scale9) {
        // 1.0f is the scale passed to jsonCapInsets. The insets are skipped entirely when
        // nine-slice is off.
        layout->setBackGroundImageCapInsets(jsonCapInsets(options, 1.0f));
    }
    containers::setLayoutType(layout, dict->getIntValue_json(options, "layoutType", 0), "LayoutReader");
    // Tint of the background image, each channel defaulting to 255 when its key is absent.
    layout->setBackGroundImageColor(panelJsonColor(options, "colorR", "colorG", "colorB", kiln::Color3B(255, 255, 255)));
    layout->setBackGroundImageOpacity(containers::lowByte(dict->getIntValue_json(options, "opacity", 255)));
    // Runs last, after every panel setting.
    setColorPropsFromJsonDictionary(widget, options);
}

void LayoutReader::setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    // The type is checked before beginSetBasicProperties, so a widget that is not a Layout gets no
    // binary properties at all.
    Layout* layout = containers::widgetAs<Layout>(widget, "LayoutReader");
    if (!layout) {
        return;
    }
    beginSetBasicProperties(widget);
    // Starts from the layout's current value, so a node without bgColorOpacity keeps it.
    int opacity = layout->getBackGroundColorOpacity();
    // Unlike the JSON path, colours missing from the node stay 0, and so do the vector and the
    // insets.
    kiln::Color3B background(0, 0, 0);
    kiln::Color3B start(0, 0, 0);
    kiln::Color3B end(0, 0, 0);
    kiln::Vec2 vector(0.0f, 0.0f);
    kiln::Rect capInsets(0.0f, 0.0f, 0.0f, 0.0f);
    int layoutType = 0;
    forEachOwnBinaryProperty(widget, csbLoader, csbNode, [&](stExpCsbNode* child, const std::string& key, const char* value) {
        // Cap-inset keys are consumed here and never reach the key chain below.
        if (readBinaryCapInset(key, value, capInsets)) {
            return;
        }
        if (key == "adaptScreen") {
            // Stored on the reader's _isAdaptScreen field; this method does not resize the layout
            // from it.
            _isAdaptScreen = valueToBool(value);
        } else if (key == "clipAble") {
            layout->setClippingEnabled(valueToBool(value));
        } else if (key == "backGroundScale9Enable") {
            layout->setBackGroundImageScale9Enabled(valueToBool(value));
        } else if (key == "bgColorR") {
            background.r = containers::lowByte(valueToInt(value));
        } else if (key == "bgColorG") {
            background.g = containers::lowByte(valueToInt(value));
        } else if (key == "bgColorB") {
            background.b = containers::lowByte(valueToInt(value));
        } else if (key == "bgStartColorR") {
            start.r = containers::lowByte(valueToInt(value));
        } else if (key == "bgStartColorG") {
            start.g = containers::lowByte(valueToInt(value));
        } else if (key == "bgStartColorB") {
            start.b = containers::lowByte(valueToInt(value));
        } else if (key == "bgEndColorR") {
            end.r = containers::lowByte(valueToInt(value));
        } else if (key == "bgEndColorG") {
            end.g = containers::lowByte(valueToInt(value));
        } else if (key == "bgEndColorB") {
            end.b = containers::lowByte(valueToInt(value));
        } else if (key == "vectorX") {
            vector.x = valueToFloat(value);
        } else if (key == "vectorY") {
            vector.y = valueToFloat(value);
        } else if (key == "bgColorOpacity") {
            opacity = containers::lowByte(valueToInt(value));
        } else if (key == "colorType") {
            // Applied during the loop, unlike the colours, which wait until after it.
            containers::setBackGroundColorType(layout, valueToInt(value), "LayoutReader");
        } else if (key == "backGroundImageData") {
            // The image type and path are read from the child node, not from value. Only types 0
            // and 1 set an image.
            const int imageType = containers::binaryResourceType(csbLoader, child, valueToInt);
            const std::string imagePath = getResourcePath(csbLoader, child, imageType);
            if (imageType == 0 || imageType == 1) {
                layout->setBackGroundImage(imagePath, static_cast<kiln::ui::Widget::TextureResType>(imageType));
            }
        } else if (key == "layoutType") {
            layoutType = valueToInt(value);
        }
    });
    // Colours, vector and opacity are applied after the loop, so the order of keys in the node
    // does not matter.
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(background);
    layout->setBackGroundColorVector(vector);
    layout->setBackGroundColorOpacity(containers::lowByte(opacity));
    // These come from the reader's _color and _opacity fields, not from keys read in this loop.
    layout->setBackGroundImageColor(_color);
    layout->setBackGroundImageOpacity(containers::lowByte(_opacity));
    // Tests the layout's own flag, which the loop may have set from backGroundScale9Enable.
    if (layout->isBackGroundImageScale9Enabled()) {
        layout->setBackGroundImageCapInsets(capInsets);
    }
    containers::setLayoutType(layout, layoutType, "LayoutReader");
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> LayoutReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    if (!objectData || !builder) {
        // A null input yields the empty offset 0.
        return 0;
    }
    // The XML is read, and its strings and sub-tables created, before PanelOptionsBuilder starts,
    // because a FlatBufferBuilder cannot create other objects while a table is open.
    const containers::PanelXml panel = containers::readPanelXml(objectData, builder);
    flatbuffers::PanelOptionsBuilder options(*builder);
    containers::addPanelStructsAndTables(options, panel);
    containers::addPanelFlags(options, panel);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void LayoutReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* optionsTable) {
    Layout* layout = containers::widgetAs<Layout>(node, "LayoutReader");
    if (!layout || !optionsTable) {
        return;
    }
    // The caller must pass a PanelOptions table; the cast does not check the type.
    const auto* options = reinterpret_cast<const flatbuffers::PanelOptions*>(optionsTable);
    containers::applyPanelBackground(layout, options, "LayoutReader");
    // The background goes first, then the common widget properties and size.
    containers::applyPanelCommonAndSize(layout, options);
}

kiln::Node* LayoutReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    Layout* layout = Layout::create();
    // When create fails, null is returned and no options are applied.
    if (layout) {
        setPropsWithFlatBuffers(layout, options);
    }
    return layout;
}

} // namespace kilnstudio
