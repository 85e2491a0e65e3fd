/*
 * Shared helpers for readers whose options carry a file reference: one validates a ResourceData
 * read from a buffer and logs on failure, and the other writes one into a builder.
 */
#include "editor-support/studio-files/node/NodeOptionsAccess.h"

#include "core/Log.h"

namespace kilnstudio {
namespace nodeoptions {

const flatbuffers::ResourceData* checkedResource(const flatbuffers::ResourceData* resource, const char* reader) {
    if (resource == nullptr) {
        kiln::log("%s: no file reference", reader);
        return nullptr;
    }
    if (resource->path() == nullptr || resource->plistFile() == nullptr) {
        kiln::log("%s: file reference lacks its path or plist file", reader);
        return nullptr;
    }
    return resource;
}

flatbuffers::Offset<flatbuffers::ResourceData> writeResource(flatbuffers::FlatBufferBuilder& builder,
                                                             const std::string& path, const std::string& plist,
                                                             int32_t resourceType) {
    // Both strings are finished before CreateResourceData opens its table, because a builder
    // cannot create a string while a table is open.
    auto pathOffset = builder.CreateString(path);
    auto plistOffset = builder.CreateString(plist);
    return flatbuffers::CreateResourceData(builder, pathOffset, plistOffset, resourceType);
}

} // namespace nodeoptions
} // namespace kilnstudio
