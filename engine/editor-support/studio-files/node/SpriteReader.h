#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Ref.h"
#include "editor-support/studio-files/readers/NodeReaderProtocol.h"
#include "editor-support/studio-files/readers/ReaderRegistration.h"

namespace kilnstudio {

// Sprites of the binary node format: an image file or a frame of one of the
// document's sprite sheets, with the node's flips.
class SpriteReader : public kiln::Ref, public NodeReaderProtocol {
    KILN_STUDIO_READER_DECLARE(SpriteReader)
public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // Checks a SpriteOptions table inside [data, data + size).
    static bool verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table);

protected:
    SpriteReader() = default;
    ~SpriteReader() override = default;
};

} // namespace kilnstudio
