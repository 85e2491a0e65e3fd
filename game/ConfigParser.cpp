/*
 * Reads config.json once into a singleton of launch settings. getInstance builds the instance and
 * calls readConfig, which looks the file up with the writable folder first, parses it with
 * rapidjson and copies each well-typed field of "init_cfg" and each complete entry of
 * "simulator_screen_size" over the built-in defaults. Fields that are missing or of the wrong type
 * keep their defaults. The parsed document sits behind a forward-declared wrapper, so rapidjson
 * stays out of the header.
 */
#include "tarn/ConfigParser.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "core/JsonParsing.h"
#include "core/Log.h"
#include "platform/FileUtils.h"

namespace kiln {

struct ConfigParser::Document {
    rapidjson::Document json;
};

ConfigParser* ConfigParser::s_sharedConfigParserInstance = nullptr;

ConfigParser::ConfigParser() = default;
ConfigParser::~ConfigParser() = default;

ConfigParser* ConfigParser::getInstance() {
    // Created and read on the first call only; later calls return the same object until purge.
    if (!s_sharedConfigParserInstance) {
        s_sharedConfigParserInstance = new ConfigParser();
        s_sharedConfigParserInstance->readConfig();
    }
    return s_sharedConfigParserInstance;
}

void ConfigParser::purge() {
    delete s_sharedConfigParserInstance;
    s_sharedConfigParserInstance = nullptr;
}

namespace {

// Integers of the file, as the JSON reader holds them; anything else (a
// fraction, a text) counts as absent.
bool readInt(const rapidjson::Value& object, const char* key, int* out) {
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsInt()) {
        return false;
    }
    *out = it->value.GetInt();
    return true;
}

// IsUint rejects negatives, so a negative width or height leaves the view size unchanged.
bool readUint(const rapidjson::Value& object, const char* key, unsigned* out) {
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsUint()) {
        return false;
    }
    *out = it->value.GetUint();
    return true;
}

bool readString(const rapidjson::Value& object, const char* key, std::string* out) {
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsString()) {
        return false;
    }
    // Copies by length, so a string with an embedded zero byte is kept whole.
    out->assign(it->value.GetString(), it->value.GetStringLength());
    return true;
}

bool readBool(const rapidjson::Value& object, const char* key, bool* out) {
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsBool()) {
        return false;
    }
    *out = it->value.GetBool();
    return true;
}

} // namespace

void ConfigParser::readConfig() {
    // The writable folder goes first for this one lookup, so that a
    // configuration saved there wins over the bundle's.
    FileUtils* fileUtils = FileUtils::getInstance();
    std::vector<std::string> searchPaths = fileUtils->getSearchPaths();
    searchPaths.insert(searchPaths.begin(), fileUtils->getWritablePath());
    fileUtils->setSearchPaths(searchPaths);

    std::string fullPath = fileUtils->fullPathForFilename("config.json");
    std::string text = fileUtils->getStringFromFile(fullPath);

    // Takes the writable folder out again, so other lookups see the search order as it was.
    searchPaths.erase(searchPaths.begin());
    fileUtils->setSearchPaths(searchPaths);

    // A missing or empty file leaves every default in place.
    if (text.empty()) {
        return;
    }

    // The document is kept after reading, owned by the instance.
    _docRootjson = std::make_unique<Document>();
    rapidjson::Document& doc = _docRootjson->json;
    if (!kiln::parseJson(doc, text, "ConfigParser")) {
        log("read json file %s failed because of %s", fullPath.c_str(),
            rapidjson::GetParseError_En(doc.GetParseError()));
        return;
    }
    if (!doc.IsObject()) {
        return;
    }

    auto initCfg = doc.FindMember("init_cfg");
    if (initCfg != doc.MemberEnd() && initCfg->value.IsObject()) {
        const rapidjson::Value& cfg = initCfg->value;
        unsigned width = 0;
        unsigned height = 0;
        // The size changes only when both values are present; the larger becomes the width, so 640
        // by 960 is stored as 960 by 640, whatever isLandscape says.
        if (readUint(cfg, "width", &width) && readUint(cfg, "height", &height)) {
            if (height > width) {
                std::swap(width, height);
            }
            _initViewSize.width = static_cast<float>(width);
            _initViewSize.height = static_cast<float>(height);
        }
        readString(cfg, "name", &_viewName);
        readBool(cfg, "isLandscape", &_isLandscape);
        readString(cfg, "entry", &_entryfile);
        int port = 0;
        // A port below 1 falls back to the default, so 0 or -5 gives 6010; a missing or
        // non-integer value leaves the field as it was. One variable serves both reads because
        // readInt writes it only on success.
        if (readInt(cfg, "consolePort", &port)) {
            _consolePort = port < 1 ? 6010 : port;
        }
        if (readInt(cfg, "uploadPort", &port)) {
            _uploadPort = port < 1 ? 6020 : port;
        }
        readBool(cfg, "isWindowTop", &_isWindowTop);
    }

    auto sizes = doc.FindMember("simulator_screen_size");
    if (sizes != doc.MemberEnd() && sizes->value.IsArray()) {
        // Items that are not objects or lack any of title, width and height are skipped; the rest
        // are appended in file order.
        for (const rapidjson::Value& item : sizes->value.GetArray()) {
            if (!item.IsObject()) {
                continue;
            }
            std::string title;
            int width = 0;
            int height = 0;
            if (readString(item, "title", &title) && readInt(item, "width", &width) &&
                readInt(item, "height", &height)) {
                _screenSizeArray.emplace_back(title, width, height);
            }
        }
    }
}

} // namespace kiln
