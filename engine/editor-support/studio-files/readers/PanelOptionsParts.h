#pragma once

// The panel fields shared by the options tables of panels, scroll views, page
// views and list views (slots 0 to 11 of each): reading them from editor XML,
// adding them to a table builder in the editor's order, and applying them.
// Internal to the container readers.

#include <cstdint>

#include <flatbuffers/flatbuffers.h>
#include <tinyxml2.h>

#include "ContainerReaderOptions_generated.h"
#include "core/Log.h"
#include "editor-support/studio-files/readers/WidgetReader.h"
#include "ui/Layout.h"
#include "ui/ScrollView.h"

namespace kilnstudio::containers {

struct PanelXml {
    flatbuffers::Offset<flatbuffers::WidgetOptions> widgetOptions;
    flatbuffers::Offset<flatbuffers::ResourceData> backGroundImageData;
    bool clipEnabled = false;
    bool scale9Enabled = false;
    int colorType = 0;
    uint8_t opacity = 255;
    flatbuffers::Color bgColor{255, 0, 0, 0};
    flatbuffers::Color bgStartColor{255, 0, 0, 0};
    flatbuffers::Color bgEndColor{255, 0, 0, 0};
    flatbuffers::ColorVector colorVector{0.0f, -0.5f};
    flatbuffers::CapInsets capInsets{0.0f, 0.0f, 0.0f, 0.0f};
    flatbuffers::FlatSize scale9Size{0.0f, 0.0f};
};

// The widget options (built first, through the shared widget reader), the
// panel's attributes and child elements, then the background image's strings
// and ResourceData table. No table is open when it returns.
PanelXml readPanelXml(const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder);

// What a scroll view adds in editor XML. The list view has no
// "ScrollDirectionType" (`readDirection` false).
struct ScrollXml {
    flatbuffers::FlatSize innerSize{200.0f, 300.0f};
    int direction = 0;
    bool bounceEnabled = false;
};
ScrollXml readScrollXml(const tinyxml2::XMLElement* objectData, bool readDirection);

// Slots 11 (scale9Size) down to widgetOptions, in the editor's order.
template <typename Builder>
void addPanelStructsAndTables(Builder& options, const PanelXml& panel) {
    options.add_scale9Size(&panel.scale9Size);
    options.add_capInsets(&panel.capInsets);
    options.add_colorVector(&panel.colorVector);
    options.add_colorType(panel.colorType);
    options.add_bgEndColor(&panel.bgEndColor);
    options.add_bgStartColor(&panel.bgStartColor);
    options.add_bgColor(&panel.bgColor);
    options.add_backGroundImageData(panel.backGroundImageData);
    options.add_widgetOptions(panel.widgetOptions);
}

// The byte-sized flags, written last.
template <typename Builder>
void addPanelFlags(Builder& options, const PanelXml& panel) {
    options.add_backGroundScale9Enabled(panel.scale9Enabled);
    options.add_bgColorOpacity(panel.opacity);
    options.add_clipEnabled(panel.clipEnabled);
}

kiln::Color3B colorOf(const flatbuffers::Color* color);
// Applies a background colour type of a file; an unknown one is ignored.
void setBackGroundColorType(kiln::ui::Layout* layout, int type, const char* readerName);
void setLayoutType(kiln::ui::Layout* layout, int type, const char* readerName);
void setBackGroundImage(kiln::ui::Layout* layout, const flatbuffers::ResourceData* image);
// A scroll direction of a file (0 to 3; a list view takes 1 and 2 itself);
// another value is ignored.
void setScrollDirection(kiln::ui::ScrollView* view, int direction, const char* readerName);

// Background, clipping and image of a panel table, and the widget's own
// colour and opacity from its WidgetOptions (before the common properties).
template <typename Options>
void applyPanelBackground(kiln::ui::Layout* layout, const Options* options, const char* readerName) {
    layout->setClippingEnabled(options->clipEnabled());
    layout->setBackGroundImageScale9Enabled(options->backGroundScale9Enabled());
    const kiln::Color3B background = colorOf(options->bgColor());
    const kiln::Color3B start = colorOf(options->bgStartColor());
    const kiln::Color3B end = colorOf(options->bgEndColor());
    const auto* vector = options->colorVector();
    layout->setBackGroundColorVector(vector ? kiln::Vec2(vector->x(), vector->y()) : kiln::Vec2(0.0f, -0.5f));
    setBackGroundColorType(layout, options->colorType(), readerName);
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(background);
    layout->setBackGroundColorOpacity(options->bgColorOpacity());
    setBackGroundImage(layout, options->backGroundImageData());
    if (const auto* widgetOptions = options->widgetOptions()) {
        layout->setColor(colorOf(widgetOptions->color()));
        layout->setOpacity(widgetOptions->alpha());
    }
}

// The common widget properties, then the nine-slice insets and the size.
template <typename Options>
void applyPanelCommonAndSize(kiln::ui::Layout* layout, const Options* options) {
    const auto* widgetOptions = options->widgetOptions();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        layout, reinterpret_cast<const flatbuffers::Table*>(widgetOptions));
    if (options->backGroundScale9Enabled()) {
        const auto* insets = options->capInsets();
        layout->setBackGroundImageCapInsets(
            insets ? kiln::Rect(insets->x(), insets->y(), insets->width(), insets->height()) : kiln::Rect::ZERO);
        const auto* size = options->scale9Size();
        layout->setContentSize(size ? kiln::Size(size->width(), size->height()) : kiln::Size::ZERO);
    } else if (!layout->isIgnoreContentAdaptWithSize() && widgetOptions && widgetOptions->size()) {
        layout->setContentSize(kiln::Size(widgetOptions->size()->width(), widgetOptions->size()->height()));
    }
}

} // namespace kilnstudio::containers
