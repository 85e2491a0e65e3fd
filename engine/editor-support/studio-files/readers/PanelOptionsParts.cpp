/*
 * Turns the editor XML of a panel-like container into a PanelXml and a ScrollXml, and applies the
 * flat fields of a finished options table to a layout through range-checked setters. readPanelXml
 * writes into the caller's builder: first the widget options, then sprite-sheet strings, then the
 * background ResourceData. It must therefore run before the caller opens its own options table.
 * readScrollXml only reads. The setters log a value outside an enum's range and skip it instead of
 * casting it, so the layout keeps its earlier setting.
 */
#include "editor-support/studio-files/readers/PanelOptionsParts.h"

#include <cstdlib>
#include <string>

#include "core/TextNumbers.h"
#include "editor-support/studio-files/readers/ContainerReaderSupport.h"
#include "editor-support/studio-files/readers/ReaderContext.h"

namespace kilnstudio::containers {

namespace {

// Alpha is fixed at 255. A missing R, G or B attribute counts as 0, and each number read goes
// through lowByte before it becomes a channel.
flatbuffers::Color xmlColor(const tinyxml2::XMLElement* element) {
    auto channel = [element](const char* name) {
        const char* text = element->Attribute(name);
        return lowByte(text ? kiln::textnum::readInt(text) : 0);
    };
    return flatbuffers::Color(255, channel("R"), channel("G"), channel("B"));
}

// A missing attribute gives 0, and so does text that std::atof cannot read as a number.
float xmlFloat(const tinyxml2::XMLElement* element, const char* name) {
    const char* text = element->Attribute(name);
    return text ? static_cast<float>(std::atof(text)) : 0.0f;
}

} // namespace

// Attributes are walked before child elements because the Size child is kept only when the
// nine-slice flag, gathered from the attributes, is already set. A Size seen with the flag off
// leaves scale9Size at 0 by 0.
PanelXml readPanelXml(const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    PanelXml panel;
    // Built first because the shared widget reader writes its own table into the builder, and a
    // FlatBuffers builder cannot build one table while another is open.
    panel.widgetOptions = flatbuffers::Offset<flatbuffers::WidgetOptions>(
        WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder).o);

    WidgetReader::XmlScale9 scale9;
    for (auto* attribute = objectData->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (sameText(name, "ClipAble")) {
            panel.clipEnabled = xmlTrue(value);
        } else if (sameText(name, "ComboBoxIndex")) {
            panel.colorType = kiln::textnum::readInt(value);
        } else if (sameText(name, "BackColorAlpha")) {
            panel.opacity = lowByte(kiln::textnum::readInt(value));
        } else {
            // Every attribute not matched above goes to scale9.readAttribute. The enabled flag and
            // the cap fields are taken from scale9 once the loop ends.
            scale9.readAttribute(name, value);
        }
    }
    panel.scale9Enabled = scale9.enabled;
    panel.capInsets = flatbuffers::CapInsets(scale9.capX, scale9.capY, scale9.capWidth, scale9.capHeight);

    WidgetReader::XmlResource image;
    for (auto* child = objectData->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (sameText(name, "Size")) {
            if (panel.scale9Enabled) {
                panel.scale9Size = flatbuffers::FlatSize(xmlFloat(child, "X"), xmlFloat(child, "Y"));
            }
        } else if (sameText(name, "SingleColor")) {
            panel.bgColor = xmlColor(child);
        } else if (sameText(name, "FirstColor")) {
            panel.bgStartColor = xmlColor(child);
        } else if (sameText(name, "EndColor")) {
            panel.bgEndColor = xmlColor(child);
        } else if (sameText(name, "ColorVector")) {
            // Once the element exists, a missing ScaleX or ScaleY reads as 0 here, not as the
            // PanelXml default of (0, -0.5).
            panel.colorVector = flatbuffers::ColorVector(xmlFloat(child, "ScaleX"), xmlFloat(child, "ScaleY"));
        } else if (sameText(name, "FileData")) {
            // A missing "Type" is a sheet frame here (readXmlResource reads it as a file).
            const char* pathText = child->Attribute("Path");
            const char* plistText = child->Attribute("Plist");
            // Null attributes become empty strings, so createResourceData always receives text.
            // With several FileData children, the last one's path, plist and type win.
            image.path = pathText ? pathText : "";
            image.plist = plistText ? plistText : "";
            image.type = ReaderContext::resourceTypeFromXml(child->Attribute("Type"));
            // Only a type-1 resource registers its plist as a texture of the conversion. Each such
            // FileData appends one entry, and outside a ConversionScope the call adds nothing.
            if (image.type == 1) {
                ReaderContext::addTexture(builder, image.plist);
            }
        }
    }

