#pragma once

#include <string>

#include <rapidjson/document.h>

namespace kilnstudio {

class CsbLoader;
struct stExpCsbNode;
struct SerializeData;

// The common head of a scene component entry, read from either encoding.
struct ComponentEntry {
    bool hasClassName = false;
    std::string className;
    bool hasName = false;
    std::string name;
    bool hasFileData = false;
    bool hasPath = false;
    std::string path;
    bool hasPlist = false;
    std::string plistFile;
    int resourceType = -1;
    // Binary entries only: the entry's children, their count and the loader.
    stExpCsbNode* children = nullptr;
    int childCount = 0;
    CsbLoader* loader = nullptr;
    const rapidjson::Value* json = nullptr;
};

namespace scenefile {

// The child at `index` of an array of `count` children, or null past the end.
stExpCsbNode* childAt(stExpCsbNode* children, int count, int index);
// A node's value text, or null when it holds none (null, object or array).
const char* valueOf(CsbLoader* loader, stExpCsbNode* node);
// The value of the child at `index` when that child is named `name`, else null.
const char* namedValueAt(CsbLoader* loader, stExpCsbNode* children, int count, int index, const char* name);
// A string member of a JSON object, or null.
const char* jsonString(const rapidjson::Value& object, const char* key);
bool jsonHas(const rapidjson::Value& object, const char* key);

// Reads the entry's class name, name and file data. `fileDataIndex` is the
// binary entry's child holding the file data. False for a null record.
bool readComponentEntry(const SerializeData* data, int fileDataIndex, ComponentEntry& entry);

// The extension of `path` from its last ".", upper-cased; the path itself when
// it has no ".".
std::string upperExtension(const std::string& path);

} // namespace scenefile
} // namespace kilnstudio
