#pragma once

#include <functional>
#include <string>

#include "core/Ref.h"
#include "core/Types.h"
#include "core/math/Vec2.h"
#include "editor-support/studio-files/readers/NodeReaderProtocol.h"
#include "editor-support/studio-files/readers/ReaderRegistration.h"
#include "editor-support/studio-files/readers/WidgetReaderProtocol.h"

namespace kiln::ui {
class Widget;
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

    // Texture path of a resource object (JSON) or resource node (binary);
    // local paths are made relative to the document's folder.
    std::string getResourcePath(const rapidjson::Value& options, const std::string& key,
                                int texType);
    std::string getResourcePath(CsbLoader* csbLoader, stExpCsbNode* csbNode, int texType);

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
