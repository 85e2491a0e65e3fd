#pragma once

#include <string>

#include <rapidjson/document.h>

#include "core/Ref.h"

namespace kilnstudio {

// A widget class defined by a script: the object factory builds widgets of
// the class name through the script's create function, and the widget reader
// hands their custom properties (as JSON text) to its properties function.
// Made with a reference count of 1 and never released by the engine: the
// factory and the widget reader keep plain pointers to it.
class CustomGUIReader : public kiln::Ref {
public:
    // Registers the class name with the object factory (its first
    // registration of a name stays) and with the widget reader (the last
    // reader of a name replaces the earlier one there). A function id of 0
    // stands for no function.
    static CustomGUIReader* create(const std::string& className, int createFunc, int setPropsFunc);

    ~CustomGUIReader() override;

    // The create function's widget, or null when there is none, the call
    // fails or its result is not an engine object.
    kiln::Ref* createInstance();
    // Calls the properties function with (class name, widget, JSON text).
    void setCustomProps(const std::string& classType, kiln::Ref* widget, const rapidjson::Value& customOptions);

    const std::string& getClassName() const { return _className; }

private:
    CustomGUIReader() = default;
    bool init(const std::string& className, int createFunc, int setPropsFunc);

    std::string _className;
    int _createFunc = 0;
    int _setPropsFunc = 0;
};

} // namespace kilnstudio
