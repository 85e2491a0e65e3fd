/*
 * Reads the properties every widget shares from two older studio formats. One is a JSON dictionary
 * read through DictionaryHelper; the other is a binary node tree read through CsbLoader, where
 * each child carries a key name and a text value. The JSON path sets most values on the widget as
 * it reads them. The binary path is a framed pass: beginSetBasicProperties resets the scratch
 * members, setBasicPropertyFromBinary and setColorPropertyFromBinary handle each child key, and
 * endSetBasicProperties writes back the collected percentages, size, colour, opacity, position and
 * anchor. Text values become numbers through the valueToInt, valueToBool and valueToFloat
 * functions set up in the constructor. The resource helpers turn a texture entry into a path and
 * prefix local files with the document's folder.
 */
#include "editor-support/studio-files/readers/WidgetReader.h"

#include <cstdlib>
#include <cstring>

#include "core/EngineUtils.h"
#include "core/TextNumbers.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio-files/readers/ContainerReaderSupport.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio-files/readers/ReaderKeys.h"
#include "renderer/RenderServices.h"
#include "ui/LayoutParameter.h"
#include "ui/Widget.h"

namespace kilnstudio {

using kiln::Size;
using kiln::Vec2;
using kiln::ui::Widget;

KILN_STUDIO_READER_DEFINE(WidgetReader)

namespace {

// Gives the window size, or zero when peek finds no RenderServices, so adapt-to-screen widgets
// then get a zero size.
Size windowSize() {
    kiln::RenderServices* services = kiln::RenderServices::peek();
    return services ? services->getWinSize() : Size::ZERO;
}

// A resource text as a path: a local file joins the document's folder, a
// sheet frame's name stays as it is, any other type names nothing.
std::string pathOfType(const std::string& text, int texType) {
    // No separator is inserted for type 0. For example, folder "ui/" and text "a.png" give
    // "ui/a.png", while type 1 returns "a.png" unchanged.
    if (texType == 1) {
        return text;
    }
    if (texType == 0) {
        return ReaderContext::getDocumentFolder() + text;
    }
    return std::string();
}

} // namespace

WidgetReader::WidgetReader() {
    // valueToBool calls this->valueToInt at call time, so only texts that readInt parses to 1
    // count as true. Replacing valueToInt later also changes how booleans are read.
    valueToInt = [](const std::string& text) { return kiln::textnum::readInt(text.c_str()); };
    valueToBool = [this](const std::string& text) { return valueToInt(text) == 1; };
    valueToFloat = [](const std::string& text) { return static_cast<float>(kiln::utils::atof(text.c_str())); };
}

WidgetReader::~WidgetReader() {
    valueToInt = nullptr;
    valueToBool = nullptr;
    valueToFloat = nullptr;
}

// A null widget does nothing. Ignore size, visibility and the layout parameter are set only when
// their key exists, so the widget keeps its current value otherwise. Every other key is set from
// whatever the getters return for a missing key, except scale, whose fallback is passed as 1.
void WidgetReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    if (!widget) {
        return;
    }
    DictionaryHelper* dic = DictionaryHelper::getInstance();

    if (dic->checkObjectExist_json(options, P_IgnoreSize)) {
        widget->ignoreContentAdaptWithSize(dic->getBooleanValue_json(options, P_IgnoreSize));
    }
    widget->setSizeType(static_cast<Widget::SizeType>(dic->getIntValue_json(options, P_SizeType)));
    widget->setPositionType(static_cast<Widget::PositionType>(dic->getIntValue_json(options, P_PositionType)));
    widget->setSizePercent(Vec2(dic->getFloatValue_json(options, P_SizePercentX),
                                dic->getFloatValue_json(options, P_SizePercentY)));
    widget->setPositionPercent(Vec2(dic->getFloatValue_json(options, P_PositionPercentX),
                                    dic->getFloatValue_json(options, P_PositionPercentY)));

    Size size;
    // Adapt-screen discards the stored width and height in favour of the window size.
    if (dic->getBooleanValue_json(options, P_AdaptScreen)) {
        size = windowSize();
    } else {
        size = Size(dic->getFloatValue_json(options, P_Width), dic->getFloatValue_json(options, P_Height));
    }
    widget->setContentSize(size);

