/*
 * Tells the object factory about the five node reader types, and maps a reader's name to its
 * options verifier.
 */
#include "editor-support/studio-files/node/NodeReaderRegistry.h"

#include "core/ObjectFactory.h"
#include "editor-support/studio-files/node/ComAudioReader.h"
#include "editor-support/studio-files/node/NodeReader.h"
#include "editor-support/studio-files/node/ProjectNodeReader.h"
#include "editor-support/studio-files/node/SimpleNodeReaders.h"
#include "editor-support/studio-files/node/SpriteReader.h"

namespace kilnstudio {

void registerNodeReaders() {
    kiln::ObjectFactory* factory = kiln::ObjectFactory::getInstance();
    // Without a factory instance, nothing is registered and no error is reported.
    if (factory == nullptr) {
        return;
    }
    factory->registerType(NodeReader::__Type);
    factory->registerType(SingleNodeReader::__Type);
    factory->registerType(SpriteReader::__Type);
    factory->registerType(ParticleReader::__Type);
    factory->registerType(GameMapReader::__Type);
}

OptionsVerifier nodeReaderOptionsVerifier(const std::string& readerName) {
    // Names are compared exactly and in turn; for example, "SpriteReader" returns
    // SpriteReader::verifyOptions, while "spritereader" falls through to null.
    if (readerName == "NodeReader") {
        return &NodeReader::verifyOptions;
    }
    if (readerName == "SingleNodeReader") {
        return &SingleNodeReader::verifyOptions;
    }
    if (readerName == "SpriteReader") {
        return &SpriteReader::verifyOptions;
    }
    if (readerName == "ParticleReader") {
        return &ParticleReader::verifyOptions;
    }
    if (readerName == "GameMapReader") {
        return &GameMapReader::verifyOptions;
    }
    if (readerName == "ProjectNodeReader") {
        return &ProjectNodeReader::verifyOptions;
    }
    if (readerName == "ComAudioReader") {
        return &ComAudioReader::verifyOptions;
    }
    // Any other name, including an empty one, gives null.
    return nullptr;
}

} // namespace kilnstudio
