// What the node loader takes from the readers: their registration, the
// verifiers of their options tables, the project and audio nodes the loader
// builds itself, and the editor XML converter of the simulator path.
#include "editor-support/studio-files/node/CSLoader.h"

#include <vector>

#include "CSParseBinary_generated.h"
#include "core/Log.h"
#include "editor-support/studio-files/readers/ReaderRegistry.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "platform/FileUtils.h"
#include "scene/Component.h"
#include "scene/Node.h"
// The node readers and the converter live beside the loader; without them
// only the widget readers are reached.
#if __has_include("editor-support/studio-files/node/NodeReaderRegistry.h")
#include "NodeReaderOptions_generated.h"
#include "editor-support/studio-files/node/ComAudioReader.h"
#include "editor-support/studio-files/node/FlatBuffersSerialize.h"
#include "editor-support/studio-files/node/NodeReaderRegistry.h"
#include "editor-support/studio-files/node/ProjectNodeReader.h"
#define KILN_CSLOADER_NODE_READERS 1
#endif

namespace kiln {

namespace {

// The bytes of one simulator conversion, copied so that the converter's
// builder can be released at once.
std::vector<uint8_t> convertForSimulator(const std::string& xmlFileName) {
#ifndef KILN_CSLOADER_NODE_READERS
    log("CSLoader: no editor XML converter for \"%s\"", xmlFileName.c_str());
    return {};
#else
    kilnstudio::FlatBuffersSerialize* converter = kilnstudio::FlatBuffersSerialize::getInstance();
    std::vector<uint8_t> bytes;
    if (flatbuffers::FlatBufferBuilder* builder = converter->createFlatBuffersWithXMLFileForSimulator(xmlFileName)) {
        bytes.assign(builder->GetBufferPointer(), builder->GetBufferPointer() + builder->GetSize());
        converter->deleteFlatBufferBuilder();
    }
    return bytes;
#endif
}

} // namespace

void CSLoader::registerReaderClasses() {
    kilnstudio::registerWidgetReaders();
#ifdef KILN_CSLOADER_NODE_READERS
    kilnstudio::registerNodeReaders();
#endif
}

void CSLoader::registerDefaultOptionsVerifiers() {
    using kilnstudio::verifyOptionsTable;
    for (const char* reader :
         {"WidgetReader", "ButtonReader", "CheckBoxReader", "ImageViewReader", "LoadingBarReader", "SliderReader"}) {
        registerOptionsVerifier(reader, kilnstudio::widgetReaderOptionsVerifier(reader));
    }
    _optionsVerifiers["NodeReader"] = &verifyOptionsTable<flatbuffers::WidgetOptions>;
#ifdef KILN_CSLOADER_NODE_READERS
    _optionsVerifiers["SingleNodeReader"] = &verifyOptionsTable<flatbuffers::SingleNodeOptions>;
    _optionsVerifiers["SpriteReader"] = &verifyOptionsTable<flatbuffers::SpriteOptions>;
    _optionsVerifiers["ParticleReader"] = &verifyOptionsTable<flatbuffers::ParticleSystemOptions>;
    _optionsVerifiers["GameMapReader"] = &verifyOptionsTable<flatbuffers::GameMapOptions>;
    _optionsVerifiers["ProjectNodeReader"] = &verifyOptionsTable<flatbuffers::ProjectNodeOptions>;
    _optionsVerifiers["ComAudioReader"] = &verifyOptionsTable<flatbuffers::ComAudioOptions>;
#endif
}

Node* CSLoader::projectNodeWithFlatBuffers(const flatbuffers::Table* options, bool simulator) {
#ifndef KILN_CSLOADER_NODE_READERS
    (void)options;
    (void)simulator;
    return nullptr;
#else
    const flatbuffers::String* name = kilnstudio::ProjectNodeReader::fileNameOf(options);
    const std::string fileName = name ? name->str() : std::string();
    if (fileName.empty() || !FileUtils::getInstance()->isFileExist(fileName)) {
        log("CSLoader: the project node's file \"%s\" does not exist", fileName.c_str());
        return nullptr;
    }
    // The nested document has a root of its own for its own widgets.
    Node* const outerRoot = _documentRoot;
    _documentRoot = nullptr;
    Node* node = simulator ? simulatorDocument(fileName) : nodeWithFlatBuffersFile(fileName);
    _documentRoot = outerRoot;
    if (!node) {
        return nullptr;
    }
    kilnstudio::ProjectNodeReader::getInstance()->setPropsWithFlatBuffers(node, options);
    auto* cache = kilnstudio::timeline::ActionTimelineCache::getInstance();
    kilnstudio::timeline::ActionTimeline* action = simulator ? cache->createActionWithFlatBuffersForSimulator(fileName)
                                                             : cache->createActionWithFlatBuffersFile(fileName);
    if (action) {
        node->runAction(action);
        action->gotoFrameAndPlay(0);
    }
    return node;
#endif
}

Node* CSLoader::audioNodeWithFlatBuffers(const flatbuffers::Table* options) {
#ifndef KILN_CSLOADER_NODE_READERS
    (void)options;
    return nullptr;
#else
    Node* node = Node::create();
    if (!node) {
        return nullptr;
    }
    kilnstudio::ComAudioReader* reader = kilnstudio::ComAudioReader::getInstance();
    if (Component* component = reader->createComAudioWithFlatBuffers(options)) {
        node->addComponent(component);
        reader->setPropsWithFlatBuffers(node, options);
    }
    return node;
#endif
}

Node* CSLoader::createNodeWithFlatBuffersForSimulator(const std::string& filename) {
    Node* node = simulatorDocument(filename);
    _documentRoot = nullptr;
    return node;
}

Node* CSLoader::simulatorDocument(const std::string& xmlFileName) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(xmlFileName);
    if (fullPath.empty() || !files->isFileExist(fullPath)) {
        log("CSLoader: cannot find the editor file \"%s\"", xmlFileName.c_str());
        return nullptr;
    }
    if (!enterDocument(fullPath)) {
        return nullptr;
    }
    const std::vector<uint8_t> bytes = convertForSimulator(xmlFileName);
    Node* node = nullptr;
    if (bytes.empty()) {
        log("CSLoader: \"%s\" converts to nothing", xmlFileName.c_str());
    } else {
        node = nodeWithFlatBuffersData(bytes.data(), bytes.size(), true);
    }
    leaveDocument();
    return node;
}

void CSLoader::installSimulatorConverter() {
    kilnstudio::timeline::ActionTimelineCache::setSimulatorSource(&convertForSimulator);
}

} // namespace kiln
