/*
 * Reads and writes typed settings through UserDefaultStore, and moves each key out of the old XML
 * file the first time it is read. A getter first calls migrateOldValue. If the key's element holds
 * text, the getter's lambda converts that text and puts it in the store. The store is then written
 * to disk, and only after that is the element deleted and the XML file saved. A setter drops any
 * old element before it writes, so a stale XML value cannot come back on a later get. The XML path
 * is static state, fixed by the first getInstance or by setXMLFilePath; until then it is empty and
 * migration does nothing.
 */
#include "platform/UserDefault.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/Log.h"
#include "core/ScriptEngineManager.h"
#include "core/Value.h"
#include "platform/FileUtils.h"
#include "platform/UserDefaultStore.h"

namespace kiln {

UserDefault* UserDefault::_userDefault = nullptr;
std::string UserDefault::_filePath;
bool UserDefault::_isFilePathInitialized = false;

namespace {

// The user's caches folder per the XDG base-directory rules.
std::string userCacheDirectory() {
    // XDG_CACHE_HOME counts only when it is absolute. A relative value falls through to HOME, and
    // without an absolute HOME the base becomes "/tmp"; for example, HOME unset gives
    // "/tmp/.cache".
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] == '/' ? home : "/tmp") + "/.cache";
}

// Finds the key's element in the old file. On success *document owns the
// parsed file and the caller releases it; otherwise *document is null.
tinyxml2::XMLElement* findOldElement(const char* key, tinyxml2::XMLDocument** document) {
    *document = nullptr;
    // A null key or a missing file gives null at once, without reading or parsing anything.
    if (!key || !UserDefault::isXMLFileExist()) {
        return nullptr;
    }
    const std::string& path = UserDefault::getXMLFilePath();
    const std::string text = FileUtils::getInstance()->getStringFromFile(path);
    if (text.empty()) {
        kiln::log("can not read xml file");
        return nullptr;
    }
    // The document is heap-allocated because on success its ownership passes to the caller through
    // *document; each failing return deletes it here.
    auto* doc = new tinyxml2::XMLDocument();
    doc->Parse(text.data(), text.size());
    tinyxml2::XMLElement* root = doc->RootElement();
    if (!root) {
        kiln::log("read root node error");
        delete doc;
        return nullptr;
    }
    tinyxml2::XMLElement* child = root->FirstChildElement();
    if (!child) {
        // Nothing left to migrate: the old file has served its purpose.
        std::remove(path.c_str());
        delete doc;
        return nullptr;
    }
    // Only direct children of the root are searched, and the first exact name match wins. When no
    // child matches, the document is freed and the file is left untouched.
    for (; child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), key) == 0) {
            *document = doc;
            return child;
        }
    }
    delete doc;
    return nullptr;
}

// Detaches the element, saves the rewritten file in non-compact form and always frees the
// document. A failed save is only logged.
void removeOldElement(tinyxml2::XMLDocument* document, tinyxml2::XMLElement* element) {
    element->Parent()->DeleteChild(element);
    if (document->SaveFile(UserDefault::getXMLFilePath().c_str(), false) != tinyxml2::XML_SUCCESS) {
        kiln::log("UserDefault: cannot save %s", UserDefault::getXMLFilePath().c_str());
    }
    delete document;
}

// Moves the key out of the old file when it is there with a value: `adopt`
// converts the text and puts it into the store, which is written to disk
// before the old file loses the key. False when the old file had no value.
bool migrateOldValue(const char* key, const std::function<void(const char* text)>& adopt) {
    tinyxml2::XMLDocument* document = nullptr;
    tinyxml2::XMLElement* element = findOldElement(key, &document);
    if (!element) {
        return false;
    }
    // An element with no child node, such as <key/>, carries no value. It is dropped from the
    // file, and false lets the caller read the store instead.
    const tinyxml2::XMLNode* first = element->FirstChild();
    if (!first) {
        removeOldElement(document, element);
        return false;
    }
    adopt(first->Value() ? first->Value() : "");
    // If the program stops between this write and the removal, the value exists in both places
    // rather than in neither.
    UserDefaultStore::getInstance()->synchronize();
    removeOldElement(document, element);
    return true;
}

// Used by the setters, so that a value written now is never replaced later by a migration of older
// XML text.
void forgetOldValue(const char* key) {
    tinyxml2::XMLDocument* document = nullptr;
    if (tinyxml2::XMLElement* element = findOldElement(key, &document)) {
        removeOldElement(document, element);
    }
}

UserDefaultStore* store() { return UserDefaultStore::getInstance(); }

} // namespace

