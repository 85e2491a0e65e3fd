/*
 * Converts a node's editor XML element into a WidgetOptions table, and applies such a table to a
 * live node. createOptionsWithFlatBuffers reads attributes and known child elements into locals
 * preset to defaults, then writes the strings before the table; the other readers in this folder
 * call it for the common part of their own options. checkedOptions guards both read paths:
 * setPropsWithFlatBuffers and createNodeWithFlatBuffers return early when it yields null, so the
 * accessors after it are dereferenced without further checks.
 */
#include "editor-support/studio-files/node/NodeReader.h"

#include <cstring>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "CSParseBinary_generated.h"
#include "core/Log.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "editor-support/studio-files/node/EditorXmlValues.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "scene/Node.h"

namespace kilnstudio {

KILN_STUDIO_READER_DEFINE(NodeReader)

flatbuffers::Offset<flatbuffers::Table> NodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // Null input yields a null (zero) offset rather than a table.
    if (objectData == nullptr || builder == nullptr) {
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    // Each field starts at the value kept when the XML lacks its attribute or element; for
    // example, a node with no Alpha attribute keeps 255, and one with no Scale child keeps (1, 1).
    std::string name;
    std::string frameEvent;
    int32_t actionTag = 0;
    int32_t zOrder = 0;
    int32_t tag = 0;
    bool visible = true;
    uint8_t alpha = 255;
    bool flipX = false;
    bool flipY = false;
    bool touchEnabled = false;
    flatbuffers::RotationSkew rotationSkew(0, 0);
    flatbuffers::Position position(0, 0);
    flatbuffers::Scale scale(1, 1);
    flatbuffers::AnchorPoint anchorPoint(0, 0);
    flatbuffers::Color color(255, 255, 255, 255);
    flatbuffers::FlatSize size(0, 0);

    // The two skew axes are collected separately and the struct is built once after the loop,
    // since the attributes may arrive in either order or alone.
    float skewX = 0;
    float skewY = 0;
    for (const tinyxml2::XMLAttribute* a = objectData->FirstAttribute(); a != nullptr; a = a->Next()) {
        const char* key = a->Name();
        const char* value = a->Value();
        if (std::strcmp(key, "Name") == 0) {
            name = value;
        } else if (std::strcmp(key, "ActionTag") == 0) {
            actionTag = editorxml::toInt(value);
        } else if (std::strcmp(key, "RotationSkewX") == 0) {
            skewX = editorxml::toFloat(value);
        } else if (std::strcmp(key, "RotationSkewY") == 0) {
            skewY = editorxml::toFloat(value);
        } else if (std::strcmp(key, "FlipX") == 0) {
            flipX = editorxml::isTrue(value);
        } else if (std::strcmp(key, "FlipY") == 0) {
            flipY = editorxml::isTrue(value);
        } else if (std::strcmp(key, "ZOrder") == 0) {
            zOrder = editorxml::toInt(value);
        } else if (std::strcmp(key, "VisibleForFrame") == 0) {
            // "Visible" is the editor's own eye toggle; the runtime visibility
            // is the one the timeline starts from.
            visible = editorxml::isTrue(value);
        } else if (std::strcmp(key, "Alpha") == 0) {
            // Only the low byte is kept, so an out-of-range value wraps: 300 becomes 44 and -1
            // becomes 255.
            alpha = static_cast<uint8_t>(editorxml::toInt(value) & 0xFF);
        } else if (std::strcmp(key, "Tag") == 0) {
            tag = editorxml::toInt(value);
        } else if (std::strcmp(key, "TouchEnable") == 0) {
            touchEnabled = editorxml::isTrue(value);
        } else if (std::strcmp(key, "FrameEvent") == 0) {
            frameEvent = value;
        }
    }
    rotationSkew = flatbuffers::RotationSkew(skewX, skewY);

    // Child elements are scanned in document order, and a later element of the same name
    // overwrites the earlier one.
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* element = child->Name();
        if (std::strcmp(element, "Children") == 0) {
            // Elements after the first Children element are not read.
            break;
        }
        if (std::strcmp(element, "Position") == 0) {
            position = flatbuffers::Position(editorxml::toFloat(child->Attribute("X")),
                                             editorxml::toFloat(child->Attribute("Y")));
        } else if (std::strcmp(element, "Scale") == 0) {
            scale = flatbuffers::Scale(editorxml::toFloat(child->Attribute("ScaleX")),
                                       editorxml::toFloat(child->Attribute("ScaleY")));
        } else if (std::strcmp(element, "AnchorPoint") == 0) {
            anchorPoint = flatbuffers::AnchorPoint(editorxml::toFloat(child->Attribute("ScaleX")),
                                                   editorxml::toFloat(child->Attribute("ScaleY")));
        } else if (std::strcmp(element, "CColor") == 0) {
            auto channel = [child](const char* key) {
                return static_cast<uint8_t>(editorxml::toInt(child->Attribute(key)) & 0xFF);
            };
            color = flatbuffers::Color(channel("A"), channel("R"), channel("G"), channel("B"));
        } else if (std::strcmp(element, "Size") == 0) {
            size = flatbuffers::FlatSize(editorxml::toFloat(child->Attribute("X")),
                                         editorxml::toFloat(child->Attribute("Y")));
        }
    }

