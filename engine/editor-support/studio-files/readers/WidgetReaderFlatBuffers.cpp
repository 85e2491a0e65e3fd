// WidgetReader's binary node format directions: editor XML to WidgetOptions
// tables, and WidgetOptions tables to widgets.
#include <cstdlib>
#include <cstring>
#include <vector>

#include <tinyxml2.h>

#include "CSParseBinary_generated.h"
#include "core/TextNumbers.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio-files/readers/WidgetReader.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "ui/Widget.h"

namespace kilnstudio {

using kiln::Vec2;
using kiln::ui::Widget;

namespace {

// An exact, case-sensitive match with "True"; null, "true" or "1" all read as false.
bool isTrueText(const char* text) { return text && std::strcmp(text, "True") == 0; }

} // namespace

// Returns true for the five nine-slice names, so the caller can skip its own handling of them. Cap
// values use atof, so non-numeric text reads as 0.
bool WidgetReader::XmlScale9::readAttribute(const char* name, const char* value) {
    if (std::strcmp(name, "Scale9Enable") == 0) {
        // Only "True" switches it on; a later attribute never switches it off.
        if (std::strcmp(value, "True") == 0) {
            enabled = true;
        }
    } else if (std::strcmp(name, "Scale9OriginX") == 0) {
        capX = static_cast<float>(std::atof(value));
    } else if (std::strcmp(name, "Scale9OriginY") == 0) {
        capY = static_cast<float>(std::atof(value));
    } else if (std::strcmp(name, "Scale9Width") == 0) {
        capWidth = static_cast<float>(std::atof(value));
    } else if (std::strcmp(name, "Scale9Height") == 0) {
        capHeight = static_cast<float>(std::atof(value));
    } else {
        return false;
    }
    return true;
}

// Only "Size" elements directly under objectData are read. A Size element without an X attribute
// keeps the width from an earlier one.
void WidgetReader::XmlScale9::readSizeElements(const tinyxml2::XMLElement* objectData) {
    if (!enabled) {
        return;
    }
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement("Size"); child;
         child = child->NextSiblingElement("Size")) {
        for (const tinyxml2::XMLAttribute* attr = child->FirstAttribute(); attr; attr = attr->Next()) {
            if (std::strcmp(attr->Name(), "X") == 0) {
                width = static_cast<float>(std::atof(attr->Value()));
            } else if (std::strcmp(attr->Name(), "Y") == 0) {
                height = static_cast<float>(std::atof(attr->Value()));
            }
        }
    }
}

// A null element gives empty texts and type 0. The sheet is added only after every attribute is
// read, so Plist may come before or after Type.
WidgetReader::XmlResource WidgetReader::readXmlResource(const tinyxml2::XMLElement* element,
                                                        const std::function<int(const std::string&)>& typeOf,
                                                        flatbuffers::FlatBufferBuilder* builder, bool addSheet) {
    XmlResource resource;
    if (!element) {
        return resource;
    }
    for (const tinyxml2::XMLAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next()) {
        const char* name = attr->Name();
        if (std::strcmp(name, "Path") == 0) {
            resource.path = attr->Value();
        } else if (std::strcmp(name, "Type") == 0) {
            resource.type = typeOf(attr->Value());
        } else if (std::strcmp(name, "Plist") == 0) {
            resource.plist = attr->Value();
        }
    }
    if (addSheet && resource.type == 1) {
        ReaderContext::addTexture(builder, resource.plist);
    }
    return resource;
}

flatbuffers::Offset<flatbuffers::ResourceData> WidgetReader::createResourceData(flatbuffers::FlatBufferBuilder* builder,
                                                                               const XmlResource& resource) {
    // Both strings are built before CreateResourceData opens its table, since FlatBuffers cannot
    // build a string inside an open table.
    auto path = builder->CreateString(resource.path);
    auto plist = builder->CreateString(resource.plist);
    return flatbuffers::CreateResourceData(*builder, path, plist, resource.type);
}

void WidgetReader::createXmlResourceTables(const tinyxml2::XMLElement* objectData, const XmlResourceSlot* slots,
                                           size_t count, const std::function<int(const std::string&)>& typeOf,
                                           flatbuffers::FlatBufferBuilder* builder,
                                           flatbuffers::Offset<flatbuffers::ResourceData>* tables) {
    // Each element fills only the first slot whose name matches it. When an element replaces an
    // earlier one of the same name, the earlier one has already added its sheet to the textures.
    // Tables are written only after the scan, and empty slots keep XmlResource's defaults.
    std::vector<XmlResource> resources(count);
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        for (size_t i = 0; i < count; ++i) {
            if (std::strcmp(child->Name(), slots[i].element) == 0) {
                resources[i] = readXmlResource(child, typeOf, builder, slots[i].addSheet);
                break;
            }
        }
    }
    for (size_t i = 0; i < count; ++i) {
        tables[i] = createResourceData(builder, resources[i]);
    }
}

