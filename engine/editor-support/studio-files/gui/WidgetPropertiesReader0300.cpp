/*
 * Turns a UI document, either a parsed JSON value or a binary node tree, into a widget tree.
 * widgetFromJsonDictionary and widgetFromBinary recurse the same way. Each creates the widget by
 * class name through createGUI, then lets applyReader pick a widget reader that sets the options.
 * Each then builds every child and hands it to attachChild. DepthGuard bounds the recursion on
 * both paths. createWidgetFromBinary reads the binary root: it loads sprite frame files, records
 * the design size and builds the tree, and only then gives the animation node the finished widget.
 */
#include "editor-support/studio-files/gui/WidgetPropertiesReader0300.h"

#include <cstring>

#include "core/EngineUtils.h"
#include "core/JsonParsing.h"
#include "core/Log.h"
#include "editor-support/studio-files/gui/ActionManagerEx.h"
#include "editor-support/studio-files/gui/GUIReader.h"
#include "editor-support/studio-files/readers/WidgetReaderProtocol.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "renderer/RenderServices.h"
#include "scene/SpriteFrameCache.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/Widget.h"

namespace kilnstudio {

using kiln::ui::Widget;

Widget* WidgetPropertiesReader0300::createWidget(const rapidjson::Value& data, const char* fullPath,
                                                 const char* fileName) {
    // The JSON path is handed whole to the base class's loadJsonDocument.
    return loadJsonDocument(data, fullPath, fileName);
}

void WidgetPropertiesReader0300::attachChild(Widget* parent, Widget* child) {
    // A child that came back null, for instance one cut by the depth guard, or a null parent is
    // skipped, so that subtree simply drops out.
    if (!parent || !child) {
        return;
    }
    // Page views and list views are tested before the generic rule because they keep children as
    // pages or items rather than through addChild; each returns early.
    if (auto* pageView = dynamic_cast<kiln::ui::PageView*>(parent)) {
        if (auto* page = dynamic_cast<kiln::ui::Layout*>(child)) {
            pageView->addPage(page);
        } else {
            // Pages are layouts; the editor gives nothing else.
            kiln::log("GUIReader: a page view child that is not a layout is dropped");
        }
        return;
    }
    if (auto* listView = dynamic_cast<kiln::ui::ListView*>(parent)) {
        listView->pushBackCustomItem(child);
        return;
    }
    // Only non-layout parents shift the child by their anchor. Example: anchor (0.5, 0.5) on a
    // 200x100 parent gives (100, 50) in points, so a child at (10, 20) moves to (110, 70), and a
    // percent position (0.1, 0.2) becomes (0.6, 0.7).
    if (!dynamic_cast<kiln::ui::Layout*>(parent)) {
        if (child->getPositionType() == Widget::PositionType::PERCENT) {
            const kiln::Vec2 percent = child->getPositionPercent();
            const kiln::Vec2 anchor = parent->getAnchorPoint();
            child->setPositionPercent(kiln::Vec2(percent.x + anchor.x, percent.y + anchor.y));
        }
        const kiln::Vec2 anchorInPoints = parent->getAnchorPointInPoints();
        const kiln::Vec2 position = child->getPosition();
        child->setPosition(kiln::Vec2(position.x + anchorInPoints.x, position.y + anchorInPoints.y));
    }
    // Layout parents and anchor-corrected non-layout parents both end here.
    parent->addChild(child);
}

template <class ApplyReader>
void WidgetPropertiesReader0300::applyReader(const std::string& classname, Widget* widget, const char* customText,
                                             ApplyReader&& apply) {
    // First choice is the reader registered for the class name's reader class. When one exists it
    // is applied alone and no custom parser runs; with a null widget nothing is applied.
    if (WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(classname))) {
        if (widget) {
            apply(reader, widget);
        }
        return;
    }
    // Fallback for custom classes: the reader is chosen from the widget's actual type and applied,
    // and then the class's parse callback receives the customProperty text.
    WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(widget));
    if (!widget || !reader) {
        return;
    }
    apply(reader, widget);
    rapidjson::Document custom;
    // Text that does not parse is replaced by an empty object, so the callback always receives an
    // object.
    if (!kiln::parseJson(custom, customText, "WidgetPropertiesReader")) {
        custom.SetObject();
    }
    setPropsForAllCustomWidgetFromJsonDictionary(classname, widget, custom);
}

Widget* WidgetPropertiesReader0300::widgetFromJsonDictionary(const rapidjson::Value& data) {
    // A node past the depth limit yields null, which attachChild ignores, so everything beneath it
    // is dropped.
    DepthGuard depth;
    if (depth.tooDeep()) {
        return nullptr;
    }
    auto* dict = DictionaryHelper::getInstance();
    const char* name = dict->getStringValue_json(data, "classname");
    // A missing classname becomes an empty string, so createGUI never receives a null name.
    const std::string classname = name ? name : "";
    const rapidjson::Value& options = dict->getSubDictionary_json(data, "options");
    Widget* widget = createGUI(classname);
    applyReader(classname, widget, dict->getStringValue_json(options, "customProperty", ""),
                [&](WidgetReaderProtocol* reader, Widget* target) {
                    setPropsForAllWidgetFromJsonDictionary(reader, target, options);
                });
    // Children are built depth first and attached in document order. With a null parent the
    // children are still built, but attachChild leaves them unattached.
    const int children = dict->getArrayCount_json(data, "children");
    for (int i = 0; i < children; ++i) {
        Widget* child = widgetFromJsonDictionary(dict->getSubDictionary_json(data, "children", i));
        attachChild(widget, child);
    }
    return widget;
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, Widget* widget,
                                                                        const rapidjson::Value& options) {
    // The reader is never null here, because applyReader calls this only with a reader it found.
    reader->setPropsFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType,
                                                                              Widget* widget,
                                                                              const rapidjson::Value& customOptions) {
    // Custom properties go to whatever parse callback GUIReader holds for this class type.
    GUIReader::getInstance()->runParseCallback(classType, widget, customOptions);
}

