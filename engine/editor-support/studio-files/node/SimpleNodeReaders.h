#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Ref.h"
#include "editor-support/studio-files/readers/NodeReaderProtocol.h"
#include "editor-support/studio-files/readers/ReaderRegistration.h"

namespace kilnstudio {

// Node kinds whose readers add at most a file reference to the common node
// properties: plain "SingleNode" groups, particle systems and tile maps.

class SingleNodeReader : public kiln::Ref, public NodeReaderProtocol {
    KILN_STUDIO_READER_DECLARE(SingleNodeReader)
public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // Checks a SingleNodeOptions table inside [data, data + size).
    static bool verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table);

protected:
    SingleNodeReader() = default;
    ~SingleNodeReader() override = default;
};

// A particle system from the property list that `path` names; the reference
// is always a file of its own.
class ParticleReader : public kiln::Ref, public NodeReaderProtocol {
    KILN_STUDIO_READER_DECLARE(ParticleReader)
public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // Checks a ParticleSystemOptions table inside [data, data + size).
    static bool verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table);

protected:
    ParticleReader() = default;
    ~ParticleReader() override = default;
};

// A tile map from the TMX file that `path` names.
class GameMapReader : public kiln::Ref, public NodeReaderProtocol {
    KILN_STUDIO_READER_DECLARE(GameMapReader)
public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // Checks a GameMapOptions table inside [data, data + size).
    static bool verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table);

protected:
    GameMapReader() = default;
    ~GameMapReader() override = default;
};

} // namespace kilnstudio
