#pragma once

#include <string>

#include <rapidjson/document.h>

#include "core/Ref.h"

namespace kiln::ui {
class Widget;
}

namespace kilnstudio {

class CsbLoader;
class WidgetReaderProtocol;
struct stExpCsbNode;

// Base of the readers of one document version: class-name conversions, the
// creation of widgets and widget readers by name, the anchor rule and the
// document-level load of a JSON file, which both versions share.
class WidgetPropertiesReader : public kiln::Ref {
public:
    // Document-level load of a parsed JSON file: `fullPath` is its folder,
    // `fileName` the name the caller gave.
    virtual kiln::ui::Widget* createWidget(const rapidjson::Value& data, const char* fullPath, const char* fileName) = 0;
    virtual kiln::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& data) = 0;
    virtual void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, kiln::ui::Widget* widget,
                                                        const rapidjson::Value& options) = 0;
    virtual void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, kiln::ui::Widget* widget,
                                                              const rapidjson::Value& customOptions) = 0;
    virtual kiln::ui::Widget* createWidgetFromBinary(CsbLoader* loader, stExpCsbNode* rootNode,
                                                     const char* fileName) = 0;
    virtual kiln::ui::Widget* widgetFromBinary(CsbLoader* loader, stExpCsbNode* rootNode) = 0;
    virtual void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, kiln::ui::Widget* widget,
                                                CsbLoader* loader, stExpCsbNode* optionsNode) = 0;

    // Old editor class names as widget class names ("Panel" is "Layout"...).
    static std::string getGUIClassName(const std::string& name);
    static std::string getWidgetReaderClassName(const std::string& className);
    // The reader class of a widget's dynamic type; "" for null.
    static std::string getWidgetReaderClassName(kiln::ui::Widget* widget);

    // A widget of that (old or new) class name from the object factory, or null.
    kiln::ui::Widget* createGUI(const std::string& classname);
    WidgetReaderProtocol* createWidgetReaderProtocol(const std::string& classname);
    // Sets the anchor from "anchorPointX"/"anchorPointY" when either is there.
    void setAnchorPointForWidget(kiln::ui::Widget* widget, const rapidjson::Value& options);

protected:
    // Counts the nesting of the widget nodes being read (main thread only):
    // a tree deeper than kMaxWidgetDepth is cut there, with a log line,
    // rather than exhausting the stack.
    class DepthGuard {
    public:
        DepthGuard();
        ~DepthGuard();
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
        // True (and logged) when this node is one level too deep.
        bool tooDeep() const;
    };
    static constexpr int kMaxWidgetDepth = 128;

    // The shared document-level JSON load.
    kiln::ui::Widget* loadJsonDocument(const rapidjson::Value& data, const char* fullPath, const char* fileName);

    std::string _filePath;
};

} // namespace kilnstudio