    // Created after the loop, so its strings and table are built with no other table open. Without
    // a FileData child, the XmlResource passed is the default-constructed one.
    panel.backGroundImageData = WidgetReader::createResourceData(builder, image);
    return panel;
}

// An unknown direction text leaves direction at 0. With readDirection false, the
// ScrollDirectionType attribute matches neither branch and is ignored. A missing InnerNodeSize
// keeps the 200 by 300 default, but a present one with a missing Width or Height reads that
// dimension as 0.
ScrollXml readScrollXml(const tinyxml2::XMLElement* objectData, bool readDirection) {
    ScrollXml scroll;
    for (auto* attribute = objectData->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (readDirection && sameText(name, "ScrollDirectionType")) {
            if (sameText(value, "Vertical")) {
                scroll.direction = 1;
            } else if (sameText(value, "Horizontal")) {
                scroll.direction = 2;
            } else if (sameText(value, "Vertical_Horizontal")) {
                scroll.direction = 3;
            }
        } else if (sameText(name, "IsBounceEnabled")) {
            scroll.bounceEnabled = xmlTrue(value);
        }
    }
    for (auto* child = objectData->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (sameText(child->Name(), "InnerNodeSize")) {
            scroll.innerSize = flatbuffers::FlatSize(xmlFloat(child, "Width"), xmlFloat(child, "Height"));
        }
    }
    return scroll;
}

// A null struct, meaning the field is absent from the table, gives black.
kiln::Color3B colorOf(const flatbuffers::Color* color) {
    return color ? kiln::Color3B(color->r(), color->g(), color->b()) : kiln::Color3B(0, 0, 0);
}

// Only 0 to 2 are cast to the enum. For example, type 3 is logged with the reader's name, and the
// layout keeps its current colour type.
void setBackGroundColorType(kiln::ui::Layout* layout, int type, const char* readerName) {
    if (type < 0 || type > 2) {
        kiln::log("%s: background colour type %d is not one of 0, 1, 2; ignored", readerName, type);
        return;
    }
    layout->setBackGroundColorType(static_cast<kiln::ui::Layout::BackGroundColorType>(type));
}

// The range 0 to 3 is checked before the cast, so a value outside it never becomes an undeclared
// enum value.
void setLayoutType(kiln::ui::Layout* layout, int type, const char* readerName) {
    if (type < 0 || type > 3) {
        kiln::log("%s: layout type %d is not one of 0 to 3; ignored", readerName, type);
        return;
    }
    layout->setLayoutType(static_cast<kiln::ui::Layout::Type>(type));
}

// Null data leaves the current background image untouched. Types 0 and 1 are passed straight
// through as the TextureResType.
void setBackGroundImage(kiln::ui::Layout* layout, const flatbuffers::ResourceData* image) {
    if (!image) {
        return;
    }
    const int type = image->resourceType();
    // Other resource types reference nothing.
    if (type != 0 && type != 1) {
        return;
    }
    layout->setBackGroundImage(textOf(image->path()), static_cast<kiln::ui::Widget::TextureResType>(type));
}

// Same pattern as the other setters: 0 to 3 is cast, and anything else is logged and skipped.
void setScrollDirection(kiln::ui::ScrollView* view, int direction, const char* readerName) {
    if (direction < 0 || direction > 3) {
        kiln::log("%s: scroll direction %d is not one of 0 to 3; ignored", readerName, direction);
        return;
    }
    view->setDirection(static_cast<kiln::ui::ScrollView::Direction>(direction));
}

} // namespace kilnstudio::containers
