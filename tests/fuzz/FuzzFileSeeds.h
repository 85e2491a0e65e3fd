#pragma once

#include <functional>
#include <string>

namespace kiln::fuzz {

// Writes one seed: (target, file name, bytes).
using SeedSink = std::function<void(const std::string&, const std::string&, const std::string&)>;

// The seeds of the game-file readers' targets: small valid files of each
// kind, written by the fixture writers of the readers' own tests, and the
// inputs of the readers' mended faults.
void fileSeeds(const SeedSink& write);

} // namespace kiln::fuzz