    widget->setTag(dic->getIntValue_json(options, P_Tag));
    widget->setActionTag(dic->getIntValue_json(options, P_ActionTag));
    widget->setTouchEnabled(dic->getBooleanValue_json(options, P_TouchAble));
    const char* name = dic->getStringValue_json(options, P_Name);
    // A missing name becomes "default"; the binary path does the same for an empty value.
    widget->setName(name ? name : "default");
    widget->setPosition(Vec2(dic->getFloatValue_json(options, P_X), dic->getFloatValue_json(options, P_Y)));
    widget->setScaleX(dic->getFloatValue_json(options, P_ScaleX, 1.0f));
    widget->setScaleY(dic->getFloatValue_json(options, P_ScaleY, 1.0f));
    widget->setRotation(dic->getFloatValue_json(options, P_Rotation));
    if (dic->checkObjectExist_json(options, P_Visbile)) {
        widget->setVisible(dic->getBooleanValue_json(options, P_Visbile));
    }
    widget->setLocalZOrder(dic->getIntValue_json(options, P_ZOrder));

    // Without a layout-parameter object, the widget's current layout parameter is left as it is.
    if (!dic->checkObjectExist_json(options, P_LayoutParameter)) {
        return;
    }
    const rapidjson::Value& layout = dic->getSubDictionary_json(options, P_LayoutParameter);
    kiln::ui::LayoutParameter* parameter = nullptr;
    // Type 1 builds a linear parameter and type 2 a relative one. Any other type returns without
    // attaching a parameter or a margin.
    switch (dic->getIntValue_json(layout, P_Type)) {
    case 1: {
        auto* linear = kiln::ui::LinearLayoutParameter::create();
        if (linear) {
            linear->setGravity(static_cast<kiln::ui::LinearLayoutParameter::LinearGravity>(
                dic->getIntValue_json(layout, P_Gravity)));
        }
        parameter = linear;
        break;
    }
    case 2: {
        auto* relative = kiln::ui::RelativeLayoutParameter::create();
        if (relative) {
            const char* relativeName = dic->getStringValue_json(layout, P_RelativeName);
            const char* relativeToName = dic->getStringValue_json(layout, P_RelativeToName);
            relative->setRelativeName(relativeName ? relativeName : "");
            relative->setRelativeToWidgetName(relativeToName ? relativeToName : "");
            relative->setAlign(static_cast<kiln::ui::RelativeLayoutParameter::RelativeAlign>(
                dic->getIntValue_json(layout, P_Align)));
        }
        parameter = relative;
        break;
    }
    default:
        return;
    }
    // If create() yielded null, neither the margin nor a parameter is set.
    if (!parameter) {
        return;
    }
    // Margin takes left, top, right, bottom; the bottom comes from the MarginDown key.
    parameter->setMargin(kiln::ui::Margin(
        dic->getFloatValue_json(layout, P_MarginLeft), dic->getFloatValue_json(layout, P_MarginTop),
        dic->getFloatValue_json(layout, P_MarginRight), dic->getFloatValue_json(layout, P_MarginDown)));
    widget->setLayoutParameter(parameter);
}

// Absent opacity keeps the widget's opacity, but each absent colour channel becomes 255. For
// example, only ColorR = 10 gives colour (10, 255, 255).
void WidgetReader::setColorPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    if (!widget) {
        return;
    }
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    if (dic->checkObjectExist_json(options, P_Opacity)) {
        widget->setOpacity(static_cast<uint8_t>(dic->getIntValue_json(options, P_Opacity)));
    }
    auto component = [&](const char* key) -> uint8_t {
        return dic->checkObjectExist_json(options, key) ? static_cast<uint8_t>(dic->getIntValue_json(options, key))
                                                        : 255;
    };
    uint8_t r = component(P_ColorR);
    uint8_t g = component(P_ColorG);
    uint8_t b = component(P_ColorB);
    widget->setColor(kiln::Color3B(r, g, b));

    setAnchorPointForWidget(widget, options);

    // Flips are always set, so absent keys take whatever getBooleanValue_json returns for a
    // missing key.
    widget->setFlippedX(dic->getBooleanValue_json(options, P_FlipX));
    widget->setFlippedY(dic->getBooleanValue_json(options, P_FlipY));
}

