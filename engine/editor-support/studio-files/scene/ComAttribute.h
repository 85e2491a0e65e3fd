#pragma once

#include <string>

#include <rapidjson/document.h>

#include "core/Value.h"
#include "scene/Component.h"

namespace kiln {
class Ref;
}

namespace kilnstudio {

// Typed key/value settings of a game object: values set here, over those of
// a JSON attribute file.
class ComAttribute : public kiln::Component {
public:
    static ComAttribute* create();
    static kiln::Ref* createInstance();

    ~ComAttribute() override;

    bool init() override;
    bool serialize(void* r) override;

    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    bool getBool(const std::string& key, bool def = false) const;
    std::string getString(const std::string& key, const std::string& def = "") const;

    // Replaces the file values with those of `jsonFile`; false when it is
    // missing or malformed (the file then gives no values).
    bool parse(const std::string& jsonFile);

protected:
    ComAttribute();

private:
    const kiln::Value* setValue(const std::string& key) const;
    bool inDocument(const std::string& key) const;

    kiln::ValueMap _values;
    rapidjson::Document _document;
};

} // namespace kilnstudio
