/*
 * Holds the process-wide reader state behind ReaderContext: the document folder and, for the
 * current editor-XML conversion, the simulator flag and texture list. ConversionScope swaps the
 * flag and list in and restores them when it ends.
 */
#include "editor-support/studio-files/readers/ReaderContext.h"

#include <cstring>

namespace kilnstudio {

namespace {

// A function-local static is built on its first call, so the folder can be read or set even from
// other files' static initialisers.
std::string& documentFolder() {
    static std::string folder;
    return folder;
}

bool s_simulatorMode = false;
ReaderContext::TextureList* s_textures = nullptr;

} // namespace

const std::string& ReaderContext::getDocumentFolder() { return documentFolder(); }

void ReaderContext::setDocumentFolder(const std::string& folder) { documentFolder() = folder; }

// Saving the old pair before overwriting lets scopes nest: the inner scope's destructor puts back
// the outer scope's mode and list.
ReaderContext::ConversionScope::ConversionScope(bool simulatorMode, TextureList* textures)
    : _previousMode(s_simulatorMode), _previousTextures(s_textures) {
    s_simulatorMode = simulatorMode;
    s_textures = textures;
}

ReaderContext::ConversionScope::~ConversionScope() {
    s_simulatorMode = _previousMode;
    s_textures = _previousTextures;
}

bool ReaderContext::isSimulatorMode() { return s_simulatorMode; }

int ReaderContext::resourceTypeFromXml(const char* typeText, bool markedSubImageIsLocal) {
    if (!typeText) {
        return 1;
    }
    if (std::strcmp(typeText, "Normal") == 0 || std::strcmp(typeText, "Default") == 0) {
        return 0;
    }
    if (std::strcmp(typeText, "MarkedSubImage") == 0) {
        return (markedSubImageIsLocal || s_simulatorMode) ? 0 : 1;
    }
    return 1;
}

void ReaderContext::addTexture(flatbuffers::FlatBufferBuilder* builder, const std::string& plist) {
    // With no builder or no open scope, the plist is dropped and no string is created in the
    // builder.
    if (!builder || !s_textures) {
        return;
    }
    s_textures->push_back(builder->CreateString(plist));
}

} // namespace kilnstudio