// Only the components that are present replace the current anchor. For example, anchor (0.5, 0.5)
// with only AnchorPointX = 0 becomes (0, 0.5). With neither present, the anchor is not touched.
void WidgetReader::setAnchorPointForWidget(Widget* widget, const rapidjson::Value& options) {
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    bool hasX = dic->checkObjectExist_json(options, P_AnchorPointX);
    bool hasY = dic->checkObjectExist_json(options, P_AnchorPointY);
    if (!hasX && !hasY) {
        return;
    }
    Vec2 anchor = widget->getAnchorPoint();
    if (hasX) {
        anchor.x = dic->getFloatValue_json(options, P_AnchorPointX);
    }
    if (hasY) {
        anchor.y = dic->getFloatValue_json(options, P_AnchorPointY);
    }
    widget->setAnchorPoint(anchor);
}

void WidgetReader::beginSetBasicProperties(Widget* widget) {
    // Every scratch value starts afresh: a key missing from this widget's
    // node must not take the previous widget's value.
    _sizePercentX = _sizePercentY = 0.0f;
    _positionPercentX = _positionPercentY = 0.0f;
    _width = _height = 0.0f;
    _isAdaptScreen = false;
    // Position, opacity and anchor start from the widget's current values, so keys absent from the
    // node leave them unchanged when endSetBasicProperties writes them back.
    _position = widget->getPosition();
    // The colour starts white and is applied at once, so a node without colour keys ends white
    // instead of keeping the widget's earlier colour.
    _color = kiln::Color3B(255, 255, 255);
    widget->setColor(_color);
    _opacity = widget->getOpacity();
    _originalAnchorPoint = widget->getAnchorPoint();
}

// Must follow beginSetBasicProperties and the key walk, because it writes every scratch value back
// unconditionally.
void WidgetReader::endSetBasicProperties(Widget* widget) {
    Size screen = windowSize();
    widget->setPositionPercent(Vec2(_positionPercentX, _positionPercentY));
    widget->setSizePercent(Vec2(_sizePercentX, _sizePercentY));
    if (_isAdaptScreen) {
        _width = screen.width;
        _height = screen.height;
    }
    widget->setColor(_color);
    // _opacity is an int, so the uint8_t cast wraps values out of range; for example, 300 becomes
    // 44.
    widget->setOpacity(static_cast<uint8_t>(_opacity));
    // The IgnoreSize key is applied to the widget during the walk, so it decides here whether
    // Width and Height take effect.
    if (!widget->isIgnoreContentAdaptWithSize()) {
        widget->setContentSize(Size(_width, _height));
    }
    widget->setPosition(_position);
    widget->setAnchorPoint(_originalAnchorPoint);
}

