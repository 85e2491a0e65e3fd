#pragma once

// Checks of binary node files before any reader touches them. The whole
// document is verified once (bounds, nesting, the fields its writer always
// stores); each node kind's own options table, which the document carries as
// an opaque table, is verified with that kind's type before its reader runs.

#include <cstddef>
#include <cstdint>

#include "CSParseBinary_generated.h"

namespace kilnstudio {

// Deeper documents are refused rather than walked.
constexpr std::uint32_t kNodeFileMaxDepth = 128;
constexpr std::uint32_t kNodeFileMaxTables = 1000000;

// The whole document: structure, bounds and required fields. Logs why a
// buffer is refused.
bool verifyNodeFileBuffer(const std::uint8_t* data, std::size_t size);

// A node's options table as the bare table its reader receives.
inline const flatbuffers::Table* optionsTable(const flatbuffers::Options* options) {
    return options ? reinterpret_cast<const flatbuffers::Table*>(options->data()) : nullptr;
}

// Verifies `table`, which lies inside the buffer [data, data + size), as an
// options table of type OptionsT.
template <class OptionsT>
bool verifyOptionsTable(const std::uint8_t* data, std::size_t size, const flatbuffers::Table* table) {
    if (!data || !table) {
        return false;
    }
    flatbuffers::Verifier verifier(data, size, kNodeFileMaxDepth, kNodeFileMaxTables);
    return reinterpret_cast<const OptionsT*>(table)->Verify(verifier);
}

// The signature of one kind's check, for tables that map reader names to them.
using OptionsVerifier = bool (*)(const std::uint8_t* data, std::size_t size, const flatbuffers::Table* table);

} // namespace kilnstudio