bool UserDefault::getBoolForKey(const char* key) { return getBoolForKey(key, false); }

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    if (!key) {
        return defaultValue;
    }
    bool result = defaultValue;
    // Only the exact text "true" migrates as true; "1" or "TRUE" become false. The store then
    // holds a real boolean.
    if (migrateOldValue(key, [&](const char* text) {
            result = std::strcmp(text, "true") == 0;
            store()->setObject(key, Value(result));
        })) {
        return result;
    }
    // The key's presence is checked first, so a missing key returns defaultValue rather than
    // boolForKey's false.
    return store()->objectForKey(key) ? store()->boolForKey(key) : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key) { return getIntegerForKey(key, 0); }

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    if (!key) {
        return defaultValue;
    }
    int result = defaultValue;
    if (migrateOldValue(key, [&](const char* text) {
            // strtol is base 10 and its errors are not checked: "12px" gives 12 and "abc" gives 0.
            result = int(std::strtol(text, nullptr, 10));
            store()->setObject(key, Value(result));
        })) {
        return result;
    }
    return store()->objectForKey(key) ? store()->integerForKey(key) : defaultValue;
}

float UserDefault::getFloatForKey(const char* key) { return getFloatForKey(key, 0.0f); }

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    if (!key) {
        return defaultValue;
    }
    float result = defaultValue;
    if (migrateOldValue(key, [&](const char* text) {
            // Parsed as a double, then narrowed to float both for the result and for the stored
            // Value.
            result = float(std::strtod(text, nullptr));
            store()->setObject(key, Value(result));
        })) {
        return result;
    }
    return store()->objectForKey(key) ? store()->floatForKey(key) : defaultValue;
}

double UserDefault::getDoubleForKey(const char* key) { return getDoubleForKey(key, 0.0); }

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    if (!key) {
        return defaultValue;
    }
    double result = defaultValue;
    if (migrateOldValue(key, [&](const char* text) {
            result = std::strtod(text, nullptr);
            store()->setObject(key, Value(result));
        })) {
        return result;
    }
    return store()->objectForKey(key) ? store()->doubleForKey(key) : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key) { return getStringForKey(key, ""); }

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    if (!key) {
        return defaultValue;
    }
    std::string result = defaultValue;
    if (migrateOldValue(key, [&](const char* text) {
            result = text;
            store()->setObject(key, Value(result));
        })) {
        return result;
    }
    std::string stored;
    // stringForKey also turns stored numbers into text, so an integer 42 reads back as "42"; any
    // other non-string type gives defaultValue.
    return store()->stringForKey(key, &stored) ? stored : defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    if (!key) {
        return;
    }
    // The old element is removed before the store changes, but the new value reaches disk only on
    // a later flush or synchronize.
    forgetOldValue(key);
    store()->setObject(key, Value(value));
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    if (!key) {
        return;
    }
    forgetOldValue(key);
    store()->setObject(key, Value(value));
}

void UserDefault::setFloatForKey(const char* key, float value) {
    if (!key) {
        return;
    }
    forgetOldValue(key);
    store()->setObject(key, Value(value));
}

void UserDefault::setDoubleForKey(const char* key, double value) {
    if (!key) {
        return;
    }
    forgetOldValue(key);
    store()->setObject(key, Value(value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    if (!key) {
        return;
    }
    forgetOldValue(key);
    store()->setObject(key, Value(value));
}

// Returns nothing; a failed write is only logged by the store.
void UserDefault::flush() { store()->synchronize(); }

UserDefault* UserDefault::getInstance() {
    // Runs on every call, but it sets the path only the first time and keeps a path set earlier by
    // setXMLFilePath.
    initXMLFilePath();
    if (!_userDefault) {
        _userDefault = new UserDefault();
    }
    return _userDefault;
}

void UserDefault::destroyInstance() {
    // Scripts keep the instance as plain userdata.
    ScriptEngineManager::plainObjectDying(_userDefault);
    delete _userDefault;
    _userDefault = nullptr;
    // Destroying the store writes its unsaved changes first.
    UserDefaultStore::destroyInstance();
}

void UserDefault::initXMLFilePath() {
    if (!_isFilePathInitialized) {
        // For example, HOME=/home/a with no XDG_CACHE_HOME gives
        // "/home/a/.cache/tarn/UserDefault.xml".
        _filePath = userCacheDirectory() + "/tarn/UserDefault.xml";
        _isFilePathInitialized = true;
    }
}

void UserDefault::setXMLFilePath(const std::string& path) {
    _filePath = path;
    _isFilePathInitialized = true;
}

bool UserDefault::isXMLFileExist() {
    if (_filePath.empty()) {
        return false;
    }
    // Existence is tested by opening the file for reading, so a file that exists but cannot be
    // read counts as absent.
    FILE* fp = std::fopen(_filePath.c_str(), "r");
    if (!fp) {
        return false;
    }
    std::fclose(fp);
    return true;
}

const std::string& UserDefault::getXMLFilePath() { return _filePath; }

} // namespace kiln
