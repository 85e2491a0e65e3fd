/*
 * Checks a whole binary node document before reading it: size bounds first, then a flatbuffers
 * Verifier with the header's depth and table limits.
 */
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"

#include "core/Log.h"

namespace kilnstudio {

bool verifyNodeFileBuffer(const std::uint8_t* data, std::size_t size) {
    // A buffer shorter than one offset cannot hold the root offset.
    if (!data || size < sizeof(flatbuffers::uoffset_t)) {
        kiln::log("node file: the buffer is empty or too short (%zu bytes)", size);
        return false;
    }
    if (size > FLATBUFFERS_MAX_BUFFER_SIZE) {
        kiln::log("node file: the buffer is too large (%zu bytes)", size);
        return false;
    }
    flatbuffers::Verifier verifier(data, size, kNodeFileMaxDepth, kNodeFileMaxTables);
    if (!flatbuffers::VerifyCSParseBinaryBuffer(verifier)) {
        kiln::log("node file: the buffer failed verification (%zu bytes)", size);
        return false;
    }
    return true;
}

} // namespace kilnstudio
