#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Ref.h"
#include "editor-support/studio-files/readers/NodeReaderProtocol.h"

namespace kiln {
class Component;
}

namespace kilnstudio {

// The audio component a plain node of the binary node format carries. Not
// registered with the object factory: the drivers call getInstance for
// class "SimpleAudio".
class ComAudioReader : public kiln::Ref, public NodeReaderProtocol {
public:
    static ComAudioReader* getInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    // Applies the common node properties to the carrying node.
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    // Always null: the loader makes the carrying node.
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // Checks a ComAudioOptions table inside [data, data + size).
    static bool verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table);

    // The audio component (a kilnstudio::ComAudio, autoreleased) for a
    // ComAudioOptions table, or null (with a log line).
    kiln::Component* createComAudioWithFlatBuffers(const flatbuffers::Table* options);

protected:
    ComAudioReader() = default;
    ~ComAudioReader() override = default;
};

} // namespace kilnstudio
