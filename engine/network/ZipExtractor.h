#pragma once

#include <cstdint>
#include <string>

namespace kiln::extension {

// Unpacks a zip archive into a folder. Every entry must name a path inside
// that folder (see isConfinedRelativePath); folders are made for file entries
// whose folder entries are missing; the bytes written are capped.
class ZipExtractor {
public:
    // Largest total of unpacked bytes by default.
    static constexpr uint64_t kDefaultMaxBytes = uint64_t(1) << 30;

    // True when every entry was written. `folder` ends with a separator.
    static bool extractAll(const std::string& zipPath, const std::string& folder, std::string* error,
                           uint64_t maxBytes = kDefaultMaxBytes);
};

} // namespace kiln::extension
