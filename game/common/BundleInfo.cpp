/*
 * Keeps the bundle information keys in a lazily filled map owned by one heap singleton. Every
 * accessor first calls loadOnce, which reads "bundle.json" through the file utilities at most once
 * per instance. It copies the object's string, integer, floating and boolean members into the map;
 * later calls read and change only the map. destroyInstance deletes the instance, so the next
 * getInstance starts unloaded.
 */
#include "tarn/common/BundleInfo.h"

#include <rapidjson/document.h>

#include "core/JsonParsing.h"
#include "core/Log.h"
#include "platform/FileUtils.h"

namespace kiln {

namespace {

BundleInfo* s_bundleInfo = nullptr;

} // namespace

BundleInfo* BundleInfo::getInstance() {
    if (!s_bundleInfo) {
        s_bundleInfo = new BundleInfo();
    }
    return s_bundleInfo;
}

void BundleInfo::destroyInstance() {
    delete s_bundleInfo;
    s_bundleInfo = nullptr;
}

void BundleInfo::loadOnce() {
    if (_loaded) {
        return;
    }
    // The flag is set before reading, so a missing file or bad JSON is not retried on each lookup;
    // only destroyInstance allows a new attempt.
    _loaded = true;
    FileUtils* fileUtils = FileUtils::getInstance();
    std::string path = fileUtils->fullPathForFilename("bundle.json");
    if (path.empty() || !fileUtils->isFileExist(path)) {
        return;
    }
    std::string text = fileUtils->getStringFromFile(path);
    rapidjson::Document doc;
    if (!kiln::parseJson(doc, text, "BundleInfo") || !doc.IsObject()) {
        log("BundleInfo: %s is not a JSON object; the bundle keys stay empty", path.c_str());
        return;
    }
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        // A key repeated in the object ends with the value of its last member, since each one
        // assigns over the map entry.
        std::string key(it->name.GetString(), it->name.GetStringLength());
        const rapidjson::Value& value = it->value;
        if (value.IsString()) {
            _values[key] = Value(std::string(value.GetString(), value.GetStringLength()));
        } else if (value.IsInt()) {
            _values[key] = Value(value.GetInt());
        } else if (value.IsNumber()) {
            _values[key] = Value(value.GetDouble());
        } else if (value.IsBool()) {
            _values[key] = Value(value.GetBool());
        }
    }
}

Value BundleInfo::objectForInfoDictionaryKey(const std::string& key) {
    loadOnce();
    auto it = _values.find(key);
    return it == _values.end() ? Value() : it->second;
}

void BundleInfo::setValue(const std::string& key, const Value& value) {
    // Loading before changing keeps a later first read from overwriting or bringing back what this
    // call sets or removes.
    loadOnce();
    _values[key] = value;
}

void BundleInfo::removeValue(const std::string& key) {
    loadOnce();
    _values.erase(key);
}

} // namespace kiln
