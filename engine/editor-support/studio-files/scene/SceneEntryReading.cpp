/*
 * Reads the shared head of a scene component, its class name, name and file data, from either a
 * parsed JSON value or a binary CSB child array into one ComponentEntry, so component code need
 * not care which encoding produced it. readComponentEntry picks the reader by which SerializeData
 * field is set. The small accessors return null rather than failing when a child, member or value
 * is missing or of the wrong kind. Each has-flag records whether its field was actually found, and
 * in the binary case the entry also keeps the loader and child array for later reads.
 */
#include "editor-support/studio-files/scene/SceneEntryReading.h"

#include <cctype>
#include <cstring>

#include "core/TextNumbers.h"
#include "editor-support/studio-files/scene/SerializeData.h"
#include "editor-support/studio/CsbLoader.h"

namespace kilnstudio {
namespace scenefile {

stExpCsbNode* childAt(stExpCsbNode* children, int count, int index) {
    // A null array or an index that is negative or past count gives null, so callers can probe
    // fixed positions on short entries.
    if (!children || index < 0 || index >= count) {
        return nullptr;
    }
    return &children[index];
}

const char* valueOf(CsbLoader* loader, stExpCsbNode* node) {
    if (!loader || !node) {
        return nullptr;
    }
    const rapidjson::Type type = node->GetType(loader);
    if (type == rapidjson::kNullType || type == rapidjson::kObjectType || type == rapidjson::kArrayType) {
        return nullptr;
    }
    return node->GetValue(loader);
}

const char* namedValueAt(CsbLoader* loader, stExpCsbNode* children, int count, int index, const char* name) {
    stExpCsbNode* child = childAt(children, count, index);
    // A child at the right index but with another name gives null, the same as a missing one.
    if (!child || std::strcmp(child->GetName(loader), name) != 0) {
        return nullptr;
    }
    return valueOf(loader, child);
}

const char* jsonString(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) {
        return nullptr;
    }
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsString()) {
        return nullptr;
    }
    return it->value.GetString();
}

bool jsonHas(const rapidjson::Value& object, const char* key) {
    return object.IsObject() && object.HasMember(key);
}

namespace {

// Accepts any number, not only ints, truncating toward zero: 3.9 becomes 3 and -2.5 becomes -2.
// Values outside int range, non-numbers and missing keys give def.
int jsonInt(const rapidjson::Value& object, const char* key, int def) {
    if (!object.IsObject()) {
        return def;
    }
    auto it = object.FindMember(key);
    if (it == object.MemberEnd()) {
        return def;
    }
    if (it->value.IsInt()) {
        return it->value.GetInt();
    }
    if (it->value.IsNumber()) {
        const double d = it->value.GetDouble();
        // The range is checked before the cast because converting an out-of-range double to int is
        // undefined.
        return d >= -2147483648.0 && d <= 2147483647.0 ? static_cast<int>(d) : def;
    }
    return def;
}

bool readJsonEntry(const rapidjson::Value& json, ComponentEntry& entry) {
    // Always returns true: an entry lacking a field still counts as read, with that field's
    // has-flag left false.
    entry.json = &json;
    if (const char* className = jsonString(json, "classname")) {
        entry.hasClassName = true;
        entry.className = className;
    }
    if (const char* name = jsonString(json, "name")) {
        entry.hasName = true;
        entry.name = name;
    }
    // jsonString already returns null for a non-object, but FindMember below requires an object.
    if (!json.IsObject()) {
        return true;
    }
    auto fileData = json.FindMember("fileData");
    if (fileData == json.MemberEnd() || !fileData->value.IsObject()) {
        return true;
    }
    entry.hasFileData = true;
    const rapidjson::Value& file = fileData->value;
    if (const char* path = jsonString(file, "path")) {
        entry.hasPath = true;
        entry.path = path;
    }
    if (const char* plist = jsonString(file, "plistFile")) {
        entry.hasPlist = true;
        entry.plistFile = plist;
    }
    // Stays -1 when resourceType is absent, is not a number, or is outside int range.
    entry.resourceType = jsonInt(file, "resourceType", -1);
    return true;
}

// Binary entries use fixed child positions: 1 for the class name, 2 for the name and fileDataIndex
// for the file data, whose own children are the path, the plist file and the resource type in that
// order.
bool readBinaryEntry(const SerializeData& data, int fileDataIndex, ComponentEntry& entry) {
    CsbLoader* loader = data._cocoLoader;
    stExpCsbNode* children = data._cocoNode;
    // Without the loader nothing can be read; a null children array is allowed, and childAt then
    // yields null for every field.
    if (!loader) {
        return false;
    }
    entry.loader = loader;
    entry.children = children;
    entry.childCount = data._childCount;
    const int count = entry.childCount;
    if (const char* className = valueOf(loader, childAt(children, count, 1))) {
        entry.hasClassName = true;
        entry.className = className;
    }
    if (const char* name = valueOf(loader, childAt(children, count, 2))) {
        entry.hasName = true;
        entry.name = name;
    }
    stExpCsbNode* fileData = childAt(children, count, fileDataIndex);
    // A file-data node with no children counts as absent, leaving hasFileData false.
    if (!fileData || fileData->GetChildNum() == 0) {
        return true;
    }
    entry.hasFileData = true;
    stExpCsbNode* fileChildren = fileData->GetChildArray(loader);
    const int fileCount = fileData->GetChildNum();
    if (const char* path = valueOf(loader, childAt(fileChildren, fileCount, 0))) {
        entry.hasPath = true;
        entry.path = path;
    }
    if (const char* plist = valueOf(loader, childAt(fileChildren, fileCount, 1))) {
        entry.hasPlist = true;
        entry.plistFile = plist;
    }
    if (const char* type = valueOf(loader, childAt(fileChildren, fileCount, 2))) {
        entry.resourceType = kiln::textnum::readInt(type);
    }
    return true;
}

} // namespace

bool readComponentEntry(const SerializeData* data, int fileDataIndex, ComponentEntry& entry) {
    if (!data) {
        return false;
    }
    // When both encodings are set, JSON wins; with neither, the entry is left untouched and false
    // is returned.
    if (data->_rData) {
        return readJsonEntry(*data->_rData, entry);
    }
    if (data->_cocoNode) {
        return readBinaryEntry(*data, fileDataIndex, entry);
    }
    return false;
}

// Example: "maps/level.tmx" gives ".TMX", with the dot kept; "a.b/c" gives ".B/C", because only
// the last dot counts, even one inside a directory name.
std::string upperExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? path : path.substr(dot);
    for (char& c : ext) {
        // The cast to unsigned char is needed because std::toupper is undefined for negative char
        // values.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return ext;
}

} // namespace scenefile
} // namespace kilnstudio
