/*
 * Reads version-0250 JSON widget trees. widgetFromJsonDictionary looks up each node's "classname"
 * in a fixed table of widget factories and property setters, applies that setter to the node's
 * "options", then recurses into "children", with a DepthGuard limiting the depth. Each type setter
 * first applies the common properties (size, tag, name, position, scale, rotation, z-order), then
 * its own images and options, and finishes with the colour, anchor and flip pass. The
 * anonymous-namespace helpers wrap the DictionaryHelper singleton: missing strings read as empty,
 * bytes keep their low eight bits, and enumeration numbers are range-checked before the cast.
 * Image names go through resource(), which turns them into paths under _filePath unless the node
 * uses a merged texture.
 */
#include "editor-support/studio-files/gui/WidgetPropertiesReader0250.h"

#include <cstring>

#include "core/Log.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "renderer/RenderServices.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"

namespace kilnstudio {

namespace ui = kiln::ui;
using ui::Widget;

namespace {

DictionaryHelper* dict0250() { return DictionaryHelper::getInstance(); }

bool has0250(const rapidjson::Value& options, const char* key) { return dict0250()->checkObjectExist_json(options, key); }

// A null result becomes "", so callers can concatenate, compare or pass the value on without null
// checks.
std::string text0250(const rapidjson::Value& options, const char* key) {
    const char* value = dict0250()->getStringValue_json(options, key);
    return value ? value : "";
}

// def is passed on to the integer reader. Only the low eight bits are kept: 300 gives 44, 256
// gives 0 and -1 gives 255.
uint8_t byteOf0250(const rapidjson::Value& options, const char* key, int def) {
    return static_cast<uint8_t>(dict0250()->getIntValue_json(options, key, def) & 0xff);
}

// Cap rectangle built from four separate keys, in x, y, width, height order.
kiln::Rect capInsets0250(const rapidjson::Value& options) {
    return kiln::Rect(dict0250()->getFloatValue_json(options, "capInsetsX"), dict0250()->getFloatValue_json(options, "capInsetsY"),
                      dict0250()->getFloatValue_json(options, "capInsetsWidth"),
                      dict0250()->getFloatValue_json(options, "capInsetsHeight"));
}

// Enumeration numbers go to the widgets unchanged; a number outside the
// enumeration is refused rather than handed on.
template <class Enum, class Apply>
void withEnum0250(const rapidjson::Value& options, const char* key, int count, int value, Apply&& apply) {
    // count is the number of enumerators. For example, hAlignment with count 3 accepts 0, 1 and 2,
    // while 3 or -1 is logged and skipped, leaving the widget's current value.
    if (value < 0 || value >= count) {
        kiln::log("GUIReader: %s %d is out of range and ignored", key, value);
        return;
    }
    apply(static_cast<Enum>(value));
}

// A float read as an integer the way a cast truncates it; values no integer
// holds give -1 (out of every enumeration).
int truncated0250(float value) {
    // The bounds keep the cast within int range. NaN fails both comparisons and also gives -1.
    // Examples: 2.9 gives 2, -0.5 gives 0 and 1e10 gives -1.
    return value > -2147483648.0f && value < 2147483648.0f ? static_cast<int>(value) : -1;
}

} // namespace

WidgetPropertiesReader0250::Resource WidgetPropertiesReader0250::resource(const rapidjson::Value& options,
                                                                          const char* key) const {
    // With useMergedTexture the name is used bare as a PLIST frame name. Otherwise it becomes a
    // LOCAL file under _filePath, except that an empty name stays empty instead of becoming the
    // folder path.
    const std::string name = text0250(options, key);
    if (dict0250()->getBooleanValue_json(options, "useMergedTexture")) {
        return {name, Widget::TextureResType::PLIST};
    }
    return {name.empty() ? std::string() : _filePath + name, Widget::TextureResType::LOCAL};
}

Widget* WidgetPropertiesReader0250::createWidget(const rapidjson::Value& data, const char* fullPath,
                                                 const char* fileName) {
    // Version 0250 adds nothing to the shared document-level load.
    return loadJsonDocument(data, fullPath, fileName);
}

Widget* WidgetPropertiesReader0250::widgetFromJsonDictionary(const rapidjson::Value& data) {
    // The guard counts this node for the whole call, including the recursion into its children,
    // and is released on every return path.
    DepthGuard depth;
    if (depth.tooDeep()) {
        return nullptr;
    }
    using Setter = void (WidgetPropertiesReader0250::*)(Widget*, const rapidjson::Value&);
    struct Kind {
        const char* name;
        Widget* (*create)();
        Setter setter;
    };
    using R = WidgetPropertiesReader0250;
    // Old editor class names map straight to widget types. TextArea shares Label's setter,
    // TextButton shares Button's, and DragPanel shares ScrollView's. The table is static, so it is
    // built once and reused across calls.
    static const Kind kKinds[] = {
        {"Button", [] () -> Widget* { return ui::Button::create(); }, &R::setPropsForButtonFromJsonDictionary},
        {"CheckBox", [] () -> Widget* { return ui::CheckBox::create(); }, &R::setPropsForCheckBoxFromJsonDictionary},
        {"Label", [] () -> Widget* { return ui::Text::create(); }, &R::setPropsForLabelFromJsonDictionary},
        {"LabelAtlas", [] () -> Widget* { return ui::TextAtlas::create(); }, &R::setPropsForLabelAtlasFromJsonDictionary},
        {"LoadingBar", [] () -> Widget* { return ui::LoadingBar::create(); }, &R::setPropsForLoadingBarFromJsonDictionary},
        {"ScrollView", [] () -> Widget* { return ui::ScrollView::create(); }, &R::setPropsForScrollViewFromJsonDictionary},
        {"TextArea", [] () -> Widget* { return ui::Text::create(); }, &R::setPropsForLabelFromJsonDictionary},
        {"TextButton", [] () -> Widget* { return ui::Button::create(); }, &R::setPropsForButtonFromJsonDictionary},
        {"TextField", [] () -> Widget* { return ui::TextField::create(); }, &R::setPropsForTextFieldFromJsonDictionary},
        {"ImageView", [] () -> Widget* { return ui::ImageView::create(); }, &R::setPropsForImageViewFromJsonDictionary},
        {"Panel", [] () -> Widget* { return ui::Layout::create(); }, &R::setPropsForLayoutFromJsonDictionary},
        {"Slider", [] () -> Widget* { return ui::Slider::create(); }, &R::setPropsForSliderFromJsonDictionary},
        {"LabelBMFont", [] () -> Widget* { return ui::TextBMFont::create(); }, &R::setPropsForLabelBMFontFromJsonDictionary},
        {"DragPanel", [] () -> Widget* { return ui::ScrollView::create(); }, &R::setPropsForScrollViewFromJsonDictionary},
    };
    const std::string classname = text0250(data, "classname");
    const rapidjson::Value& options = dict0250()->getSubDictionary_json(data, "options");
    Widget* widget = nullptr;
    // The table is searched in order and the first matching name wins. An unknown classname, or a
    // create() that returns null, gives null, and that node's whole subtree is skipped.
    for (const Kind& kind : kKinds) {
        if (classname == kind.name) {
            widget = kind.create();
            if (widget) {
                (this->*kind.setter)(widget, options);
            }
            break;
        }
    }
    if (!widget) {
        return nullptr;
    }
    // Children are read in array order. A child that fails, for an unknown class or excess depth,
    // is dropped while its siblings still load.
    const int children = dict0250()->getArrayCount_json(data, "children");
    for (int i = 0; i < children; ++i) {
        if (Widget* child = widgetFromJsonDictionary(dict0250()->getSubDictionary_json(data, "children", i))) {
            widget->addChild(child);
        }
    }
    return widget;
}

void WidgetPropertiesReader0250::setPropsForWidgetFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    // Optional keys here are applied only when present, keeping the widget's own values otherwise.
    // Size, tag, action tag, touch, name, position and z-order are always set, taking whatever the
    // reader returns for a missing key.
    if (has0250(options, "ignoreSize")) {
        widget->ignoreContentAdaptWithSize(dict0250()->getBooleanValue_json(options, "ignoreSize"));
    }
    widget->setContentSize(
        kiln::Size(dict0250()->getFloatValue_json(options, "width"), dict0250()->getFloatValue_json(options, "height")));
    widget->setTag(dict0250()->getIntValue_json(options, "tag"));
    widget->setActionTag(dict0250()->getIntValue_json(options, "actiontag"));
    widget->setTouchEnabled(dict0250()->getBooleanValue_json(options, "touchAble"));
    // The name falls back to "default" when the key is missing.
    widget->setName(dict0250()->getStringValue_json(options, "name", "default"));
    widget->setPosition(kiln::Vec2(dict0250()->getFloatValue_json(options, "x"), dict0250()->getFloatValue_json(options, "y")));
    if (has0250(options, "scaleX")) {
        widget->setScaleX(dict0250()->getFloatValue_json(options, "scaleX"));
    }
    if (has0250(options, "scaleY")) {
        widget->setScaleY(dict0250()->getFloatValue_json(options, "scaleY"));
    }
    if (has0250(options, "rotation")) {
        widget->setRotation(dict0250()->getFloatValue_json(options, "rotation"));
    }
    if (has0250(options, "visible")) {
        widget->setVisible(dict0250()->getBooleanValue_json(options, "visible"));
    }
    widget->setLocalZOrder(dict0250()->getIntValue_json(options, "ZOrder"));
}

