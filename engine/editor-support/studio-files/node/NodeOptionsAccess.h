#pragma once

#include <string>

#include <flatbuffers/flatbuffers.h>

#include "CSParseBinary_generated.h"
#include "NodeReaderOptions_generated.h"

namespace kilnstudio {
namespace nodeoptions {

// A generic options table as the reader's own type (the drivers hand tables
// over untyped; the loader has verified them against that type).
template <typename T>
const T* as(const flatbuffers::Table* options) {
    return reinterpret_cast<const T*>(options);
}

// The file reference when it holds the fields the converter always writes
// (path and plist file); else null and a log line naming `reader`.
const flatbuffers::ResourceData* checkedResource(const flatbuffers::ResourceData* resource, const char* reader);

// Writes the path and plist strings (in that order), then the ResourceData.
flatbuffers::Offset<flatbuffers::ResourceData> writeResource(flatbuffers::FlatBufferBuilder& builder,
                                                             const std::string& path, const std::string& plist,
                                                             int32_t resourceType);

} // namespace nodeoptions
} // namespace kilnstudio