// Returns true when key is a common widget key. Tag, name, scale, rotation, visibility and similar
// keys go onto the widget at once. Percentages, size and position go into scratch members for
// endSetBasicProperties. A null value is read as empty text.
bool WidgetReader::setBasicPropertyFromBinary(Widget* widget, CsbLoader* csbLoader, stExpCsbNode* child,
                                              const std::string& key, const char* value) {
    const std::string text = value ? value : "";
    if (key == P_IgnoreSize) {
        widget->ignoreContentAdaptWithSize(valueToBool(text));
    } else if (key == P_SizeType) {
        widget->setSizeType(static_cast<Widget::SizeType>(valueToInt(text)));
    } else if (key == P_PositionType) {
        widget->setPositionType(static_cast<Widget::PositionType>(valueToInt(text)));
    } else if (key == P_SizePercentX) {
        _sizePercentX = valueToFloat(text);
    } else if (key == P_SizePercentY) {
        _sizePercentY = valueToFloat(text);
    } else if (key == P_PositionPercentX) {
        _positionPercentX = valueToFloat(text);
    } else if (key == P_PositionPercentY) {
        _positionPercentY = valueToFloat(text);
    } else if (key == P_Width) {
        _width = valueToFloat(text);
    } else if (key == P_Height) {
        _height = valueToFloat(text);
    } else if (key == P_Tag) {
        widget->setTag(valueToInt(text));
    } else if (key == P_ActionTag) {
        widget->setActionTag(valueToInt(text));
    } else if (key == P_TouchAble) {
        widget->setTouchEnabled(valueToBool(text));
    } else if (key == P_Name) {
        widget->setName(text.empty() ? "default" : text);
    } else if (key == P_X) {
        _position.x = valueToFloat(text);
    } else if (key == P_Y) {
        _position.y = valueToFloat(text);
    } else if (key == P_ScaleX) {
        widget->setScaleX(valueToFloat(text));
    } else if (key == P_ScaleY) {
        widget->setScaleY(valueToFloat(text));
    } else if (key == P_Rotation) {
        widget->setRotation(valueToFloat(text));
    } else if (key == P_Visbile) {
        widget->setVisible(valueToBool(text));
    } else if (key == P_ZOrder) {
        widget->setLocalZOrder(valueToInt(text));
    } else if (key == P_LayoutParameter) {
        // Both kinds are created before the type is known, because the Type child may come after
        // the gravity, align or margin children. Both get the margin, but only the one matching
        // type 1 or 2 is attached.
        auto* linear = kiln::ui::LinearLayoutParameter::create();
        auto* relative = kiln::ui::RelativeLayoutParameter::create();
        kiln::ui::Margin margin;
        int type = -1;
        int count = child->GetChildNum();
        stExpCsbNode* items = child->GetChildArray(csbLoader);
        // A null child array reads nothing; type stays -1 and no parameter is attached.
        for (int i = 0; items && i < count; ++i) {
            const std::string itemKey = items[i].GetName(csbLoader);
            const std::string itemValue = items[i].GetValue(csbLoader);
            if (itemKey == P_Type) {
                type = valueToInt(itemValue);
            } else if (itemKey == P_Gravity) {
                if (linear) {
                    linear->setGravity(
                        static_cast<kiln::ui::LinearLayoutParameter::LinearGravity>(valueToInt(itemValue)));
                }
            } else if (itemKey == P_RelativeName) {
                if (relative) {
                    relative->setRelativeName(itemValue);
                }
            } else if (itemKey == P_RelativeToName) {
                if (relative) {
                    relative->setRelativeToWidgetName(itemValue);
                }
            } else if (itemKey == P_Align) {
                if (relative) {
                    relative->setAlign(
                        static_cast<kiln::ui::RelativeLayoutParameter::RelativeAlign>(valueToInt(itemValue)));
                }
            } else if (itemKey == P_MarginLeft) {
                margin.left = valueToFloat(itemValue);
            } else if (itemKey == P_MarginTop) {
                margin.top = valueToFloat(itemValue);
            } else if (itemKey == P_MarginRight) {
                margin.right = valueToFloat(itemValue);
            } else if (itemKey == P_MarginDown) {
                margin.bottom = valueToFloat(itemValue);
            }
        }
        if (linear) {
            linear->setMargin(margin);
        }
        if (relative) {
            relative->setMargin(margin);
        }
        if (type == 1 && linear) {
            widget->setLayoutParameter(linear);
        } else if (type == 2 && relative) {
            widget->setLayoutParameter(relative);
        }
    } else {
        // The key is left for setColorPropertyFromBinary or the derived reader.
        return false;
    }
    return true;
}

// Opacity, channels and anchor go into scratch members that endSetBasicProperties applies, while
// flips go onto the widget at once. Channels are cast to uint8_t, so 256 reads as 0.
bool WidgetReader::setColorPropertyFromBinary(Widget* widget, const std::string& key, const char* value) {
    const std::string text = value ? value : "";
    if (key == P_Opacity) {
        _opacity = valueToInt(text);
    } else if (key == P_ColorR) {
        _color.r = static_cast<uint8_t>(valueToInt(text));
    } else if (key == P_ColorG) {
        _color.g = static_cast<uint8_t>(valueToInt(text));
    } else if (key == P_ColorB) {
        _color.b = static_cast<uint8_t>(valueToInt(text));
    } else if (key == P_FlipX) {
        widget->setFlippedX(valueToBool(text));
    } else if (key == P_FlipY) {
        widget->setFlippedY(valueToBool(text));
    } else if (key == P_AnchorPointX) {
        // These keys overwrite the anchor captured in beginSetBasicProperties;
        // endSetBasicProperties applies the result.
        _originalAnchorPoint.x = valueToFloat(text);
    } else if (key == P_AnchorPointY) {
        _originalAnchorPoint.y = valueToFloat(text);
    } else {
        return false;
    }
    return true;
}