std::string WidgetReader::resourcePath(const flatbuffers::ResourceData* data) {
    // Types other than 0 and 1 give an empty path even when a path string is stored.
    if (!data || !data->path() || resourceType(data) < 0) {
        return std::string();
    }
    return data->path()->str();
}

int WidgetReader::resourceType(const flatbuffers::ResourceData* data) {
    if (!data) {
        return 0;
    }
    int type = data->resourceType();
    // A stored 2 gives -1, which resourcePath treats as nothing to load.
    return (type == 0 || type == 1) ? type : -1;
}

flatbuffers::Offset<flatbuffers::Table> WidgetReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // Returns a null offset when the element or the builder is missing.
    if (!objectData || !builder) {
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    // These defaults are what the table gets for absent attributes: visible, opaque white, scale
    // 1, anchor (0, 0), size zero.
    std::string name;
    int actionTag = 0;
    float skewX = 0.0f, skewY = 0.0f;
    int zOrder = 0;
    bool visible = true;
    uint8_t alpha = 255;
    int tag = 0;
    float positionX = 0.0f, positionY = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float anchorX = 0.0f, anchorY = 0.0f;
    uint8_t colorA = 255, colorR = 255, colorG = 255, colorB = 255;
    float width = 0.0f, height = 0.0f;
    bool flipX = false;
    bool flipY = false;
    bool touchEnabled = false;
    std::string frameEvent;
    std::string customProperty;
    std::string callbackType;
    std::string callbackName;

    // Attributes are matched by exact name; unknown ones are ignored, and a repeated one keeps its
    // last value.
    for (const tinyxml2::XMLAttribute* attr = objectData->FirstAttribute(); attr; attr = attr->Next()) {
        const char* key = attr->Name();
        const char* value = attr->Value();
        if (std::strcmp(key, "Name") == 0) {
            name = value;
        } else if (std::strcmp(key, "ActionTag") == 0) {
            actionTag = static_cast<int>(std::atol(value));
        } else if (std::strcmp(key, "RotationSkewX") == 0) {
            skewX = (static_cast<float>(std::atof(value)));
        } else if (std::strcmp(key, "RotationSkewY") == 0) {
            skewY = (static_cast<float>(std::atof(value)));
        } else if (std::strcmp(key, "FlipX") == 0) {
            flipX = isTrueText(value);
        } else if (std::strcmp(key, "FlipY") == 0) {
            flipY = isTrueText(value);
        } else if (std::strcmp(key, "ZOrder") == 0) {
            zOrder = kiln::textnum::readInt(value);
        } else if (std::strcmp(key, "VisibleForFrame") == 0) {
            visible = isTrueText(value);
        } else if (std::strcmp(key, "Alpha") == 0) {
            // Alpha passes through an 8-bit cast, so 256 becomes 0.
            alpha = static_cast<uint8_t>(kiln::textnum::readInt(value));
        } else if (std::strcmp(key, "Tag") == 0) {
            tag = kiln::textnum::readInt(value);
        } else if (std::strcmp(key, "TouchEnable") == 0) {
            touchEnabled = isTrueText(value);
        } else if (std::strcmp(key, "FrameEvent") == 0) {
            frameEvent = value;
        } else if (std::strcmp(key, "CallBackType") == 0) {
            callbackType = value;
        } else if (std::strcmp(key, "CallBackName") == 0) {
            callbackName = value;
        }
    }

    // Scanning stops at the first "Children" element, so nested widgets' Position, Size or colour
    // never override this widget's.
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const char* childName = child->Name();
        if (std::strcmp(childName, "Children") == 0) {
            break;
        }
        for (const tinyxml2::XMLAttribute* attr = child->FirstAttribute(); attr; attr = attr->Next()) {
            const char* key = attr->Name();
            const char* value = attr->Value();
            // Each value is parsed both as a float and as a byte up front; each element kind keeps
            // only the one it uses.
            float f = static_cast<float>(std::atof(value));
            uint8_t byte = static_cast<uint8_t>(kiln::textnum::readInt(value));
            if (std::strcmp(childName, "Position") == 0) {
                if (std::strcmp(key, "X") == 0) {
                    positionX = f;
                } else if (std::strcmp(key, "Y") == 0) {
                    positionY = f;
                }
            } else if (std::strcmp(childName, "Scale") == 0) {
                if (std::strcmp(key, "ScaleX") == 0) {
                    scaleX = f;
                } else if (std::strcmp(key, "ScaleY") == 0) {
                    scaleY = f;
                }
            } else if (std::strcmp(childName, "AnchorPoint") == 0) {
                // The editor writes the anchor point with the scale's names.
                if (std::strcmp(key, "ScaleX") == 0) {
                    anchorX = f;
                } else if (std::strcmp(key, "ScaleY") == 0) {
                    anchorY = f;
                }
            } else if (std::strcmp(childName, "CColor") == 0) {
                if (std::strcmp(key, "A") == 0) {
                    colorA = byte;
                } else if (std::strcmp(key, "R") == 0) {
                    colorR = byte;
                } else if (std::strcmp(key, "G") == 0) {
                    colorG = byte;
                } else if (std::strcmp(key, "B") == 0) {
                    colorB = byte;
                }
            } else if (std::strcmp(childName, "Size") == 0) {
                // A later Size element overwrites an earlier one's X and Y.
                if (std::strcmp(key, "X") == 0) {
                    width = f;
                } else if (std::strcmp(key, "Y") == 0) {
                    height = f;
                }
            }
        }
    }

    flatbuffers::RotationSkew rotationSkew(skewX, skewY);
    flatbuffers::Position position(positionX, positionY);
    flatbuffers::Scale scale(scaleX, scaleY);
    flatbuffers::AnchorPoint anchorPoint(anchorX, anchorY);
    flatbuffers::Color color(colorA, colorR, colorG, colorB);
    flatbuffers::FlatSize size(width, height);
    // All strings are created before CreateWidgetOptions opens the table.
    auto nameOffset = builder->CreateString(name);
    auto frameEventOffset = builder->CreateString(frameEvent);
    auto customPropertyOffset = builder->CreateString(customProperty);
    auto callbackTypeOffset = builder->CreateString(callbackType);
    auto callbackNameOffset = builder->CreateString(callbackName);
    // The arguments follow the generated CreateWidgetOptions order. The literal false fills the
    // one field between flipY and touchEnabled that no attribute sets here.
    auto options = flatbuffers::CreateWidgetOptions(
        *builder, nameOffset, actionTag, &rotationSkew, zOrder, visible, alpha, tag, &position, &scale,
        &anchorPoint, &color, &size, flipX, flipY, false, touchEnabled, frameEventOffset, customPropertyOffset,
        callbackTypeOffset, callbackNameOffset);
    // The typed offset is rewrapped as a plain Table offset, the type every reader returns.
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void WidgetReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) {
    // Nodes that are not Widgets, and a null table, are ignored.
    auto* widget = dynamic_cast<Widget*>(node);
    if (!widget || !options) {
        return;
    }
    // options is reinterpreted without checking, so it must be a WidgetOptions table.
    auto* data = reinterpret_cast<const flatbuffers::WidgetOptions*>(options);

    widget->setCascadeColorEnabled(true);
    widget->setCascadeOpacityEnabled(true);
    // The zero anchor set here is replaced below by the table's anchor, or zero again when that is
    // absent.
    widget->setAnchorPoint(Vec2::ZERO);
    widget->setUnifySizeEnabled(true);

    widget->ignoreContentAdaptWithSize(data->ignoreSize());
    widget->setTag(data->tag());
    int actionTag = data->actionTag();
    widget->setActionTag(actionTag);
    // The action tag is also stored in an ActionTimelineData given to the widget as its user
    // object.
    widget->setUserObject(kilnstudio::timeline::ActionTimelineData::create(actionTag));
    widget->setTouchEnabled(data->touchEnabled());
    // A table missing a field the converter always writes reads it as the
    // editor's default.
    widget->setName(data->name() ? data->name()->str() : std::string());
    const flatbuffers::Position* position = data->position();
    widget->setPosition(position ? Vec2(position->x(), position->y()) : Vec2::ZERO);
    const flatbuffers::Scale* scale = data->scale();
    widget->setScaleX(scale ? scale->x() : 1.0f);
    widget->setScaleY(scale ? scale->y() : 1.0f);
    const flatbuffers::RotationSkew* skew = data->rotationSkew();
    // The table's skew goes to rotation skew X and Y; setRotation is not called.
    widget->setRotationSkewX(skew ? skew->x() : 0.0f);
    widget->setRotationSkewY(skew ? skew->y() : 0.0f);
    widget->setVisible(data->visible());
    widget->setLocalZOrder(data->zOrder());
    const flatbuffers::Color* color = data->color();
    // The alpha in the colour struct is not used; opacity comes from the separate alpha field.
    widget->setColor(color ? kiln::Color3B(color->r(), color->g(), color->b()) : kiln::Color3B(255, 255, 255));
    widget->setOpacity(data->alpha());
    const flatbuffers::AnchorPoint* anchor = data->anchorPoint();
    widget->setAnchorPoint(anchor ? Vec2(anchor->x(), anchor->y()) : Vec2::ZERO);
    widget->setFlippedX(data->flipX());
    widget->setFlippedY(data->flipY());
    // An absent callback type or name is set as an empty string.
    widget->setCallbackType(data->callBackType() ? data->callBackType()->str() : std::string());
    widget->setCallbackName(data->callBackName() ? data->callBackName()->str() : std::string());
}

} // namespace kilnstudio
