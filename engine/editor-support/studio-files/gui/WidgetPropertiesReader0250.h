/*
 * Declares the JSON reader for UI documents before version 250. The base class's JSON entry points
 * are overridden, while its binary entry points return null or do nothing. A virtual setter exists
 * for each old widget kind, plus a shared widget setter and a colour setter, so a subclass can
 * change how one kind is read. The Resource helper pairs an option's resource name with the way it
 * is to be loaded.
 */
#pragma once

#include <string>

#include "editor-support/studio-files/gui/WidgetPropertiesReader.h"
#include "ui/Widget.h"

namespace kilnstudio {

// Reader of JSON UI documents before version 250: a fixed set of old class
// names, each with its own property setter. There is no binary form.
class WidgetPropertiesReader0250 : public WidgetPropertiesReader {
public:
    WidgetPropertiesReader0250() = default;
    ~WidgetPropertiesReader0250() override = default;

    kiln::ui::Widget* createWidget(const rapidjson::Value& data, const char* fullPath, const char* fileName) override;
    kiln::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& data) override;
    // Empty bodies: a call through the base class's generic hooks sets no properties on the widget
    // with this reader.
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol*, kiln::ui::Widget*,
                                                const rapidjson::Value&) override {}
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string&, kiln::ui::Widget*,
                                                      const rapidjson::Value&) override {}
    // Both binary entry points return null, so a binary document given to this reader yields no
    // widget.
    kiln::ui::Widget* createWidgetFromBinary(CsbLoader*, stExpCsbNode*, const char*) override { return nullptr; }
    kiln::ui::Widget* widgetFromBinary(CsbLoader*, stExpCsbNode*) override { return nullptr; }
    void setPropsForAllWidgetFromBinary(WidgetReaderProtocol*, kiln::ui::Widget*, CsbLoader*, stExpCsbNode*) override {}

    // Every setter takes the widget and the same options dictionary; being virtual, one kind's
    // handling can be replaced without touching the rest.
    virtual void setPropsForWidgetFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setColorPropsForWidgetFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForButtonFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForCheckBoxFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForImageViewFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelAtlasFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelBMFontFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLoadingBarFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForSliderFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForTextFieldFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLayoutFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForScrollViewFromJsonDictionary(kiln::ui::Widget* widget, const rapidjson::Value& options);

private:
    // A resource name together with whether it names a texture file or a sprite frame.
    struct Resource {
        std::string name;
        kiln::ui::Widget::TextureResType type;
    };
    // A resource name of the options as a file path or a sprite-frame name,
    // by "useMergedTexture".
    Resource resource(const rapidjson::Value& options, const char* key) const;
};

} // namespace kilnstudio
