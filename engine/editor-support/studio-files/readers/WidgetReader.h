#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/Types.h"
#include "core/math/Vec2.h"
#include "editor-support/studio-files/readers/NodeReaderProtocol.h"
#include "editor-support/studio-files/readers/ReaderRegistration.h"
#include "editor-support/studio-files/readers/WidgetReaderProtocol.h"

namespace kiln::ui {
class Widget;
}

namespace flatbuffers {
struct ResourceData;
}

namespace kilnstudio {

// Base of every widget reader and the reader of the plain widget: the
// properties every widget has, in the old JSON and binary forms, from editor
// XML to WidgetOptions tables and from those tables to widgets.
//
// Derived readers:
//  - JSON: WidgetReader::setPropsFromJsonDictionary (the base one), their own
//    keys, then setColorPropsFromJsonDictionary last.
//  - Binary: beginSetBasicProperties, one walk over the children handling
//    setBasicPropertyFromBinary, then setColorPropertyFromBinary, then their
//    own keys; endSetBasicProperties and their final steps.
//  - XML: the shared instance's createOptionsWithFlatBuffers first (it opens
//    and closes its own table), then their own strings and tables.
//  - FlatBuffers: their own fields, then the shared instance's
//    setPropsWithFlatBuffers with the WidgetOptions sub-table.
class WidgetReader : public kiln::Ref, public WidgetReaderProtocol, public NodeReaderProtocol {
    KILN_STUDIO_READER_DECLARE(WidgetReader)

public:
    WidgetReader();
    ~WidgetReader() override;

    void setPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options) override;
    virtual void setColorPropsFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options);
    void setPropsFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    void setAnchorPointForWidget(kiln::ui::Widget* widget, const rapidjson::Value& options);

    // The frame of every binary pass.
    void beginSetBasicProperties(kiln::ui::Widget* widget);
    void endSetBasicProperties(kiln::ui::Widget* widget);
    // One child of a binary pass: the common keys, then the colour keys.
    // Each answers whether it handled the key.
    bool setBasicPropertyFromBinary(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* child,
                                    const std::string& key, const char* value);
    bool setColorPropertyFromBinary(kiln::ui::Widget* widget, const std::string& key, const char* value);
    // The walk of a binary pass over the node's children: the common and
    // colour keys are applied here, every other key goes to `own`, in stored
    // order. A missing loader or node walks nothing.
    using BinaryProperty = std::function<void(stExpCsbNode* child, const std::string& key, const char* value)>;
    void forEachOwnBinaryProperty(kiln::ui::Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode,
                                  const BinaryProperty& own);
    // A nine-slice inset key of the old binary form ("capInsetsX", "Y",
    // "Width", "Height") into `caps`; false for any other key.
    bool readBinaryCapInset(const std::string& key, const char* value, kiln::Rect& caps);
    // The nine-slice insets of old JSON options; the width and height default
    // to `defaultSize`, the origin to 0.
    static kiln::Rect jsonCapInsets(const rapidjson::Value& options, float defaultSize);

    // Texture path of a resource object (JSON) or resource node (binary);
    // local paths are made relative to the document's folder.
    std::string getResourcePath(const rapidjson::Value& options, const std::string& key,
                                int texType);
    std::string getResourcePath(CsbLoader* csbLoader, stExpCsbNode* csbNode, int texType);

    // An old JSON resource object `key` of `options`, or an old binary
    // resource node: its texture path (getResourcePath) and type.
    void jsonResource(const rapidjson::Value& options, const char* key, std::string& path, int& type);
    void binaryResource(CsbLoader* csbLoader, stExpCsbNode* resourceNode, std::string& path, int& type);
    // A resource type as the widgets' loaders take it (only 0 and 1 reach it
    // with a path).
    static int textureResType(int type) { return type == 1 ? 1 : 0; }

    // The nine-slice attributes of an editor XML element, as the button,
    // image view and panel readers share them.
    struct XmlScale9 {
        bool enabled = false;
        float capX = 0, capY = 0, capWidth = 0, capHeight = 0;
        // The nine-slice size: the "Size" element's X and Y, read only when
        // the attributes switched nine-slice mode on.
        float width = 0, height = 0;
        // Reads the attribute when it is one of them; false otherwise.
        bool readAttribute(const char* name, const char* value);
        // Reads the "Size" children of `objectData` (a later one wins), after
        // the attributes.
        void readSizeElements(const tinyxml2::XMLElement* objectData);
    };
    // An editor XML resource element ("Path", "Type", "Plist" attributes).
    struct XmlResource {
        std::string path;
        std::string plist;
        int type = 0;
    };
    // Reads one resource element, mapping "Type" through `typeOf`; when the
    // type is 1 and `addSheet`, the sheet name joins the converter's textures.
    static XmlResource readXmlResource(const tinyxml2::XMLElement* element,
                                       const std::function<int(const std::string&)>& typeOf,
                                       flatbuffers::FlatBufferBuilder* builder, bool addSheet);
    // The path string, the sheet-name string, then the ResourceData table.
    static flatbuffers::Offset<flatbuffers::ResourceData> createResourceData(flatbuffers::FlatBufferBuilder* builder,
                                                                            const XmlResource& resource);
    // A resource element a reader takes: its name, and whether a sheet it
    // names joins the converter's textures.
    struct XmlResourceSlot {
        const char* element;
        bool addSheet = true;
    };
    // Reads the children of `objectData` named by `slots` in document order
    // (readXmlResource; a later element of a name replaces the earlier one),
    // then writes one ResourceData table a slot, in the slots' order, into
    // `tables`; a slot without an element gets a table of empty texts.
    static void createXmlResourceTables(const tinyxml2::XMLElement* objectData, const XmlResourceSlot* slots,
                                        size_t count, const std::function<int(const std::string&)>& typeOf,
                                        flatbuffers::FlatBufferBuilder* builder,
                                        flatbuffers::Offset<flatbuffers::ResourceData>* tables);
    template <size_t N>
    static std::array<flatbuffers::Offset<flatbuffers::ResourceData>, N> createXmlResourceTables(
        const tinyxml2::XMLElement* objectData, const XmlResourceSlot (&slots)[N],
        const std::function<int(const std::string&)>& typeOf, flatbuffers::FlatBufferBuilder* builder) {
        std::array<flatbuffers::Offset<flatbuffers::ResourceData>, N> tables;
        createXmlResourceTables(objectData, slots, N, typeOf, builder, tables.data());
        return tables;
    }
    // A resource table's path and type, as its loaders take them; a missing
    // table or an unknown type gives an empty path (nothing is loaded).
    static std::string resourcePath(const flatbuffers::ResourceData* data);
    static int resourceType(const flatbuffers::ResourceData* data);

    std::function<int(const std::string&)> valueToInt;
    std::function<bool(const std::string&)> valueToBool;
    std::function<float(const std::string&)> valueToFloat;

protected:
    // Scratch values of one binary pass; beginSetBasicProperties resets all
    // of them, so nothing of one widget's pass reaches the next widget.
    float _sizePercentX = 0.0f;
    float _sizePercentY = 0.0f;
    float _positionPercentX = 0.0f;
    float _positionPercentY = 0.0f;
    float _width = 0.0f;
    float _height = 0.0f;
    kiln::Color3B _color{0, 0, 0};
    int _opacity = 255;
    kiln::Vec2 _position{0.0f, 0.0f};
    bool _isAdaptScreen = false;
    kiln::Vec2 _originalAnchorPoint{0.0f, 0.0f};
};

} // namespace kilnstudio
