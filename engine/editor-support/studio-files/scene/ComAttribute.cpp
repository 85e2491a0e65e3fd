/*
 * Holds a game object's typed settings in two layers. Values set through the setters live in a
 * value map, and values read from a JSON attribute file live in a parsed document. Each getter
 * looks in the map first, then in the document, and only then returns the caller's default.
 * serialize reads a scene entry, names the component and parses the file the entry points to.
 * parse can also be called on its own, and a failed parse empties the document so that only set
 * values remain.
 */
#include "editor-support/studio-files/scene/ComAttribute.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/JsonParsing.h"
#include "editor-support/studio-files/scene/SceneEntryReading.h"
#include "editor-support/studio-files/scene/SerializeData.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "platform/FileUtils.h"

namespace kilnstudio {

ComAttribute::ComAttribute() { _name = "CCComAttribute"; }

ComAttribute::~ComAttribute() = default;

ComAttribute* ComAttribute::create() {
    return kiln::createAutoreleased(new (std::nothrow) ComAttribute(), &ComAttribute::init);
}

kiln::Ref* ComAttribute::createInstance() { return create(); }

bool ComAttribute::init() { return true; }

bool ComAttribute::serialize(void* r) {
    ComponentEntry entry;
    // The entry is rejected when it cannot be read, when it lacks a class name, file data or path,
    // or when its resource type is anything but 0.
    if (!scenefile::readComponentEntry(static_cast<SerializeData*>(r), 3, entry)) {
        return false;
    }
    if (!entry.hasClassName || !entry.hasFileData || !entry.hasPath || entry.resourceType != 0) {
        return false;
    }
    // The entry's own name wins; without one, the component takes its class name.
    setName(entry.hasName ? entry.name : entry.className);
    // The path goes through the file search paths before reading, and serialize succeeds only if
    // that file parses.
    return parse(kiln::FileUtils::getInstance()->fullPathForFilename(entry.path));
}

bool ComAttribute::parse(const std::string& jsonFile) {
    const std::string text = kiln::FileUtils::getInstance()->getStringFromFile(jsonFile);
    rapidjson::Document parsed;
    if (!kiln::parseJson(parsed, text.c_str(), "ComAttribute")) {
        // On malformed text the earlier document is dropped too, so the getters stop finding
        // values of a previous file.
        _document.SetNull();
        return false;
    }
    // Swap moves the new tree in without copying; the old one ends up in parsed and is freed on
    // return.
    _document.Swap(parsed);
    return true;
}

// A setter overwrites any earlier set value for the key and shadows the file's value without
// changing the document.
void ComAttribute::setInt(const std::string& key, int value) { _values[key] = kiln::Value(value); }

void ComAttribute::setFloat(const std::string& key, float value) { _values[key] = kiln::Value(value); }

void ComAttribute::setBool(const std::string& key, bool value) { _values[key] = kiln::Value(value); }

void ComAttribute::setString(const std::string& key, const std::string& value) { _values[key] = kiln::Value(value); }

const kiln::Value* ComAttribute::setValue(const std::string& key) const {
    auto it = _values.find(key);
    // Only the set values are searched; null means the key was never set.
    return it == _values.end() ? nullptr : &it->second;
}

bool ComAttribute::inDocument(const std::string& key) const {
    // A null document (no file yet, or a failed parse) has no members, so the getters go on to the
    // default.
    return _document.IsObject() && _document.HasMember(key.c_str());
}

int ComAttribute::getInt(const std::string& key, int def) const {
    if (const kiln::Value* value = setValue(key)) {
        return value->asInt();
    }
    if (inDocument(key)) {
        // When the file has the key, the helper is given 0 as its fallback rather than def, so def
        // applies only to keys found in neither layer.
        return DictionaryHelper::getInstance()->getIntValue_json(_document, key.c_str(), 0);
    }
    return def;
}

float ComAttribute::getFloat(const std::string& key, float def) const {
    if (const kiln::Value* value = setValue(key)) {
        return value->asFloat();
    }
    if (inDocument(key)) {
        return DictionaryHelper::getInstance()->getFloatValue_json(_document, key.c_str(), 0.0f);
    }
    return def;
}

bool ComAttribute::getBool(const std::string& key, bool def) const {
    if (const kiln::Value* value = setValue(key)) {
        return value->asBool();
    }
    if (inDocument(key)) {
        return DictionaryHelper::getInstance()->getBooleanValue_json(_document, key.c_str(), false);
    }
    return def;
}

std::string ComAttribute::getString(const std::string& key, const std::string& def) const {
    if (const kiln::Value* value = setValue(key)) {
        return value->asString();
    }
    if (inDocument(key)) {
        const char* text = DictionaryHelper::getInstance()->getStringValue_json(_document, key.c_str(), nullptr);
        // A null from the helper becomes an empty string, not def.
        return text ? text : "";
    }
    return def;
}

} // namespace kilnstudio
