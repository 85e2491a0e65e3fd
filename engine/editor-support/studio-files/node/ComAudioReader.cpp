/*
 * Converts a "SimpleAudio" object element into a ComAudioOptions table, and later turns such a
 * table into an audio component. createOptionsWithFlatBuffers first has NodeReader write the
 * shared node options, then nests them in the audio table with the name, loop flag, integer volume
 * and file resource. setPropsWithFlatBuffers hands that nested node table back to NodeReader.
 * createComAudioWithFlatBuffers builds a ComAudio only when its header was found at build time.
 * The reader is a singleton made on first use.
 */
#include "editor-support/studio-files/node/ComAudioReader.h"

#include <cstring>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "core/Log.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "editor-support/studio-files/node/EditorXmlValues.h"
#include "editor-support/studio-files/node/NodeOptionsAccess.h"
#include "editor-support/studio-files/node/NodeReader.h"
#if __has_include("editor-support/studio-files/scene/ComAudio.h")
#include "editor-support/studio-files/scene/ComAudio.h"
// Defined only when the ComAudio header exists; otherwise createComAudioWithFlatBuffers compiles
// to a logged null.
#define KILN_STUDIO_HAVE_COM_AUDIO 1
#endif

namespace kilnstudio {

namespace {
// Set by the first getInstance call and never deleted in this file.
ComAudioReader* s_comAudioReader = nullptr;
}

ComAudioReader* ComAudioReader::getInstance() {
    if (s_comAudioReader == nullptr) {
        s_comAudioReader = new (std::nothrow) ComAudioReader();
    }
    return s_comAudioReader;
}

flatbuffers::Offset<flatbuffers::Table> ComAudioReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    if (objectData == nullptr || builder == nullptr) {
        // A null offset here makes FlatBuffersSerialize::createNodeTree write an empty options
        // table for the node.
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    // The node table must be finished before the audio table starts, because a flatbuffers builder
    // cannot nest open tables; only its offset is kept for later.
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    std::string name;
    bool loop = false;
    int32_t volume = 0;
    // A repeated attribute keeps its last value; absent ones keep false, 0 and "".
    for (const tinyxml2::XMLAttribute* a = objectData->FirstAttribute(); a != nullptr; a = a->Next()) {
        if (std::strcmp(a->Name(), "Loop") == 0) {
            loop = editorxml::isTrue(a->Value());
        } else if (std::strcmp(a->Name(), "Volume") == 0) {
            // The table keeps an integer: 0.8 is stored as 0.
            volume = editorxml::truncateToInt(editorxml::toFloat(a->Value()));
        } else if (std::strcmp(a->Name(), "Name") == 0) {
            name = a->Value();
        }
    }
    editorxml::FileDataRef file = editorxml::scanFileData(objectData);
    // The string is created before CreateComAudioOptions opens its table, for the same nesting
    // reason as the node options.
    auto nameOffset = builder->CreateString(name);
    auto resource = nodeoptions::writeResource(*builder, file.path, file.plist, 0);
    // The node options offset is only retyped to the WidgetOptions field type; it still points at
    // the same table.
    auto options = flatbuffers::CreateComAudioOptions(*builder,
                                                      flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o),
                                                      nameOffset, false, loop, volume, resource);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ComAudioReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) {
    if (options == nullptr) {
        kiln::log("ComAudioReader: no options");
        return;
    }
    auto* audioOptions = nodeoptions::as<flatbuffers::ComAudioOptions>(options);
    // The nested node table is passed as a plain table, so NodeReader reads it exactly as it reads
    // its own options.
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(audioOptions->nodeOptions()));
}

bool ComAudioReader::verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table) {
    return verifyOptionsTable<flatbuffers::ComAudioOptions>(data, size, table);
}

kiln::Node* ComAudioReader::createNodeWithFlatBuffers(const flatbuffers::Table*) {
    return nullptr;
}

kiln::Component* ComAudioReader::createComAudioWithFlatBuffers(const flatbuffers::Table* options) {
    if (options == nullptr) {
        kiln::log("ComAudioReader: no options");
        return nullptr;
    }
    auto* audioOptions = nodeoptions::as<flatbuffers::ComAudioOptions>(options);
    const flatbuffers::ResourceData* resource =
        nodeoptions::checkedResource(audioOptions->fileNameData(), "ComAudioReader");
    if (resource == nullptr) {
        return nullptr;
    }
    if (audioOptions->name() == nullptr) {
        kiln::log("ComAudioReader: options lack the component name");
        return nullptr;
    }
#ifndef KILN_STUDIO_HAVE_COM_AUDIO
    kiln::log("ComAudioReader: audio components are not built");
    return nullptr;
#else
    ComAudio* audio = ComAudio::create();
    if (audio == nullptr) {
        return nullptr;
    }
    // Any other resource type leaves the component without a file, but it is still returned.
    if (resource->resourceType() == 0) {
        audio->setFile(resource->path()->c_str());
    }
    audio->setLoop(audioOptions->loop());
    audio->setName(audioOptions->name()->str());
    audio->setLoop(audioOptions->loop());
    return audio;
#endif
}

} // namespace kilnstudio