    // All three strings are created before CreateWidgetOptions opens the table, because a builder
    // cannot create strings while a table is being built; the custom property is always written
    // empty.
    auto nameOffset = builder->CreateString(name);
    auto frameEventOffset = builder->CreateString(frameEvent);
    auto customPropertyOffset = builder->CreateString("");
    auto options = flatbuffers::CreateWidgetOptions(
        *builder, nameOffset, actionTag, &rotationSkew, zOrder, visible, alpha, tag, &position, &scale,
        &anchorPoint, &color, &size, flipX, flipY, false, touchEnabled, frameEventOffset, customPropertyOffset);
    // The typed offset is rewrapped, with the same value, as the generic table offset that the
    // reader protocol returns.
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

const flatbuffers::WidgetOptions* NodeReader::checkedOptions(const flatbuffers::Table* nodeOptions,
                                                             const char* reader) {
    if (nodeOptions == nullptr) {
        kiln::log("%s: no node options", reader);
        return nullptr;
    }
    // The cast relies on generated table types deriving from flatbuffers::Table without adding
    // data, so one address serves both views.
    auto* options = reinterpret_cast<const flatbuffers::WidgetOptions*>(nodeOptions);
    // Only the name and the six structs are checked, because they are the pointer accessors that
    // setPropsWithFlatBuffers dereferences; scalar fields fall back to defaults and need no check.
    if (options->name() == nullptr || options->rotationSkew() == nullptr || options->position() == nullptr ||
        options->scale() == nullptr || options->anchorPoint() == nullptr || options->color() == nullptr ||
        options->size() == nullptr) {
        kiln::log("%s: node options lack a name, rotation skew, position, scale, anchor point, colour or size",
                  reader);
        return nullptr;
    }
    return options;
}

void NodeReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* nodeOptions) {
    if (node == nullptr) {
        return;
    }
    const flatbuffers::WidgetOptions* options = checkedOptions(nodeOptions, "NodeReader");
    if (options == nullptr) {
        return;
    }
    node->setName(options->name()->str());

    // Position, content size, colour and tag are always set; the other properties are set only
    // when they differ from the values tested below.
    const flatbuffers::Position* position = options->position();
    node->setPosition(position->x(), position->y());

    const flatbuffers::Scale* scale = options->scale();
    // A scale of exactly 1 leaves the node's scale untouched, so each axis is set on its own only
    // when it differs.
    if (scale->x() != 1.0f) {
        node->setScaleX(scale->x());
    }
    if (scale->y() != 1.0f) {
        node->setScaleY(scale->y());
    }

    const flatbuffers::RotationSkew* skew = options->rotationSkew();
    if (skew->x() != 0.0f) {
        node->setRotationSkewX(skew->x());
    }
    if (skew->y() != 0.0f) {
        node->setRotationSkewY(skew->y());
    }

    const flatbuffers::AnchorPoint* anchor = options->anchorPoint();
    // The anchor changes only when either coordinate differs from 0.5; for example, (0.5, 0) is
    // applied, while (0.5, 0.5) leaves the node's own anchor in place.
    if (anchor->x() != 0.5f || anchor->y() != 0.5f) {
        node->setAnchorPoint(kiln::Vec2(anchor->x(), anchor->y()));
    }
    if (options->zOrder() != 0) {
        node->setLocalZOrder(options->zOrder());
    }
    // Only a hidden node is touched; a visible flag never calls setVisible.
    if (!options->visible()) {
        node->setVisible(false);
    }
    const flatbuffers::FlatSize* size = options->size();
    node->setContentSize(kiln::Size(size->width(), size->height()));

    if (options->alpha() != 255) {
        node->setOpacity(options->alpha());
    }
    const flatbuffers::Color* color = options->color();
    // Only red, green and blue reach the node; the colour's alpha is unused here, and opacity
    // comes from the alpha field instead.
    node->setColor(kiln::Color3B(color->r(), color->g(), color->b()));
    node->setTag(options->tag());
    node->setUserObject(timeline::ActionTimelineData::create(options->actionTag()));
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
}

bool NodeReader::verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table) {
    return verifyOptionsTable<flatbuffers::WidgetOptions>(data, size, table);
}

kiln::Node* NodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) {
    // The options are checked before any node is created, so bad options produce no node; the same
    // check repeats inside setPropsWithFlatBuffers and passes there.
    if (checkedOptions(nodeOptions, "NodeReader") == nullptr) {
        return nullptr;
    }
    kiln::Node* node = kiln::Node::create();
    if (node != nullptr) {
        setPropsWithFlatBuffers(node, nodeOptions);
    }
    return node;
}

} // namespace kilnstudio
