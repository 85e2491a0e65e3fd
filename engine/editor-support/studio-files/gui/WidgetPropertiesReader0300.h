#pragma once

#include "editor-support/studio-files/gui/WidgetPropertiesReader.h"

namespace kilnstudio {

// Reader of UI documents of version 250 and later (JSON and old binary): each
// widget is made by class name and handed to the widget reader of its kind.
class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    WidgetPropertiesReader0300() = default;
    ~WidgetPropertiesReader0300() override = default;

    kiln::ui::Widget* createWidget(const rapidjson::Value& data, const char* fullPath, const char* fileName) override;
    kiln::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& data) override;
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, kiln::ui::Widget* widget,
                                                const rapidjson::Value& options) override;
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, kiln::ui::Widget* widget,
                                                      const rapidjson::Value& customOptions) override;
    kiln::ui::Widget* createWidgetFromBinary(CsbLoader* loader, stExpCsbNode* rootNode, const char* fileName) override;
    kiln::ui::Widget* widgetFromBinary(CsbLoader* loader, stExpCsbNode* rootNode) override;
    void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, kiln::ui::Widget* widget, CsbLoader* loader,
                                        stExpCsbNode* optionsNode) override;
    virtual void setPropsForAllCustomWidgetFromBinary(const std::string& classType, kiln::ui::Widget* widget,
                                                      CsbLoader* loader, stExpCsbNode* node);

    // Attaches a child by the rules of the parent's kind: pages, list items,
    // anchor-corrected children of non-layouts, plain children of layouts.
    static void attachChild(kiln::ui::Widget* parent, kiln::ui::Widget* child);

private:
    // Applies the reader of the class, or of the widget's type followed by
    // the custom parser of the class.
    template <class ApplyReader>
    void applyReader(const std::string& classname, kiln::ui::Widget* widget, const char* customText,
                     ApplyReader&& apply);
};

} // namespace kilnstudio
