#pragma once

#include <flatbuffers/flatbuffers.h>

namespace tinyxml2 {
class XMLElement;
}

namespace kiln {
class Node;
}

namespace kilnstudio {

// What the binary node format's drivers (the editor XML converter and the
// node file loader) ask of a node or widget reader, always by name through
// the object factory.
class NodeReaderProtocol {
public:
    virtual ~NodeReaderProtocol() {}
    // Converts one editor XML object element into this reader's options table
    // in `builder`; answers the table's offset (0 when nothing was built).
    virtual flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) = 0;
    // Applies a verified options table to a node that already exists.
    virtual void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) = 0;
    // Creates the node of this reader's kind, applies the options and answers
    // it autoreleased (null on failure).
    virtual kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) = 0;
};

} // namespace kilnstudio
