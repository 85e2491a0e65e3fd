#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Ref.h"
#include "editor-support/studio-files/readers/NodeReaderProtocol.h"
#include "editor-support/studio-files/readers/ReaderRegistration.h"

namespace flatbuffers {
struct WidgetOptions;
}

namespace kilnstudio {

// Reader of plain nodes in the binary node format, and owner of the common
// node properties (WidgetOptions) that every node kind embeds: editor XML to
// WidgetOptions, and WidgetOptions to a node's properties.
class NodeReader : public kiln::Ref, public NodeReaderProtocol {
    KILN_STUDIO_READER_DECLARE(NodeReader)
public:
    // Must run while no other table is open in `builder`.
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* nodeOptions) override;
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;

    // Checks a WidgetOptions table inside [data, data + size).
    static bool verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table);

    // The options as a WidgetOptions table when it holds every field the
    // converter always writes (name and the six structs); else null and a log
    // line naming `reader`.
    static const flatbuffers::WidgetOptions* checkedOptions(const flatbuffers::Table* nodeOptions,
                                                            const char* reader);

protected:
    NodeReader() = default;
    ~NodeReader() override = default;
};

} // namespace kilnstudio
