// What the node loader takes from the readers: their registration, the
// verifiers of their options tables, the project and audio nodes the loader
// builds itself, and the editor XML converter of the simulator path.
#include "editor-support/studio-files/node/CSLoader.h"

#include <vector>

#include "CSParseBinary_generated.h"
#include "core/Log.h"
#include "editor-support/studio-files/node/ComAudioReader.h"
#include "editor-support/studio-files/node/FlatBuffersSerialize.h"
#include "editor-support/studio-files/node/NodeReaderRegistry.h"
#include "editor-support/studio-files/node/ProjectNodeReader.h"
#include "editor-support/studio-files/readers/ContainerReaderRegistry.h"
#include "editor-support/studio-files/readers/ReaderRegistry.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "platform/FileUtils.h"
#include "scene/Component.h"
#include "scene/Node.h"

namespace kiln {

namespace {

// The bytes of one simulator conversion, copied so that the converter's
// builder can be released at once.
std::vector<uint8_t> convertForSimulator(const std::string& xmlFileName) {
    // An empty result means the conversion gave no builder, and callers treat that as failure.
    // Copying the bytes lets the converter release its builder before anything parses them.
    kilnstudio::FlatBuffersSerialize* converter = kilnstudio::FlatBuffersSerialize::getInstance();
    std::vector<uint8_t> bytes;
    if (flatbuffers::FlatBufferBuilder* builder = converter->createFlatBuffersWithXMLFileForSimulator(xmlFileName)) {
        bytes.assign(builder->GetBufferPointer(), builder->GetBufferPointer() + builder->GetSize());
        converter->deleteFlatBufferBuilder();
    }
    return bytes;
}

} // namespace

// The widget, container and node readers are all registered with their own registries.
void CSLoader::registerReaderClasses() {
    kilnstudio::registerWidgetReaders();
    kilnstudio::registerContainerReaders();
    kilnstudio::registerNodeReaders();
}

// Registers verifiers for 21 reader names in three groups, each taken from the registry matching
// that group. Only these kinds are built by the binary walk unless more are registered. If a
// group's factory returns an empty verifier for a name, registration removes that name instead.
void CSLoader::registerDefaultOptionsVerifiers() {
    for (const char* reader :
         {"WidgetReader", "ButtonReader", "CheckBoxReader", "ImageViewReader", "LoadingBarReader", "SliderReader"}) {
        registerOptionsVerifier(reader, kilnstudio::widgetReaderOptionsVerifier(reader));
    }
    for (const char* reader : {"TextReader", "TextAtlasReader", "TextBMFontReader", "TextFieldReader", "LayoutReader",
                               "ScrollViewReader", "PageViewReader", "ListViewReader"}) {
        registerOptionsVerifier(reader, kilnstudio::containerReaderOptionsVerifier(reader));
    }
    for (const char* reader : {"NodeReader", "SingleNodeReader", "SpriteReader", "ParticleReader", "GameMapReader",
                               "ProjectNodeReader", "ComAudioReader"}) {
        registerOptionsVerifier(reader, kilnstudio::nodeReaderOptionsVerifier(reader));
    }
}

Node* CSLoader::projectNodeWithFlatBuffers(const flatbuffers::Table* options, bool simulator) {
    const flatbuffers::String* name = kilnstudio::ProjectNodeReader::fileNameOf(options);
    const std::string fileName = name ? name->str() : std::string();
    // A missing file name gives an empty string, which fails here just as a file that does not
    // exist does.
    if (fileName.empty() || !FileUtils::getInstance()->isFileExist(fileName)) {
        log("CSLoader: the project node's file \"%s\" does not exist", fileName.c_str());
        return nullptr;
    }
    // The nested document binds its own widgets on its own root.
    Node* node = simulator ? simulatorDocument(fileName) : nodeWithFlatBuffersFile(fileName);
    if (!node) {
        return nullptr;
    }
    // The project node's own properties are applied after the nested document has loaded, so they
    // overlay the nested root's settings.
    kilnstudio::ProjectNodeReader::getInstance()->setPropsWithFlatBuffers(node, options);
    auto* cache = kilnstudio::timeline::ActionTimelineCache::getInstance();
    // The timeline comes from the same file as the node, and on success it runs on that node from
    // frame 0.
    kilnstudio::timeline::ActionTimeline* action = simulator ? cache->createActionWithFlatBuffersForSimulator(fileName)
                                                             : cache->createActionWithFlatBuffersFile(fileName);
    if (action) {
        node->runAction(action);
        action->gotoFrameAndPlay(0);
    }
    return node;
}

// Always returns a plain node when one can be created. The audio component and its properties are
// added only when the reader builds a component.
Node* CSLoader::audioNodeWithFlatBuffers(const flatbuffers::Table* options) {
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
}

Node* CSLoader::createNodeWithFlatBuffersForSimulator(const std::string& filename) {
    Node* node = simulatorDocument(filename);
    // Clearing the root after a top-level simulator load means the next top-level load starts
    // without a root.
    _documentRoot = nullptr;
    return node;
}

Node* CSLoader::simulatorDocument(const std::string& xmlFileName) {
    // The file is entered as an "editor" document, and leaveDocument below pairs with that enter
    // whether or not conversion succeeds.
    if (enterDocumentFile(xmlFileName, "editor").empty()) {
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
    // The timeline cache then converts simulator files through the same routine, so actions and
    // nodes come from identical bytes.
    kilnstudio::timeline::ActionTimelineCache::setSimulatorSource(&convertForSimulator);
}

} // namespace kiln
