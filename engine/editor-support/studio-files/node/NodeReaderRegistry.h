#pragma once

#include <string>

#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"

namespace kilnstudio {

// Registers the node readers ("NodeReader", "SingleNodeReader",
// "SpriteReader", "ParticleReader", "GameMapReader") with the object factory.
// Drivers call it before they look readers up by name; calling it again
// changes nothing. The project node and audio readers are reached directly.
void registerNodeReaders();

// The options-table check of a node reader by its name (the registered ones,
// and "ProjectNodeReader" and "ComAudioReader"), or null for another name.
OptionsVerifier nodeReaderOptionsVerifier(const std::string& readerName);

} // namespace kilnstudio
