#pragma once

#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

namespace kilnstudio {

// What the readers take from their drivers, so that readers and drivers can
// be built apart:
//
// - Old formats: the folder of the document being read (up to and including
//   its last "/"), which local resource paths are relative to. The GUI file
//   reader sets it whenever it changes its file path; its getFilePath answers
//   the same text.
//
// - Editor XML conversion: the converter opens a ConversionScope for the
//   length of one conversion, naming its simulator mode and its texture list
//   (the `textures` vector of the file being built). Readers map XML resource
//   "Type" texts with resourceTypeFromXml and append sprite-sheet names with
//   addTexture. The scope restores the previous state when it ends, so the
//   simulator mode never outlives the conversion that set it. Outside a scope
//   the mode is off and textures are dropped.
//
// Main thread only, like the readers.
class ReaderContext {
public:
    using TextureList = std::vector<flatbuffers::Offset<flatbuffers::String>>;

    static const std::string& getDocumentFolder();
    static void setDocumentFolder(const std::string& folder);

    class ConversionScope {
    public:
        ConversionScope(bool simulatorMode, TextureList* textures);
        ~ConversionScope();
        ConversionScope(const ConversionScope&) = delete;
        ConversionScope& operator=(const ConversionScope&) = delete;

    private:
        bool _previousMode;
        TextureList* _previousTextures;
    };

    static bool isSimulatorMode();

    // An XML resource "Type" text as a texture resource type: "Normal" and
    // "Default" give 0; "MarkedSubImage" gives 0 in simulator mode (or when
    // `markedSubImageIsLocal`, as the check box reads it) and 1 otherwise; any
    // other text (a missing one too) gives 1.
    static int resourceTypeFromXml(const char* typeText, bool markedSubImageIsLocal = false);

    // Creates `plist` as a string in `builder` (no table may be open) and
    // appends it to the current conversion's textures.
    static void addTexture(flatbuffers::FlatBufferBuilder* builder, const std::string& plist);
};

} // namespace kilnstudio