Widget* WidgetPropertiesReader0300::widgetFromBinary(CsbLoader* loader, stExpCsbNode* node) {
    DepthGuard depth;
    if (depth.tooDeep()) {
        return nullptr;
    }
    std::string classname;
    Widget* widget = nullptr;
    stExpCsbNode* optionsNode = nullptr;
    stExpCsbNode* childrenNode = nullptr;
    // A single pass records classname, options and children in any order. The widget is created as
    // soon as a non-empty classname is seen.
    stExpCsbNode* members = node->GetChildArray(loader);
    for (int i = 0; i < node->GetChildNum(); ++i) {
        const char* key = members[i].GetName(loader);
        if (std::strcmp(key, "classname") == 0) {
            const char* value = members[i].GetValue(loader);
            // An empty classname leaves widget null, so applyReader applies nothing and no child
            // gets attached.
            if (value[0] != '\0') {
                classname = value;
                widget = createGUI(classname);
            }
        } else if (std::strcmp(key, "options") == 0) {
            optionsNode = &members[i];
        } else if (std::strcmp(key, "children") == 0) {
            childrenNode = &members[i];
        }
    }
    // customProperty is looked for only among the direct option entries; without one, the custom
    // parser gets empty text.
    const char* customText = "";
    if (optionsNode) {
        stExpCsbNode* options = optionsNode->GetChildArray(loader);
        for (int i = 0; i < optionsNode->GetChildNum(); ++i) {
            if (std::strcmp(options[i].GetName(loader), "customProperty") == 0) {
                customText = options[i].GetValue(loader);
                break;
            }
        }
    }
    applyReader(classname, widget, customText, [&](WidgetReaderProtocol* reader, Widget* target) {
        setPropsForAllWidgetFromBinary(reader, target, loader, optionsNode);
    });
    // Children are read only from an array node, and only object elements are built; elements of
    // any other type are skipped.
    if (childrenNode && childrenNode->GetType(loader) == rapidjson::kArrayType) {
        stExpCsbNode* elements = childrenNode->GetChildArray(loader);
        for (int i = 0; i < childrenNode->GetChildNum(); ++i) {
            if (elements[i].GetType(loader) != rapidjson::kObjectType) {
                continue;
            }
            attachChild(widget, widgetFromBinary(loader, &elements[i]));
        }
    }
    return widget;
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, Widget* widget,
                                                                CsbLoader* loader, stExpCsbNode* optionsNode) {
    // Without an options node the reader has nothing to read.
    if (optionsNode) {
        reader->setPropsFromBinary(widget, loader, optionsNode);
    }
}

// Empty: custom classes in binary documents still reach their parse callback through applyReader's
// JSON-based call.
void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromBinary(const std::string&, Widget*, CsbLoader*,
                                                                      stExpCsbNode*) {}

Widget* WidgetPropertiesReader0300::createWidgetFromBinary(CsbLoader* loader, stExpCsbNode* root,
                                                           const char* fileName) {
    float designWidth = 0;
    float designHeight = 0;
    Widget* widget = nullptr;
    stExpCsbNode* children = root->GetChildArray(loader);
    const int count = root->GetChildNum();
    // Root keys are handled in document order, so designWidth and designHeight count only if they
    // come before widgetTree. Otherwise the window size is stored and a zero-size root layout
    // stays zero.
    for (int i = 0; i < count; ++i) {
        const char* key = children[i].GetName(loader);
        if (std::strcmp(key, "textures") == 0) {
            stExpCsbNode* textures = children[i].GetChildArray(loader);
            for (int j = 0; j < children[i].GetChildNum(); ++j) {
                kiln::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(textures[j].GetValue(loader));
            }
        } else if (std::strcmp(key, "designWidth") == 0) {
            designWidth = static_cast<float>(kiln::utils::atof(children[i].GetValue(loader)));
        } else if (std::strcmp(key, "designHeight") == 0) {
            designHeight = static_cast<float>(kiln::utils::atof(children[i].GetValue(loader)));
        } else if (std::strcmp(key, "widgetTree") == 0) {
            // Both dimensions must be positive. Otherwise the current window size is stored as the
            // file's design size, but only when render services exist.
            if (designWidth > 0 && designHeight > 0) {
                GUIReader::getInstance()->storeFileDesignSize(fileName, kiln::Size(designWidth, designHeight));
            } else if (auto* services = kiln::RenderServices::get()) {
                GUIReader::getInstance()->storeFileDesignSize(fileName, services->getWinSize());
            }
            if (children[i].GetType(loader) == rapidjson::kObjectType) {
                widget = widgetFromBinary(loader, &children[i]);
            }
            // A root layout exported with zero content size takes the design size, e.g. 960x640,
            // so it covers the design area.
            if (widget && widget->getContentSize().equals(kiln::Size::ZERO) &&
                dynamic_cast<kiln::ui::Layout*>(widget)) {
                widget->setContentSize(kiln::Size(designWidth, designHeight));
            }
        }
    }
    // Animation is bound in a second pass so it always gets the finished widget, whatever the key
    // order; only the first animation node is used.
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(children[i].GetName(loader), "animation") == 0) {
            ActionManagerEx::getInstance()->initWithBinary(fileName, widget, loader, &children[i]);
            break;
        }
    }
    return widget;
}

} // namespace kilnstudio
