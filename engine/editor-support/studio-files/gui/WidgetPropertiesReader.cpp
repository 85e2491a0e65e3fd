/*
 * Implements the version-independent part of the JSON UI readers: renaming old editor class names,
 * choosing a reader class name from a widget's dynamic type, creating widgets and readers through
 * the object factory, setting anchors from partial data, and the document-level load.
 * loadJsonDocument works in a fixed order. It sets _filePath, loads the listed sprite-frame sheets
 * relative to it, and records the design size in the GUIReader singleton. It then builds the tree
 * through the subclass's widgetFromJsonDictionary and hands the result to ActionManagerEx. One
 * file-scope counter, shared by every DepthGuard of every reader, limits how deep the tree readers
 * can recurse.
 */
#include "editor-support/studio-files/gui/WidgetPropertiesReader.h"

#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "editor-support/studio-files/gui/ActionManagerEx.h"
#include "editor-support/studio-files/gui/GUIReader.h"
#include "editor-support/studio-files/readers/WidgetReaderProtocol.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "renderer/RenderServices.h"
#include "scene/SpriteFrameCache.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"
#include "ui/Widget.h"

namespace kilnstudio {

using kiln::ui::Widget;

namespace {
// Current nesting of widget nodes being read. Each DepthGuard adds one for its lifetime, so the
// value is the depth of the innermost node in progress.
int s_widgetReadDepth = 0;
} // namespace

WidgetPropertiesReader::DepthGuard::DepthGuard() { ++s_widgetReadDepth; }
WidgetPropertiesReader::DepthGuard::~DepthGuard() { --s_widgetReadDepth; }

// Checked after the constructor has counted this node. With kMaxWidgetDepth at 128 the root is
// depth 1, and the node at depth 129 is the first one refused.
bool WidgetPropertiesReader::DepthGuard::tooDeep() const {
    if (s_widgetReadDepth <= kMaxWidgetDepth) {
        return false;
    }
    kiln::log("GUIReader: widget tree deeper than %d levels is cut", kMaxWidgetDepth);
    return true;
}

std::string WidgetPropertiesReader::getGUIClassName(const std::string& name) {
    // Only these six names differ. Any other name, including the new names themselves such as
    // "Layout" or "Text", passes through unchanged, so converting twice gives the same result.
    static const std::pair<const char*, const char*> kOldNames[] = {
        {"Panel", "Layout"},           {"TextArea", "Text"},       {"TextButton", "Button"},
        {"Label", "Text"},             {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"},
    };
    for (const auto& entry : kOldNames) {
        if (name == entry.first) {
            return entry.second;
        }
    }
    return name;
}

std::string WidgetPropertiesReader::getWidgetReaderClassName(const std::string& className) {
    // For example, "LabelAtlas" becomes "TextAtlasReader". An unknown name still gets "Reader"
    // appended.
    return getGUIClassName(className) + "Reader";
}

std::string WidgetPropertiesReader::getWidgetReaderClassName(Widget* widget) {
    namespace ui = kiln::ui;
    if (!widget) {
        return "";
    }
    // Subclasses before their bases: the first match wins.
    if (dynamic_cast<ui::Button*>(widget)) return "ButtonReader";
    if (dynamic_cast<ui::CheckBox*>(widget)) return "CheckBoxReader";
    if (dynamic_cast<ui::ImageView*>(widget)) return "ImageViewReader";
    if (dynamic_cast<ui::TextAtlas*>(widget)) return "TextAtlasReader";
    if (dynamic_cast<ui::TextBMFont*>(widget)) return "TextBMFontReader";
    if (dynamic_cast<ui::Text*>(widget)) return "TextReader";
    if (dynamic_cast<ui::LoadingBar*>(widget)) return "LoadingBarReader";
    if (dynamic_cast<ui::Slider*>(widget)) return "SliderReader";
    if (dynamic_cast<ui::TextField*>(widget)) return "TextFieldReader";
    if (dynamic_cast<ui::ListView*>(widget)) return "ListViewReader";
    if (dynamic_cast<ui::PageView*>(widget)) return "PageViewReader";
    if (dynamic_cast<ui::ScrollView*>(widget)) return "ScrollViewReader";
    if (dynamic_cast<ui::Layout*>(widget)) return "LayoutReader";
    // Any widget whose type matches none of the checks above, including a plain Widget, falls back
    // to the base reader.
    return "WidgetReader";
}

Widget* WidgetPropertiesReader::createGUI(const std::string& classname) {
    // The factory is asked for the converted new name. A null result, or an object that is not a
    // Widget, gives null through the dynamic_cast.
    kiln::Ref* object = kiln::ObjectFactory::getInstance()->createObject(getGUIClassName(classname));
    return dynamic_cast<Widget*>(object);
}

WidgetReaderProtocol* WidgetPropertiesReader::createWidgetReaderProtocol(const std::string& classname) {
    // Unlike createGUI, the name is used as given, so callers pass a full reader name such as the
    // one getWidgetReaderClassName returns.
    kiln::Ref* object = kiln::ObjectFactory::getInstance()->createObject(classname);
    return dynamic_cast<WidgetReaderProtocol*>(object);
}

void WidgetPropertiesReader::setAnchorPointForWidget(Widget* widget, const rapidjson::Value& options) {
    if (!widget) {
        return;
    }
    auto* dict = DictionaryHelper::getInstance();
    const bool hasX = dict->checkObjectExist_json(options, "anchorPointX");
    const bool hasY = dict->checkObjectExist_json(options, "anchorPointY");
    if (!hasX && !hasY) {
        return;
    }
    // Starts from the widget's current anchor so that a missing key keeps that axis. For example,
    // only anchorPointX 0 on an anchor of (0.5, 0.5) gives (0, 0.5).
    kiln::Vec2 anchor = widget->getAnchorPoint();
    if (hasX) {
        anchor.x = dict->getFloatValue_json(options, "anchorPointX");
    }
    if (hasY) {
        anchor.y = dict->getFloatValue_json(options, "anchorPointY");
    }
    widget->setAnchorPoint(anchor);
}

Widget* WidgetPropertiesReader::loadJsonDocument(const rapidjson::Value& data, const char* fullPath,
                                                 const char* fileName) {
    auto* dict = DictionaryHelper::getInstance();
    // Set before the texture loop and the tree read, because both prefix local resource names with
    // it. A null fullPath makes it empty, so names are used as written.
    _filePath = fullPath ? fullPath : "";
    const int textures = dict->getArrayCount_json(data, "textures");
    for (int i = 0; i < textures; ++i) {
        const char* name = dict->getStringValueFromArray_json(data, "textures", i);
        if (name) {
            kiln::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_filePath + name);
        }
    }
    const float designWidth = dict->getFloatValue_json(data, "designWidth");
    const float designHeight = dict->getFloatValue_json(data, "designHeight");
    // A missing or non-positive design dimension falls back to the current window size when render
    // services exist. Without them, nothing is stored for the file.
    if (designWidth > 0 && designHeight > 0) {
        GUIReader::getInstance()->storeFileDesignSize(fileName, kiln::Size(designWidth, designHeight));
    } else if (auto* services = kiln::RenderServices::get()) {
        GUIReader::getInstance()->storeFileDesignSize(fileName, services->getWinSize());
    }
    Widget* widget = widgetFromJsonDictionary(dict->getSubDictionary_json(data, "widgetTree"));
    // Only a Layout root whose size is still zero is sized here. It uses the document's own design
    // values, which may themselves be zero.
    if (widget && widget->getContentSize().equals(kiln::Size::ZERO) && dynamic_cast<kiln::ui::Layout*>(widget)) {
        widget->setContentSize(kiln::Size(designWidth, designHeight));
    }
    // Animations are bound under the file name after the tree is built, and this happens even when
    // the tree is null.
    ActionManagerEx::getInstance()->initWithDictionary(fileName, dict->getSubDictionary_json(data, "animation"),
                                                       widget);
    return widget;
}

} // namespace kilnstudio