void WidgetReader::forEachOwnBinaryProperty(Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode,
                                            const BinaryProperty& own) {
    // The basic setter is tried before the colour setter, and own gets only keys neither handled.
    // The walk does not call beginSetBasicProperties or endSetBasicProperties; the caller frames
    // it with them.
    containers::forEachBinaryChild(csbLoader, csbNode,
                                   [&](stExpCsbNode* child, const std::string& key, const char* value) {
                                       if (!setBasicPropertyFromBinary(widget, csbLoader, child, key, value) &&
                                           !setColorPropertyFromBinary(widget, key, value)) {
                                           own(child, key, value);
                                       }
                                   });
}

// Fills one field of caps per call, so the caller's Rect keeps earlier fields across keys. Any
// other key leaves caps untouched.
bool WidgetReader::readBinaryCapInset(const std::string& key, const char* value, kiln::Rect& caps) {
    if (key == "capInsetsX") {
        caps.origin.x = valueToFloat(value);
    } else if (key == "capInsetsY") {
        caps.origin.y = valueToFloat(value);
    } else if (key == "capInsetsWidth") {
        caps.size.width = valueToFloat(value);
    } else if (key == "capInsetsHeight") {
        caps.size.height = valueToFloat(value);
    } else {
        return false;
    }
    return true;
}

kiln::Rect WidgetReader::jsonCapInsets(const rapidjson::Value& options, float defaultSize) {
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    return kiln::Rect(dic->getFloatValue_json(options, "capInsetsX"), dic->getFloatValue_json(options, "capInsetsY"),
                      dic->getFloatValue_json(options, "capInsetsWidth", defaultSize),
                      dic->getFloatValue_json(options, "capInsetsHeight", defaultSize));
}

// The plain widget's pass. Children go only to setBasicPropertyFromBinary, so colour, opacity,
// flip and anchor keys are skipped. endSetBasicProperties therefore writes white, the prior
// opacity and the prior anchor.
void WidgetReader::setPropsFromBinary(Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    if (!widget || !csbLoader || !csbNode) {
        return;
    }
    beginSetBasicProperties(widget);
    int count = csbNode->GetChildNum();
    stExpCsbNode* children = csbNode->GetChildArray(csbLoader);
    for (int i = 0; children && i < count; ++i) {
        const std::string key = children[i].GetName(csbLoader);
        setBasicPropertyFromBinary(widget, csbLoader, &children[i], key, children[i].GetValue(csbLoader));
    }
    endSetBasicProperties(widget);
}

// A missing string gives an empty path. Otherwise pathOfType decides, so types other than 0 and 1
// give an empty path too.
std::string WidgetReader::getResourcePath(const rapidjson::Value& options, const std::string& key, int texType) {
    const char* text = DictionaryHelper::getInstance()->getStringValue_json(options, key.c_str());
    return text ? pathOfType(text, texType) : std::string();
}

// The path is the first child's value. Values of two characters or fewer count as no path: "ab"
// gives an empty path, while "a.png" goes through pathOfType.
std::string WidgetReader::getResourcePath(CsbLoader* csbLoader, stExpCsbNode* csbNode, int texType) {
    if (!csbLoader || !csbNode || csbNode->GetChildNum() < 1) {
        return std::string();
    }
    stExpCsbNode* children = csbNode->GetChildArray(csbLoader);
    if (!children) {
        return std::string();
    }
    const char* value = children[0].GetValue(csbLoader);
    std::string text = value ? value : "";
    return text.size() <= 2 ? std::string() : pathOfType(text, texType);
}

void WidgetReader::jsonResource(const rapidjson::Value& options, const char* key, std::string& path, int& type) {
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    const rapidjson::Value& resource = dic->getSubDictionary_json(options, key);
    // The type is read first because getResourcePath needs it to form the path.
    type = dic->getIntValue_json(resource, P_ResourceType);
    path = getResourcePath(resource, P_Path, type);
}

void WidgetReader::binaryResource(CsbLoader* csbLoader, stExpCsbNode* resourceNode, std::string& path, int& type) {
    // A null resource node gives type 0 and, through getResourcePath's null check, an empty path.
    type = resourceNode ? containers::binaryResourceType(csbLoader, resourceNode, valueToInt) : 0;
    path = getResourcePath(csbLoader, resourceNode, type);
}

// If Widget::create fails, this returns null without reading options. Otherwise the WidgetOptions
// table is applied before the widget is returned.
kiln::Node* WidgetReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    Widget* widget = Widget::create();
    if (!widget) {
        return nullptr;
    }
    setPropsWithFlatBuffers(widget, options);
    return widget;
}

} // namespace kilnstudio
