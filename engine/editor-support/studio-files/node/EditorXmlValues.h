#pragma once

#include <cstdint>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

namespace kilnstudio {
namespace editorxml {

// Numbers of editor XML texts are their leading decimal number (0 when the
// text does not start with one), as the editor's own exporter reads them.
// Integers keep the low 32 bits of what they spell; decimals are clamped to
// the float range, so no text can reach an undefined conversion.
int32_t toInt(const char* text);
float toFloat(const char* text);
// The float truncated toward zero into an int32 (clamped; NaN gives 0).
int32_t truncateToInt(float value);
// Only the exact word "True" is true.
bool isTrue(const char* text);
// The attribute's text, or "" when it is absent.
std::string text(const char* value);

// A file reference scanned from the "FileData" children of an object element:
// each of "Path", "Type" and "Plist" keeps the last value met.
struct FileDataRef {
    std::string path;
    std::string plist;
    std::string type;
    bool hasType = false;
    bool found = false;
    // The resource type the "Type" name gives in the running conversion (0
    // when no "Type" was met).
    int32_t resourceType() const;
};
// Scans every "FileData" child; `afterEach` (may be empty) runs after each one
// with the values gathered so far.
template <typename AfterEach>
FileDataRef scanFileData(const tinyxml2::XMLElement* objectData, AfterEach&& afterEach);
FileDataRef scanFileData(const tinyxml2::XMLElement* objectData);

} // namespace editorxml
} // namespace kilnstudio

#include "editor-support/studio-files/node/EditorXmlValues.inl"
