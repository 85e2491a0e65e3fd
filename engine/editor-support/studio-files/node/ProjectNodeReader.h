#pragma once

#include <cstddef>
#include <cstdint>

#include <string>

#include "core/Ref.h"
#include "editor-support/studio-files/readers/NodeReaderProtocol.h"

namespace kilnstudio {

// A node that instantiates another editor document. The reader only writes
// and applies the options; the node file loader loads the nested document.
// Not registered with the object factory: the drivers call getInstance.
class ProjectNodeReader : public kiln::Ref, public NodeReaderProtocol {
public:
    static ProjectNodeReader* getInstance();

    // The "FileData" path with everything from its last "." replaced by
    // ".csb" (appended when there is no "."); the cut may fall inside a
    // folder name, as the editor's exporter makes it.
    static std::string binaryFileName(const std::string& path);
    // The options with `fileName` as the nested document (the simulator keeps
    // the editor's path as written).
    static flatbuffers::Offset<flatbuffers::Table> writeOptions(const tinyxml2::XMLElement* objectData,
                                                                flatbuffers::FlatBufferBuilder* builder,
                                                                const std::string& fileName);

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) override;
    // Always null: the loader builds the nested document's node.
    kiln::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // Checks a ProjectNodeOptions table inside [data, data + size).
    static bool verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table);

    // The nested document's file name, or null (with a log line) when the
    // options lack it.
    static const flatbuffers::String* fileNameOf(const flatbuffers::Table* options);

protected:
    ProjectNodeReader() = default;
    ~ProjectNodeReader() override = default;
};

} // namespace kilnstudio