void WidgetPropertiesReader0250::setColorPropsForWidgetFromJsonDictionary(Widget* widget,
                                                                          const rapidjson::Value& options) {
    // Opacity is changed only when present, but the colour is always set, each channel passing 255
    // as its default.
    if (has0250(options, "opacity")) {
        widget->setOpacity(byteOf0250(options, "opacity", 0));
    }
    widget->setColor(kiln::Color3B(byteOf0250(options, "colorR", 255), byteOf0250(options, "colorG", 255),
                                   byteOf0250(options, "colorB", 255)));
    setAnchorPointForWidget(widget, options);
    // Flips are always set, so a missing key means whatever the boolean reader returns for it.
    widget->setFlippedX(dict0250()->getBooleanValue_json(options, "flipX"));
    widget->setFlippedY(dict0250()->getBooleanValue_json(options, "flipY"));
}

void WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* button = static_cast<ui::Button*>(widget);
    // Scale9 mode is set before the textures load. The cap insets and the explicit scale9 size are
    // applied afterwards, and only in that mode.
    const bool scale9 = dict0250()->getBooleanValue_json(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    const Resource normal = resource(options, "normal");
    const Resource pressed = resource(options, "pressed");
    const Resource disabled = resource(options, "disabled");
    // Only the normal image's type is passed. All three states come from resource() with the same
    // useMergedTexture flag, so their types agree.
    button->loadTextures(normal.name, pressed.name, disabled.name, normal.type);
    if (scale9) {
        button->setCapInsets(capInsets0250(options));
        // The content size from the common pass is replaced only when both scale9 dimensions
        // exist.
        if (has0250(options, "scale9Width") && has0250(options, "scale9Height")) {
            button->setContentSize(kiln::Size(dict0250()->getFloatValue_json(options, "scale9Width"),
                                              dict0250()->getFloatValue_json(options, "scale9Height")));
        }
    }
    // A missing title leaves the button's current title text.
    if (const char* title = dict0250()->getStringValue_json(options, "text")) {
        button->setTitleText(title);
    }
    // Title colour channels default to 255 when missing.
    button->setTitleColor(kiln::Color3B(byteOf0250(options, "textColorR", 255), byteOf0250(options, "textColorG", 255),
                                        byteOf0250(options, "textColorB", 255)));
    if (has0250(options, "fontSize")) {
        button->setTitleFontSize(static_cast<float>(dict0250()->getIntValue_json(options, "fontSize")));
    }
    if (has0250(options, "fontName")) {
        button->setTitleFontName(text0250(options, "fontName"));
    }
    // The colour, anchor and flip pass runs last for every type setter.
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary(Widget* widget,
                                                                       const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* checkBox = static_cast<ui::CheckBox*>(widget);
    // All five images share the background's type, since each comes from the same useMergedTexture
    // flag.
    const Resource background = resource(options, "backGroundBox");
    checkBox->loadTextures(background.name, resource(options, "backGroundBoxSelected").name,
                           resource(options, "frontCross").name, resource(options, "backGroundBoxDisabled").name,
                           resource(options, "frontCrossDisabled").name, background.type);
    // Selection is set after the textures are loaded.
    checkBox->setSelected(dict0250()->getBooleanValue_json(options, "selectedState"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary(Widget* widget,
                                                                        const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* image = static_cast<ui::ImageView*>(widget);
    const Resource file = resource(options, "fileName");
    const bool scale9 = dict0250()->getBooleanValue_json(options, "scale9Enable");
    // Scale9 mode is set before the texture loads. The scale9 size and cap insets are applied only
    // in that mode.
    image->setScale9Enabled(scale9);
    image->loadTexture(file.name, file.type);
    if (scale9) {
        if (has0250(options, "scale9Width") && has0250(options, "scale9Height")) {
            image->setContentSize(kiln::Size(dict0250()->getFloatValue_json(options, "scale9Width"),
                                             dict0250()->getFloatValue_json(options, "scale9Height")));
        }
        image->setCapInsets(capInsets0250(options));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* label = static_cast<ui::Text*>(widget);
    // Touch scaling and the string are always set; the string is "" when "text" is missing.
    label->setTouchScaleChangeEnabled(dict0250()->getBooleanValue_json(options, "touchScaleEnable"));
    label->setString(text0250(options, "text"));
    if (has0250(options, "fontSize")) {
        label->setFontSize(dict0250()->getIntValue_json(options, "fontSize"));
    }
    if (has0250(options, "fontName")) {
        label->setFontName(text0250(options, "fontName"));
    }
    // The text area size is set only when both dimensions exist.
    if (has0250(options, "areaWidth") && has0250(options, "areaHeight")) {
        label->setTextAreaSize(kiln::Size(dict0250()->getFloatValue_json(options, "areaWidth"),
                                          dict0250()->getFloatValue_json(options, "areaHeight")));
    }
    if (has0250(options, "hAlignment")) {
        // Alignment numbers 0 to 2 are accepted. Any other number is logged and the current
        // alignment is kept.
        withEnum0250<kiln::TextHAlignment>(options, "hAlignment", 3, dict0250()->getIntValue_json(options, "hAlignment"),
                                       [&](kiln::TextHAlignment a) { label->setTextHorizontalAlignment(a); });
    }
    if (has0250(options, "vAlignment")) {
        withEnum0250<kiln::TextVAlignment>(options, "vAlignment", 3, dict0250()->getIntValue_json(options, "vAlignment"),
                                       [&](kiln::TextVAlignment a) { label->setTextVerticalAlignment(a); });
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* atlas = static_cast<ui::TextAtlas*>(widget);
    // All five keys must exist and the char map must be non-empty. Otherwise the atlas keeps its
    // defaults but still gets the common and colour properties.
    const bool complete = has0250(options, "stringValue") && has0250(options, "charMapFile") && has0250(options, "itemWidth") &&
                          has0250(options, "itemHeight") && has0250(options, "startCharMap");
    const std::string charMap = text0250(options, "charMapFile");
    if (complete && !charMap.empty()) {
        auto* services = kiln::RenderServices::get();
        // Item sizes in the file are divided by the content scale factor, with a missing or
        // non-positive factor treated as 1. For example, itemWidth 48 at scale 2 gives 24, and 25
        // at scale 2 gives 12 after truncation.
        float scale = services ? services->getContentScaleFactor() : 1.0f;
        if (scale <= 0) {
            scale = 1.0f;
        }
        atlas->setProperty(text0250(options, "stringValue"), _filePath + charMap,
                           static_cast<int>(static_cast<float>(dict0250()->getIntValue_json(options, "itemWidth")) / scale),
                           static_cast<int>(static_cast<float>(dict0250()->getIntValue_json(options, "itemHeight")) / scale),
                           text0250(options, "startCharMap"));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary(Widget* widget,
                                                                          const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* label = static_cast<ui::TextBMFont*>(widget);
    // Unlike resource(), the font name is always prefixed with _filePath, and there is no
    // merged-texture case.
    label->setFntFile(_filePath + text0250(options, "fileName"));
    label->setString(text0250(options, "text"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* bar = static_cast<ui::LoadingBar*>(widget);
    const Resource texture = resource(options, "texture");
    bar->loadTexture(texture.name, texture.type);
    // Direction accepts 0 or 1. Any other number is logged and the bar keeps its current
    // direction.
    withEnum0250<ui::LoadingBar::Direction>(options, "direction", 2, dict0250()->getIntValue_json(options, "direction"),
                                        [&](ui::LoadingBar::Direction d) { bar->setDirection(d); });
    // Percent is read as an integer, so fractional values in the file are not kept.
    bar->setPercent(static_cast<float>(dict0250()->getIntValue_json(options, "percent")));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* slider = static_cast<ui::Slider*>(widget);
    // Scale9 mode is set before any slider texture loads.
    const bool scale9 = dict0250()->getBooleanValue_json(options, "barTextureScale9Enable");
    slider->setScale9Enabled(scale9);
    const float length = dict0250()->getFloatValue_json(options, "length");
    // The bar texture, and the width taken from "length" in scale9 mode, are applied only when
    // barFileName exists. The height kept is the one the widget has after the bar texture loads.
    if (has0250(options, "barFileName")) {
        const Resource bar = resource(options, "barFileName");
        slider->loadBarTexture(bar.name, bar.type);
        if (scale9) {
            slider->setContentSize(kiln::Size(length, slider->getContentSize().height));
        }
    }
    const Resource normal = resource(options, "ballNormal");
    // The three ball images share the normal ball's type, since all come from the same
    // useMergedTexture flag.
    slider->loadSlidBallTextures(normal.name, resource(options, "ballPressed").name,
                                 resource(options, "ballDisabled").name, normal.type);
    slider->setPercent(dict0250()->getIntValue_json(options, "percent"));
    const Resource progress = resource(options, "progressBarFileName");
    // The progress bar texture is loaded even when its name is empty, after the percent is set.
    slider->loadProgressBarTexture(progress.name, progress.type);
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary(Widget* widget,
                                                                        const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* field = static_cast<ui::TextField*>(widget);
    // The placeholder, font size and font name are set only when present. The text is always set
    // and is "" when missing.
    if (has0250(options, "placeHolder")) {
        field->setPlaceHolder(text0250(options, "placeHolder"));
    }
    field->setString(text0250(options, "text"));
    if (has0250(options, "fontSize")) {
        field->setFontSize(dict0250()->getIntValue_json(options, "fontSize"));
    }
    if (has0250(options, "fontName")) {
        field->setFontName(text0250(options, "fontName"));
    }
    // The touch size is set only when both dimensions exist.
    if (has0250(options, "touchSizeWidth") && has0250(options, "touchSizeHeight")) {
        field->setTouchSize(kiln::Size(dict0250()->getFloatValue_json(options, "touchSizeWidth"),
                                       dict0250()->getFloatValue_json(options, "touchSizeHeight")));
    }
    // The maximum length is read only when the limit is enabled. The enable flag itself is always
    // set.
    const bool maxLength = dict0250()->getBooleanValue_json(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLength);
    if (maxLength) {
        field->setMaxLength(dict0250()->getIntValue_json(options, "maxLength"));
    }
    const bool password = dict0250()->getBooleanValue_json(options, "passwordEnable");
    field->setPasswordEnabled(password);
    // The password style text is read only when password mode is enabled.
    if (password) {
        field->setPasswordStyleText(text0250(options, "passwordStyleText").c_str());
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* layout = static_cast<ui::Layout*>(widget);
    // ScrollView nodes reach this setter through the ScrollView setter and do not get clipAble.
    // Only other layouts read it.
    if (!dynamic_cast<ui::ScrollView*>(widget) && !dynamic_cast<ui::ListView*>(widget)) {
        layout->setClippingEnabled(dict0250()->getBooleanValue_json(options, "clipAble"));
    }
    const bool scale9 = dict0250()->getBooleanValue_json(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);
    // Background colour channels default to 0 when missing, unlike the widget colour, which
    // defaults to 255.
    const kiln::Color3B colour(byteOf0250(options, "bgColorR", 0), byteOf0250(options, "bgColorG", 0),
                               byteOf0250(options, "bgColorB", 0));
    const kiln::Color3B start(byteOf0250(options, "bgStartColorR", 0), byteOf0250(options, "bgStartColorG", 0),
                              byteOf0250(options, "bgStartColorB", 0));
    const kiln::Color3B end(byteOf0250(options, "bgEndColorR", 0), byteOf0250(options, "bgEndColorG", 0),
                            byteOf0250(options, "bgEndColorB", 0));
    layout->setBackGroundColorVector(
        kiln::Vec2(dict0250()->getFloatValue_json(options, "vectorX"), dict0250()->getFloatValue_json(options, "vectorY")));
    const uint8_t opacity = byteOf0250(options, "bgColorOpacity", 0);
    // colorType accepts 0 to 2. The gradient colours, the solid colour and the opacity are set
    // whatever the type, the gradient first, then the solid colour, then the opacity.
    withEnum0250<ui::Layout::BackGroundColorType>(options, "colorType", 3, dict0250()->getIntValue_json(options, "colorType"),
                                              [&](ui::Layout::BackGroundColorType t) { layout->setBackGroundColorType(t); });
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(colour);
    layout->setBackGroundColorOpacity(opacity);
    const Resource image = resource(options, "backGroundImage");
    // The background image is loaded even when its name is empty. Its cap insets are applied only
    // in scale9 mode.
    layout->setBackGroundImage(image.name, image.type);
    if (scale9) {
        layout->setBackGroundImageCapInsets(capInsets0250(options));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options) {
    // Starts with the full Layout pass, which already ends with the colour pass. It then applies
    // the scroll keys and repeats the colour pass at the end.
    setPropsForLayoutFromJsonDictionary(widget, options);
    auto* scroll = static_cast<ui::ScrollView*>(widget);
    scroll->setInnerContainerSize(kiln::Size(dict0250()->getFloatValue_json(options, "innerWidth"),
                                             dict0250()->getFloatValue_json(options, "innerHeight")));
    // Direction is read as a float and truncated, so 1.7 gives 1. Values 0 to 3 are accepted;
    // anything else, including NaN, is logged and skipped.
    withEnum0250<ui::ScrollView::Direction>(options, "direction", 4,
                                        truncated0250(dict0250()->getFloatValue_json(options, "direction")),
                                        [&](ui::ScrollView::Direction d) { scroll->setDirection(d); });
    // Bounce is always set from the boolean reader, whether or not the key exists.
    scroll->setBounceEnabled(dict0250()->getBooleanValue_json(options, "bounceEnable"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

} // namespace kilnstudio
